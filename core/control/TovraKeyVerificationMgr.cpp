// Identity-key verification: the messages this account sends and receives, the fetch of the peer's
// video and record, and the word phrases of signing keys.

#include "core/control/TovraKeyVerificationMgr.h"

#include "core/api/TovraComposeCtx.h"
#include "core/api/TovraRequestCompletion.h"
#include "core/api/TovraSendContext.h"
#include "core/api/TovraSession.h"
#include "core/api/TovraSessionRequests.h"
#include "core/api/TovraSessionVerify.h"
#include "core/api/TovraUserValidation.h"
#include "core/api/TovraVerifyContexts.h"
#include "core/control/TovraControlLog.h"
#include "core/control/TovraKeyVerificationMessage.h"
#include "core/control/TovraMsgSubscriberMgr.h"
#include "core/control/TovraSecureRoomMgr.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraConvoMember.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraMessage.h"
#include "core/model/TovraOutbox.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/store/TovraConvoList.h"
#include "proto/MessageBody.pb.h"
#include "proto/WireCodec.h"

#include <QDateTime>
#include <QLocale>
#include <QThread>

#include <memory>

// The word lists are a resource of this static library: it must be registered before the first
// lookup, and Q_INIT_RESOURCE works only outside a namespace.
static void initWordListResources()
{
    Q_INIT_RESOURCE(tovra_wordlists);
}

namespace TovraCore {

namespace {

// Request arguments.
constexpr int kArgConvoId = 1;
// Stored on the send context by sendKeyVerificationMessage and read back in keyVerificationDone;
// both sides must use the same number.
constexpr int kArgDisplayText = 4;

const char *const kWordList1 = ":/etc/wordlist.txt";
const char *const kWordList2 = ":/etc/wordlist.2.txt";

// Uses the conversation already linked to the message and otherwise searches by group id. The
// result can be null, which onlyMember accepts, so callers need just the one check on the peer.
TovraConvo *convoOf(TovraMessage *message)
{
    return message->convo ? message->convo : TovraConvo::findConvo(message->vGroupID);
}

// The peer of a one-to-one conversation: its only member; null for any other member count.
TovraUser *onlyMember(const TovraConvo *convo)
{
    if (!convo)
        return nullptr;
    const QList<TovraUser *> users = convo->users();
    return users.size() == 1 ? users.first() : nullptr;
}

// Records which message the user may still answer, then saves and announces the conversation.
// acceptVerification reads this value to choose its reply: KindRequest (1) or KindAccept (2)
// leaves something to answer, while KindUnrecognised (0) closes the exchange.
void setLastMsgType(TovraConvo *convo, qint32 kind)
{
    convo->keyVerLastMsgType = kind;
    convo->dirty = true;
    convo->Save();
    TovraConvo::getConvoList()->emitChangedItem(convo);
}

// Prefers the display name and falls back to the user name. A missing user gives an empty string,
// so the texts built around it still work without a sender.
QString nameOf(TovraUser *user)
{
    if (!user)
        return QString();
    const QString name = user->getDisplayName(true);
    return name.isEmpty() ? user->getUserName() : name;
}

// The parsed body of a stored message; messages read back from the database carry only the bytes.
std::unique_ptr<TovraKeyVerificationMessage> decode(const TovraMessage *message)
{
    // An already parsed body is used as it is; the stored bytes are parsed only when there is
    // none. Empty bytes, bytes that do not parse and a body without a verification message all end
    // in null, so callers must test the result.
    if (const MessageBody *body = message->messageBody())
        return std::unique_ptr<TovraKeyVerificationMessage>(
            TovraKeyVerificationMessage::fromMessageBody(*body));
    MessageBody body;
    if (message->bodyData.isEmpty() || !TovraWire::fromByteArray(message->bodyData, &body))
        return nullptr;
    return std::unique_ptr<TovraKeyVerificationMessage>(
        TovraKeyVerificationMessage::fromMessageBody(body));
}

} // namespace

TovraKeyVerificationMgr::TovraKeyVerificationMgr(QObject *parent)
    : TovraMsgSubscriber(parent)
{
    initWordListResources();
    // These pointer types travel as arguments of completion signals. Qt must know them as meta
    // types before it can store them in a queued call.
    qRegisterMetaType<TovraSendContext *>();
    qRegisterMetaType<TovraUserValidateSearch *>();
    qRegisterMetaType<TovraVerificationDataGetContext *>();
    qCDebug(lcControl, "KEY VERIFICATION MANAGER: Started.");
}

TovraKeyVerificationMgr::~TovraKeyVerificationMgr()
{
    qCDebug(lcControl, "KEY VERIFICATION MANAGER: Shutdown.");
}

// Conversation type and sender are ignored on purpose of routing: messages from the peer and from
// this account's other devices both arrive, and onRecv separates them.
bool TovraKeyVerificationMgr::acceptsMessage(int, int msgType, bool)
{
    return msgType == TovraMessage::TypeKeyVerification;
}

// ---- Sending ------------------------------------------------------------------------------------

bool TovraKeyVerificationMgr::sendKeyVerificationMessage(
    int kind, TovraConvo *convo, const QByteArray &peerKey)
{
    // Builds one message of the given kind and hands it to the message service. True means the
    // service took it, not that it was delivered; the outcome arrives later in
    // keyVerificationDone. The conversation's state is left to the callers.
    if (!convo)
        return false;
    TovraKeyVerificationMessage message(kind, QString());
    // In an accept or complete this is the peer's key as this account knows it. The receiving side
    // compares it with its own signing key and refuses the answer when they differ.
    if (!peerKey.isEmpty())
        message.verifiedKey = peerKey;
    QList<TovraUser *> recipients; // every member and this account's devices
    QString text;
    switch (kind) {
    case TovraKeyVerificationMessage::KindRequest:
    case TovraKeyVerificationMessage::KindAccept: {
        // A request or accept is useless without both values: the receiver needs the key to fetch
        // the video and the hash to check it, and fetchPeerVideo refuses when either is empty. So
        // nothing is sent.
        const QByteArray key = tovraContextVerifyDataKey();
        const QString hash = tovraContextVerifyDataHash();
        if (key.isEmpty() || hash.isEmpty()) {
            qCWarning(lcControl, "Key Verification cannot get Info Key or Hash!");
            return false;
        }
        message.setKey(key);
        message.videoHash = hash;
        text = kind == TovraKeyVerificationMessage::KindRequest
            ? tr("You sent an identity verification request")
            : tr("You accepted an identity verification request");
        break;
    }
    case TovraKeyVerificationMessage::KindComplete:
        text = tr("Identity verification completed successfully");
        break;
    case TovraKeyVerificationMessage::KindDecline:
        text = tr("You declined an identity verification request");
        break;
    case TovraKeyVerificationMessage::KindNotNow: {
        TovraUser *peer = onlyMember(convo);
        if (!peer)
            return false;
        // Replaces whatever peerKey put there, so a "not now" names the key from the peer's
        // record. The user id goes with it because the message is addressed to this account and
        // not to the peer.
        message.verifiedKey = peer->signingKey();
        message.postponedIDHash = peer->userId();
        // "Not now" is this account's business: only its other devices hear of it.
        recipients = { TovraUser::getSelfUser() };
        text = tr("Not now sent for verification request");
        break;
    }
    default:
        return false;
    }
    const QByteArray body = message.serialize(convo);
    if (body.isEmpty())
        return false;
    auto *context
        = new TovraSendContext(TovraMessage::TypeKeyVerification, convo, body, recipients);
    context->arguments.insert(kArgDisplayText, text);
    // Connected before the send is handed over, so a fast completion cannot be missed. The queued
    // connection runs the slot on this manager's thread, whichever thread emits the signal.
    connect(context, &TovraSendContext::signalRequestCompleted, this,
        &TovraKeyVerificationMgr::keyVerificationDone, Qt::QueuedConnection);
    if (!runtimeSendMessage(context, false)) {
        // Never handed over: no completion will come.
        qCWarning(lcControl, "KEY VERIFICATION: no message service, nothing sent");
        delete context;
        return false;
    }
    return true;
}

void TovraKeyVerificationMgr::keyVerificationDone(TovraSendContext *context)
{
    if (!context)
        return;
    if (!context->succeeded())
        qCDebug(lcControl).noquote() << "KEY VERIFICATION: send failed:" << context->errorString();
    // The text chosen at send time becomes the body text of the outgoing message only after
    // success. Both the compose step and its outbox message may be absent, in which case there is
    // nothing to label.
    if (context->succeeded() && context->compose) {
        if (TovraOutbox *outbox = context->compose->outbox())
            outbox->setBodyText(context->getArgument(kArgDisplayText).toString(), true, true);
    }
    // Deletion waits for the event loop, so the context outlives this slot and the signal below.
    // This is the end of its life after a send the service accepted; a refused one was deleted in
    // sendKeyVerificationMessage.
    context->deleteLater();
    emit signalRequestCompleted();
}

// Starts the exchange. Between two accounts the kinds run like this: A sends request (1), B
// answers with accept (2), A approves with complete (3). Each side's acceptVerification picks the
// next kind from the last one received.
bool TovraKeyVerificationMgr::requestVerification(TovraConvo *convo)
{
    TovraUser *peer = onlyMember(convo);
    if (!peer)
        return false;
    if (peer->Verified != TovraUser::kUnknown)
        peer->setUnverified();
    // Clears any older request or accept before sending, so acceptVerification cannot answer a
    // message from an earlier round while this one is open.
    setLastMsgType(convo, TovraKeyVerificationMessage::KindUnrecognised);
    if (!sendKeyVerificationMessage(TovraKeyVerificationMessage::KindRequest, convo, QByteArray()))
        return false;
    if (peer->Verified != TovraUser::kUnknown)
        peer->setUnverified();
    // Set only after the service took the message, so a refused send does not show as a pending
    // request.
    convo->setKeyVerState(keyVerStateRequestSent);
    return true;
}

// One method serves both answers. With a stored last type of 1 it sends kind 2, with 2 it sends
// kind 3, and with 0, 3 or 4 there is nothing to accept and it returns false without sending.
bool TovraKeyVerificationMgr::acceptVerification(TovraConvo *convo)
{
    TovraUser *peer = onlyMember(convo);
    if (!peer)
        return false;
    int kind = 0;
    switch (convo->keyVerLastMsgType) {
    case TovraKeyVerificationMessage::KindRequest:
        kind = TovraKeyVerificationMessage::KindAccept; // answers the peer's request
        break;
    case TovraKeyVerificationMessage::KindAccept:
        kind = TovraKeyVerificationMessage::KindComplete; // approves the peer's video
        break;
    default:
        return false;
    }
    // The send comes before the state changes. If the service refuses it, the last message type is
    // still stored, so the user can accept again, and the peer is not marked verified without an
    // answer on its way.
    if (!sendKeyVerificationMessage(kind, convo, peer->signingKey()))
        return false;
    convo->setKeyVerState(keyVerStateDone);
    // Closes the exchange: a second accept finds type 0 and returns false instead of sending the
    // same answer twice.
    setLastMsgType(convo, TovraKeyVerificationMessage::KindUnrecognised);
    peer->setVerifiedState(true);
    if (kind == TovraKeyVerificationMessage::KindComplete)
        peer->setAppsVerified();
    // Runs after the peer is marked verified, because the rooms are to receive the key this user
    // has just approved.
    updateRoomSigningKeys(peer);
    return true;
}

// The local decision is applied first and stays even if the message cannot be sent. The return
// value therefore speaks only of the handover, not of the conversation's state.
bool TovraKeyVerificationMgr::declineVerification(TovraConvo *convo)
{
    TovraUser *peer = onlyMember(convo);
    if (!peer)
        return false;
    setLastMsgType(convo, TovraKeyVerificationMessage::KindUnrecognised);
    convo->setKeyVerState(keyVerStateDeclined);
    peer->resetVerification(); // nothing when already unknown
    return sendKeyVerificationMessage(
        TovraKeyVerificationMessage::KindDecline, convo, QByteArray());
}

// Closes the request without telling the peer: KindNotNow is addressed to this account alone, so
// its other devices can drop the request too. As with a decline, the local state changes before
// the send and does not depend on it.
bool TovraKeyVerificationMgr::postponeVerification(TovraConvo *convo)
{
    TovraUser *peer = onlyMember(convo);
    if (!peer)
        return false;
    setLastMsgType(convo, TovraKeyVerificationMessage::KindUnrecognised);
    convo->setKeyVerState(keyVerStateDone);
    // Only a peer with no verification state yet becomes unverified. A peer who already has
    // another state keeps it, since putting off a request says nothing about the key.
    if (peer->Verified == TovraUser::kUnknown)
        peer->setUnverified();
    return sendKeyVerificationMessage(
        TovraKeyVerificationMessage::KindNotNow, convo, peer->signingKey());
}

// ---- Receiving ----------------------------------------------------------------------------------

bool TovraKeyVerificationMgr::onRecv(TovraMessage *message)
{
    // False means the message is not of this type. The class is checked next: a message whose
    // class resolves to something else is reported as handled, but changes no verification state.
    if (!message || message->type != TovraMessage::TypeKeyVerification)
        return false;
    if (TovraMsgSubscriber::messageClassOf(message) != TovraMessage::ClassKeyVerification)
        return true;
    return isSentBySelf(message) ? onRecvFromOwnDevice(message) : onRecvFromPeer(message);
}

// Applies a message from the other user. Texts and states change first, then the kind is stored
// for acceptVerification, and a request or accept finally starts the video fetch. It works on the
// commit worker's thread, so the objects made for the fetch are moved to the manager's thread.
bool TovraKeyVerificationMgr::onRecvFromPeer(TovraMessage *message)
{
    TovraConvo *convo = convoOf(message);
    TovraUser *peer = onlyMember(convo);
    if (!peer)
        return false;
    const std::unique_ptr<TovraKeyVerificationMessage> received = decode(message);
    if (!received) {
        qCWarning(lcControl,
            "ALLOCATION FAILURE: Failed to create key verification message, aborting processing.");
        return false;
    }
    const QString name = nameOf(message->getSenderUser());
    const int kind = received->messageKind();
    // An answer names this account's signing key as the peer saw it; another key (or none) means
    // the peer verified someone else's key.
    const bool answerNamesOurKey = received->verifiedKey == tovraUserSigningKey();
    // Set for request and accept, the two kinds that bring a video to look at. Decline and
    // complete end the exchange and need no fetch.
    bool fetch = false;
    switch (kind) {
    case TovraKeyVerificationMessage::KindRequest:
        peer->setVerificationPending();
        message->setBodyText(tr("Identity verification request received from ") + name, true, true);
        fetch = true;
        break;
    case TovraKeyVerificationMessage::KindAccept:
        message->setBodyText(name + tr(" has approved your verification video"), true, true);
        // The mismatch path returns before setLastMsgType below. Otherwise KindAccept would
        // overwrite the reset made in keyMismatch and the user could still approve this answer. It
        // returns true because the message has been dealt with.
        if (!answerNamesOurKey) {
            keyMismatch(convo, peer);
            return true;
        }
        fetch = true;
        break;
    case TovraKeyVerificationMessage::KindDecline:
        message->setBodyText(name + tr(" has declined your verification video"), true, true);
        convo->setKeyVerState(keyVerStateDeclined);
        // An unknown peer stays unknown; a decline only lowers a state that was already set.
        if (peer->Verified != TovraUser::kUnknown)
            peer->setUnverified();
        break;
    case TovraKeyVerificationMessage::KindComplete:
        message->setBodyText(tr("Identity verification completed successfully"), true, true);
        // Same rule as for an accept: a completion that names another key must not move the
        // conversation to done.
        if (!answerNamesOurKey) {
            keyMismatch(convo, peer);
            return true;
        }
        convo->setKeyVerState(keyVerStateDone);
        break;
    default:
        // A "not now" is never meant for the peer; an unrecognised message changes nothing.
        return false;
    }
    // Stored before the fetch begins, so the answer acceptVerification will give is settled by the
    // time the completions move the state to review.
    setLastMsgType(convo, kind);
    // Fails when the message lacks key or hash, or when the request service does not take the
    // fetch. No completion will follow in those cases, so the error state has to be set here.
    if (fetch && !fetchPeerVideo(convo, peer, received->key(), received->videoHash)) {
        convo->setKeyVerState(keyVerStateError);
        return false;
    }
    return true;
}

// First of two chained requests. The video fetch ends in slotVideoUploadDone, which looks up the
// peer's record; that ends in slotUserValidationDone, which opens the review. The state goes from
// 7 (GetUserInfo) to 3 (ReviewVideo), or to 6 (Error). True means only that the fetch was posted.
bool TovraKeyVerificationMgr::fetchPeerVideo(
    TovraConvo *convo, TovraUser *peer, const QByteArray &key, const QString &videoHash)
{
    // Without the hash the video that comes cannot be told from another one.
    if (key.isEmpty() || videoHash.isEmpty())
        return false;
    // Must be set before the request is posted: both completions go on only while the conversation
    // is in this state, and a quick one would otherwise be dropped as late.
    convo->setKeyVerState(keyVerStateGetUserInfo);
    auto *context = new TovraVerificationDataGetContext(peer->userId(), key, true);
    context->expectedHash = videoHash;
    // The id is kept rather than the pointer, so the completion looks the conversation up again
    // and stops if it is no longer there.
    context->arguments.insert(kArgConvoId, convo->vGroupId());
    // Made on the commit worker's thread; its completion and deletion belong to this manager's.
    context->moveToThread(thread());
    deliverCompletion(context, this,
        [this](TovraVerificationDataGetContext *done) { slotVideoUploadDone(done); });
    // After the move the context belongs to the manager's thread, which may not be the current
    // one. It is therefore released through that thread's event loop instead of being deleted
    // directly.
    if (!runtimePostRequest(context, false, 0)) {
        context->deleteLater();
        return false;
    }
    return true;
}

// Mirrors on this device what the user did on another one, so that both show the same state.
// Nothing is sent in reply.
bool TovraKeyVerificationMgr::onRecvFromOwnDevice(TovraMessage *message)
{
    TovraConvo *convo = message->convo;
    // The other device may have written in a conversation this one does not have yet. It is then
    // created from the message, with the recipients listed in the message as members.
    if (!convo) {
        const QString vGroupID = message->vGroupID;
        bool created = false;
        convo = TovraConvo::findOrCreate(vGroupID, [&] {
            created = true;
            const QList<TovraUser *> members = message->isInbox()
                ? static_cast<TovraInbox *>(message)->groupUsers
                : QList<TovraUser *>();
            return new TovraConvo(vGroupID, nullptr, members,
                TovraMsgSubscriberMgr::convoTypeFromVGroupId(vGroupID), true);
        });
        // The flag is set inside the factory, which runs only when a conversation has to be made.
        // An existing one keeps its creator and is not saved again here.
        if (created) {
            convo->takeCreatorFrom(message);
            convo->Save();
        }
    }
    // Also stops a conversation just created from a message with no recipient or several: without
    // exactly one member there is no peer to verify.
    TovraUser *peer = onlyMember(convo);
    if (!peer)
        return false;
    const std::unique_ptr<TovraKeyVerificationMessage> sent = decode(message);
    if (!sent) {
        qCWarning(lcControl,
            "ALLOCATION FAILURE: Failed to create key verification message, aborting processing.");
        return false;
    }
    switch (sent->messageKind()) {
    case TovraKeyVerificationMessage::KindRequest:
        peer->setVerificationPending();
        convo->setKeyVerState(keyVerStateRequestSent);
        message->setBodyText(
            tr("Identity verification request received from ") + nameOf(message->getSenderUser()),
            true, true);
        break;
    case TovraKeyVerificationMessage::KindAccept:
    case TovraKeyVerificationMessage::KindComplete:
        // The other device approved the peer's key as it knew it: only that key is verified.
        if (sent->verifiedKey != peer->signingKey()) {
            // Leaves the switch without reaching the lines below, so a key approved elsewhere does
            // not verify the different key this device holds.
            keyMismatch(convo, peer);
            break;
        }
        convo->setKeyVerState(keyVerStateDone);
        setLastMsgType(convo, TovraKeyVerificationMessage::KindUnrecognised);
        peer->setVerifiedState(false);
        // Refreshes the peer's record after marking it. The group id is empty because this lookup
        // belongs to no fetch: its completion updates the users found and leaves the conversation
        // state alone.
        lookUpUser(peer, QString(), true);
        break;
    case TovraKeyVerificationMessage::KindDecline:
        setLastMsgType(convo, TovraKeyVerificationMessage::KindUnrecognised);
        convo->setKeyVerState(keyVerStateDeclined);
        if (peer->Verified != TovraUser::kUnknown)
            peer->setUnverified();
        break;
    case TovraKeyVerificationMessage::KindNotNow:
        convo->setKeyVerState(keyVerStateDone);
        setLastMsgType(convo, TovraKeyVerificationMessage::KindUnrecognised);
        // Same rule as in postponeVerification, so both devices end with the same state for the
        // peer.
        if (peer->Verified == TovraUser::kUnknown)
            peer->setUnverified();
        break;
    default:
        break;
    }
    return true;
}

// Used for both directions: a peer's answer that names a key other than ours, and an own device's
// approval of a key other than the one held here. State and last type both go back to 0, so there
// is nothing left to accept and a new request is needed.
void TovraKeyVerificationMgr::keyMismatch(TovraConvo *convo, TovraUser *peer)
{
    qCWarning(lcControl,
        "KEY VERIFICATION: the answer names another signing key; the peer is not verified.");
    setLastMsgType(convo, TovraKeyVerificationMessage::KindUnrecognised);
    convo->setKeyVerState(keyVerStateNone);
    peer->resetVerification();
}

// Serves two callers. With refreshValidity false it is the second step after the video fetch and
// carries the conversation id; with true it refreshes a peer approved on another device and has no
// conversation to report to.
void TovraKeyVerificationMgr::lookUpUser(
    TovraUser *user, const QString &vGroupID, bool refreshValidity)
{
    auto *search = new TovraUserValidateSearch(0, user->getUserName(), 0);
    if (!vGroupID.isEmpty())
        search->arguments.insert(kArgConvoId, vGroupID);
    // The caller may be on the commit worker's thread or already on the manager's. Qt lets an
    // object be moved away only from its current thread, so this happens here, before the search
    // is posted.
    if (search->thread() != thread())
        search->moveToThread(thread());
    if (refreshValidity)
        deliverCompletion(search, this,
            [this](TovraUserValidateSearch *done) { slotUpdateUserValidityDone(done); });
    else
        deliverCompletion(
            search, this, [this](TovraUserValidateSearch *done) { slotUserValidationDone(done); });
    if (!runtimePostRequest(search, false, 0)) {
        search->deleteLater();
        // Only the video path has a conversation waiting in the GetUserInfo state; without this it
        // would stay there, as no completion follows a refused post.
        if (!refreshValidity) {
            if (TovraConvo *convo = TovraConvo::findConvo(vGroupID))
                convo->setKeyVerState(keyVerStateError);
        }
    }
}

// ---- Completions --------------------------------------------------------------------------------

void TovraKeyVerificationMgr::slotVideoUploadDone(TovraVerificationDataGetContext *c)
{
    if (!c)
        return;
    // Placed ahead of the early returns so that each of them releases the context. The object
    // stays valid until control returns to the event loop, so reading it below is fine.
    c->deleteLater();
    const QString vGroupID = c->getArgument(kArgConvoId).toString();
    TovraConvo *convo = TovraConvo::findConvo(vGroupID);
    if (!convo)
        return;
    if (!c->succeeded()) {
        qCDebug(lcControl).noquote() << "KEY VERIFICATION: video fetch failed:" << c->errorText;
        convo->setKeyVerState(keyVerStateError);
        return;
    }
    if (convo->guiVerificationState != keyVerStateGetUserInfo)
        return; // a late completion: the user has moved on
    // Looked up again because the member list may have changed while the fetch was running.
    TovraUser *peer = onlyMember(convo);
    if (!peer) {
        convo->setKeyVerState(keyVerStateError);
        return;
    }
    // The video is here and the conversation still waits for it, so the second request starts; the
    // state stays at GetUserInfo until that one completes.
    lookUpUser(peer, vGroupID, false);
}

// Last step before the user is asked. The review opens only if the conversation still waits: when
// the user declined in the meantime, the state is 5 and a successful lookup leaves it so.
void TovraKeyVerificationMgr::slotUserValidationDone(TovraUserValidateSearch *context)
{
    if (!context)
        return;
    context->deleteLater();
    TovraConvo *convo = TovraConvo::findConvo(context->getArgument(kArgConvoId).toString());
    if (!convo)
        return;
    if (!context->succeeded())
        convo->setKeyVerState(keyVerStateError);
    else if (convo->guiVerificationState == keyVerStateGetUserInfo)
        convo->setKeyVerState(keyVerStateReviewVideo);
}

void TovraKeyVerificationMgr::slotUpdateUserValidityDone(TovraUserValidateSearch *context)
{
    if (!context)
        return;
    context->deleteLater();
    if (!context->succeeded())
        return;
    // qAsConst keeps the loop from detaching, and so copying, the shared Qt list. Entries without
    // a result or a user are skipped.
    for (const TovraUserValidationResult *result : qAsConst(context->results)) {
        if (!result || !result->user)
            continue;
        result->user->setVerifiedState(false);
        result->user->setAppsVerified();
    }
}

// ---- Rooms, keys and phrases --------------------------------------------------------------------

void TovraKeyVerificationMgr::updateRoomSigningKeys(TovraUser *user)
{
    TovraSecureRoomMgr *rooms = runtimeSecureRoomMgr();
    if (!rooms || !user)
        return;
    const QString name = user->getUserName();
    const QByteArray current = user->signingKey();
    for (TovraDBObject *item : TovraConvo::getConvoList()->getItems(true)) {
        // The list hands out base objects; the cast relies on the conversation list holding
        // nothing but conversations. Of these, only rooms this account moderates and the user
        // belongs to are kept.
        auto *convo = static_cast<TovraConvo *>(item);
        if (convo->convoType != TovraConvo::Room || !convo->masterOfRoom
            || !convo->findUserByName(name))
            continue;
        const TovraConvoMember *record = convo->findConvoUser(user);
        // A room that already records the current key is skipped, so no edit goes out where
        // nothing changed. The local record is updated just below, which makes a repeated call
        // skip the room as well.
        if (!record || record->userSigningKey() == current)
            continue;
        convo->setUserSigningKey(user, current);
        // The members receive the key this account has just verified.
        rooms->editSecureRoomStart(TovraSecureRoomMgr::kRoomMembers, convo->vGroupId(),
            user->userId(), QString(), 0, QString(), QString(), QStringList(), 0, false);
    }
}

// Walks the stored messages and keeps the key of the latest request or accept from the peer. With
// a request at time 100, an accept at 300 and a request at 200, the key from 300 is returned.
QByteArray TovraKeyVerificationMgr::getVideoEncryptionKey(TovraConvo *convo)
{
    if (!convo) {
        qCDebug(lcControl, "getVideoEncryptionKey convo is null");
        return {};
    }
    if (!onlyMember(convo))
        return {};
    QByteArray key;
    qint32 newest = 0;
    const QList<TovraDBObject *> items = convo->messageList.getItems(false);
    for (TovraDBObject *item : items) {
        auto *message = static_cast<TovraMessage *>(item);
        // Only the peer's messages carry the key of the peer's video.
        if (!message->isInbox()
            || TovraMsgSubscriber::messageClassOf(message) != TovraMessage::ClassKeyVerification)
            continue;
        const std::unique_ptr<TovraKeyVerificationMessage> decoded = decode(message);
        if (!decoded)
            continue;
        const int kind = decoded->messageKind();
        if (kind != TovraKeyVerificationMessage::KindRequest
            && kind != TovraKeyVerificationMessage::KindAccept)
            continue;
        // The comparison is strict: of two messages with the same timestamp the first one met
        // wins, and since newest starts at 0, a message without a positive timestamp is not
        // chosen.
        if (message->timestamp > newest) {
            newest = message->timestamp;
            key = decoded->key();
        }
    }
    // The loop leaves an entry only with continue, so this line is reached each time. A return
    // added inside the loop would skip the unlock.
    convo->messageList.unlock();
    return key;
}

QStringList TovraKeyVerificationMgr::wordList(const QByteArray &data, int set)
{
    const int wanted = set == 1 ? 1 : 2;
    if (!m_wordListLoaded || set != m_wordListSet) {
        // Cleared before loading, so that after a failure the next call tries again instead of
        // working with a list that did not load.
        m_wordListLoaded = false;
        const QString path = QString::fromLatin1(wanted == 1 ? kWordList1 : kWordList2);
        if (!tovraLoadWordList(path)) {
            qCWarning(lcControl, "Failed to initialize WordMonger!");
            return {};
        }
        m_wordListLoaded = true;
        m_wordListSet = wanted;
    }
    // The call takes no list argument and works with the one loaded last, which is why the right
    // list must be in place first.
    return tovraWordsFromData(data);
}

// An empty hash gives an empty phrase at once, without loading a word list.
QStringList TovraKeyVerificationMgr::userWords(TovraUser *user, int set)
{
    QByteArray hash;
    if (user) {
        int status = 0;
        hash = TovraUser::signingKeyHashFromCore(user, &status);
    } else {
        hash = tovraUserSigningKeyHash();
    }
    return hash.isEmpty() ? QStringList() : wordList(hash, set);
}

} // namespace TovraCore
