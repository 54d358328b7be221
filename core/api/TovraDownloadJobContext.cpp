/*
 * Carries a batch of messages from download to the database and keeps the process-wide queue that
 * fixes the order in which batches commit. Each message passes through messageDownloaded,
 * decodeDownloaded and messageCommitted; every stage has its counter, and the last message of a
 * stage moves the job to the next state. saveCommitted then writes the lists gathered during
 * commit. Queue and state have separate locks, and a job queues its own deletion once it is
 * released and no download context is in flight.
 */
#include "core/api/TovraDownloadJobContext.h"

#include "core/api/EnvironmentMgr.h"
#include "core/api/TovraAPICodeStrings.h"
#include "core/api/TovraApiLog.h"
#include "core/api/TovraRequestTypes.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraOutbox.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "platform/tovracore/TovraCoreStatus.h"

#include <QDebug>
#include <QMutex>
#include <QReadLocker>
#include <QWriteLocker>

namespace {

// Held for work on the list only: jobs taken out of the queue are discarded after it is released.
QMutex s_queueMutex;
QList<TovraDownloadJobContext *> s_pending; // not owned; in job-number order

using TovraCore::DecodeResult;
using TovraCore::TovraInbox;
using TovraCore::TovraMessage;

constexpr int kApiDuplicateDownload = 16;

// Unsupported: class 5 whose type number maps to class 5 as well.
bool isUnsupportedType(const TovraMessage *message)
{
    return message->msgClass == TovraMessage::ClassUnsupported
        && TovraMessage::messageClassForType(message->type) == TovraMessage::ClassUnsupported;
}

qint32 effectiveClass(const TovraMessage *message)
{
    // A record marked unsupported is judged again by its type number. If that type maps to
    // ClassText, for example, the message is handled as text.
    return message->msgClass == TovraMessage::ClassUnsupported
        ? TovraMessage::messageClassForType(message->type)
        : message->msgClass;
}

bool blockedUserSupported(EnvironmentMgr *environment)
{
    if (!environment)
        environment = runtimeEnvironmentMgr();
    // Without an environment manager its default holds: blocked senders are dropped.
    return environment ? environment->blockedUserSupported() : true;
}

// A one-to-one message from a known sender who is blocked.
bool fromBlockedSender(TovraMessage *message)
{
    TovraCore::TovraUser *sender = message->getSenderUser();
    const QString &vGroupID = message->vGroupID;
    // An empty vGroupID, or one starting with G or S, does not count as one-to-one, so the message
    // is kept there even when its sender is blocked.
    if (!sender || vGroupID.isEmpty() || vGroupID.startsWith(QLatin1Char('G'))
        || vGroupID.startsWith(QLatin1Char('S')))
        return false;
    return sender->isBlocked;
}

} // namespace

TovraDownloadJobContext::TovraDownloadJobContext(
    int jobNumber, int state, const QList<TovraCore::TovraMessage *> &messages, int messageCount)
    : TovraJobContext(DownloadJob, jobNumber, 0)
    , m_state(state)
    , m_messages(messages)
    , m_messageCount(messageCount)
{
    timer.start();
}

TovraDownloadJobContext::TovraDownloadJobContext(
    int jobNumber, const QList<TovraCore::TovraMessage *> &messages)
    : TovraDownloadJobContext(jobNumber, DownloadStarted, messages, messages.size())
{ }

TovraDownloadJobContext::~TovraDownloadJobContext()
{
    // Only a discarded job still has to care for its messages. Of those, the ones that sit in a
    // conversation and are not deleted are left alone.
    if (!m_discarded)
        return;
    for (TovraMessage *message : qAsConst(m_messages)) {
        if (message && (!message->convo || message->deleted))
            message->reap();
    }
}

TovraDownloadJobContext *TovraDownloadJobContext::forStoredMessages(
    int jobNumber, const QList<TovraCore::TovraMessage *> &messages)
{
    // The job starts past the download stage with an empty download list. For 3 messages the
    // decode, commit and new-content counters all read 3, and toInsert holds the 3 for
    // saveCommitted to write.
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
    // recordDownloaded, recordDecoded, recordCommitted and abort still hold the write lock here. A
    // directly connected slot must use the state it is passed and not call state(), because a
    // thread that has this lock for writing cannot also take it for reading.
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
        // A head with this job number answers at once, even if it is aborted, so an aborted job
        // can still be dequeued by its holder.
        if (s_pending.first()->jobNumber == job->jobNumber)
            return true;
        // With #4 and #5 aborted and #6 asked for, both are taken out and #6 becomes the head. A
        // job behind one that is not aborted has to wait.
        while (!s_pending.isEmpty() && s_pending.first()->aborted)
            dropped.append(s_pending.takeFirst());
        next = !s_pending.isEmpty() && s_pending.first()->jobNumber == job->jobNumber;
    }
    for (TovraDownloadJobContext *old : dropped)
        old->discard();
    return next;
}

TovraDownloadJobContext *TovraDownloadJobContext::pendingHead()
{
    QList<TovraDownloadJobContext *> dropped;
    TovraDownloadJobContext *head = nullptr;
    {
        QMutexLocker lock(&s_queueMutex);
        while (!s_pending.isEmpty() && s_pending.first()->aborted)
            dropped.append(s_pending.takeFirst());
        head = s_pending.isEmpty() ? nullptr : s_pending.first();
    }
    for (TovraDownloadJobContext *old : dropped)
        old->discard();
    return head;
}

bool TovraDownloadJobContext::dequeuePending(TovraDownloadJobContext *job)
{
    if (isNextPending(job)) {
        // The mutex was free between the check and this point, so the queue may have been cleared
        // meanwhile. The head is therefore compared again, now by pointer, before it is removed.
        QMutexLocker lock(&s_queueMutex);
        if (!s_pending.isEmpty() && s_pending.first() == job) {
            s_pending.removeFirst();
            return true;
        }
    }
    qCDebug(lcApi, "CRITICAL: Trying to dequeue a job out of order.");
    return false;
}

bool TovraDownloadJobContext::clearPendingJobs()
{
    QList<TovraDownloadJobContext *> taken;
    {
        QMutexLocker lock(&s_queueMutex);
        // The whole queue is taken in one step; a job enqueued after this stays queued and is not
        // touched by the loop below.
        taken.swap(s_pending);
    }
    qCDebug(lcApi).noquote()
        << QStringLiteral("PENDING DOWNLOAD JOBS: clearing %1 jobs.").arg(taken.size());
    bool hadRecovery = false;
    for (TovraDownloadJobContext *job : taken) {
        hadRecovery = hadRecovery || job->recovery;
        const int state = job->state();
        // Not in state 2 or 3: its downloads or commit are still running; the flag makes them
        // skip it.
        if (state != DownloadComplete && state != DecodeComplete)
            job->aborted = true;
        job->discard();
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
    // The count drops before m_released is read, while release() sets m_released before it reads
    // the count. Whichever thread comes second therefore sees both conditions met. Both may see
    // them, and the exchange lets just one queue the deletion.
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

void TovraDownloadJobContext::discard()
{
    // Must be set before release(), which may queue the deletion at once: the destructor reads
    // this flag to decide whether to reap the messages.
    m_discarded = true;
    release();
}

void TovraDownloadJobContext::recordDownloaded(bool isNewContent)
{
    if (isNewContent)
        ++newContent;
    QWriteLocker locker(&m_stateLock);
    // In a batch of 3, the third reply moves the job from state 1 to 2. An aborted job stays in
    // state 5, since the state test fails however many replies still arrive.
    if (++finishedCount == m_messageCount && m_state == DownloadStarted)
        setState(DownloadComplete);
}

void TovraDownloadJobContext::recordDecoded(bool ok)
{
    if (ok)
        ++decodedOk;
    else
        ++decodeErrors;
    // Dropped messages count too: 2 decoded and 1 failed make 3, which completes a batch of 3.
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
    // The target is decodedTotal, not decodedOk, so dropped messages must pass through commit as
    // well. With 2 decoded and 1 dropped, the third call finishes the job.
    if (m_state == DecodeComplete && committed == decodedTotal) {
        qCDebug(lcApi).noquote() << QStringLiteral(
            "MESSAGE COMMIT (%1): Completed Commit job #%2, %3 new "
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
    qCDebug(lcApi).noquote() << QStringLiteral(
        "MESSAGE COMMIT ABORT (%1): Aborted job #%2, %3 messages "
        "aborted due to network failure (will be recovered), %4 "
        "milliseconds. ")
                                    .arg(syncReasonName(syncReason))
                                    .arg(jobNumber)
                                    .arg(m_messageCount)
                                    .arg(timer.elapsed());
    // Set before the state change is announced, so a slot sees the flag already up. The queue
    // drops the job by this flag once it reaches the head.
    aborted = true;
    setState(JobAborted);
}

void TovraDownloadJobContext::setEnvironment(EnvironmentMgr *environment)
{
    m_environment = environment;
}

void TovraDownloadJobContext::messageDownloaded(TovraMessage *message)
{
    const bool isNewContent
        = message && message->getMsgID() != QLatin1String("0") && !isUnsupportedType(message);
    // The reply counts towards the batch even for a null message, a decoy or an unsupported type;
    // otherwise the job could not leave state 1.
    recordDownloaded(isNewContent);
}

DecodeResult TovraDownloadJobContext::decodeDownloaded(
    TovraMessage *message, const QByteArray &reply)
{
    DecodeResult result;
    bool drop = false;
    bool blockedDrop = false;
    // ok picks the counter in recordDecoded, while drop and blockedDrop decide whether the record
    // is removed. They are separate because a message can count as decoded and still be removed,
    // or fail on the server and still be kept.
    bool ok = true;
    auto *inbox = message && message->isInbox() ? static_cast<TovraInbox *>(message) : nullptr;

    if (!inbox || inbox->deleted) {
        // Nothing to unlock: a record already dropped, or not a received message.
        result = { -1, 0, 0 };
        ok = false;
    } else if (const int api = TovraInbox::checkDownloadError(reply); api != 0) {
        result = { 1, api, TovraCore::DecodeDownloadError };
        qCDebug(lcApi).noquote() << QStringLiteral("MESSAGE COMMIT: API Error, ")
                + TovraAPICodeStrings::codeText(api);
        // Only the duplicate code drops the record. After any other server error ok stays true and
        // the record is kept; messageCommitted then leaves it out of the bulk writes as long as it
        // is not unlocked.
        if (api == kApiDuplicateDownload) {
            drop = true;
            ok = false;
        }
    } else if (inbox->getMsgID() == QLatin1String("0")) {
        // Recognised by its id before any unlocking is tried, so the returned result keeps its
        // default values.
        qCDebug(lcApi, "MESSAGE COMMIT: A DECOY MESSAGE!!!");
        drop = true;
        ok = false;
    } else {
        result = inbox->unlockAndResolve(reply);
        if (result.status != TOVRA_STATUS_OK || result.errorType != 0) {
            drop = true;
            ok = false;
        } else {
            const qint32 messageClass = effectiveClass(inbox);
            // Relies on the order of the class values: everything above ClassCall is dropped. The
            // returned result is still that of the successful unlock; the drop shows in
            // decodeErrors.
            if (messageClass > TovraMessage::ClassCall) {
                drop = true;
                ok = false;
            } else if ((messageClass == TovraMessage::ClassText
                           || messageClass == TovraMessage::ClassKeyVerification
                           || messageClass == TovraMessage::ClassFile)
                && blockedUserSupported(m_environment)) {
                // ok is left true here, so a message from a blocked sender counts in decodedOk
                // although it is removed below.
                blockedDrop = fromBlockedSender(inbox);
            }
        }
    }
    if (inbox) {
        inbox->payload.clear();
        inbox->processed = true;
    }

    if (inbox && (drop || blockedDrop)) {
        // The test is on the error type. A duplicate found by unlockAndResolve ends here, while
        // the server's duplicate code was recorded above as DecodeDownloadError and takes the
        // other branch.
        if (result.errorType == TovraCore::DecodeDuplicateMessage) {
            inbox->remove(false);
        } else {
            inbox->releaseConvertedOutbox();
            inbox->remove(true);
        }
    }
    // Comes last because the final message of the batch announces DecodeComplete from inside this
    // call, and by then its record must be cleaned up.
    recordDecoded(ok);
    return result;
}

void TovraDownloadJobContext::messageCommitted(TovraMessage *message)
{
    TovraMessage *toSave = message;
    if (message && message->isInbox()) {
        auto *inbox = static_cast<TovraInbox *>(message);
        // A synced message that was converted is stored as its outbox record, in place of the
        // inbox one.
        if (inbox->synced && inbox->convertedOutbox)
            toSave = inbox->convertedOutbox;
        // Kept for a later download (a server error): storing it as downloaded would lose it.
        else if (!inbox->unlocked)
            toSave = nullptr;
    }
    if (toSave && !toSave->deleted) {
        (toSave->id == -1 ? toInsert : toUpdate).append(toSave);
        toSave->saveEnabled = true;
        toSave->notifyEnabled = true;
        toSave->state = TovraMessage::Converted;
        toSave->emitAdded();
    }
    // Runs even when nothing was listed, for dropped, kept or null messages. Without it committed
    // would not reach decodedTotal and the job would stay in state 3.
    recordCommitted();
}

bool TovraDownloadJobContext::saveCommitted()
{
    if (m_saved)
        return true;
    // Set before the writes, so a short write is logged once and not tried again by a later call.
    m_saved = true;
    if (!toInsert.isEmpty()) {
        const int inserted = TovraMessage::bulkInsert(toInsert, true);
        if (inserted < toInsert.size())
            qCDebug(lcApi).noquote()
                << QStringLiteral("MESSAGE JOB SAVE: Could not complete database bulk "
                                  "insert, only %1/%2 messages inserted.")
                       .arg(inserted)
                       .arg(toInsert.size());
    }
    if (!toUpdate.isEmpty()) {
        const int updated = TovraMessage::bulkUpdate(toUpdate, true);
        if (updated < toUpdate.size())
            qCDebug(lcApi).noquote()
                << QStringLiteral("MESSAGE JOB SAVE: Could not complete database bulk "
                                  "update, only %1/%2 messages updated.")
                       .arg(updated)
                       .arg(toUpdate.size());
    }
    return true;
}
