// The one-to-one manager: creation after the server has confirmed the peer, deletion on this
// account's devices once the delete has been sent, and the one-to-one control messages.

#include "core/control/TovraOneToOneMgr.h"

#include "core/api/TovraRequestCompletion.h"
#include "core/api/TovraSendContext.h"
#include "core/api/TovraUserValidation.h"
#include "core/api/TovraVerifyContexts.h"
#include "core/control/TovraControlLog.h"
#include "core/control/TovraControlMessage.h"
#include "core/control/TovraConvoFind.h"
#include "core/control/TovraGroupControlDeleteMessage.h"
#include "core/control/TovraGroupControlDeleteSecureRoom.h"
#include "core/control/TovraGroupControlMessageAttributes.h"
#include "core/control/TovraSecureRoomMgr.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraMessage.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/store/TovraConvoList.h"
#include "core/store/TovraDBAdapter.h"
#include "proto/MessageBody.pb.h"

#include <QDate>
#include <QDebug>

namespace TovraCore {

namespace {

// Request arguments of the creation and the deletion.
constexpr int kArgConvoId = 1;
// Keys under which createOneToOne stores its inputs on the request. The completion handler reads
// them back with the same keys, as nothing else carries them across the wait.
constexpr int kArgMember = 8;
constexpr int kArgTtl = 10;
constexpr int kArgBor = 18;

// The app must be upgraded before the contact can be reached.
constexpr int kCodeUpgradeNeeded = 51;

} // namespace

TovraOneToOneMgr::TovraOneToOneMgr(QObject *parent)
    : TovraMsgSubscriber(parent)
{
    // Qt needs these pointer types registered to carry them through queued connections, as the one
    // to deleteOneToOneDone does.
    qRegisterMetaType<TovraUserValidateUpdate *>();
    qRegisterMetaType<TovraSendContext *>();
    qCDebug(lcControl, "ONE-TO-ONE MANAGER: Started.");
}

TovraOneToOneMgr::~TovraOneToOneMgr()
{
    qCDebug(lcControl, "ONE-TO-ONE MANAGER: Shutdown.");
}

// The unnamed last parameter is ignored, so messages this account sent from another device are
// accepted as well. That is how a delete made there reaches this device.
bool TovraOneToOneMgr::acceptsMessage(int convoType, int msgType, bool)
{
    if (convoType != TovraConvo::OneToOne)
        return false;
    // These are the type numbers the dispatcher uses, for example 4005 for its kDeleteRoom. Any
    // other type is declined and onRecv is not called for it.
    switch (msgType) {
    case 4005:
    case 4008:
    case 4009:
    case 4011:
    case 4012:
    case 4013:
        return true;
    default:
        return false;
    }
}

// ---- Creation -----------------------------------------------------------------------------------

void TovraOneToOneMgr::createOneToOne(const QString &member, int ttl, int bor)
{
    // Creation has two halves: this one finds the local user record and posts the validation, and
    // slotCreateOneToOneUserCheckComplete builds the conversation once the answer is in. An
    // unknown member ends it here, before any request.
    auto *user = static_cast<TovraUser *>(TovraDBAdapter::findUserByAliasHash(member));
    if (!user) {
        emit signalCreationFailure(tr("Error finding user record for %1").arg(member));
        return;
    }
    auto *check = new TovraUserValidateUpdate({ user }, true, true, true, 0);
    check->arguments.insert(kArgTtl, ttl);
    check->arguments.insert(kArgBor, bor);
    check->arguments.insert(kArgMember, member);
    // The handler is attached before the request is posted, so a quick completion cannot be
    // missed.
    deliverCompletion(
        check, this,
        [this](TovraUserValidateUpdate *done) { slotCreateOneToOneUserCheckComplete(done); },
        Qt::AutoConnection);
    if (!runtimePostRequest(check, false, 0)) {
        // Never posted: no completion will come, so the screen hears the failure now.
        delete check;
        emit signalCreationFailure(tr("Error verifying %1!").arg(member));
    }
}

void TovraOneToOneMgr::slotCreateOneToOneUserCheckComplete(TovraUserValidateUpdate *context)
{
    if (!context)
        return;
    // Scheduled first so that every return below frees the request. The object stays readable
    // until control is back in the event loop, which the reads that follow depend on.
    context->deleteLater();
    const QString member = context->getArgument(kArgMember).toString();
    // A success without a result names nobody: the server confirmed no one.
    if (!context->succeeded() || context->results.isEmpty()) {
        emit signalCreationFailure(tr("Error verifying %1!").arg(member));
        return;
    }
    // Only one user was put into the request, so the first result is the one that matters. A
    // non-zero code is a failure even though the request itself succeeded; 51 gets its own text,
    // and a result without a user falls back to the member string.
    const TovraUserValidationResult *result = context->results.first();
    if (result->code != 0) {
        const QString name = result->user ? result->user->getUserName() : member;
        emit signalCreationFailure(result->code == kCodeUpgradeNeeded
                ? tr("%1 needs to upgrade their Tovra Lumo app for you to communicate with them.")
                      .arg(name)
                : tr("Error verifying %1").arg(name));
        return;
    }
    // The ttl and bor given to createOneToOne come back out of the request here; the conversation
    // is not touched before the server has confirmed the member.
    TovraConvoFind finder(true, context->getArgument(kArgTtl).toInt(),
        context->getArgument(kArgBor).toInt(), QString(), TovraConvo::OneToOne);
    finder.addPendingUser(member);
    TovraConvo *convo = finder.findOrCreateConvo();
    if (!convo) {
        emit signalCreationFailure(tr("CREATE ONE-TO-ONE: Error, could not create convo."));
        return;
    }
    convo->createdBy = TovraUser::getSelfUser();
    // Stored as display text, for example "Mon, Jan 5, 2026" with English names, so it is not
    // meant to be sorted or compared.
    convo->createdDate = QDate::currentDate().toString(QStringLiteral("ddd, MMM d, yyyy"));
    convo->dirty = true;
    convo->Save();
    TovraConvo::getConvoList()->emitChangedItem(convo);
    // The users are added before oneToOneCreated is emitted, so a receiver that opens the
    // conversation by its id finds them in it.
    for (TovraUser *user : finder.pendingUserList())
        convo->addUser(user);
    emit oneToOneCreated(convo->vGroupId());
}

// ---- Deletion -----------------------------------------------------------------------------------

void TovraOneToOneMgr::deleteOneToOneStart(const QString &vGroupID)
{
    // The id is resolved to a conversation and its type picks the way out; an unknown id is
    // ignored without a signal.
    TovraConvo *convo = TovraConvo::findConvo(vGroupID);
    if (!convo)
        return;
    switch (convo->convoType) {
    case TovraConvo::OneToOne:
        deleteOneToOneStart(convo);
        break;
    case TovraConvo::Group:
        // A group that still has users is left, while one without any is deleted, as nobody
        // remains to be told. Without a room manager nothing happens.
        if (TovraSecureRoomMgr *rooms = runtimeSecureRoomMgr()) {
            if (convo->users().isEmpty())
                rooms->deleteSecureRoomStart(convo);
            else
                rooms->leaveSecureRoomStart(vGroupID);
        }
        break;
    default:
        break; // rooms are deleted through the room manager
    }
}

void TovraOneToOneMgr::deleteOneToOneStart(TovraConvo *convo)
{
    if (!convo)
        return;
    TovraGroupControlDeleteSecureRoom message(convo);
    // Checked before anything is serialised or allocated, so this failure has only the signal to
    // send and nothing to free.
    if (!message.isValid()) {
        emit signalError(tr("DELETE ONE-TO-ONE: Failed\n Invalid control message"));
        return;
    }
    const QByteArray body = message.serialize();
    if (body.isEmpty())
        return;
    // Only this account's other devices hear of it: the peer keeps the conversation.
    auto *context = new TovraSendContext(TovraControlMessage::messageTypeOf(message.ctlMsgType()),
        convo, body, QList<TovraUser *> { TovraUser::getSelfUser() });
    // The id is stored instead of the pointer, because the conversation may be gone by the time
    // the send completes; onRecvDeleteOneToOne looks it up again.
    context->arguments.insert(kArgConvoId, convo->vGroupId());
    // Queued, so the completion runs from this object's own event loop and not inside the sender's
    // call.
    connect(context, &TovraSendContext::signalRequestCompleted, this,
        &TovraOneToOneMgr::deleteOneToOneDone, Qt::QueuedConnection);
    // False means the context was not taken over and no completion will follow, so it is deleted
    // here. The conversation stays, since nothing was sent.
    if (!runtimeSendMessage(context, false)) {
        qCWarning(lcControl) << "DELETE ONE-TO-ONE: no message service, nothing sent";
        delete context;
    }
}

void TovraOneToOneMgr::deleteOneToOneDone(TovraSendContext *context)
{
    if (!context)
        return;
    // Freed on both outcomes; deletion is deferred, so the error string and the arguments can
    // still be read below.
    context->deleteLater();
    if (!context->succeeded()) {
        emit signalError(tr("DELETE ONE-TO-ONE: Failed\n%1").arg(context->errorString()));
        return;
    }
    // The local copy goes only after a successful send. Deleting earlier would leave the account's
    // other devices with a conversation this one no longer has whenever the send failed.
    onRecvDeleteOneToOne(context->getArgument(kArgConvoId).toString(), true);
}

// Shared end of both ways to delete: deleteOneToOneDone passes true for this device's own request,
// and onRecv passes false for one made elsewhere.
void TovraOneToOneMgr::onRecvDeleteOneToOne(const QString &vGroupID, bool byThisDevice)
{
    // A conversation that is already gone ends the call here, so a repeated delete starts no
    // further backup.
    TovraConvo *convo = TovraConvo::findConvo(vGroupID);
    if (!convo)
        return;
    // The dispatcher may have suspended the announcements; the removal must be heard.
    convo->notifyEnabled = true;
    convo->deleteFromDatabase(5, byThisDevice);
    // The list owned it; receivers of its removal may still hold it.
    convo->reap();
    // Set before the backup is posted, so the need for one stays on record even when the request
    // is refused.
    TovraConvo::convoBackupNeeded = true;
    auto *backup = new TovraConvoBackupContext;
    if (!runtimePostRequest(backup, true, 0))
        delete backup; // refused: still ours
}

void TovraOneToOneMgr::slotClearVerifState(const QString &vGroupID)
{
    TovraConvo *convo = TovraConvo::findConvo(vGroupID);
    // Limited to one-to-one conversations; the id of a room, a group or an unknown conversation
    // changes nothing.
    if (convo && convo->convoType == TovraConvo::OneToOne)
        convo->setKeyVerState(0);
}

// ---- Receiving ----------------------------------------------------------------------------------

bool TovraOneToOneMgr::onRecv(TovraMessage *message)
{
    // Null and messages of other classes return true, because false would make the dispatcher log
    // a failure for something that is merely not handled here.
    if (!message)
        return true;
    if (messageClassOf(message) != TovraMessage::ClassControl)
        return true;
    // Owns the decoded control message until the function returns. The typed pointers in the cases
    // below only borrow it and must not outlive the call.
    std::unique_ptr<TovraControlMessage> control;
    if (const MessageBody *body = message->messageBody())
        control.reset(TovraControlMessage::fromMessageBody(*body, message->vGroupID));
    // Reached both when the message has no body and when the body could not be turned into a
    // control message.
    if (!control) {
        qCWarning(lcControl,
            "ALLOCATION FAILURE: Failed to create control message, aborting processing.");
        return false;
    }
    // The static casts below are unchecked and rely on ctlMsgType naming the concrete class, so a
    // new case must pair its type with the class that is built for it.
    switch (control->ctlMsgType()) {
    case TovraCtlMsg::kDeleteRoom:
        // Runs inside the dispatcher, which has switched notifications off for this same
        // conversation and tests its deleted flag once the subscribers return.
        onRecvDeleteOneToOne(message->vGroupID, false);
        break;
    case TovraCtlMsg::kRecallDeleteMessage: {
        const auto *remove = static_cast<TovraGroupControlDeleteMessage *>(control.get());
        // The result is not passed on: a removal that was turned down or found no message still
        // counts as handled, and onRecv returns true.
        onRecvDeleteMessage(
            message->getSenderUser(), remove->vGroupID(), remove->msgID(), remove->isRecallMsg());
        break;
    }
    case TovraCtlMsg::kMessageAttributes: {
        const auto *attributes = static_cast<TovraGroupControlMessageAttributes *>(control.get());
        // As with removals, the result is dropped, so starring that finds only some of the listed
        // messages is not reported as a failure.
        onRecvMessageAttributes(
            message->getSenderUser(), attributes->vGroupID(), attributes->attributes());
        break;
    }
    default:
        break;
    }
    return true;
}

} // namespace TovraCore
