// Typed messages, their resending and removal, and the expiry policy of the conversations.
#include "app/MessageActions.h"

#include "app/SessionPolicy.h"
#include "app/TovraAppLog.h"
#include "app/tovraMain.h"
#include "core/api/EnvironmentMgr.h"
#include "core/api/TovraAccountContexts.h"
#include "core/api/TovraComposeCtx.h"
#include "core/api/TovraContactContexts.h"
#include "core/api/TovraNetworkContexts.h"
#include "core/api/TovraProfileJobContext.h"
#include "core/api/TovraSendContext.h"
#include "core/api/TovraSession.h"
#include "core/api/TovraVerifyContexts.h"
#include "core/control/TovraConvoFind.h"
#include "core/control/TovraKeyVerificationMgr.h"
#include "core/model/TovraContactMan.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraMessage.h"
#include "core/model/TovraOutbox.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/store/TovraError.h"
#include "core/store/TovraGlobalLists.h"
#include "core/transport/MessageComposer.h"
#include "ui/front/TovraFrontEnd.h"
#include "ui/models/ConvoItem.h"
#include "ui/models/ConvoModel.h"
#include "ui/models/DashboardData.h"
#include "ui/models/MessageItem.h"
#include "ui/models/MessageModel.h"

#include <QCoreApplication>

#include <memory>

namespace {

// Rooms and one-to-one conversations live in separate models, so a wrong isRoomMsg searches the
// wrong one and usually finds nothing. Null when the front end, the model or the item is missing.
ConvoItem *findConvoItem(TovraFrontEnd *frontEnd, bool isRoomMsg, const QString &convoId)
{
    if (!frontEnd)
        return nullptr;
    ConvoModel *model = isRoomMsg ? frontEnd->roomsConvoModel() : frontEnd->oneToOneConvoModel();
    return model ? model->findItem(convoId) : nullptr;
}

// Accepts a null item, so callers can chain it after a lookup; every missing link in the chain
// gives null.
TovraCore::TovraMessage *findMessage(ConvoItem *item, const QString &msgId)
{
    MessageModel *messages = item ? item->messageModel() : nullptr;
    MessageItem *found = messages ? messages->findItem(msgId) : nullptr;
    return found ? found->message() : nullptr;
}

} // namespace

// Hands the text to the composer and reports only trouble. Without a current conversation the text
// is dropped silently.
void MessageActions::slotMessageStart(const QString &inMsg, TovraCore::TovraConvo *currentConvo)
{
    MessageComposer *composer = runtimeMessageComposer();
    if (!currentConvo)
        return;
    const MessageSendOutcome outcome
        = composer ? composer->send({ currentConvo->vGroupID, inMsg }) : MessageSendOutcome();
    // NotQueued is shown as a connection error and takes precedence over any text in the outcome.
    // For other statuses a non-empty text is shown as the error.
    if (outcome.status == MessageSendStatus::NotQueued)
        m_main.showServerConnectionError();
    else if (!outcome.text.isEmpty())
        m_main.showError(outcome.text);
}

// The outcome itself is not used: a finished send is only the occasion to look for unverified
// contacts, and only when the environment requires transitive trust.
void MessageActions::slotMessageDone(MessageSendOutcome outcome)
{
    Q_UNUSED(outcome)
    EnvironmentMgr *environment = runtimeEnvironmentMgr();
    if (environment && environment->requireTransitiveTrust() && m_state.quickMain)
        m_state.quickMain->checkForUnverified();
}

// Resends each selected message that is in the SendError state, addressed only to the users named
// in its error records. One context is posted per message and is disposed of in slotResendDone, or
// here when posting fails.
void MessageActions::slotResendSelectedMessagesSlot(
    bool isRoomMsg, const QString &convoId, const QVariant &msgIds)
{
    // The connection is checked only when a dashboard exists; without one the resend goes ahead.
    if (m_state.quickMain && m_state.quickMain->dashboard()
        && !m_state.quickMain->dashboard()->isServerConnected()) {
        m_main.showServerConnectionError();
        return;
    }
    ConvoItem *item = findConvoItem(m_state.quickMain, isRoomMsg, convoId);
    if (!item) {
        qCWarning(lcApp, "ERROR: ConvoItem is null, cannot resend msg");
        return;
    }
    const QStringList ids = msgIds.toStringList();
    for (const QString &id : ids) {
        TovraCore::TovraMessage *message = findMessage(item, id);
        // The selection may mix states. Messages that did not fail are skipped, so they are not
        // sent twice.
        if (!message || message->state != TovraCore::TovraMessage::SendError)
            continue;
        QList<TovraCore::TovraUser *> recipients;
        // The list and its records are ours.
        const std::unique_ptr<QList<TovraCore::TovraError *>> errors(message->getErrors());
        // Copying the pointers turns a null result into an empty list, so the loop and the
        // clean-up below need no null check.
        const QList<TovraCore::TovraError *> failed
            = errors ? *errors : QList<TovraCore::TovraError *>();
        for (TovraCore::TovraError *error : failed) {
            TovraCore::TovraUser *user = TovraCore::TovraUser::findInList(error->userRef());
            // A user can have several error records: errors for A, B and A give the recipients A
            // and B. Records whose user is no longer listed are skipped.
            if (!user || recipients.contains(user))
                continue;
            qCInfo(lcApp).noquote()
                << QStringLiteral("tovraMain::slotResendSelectedMessagesSlot(), userref = ")
                    + user->getUserName();
            recipients.append(user);
        }
        // Must come after the loop, which still reads userRef from the records. The unique_ptr
        // frees only the list, not what it points to.
        qDeleteAll(failed);
        auto *send = new TovraSendContext(message, recipients);
        // Connected before posting, so that a quick completion is not missed. The queued
        // connection runs slotResendDone from the event loop, not inside the context's own emit.
        connect(send, &TovraSendContext::signalRequestCompleted, this,
            &MessageActions::slotResendDone, Qt::QueuedConnection);
        // A context that could not be posted is still owned here, so it is deleted at once.
        if (!runtimeSendMessage(send, false))
            delete send;
    }
}

// Ends the life of a context posted by slotResendSelectedMessagesSlot. deleteLater lets events
// already on their way to it be dealt with first.
void MessageActions::slotResendDone(TovraSendContext *ctx)
{
    if (ctx)
        ctx->deleteLater();
}

// Removes the selected messages one by one; ids without a message in the conversation are skipped.
void MessageActions::slotKillSelectedMessagesSlot(
    bool isRoomMsg, const QString &convoId, const QVariant &msgIds)
{
    const QStringList ids = msgIds.toStringList();
    qCInfo(lcApp).noquote() << QStringLiteral("in delete slot, list size=")
            + QString::number(ids.size());
    ConvoItem *item = findConvoItem(m_state.quickMain, isRoomMsg, convoId);
    if (!item)
        return;
    for (const QString &id : ids) {
        TovraCore::TovraMessage *message = findMessage(item, id);
        if (!message)
            continue;
        // A listed record belongs to its conversation; taken out of the list, to nobody. The row
        // still points at it until the removal reaches the model: reaped, never deleted here.
        TovraCore::TovraConvo *convo = message->convo;
        // The conversation, the id and the listed state are read before remove, because the check
        // afterwards depends on how things stood before it.
        const QString msgId = message->getMsgID();
        // Compares pointers, not just ids: another record with the same id does not count as this
        // one being listed.
        const bool listed = convo && convo->findMessage(msgId) == message;
        message->remove(true);
        // Reaps only a record that was listed and has now left the list. One that is still listed
        // belongs to its conversation, and one that was never listed was not released by this
        // removal.
        if (listed && convo->findMessage(msgId) != message)
            message->reap();
    }
    // Runs the events already queued before returning, so other slots can be entered from within
    // this call.
    QCoreApplication::processEvents();
}

// Brings the conversations in line with the environment's maximum message lifetimes. SessionPolicy
// decides on plain values what has to change; the front end then carries it out.
void MessageActions::applyMessageTTLSettings()
{
    EnvironmentMgr *environment = runtimeEnvironmentMgr();
    TovraConvoList *list = getConvoList();
    if (!environment || !list || !m_state.quickMain)
        return;
    // Values are collected first and changes applied later, so the list is not being walked while
    // the front end alters conversations.
    QVector<SessionPolicy::ConvoLifetime> convos;
    for (const QString &key : list->getKeys()) {
        auto *convo = dynamic_cast<TovraCore::TovraConvo *>(list->findItem(key));
        if (convo)
            convos.append({ convo->vGroupId(), convo->convoType, convo->destructTime, convo->bor });
    }
    // A limit that does not parse as a number is passed on as 0.
    const QVector<SessionPolicy::LifetimeChange> changes = SessionPolicy::lifetimeChanges(
        convos, environment->maxMessageTTL().toInt(), environment->maxMessageBOR().toInt());
    for (const SessionPolicy::LifetimeChange &change : changes) {
        qCInfo(lcApp).noquote() << (change.burnOnRead
                                           ? QStringLiteral(
                                               "ENVIRONMENT MANAGER: Changing BOR for VGROUPID:")
                                           : QStringLiteral(
                                               "ENVIRONMENT MANAGER: Changing TTL for VGROUPID:"))
                + change.vgroupId + QStringLiteral(" from ") + QString::number(change.from)
                + QStringLiteral(" to ") + QString::number(change.to);
        // Each change concerns one setting, so a conversation over both limits needs two entries.
        if (change.burnOnRead)
            m_state.quickMain->slotChangeBOR(change.vgroupId, change.to);
        else
            m_state.quickMain->slotChangeTTL(change.vgroupId, change.to);
    }
}
