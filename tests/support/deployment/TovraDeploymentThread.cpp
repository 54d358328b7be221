#include "support/deployment/TovraDeploymentThread.h"

#include "support/deployment/TovraLoopbackDeployment.h"

namespace tovratest {

TovraDeploymentThread::TovraDeploymentThread(TovraLoopbackDeployment &deployment)
    : m_deployment(deployment)
    , m_home(deployment.thread())
{
    Q_ASSERT(QThread::currentThread() == m_home);
    m_thread.setObjectName(QStringLiteral("loopback deployment"));
    m_thread.start();
    // Its servers and their sockets are its children: they move with it.
    m_deployment.moveToThread(&m_thread);
}

TovraDeploymentThread::~TovraDeploymentThread()
{
    // Only the thread an object lives on can push it to another.
    call([this] { m_deployment.moveToThread(m_home); });
    m_thread.quit();
    m_thread.wait();
}

void TovraDeploymentThread::call(const std::function<void()> &fn)
{
    QMetaObject::invokeMethod(&m_deployment, fn, Qt::BlockingQueuedConnection);
}

} // namespace tovratest
