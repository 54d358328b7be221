#pragma once
// A call window root without a scene: the root functions the call client invokes by name (each
// reported through rootCalled), and real KaloVideoWindow tiles made the way the window's cells
// make them (registered once their userId is set, gone on removeCallItem), plus the preview and
// the large view from the start. Reports each tile's changes and statistics. Installs itself as
// the tile registry's call window root for its lifetime. Lives on the GUI thread.

#include "calls/KaloVideoWindow.h"

#include <QJsonArray>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <map>

// A participant's tile that keeps what the registry told it.
class RecordingTile : public KaloVideoWindow
{
    Q_OBJECT
public:
    explicit RecordingTile(QQuickItem *parent = nullptr);

    bool avatarShown() const { return m_avatar; }
    Q_INVOKABLE void showAvatar();
    Q_INVOKABLE void hideAvatar();

signals:
    void avatarChanged(bool shown);

private:
    bool m_avatar = false;
};

class RecordingCallWindow : public QObject
{
    Q_OBJECT
public:
    explicit RecordingCallWindow(QObject *parent = nullptr);
    ~RecordingCallWindow() override;

    // The call window's root functions, as the call client invokes them (one QVariant each).
    Q_INVOKABLE void createCallTile(const QVariant &userId);
    Q_INVOKABLE void setActiveSpeaker(const QVariant &userId);
    Q_INVOKABLE void setScreenSharer(const QVariant &userId);
    Q_INVOKABLE void networkUnstable(const QVariant &unstable);
    Q_INVOKABLE void setScreenShareState(const QVariant &on);
    Q_INVOKABLE void setRemoteScreenShareState(const QVariant &on);

    // Every tile's statistics: preview, large view and the participants' tiles.
    QJsonArray tileStatistics() const;

signals:
    void rootCalled(const QString &function, const QVariant &argument);
    // change: created, removed, showAvatar, hideAvatar or onHold (with value).
    void tileChanged(const QString &userId, const QString &change, const QVariant &value);

private:
    void record(const char *function, const QVariant &argument);
    RecordingTile *makeTile(const QString &userId, const QString &streamId);

    QPointer<RecordingTile> m_preview;
    QPointer<RecordingTile> m_large;
    std::map<QString, QPointer<RecordingTile>> m_tiles;
};
