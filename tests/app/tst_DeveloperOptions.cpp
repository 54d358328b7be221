// The developer's start palette: which names switch the catalogue the engine publishes, and that
// anything else leaves it as it was.

#include "app/DeveloperOptions.h"
#include "ui/Branding.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QTest>

// Each test function call builds its own engine and catalogue, so no row inherits the palette of
// the one before.
class tst_DeveloperOptions : public QObject
{
    Q_OBJECT
private slots:
    void palette_data();
    void palette();
    void withoutCatalogue();
};

void tst_DeveloperOptions::palette_data()
{
    QTest::addColumn<bool>("startDark");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("dark");
    QTest::newRow("dark") << false << QStringLiteral("dark") << true << true;
    QTest::newRow("dark again") << true << QStringLiteral("dark") << true << true;
    QTest::newRow("light") << true << QStringLiteral("light") << true << false;
    // An empty name is accepted and means light; starting dark makes the switch visible.
    QTest::newRow("unset is light") << true << QString() << true << false;
    // Names are matched exactly, so a capital or a leading blank makes them unknown. The refused
    // rows start on the palette opposite to a plausible wrong switch: "Dark" starts light and must
    // stay light.
    QTest::newRow("other case") << false << QStringLiteral("Dark") << false << false;
    QTest::newRow("unknown") << true << QStringLiteral("purple") << false << true;
    QTest::newRow("padded") << false << QStringLiteral(" dark") << false << false;
}

void tst_DeveloperOptions::palette()
{
    QFETCH(bool, startDark);
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    QFETCH(bool, dark);
    QQmlEngine engine;
    Branding branding;
    engine.rootContext()->setContextProperty(QStringLiteral("branding"), &branding);
    // Both reference colours are read from the catalogue itself, so a changed colour does not
    // break the test. Reading them leaves it dark, and only a light start has to switch back.
    const QString lightHeader = branding.hdrBgColor();
    branding.loadDefaultDarkTheme();
    const QString darkHeader = branding.hdrBgColor();
    // If the two headers were equal, the final colour comparison could not tell the palettes
    // apart.
    QVERIFY(darkHeader != lightHeader);
    if (!startDark)
        branding.loadDefaultLightTheme();

    QCOMPARE(applyStartPalette(&engine, name), accepted);
    QCOMPARE(branding.testDarkThemeOn(), dark);
    // The colours moved with the flag, not only the flag.
    QCOMPARE(branding.hdrBgColor(), dark ? darkHeader : lightHeader);
}

void tst_DeveloperOptions::withoutCatalogue()
{
    QVERIFY(!applyStartPalette(nullptr, QStringLiteral("dark")));
    QQmlEngine engine;
    QVERIFY(!applyStartPalette(&engine, QStringLiteral("dark")));
    // Something else published under the name is not a catalogue.
    QObject other;
    // The name asked for is valid, so the refusal can only come from the type of the published
    // object.
    engine.rootContext()->setContextProperty(QStringLiteral("branding"), &other);
    QVERIFY(!applyStartPalette(&engine, QStringLiteral("light")));
}

QTEST_GUILESS_MAIN(tst_DeveloperOptions)
#include "tst_DeveloperOptions.moc"
