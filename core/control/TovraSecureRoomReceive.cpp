// The receiving half of the secure room manager: control messages of rooms and groups handed over
// by the dispatcher, and the apply operations that the completion slots share with them.

#include "core/api/EnvironmentMgr.h"
#include "core/control/TovraControlLog.h"
#include "core/control/TovraGroupControlChangeMembers.h"
#include "core/control/TovraGroupControlChangeRoomConfiguration.h"
#include "core/control/TovraGroupControlDeleteMessage.h"
#include "core/control/TovraGroupControlMessageAttributes.h"
#include "core/control/TovraGroupControlSyncRecoveryRsp.h"
#include "core/control/TovraRoomState.h"
#include "core/control/TovraSecureRoomMgr.h"
#include "core/control/TovraSecureRoomSupport.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraOutbox.h"
#include "core/model/TovraRoomEventLog.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/store/TovraDBAdapter.h"
#include "proto/MessageBody.pb.h"

#include <memory>

namespace TovraCore {

using namespace RoomSupport;

namespace {

// With no environment manager available, blocking counts as supported, so the isBlocked flag of
// the sender still decides in isBlockedSender.
bool blockedUsersSupported()
{
    EnvironmentMgr *environment = runtimeEnvironmentMgr();
    return environment ? environment->blockedUserSupported() : true;
}

// A null sender counts as not blocked, so a control message whose sender could not be resolved is
// applied like one from an ordinary member.
bool isBlockedSender(TovraUser *sender)
{
    return sender && blockedUsersSupported() && sender->isBlocked;
}

// Dereferences convo directly, so callers must have ruled out null first, as both edit operations
// do with their early return.
bool isRoomOrGroup(const TovraConvo *convo)
{
    return convo->convoType == TovraConvo::Room || convo->convoType == TovraConvo::Group;
}

} // namespace

bool TovraSecureRoomMgr::acceptsMessage(int convoType, int msgType, bool sentBySelf)
{
    Q_UNUSED(sentBySelf)
    const bool roomKind = convoType == TovraConvo::Room || convoType == TovraConvo::Group;
    // The two ranges leave a gap at 4010: in a room, 4009 and 4011 are accepted while 4010 is
    // refused, as is anything below 4001 or above 4013.
    const bool controlType
        = (msgType >= 4001 && msgType <= 4009) || (msgType >= 4011 && msgType <= 4013);
    return roomKind && controlType;
}

// Works in three ordered steps: the command is applied to the conversation, then the display text
// is set for commands that change the room itself, and last the held recovered records are
// released. A command without a case changes nothing and still returns true.
bool TovraSecureRoomMgr::onRecv(TovraMessage *message)
{
    if (!message)
        return true;
    // Null and non-control messages count as handled, which keeps false reserved for a control
    // message that could not be built.
    if (messageClassOf(message) != TovraMessage::ClassControl)
        return true;
    const MessageBody *body = message->messageBody();
    // The control object lives until onRecv returns, so the raw pointers cast from it below must
    // not be kept. Those static casts are unchecked and rely on ctlMsgType matching the class that
    // fromMessageBody created.
    std::unique_ptr<TovraControlMessage> control(
        body ? TovraControlMessage::fromMessageBody(*body, message->vGroupID) : nullptr);
    if (!control) {
        qCDebug(lcControl,
            "ALLOCATION FAILURE: Failed to create control message, aborting processing.");
        return false;
    }
    // May be null; the leave and recovery response cases then pass an empty name instead.
    TovraUser *sender = message->getSenderUser();
    const QString vGroupID = message->vGroupID;
    const int command = control->ctlMsgType();
    switch (command) {
    case kCmdCreateRoom:
        // The event built here passes into the ownership of the called operation, which either
        // logs it or frees it.
        onRecvCreateSecureRoom(sender, vGroupID,
            static_cast<TovraGroupControlCreateSecureRoom *>(control.get()),
            DbMsgEvent::fromInbox(message, command));
        break;
    case kCmdEditMembers: {
        auto *members = static_cast<TovraGroupControlChangeMembers *>(control.get());
        onRecvEditSecureRoomMembers(sender, vGroupID, members->addedMembers(),
            members->deletedMembers(), members->members(), members->masters(), members->ttl(),
            members->title(), members->desc(), DbMsgEvent::fromInbox(message, command), false,
            members->bor());
        break;
    }
    case kCmdLeaveRoom:
        onRecvLeaveSecureRoom(vGroupID, sender ? sender->getUserName() : QString(),
            DbMsgEvent::fromInbox(message, command));
        break;
    case kCmdEditSettings: {
        auto *settings = static_cast<TovraGroupControlChangeRoomConfiguration *>(control.get());
        onRecvEditSecureRoomConfig(vGroupID, settings->members(), settings->masters(),
            settings->ttl(), settings->title(), settings->desc(), settings->changes(),
            DbMsgEvent::fromInbox(message, command), settings->bor());
        break;
    }
    case kCmdDeleteRoom:
        // byThisDevice is false on this path because the deletion arrived as a message rather than
        // from a completion slot.
        onRecvDeleteSecureRoom(vGroupID, false);
        break;
    case kCmdRecallDelete: {
        auto *removal = static_cast<TovraGroupControlDeleteMessage *>(control.get());
        onRecvDeleteMessage(sender, vGroupID, removal->msgID(), removal->isRecallMsg());
        break;
    }
    case kCmdRecoveryRequest:
        m_recovery.receiveRequest(message);
        break;
    case kCmdRecoveryResponse:
        onRecvRecoveryResponse(vGroupID, sender ? sender->getUserName() : QString(),
            static_cast<TovraGroupControlSyncRecoveryRsp *>(control.get()));
        break;
    case kCmdMessageAttributes: {
        auto *attributes = static_cast<TovraGroupControlMessageAttributes *>(control.get());
        onRecvMessageAttributes(sender, vGroupID, attributes->attributes());
        break;
    }
    default:
        break;
    }
    // Runs after the first switch because setDisplayText checks whether applying the command
    // deleted the conversation. Recalls, recovery traffic and attribute changes get no display
    // text here.
    switch (command) {
    case kCmdCreateRoom:
    case kCmdEditMembers:
    case kCmdLeaveRoom:
    case kCmdEditSettings:
    case kCmdDeleteRoom:
        setDisplayText(message, controlDisplayText(sender, control.get()));
        break;
    default:
        break;
    }
    // A room state that names members may have made the senders of held recovered records known.
    if (command == kCmdCreateRoom || command == kCmdEditMembers || command == kCmdEditSettings)
        m_recovery.releaseHeld(vGroupID);
    return true;
}

void TovraSecureRoomMgr::setDisplayText(TovraMessage *message, const QString &text)
{
    TovraMessage *target = message;
    if (isSentBySelf(message)) {
        // The account's own message from another device: the stored record is its outbox copy.
        target = static_cast<TovraInbox *>(message)->convertedOutbox;
        if (!target)
            return;
    }
    // A record whose conversation this message just deleted is not written back.
    const bool alive = !target->deleted && target->convo && !target->convo->deleted;
    // A target without a conversation also counts as not alive. The text is passed on either way;
    // only the two flags change.
    target->setBodyText(text, alive, alive);
}

void TovraSecureRoomMgr::onRecvCreateSecureRoom(TovraUser *sender, const QString &vGroupID,
    const TovraGroupControlCreateSecureRoom *message, DbMsgEvent *event)
{
    // Taking ownership at once means each path that does not reach addEvent frees the event, here
    // the one for an unknown conversation.
    std::unique_ptr<DbMsgEvent> held(event);
    const bool blocked = isBlockedSender(sender);
    if (TovraConvo *convo = TovraConvo::findConvo(vGroupID)) {
        applyRoomState(convo, message->masters(), message->members(), message->ttl(),
            message->title(), message->desc(), false, message->bor());
        addEvent(convo, held.release());
        // Only creation stores signing keys in a loop of its own; the edit operations hand their
        // member records to TovraRoomState alone.
        for (const TovraGroupControlMember &record : message->members())
            convo->setUserSigningKeyByID(record.idhash(), record.pubkey());
        if (!blocked)
            requestConvoBackup();
    }
    // Placed outside the lookup, so a room created by a blocked user is left even if no
    // conversation was found. The backup is skipped above for such a room because it is about to
    // be left.
    if (blocked)
        leaveSecureRoomStart(vGroupID);
}

// Additions come first, then member records, then removals, so an id listed as both added and
// removed ends up removed. Ids that match no known user are skipped in both lists.
void TovraSecureRoomMgr::onRecvEditSecureRoomMembers(TovraUser *sender, const QString &vGroupID,
    const QStringList &added, const QStringList &removed,
    const QList<TovraGroupControlMember> &memberRecords, const QStringList &masterIds, int ttl,
    const QString &title, const QString &description, DbMsgEvent *event, bool byThisDevice, int bor)
{
    std::unique_ptr<DbMsgEvent> held(event);
    TovraConvo *convo = TovraConvo::findConvo(vGroupID);
    if (!convo)
        return;
    // An empty event log means this device has no history of the room, so the message's settings
    // and masters are taken over whole. Once events exist, title, ttl, bor, description and
    // masters are ignored here and only membership changes. The test must come before this
    // message's own event is added.
    if (isRoomOrGroup(convo) && !convo->syncLog.hasMsgEvents()) {
        qCDebug(lcControl, "Full Room Refresh/Create.");
        TovraRoomState::applySettings(convo, title, ttl, bor, description);
        TovraRoomState::replaceMasters(convo, masterIds);
        convo->dirty = true;
        convo->Save();
    } else {
        qCDebug(lcControl, "Editing EXISTING room.");
    }

    const QString self = selfUserName();
    // Leaving is postponed to the end so that the whole edit is applied before the leave starts.
    bool leaveAfter = false;
    for (const QString &id : added) {
        TovraUser *user = TovraUser::findByUserID(id);
        if (!user)
            continue;
        if (user->getUserName() == self) {
            // Being added again lifts an earlier tombstone; otherwise isTombstoned would go on
            // reporting a room this account has rejoined.
            removeTombstone(vGroupID);
            // A blocked sender matters only when adding this account; their changes to other
            // members are applied as usual.
            if (isBlockedSender(sender))
                leaveAfter = true;
            continue;
        }
        convo->addUser(user);
    }
    TovraRoomState::applyMemberRecords(convo, memberRecords);

    if (removed.isEmpty()) {
        requestConvoBackup();
        addEvent(convo, held.release());
    } else {
        // The loop finishes before the room is deleted. With removed = {A, self}, A is taken out,
        // then self sets the flag, and the room is deleted with kReasonRemoved; the event is freed
        // instead of logged.
        bool selfRemoved = false;
        for (const QString &id : removed) {
            TovraUser *user = TovraUser::findByUserID(id);
            if (!user)
                continue;
            convo->removeUser(user);
            convo->removeConvoUserRecord(user);
            if (user->getUserName() == self)
                selfRemoved = true;
        }
        if (selfRemoved) {
            deleteRoomLocally(convo, kReasonRemoved, byThisDevice);
        } else {
            requestConvoBackup();
            addEvent(convo, held.release());
        }
    }
    if (leaveAfter)
        leaveSecureRoomStart(vGroupID);
}

// Chooses between a full refresh, which ignores mask, and a partial change, which ignores
// memberRecords and touches only the fields whose bits are set. For example, kChangeTtl |
// kChangeTitle updates the timer and the title and leaves masters, bor and description as they
// were.
void TovraSecureRoomMgr::onRecvEditSecureRoomConfig(const QString &vGroupID,
    const QList<TovraGroupControlMember> &memberRecords, const QStringList &masterIds, int ttl,
    const QString &title, const QString &description, int mask, DbMsgEvent *event, int bor)
{
    std::unique_ptr<DbMsgEvent> held(event);
    TovraConvo *convo = TovraConvo::findConvo(vGroupID);
    if (!convo)
        return;
    if (isRoomOrGroup(convo) && !convo->syncLog.hasMsgEvents()) {
        TovraRoomState::applySettings(convo, title, ttl, bor, description);
        TovraRoomState::replaceMasters(convo, masterIds);
        TovraRoomState::applyMemberRecords(convo, memberRecords);
        convo->dirty = true;
        convo->Save();
        requestConvoBackup();
    } else {
        if (mask & kChangeMasters)
            TovraRoomState::replaceMasters(convo, masterIds);
        if (mask & kChangeTtl)
            convo->setDestructTime(ttl); // ignores values below the minimum
        // An unchanged bor is neither saved nor announced, whereas a description is saved whenever
        // its bit is set, even if the text is the same.
        if ((mask & kChangeBor) && convo->bor != bor) {
            convo->bor = bor;
            saveAndAnnounce(convo);
        }
        if (mask & kChangeTitle)
            convo->setVGroupTag(title);
        if (mask & kChangeDesc) {
            convo->roomPurpose = description;
            saveAndAnnounce(convo);
        }
        if (mask & kChangeMeetingInfo)
            qCDebug(lcControl, "Unhandled message: ROOM MEETING DELTA");
        TovraConvo::convoBackupNeeded = true;
    }
    // Reached from both paths, so the change is logged even when mask selects no field.
    addEvent(convo, held.release());
}

void TovraSecureRoomMgr::onRecvLeaveSecureRoom(
    const QString &vGroupID, const QString &senderName, DbMsgEvent *event)
{
    std::unique_ptr<DbMsgEvent> held(event);
    TovraConvo *convo = TovraConvo::findConvo(vGroupID);
    if (!convo)
        return;
    // Compared by user name before any lookup: this account's own departure deletes the whole
    // room, and the event is then freed with held.
    if (senderName == selfUserName()) {
        // This account left on another device.
        deleteRoomLocally(convo, kReasonLeft, false);
        return;
    }
    // If the name matches no user, for instance because it is empty, the member list stays as it
    // is but the departure is still logged.
    if (auto *user = static_cast<TovraUser *>(TovraDBAdapter::findUserByAliasHash(senderName))) {
        convo->removeUser(user);
        convo->removeConvoUserRecord(user);
    }
    addEvent(convo, held.release());
}

void TovraSecureRoomMgr::onRecvDeleteSecureRoom(const QString &vGroupID, bool byThisDevice)
{
    TovraConvo *convo = TovraConvo::findConvo(vGroupID);
    if (!convo)
        return;
    // The tombstone is set before the deletion, so isTombstoned already answers true while
    // deleteRoomLocally runs. No event is taken, as the room's log is not continued.
    addTombstone(vGroupID);
    deleteRoomLocally(convo, kReasonDeleted, byThisDevice);
}

} // namespace TovraCore
