/*
 * Turns received messages into stored ones along two paths. Pushed messages enter through
 * slotMessageCommitMessage and pass addMessage, commitOneMessage and queueForSave on the way to
 * saveBatch, with m_reason deciding whether they are stored at once or collected during a login
 * sync. Downloaded ones enter through slotMessageCommitRequest, wait in their job until it heads
 * the pending queue, and are stored together by finishJob. m_waiting keeps pushed messages in
 * arrival order while a sender is validated, and m_arrivedMsn and m_committedMsn tell redelivered
 * messages from new ones. slotLogin must run first, since nothing is committed while logged out.
 */
#include "core/transport/TovraMessageCommitThread.h"

#include "core/api/EnvironmentMgr.h"
#include "core/api/TovraDownloadJobContext.h"
#include "core/api/TovraMsgDownloadContext.h"
#include "core/api/TovraUserValidation.h"
#include "core/model/TovraAccount.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraConvoMember.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraKeyPairFactory.h"
#include "core/model/TovraMessage.h"
#include "core/model/TovraModelHost.h"
#include "core/model/TovraOutbox.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/runtime/TovraRuntimeGlobals.h"
#include "core/store/TovraConvoList.h"
#include "core/transport/TovraSenderValidation.h"
#include "core/transport/TovraTransportLog.h"
#include "platform/tovracore/TovraCoreStatus.h"

#include <QDebug>
#include <QThread>
#include <QTimer>

#include <algorithm>

using TovraCore::TovraConvo;
using TovraCore::TovraInbox;
using TovraCore::TovraMessage;
using TovraCore::TovraUser;

namespace {

// All but kOnSenderValidation can end up in m_reason, which steers saveBatch, the progress signal
// and the notifications. kOnLogin, kOnWake and kOnRecovery are also compared with a job's
// syncReason.
constexpr int kOnNormal = 0;
constexpr int kOnLogin = 1;
constexpr int kOnLoginSyncStart = 2;
constexpr int kOnLoginSyncEnd = 3;
constexpr int kOnWake = 4;
constexpr int kOnRecovery = 5;
constexpr int kOnFlushWithAck = 6;
constexpr int kOnFlushNoAck = 7;
constexpr int kOnSenderValidation = 8;
constexpr int kFullJob = 1000; // a job this large means more may be waiting

// A message whose own class is ClassUnsupported is judged by the class that belongs to its type,
// so the filters in commitOneMessage compare that one instead.
qint32 effectiveClass(const TovraMessage *message)
{
    return message->msgClass == TovraMessage::ClassUnsupported
        ? TovraMessage::messageClassForType(message->type)
        : message->msgClass;
}

// Without an environment manager blocking counts as supported, so commitOneMessage still drops
// one-to-one messages of blocked senders.
bool blockedUserSupported()
{
    EnvironmentMgr *environment = runtimeEnvironmentMgr();
    return environment ? environment->blockedUserSupported() : true;
}

// The record that is stored for a received message: its synced outgoing copy, when it has one.
TovraMessage *storedRecord(TovraMessage *message)
{
    // Both conditions count: a message marked synced but without a converted outgoing copy is
    // stored as itself. Null comes back as null, which flushConvoNotification and queueForSave
    // check for.
    if (message && message->isInbox()) {
        auto *inbox = static_cast<TovraInbox *>(message);
        if (inbox->synced && inbox->convertedOutbox)
            return inbox->convertedOutbox;
    }
    return message;
}

// Until a subscriber folds a message into its conversation, nothing holds it once it is stored:
// such records (and dropped ones) go to the delayed reaping.
void releaseUnheld(const QList<TovraMessage *> &messages)
{
    // Call this only when the bulk store is done with the list, because reaped records must not be
    // used again. Null entries are skipped.
    for (TovraMessage *message : messages) {
        if (message && (!message->convo || message->deleted))
            message->reap();
    }
}

// drainJobs stops at the first message for which this is false. An inbox message becomes ready
// when its processed flag is set; any other record has nothing to wait for.
bool isReady(TovraMessage *message)
{
    return !message->isInbox() || static_cast<TovraInbox *>(message)->processed;
}

} // namespace

TovraMessageCommitThread::TovraMessageCommitThread(
    std::shared_ptr<TovraMessageShared> shared, const TovraMessageTimings &timings)
    : TovraWorkerBase(QStringLiteral("tovraMessageCommitThread"), HoldsSession)
    , m_shared(std::move(shared))
    , m_timings(timings)
{ }

TovraMessageCommitThread::~TovraMessageCommitThread()
{
    // The list owns its messages, so those that were never committed go to reaping here.
    for (TovraInbox *message : qAsConst(m_waiting))
        message->reap();
    m_waiting.clear();
    delete m_keyTimer;
    qCDebug(lcTransport, "MESSAGE COMMIT: Worker Destroyed.");
}

// Replaces the list without reaping what it held, so callers do that first. m_waitingCount is the
// atomic copy that waitingCount reads from other threads; code that changes m_waiting has to
// update it too.
void TovraMessageCommitThread::setWaiting(const QList<TovraInbox *> &waiting)
{
    m_waiting = waiting;
    m_waitingCount = m_waiting.size();
}

// ---- Login, logout
// --------------------------------------------------------------------------------

void TovraMessageCommitThread::slotLogin()
{
    if (isLoggedIn())
        return;
    setLoginState(LoggedIn, 1, "MESSAGE COMMIT");
    delete m_keyTimer;
    m_keyTimer = new QTimer(this);
    m_keyTimer->setInterval(m_timings.keyTickMs);
    connect(m_keyTimer, &QTimer::timeout, this, &TovraMessageCommitThread::slotCheckRotateKeys);
    m_keyTimer->start();
    for (TovraInbox *message : qAsConst(m_waiting))
        message->reap();
    setWaiting({});
    m_pendingValidations.clear();
    // Redelivery is judged from the account's last number. With lastMsgId 120, a pushed message
    // numbered 120 is ignored and 121 is taken; without an account both marks start at 0.
    TovraCore::TovraAccount *account = TovraModel::account();
    m_committedMsn = account ? account->lastMsgId : 0;
    m_arrivedMsn = m_committedMsn;
}

void TovraMessageCommitThread::slotLogout(int reason)
{
    if (!isLoggedIn())
        return;
    // Stores what is queued and reaps what waits before the state changes to logged out, without
    // announcing a completed flush.
    flushAll(kOnFlushNoAck, false);
    m_shared->clear();
    if (TovraDownloadJobContext::clearPendingJobs())
        m_shared->clearLoginDownload();
    // A discard timer already started is not stopped here; with the flag down,
    // slotClearPendingJobs returns at once when it fires.
    m_clearJobsArmed = false;
    delete m_keyTimer;
    m_keyTimer = nullptr;
    setLoginState(LoggedOut, reason, "MESSAGE COMMIT");
}

// ---- Pushed messages and the switchboard's markers
// -----------------------------------------------

void TovraMessageCommitThread::slotMessageCommitMessage(
    int appState, TovraInbox *msg, TovraUserValidateUpdate *context)
{
    if (!isLoggedIn()) {
        // Handed over to this worker: nobody else frees them.
        qCDebug(lcTransport, "MESSAGE COMMIT: commit while logged out, dropped.");
        if (msg)
            msg->reap();
        releaseValidation(context);
        return;
    }
    switch (appState) {
    // Messages of a login sync come with this state. The clock starts at the first one, so the
    // rate worked out in syncEnd leaves out the wait before it.
    case kOnLoginSyncStart:
        if (m_loginSyncCount == 0)
            m_syncClock.start();
        ++m_loginSyncCount;
        m_reason = kOnLoginSyncStart;
        addMessage(msg);
        break;
    // The end marker brings nothing to store: a message that comes with it is reaped, not
    // committed.
    case kOnLoginSyncEnd:
        syncEnd(kOnLoginSyncEnd);
        if (msg)
            msg->reap();
        break;
    case kOnFlushWithAck:
        flushAll(kOnFlushWithAck, true);
        break;
    case kOnFlushNoAck:
        flushAll(kOnFlushNoAck, false);
        break;
    case kOnSenderValidation:
        senderValidated(context);
        break;
    default:
        // While a sync end is deferred, ordinary messages must not reset the counter or the
        // reason: the postponed syncEnd still reports that count, and saveBatch goes on collecting
        // instead of storing message by message.
        if (!m_syncEndDeferred) {
            m_loginSyncCount = 0;
            m_reason = appState;
        }
        addMessage(msg);
        break;
    }
}

// Takes ownership of msg, which is committed at once, appended to m_waiting or reaped. A message
// numbered 0 skips the duplicate test and leaves m_arrivedMsn as it was.
void TovraMessageCommitThread::addMessage(TovraInbox *msg)
{
    if (!msg)
        return;
    // Sequence numbers only grow: one not above the last taken is a message delivered again.
    if (msg->seqNumber != 0 && msg->seqNumber <= m_arrivedMsn) {
        qCDebug(lcTransport, "MESSAGE COMMIT: duplicate message (sequence number), ignored.");
        msg->reap();
        return;
    }
    // Raised on arrival rather than on commit, so a second copy of a message that is still waiting
    // is recognised too.
    if (msg->seqNumber != 0)
        m_arrivedMsn = msg->seqNumber;
    if (!msg->needsValidation) {
        msg->validationReady = true;
        // With nothing waiting there is no order to protect. The commit may free msg, so it must
        // not be touched afterwards.
        if (m_waiting.isEmpty()) {
            commitOneMessage(msg);
            return;
        }
        // Keeps its place behind the messages that wait for a validation.
        m_waiting.append(msg);
        m_waitingCount = m_waiting.size();
        return;
    }
    // Only a message marked as issuer records its sender as pending; the entry goes again in
    // releaseSenderMessages, in a flush or at the next login.
    if (msg->validationIssuer) {
        if (TovraUser *sender = msg->getSenderUser())
            m_pendingValidations.insert(sender, msg->senderAppID);
    }
    m_waiting.append(msg);
    m_waitingCount = m_waiting.size();
    qCDebug(lcTransport, "MESSAGE COMMIT: message waits for its sender (%d validations pending).",
        m_pendingValidations.size());
}

// Decides whether msg is kept, then either drops it or offers it to the subscribers and queues it.
// A message already deleted skips decoding and is just reaped. Either way its number counts as
// committed and saveBatch runs, so the caller must not use msg after this returns.
void TovraMessageCommitThread::commitOneMessage(TovraInbox *msg)
{
    const bool wasDeleted = msg->deleted;
    bool keep = false;
    if (!wasDeleted) {
        // A message with the id 0 is not decoded; keep stays false, so it is dropped like an
        // undecodable one.
        if (msg->getMsgID() == QLatin1String("0")) {
            qCDebug(lcTransport, "MESSAGE COMMIT: A DECOY MESSAGE!!!");
        } else {
            const TovraCore::DecodeResult result = msg->unlockAndResolve(msg->payload);
            if (result.status != TOVRA_STATUS_OK || result.errorType != 0) {
                TovraInbox::dumpDecodeError(msg, result);
                qCDebug(lcTransport,
                    "DECODE ERROR: This message will be dropped as it can not be decoded");
            } else {
                const qint32 messageClass = effectiveClass(msg);
                // The order of the class values matters here: anything above ClassCall is dropped,
                // control and call messages are kept without looking at the sender, and the
                // remaining classes go on to the blocked-sender test.
                if (messageClass > TovraMessage::ClassCall) {
                    keep = false;
                } else if (messageClass == TovraMessage::ClassControl
                    || messageClass == TovraMessage::ClassCall) {
                    keep = true;
                } else {
                    TovraUser *sender = msg->getSenderUser();
                    const QString &vGroupID = msg->vGroupID;
                    // Blocking applies to one-to-one conversations. An empty vGroupID, or one
                    // starting with G or S, does not count as such, so a message there is kept
                    // even if its sender is blocked.
                    const bool oneToOne = !vGroupID.isEmpty()
                        && !vGroupID.startsWith(QLatin1Char('G'))
                        && !vGroupID.startsWith(QLatin1Char('S'));
                    keep = !(blockedUserSupported() && sender && oneToOne && sender->isBlocked);
                }
            }
        }
        msg->payload.clear();
        msg->processed = true;
        // Expiry is tested for messages with a ttl, unless runtimeMode is 2. With destructTime
        // 5000 and the clock at 5000 or later, remaining is 0 and the message is dropped; at 4999
        // it is 1 and the message stays.
        if (keep && runtimeMode != 2 && msg->ttl > 0) {
            const qint64 remaining
                = std::max<qint64>(0, qint64(msg->destructTime) - TovraModel::appClockNow());
            if (remaining < 1)
                keep = false; // expired on the way
        }
    }
    // Dropped messages count as well, as they need not come again after a flush. The maximum keeps
    // a message numbered 0 from lowering the mark.
    m_committedMsn = std::max(m_committedMsn, msg->seqNumber);
    if (m_reason == kOnLoginSyncStart && m_loginSyncCount % kProgressStep == 0)
        emit downloadAtLoginUpdate(int(m_loginSyncCount));
    if (!keep) {
        // Lets saveBatch move the account's last number past a message that is not stored.
        m_lastNumberCandidate = msg->seqNumber;
        if (!wasDeleted)
            msg->remove(false);
        msg->reap(); // a pushed message belongs to nobody else
    } else {
        // Subscribers come before the save: whether the record has a conversation by then decides
        // if it is reaped after storing, and queueForSave leaves out a record that is deleted by
        // then.
        m_shared->subscribers.processMessage(msg);
        // During a login sync the notifications are left to syncEnd, which flushes them all
        // together.
        if (m_reason == kOnNormal)
            flushConvoNotification(msg);
        queueForSave(msg);
    }
    saveBatch(false, kBatchSize);
}

// Looks up the conversation on the record that gets stored, which for a synced message is its
// outgoing copy rather than the message itself.
void TovraMessageCommitThread::flushConvoNotification(TovraMessage *message)
{
    TovraMessage *record = storedRecord(message);
    TovraConvo *convo = record ? record->convo : nullptr;
    if (convo)
        TovraConvo::flushPendingNotification(convo);
}

// Queues the stored record, which need not be msg. An id of -1 sends it to the insert list and any
// other id to the update list. A deleted record is not queued, but its number still becomes the
// candidate for the account.
void TovraMessageCommitThread::queueForSave(TovraMessage *msg)
{
    TovraMessage *record = storedRecord(msg);
    if (!record || record->deleted) {
        m_lastNumberCandidate = msg->seqNumber;
        if (msg->deleted)
            msg->reap();
        return;
    }
    (record->id == -1 ? m_insert : m_update).append(record);
    record->saveEnabled = true;
    record->notifyEnabled = true;
    record->emitAdded();
    if (record != msg && !msg->convo)
        msg->reap(); // its synced copy is what is kept
}

// Only an unforced call during a login sync waits for the threshold: at 1000, a call with 999
// queued records returns false and the next record has them all written. In the other modes even a
// single message is written at once.
bool TovraMessageCommitThread::saveBatch(bool force, int threshold)
{
    if (m_reason == kOnLoginSyncStart && !force && m_insert.size() + m_update.size() < threshold)
        return false;
    if (!m_insert.isEmpty()) {
        const int inserted = TovraMessage::bulkInsert(m_insert, true);
        if (inserted < m_insert.size())
            qCDebug(lcTransport, "MESSAGE COMMIT: bulk insert stored only %d of %d messages.",
                inserted, int(m_insert.size()));
    }
    if (!m_update.isEmpty()) {
        const int updated = TovraMessage::bulkUpdate(m_update, true);
        if (updated < m_update.size())
            qCDebug(lcTransport, "MESSAGE COMMIT: bulk update stored only %d of %d messages.",
                updated, int(m_update.size()));
    }
    // Comes after the bulk writes and only ever raises the number. slotLogin starts its duplicate
    // test from it, so moving it ahead of queued messages would make their redelivery look like
    // duplicates.
    if (TovraCore::TovraAccount *account = TovraModel::account()) {
        if (m_lastNumberCandidate > account->lastMsgId)
            account->setLastMsgId(m_lastNumberCandidate);
    }
    // The size is taken before the lists are cleared, and the reaping waits until the bulk writes
    // no longer need the records.
    const int stored = m_insert.size() + m_update.size();
    releaseUnheld(m_insert);
    releaseUnheld(m_update);
    m_insert.clear();
    m_update.clear();
    m_keyCount += stored;
    // In normal mode key requests are batched: 19 stored messages ask for nothing, the 20th
    // triggers the request, and the timer picks up a smaller remainder. Any other mode, or a
    // forced save, asks straight away.
    if (m_reason != kOnNormal || force) {
        if (stored > 0)
            qCDebug(lcTransport, "MESSAGE COMMIT: saved %d messages.", stored);
        slotCheckRotateKeys();
    } else if (m_keyCount >= kKeyBatch) {
        slotCheckRotateKeys();
    }
    return true;
}

// Asks for as many keys as messages were stored since the last call. The timer and saveBatch both
// come here; resetting the count keeps them from asking twice for the same messages.
void TovraMessageCommitThread::slotCheckRotateKeys()
{
    if (m_keyCount == 0)
        return;
    if (TovraCore::TovraKeyPairFactory *factory = TovraCore::TovraKeyPairFactory::keyPairFactory())
        factory->requestKeys(m_keyCount);
    m_keyCount = 0;
}

// Closes a login sync, or postpones that while messages wait for a sender. senderValidated then
// calls it again with kOnNormal, and if some messages still wait it is postponed once more.
void TovraMessageCommitThread::syncEnd(int reason)
{
    if (!m_waiting.isEmpty()) {
        // Runs again once the last waiting message is committed.
        m_syncEndDeferred = true;
        return;
    }
    // Has to precede the counter reset below. It gives the final total, where commitOneMessage
    // reports only at multiples of 50.
    emit downloadAtLoginUpdate(int(m_loginSyncCount));
    m_reason = reason;
    m_syncEndDeferred = false;
    // m_reason has left the login sync, so whatever is still queued is written. Forcing it also
    // makes the key request immediate when the reason is kOnNormal.
    saveBatch(true, kBatchSize);
    if (!guiHost) {
        // Statistics are kept only for runs without the user interface.
        const qint64 ms = m_loginSyncCount > 0 ? m_syncClock.elapsed() : 0;
        // For 500 messages in 2000 ms this gives 250 per second; -1 stands for no measurable time.
        const double rate = ms > 0 ? double(m_loginSyncCount) / (double(ms) / 1000.0) : -1;
        m_syncMs = ms;
        m_syncRate = rate;
        m_shared->setSyncStatistics(
            QStringLiteral("%1 messages downloaded, %2 milliseconds, %3 msgs/sec.")
                .arg(m_loginSyncCount)
                .arg(ms)
                .arg(rate, 0, 'g', 6));
    } else {
        m_syncMs = 0;
        m_syncRate = 0;
        m_shared->setSyncStatistics(QString());
    }
    TovraConvo::flushAllPendingNotifications();
    runtimeSetTaskFlagB(false);
    // The conversation and contact backups belong to the request layer of a later build; the
    // holds on them are lifted all the same.
    runtimeSetTaskFlagA(false);
    m_loginSyncCount = 0;
    emit downloadAtLoginEnd();
}

// Stores what is queued and gives up what waits; acknowledged only decides whether the end is
// signalled. With 50 committed and 51 to 53 waiting, m_arrivedMsn falls from 53 back to 50, so a
// redelivered 51 is taken rather than ignored as a duplicate.
void TovraMessageCommitThread::flushAll(int reason, bool acknowledged)
{
    m_reason = reason;
    saveBatch(true, kBatchSize);
    m_pendingValidations.clear();
    // Dropped unstored: the server sends them again on the next connection.
    for (TovraInbox *message : qAsConst(m_waiting))
        message->reap();
    setWaiting({});
    // What was dropped here comes again with the same sequence numbers.
    m_arrivedMsn = m_committedMsn;
    m_syncEndDeferred = false;
    m_loginSyncCount = 0;
    if (acknowledged)
        emit downloadFlushComplete();
}

// Applies a validation in a fixed order: room keys, then the sender's messages, then the queue,
// then a postponed sync end. This worker owns the context, so each way out with a non-null context
// must pass releaseValidation once.
void TovraMessageCommitThread::senderValidated(TovraUserValidateUpdate *context)
{
    if (!context)
        return;
    if (context->apiStatus != 0 || context->status != TOVRA_STATUS_OK) {
        // The messages keep waiting: the switchboard retries or flushes.
        releaseValidation(context);
        return;
    }
    TovraUser *user = nullptr;
    for (const auto *result : qAsConst(context->results)) {
        if (result && result->user) {
            user = result->user;
            break;
        }
    }
    if (!user) {
        qCDebug(lcTransport, "MESSAGE COMMIT: sender validation without a user.");
        releaseValidation(context);
        return;
    }
    // Rooms keep their own copy of a member's signing key. On a mismatch the copies that differ
    // are replaced before the held messages are committed below.
    if (TovraSenderValidation::keyMismatch(context)) {
        const QByteArray key = user->signingKey();
        const QList<TovraDBObject *> items = TovraConvo::getConvoList()->getItems(true);
        for (TovraDBObject *item : items) {
            auto *room = dynamic_cast<TovraConvo *>(item);
            if (!room || room->convoType != TovraConvo::Room || !room->hasUser(user))
                continue;
            const TovraCore::TovraConvoMember *record = room->findConvoUser(user);
            if (record && record->userSigningKey() != key)
                room->setUserSigningKey(user, key);
        }
    }
    releaseSenderMessages(user);
    // The issuing message is matched by its id: a flush may have freed it long ago.
    const QString issuer = TovraSenderValidation::issuerMsgId(context);
    // Draining starts only when the issuing message is at the head. With A1 (issuer), B1 (needs no
    // validation) and C1 (not yet validated) waiting, A's validation commits A1 and B1 and stops
    // at C1. If the issuer stands further back, its messages are just marked ready and leave when
    // the list is drained from the head.
    if (!m_waiting.isEmpty() && m_waiting.first()->msgID == issuer) {
        while (!m_waiting.isEmpty() && m_waiting.first()->validationReady) {
            // Taken off the list before the commit, because commitOneMessage may free it.
            TovraInbox *next = m_waiting.takeFirst();
            m_waitingCount = m_waiting.size();
            commitOneMessage(next);
        }
    }
    if (m_syncEndDeferred)
        syncEnd(kOnNormal);
    releaseValidation(context);
}

void TovraMessageCommitThread::releaseValidation(TovraUserValidateUpdate *context)
{
    // Handed over by the switchboard worker, whose thread the context still belongs to: that
    // thread may have ended (its service destroyed) and would never run a deleteLater. Nothing
    // else holds the context or posts to it any more, so it is deleted here.
    delete context;
}

// Covers all waiting messages of this sender, not just the issuer. One whose device stays unknown
// is removed but still marked ready and left in the list, so it does not hold up the messages
// behind it; it leaves through commitOneMessage in its turn.
void TovraMessageCommitThread::releaseSenderMessages(TovraUser *user)
{
    for (TovraInbox *message : qAsConst(m_waiting)) {
        if (message->getSenderUser() != user)
            continue;
        if (!message->refreshSenderApp()) {
            qCCritical(lcTransport).noquote()
                << QStringLiteral("MESSAGE COMMIT: sender device unknown after validation (%1, "
                                  "app %2, type %3); message removed.")
                       .arg(user->getUserName(), message->senderAppID)
                       .arg(message->type);
            message->remove(false);
        }
        message->validationReady = true;
    }
    m_pendingValidations.remove(user);
}

// ---- Downloaded messages
// --------------------------------------------------------------------------

void TovraMessageCommitThread::slotMessageCommitRequest(TovraMsgDownloadContext *context)
{
    if (!context) {
        qCDebug(lcTransport, "MESSAGE COMMIT: Error, no download context.");
        return;
    }
    auto *job = qobject_cast<TovraDownloadJobContext *>(context->parentJob);
    // Logged out, the context is neither decoded nor committed, but it is still freed and reported
    // to its job, which expects one downloadContextHandled for each addDownloadContext.
    if (isLoggedIn()) {
        context->processResponse(); // decodes through the job
        commitJobMessage(context);
    }
    context->deleteLater();
    // The job may go now (once it was let go): nothing below touches it.
    if (job)
        job->downloadContextHandled();
}

void TovraMessageCommitThread::commitJobMessage(TovraMsgDownloadContext *context)
{
    auto *job = qobject_cast<TovraDownloadJobContext *>(context->parentJob);
    if (!job) {
        qCDebug(lcTransport, "MESSAGE COMMIT: download context without a job.");
        return;
    }
    if (!TovraDownloadJobContext::isNextPending(job)) {
        // Waits in its job. A job ahead that never completes is discarded after a while.
        if (!m_clearJobsArmed) {
            // Keeps later contexts from starting more timers while one is pending; drainJobs
            // lowers the flag as soon as a job finishes.
            m_clearJobsArmed = true;
            QTimer::singleShot(
                m_timings.clearJobsMs, this, &TovraMessageCommitThread::slotClearPendingJobs);
        }
        return;
    }
    drainJobs(job);
}

// A deleted message is not shown to the subscribers but is still reported to the job, because
// drainJobs relies on messageCommitted to get past it.
void TovraMessageCommitThread::commitJobHead(TovraDownloadJobContext *job, TovraMessage *message)
{
    if (!message->deleted) {
        m_shared->subscribers.processMessage(message);
        flushConvoNotification(message);
    }
    job->messageCommitted(message);
    if (job->syncReason == kOnLogin)
        emit downloadAtLoginUpdate(job->committed.load());
}

// Commits in server order as far as messages are ready. If 0 and 2 are ready but 1 is not, only 0
// is committed; once 1 is ready, a later call commits 1 and 2. After a job is finished the next
// pending one is tried at once, as its messages may have been waiting for their turn.
void TovraMessageCommitThread::drainJobs(TovraDownloadJobContext *job)
{
    while (job) {
        const QList<TovraMessage *> &messages = job->messages();
        while (job->nextToCommit < messages.size() && isReady(messages.at(job->nextToCommit)))
            commitJobHead(job, messages.at(job->nextToCommit));
        if (job->state() != TovraDownloadJobContext::CommitComplete)
            return;
        finishJob(job);
        m_clearJobsArmed = false;
        job = TovraDownloadJobContext::pendingHead();
    }
}

// Stores, dequeues and releases a completed job, then decides what follows. An aborted job stores
// nothing here but is still dequeued, so the jobs behind it can move up. Leaving the queue is what
// lets drainJobs go on to another job.
void TovraMessageCommitThread::finishJob(TovraDownloadJobContext *job)
{
    if (!isLoggedIn())
        return;
    if (job->newContent > 0) {
        if (TovraCore::TovraKeyPairFactory *factory
            = TovraCore::TovraKeyPairFactory::keyPairFactory())
            factory->requestKeys(job->newContent);
    }
    if (!job->aborted) {
        job->saveCommitted();
        releaseUnheld(job->toInsert);
        releaseUnheld(job->toUpdate);
        // Inbox copies whose synced outgoing copy was stored instead, and dropped messages.
        for (TovraMessage *message : job->messages()) {
            if (storedRecord(message) != message || message->deleted)
                releaseUnheld({ message });
        }
    }
    if (job->recovery)
        m_shared->clearLoginDownload();
    TovraDownloadJobContext::dequeuePending(job);
    const int pending = TovraDownloadJobContext::pendingCount();
    if (pending > m_pendingHighWater) {
        m_pendingHighWater = pending;
        qCDebug(lcTransport, "MESSAGE COMMIT: pending jobs high-water mark %d.", pending);
    }
    // Copied now because the job may be gone after release.
    const int reason = job->syncReason;
    const bool full = job->messageCount() >= kFullJob;
    job->release();
    // If a login brings a job of 1000 messages and then one of 300, the first asks for another
    // check with the same reason and only the second signals the end of the login download.
    if (full) {
        emit checkRequested(reason);
        return;
    }
    if (reason == kOnLogin)
        emit downloadAtLoginEnd();
    else if (reason == kOnWake)
        qCDebug(lcTransport,
            "MESSAGE COMMIT: wake download done (conversation backup not "
            "available in this build).");
    else if (reason == kOnRecovery)
        qCDebug(lcTransport, "MESSAGE COMMIT: recovery download done.");
}

// Does nothing if a job finished or a logout came since the timer was armed. Otherwise the pending
// jobs are given up, and a check with reason 5, kOnRecovery, asks for their messages again.
void TovraMessageCommitThread::slotClearPendingJobs()
{
    if (!m_clearJobsArmed)
        return;
    if (TovraDownloadJobContext::clearPendingJobs())
        m_shared->clearLoginDownload();
    m_clearJobsArmed = false;
    qCDebug(lcTransport, "MESSAGE COMMIT: pending jobs discarded, recovery check.");
    emit checkRequested(5);
}
