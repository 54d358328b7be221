#include "core/api/TovraTaskService.h"

#include "core/api/TovraApiLog.h"
#include "core/api/TovraJobContext.h"
#include "core/api/TovraRequestContext.h"
#include "core/api/TovraTaskThread.h"

#include <QDebug>
#include <QMutexLocker>
#include <QReadLocker>
#include <QWriteLocker>

TovraTaskService::TovraTaskService(QObject *parent, TovraWorkerBase::ThreadStart start)
    : QObject(parent)
    , m_flags(std::make_shared<TovraTaskFlags>())
{
    qRegisterMetaType<TovraRequestContext *>("TovraRequestContext*");
    qRegisterMetaType<TovraRequestResult>("TovraRequestResult");
    qRegisterMetaType<TovraServiceState>("TovraServiceState");
    qRegisterMetaType<TovraJobContext *>("TovraJobContext*");
    setObjectName(QStringLiteral("tovraTaskService"));
    {
        QWriteLocker lock(&m_lock);
        m_worker = new TovraTaskThread(m_flags); // no parent: it changes thread
        connect(this, &TovraTaskService::signalLogin, m_worker, &TovraTaskThread::slotLogin,
            Qt::QueuedConnection);
        connect(this, &TovraTaskService::signalLogout, m_worker, &TovraTaskThread::slotLogout,
            Qt::QueuedConnection);
        connect(this, &TovraTaskService::signalMakeRequest, m_worker,
            &TovraTaskThread::slotMakeRequest, Qt::QueuedConnection);
        connect(this, &TovraTaskService::signalMakeJob, m_worker, &TovraTaskThread::slotMakeJob,
            Qt::QueuedConnection);
        // The backup's validation runs like any posted request.
        connect(m_worker, &TovraTaskThread::signalConvoBackupValidation, m_worker,
            &TovraTaskThread::slotMakeRequest, Qt::QueuedConnection);
        // The worker's state comes back by queued signal, never by a call into the service.
        connect(m_worker, &TovraWorkerBase::loginStateReported, this,
            &TovraTaskService::onWorkerState, Qt::QueuedConnection);
        m_worker->startOn(&m_thread, start);
    }
    qCDebug(lcApi, "TASK SERVICE: Started.");
    setServiceState(ServiceStarted);
}

TovraTaskService::~TovraTaskService()
{
    TovraTaskThread *worker = nullptr;
    {
        // Posts take the read lock: once this is held, every accepted post is in the worker's
        // queue, and from here on posts are refused.
        QWriteLocker lock(&m_lock);
        worker = m_worker;
        m_worker = nullptr;
    }
    // Stopped behind everything already posted: each of those contexts is run (and completes).
    // The worker's destructor ends what is still on the wire. No lock held across the wait: the
    // worker's contexts may call any operation meanwhile.
    TovraWorkerBase::stopWorker(worker, &m_thread, "TASK THREAD", TovraWorkerBase::QuitAfterQueued);
    // Runs still unended (waiting out a delay, or never reached) are aborted now that nobody
    // else touches them.
    finishAbandonedRequests();
    qCDebug(lcApi, "TASK SERVICE: Shutdown.");
    setServiceState(ServiceShutdown);
}

bool TovraTaskService::postRequest(TovraRequestContext *context, bool autoDelete, int delay)
{
    if (!context)
        return false;
    QReadLocker lock(&m_lock); // only posts an event: the destructor waits for it to be queued
    if (!m_worker)
        return false;
    context->autoDelete = autoDelete;
    if (delay >= 0)
        context->delayMs = delay;
    context->beginRun(this);
    {
        QMutexLocker lock(&m_postedMutex);
        PostedRun &run = m_posted[context];
        if (!run.context) { // a new run, not a deferred re-post of one
            run.context = context;
            // Direct: the run may end on any thread, and the entry must go before the context can.
            run.finished = connect(
                context, &TovraRequestContext::requestFinished, this,
                [this](TovraRequestContext *ended) {
                    QMutexLocker ended_lock(&m_postedMutex);
                    const auto it = m_posted.find(ended);
                    if (it == m_posted.end())
                        return;
                    QObject::disconnect(it->finished);
                    m_posted.erase(it);
                },
                Qt::DirectConnection);
        }
    }
    m_worker->startThread();
    emit signalMakeRequest(context);
    return true;
}

void TovraTaskService::finishAbandonedRequests()
{
    QHash<TovraRequestContext *, PostedRun> abandoned;
    QHash<TovraJobContext *, PostedJob> abandonedJobs;
    {
        QMutexLocker lock(&m_postedMutex);
        abandoned.swap(m_posted);
        abandonedJobs.swap(m_postedJobs);
    }
    const QString reason = tr("Task Service not logged in.");
    for (const PostedRun &run : qAsConst(abandoned)) {
        QObject::disconnect(run.finished);
        if (run.context && !run.context->isFinished())
            run.context->abort(reason);
    }
    for (const PostedJob &posted : qAsConst(abandonedJobs)) {
        QObject::disconnect(posted.finished);
        if (posted.job)
            posted.job->finish(reason);
    }
}

int TovraTaskService::unfinishedCount()
{
    QMutexLocker lock(&m_postedMutex);
    return m_posted.size() + m_postedJobs.size();
}

bool TovraTaskService::postJob(TovraJobContext *job, bool deleteWhenDone)
{
    if (!job)
        return false;
    QReadLocker lock(&m_lock);
    if (!m_worker)
        return false;
    job->deleteWhenDone = deleteWhenDone;
    if (job->jobType == TovraJobContext::ProfileJob) { // the only jobs the worker ends
        QMutexLocker postedLock(&m_postedMutex);
        PostedJob &posted = m_postedJobs[job];
        if (!posted.job) {
            posted.job = job;
            posted.finished = connect(
                job, &TovraJobContext::jobFinished, this,
                [this](TovraJobContext *ended) {
                    QMutexLocker ended_lock(&m_postedMutex);
                    const auto it = m_postedJobs.find(ended);
                    if (it == m_postedJobs.end())
                        return;
                    QObject::disconnect(it->finished);
                    m_postedJobs.erase(it);
                },
                Qt::DirectConnection);
        }
    }
    m_worker->startThread();
    emit signalMakeJob(job);
    return true;
}

bool TovraTaskService::login()
{
    QReadLocker lock(&m_lock);
    if (!m_worker)
        return false;
    emit signalLogin();
    return true;
}

bool TovraTaskService::logout()
{
    QReadLocker lock(&m_lock);
    if (!m_worker)
        return false;
    emit signalLogout();
    return true;
}

bool TovraTaskService::startThread()
{
    QReadLocker lock(&m_lock);
    if (!m_worker)
        return false;
    m_worker->startThread();
    return true;
}

bool TovraTaskService::requestNetworkReset()
{
    QReadLocker lock(&m_lock);
    if (!m_worker)
        return false;
    m_flags->resetPending = true;
    return true;
}

bool TovraTaskService::setContactBackupHold(bool hold)
{
    QReadLocker lock(&m_lock);
    if (!m_worker)
        return false;
    m_flags->holdContactBackup = hold;
    return true;
}

bool TovraTaskService::setConvoBackupHold(bool hold)
{
    QReadLocker lock(&m_lock);
    if (!m_worker)
        return false;
    m_flags->holdConvoBackup = hold;
    return true;
}

void TovraTaskService::setTransferTimeout(int ms)
{
    m_flags->transferTimeoutMs = ms;
}

TovraServiceState TovraTaskService::serviceState() const
{
    QReadLocker lock(&m_lock);
    return m_state;
}

TovraTaskThread *TovraTaskService::worker() const
{
    QReadLocker lock(&m_lock);
    return m_worker;
}

void TovraTaskService::onWorkerState(TovraWorkerBase::LoginState state)
{
    const TovraServiceState serviceState
        = state == TovraWorkerBase::LoggedIn ? ServiceLoggedIn : ServiceLoggedOut;
    setServiceState(serviceState);
    emit signalState(serviceState);
}

void TovraTaskService::setServiceState(TovraServiceState state)
{
    QWriteLocker lock(&m_lock);
    m_state = state;
}
