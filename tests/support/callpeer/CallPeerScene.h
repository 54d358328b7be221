#pragma once
// The real call window scene for a callpeer's window mode: loaded into an engine of its own that
// is prepared as for the QML tests (resources, fakes for the program's context rows), with the
// call client's QML types and call-window rows (capture providers, device selection), its root
// wired to the session adapter as the front end wires it. Lives on the GUI thread.

#include <QJsonArray>
#include <QQmlApplicationEngine>
#include <QString>

class KaloProxyAdapter;

class CallPeerScene
{
public:
    explicit CallPeerScene(KaloProxyAdapter *adapter);
    ~CallPeerScene();
    CallPeerScene(const CallPeerScene &) = delete;
    CallPeerScene &operator=(const CallPeerScene &) = delete;

    // Loads the scene and shows its window; false (with the engine's errors) when it fails.
    bool load(QString *error);
    QObject *root() const { return m_root; }
    // Every video tile in the scene.
    QJsonArray tileStatistics() const;
    // The window's picture as a PNG.
    bool shot(const QString &file, QString *error);

private:
    KaloProxyAdapter *m_adapter;
    QQmlApplicationEngine m_engine;
    QObject *m_root = nullptr;
};
