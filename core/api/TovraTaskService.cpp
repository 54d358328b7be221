#include "core/api/TovraTaskService.h"

#include "core/api/TovraJobContext.h"
#include "core/api/TovraRequestContext.h"
#include "core/api/TovraTaskThread.h"

#include <QDebug>
#include <QMutexLocker>
#include <QReadLocker>
#include <QWriteLocker>

TovraTaskService::TovraTaskService(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<TovraRequestContext *>("TovraRequestContext*");
    qRegisterMetaType<TovraRequestResult>("TovraRequestResult");
    qRegisterMetaType<TovraServiceState>("TovraServiceState");
    qRegisterMetaType<TovraJobContext *>("TovraJobContext*");
    setObjectName(QStringLiteral("tovraTaskService"));
    m_thread.setObjectName(QStringLiteral("tovraTaskThread"));
    {
        QWriteLocker lock(&m_lock);
        m_worker = new TovraTaskThread(this); // no parent: it changes thread
        m_worker->moveToThread(&m_thread);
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
        connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
        m_thread.start(QThread::InheritPriority);
    }
    qDebug("TASK SERVICE: Started.");
    setServiceState(ServiceStarted);
}

TovraTaskService::~TovraTaskService()
{
    {
        QWriteLocker lock(&m_lock);
        m_thread.quit();
        m_thread.wait();
        m_worker = nullptr; // deleted on its thread as the thread finished
    }
    finishAbandonedRequests();
    qDebug("TASK THREAD: Shutdown Thread (%p)", static_cast<void *>(&m_thread));
    qDebug("TASK SERVICE: Shutdown.");
    setServiceState(ServiceShutdown);
}

bool TovraTaskService::postRequest(TovraRequestContext *context, bool autoDelete, int delay)
{
    if (!context)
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
            run.finished = connect(context, &TovraRequestContext::requestFinished, this,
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

bool TovraTaskService::postJob(TovraJobContext *job, bool deleteWhenDone)
{
    if (!job)
        return false;
    job->deleteWhenDone = deleteWhenDone;
    if (job->jobType == TovraJobContext::ProfileJob) { // the only jobs the worker ends
        QMutexLocker lock(&m_postedMutex);
        PostedJob &posted = m_postedJobs[job];
        if (!posted.job) {
            posted.job = job;
            posted.finished = connect(job, &TovraJobContext::jobFinished, this,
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
    emit signalMakeJob(job);
    return true;
}

bool TovraTaskService::login()
{
    emit signalLogin();
    return true;
}

bool TovraTaskService::logout()
{
    emit signalLogout();
    return true;
}

bool TovraTaskService::requestNetworkReset()
{
    QReadLocker lock(&m_lock);
    if (!m_worker)
        return false;
    m_worker->requestReset();
    return true;
}

bool TovraTaskService::setContactBackupHold(bool hold)
{
    QReadLocker lock(&m_lock);
    if (!m_worker)
        return false;
    m_worker->setContactBackupHold(hold);
    return true;
}

bool TovraTaskService::setConvoBackupHold(bool hold)
{
    QReadLocker lock(&m_lock);
    if (!m_worker)
        return false;
    m_worker->setConvoBackupHold(hold);
    return true;
}

void TovraTaskService::setTransferTimeout(int ms)
{
    QReadLocker lock(&m_lock);
    if (m_worker)
        m_worker->setTransferTimeout(ms);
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

void TovraTaskService::setServiceState(TovraServiceState state)
{
    QWriteLocker lock(&m_lock);
    m_state = state;
}
