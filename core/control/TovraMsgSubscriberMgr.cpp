/*
 * Takes each committed message through three steps. The screening step decides whether the message
 * may be accepted and removes a refused one; the dispatch step finds or creates the conversation,
 * folds the message in and offers it to the subscribers unless it is text; the finishing step runs
 * in either case and drops what is not kept. A Screening filled by the acceptance check tells
 * dispatch whether to ask for recovery. The subscriber list and the room gate are shared under one
 * mutex, which is released before a subscriber is called.
 */
#include "core/control/TovraMsgSubscriberMgr.h"

#include "core/api/TovraProfileJobContext.h"
#include "core/control/TovraControlLog.h"
#include "core/control/TovraMsgSubscriber.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraMessage.h"
#include "core/model/TovraOutbox.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/runtime/TovraTime.h"
#include "proto/MessageBody.pb.h"

#include <QDateTime>
#include <QDebug>
#include <QLocale>
#include <QMutexLocker>

using TovraCore::TovraConvo;
using TovraCore::TovraInbox;
using TovraCore::TovraMessage;
using TovraCore::TovraUser;

namespace {

// Compared directly with message->type. TovraOneToOneMgr::acceptsMessage lists some of the same
// numbers as literals, so a change here has to be made there too.
constexpr qint32 kCreateRoom = 4001;
constexpr qint32 kEditMembers = 4002;
constexpr qint32 kLeaveRoom = 4003;
constexpr qint32 kEditSettings = 4004;
constexpr qint32 kDeleteRoom = 4005;
constexpr qint32 kRecoveryRequest = 4006;
constexpr qint32 kRecoveryResponse = 4007;
constexpr qint32 kHistoryRequest = 4008;
constexpr qint32 kHistoryResponse = 4009;
constexpr qint32 kDeleteMessage = 4011;
constexpr qint32 kMessageAttributes = 4012;
constexpr qint32 kAttributesSyncRequest = 4013;
constexpr qint64 kProfileStaleSeconds = 1800;

// Only an inbox record is cast and asked for its groupUsers. An outgoing record yields an empty
// list, so a conversation created from it starts without members from here.
QList<TovraUser *> messageMembers(TovraMessage *message)
{
    return message->isInbox() ? static_cast<TovraInbox *>(message)->groupUsers
                              : QList<TovraUser *>();
}

// Rooms and groups are synchronised once their event log holds an event; one-to-one always.
bool isRoomSynced(const TovraConvo *convo)
{
    return convo->convoType == TovraConvo::OneToOne || convo->syncLog.hasMsgEvents();
}

// The sender claims the moderator role in the member list its own room-state message carries.
bool listsSenderAsModerator(const TovraMessage *message, TovraUser *sender)
{
    const MessageBody *body = message->messageBody();
    if (!sender || !body || !body->has_control() || !body->control().has_update())
        return false;
    const QString senderId = sender->userId();
    // An empty id would equal the empty idhash of an incomplete member entry, so it is ruled out
    // before the comparison.
    if (senderId.isEmpty())
        return false;
    for (const auto &member : body->control().update().activemembers()) {
        if (member.master() && QString::fromStdString(member.idhash()) == senderId)
            return true;
    }
    return false;
}

QString senderName(TovraUser *sender)
{
    // A missing sender gives an empty name, which is why comparisons with the self user's name
    // also test for emptiness.
    return sender ? sender->getUserName() : QString();
}

// The limit itself counts as stale: a stamp of 1000 is stale at 2800, but not at 2799. A stamp of
// 3000 at 2800 gives -200 and stays fresh.
bool isProfileStale(const TovraUser *user, qint64 now)
{
    // A time-stamp in the future is not stale.
    return now - qint64(user->profileTimeStamp) >= kProfileStaleSeconds;
}

// Lowers the conversation's earliest expiry to the time given when that is earlier.
void lowerCleanupTime(TovraConvo *convo, qint32 time)
{
    // Another thread may change the value between the load and the exchange. A failed exchange
    // reloads current, so the loop tests again: lowering 500 to 300 ends without a write if 200
    // was stored meanwhile.
    qint32 current = convo->nextCleanupTime.load();
    while (time < current && !convo->nextCleanupTime.compare_exchange_weak(current, time)) { }
}

} // namespace

void TovraMsgSubscriberMgr::addSubscriber(TovraMsgSubscriber *subscriber)
{
    // Null is ignored here so that dispatch can call each entry without a check. Duplicates are
    // not filtered: a subscriber added twice is asked twice.
    if (!subscriber)
        return;
    QMutexLocker locker(&m_mutex);
    m_subscribers.append(subscriber);
}

void TovraMsgSubscriberMgr::clear()
{
    // Only the list is emptied; a gate given to setRoomGate stays in place.
    QMutexLocker locker(&m_mutex);
    m_subscribers.clear();
}

int TovraMsgSubscriberMgr::subscriberCount() const
{
    QMutexLocker locker(&m_mutex);
    return m_subscribers.size();
}

void TovraMsgSubscriberMgr::setRoomGate(TovraRoomGate *gate)
{
    QMutexLocker locker(&m_mutex);
    m_roomGate = gate;
}

TovraRoomGate *TovraMsgSubscriberMgr::roomGate() const
{
    // The mutex is not recursive, so callers must not hold it. dispatchMessage therefore asks for
    // the gate before it locks for its copy of the list.
    QMutexLocker locker(&m_mutex);
    if (m_roomGate)
        return m_roomGate;
    // Without an explicit gate, the first subscriber in registration order that also implements
    // TovraRoomGate is taken. The two classes are unrelated, so only dynamic_cast can get from one
    // to the other.
    for (TovraMsgSubscriber *subscriber : m_subscribers) {
        if (auto *gate = dynamic_cast<TovraRoomGate *>(subscriber))
            return gate;
    }
    return nullptr;
}

int TovraMsgSubscriberMgr::convoTypeFromVGroupId(const QString &vGroupId)
{
    // Only the first character counts, and its case matters: "S12" gives 1, "G7" gives 2, while
    // "s12" and an empty id give 0.
    if (vGroupId.startsWith(QLatin1Char('S')))
        return 1;
    if (vGroupId.startsWith(QLatin1Char('G')))
        return 2;
    return 0;
}

bool TovraMsgSubscriberMgr::processMessage(TovraMessage *message)
{
    if (!message)
        return true;
    Screening screening;
    if (screenMessage(message, &screening))
        dispatchMessage(message, screening);
    // Must also run for a refused message: screening only removes it, and the reaping happens
    // here.
    finishMessage(message);
    return true;
}

bool TovraMsgSubscriberMgr::screenMessage(TovraMessage *message, Screening *screening)
{
    // A message deleted earlier is stopped without a second remove; finishMessage still reaps it.
    if (message->deleted)
        return false;
    if (isMessageAllowed(message, screening))
        return true;
    // A refused message leaves no trace, nor does its synced copy.
    TovraMessage *outbox = TovraMsgSubscriber::syncedOutbox(message);
    if (outbox && !outbox->deleted)
        outbox->remove(true);
    message->remove(true);
    return false;
}

bool TovraMsgSubscriberMgr::isMessageAllowed(TovraMessage *message, Screening *screening)
{
    if (message->deleted)
        return false;
    // The checks run from general to specific: tombstone, unknown conversation, membership, then
    // the rules for the message's class. Each may refuse, and later ones rely on earlier ones,
    // such as convo being non-null.
    const qint32 cls = TovraMsgSubscriber::messageClassOf(message);
    const qint32 type = message->type;
    const QString &vGroupID = message->vGroupID;
    const bool roomStateType = type == kCreateRoom || type == kEditMembers;
    // Only a control message that creates a room or edits its members gets past a tombstone. Class
    // and type are tested together, so the same number in another class does not open the way.
    if (!(cls == TovraMessage::ClassControl && roomStateType)) {
        TovraRoomGate *gate = roomGate();
        if (gate && gate->isTombstoned(vGroupID)) {
            qCDebug(lcControl) << "DISPATCH: message for a room that was left or deleted refused.";
            return false;
        }
    }

    TovraUser *sender = message->getSenderUser();
    TovraConvo *convo = TovraConvo::findConvo(vGroupID);
    if (!convo) {
        // With no conversation there are no members or moderators to compare with, so the decision
        // rests on class, type and id prefix alone. Classes above ClassCall are refused here as
        // they are further down.
        if (cls > TovraMessage::ClassCall)
            return false;
        if (cls == TovraMessage::ClassControl) {
            if (type != kCreateRoom && type != kEditMembers && type != kEditSettings) {
                qCDebug(lcControl) << "DISPATCH: control message" << type
                                   << "for an unknown conversation refused.";
                return false;
            }
            // A room this device holds nothing of takes its state only from a moderator the
            // message itself names.
            if (convoTypeFromVGroupId(vGroupID) == TovraConvo::Room
                && !listsSenderAsModerator(message, sender)) {
                qCDebug(lcControl) << "DISPATCH: room state from a sender the message does not"
                                      " name as moderator refused.";
                return false;
            }
            return true;
        }
        const int idType = convoTypeFromVGroupId(vGroupID);
        // The message is accepted, but the room's state is unknown here, so dispatch asks for it
        // after creating the conversation.
        if (idType == TovraConvo::Room || idType == TovraConvo::Group)
            screening->needsRecovery = true;
        return true;
    }

    const qint32 convoType = convo->convoType;
    const bool synced = isRoomSynced(convo);
    const bool roomOrGroup = convoType == TovraConvo::Room || convoType == TovraConvo::Group;
    TovraUser *self = TovraUser::getSelfUser();
    const QString name = senderName(sender);
    // The self user is recognised by pointer or by name, since the sender may be a different
    // object for the same account. An empty name never matches by name.
    const bool isSelf
        = sender && (sender == self || (self && !name.isEmpty() && name == self->getUserName()));
    const bool nonMember = !sender || (!isSelf && !convo->findUserByName(name));
    if (nonMember) {
        if (!sender) {
            qCDebug(lcControl) << "DISPATCH: message without a sender refused.";
            return false;
        }
        // A synchronised room or group has a member list to judge by. One that is not synchronised
        // lets the message go on to the class rules below.
        if (roomOrGroup && synced) {
            qCDebug(lcControl) << "DISPATCH: message from a non-member refused.";
            return false;
        }
        if (convoType == TovraConvo::OneToOne) {
            if (cls != TovraMessage::ClassKeyVerification) {
                qCDebug(lcControl) << "DISPATCH: message from a non-member refused.";
                return false;
            }
            screening->verificationFromNonMember = true;
        }
    }
    if (cls > TovraMessage::ClassCall)
        return false;

    if (cls == TovraMessage::ClassKeyVerification) {
        if (!screening->verificationFromNonMember)
            return true;
        // A stranger may verify only in a one-to-one conversation that has no users yet. The
        // sender is then added at once, so this check changes the conversation and is not a pure
        // query.
        if (!convo->users().isEmpty()) {
            qCDebug(lcControl) << "DISPATCH: verification from a non-member refused.";
            return false;
        }
        convo->addUser(sender);
        return true;
    }

    if (cls == TovraMessage::ClassControl) {
        // With no moderators on record, master is true for any sender. For a room not yet
        // synchronised, the create and edit cases therefore also require the sender in the
        // message's own moderator list.
        const bool master = !convo->masters().isEmpty() ? convo->isRoomMasterName(name) : true;
        // Not yet synchronised rooms take state only from a moderator of the message's own list.
        const bool unsyncedRoom = convoType == TovraConvo::Room && !synced;
        bool allowed = false;
        switch (type) {
        case kCreateRoom:
            // Creation is accepted only while the event log is empty; a room that already holds
            // events refuses a second one.
            allowed = convoType != TovraConvo::OneToOne && !synced
                && (!unsyncedRoom || listsSenderAsModerator(message, sender));
            break;
        case kEditMembers:
        case kEditSettings:
            // A group has no moderator test for edits, whereas a room needs one even after it is
            // synchronised.
            allowed = convoType == TovraConvo::Group
                || (convoType == TovraConvo::Room && master
                    && (!unsyncedRoom || listsSenderAsModerator(message, sender)));
            break;
        case kLeaveRoom:
            allowed = convoType != TovraConvo::OneToOne;
            break;
        case kDeleteRoom:
            // Outside rooms a delete counts only when it comes from this account, so a peer cannot
            // delete the conversation on this device.
            allowed = convoType == TovraConvo::Room
                ? master
                : (self && !name.isEmpty() && name == self->getUserName());
            break;
        case kRecoveryRequest:
        case kHistoryRequest:
        case kHistoryResponse:
            allowed = convoType != TovraConvo::OneToOne && synced;
            break;
        case kRecoveryResponse:
            // Only a member of the room being rebuilt answers for it.
            allowed = convoType != TovraConvo::OneToOne && !synced && (!unsyncedRoom || !nonMember);
            if (convoType != TovraConvo::OneToOne && synced)
                qCDebug(lcControl) << "Recovery Response Ignored, room already synced.";
            break;
        case kDeleteMessage:
        case kMessageAttributes:
        case kAttributesSyncRequest:
            // Passed on without a moderator test; for removals and starring, the subscriber's
            // handler checks whether the sender may make the change.
            allowed = true;
            break;
        default:
            allowed = false;
            break;
        }
        if (!allowed)
            qCDebug(lcControl) << "DISPATCH: control message" << type << "refused.";
        return allowed;
    }

    // The message is kept although the room's state is missing, and recovery is requested
    // alongside. An existing group without events does not ask here; only an unknown one does,
    // above.
    if (convoType == TovraConvo::Room && !synced)
        screening->needsRecovery = true;
    return true;
}

bool TovraMsgSubscriberMgr::dispatchMessage(TovraMessage *message, const Screening &screening)
{
    if (message->deleted)
        return false;
    const QString vGroupID = message->vGroupID;
    const bool sentBySelf = TovraMsgSubscriber::isSentBySelf(message);
    bool created = false;
    // The lambda runs only when no conversation exists, so created tells a new one from a found
    // one for the creator and the notification below.
    TovraConvo *convo = TovraConvo::findOrCreate(vGroupID, [&] {
        created = true;
        return new TovraConvo(
            vGroupID, nullptr, messageMembers(message), convoTypeFromVGroupId(vGroupID), false);
    });
    // Switched off before the first change, so that handling one message does not save or announce
    // the conversation piecemeal. What is to be announced is left in pendingNotification at the
    // end.
    convo->saveEnabled = false;
    convo->notifyEnabled = false;
    if (created)
        convo->takeCreatorFrom(message);

    // For an own message from another device the outgoing record is folded in, not the inbox copy.
    // Without such a record update is null and the conversation is left as it is.
    TovraMessage *update = sentBySelf ? TovraMsgSubscriber::syncedOutbox(message) : message;
    const qint32 type = message->type;
    const bool neverFolded = type == kRecoveryRequest || type == kRecoveryResponse
        || type == kDeleteMessage || type == kMessageAttributes || type == kAttributesSyncRequest;
    if (update && !neverFolded) {
        convo->updateFromMessage(update);
        if (sentBySelf && update->ttl > 0) {
            // Added in 64 bits so the sum cannot overflow. A timestamp of 1000 with a ttl of 60
            // gives 1060, which lowers the cleanup time only while the clock is before 1060.
            const qint64 destruct = qint64(update->timestamp) + update->ttl;
            if (destruct > currentUnixTime())
                lowerCleanupTime(convo, qint32(destruct));
        }
        TovraUser *sender = update->getSenderUser();
        if (sender && convo->convoType == TovraConvo::OneToOne) {
            sender->setTimeLastActive();
            sender->save();
        }
        if (sender && isProfileStale(sender, currentUnixTime())) {
            auto *job = new TovraProfileJobContext(sender, false);
            // Without a user to fetch (asked for lately, or not fetchable) the task worker would
            // only finish it unsent: once per message of a login sync.
            if (job->users().isEmpty() || !runtimePostJob(job, true))
                delete job;
        }
    }

    if (screening.needsRecovery) {
        // Comes after findOrCreate, because the request needs a conversation object even for a
        // room first heard of through this message.
        if (TovraRoomGate *gate = roomGate())
            gate->sendRecoveryRequest(convo, QString());
    }

    if (TovraMsgSubscriber::messageClassOf(message) != TovraMessage::ClassText) {
        QList<TovraMsgSubscriber *> subscribers;
        {
            QMutexLocker locker(&m_mutex);
            subscribers = m_subscribers; // a subscriber may register another while it runs
        }
        const int convoType = convoTypeFromVGroupId(vGroupID);
        for (TovraMsgSubscriber *subscriber : qAsConst(subscribers)) {
            if (!subscriber->acceptsMessage(convoType, type, sentBySelf))
                continue;
            // A failure is only logged, so one subscriber cannot keep the message from those after
            // it.
            if (!subscriber->onRecv(message))
                qCDebug(lcControl, "MESSAGE COMMIT: Failure dispatching inbox to subscriber.");
        }
    }

    // Tested after the subscribers, since one of them may just have deleted the conversation. A
    // pending 1 is not lowered to 2: a second message arriving before the first notice went out
    // still leaves the conversation announced as new.
    if (convo->deleted)
        convo->pendingNotification = 3;
    else if (created)
        convo->pendingNotification = 1;
    else if (convo->pendingNotification.load() != 1)
        convo->pendingNotification = 2;
    return true;
}

bool TovraMsgSubscriberMgr::finishMessage(TovraMessage *message)
{
    if (!message)
        return true;
    const bool recoveryType = [](qint32 type) {
        return type == kRecoveryRequest || type == kRecoveryResponse;
    }(message->type);
    if (TovraMsgSubscriber::isSentBySelf(message)) {
        // The inbox artefact of an own message is never kept: its synced copy is the record.
        message->remove(true);
        // The cast holds because isSentBySelf is true only for inbox copies.
        auto *inbox = static_cast<TovraInbox *>(message);
        if (TovraMessage *outbox = inbox->convertedOutbox) {
            if (outbox->type == kRecoveryRequest || outbox->type == kRecoveryResponse)
                outbox->remove(true);
            // Covers both a copy removed just above and one removed by screening; a copy that is
            // kept remains attached.
            if (outbox->deleted)
                inbox->releaseConvertedOutbox();
        }
    } else if (recoveryType) {
        message->remove(true); // recovery requests and responses are never stored
    }
    // Last, because every earlier step still reads the message. Refused, own and recovery messages
    // all arrive here marked as deleted.
    if (message->deleted)
        message->reap();
    return true;
}
