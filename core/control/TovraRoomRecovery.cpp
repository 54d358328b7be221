/*
 * Lets the devices in a room rebuild missed control events from one another's logs. One half asks
 * for a log and answers such requests, parking them in m_pendingRequests until answerQueued ends
 * the deferral. The other half turns a response into saved inbox records and splits them by
 * whether their sender is known here. Records of unknown senders wait in m_held until releaseHeld
 * finds the sender. The mutex covers the queue, the flag and the held records, and is released
 * before anything is sent or handed over.
 */
#include "core/control/TovraRoomRecovery.h"

#include "core/api/TovraSendContext.h"
#include "core/control/TovraControlLog.h"
#include "core/control/TovraGroupControlSyncRecoveryReq.h"
#include "core/control/TovraGroupControlSyncRecoveryRsp.h"
#include "core/control/TovraSecureRoomSupport.h"
#include "core/model/TovraApp.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraModelHost.h"
#include "core/model/TovraRoomEventLog.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/store/TovraDBAdapter.h"

#include <QMutexLocker>

#include <memory>

namespace TovraCore {

using namespace RoomSupport;

namespace {

void sendWithoutCompletion(TovraSendContext *context)
{
    // A refused context has found no new owner, so it is freed here; after a true result it must
    // not be touched again.
    if (!runtimeSendMessage(context, true))
        delete context;
}

} // namespace

// ---- Requests -------------------------------------------------------------------------------

TovraRoomRecovery::~TovraRoomRecovery()
{
    // Frees the records still waiting for their sender; those already handed over are no longer in
    // the map.
    for (const QList<TovraMessage *> &records : qAsConst(m_held))
        qDeleteAll(records);
}

void TovraRoomRecovery::sendRequest(TovraConvo *convo)
{
    if (!convo)
        return;
    TovraGroupControlSyncRecoveryReq message { QString() };
    if (message.isValid()) {
        const QByteArray body = message.serialize();
        if (!body.isEmpty())
            sendWithoutCompletion(
                new TovraSendContext(kTypeRecoveryRequest, convo, body, QList<TovraUser *>()));
    }
    // The time is stamped even when no message could be built, so it marks the last attempt and
    // not the last request that went out.
    convo->lastRecoverTimestamp = TovraModel::appClockNow(); // -1 without an app clock
    convo->dirty = true;
    convo->Save();
}

void TovraRoomRecovery::receiveRequest(TovraMessage *message)
{
    TovraUser *sender = message->getSenderUser();
    const QString userName = sender ? sender->getUserName() : QString();
    TovraApp *app = message->getSenderApp();
    const QString appId = app ? app->getAppID() : message->senderAppID;
    {
        QMutexLocker locker(&m_mutex);
        if (m_defer) {
            // The key is the room and the asking device: a repeated request from one device
            // overwrites its entry and gets one answer, while two devices of the same user get one
            // each.
            m_pendingRequests.insert(qMakePair(message->vGroupID, appId), userName);
            return;
        }
    }
    sendResponse(TovraConvo::findConvo(message->vGroupID), userName, appId);
}

void TovraRoomRecovery::answerQueued()
{
    QMap<QPair<QString, QString>, QString> queued;
    {
        QMutexLocker locker(&m_mutex);
        // Lowering the flag and taking the queue under one lock leaves no gap: a request arriving
        // meanwhile is either in the swapped map or sees the flag down and is answered at once.
        m_defer = false;
        queued.swap(m_pendingRequests);
    }
    // Answered outside the mutex: the answers take the database mutex, which the commit thread
    // may hold while it asks for tombstones.
    for (auto it = queued.cbegin(); it != queued.cend(); ++it) {
        // Requests for a room that is gone by now are dropped.
        if (TovraConvo *convo = TovraConvo::findConvo(it.key().first))
            sendResponse(convo, it.value(), it.key().second);
    }
}

void TovraRoomRecovery::defer()
{
    QMutexLocker locker(&m_mutex);
    m_defer = true;
}

bool TovraRoomRecovery::isDeferring() const
{
    QMutexLocker locker(&m_mutex);
    return m_defer;
}

int TovraRoomRecovery::pendingCount() const
{
    QMutexLocker locker(&m_mutex);
    return m_pendingRequests.size();
}

// ---- Responses ------------------------------------------------------------------------------

void TovraRoomRecovery::sendResponse(
    TovraConvo *convo, const QString &userName, const QString &appId)
{
    if (!convo)
        return;
    QList<DbMsgEvent> events;
    for (int i = 0; i < convo->syncLog.eventCount(); ++i)
        events.append(convo->syncLog.eventAt(i));
    TovraGroupControlSyncRecoveryRsp message(events);
    auto *user = static_cast<TovraUser *>(TovraDBAdapter::findUserByAliasHash(userName));
    if (!user) {
        qCDebug(lcControl).noquote() << QStringLiteral(
            "RECOVERY REQUEST PROCESSING ERROR: Could not find user %1 to dispatch Recovery "
            "Response to.")
                                            .arg(userName);
        return;
    }
    if (!message.isValid())
        return;
    const QByteArray body = message.serialize();
    if (body.isEmpty())
        return;
    // Only the asking device gets the room's log.
    TovraSendContext *context = appId.isEmpty()
        ? new TovraSendContext(kTypeRecoveryResponse, convo, body, QList<TovraUser *> { user })
        : new TovraSendContext(kTypeRecoveryResponse, convo, body,
            QList<TovraSendTarget> { TovraSendTarget { user, { appId } } });
    sendWithoutCompletion(context);
}

bool TovraRoomRecovery::receiveResponse(
    const QString &vGroupID, const TovraGroupControlSyncRecoveryRsp *response)
{
    if (!response)
        return false;
    TovraConvo *convo = TovraConvo::findConvo(vGroupID);
    // Events stamped before the first entry of the local log are skipped further down. With a
    // first entry at 1000, events at 900, 1000 and 1100 leave the last two, as an equal stamp
    // passes. A room or group with an empty log keeps 0, which holds back no event with a stamp of
    // 0 or more.
    int cutoff = 0;
    if (convo
        && ((convo->convoType != TovraConvo::Room && convo->convoType != TovraConvo::Group)
            || convo->syncLog.hasMsgEvents()))
        cutoff = convo->syncLog.eventAt(0).timestamp;

    const QList<DbMsgEvent> events = response->events();
    // Checked in a pass of its own, before any record is created or saved, so one bad event
    // rejects the whole response and leaves the database as it was.
    for (const DbMsgEvent &event : events) {
        if (!event.isValid()) {
            // The key stays out of the log.
            qCCritical(lcControl).noquote()
                << "REJECTING INVALID RECOVERY RESPONSE: Bad Message Event" << event.msgID
                << event.senderUserIDHash << event.senderAppIDHash << event.msgType
                << event.timestamp;
            return false;
        }
    }

    // Logged events A, leave 1, B, leave 2 end up here as B, A, leave 1, leave 2.
    QList<TovraMessage *> restoredRecords;
    bool restored = false;
    for (const DbMsgEvent &event : events) {
        if (event.timestamp < cutoff)
            continue;
        TovraInbox *inbox = TovraGroupControlSyncMgr::createInboxFromEvent(&event, vGroupID);
        if (!inbox) {
            qCDebug(lcControl, "RECOVERY ERROR: Could not recover message event.");
            continue;
        }
        inbox->bodyKey = event.msgKey;
        // Skipping messages that are already stored lets the same response arrive twice, or from
        // two members, without doubling its records.
        if (TovraDBAdapter::messageExists(inbox->msgID, false)) {
            delete inbox; // never shared
            continue;
        }
        inbox->dirty = true;
        inbox->Save();
        // Leaves come last, in the log's order; the rest in reverse.
        if (event.msgType == kTypeLeaveRoom)
            restoredRecords.append(inbox);
        else
            restoredRecords.prepend(inbox);
        // Set for held records too, since they are already saved at this point.
        restored = true;
    }
    // A record is decoded as soon as it is downloaded: one whose sender this device does not know
    // yet (a member that an earlier event of the log brings in) would fail to open, so it waits
    // until a room state applied here has made its sender known.
    QList<TovraMessage *> now;
    QList<TovraMessage *> held;
    for (TovraMessage *record : qAsConst(restoredRecords))
        (record->getSenderUser() ? now : held).append(record);
    if (!held.isEmpty()) {
        QMutexLocker locker(&m_mutex);
        // Added to what earlier responses left for the room. The map owns these records until
        // releaseHeld hands them over or the destructor frees them.
        m_held[vGroupID] += held;
    }
    handOver(now);
    return restored;
}

void TovraRoomRecovery::handOver(const QList<TovraMessage *> &records)
{
    // The records are saved undownloaded: when no download worker takes them, a later message
    // check loads them again, and the copies here are nobody's.
    if (!records.isEmpty() && runtimeDownloadMessages(records) < records.size())
        qDeleteAll(records);
}

void TovraRoomRecovery::releaseHeld(const QString &vGroupID)
{
    QList<TovraMessage *> ready;
    {
        QMutexLocker locker(&m_mutex);
        auto it = m_held.find(vGroupID);
        if (it == m_held.end())
            return;
        // The sender is looked up anew on every call, so a record may wait through several of
        // them; the room's entry goes once nothing is left waiting.
        QList<TovraMessage *> waiting;
        for (TovraMessage *record : qAsConst(it.value()))
            (record->getSenderUser() ? ready : waiting).append(record);
        if (waiting.isEmpty())
            m_held.erase(it);
        else
            it.value() = waiting;
    }
    // Called after the lock's scope has ended, so the download worker is never entered with the
    // mutex held.
    handOver(ready);
}

int TovraRoomRecovery::heldCount(const QString &vGroupID) const
{
    QMutexLocker locker(&m_mutex);
    return m_held.value(vGroupID).size();
}

} // namespace TovraCore
