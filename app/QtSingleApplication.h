#pragma once

#include <QApplication>
#include <QPointer>
#include <QString>
#include <QWindow>

class QtLocalPeer;

// A QApplication that runs once per user: the first process holds the instance lock and listens,
// later ones hand a text to it. Lives on the GUI thread.
class QtSingleApplication : public QApplication
{
    Q_OBJECT
public:
    QtSingleApplication(const QString &appId, int &argc, char **argv);
    ~QtSingleApplication() override;

    bool isPrimaryInstance() const;

    // The window raised when another instance starts (not owned).
    void registerActivationWindow(QWindow *window, bool activateOnMessage = true);
    QWindow *activationWindow() const { return m_activationWindow; }

    // Gives up the lock and the socket; called once the event loop has ended.
    void releasePeer();

public slots:
    bool sendMessage(const QString &message, int timeout);
    bool sendMessage(const QString &message);
    void activateWindow();

private:
    QtLocalPeer *m_peer = nullptr;
    QPointer<QWindow> m_activationWindow;
};
