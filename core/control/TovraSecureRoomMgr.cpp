/*
 * Runs the sending side of rooms and groups: creating them, editing members and settings, leaving
 * and deleting. The operations come in pairs. A Start method checks the request, builds a control
 * message and passes it to sendWithCompletion; the matching Done method runs later from the event
 * loop, reads what it needs from the context's arguments, acts on the outcome and releases the
 * context. A created conversation exists locally before the server has answered and is removed
 * again on failure. Members and settings edited together go out as two messages, the second only
 * after the first has succeeded.
 */
#include "core/control/TovraSecureRoomMgr.h"

#include "core/api/TovraComposeCtx.h"
#include "core/api/TovraSendContext.h"
#include "core/api/TovraSession.h"
#include "core/api/TovraSessionRequests.h"
#include "core/api/TovraVerifyContexts.h"
#include "core/control/TovraControlLog.h"
#include "core/control/TovraConvoFind.h"
#include "core/control/TovraGroupControlChangeMembers.h"
#include "core/control/TovraGroupControlChangeRoomConfiguration.h"
#include "core/control/TovraGroupControlDeleteSecureRoom.h"
#include "core/control/TovraGroupControlLeaveRoom.h"
#include "core/control/TovraRoomState.h"
#include "core/control/TovraSecureRoomSupport.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraConvoMember.h"
#include "core/model/TovraOutbox.h"
#include "core/model/TovraRoomEventLog.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/store/TovraConvoList.h"
#include "core/store/TovraDBAdapter.h"

#include <QDate>
#include <QLocale>

#include <algorithm>
#include <memory>

namespace TovraCore {

using namespace RoomSupport;

TovraSecureRoomMgr::TovraSecureRoomMgr(QObject *parent)
    : TovraMsgSubscriber(parent)
{
    // Queued delivery of a signal needs its argument types known to Qt's meta-type system, and
    // sendWithCompletion connects the completion signal that way.
    qRegisterMetaType<TovraSendContext *>("TovraSendContext*");
    qCDebug(lcControl, "SECURE ROOM MANAGER: Started.");
}

TovraSecureRoomMgr::~TovraSecureRoomMgr()
{
    qCDebug(lcControl, "SECURE ROOM MANAGER: Shutdown.");
}

void TovraSecureRoomMgr::start()
{
    // The program's wiring connects the message service's sign-in and end of the sign-in download
    // (reloadTombstones, processQueuedRecoveryRequests): this library sits below the transport.
}

// ---- Sending --------------------------------------------------------------------------------

void TovraSecureRoomMgr::sendWithCompletion(TovraSendContext *context,
    const QMap<int, QVariant> &arguments, void (TovraSecureRoomMgr::*done)(TovraSendContext *))
{
    // The values travel in the context itself, so several requests can be under way at once
    // without sharing state in the manager.
    for (auto it = arguments.cbegin(); it != arguments.cend(); ++it)
        context->arguments.insert(it.key(), it.value());
    // Connected before the send, so that a quick completion is not missed, and queued, so that
    // done runs on this object's thread whichever thread emits the signal.
    connect(context, &TovraSendContext::signalRequestCompleted, this, done, Qt::QueuedConnection);
    if (!runtimeSendMessage(context, false)) {
        // Never reaches the send worker: completed here as failed, so the caller hears of it.
        context->status = -1;
        if (context->errorText.isNull())
            context->errorText = tr("The message service is not available.");
        // Queued like a real completion: the Start method has returned before done runs, and done
        // reports the error and frees the context the same way in both cases.
        QMetaObject::invokeMethod(
            this, [this, context, done] { (this->*done)(context); }, Qt::QueuedConnection);
    }
}

QMap<int, QVariant> TovraSecureRoomMgr::takeArguments(TovraSendContext *context)
{
    // This is a copy; the context keeps its own arguments.
    QMap<int, QVariant> out;
    for (auto it = context->arguments.cbegin(); it != context->arguments.cend(); ++it)
        out.insert(it.key(), it.value());
    return out;
}

void TovraSecureRoomMgr::requestConvoBackup()
{
    // Set before the request is posted, so the need for a backup stays on record even if the
    // request is refused and its context freed.
    TovraConvo::convoBackupNeeded = true;
    auto *context = new TovraConvoBackupContext(0);
    if (!runtimePostRequest(context, true, 0))
        delete context;
}

void TovraSecureRoomMgr::deleteRoomLocally(TovraConvo *convo, int reason, bool byThisDevice)
{
    // Callers may pass the plain result of a lookup, as leaveSecureRoomDone does; the room may be
    // gone by the time the answer arrives.
    if (!convo)
        return;
    convo->notifyEnabled = true;
    // Has to be asked before the deletion, which may take the conversation out of the list;
    // afterwards a listed one could not be told from one that never was.
    const bool listed = TovraConvo::findConvo(convo->vGroupID) == convo;
    convo->deleteFromDatabase(reason, byThisDevice);
    // The list owned it; receivers of its removal may still hold it.
    if (listed)
        convo->reap();
    requestConvoBackup();
}

QString TovraSecureRoomMgr::controlDisplayText(TovraUser *sender, TovraControlMessage *message)
{
    if (!message)
        return QString();
    // Set before the text is made, so that the wording can depend on it. An unknown sender counts
    // as someone else and gets an empty name.
    message->setFromSelf(sender && TovraUser::isSelfUser(sender));
    const QString text = message->displayText(sender ? sender->getDisplayName(true) : QString());
    if (text.isEmpty())
        qCDebug(lcControl, "*** empty ctrl msg text");
    return text;
}

// ---- Creating -------------------------------------------------------------------------------

QString TovraSecureRoomMgr::createSecureRoomConvoStart(const QString &members,
    const QString &masters, int ttl, const QString &roomTitle, const QString &roomDescription,
    int bor)
{
    // This form makes a room; passing false for the last argument makes a group through the same
    // steps.
    return createSecureRoomConvoStart(members, masters, ttl, roomTitle, roomDescription, bor, true);
}

QString TovraSecureRoomMgr::createSecureRoomConvoStart(const QString &members,
    const QString &masters, int ttl, const QString &roomTitle, const QString &roomDescription,
    int bor, bool isRoom)
{
    if (masters.isEmpty())
        emit signalError(tr("Masters list is empty"));

    TovraConvoFind finder(true, ttl, bor, roomTitle, isRoom ? TovraConvo::Room : TovraConvo::Group);
    TovraConvo *convo = finder.findOrCreateConvo();
    if (!convo) {
        emit signalError(tr("CREATE SECURE ROOM: Error, could not create convo."));
        return QString();
    }

    QList<TovraGroupControlMember> records;
    // Known users go into the conversation as well as into the records, because
    // createSecureRoomStart builds the message's member list from the conversation's users.
    // Unknown ids are skipped.
    for (const QString &id : splitIds(members)) {
        TovraUser *user = TovraUser::findByUserID(id);
        if (!user)
            continue;
        convo->addUser(user);
        records.append(memberRecord(user, user->signingKey()));
    }
    // The loop covers only the ids passed in, so this account's own record is added separately.
    records.append(selfMemberRecord());
    const QStringList masterIds = splitIds(masters);

    convo->createdBy = TovraUser::getSelfUser();
    convo->dirty = true;
    convo->Save();
    TovraConvo::getConvoList()->emitChangedItem(convo);
    convo->createdDate = todayText();
    convo->dirty = true;
    convo->Save();
    TovraConvo::getConvoList()->emitChangedItem(convo);

    // The local state is complete and roomCreated has been emitted before the request goes out.
    // The returned id therefore names a conversation the server may still refuse, in which case
    // createSecureRoomDone deletes it.
    applyRoomState(convo, masterIds, records, ttl, roomTitle, roomDescription, true, bor);
    createSecureRoomStart(convo, masterIds, ttl, roomTitle, roomDescription, bor);
    return convo->vGroupID;
}

void TovraSecureRoomMgr::createSecureRoomStart(TovraConvo *convo, const QStringList &masters,
    int destructionTime, const QString &roomTitle, const QString &roomDescription, int burnOnRead)
{
    if (!convo)
        return;
    TovraGroupControlCreateSecureRoom message(TovraCtlMsg::kCreateRoom, masters, destructionTime,
        roomTitle, roomDescription, burnOnRead, convo->vGroupID);
    if (!message.isValid()) {
        emit signalError(tr("CREATE SECURE ROOM: Failed\n Invalid control message"));
        return;
    }
    for (TovraUser *user : convo->users()) {
        const QByteArray key = user->signingKey();
        message.appendMember(memberRecord(user, key));
        // The message carries the user's key in either case, but for a user in the state kUnknown
        // the conversation records an empty one.
        convo->setUserSigningKey(user, user->Verified == TovraUser::kUnknown ? QByteArray() : key);
    }
    message.appendMember(selfMemberRecord());
    if (TovraUser *self = TovraUser::getSelfUser())
        convo->setUserSigningKey(self, tovraUserSigningKey());

    const QByteArray body = message.serialize();
    if (body.isEmpty())
        return;
    auto *context = new TovraSendContext(kTypeCreateRoom, convo, body, QList<TovraUser *>());
    QMap<int, QVariant> arguments;
    // The text is made now, while the message object exists; createSecureRoomDone writes it to the
    // outbox record once the send has succeeded.
    arguments.insert(kArgText, controlDisplayText(TovraUser::getSelfUser(), &message));
    arguments.insert(kArgVGroupId, convo->vGroupID);
    sendWithCompletion(context, arguments, &TovraSecureRoomMgr::createSecureRoomDone);
}

void TovraSecureRoomMgr::createSecureRoomDone(TovraSendContext *context)
{
    if (!context)
        return;
    const QMap<int, QVariant> arguments = takeArguments(context);
    const QString vGroupID = arguments.value(kArgVGroupId).toString();
    if (sendSucceeded(context)) {
        const QVariant text = arguments.value(kArgText);
        TovraOutbox *outbox = context->compose->outbox();
        if (text.isValid() && outbox && outbox->convo) {
            addEvent(outbox->convo, DbMsgEvent::fromOutbox(outbox, kCmdCreateRoom));
            outbox->setBodyText(text.toString(), true, true);
        }
        // Differs from roomCreated, which was emitted before sending: this one tells that the
        // request went through.
        emit roomCreatedServerSuccess();
        requestConvoBackup();
    } else {
        emit signalError(tr("CREATE SECURE ROOM: Failed\n%1").arg(context->errorString()));
        // Takes back the local creation. The conversation is looked up by id because it may have
        // been removed while the request was under way.
        if (TovraConvo *convo = TovraConvo::findConvo(vGroupID))
            deleteRoomLocally(convo, kReasonDeleted, true);
    }
    context->deleteLater();
}

// ---- Members and settings -------------------------------------------------------------------

bool TovraSecureRoomMgr::editSecureRoomStart(int roomFunction, const QString &vgroupID,
    const QString &addUsersHash, const QString &delUsersHash, int destructionTime,
    const QString &roomTitle, const QString &roomDescription, const QStringList &masterHashes,
    int burnOnRead, bool notifyMe)
{
    bool result = false;
    // The member change goes first. With both bits set only the member message is sent now, and
    // the settings wait in the arguments until editSecureRoomDone sends them; with the settings
    // bit alone they go out directly in the other branch.
    if (roomFunction & kRoomMembers) {
        const QStringList added = splitIds(addUsersHash);
        const QStringList removed = splitIds(delUsersHash);
        TovraConvo *convo = TovraConvo::findConvo(vgroupID);
        if (!convo) {
            emit signalError(
                tr("EDIT SECURE ROOM MEMBERS: Failed\n No secure room found with vGroupID: %1")
                    .arg(vgroupID));
            return false;
        }
        // Set before the moderator check, because the muted bit concerns this device only and a
        // member without moderator rights may change it too.
        convo->setMuted(notifyMe);
        if (!convo->masterOfRoom) {
            emit signalError(tr("EDIT SECURE ROOM MEMBERS: Failed\n You are not a room master of "
                                "this secure room."));
            return false;
        }
        // Added before the message is filled, so that the member list taken from the
        // conversation's users includes them. The removed users are not taken out here;
        // editSecureRoomDone passes their ids on after the send has succeeded.
        for (const QString &id : added)
            if (TovraUser *user = TovraUser::findByUserID(id))
                convo->addUser(user);

        // Expiry, title and description are the conversation's current ones; requested new values
        // follow in the settings message.
        TovraGroupControlChangeMembers message(added, removed, convo->getRoomMasterIDs(),
            convo->destructTime, convo->getVGroupTag(), convo->roomPurpose, burnOnRead,
            convo->vGroupID);
        for (TovraUser *user : convo->users()) {
            // The key recorded for the member wins over the user's current one. A missing key is
            // filled in from the user and recorded, so the next message finds it.
            QByteArray key = storedMemberKey(convo, user);
            if (key.isEmpty()) {
                key = user->signingKey();
                convo->setUserSigningKeyByID(user->userId(), key);
            }
            message.appendMember(memberRecord(user, key));
        }
        message.appendMember(selfMemberRecord());

        if (!message.isValid()) {
            emit signalError(tr("EDIT SECURE ROOM MEMBERS: Failed\n Invalid control message"));
        } else {
            // True means that the request was valid, not that it was delivered; the outcome of the
            // send arrives in editSecureRoomDone.
            result = true;
            const QByteArray body = message.serialize();
            if (!body.isEmpty()) {
                auto *context
                    = new TovraSendContext(kTypeEditMembers, convo, body, QList<TovraUser *>());
                QMap<int, QVariant> arguments;
                arguments.insert(kArgVGroupId, convo->vGroupID);
                arguments.insert(kArgRoomFunction, roomFunction);
                arguments.insert(kArgAdded, added);
                arguments.insert(kArgRemoved, removed);
                arguments.insert(kArgText, controlDisplayText(TovraUser::getSelfUser(), &message));
                if (roomFunction & kRoomSettings) {
                    // In a room a removed member must not stay on as moderator: with moderators a,
                    // b and c requested and b removed, the follow-up message asks for a and c. A
                    // group keeps the list as given.
                    QStringList masters = masterHashes;
                    if (convo->convoType != TovraConvo::Group)
                        for (const QString &id : removed)
                            masters.removeOne(id);
                    arguments.insert(kArgMasters, masters);
                    arguments.insert(kArgTtl, destructionTime);
                    arguments.insert(kArgTitle, roomTitle);
                    arguments.insert(kArgDesc, roomDescription);
                    arguments.insert(kArgBor, burnOnRead);
                }
                sendWithCompletion(context, arguments, &TovraSecureRoomMgr::editSecureRoomDone);
            }
        }
    } else if (roomFunction & kRoomSettings) {
        editSecureRoomConfigStart(vgroupID, destructionTime, roomTitle, roomDescription,
            masterHashes, burnOnRead, notifyMe);
        result = true;
    }

    // A group's expiry and burn-on-read are each member's own settings, applied at once.
    TovraConvo *convo = TovraConvo::findConvo(vgroupID);
    // For an edit of settings alone this has to stay after the call above:
    // editSecureRoomConfigStart compares the requested expiry and burn-on-read with the
    // conversation's, so writing them first would hide the difference and no message would go out.
    // A group member without moderator rights gets here on that path too, since only the message
    // is refused.
    if (convo && convo->convoType == TovraConvo::Group) {
        convo->setMuted(notifyMe);
        if (convo->bor != burnOnRead) {
            convo->bor = burnOnRead;
            saveAndAnnounce(convo);
        }
        convo->setDestructTime(destructionTime);
    }
    return result;
}

void TovraSecureRoomMgr::editSecureRoomDone(TovraSendContext *context)
{
    if (!context)
        return;
    const QMap<int, QVariant> arguments = takeArguments(context);
    if (!sendSucceeded(context)) {
        emit signalError(tr("EDIT SECURE ROOM MEMBERS: Failed\n%1").arg(context->errorString()));
        context->deleteLater();
        return;
    }
    const QString vGroupID = arguments.value(kArgVGroupId).toString();
    const int roomFunction = arguments.value(kArgRoomFunction).toInt();
    // Looked up again by id, because the conversation may have been deleted while the request was
    // under way and a pointer kept since the start could be stale.
    TovraConvo *convo = TovraConvo::findConvo(vGroupID);
    if (!convo) {
        context->deleteLater();
        return;
    }
    QList<TovraGroupControlMember> records;
    for (const QString &id : arguments.value(kArgAdded).toStringList()) {
        TovraUser *user = TovraUser::findByUserID(id);
        if (!user)
            continue;
        QByteArray key;
        // A user added at the start is normally still a member, so the recorded key is used; the
        // user's own key serves only for one who has dropped out meanwhile.
        if (convo->findConvoUser(user)) {
            key = storedMemberKey(convo, user);
        } else {
            emit signalError(tr("EDIT SECURE ROOM MEMBERS: Error, Member Validity Not Found, using "
                                "User fallback for signing key."));
            key = user->signingKey();
        }
        records.append(memberRecord(user, key));
    }
    TovraOutbox *outbox = context->compose->outbox();
    // The list of added ids is empty because the added users are passed as records, together with
    // their keys. The settings are the conversation's current ones, as any new ones follow below.
    onRecvEditSecureRoomMembers(TovraUser::getSelfUser(), vGroupID, QStringList(),
        arguments.value(kArgRemoved).toStringList(), records, convo->getRoomMasterIDs(),
        convo->destructTime, convo->getVGroupTag(), convo->roomPurpose,
        DbMsgEvent::fromOutbox(outbox, kCmdEditMembers), true, convo->bor);
    const QVariant text = arguments.value(kArgText);
    if (text.isValid() && outbox)
        outbox->setBodyText(text.toString(), true, true);
    // Reached only when the member change has succeeded, so a failed one sends no settings either.
    if (roomFunction & kRoomSettings)
        editSecureRoomConfigStart(vGroupID, arguments.value(kArgTtl).toInt(),
            arguments.value(kArgTitle).toString(), arguments.value(kArgDesc).toString(),
            arguments.value(kArgMasters).toStringList(), arguments.value(kArgBor).toInt(), false);
    context->deleteLater();
}

void TovraSecureRoomMgr::editSecureRoomConfigStart(const QString &vgroupID, int destructionTime,
    const QString &roomTitle, const QString &roomDescription, const QStringList &masterHashes,
    int burnOnRead, bool notifyMe)
{
    TovraConvo *convo = TovraConvo::findConvo(vgroupID);
    if (!convo) {
        emit signalError(
            tr("EDIT SECURE ROOM CONFIG: Failed\n No secure room found with vGroupID: %1")
                .arg(vgroupID));
        return;
    }
    // Kept to tell a change of the muted bit from no change at all when nothing else differs.
    const bool wasMuted = convo->isMuted();
    convo->setMuted(notifyMe);
    if (!convo->masterOfRoom) {
        emit signalError(
            tr("EDIT SECURE ROOM CONFIG: Failed\n You are not a room master of this secure room."));
        return;
    }
    const QStringList currentMasters = convo->getRoomMasterIDs();
    QStringList requestedMasters = masterHashes;
    // From here on an empty list stands for unchanged moderators. Current a, b and requested b, a
    // sort to the same list and are cleared, so a different order alone sends nothing. It also
    // means that an empty request cannot remove all moderators.
    if (requestedMasters.size() == currentMasters.size()) {
        QStringList a = requestedMasters;
        QStringList b = currentMasters;
        a.sort(Qt::CaseSensitive);
        b.sort(Qt::CaseSensitive);
        if (a == b)
            requestedMasters.clear();
    }

    // Starts from the conversation's current values, and a setter is called only for a value that
    // differs. A new title with the same expiry, description, moderators and burn-on-read thus
    // counts as a change of the title alone.
    TovraGroupControlChangeRoomConfiguration message(currentMasters, convo->destructTime,
        convo->getVGroupTag(), convo->roomPurpose, convo->bor, convo->vGroupID);
    if (roomTitle != convo->getVGroupTag())
        message.setTitle(roomTitle);
    if (roomDescription != convo->roomPurpose)
        message.setDescription(roomDescription);
    if (destructionTime != convo->destructTime)
        message.setTTL(destructionTime);
    if (!requestedMasters.isEmpty())
        message.setMasters(requestedMasters);
    if (burnOnRead != convo->bor)
        message.setBOR(burnOnRead);

    if (message.changes() == 0) {
        // A change of the muted bit alone stays on this device.
        if (wasMuted == convo->isMuted())
            qCDebug(lcControl, "EDIT SECURE ROOM CONFIG: No changes, so not sending mesage.");
        return;
    }
    for (TovraUser *user : convo->users()) {
        // Same preference for the recorded key as in editSecureRoomStart, but the fallback is used
        // for this message only and not recorded.
        QByteArray key = storedMemberKey(convo, user);
        if (key.isEmpty())
            key = user->signingKey();
        message.appendMember(memberRecord(user, key));
    }
    message.appendMember(selfMemberRecord());
    if (!message.isValid()) {
        emit signalError(tr("EDIT SECURE ROOM CONFIG: Failed\n Invalid control message"));
        return;
    }
    const QByteArray body = message.serialize();
    if (body.isEmpty())
        return;
    // In a group, expiry and burn-on-read are each member's own, so a message that changes either
    // is addressed to this account. In other cases the list stays empty.
    QList<TovraUser *> recipients;
    if (convo->convoType == TovraConvo::Group
        && (message.changes() & (kChangeTtl | kChangeBor)) != 0)
        recipients.append(TovraUser::getSelfUser());
    auto *context = new TovraSendContext(kTypeEditSettings, convo, body, recipients);
    QMap<int, QVariant> arguments;
    // The mask goes along with the values, so that the handler called on success can tell which of
    // them are changes.
    arguments.insert(kArgMask, uint(message.changes()));
    arguments.insert(kArgTitle, message.title());
    arguments.insert(kArgDesc, message.desc());
    arguments.insert(kArgTtl, message.ttl());
    arguments.insert(kArgMasters, message.masters());
    arguments.insert(kArgVGroupId, convo->vGroupID);
    arguments.insert(kArgText, controlDisplayText(TovraUser::getSelfUser(), &message));
    // Kept as one comma-separated text, which editSecureRoomConfigDone splits again. It holds the
    // membership at the time of sending, even if members change before the answer comes.
    arguments.insert(kArgMembers, convo->getUserNames());
    arguments.insert(kArgBor, message.bor());
    sendWithCompletion(context, arguments, &TovraSecureRoomMgr::editSecureRoomConfigDone);
}

void TovraSecureRoomMgr::editSecureRoomConfigDone(TovraSendContext *context)
{
    if (!context)
        return;
    const QMap<int, QVariant> arguments = takeArguments(context);
    TovraOutbox *outbox = context->compose ? context->compose->outbox() : nullptr;
    if (!sendSucceeded(context)) {
        if (outbox) {
            // A listed record belongs to its conversation; taken out of the list, to nobody (an
            // unlisted one stays with the compose context, which deletes it).
            const QString msgId = outbox->getMsgID();
            // Asked before the removal and again after it: the record is reaped only if it was in
            // the list and has left it. Comparing pointers rules out a different record with the
            // same id.
            const bool listed = outbox->convo && outbox->convo->findMessage(msgId) == outbox;
            outbox->remove(true);
            if (listed && outbox->convo->findMessage(msgId) != outbox)
                outbox->reap();
        }
        emit signalError(tr("EDIT SECURE ROOM CONFIG: Failed\n%1").arg(context->errorString()));
        context->deleteLater();
        return;
    }
    QList<TovraGroupControlMember> records;
    for (const QString &id : arguments.value(kArgMembers).toString().split(QLatin1Char(',')))
        if (TovraUser *user = TovraUser::findByUserID(id))
            records.append(memberRecord(user, user->signingKey()));
    // A room's new settings are applied to the conversation only at this point, so a failed send
    // leaves the old ones standing.
    onRecvEditSecureRoomConfig(arguments.value(kArgVGroupId).toString(), records,
        arguments.value(kArgMasters).toStringList(), arguments.value(kArgTtl).toInt(),
        arguments.value(kArgTitle).toString(), arguments.value(kArgDesc).toString(),
        int(arguments.value(kArgMask).toUInt()), DbMsgEvent::fromOutbox(outbox, kCmdEditSettings),
        arguments.value(kArgBor).toInt());
    const QVariant text = arguments.value(kArgText);
    if (text.isValid())
        outbox->setBodyText(text.toString(), true, true);
    context->deleteLater();
}

// ---- Leaving and deleting -------------------------------------------------------------------

void TovraSecureRoomMgr::leaveSecureRoomStart(const QString &vgroupID)
{
    TovraConvo *convo = TovraConvo::findConvo(vgroupID);
    if (!convo) {
        emit signalError(
            tr("LEAVE SECURE ROOM: Failed\n No secure room found with vGroupID: %1").arg(vgroupID));
        return;
    }
    const QList<TovraUser *> masters = convo->masters();
    // Leaving would strand the room without a moderator. One of two moderators may leave, and so
    // may a plain member; a refusal is logged and raises no error signal.
    if (masters.size() == 1 && TovraUser::isSelfUser(masters.first())) {
        qCDebug(lcControl, "Can't leave room if user is the only master");
        return;
    }
    addTombstone(vgroupID);
    TovraGroupControlLeaveRoom message(vgroupID);
    const QByteArray body = message.serialize();
    if (body.isEmpty())
        return;
    auto *context = new TovraSendContext(kTypeLeaveRoom, convo, body, QList<TovraUser *>());
    QMap<int, QVariant> arguments;
    arguments.insert(kArgVGroupId, vgroupID);
    sendWithCompletion(context, arguments, &TovraSecureRoomMgr::leaveSecureRoomDone);
}

void TovraSecureRoomMgr::leaveSecureRoomDone(TovraSendContext *context)
{
    if (!context)
        return;
    const QMap<int, QVariant> arguments = takeArguments(context);
    // The conversation is deleted only once the leave has gone through; after a failure it stays,
    // and the user gets the error.
    if (sendSucceeded(context))
        deleteRoomLocally(
            TovraConvo::findConvo(arguments.value(kArgVGroupId).toString()), kReasonLeft, true);
    else
        emit signalError(tr("LEAVE SECURE ROOM: Failed\n%1").arg(context->errorString()));
    context->deleteLater();
}

void TovraSecureRoomMgr::deleteSecureRoomStart(const QString &vGroupID)
{
    // An unknown id is ignored without an error signal.
    if (TovraConvo *convo = TovraConvo::findConvo(vGroupID))
        deleteSecureRoomStart(convo);
}

void TovraSecureRoomMgr::deleteSecureRoomStart(TovraConvo *convo)
{
    if (!convo)
        return;
    if (!convo->masterOfRoom) {
        emit signalError(
            tr("DELETE SECURE ROOM: Failed\n You are not a room master of this secure room."));
        return;
    }
    TovraGroupControlDeleteSecureRoom message(convo);
    const QByteArray body = message.serialize();
    if (body.isEmpty())
        return;
    auto *context = new TovraSendContext(kTypeDeleteRoom, convo, body, QList<TovraUser *>());
    QMap<int, QVariant> arguments;
    // Only the id travels with the request, since the conversation may be gone by the time the
    // answer comes.
    arguments.insert(kArgVGroupId, convo->vGroupID);
    sendWithCompletion(context, arguments, &TovraSecureRoomMgr::deleteSecureRoomDone);
}

void TovraSecureRoomMgr::deleteSecureRoomDone(TovraSendContext *context)
{
    if (!context)
        return;
    const QMap<int, QVariant> arguments = takeArguments(context);
    // The conversation is left alone until the request has succeeded; a failure only reports the
    // error.
    if (sendSucceeded(context))
        onRecvDeleteSecureRoom(arguments.value(kArgVGroupId).toString(), true);
    else
        emit signalError(tr("DELETE SECURE ROOM: Failed\n%1").arg(context->errorString()));
    context->deleteLater();
}

// ---- Shared steps ---------------------------------------------------------------------------

void TovraSecureRoomMgr::applyRoomState(TovraConvo *convo, const QStringList &masterIds,
    const QList<TovraGroupControlMember> &memberRecords, int ttl, const QString &title,
    const QString &description, bool emitCreated, int bor)
{
    if (!convo)
        return;
    TovraRoomState::apply(convo, masterIds, memberRecords, ttl, title, description, bor);
    // Emitted last, so that receivers who look the conversation up find its settings, members and
    // moderators in place.
    if (emitCreated)
        emit roomCreated(convo->vGroupID);
}

} // namespace TovraCore
