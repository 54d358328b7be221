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
    // fallbackFolderParent: where a private folder for the lock is made when XDG_RUNTIME_DIR is
    // unusable.
    QtSingleApplication(const QString &appId, int &argc, char **argv,
        const QString &fallbackFolderParent = QString());
    ~QtSingleApplication() override;

    bool isPrimaryInstance() const;
    // Why the instance cannot be guarded (no private folder for the lock); empty when it can.
    QString instanceGuardProblem() const { return m_guardProblem; }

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
    QString m_guardProblem;
    QPointer<QWindow> m_activationWindow;
};
