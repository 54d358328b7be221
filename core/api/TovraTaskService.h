#pragma once

#include "core/api/TovraServiceState.h"
#include "core/api/TovraWorkerBase.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QReadWriteLock>
#include <QThread>

#include <memory>

class TovraJobContext;
class TovraRequestContext;
class TovraTaskThread;
struct TovraTaskFlags;

// The face of the task service: posts request contexts to its worker, which runs them on the thread
// "tovraTaskThread". Construct and destroy it on the thread whose event loop it lives on; every
// other operation may be called from any thread. It never calls into its worker: requests, sign-in
// and sign-out go by queued signal, the flags through the shared TovraTaskFlags, and the worker's
// state comes back by queued signal. The service lock guards only the state and the worker pointer
// and is never held across a call into another object or across the thread's wait().
class TovraTaskService : public QObject
{
    Q_OBJECT
public:
    // StartOnDemand: the thread starts with the first request or job posted (a sign-in or
    // sign-out alone waits for it, and runs first), or with startThread().
    explicit TovraTaskService(QObject *parent = nullptr,
        TovraWorkerBase::ThreadStart start = TovraWorkerBase::StartAtOnce);
    // Runs everything posted before it, ends what is still on the wire, then stops the thread. A
    // thread never started stays so: the worker is deleted with what was queued for it.
    ~TovraTaskService() override;

    // Sets the context's autoDelete, its delayMs when delay >= 0, and hands it to the worker; false
    // (the caller keeps the context) once shutdown began. The run ends exactly once: a run the
    // worker never ended is aborted when the service is destroyed.
    bool postRequest(TovraRequestContext *context, bool autoDelete, int delay);
    // Stores deleteWhenDone in the job and hands it to the worker (profile jobs run there); false
    // once shutdown began. A profile job the worker never ended is finished when the service goes.
    bool postJob(TovraJobContext *job, bool deleteWhenDone);
    // Queued to the worker; false once shutdown began. Neither starts a thread left for later.
    bool login();
    bool logout();
    // The worker rebuilds its access managers before the next request; false without a worker.
    bool requestNetworkReset();
    bool setContactBackupHold(bool hold);
    bool setConvoBackupHold(bool hold);

    // Starts the worker's thread unless it runs; false once shutdown began.
    bool startThread();

    // Transfer time-out of every request in ms; 0 (the default) leaves only the HTTP library's own.
    void setTransferTimeout(int ms);

    // Runs and profile jobs posted and not ended yet.
    int unfinishedCount();

    // As last reported by the worker (delivered on the service's thread).
    TovraServiceState serviceState() const;
    // The worker (lives on the service's thread); null after shutdown began. For connections and
    // queued calls only: its operations belong to its own thread.
    TovraTaskThread *worker() const;

signals:
    void signalLogin();
    void signalLogout();
    void signalState(TovraServiceState state);
    void signalMakeRequest(TovraRequestContext *context);
    void signalMakeJob(TovraJobContext *job);

private:
    // The worker's state report, on the service's thread.
    void onWorkerState(TovraWorkerBase::LoginState state);
    void setServiceState(TovraServiceState state);
    // Aborts every posted run and profile job that has not ended (still queued, or waiting out its
    // delay). Only once the worker's thread has finished: nobody else touches them then.
    void finishAbandonedRequests();

    struct PostedRun
    {
        QPointer<TovraRequestContext> context;
        QMetaObject::Connection finished;
    };
    struct PostedJob
    {
        QPointer<TovraJobContext> job;
        QMetaObject::Connection finished;
    };
    // Guards m_posted and m_postedJobs alone; never held across a call into a context or job.
    QMutex m_postedMutex;
    QHash<TovraRequestContext *, PostedRun> m_posted;
    QHash<TovraJobContext *, PostedJob> m_postedJobs;

    mutable QReadWriteLock m_lock { QReadWriteLock::Recursive };
    TovraServiceState m_state = ServiceUninitialized;
    const std::shared_ptr<TovraTaskFlags> m_flags;
    QThread m_thread;
    TovraTaskThread *m_worker = nullptr;
};
