#pragma once
// Serves a loopback deployment from a thread of its own while this object lives, so that the work
// the deployment does for its clients (opening and sealing requests, routing) neither waits for nor
// slows the thread that waits for those clients. Made and destroyed on the deployment's thread,
// with no client connected; in between, reach the deployment only through call().

#include <QThread>

#include <functional>

namespace tovratest {

class TovraLoopbackDeployment;

class TovraDeploymentThread
{
public:
    explicit TovraDeploymentThread(TovraLoopbackDeployment &deployment);
    // The deployment serves from the thread that made this object again.
    ~TovraDeploymentThread();
    TovraDeploymentThread(const TovraDeploymentThread &) = delete;
    TovraDeploymentThread &operator=(const TovraDeploymentThread &) = delete;

    // Runs fn on the deployment's thread and returns when it has run.
    void call(const std::function<void()> &fn);

private:
    TovraLoopbackDeployment &m_deployment;
    QThread *m_home;
    QThread m_thread;
};

} // namespace tovratest
