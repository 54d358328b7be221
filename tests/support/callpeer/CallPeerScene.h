#pragma once
// The real call window scene for a callpeer's window mode: loaded into an engine of its own that
// is prepared as for the QML tests (resources, fakes for the program's context rows), with the
// call client's QML types and call-window rows (capture providers, device selection), its root
// wired to the session adapter as the front end wires it. It stands in for the front end's call
// controller too: prepares the window for a call, keeps the participant count, forwards the
// call client's notices, ends or leaves the call on hang-up and starts the share the chooser
// picked. Runs the window commands (CallPeerProtocol.h). Lives on the GUI thread.

#include "support/callpeer/CallPeerWindow.h"

#include <QObject>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QString>

class AppCaptureImageProvider;
class KaloProxyAdapter;
class ScreenCaptureImageProvider;

class CallPeerScene : public QObject, public CallPeerWindow
{
    Q_OBJECT
public:
    explicit CallPeerScene(KaloProxyAdapter *adapter);
    ~CallPeerScene() override;

    // Loads the scene and shows its window; false (with the engine's errors) when it fails.
    bool load(QString *error);
    QObject *root() const { return m_root; }

    QJsonArray tileStatistics() const override;
    void callStarting(const QJsonObject &start) override;
    void notice(const QString &name, const QVariantList &args) override;
    void connectionError(const QString &message) override;
    bool handle(const QJsonObject &command, const Done &done) override;

private slots:
    // The window's hang-up (signalStopAudioVideoSession).
    void stopSession();
    // The chooser's choice (signalStartScreenShare): the index into its offered list.
    void startScreenShare(int index, bool appSharing);

private:
    // The object an item path names; null with why not.
    QObject *resolve(const QString &path, QString *error) const;
    QObject *resolveFrom(const QJsonObject &command, QString *error) const;
    void click(const QJsonObject &command, const Done &done);
    void hover(const QJsonObject &command, const Done &done);
    void shot(const QJsonObject &command, const Done &done);
    void get(const QJsonObject &command, const Done &done);
    void set(const QJsonObject &command, const Done &done);
    void invoke(const QJsonObject &command, const Done &done);
    void waitFor(const QJsonObject &command, const Done &done);
    void invokeRoot(const char *function, const QVariantList &args = {});
    void addParticipants(int delta);

    KaloProxyAdapter *m_adapter;
    QQmlApplicationEngine m_engine;
    QObject *m_root = nullptr;
    QPointer<ScreenCaptureImageProvider> m_screens;
    QPointer<AppCaptureImageProvider> m_apps;
    // The hang-up's effect for the running call: END_CALL for everyone, or only leaving.
    bool m_hangUpEnds = true;
};
