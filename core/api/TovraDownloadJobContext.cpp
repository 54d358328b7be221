#include "core/api/TovraDownloadJobContext.h"

#include "core/api/TovraRequestTypes.h"

#include <QDebug>
#include <QMutex>
#include <QReadLocker>
#include <QWriteLocker>

namespace {

QMutex s_queueMutex;
QList<TovraDownloadJobContext *> s_pending; // not owned; in job-number order

} // namespace

TovraDownloadJobContext::TovraDownloadJobContext(int jobNumber, int state,
                                                 const QList<TovraCore::TovraMessage *> &messages,
                                                 int messageCount)
    : TovraJobContext(DownloadJob, jobNumber, 0)
    , m_state(state)
    , m_messages(messages)
    , m_messageCount(messageCount)
{
    timer.start();
}

TovraDownloadJobContext::TovraDownloadJobContext(int jobNumber,
                                                 const QList<TovraCore::TovraMessage *> &messages)
    : TovraDownloadJobContext(jobNumber, DownloadStarted, messages, messages.size())
{
}

TovraDownloadJobContext *TovraDownloadJobContext::forStoredMessages(
    int jobNumber, const QList<TovraCore::TovraMessage *> &messages)
{
    auto *job = new TovraDownloadJobContext(jobNumber, DownloadComplete, {}, messages.size());
    job->toInsert = messages; // the list of their own
    job->decodedOk = messages.size();
    job->decodedTotal = messages.size();
    job->committed = messages.size();
    job->newContent = messages.size();
    return job;
}

int TovraDownloadJobContext::state() const
{
    QReadLocker locker(&m_stateLock);
    return m_state;
}

void TovraDownloadJobContext::setState(int state)
{
    {
        QWriteLocker locker(&m_stateLock);
        m_state = state;
    }
    emit stateChanged(state);
}

void TovraDownloadJobContext::enqueuePending(TovraDownloadJobContext *job)
{
    if (!job)
        return;
    QMutexLocker lock(&s_queueMutex);
    s_pending.append(job);
}

bool TovraDownloadJobContext::isNextPending(TovraDownloadJobContext *job)
{
    QList<TovraDownloadJobContext *> dropped;
    bool next = false;
    {
        QMutexLocker lock(&s_queueMutex);
        if (s_pending.isEmpty() || !job)
            return false;
        if (s_pending.first()->jobNumber == job->jobNumber)
            return true;
        while (!s_pending.isEmpty() && s_pending.first()->aborted)
            dropped.append(s_pending.takeFirst());
        next = !s_pending.isEmpty() && s_pending.first()->jobNumber == job->jobNumber;
    }
    for (TovraDownloadJobContext *old : dropped)
        old->release();
    return next;
}

bool TovraDownloadJobContext::dequeuePending(TovraDownloadJobContext *job)
{
    if (isNextPending(job)) {
        QMutexLocker lock(&s_queueMutex);
        if (!s_pending.isEmpty() && s_pending.first() == job) {
            s_pending.removeFirst();
            return true;
        }
    }
    qDebug("CRITICAL: Trying to dequeue a job out of order.");
    return false;
}

bool TovraDownloadJobContext::clearPendingJobs()
{
    QList<TovraDownloadJobContext *> taken;
    {
        QMutexLocker lock(&s_queueMutex);
        taken.swap(s_pending);
    }
    qDebug().noquote() << QStringLiteral("PENDING DOWNLOAD JOBS: clearing %1 jobs.").arg(taken.size());
    bool hadRecovery = false;
    for (TovraDownloadJobContext *job : taken) {
        hadRecovery = hadRecovery || job->recovery;
        const int state = job->state();
        if (state == DownloadComplete || state == DecodeComplete) {
            job->release();
        } else {
            // Its downloads or commit are still running; the flag makes them skip it.
            job->aborted = true;
            job->release();
        }
    }
    return hadRecovery;
}

int TovraDownloadJobContext::pendingCount()
{
    QMutexLocker lock(&s_queueMutex);
    return s_pending.size();
}

void TovraDownloadJobContext::addDownloadContext()
{
    ++m_inFlight;
}

void TovraDownloadJobContext::downloadContextHandled()
{
    if (--m_inFlight <= 0 && m_released) {
        bool expected = false;
        if (m_deleteQueued.compare_exchange_strong(expected, true))
            deleteLater();
    }
}

void TovraDownloadJobContext::release()
{
    m_released = true;
    if (m_inFlight.load() <= 0) {
        bool expected = false;
        if (m_deleteQueued.compare_exchange_strong(expected, true))
            deleteLater();
    }
}

void TovraDownloadJobContext::recordDownloaded(bool isNewContent)
{
    if (isNewContent)
        ++newContent;
    QWriteLocker locker(&m_stateLock);
    if (++finishedCount == m_messageCount && m_state == DownloadStarted)
        setState(DownloadComplete);
}

void TovraDownloadJobContext::recordDecoded(bool ok)
{
    if (ok)
        ++decodedOk;
    else
        ++decodeErrors;
    decodedTotal = decodedOk + decodeErrors;
    QWriteLocker locker(&m_stateLock);
    if (m_state == DownloadComplete && decodedTotal == m_messageCount)
        setState(DecodeComplete);
}

void TovraDownloadJobContext::recordCommitted()
{
    ++committed;
    ++nextToCommit;
    QWriteLocker locker(&m_stateLock);
    if (m_state == DecodeComplete && committed == decodedTotal) {
        qDebug().noquote() << QStringLiteral("MESSAGE COMMIT (%1): Completed Commit job #%2, %3 new "
                                             "messages committed, %4 message errors, %5 milliseconds. ")
                                  .arg(syncReasonName(syncReason))
                                  .arg(jobNumber)
                                  .arg(decodedOk.load())
                                  .arg(decodeErrors.load())
                                  .arg(timer.elapsed());
        setState(CommitComplete);
    }
}

void TovraDownloadJobContext::abort()
{
    QWriteLocker locker(&m_stateLock);
    qDebug().noquote() << QStringLiteral("MESSAGE COMMIT ABORT (%1): Aborted job #%2, %3 messages "
                                         "aborted due to network failure (will be recovered), %4 "
                                         "milliseconds. ")
                              .arg(syncReasonName(syncReason))
                              .arg(jobNumber)
                              .arg(m_messageCount)
                              .arg(timer.elapsed());
    aborted = true;
    setState(JobAborted);
}
