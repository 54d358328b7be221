#pragma once

#include "core/api/TovraServiceState.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QReadWriteLock>
#include <QThread>

class TovraJobContext;
class TovraRequestContext;
class TovraTaskThread;

// The GUI-thread face of the task service: posts request contexts to its worker, which runs them on
// the thread "tovraTaskThread". Every operation may be called from any thread.
class TovraTaskService : public QObject
{
    Q_OBJECT
public:
    explicit TovraTaskService(QObject *parent = nullptr);
    ~TovraTaskService() override;

    // Sets the context's autoDelete, its delayMs when delay >= 0, and hands it to the worker. The run
    // ends exactly once: a run the worker never ended is aborted when the service is destroyed.
    bool postRequest(TovraRequestContext *context, bool autoDelete, int delay);
    // Stores deleteWhenDone in the job and hands it to the worker (profile jobs run there). A
    // profile job the worker never ended is finished when the service is destroyed.
    bool postJob(TovraJobContext *job, bool deleteWhenDone);
    bool login();
    bool logout();
    // The worker rebuilds its access managers before the next request; false without a worker.
    bool requestNetworkReset();
    bool setContactBackupHold(bool hold);
    bool setConvoBackupHold(bool hold);

    // Transfer time-out of every request in ms; 0 (the default) leaves only the HTTP library's own.
    void setTransferTimeout(int ms);

    TovraServiceState serviceState() const;
    // The worker (lives on the service's thread); null after shutdown began.
    TovraTaskThread *worker() const;

signals:
    void signalLogin();
    void signalLogout();
    void signalState(TovraServiceState state);
    void signalMakeRequest(TovraRequestContext *context);
    void signalMakeJob(TovraJobContext *job);

private:
    friend class TovraTaskThread;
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
    QThread m_thread;
    TovraTaskThread *m_worker = nullptr;
};
