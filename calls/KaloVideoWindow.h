#pragma once

#include <QAbstractVideoSurface>
#include <QQuickPaintedItem>
#include <QString>

class KaloVideoSurface;

// The QML item of a call video tile (module KaloVideoWindow 1.0): a participant's tile, the local
// preview (streamId ":preview") or the large view (streamId ":activeSpeaker"). Paints what its
// surface was last given. Lives on the GUI thread; the tile registry (CallbackManager) reaches it
// from other threads only through queued invocations. Leaves the registry when destroyed.
class KaloVideoWindow : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(QAbstractVideoSurface *surface READ surface CONSTANT)
    Q_PROPERTY(QString name READ name NOTIFY nameChanged)
    Q_PROPERTY(QString streamId READ streamId WRITE setStreamId NOTIFY streamIdChanged)
    Q_PROPERTY(QString userId READ userId WRITE setUserId NOTIFY userIdChanged)
    Q_PROPERTY(bool mirrored READ mirrored WRITE setMirrored NOTIFY mirroredChanged)
    Q_PROPERTY(bool onHold READ onHold WRITE setOnHold NOTIFY onHoldChanged)

public:
    explicit KaloVideoWindow(QQuickItem *parent = nullptr);
    ~KaloVideoWindow() override;

    QAbstractVideoSurface *surface() const;
    KaloVideoSurface *videoSurface() const { return _surface; }
    QString name() const { return _name; }
    QString streamId() const { return _streamId; }
    void setStreamId(const QString &streamId);
    QString userId() const { return _userId; }
    void setUserId(const QString &userId);
    bool mirrored() const { return _mirrored; }
    void setMirrored(bool mirrored);
    bool onHold() const { return _onHold; }
    void setOnHold(bool onHold);

    void paint(QPainter *painter) override;

    Q_INVOKABLE void registerVideoWindow();
    Q_INVOKABLE void removeVideoWindow();
    // The source's rotation (degrees) and its name, from the stream's format.
    void sourceOrientationChanged(int angle, const QString &sourceName);

signals:
    void nameChanged(QString name);
    void mirroredChanged(bool mirrored);
    void streamIdChanged();
    void removeCallItem();
    void userIdChanged();
    void onHoldChanged(bool onHold);

private slots:
    void updateImplicitSize();

private:
    KaloVideoSurface *_surface; // owned; handed to deleteLater by the destructor
    QString _name;
    QString _streamId;
    QString _userId;
    bool _mirrored = false;
    bool _onHold = false;
};
