/*
 * Exposes fifteen colour texts to QML as properties, each made of a getter, a setter, a change
 * signal and a member. Writes from QML and the two loaders meet in the setters, which keeps stored
 * text and signal in step. A binding re-reads its getter when the signal of that one property
 * fires; no signal covers the palette as a whole. During a theme switch a receiver can therefore
 * see some slots from the new set and some from the old until the loader returns.
 */
#pragma once

#include <QObject>
#include <QString>

// One of the five colour sets the screens are painted with (global, chat, header, footer, side
// navigation): an eight-tone neutral ramp, three accents and four state colours, each a colour text
// as QML takes it. Holds the light or the dark built-in set; which one is not recorded here.
// GUI thread only.
class TovraColorPalatte : public QObject
{
    Q_OBJECT
    Q_PROPERTY(
        QString primaryColor1 READ primaryColor1 WRITE setPrimaryColor1 NOTIFY primaryColor1Changed)
    Q_PROPERTY(
        QString primaryColor2 READ primaryColor2 WRITE setPrimaryColor2 NOTIFY primaryColor2Changed)
    Q_PROPERTY(
        QString primaryColor3 READ primaryColor3 WRITE setPrimaryColor3 NOTIFY primaryColor3Changed)
    Q_PROPERTY(
        QString primaryColor4 READ primaryColor4 WRITE setPrimaryColor4 NOTIFY primaryColor4Changed)
    Q_PROPERTY(
        QString primaryColor5 READ primaryColor5 WRITE setPrimaryColor5 NOTIFY primaryColor5Changed)
    Q_PROPERTY(
        QString primaryColor6 READ primaryColor6 WRITE setPrimaryColor6 NOTIFY primaryColor6Changed)
    Q_PROPERTY(
        QString primaryColor7 READ primaryColor7 WRITE setPrimaryColor7 NOTIFY primaryColor7Changed)
    Q_PROPERTY(
        QString primaryColor8 READ primaryColor8 WRITE setPrimaryColor8 NOTIFY primaryColor8Changed)
    Q_PROPERTY(QString secondaryColor1 READ secondaryColor1 WRITE setSecondaryColor1 NOTIFY
            secondaryColor1Changed)
    Q_PROPERTY(QString secondaryColor2 READ secondaryColor2 WRITE setSecondaryColor2 NOTIFY
            secondaryColor2Changed)
    Q_PROPERTY(QString secondaryColor3 READ secondaryColor3 WRITE setSecondaryColor3 NOTIFY
            secondaryColor3Changed)
    Q_PROPERTY(
        QString utilityColor1 READ utilityColor1 WRITE setUtilityColor1 NOTIFY utilityColor1Changed)
    Q_PROPERTY(
        QString utilityColor2 READ utilityColor2 WRITE setUtilityColor2 NOTIFY utilityColor2Changed)
    Q_PROPERTY(
        QString utilityColor3 READ utilityColor3 WRITE setUtilityColor3 NOTIFY utilityColor3Changed)
    Q_PROPERTY(
        QString utilityColor4 READ utilityColor4 WRITE setUtilityColor4 NOTIFY utilityColor4Changed)

public:
    // A parent, when given, deletes the palette along with itself; without one the creator must
    // see to its lifetime. The light set is in place when the constructor returns.
    explicit TovraColorPalatte(QObject *parent = nullptr);

    // The text is returned by value, so a caller's copy stays as it was when the theme changes
    // later.
    QString primaryColor1() const { return m_primaryColor1; }
    QString primaryColor2() const { return m_primaryColor2; }
    QString primaryColor3() const { return m_primaryColor3; }
    QString primaryColor4() const { return m_primaryColor4; }
    QString primaryColor5() const { return m_primaryColor5; }
    QString primaryColor6() const { return m_primaryColor6; }
    QString primaryColor7() const { return m_primaryColor7; }
    QString primaryColor8() const { return m_primaryColor8; }
    QString secondaryColor1() const { return m_secondaryColor1; }
    QString secondaryColor2() const { return m_secondaryColor2; }
    QString secondaryColor3() const { return m_secondaryColor3; }
    QString utilityColor1() const { return m_utilityColor1; }
    QString utilityColor2() const { return m_utilityColor2; }
    QString utilityColor3() const { return m_utilityColor3; }
    QString utilityColor4() const { return m_utilityColor4; }

    // Any text is stored as given; the change signal fires when the text differs (case counts).
    void setPrimaryColor1(const QString &value);
    // Writing "#ffffff" over "#FFFFFF" stores the new text and signals, although both name the
    // same colour.
    void setPrimaryColor2(const QString &value);
    void setPrimaryColor3(const QString &value);
    void setPrimaryColor4(const QString &value);
    void setPrimaryColor5(const QString &value);
    void setPrimaryColor6(const QString &value);
    void setPrimaryColor7(const QString &value);
    void setPrimaryColor8(const QString &value);
    void setSecondaryColor1(const QString &value);
    void setSecondaryColor2(const QString &value);
    void setSecondaryColor3(const QString &value);
    void setUtilityColor1(const QString &value);
    void setUtilityColor2(const QString &value);
    void setUtilityColor3(const QString &value);
    void setUtilityColor4(const QString &value);

    // Emits nothing when the light set is already in place; if just one slot was changed by hand,
    // only that slot signals.
    Q_INVOKABLE void loadDefaultLightTheme();
    // Coming from the light set, no slot keeps its text, so one call emits fifteen signals.
    Q_INVOKABLE void loadDefaultDarkTheme();

signals:
    // The signals carry no value, so a receiver reads the getter, which already returns the new
    // text. Their names must match the NOTIFY entries above, or moc rejects the class.
    void primaryColor1Changed();
    void primaryColor2Changed();
    void primaryColor3Changed();
    void primaryColor4Changed();
    void primaryColor5Changed();
    void primaryColor6Changed();
    void primaryColor7Changed();
    void primaryColor8Changed();
    void secondaryColor1Changed();
    void secondaryColor2Changed();
    void secondaryColor3Changed();
    void utilityColor1Changed();
    void utilityColor2Changed();
    void utilityColor3Changed();
    void utilityColor4Changed();

private:
    // Changed through the setters alone: a direct assignment would send no signal and leave
    // bindings showing the old colour. They start as null strings until the constructor body runs
    // the light loader.
    QString m_primaryColor1;
    QString m_primaryColor2;
    QString m_primaryColor3;
    QString m_primaryColor4;
    QString m_primaryColor5;
    QString m_primaryColor6;
    QString m_primaryColor7;
    QString m_primaryColor8;
    QString m_secondaryColor1;
    QString m_secondaryColor2;
    QString m_secondaryColor3;
    QString m_utilityColor1;
    QString m_utilityColor2;
    QString m_utilityColor3;
    QString m_utilityColor4;
};
