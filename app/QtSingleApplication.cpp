#include "app/QtSingleApplication.h"

#include "app/InstanceNames.h"
#include "app/ProcessHardening.h"
#include "app/QtLocalPeer.h"

namespace {
constexpr int kDefaultSendTimeoutMs = 5000;
}

QtSingleApplication::QtSingleApplication(
    const QString &appId, int &argc, char **argv, const QString &fallbackFolderParent)
    : QApplication(argc, argv)
{
    // The lock and the socket live in a folder private to the user: the temporary folder is shared
    // between users here.
    const QString lockPath
        = instanceLockFileName(privateInstanceFolder(fallbackFolderParent, &m_guardProblem), appId);
    m_peer = new QtLocalPeer(this, appId, lockPath);
}

QtSingleApplication::~QtSingleApplication() = default;

bool QtSingleApplication::isPrimaryInstance() const
{
    return m_peer && m_peer->isPrimary();
}

bool QtSingleApplication::sendMessage(const QString &message, int timeout)
{
    return m_peer && m_peer->sendMessage(message, timeout);
}

bool QtSingleApplication::sendMessage(const QString &message)
{
    return sendMessage(message, kDefaultSendTimeoutMs);
}

void QtSingleApplication::registerActivationWindow(QWindow *window, bool activateOnMessage)
{
    m_activationWindow = window;
    // Suspend and resume reach the whole process from the login manager on this system, so there
    // is nothing to subscribe per window; the power-event filter listens on its own.
    if (!m_peer)
        return;
    if (activateOnMessage) {
        connect(m_peer, &QtLocalPeer::messageReceived, this, &QtSingleApplication::activateWindow,
            Qt::UniqueConnection);
    } else {
        disconnect(
            m_peer, &QtLocalPeer::messageReceived, this, &QtSingleApplication::activateWindow);
    }
}

void QtSingleApplication::activateWindow()
{
    if (!m_activationWindow)
        return;
    m_activationWindow->setWindowStates(m_activationWindow->windowStates() & ~Qt::WindowMinimized);
    m_activationWindow->setVisible(true);
    m_activationWindow->raise();
    m_activationWindow->requestActivate();
}

void QtSingleApplication::releasePeer()
{
    delete m_peer;
    m_peer = nullptr;
}
