#pragma once

#include "core/api/TovraWorkerBase.h"

#include <QObject>
#include <QReadWriteLock>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>

// What the services that run one worker in the background share (the shredder, the friend
// finder, the local search): the worker, made parentless by the service, runs on the service's own
// thread, started at once or on demand; the service is started once constructed and shut down by
// stopWorker in its destructor. Construct and destroy on the GUI thread; the rest may be called
// from any thread.
class TovraBackgroundService : public QObject
{
    Q_OBJECT
public:
    enum ServiceState { UNINITIALIZED = 0, STARTED = 1, SHUTDOWN = 2 };
    Q_ENUM(ServiceState)

    static QString stateText(ServiceState state);
    ServiceState state() const { return m_state.load(); }
    // False without a worker.
    bool startThread();

signals:
    // Declared for receivers of service states; a background service reports none.
    void signalState(TovraBackgroundService::ServiceState state, const QString &text = QString());

protected:
    // logName: what the log calls the service ("SHREDDER": "SHREDDER SERVICE: Started.", and its
    // thread "SHREDDER THREAD"). Moves the worker onto the service's thread.
    TovraBackgroundService(const char *logName, const QString &objectName, TovraWorkerBase *worker,
        TovraWorkerBase::ThreadStart start, QObject *parent);
    ~TovraBackgroundService() override;

    // For the derived destructor, once: the worker is taken out and closing (when given) is called
    // with it under the lock that keeps it from the forwarders; then, with the lock released, the
    // thread is quit at once and waited for.
    void stopWorker(const std::function<void(TovraWorkerBase *)> &closing);
    // Null once shutdown began.
    TovraWorkerBase *baseWorker() const;
    // Calls use with the worker under the read lock, so that the destructor cannot take it away
    // meanwhile; false without a worker.
    bool withWorker(const std::function<bool(TovraWorkerBase *)> &use) const;

private:
    const char *const m_logName;
    mutable QReadWriteLock m_lock { QReadWriteLock::Recursive };
    std::atomic<ServiceState> m_state { UNINITIALIZED };
    QThread m_thread;
    TovraWorkerBase *m_worker = nullptr; // deleted when the thread finishes
};
