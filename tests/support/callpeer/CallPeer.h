#pragma once
// One call client driven by line commands (CallPeerProtocol.h): the session adapter, its host,
// and a call window root (the recording one, or the real scene in window mode). Takes one command
// object at a time and hands out event objects; the program around it carries them over stdin and
// stdout, a test may use it in-process. Lives on the GUI thread.

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QTimer>

#include <memory>

class CallPeerWindow;
class KaloProxyAdapter;
class PeerCallHost;
class RecordingCallWindow;

class CallPeer : public QObject
{
    Q_OBJECT
public:
    // recordingWindow false: the caller puts a call window of its own in the registry and hands
    // it over through setWindow.
    explicit CallPeer(bool recordingWindow = true, QObject *parent = nullptr);
    ~CallPeer() override;

    KaloProxyAdapter *adapter() const { return m_adapter.get(); }
    // The window mode's call window (not owned; outlives the peer's commands): its tiles are
    // reported, it hears of starts and notices, and it runs the window commands.
    void setWindow(CallPeerWindow *window);

    // Runs one command; its "done" event and whatever it reports come through event().
    void handle(const QJsonObject &command);
    // Leaves a running call without END_CALL and waits for its session loop.
    void shutDown();

signals:
    void event(const QJsonObject &event);
    // After "quit": the program may end.
    void quitRequested();

private:
    void done(const QString &command, bool ok, const QString &error = QString(),
        const QJsonValue &value = QJsonValue::Undefined);
    void emitEvent(const char *name, QJsonObject fields = QJsonObject());
    void start(const QJsonObject &command);
    void reportTiles();
    void reportAudio();
    void reportStreams();

    std::unique_ptr<PeerCallHost> m_host;
    std::unique_ptr<RecordingCallWindow> m_window;
    std::unique_ptr<KaloProxyAdapter> m_adapter;
    QByteArray m_trust; // read by the session loop at its start only
    QTimer m_watch;
    CallPeerWindow *m_windowMode = nullptr;
};
