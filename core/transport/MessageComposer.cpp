/*
 * Turns typed text into a queued send and reports how it ended. send() checks the request, encodes
 * the body, hands a context to the message service and notes it in m_inFlight. The context's
 * completion signal later brings control to onSendCompleted, which removes that entry, emits the
 * outcome and either schedules the context for deletion or moves it to m_kept. Kept contexts stay
 * until the service signals logout or the composer is destroyed.
 */
#include "core/transport/MessageComposer.h"

#include "core/api/EnvironmentMgr.h"
#include "core/api/TovraComposeCtx.h"
#include "core/api/TovraSendContext.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraMessage.h"
#include "core/model/TovraOutbox.h"
#include "core/runtime/TovraActiveSession.h"
#include "core/transport/TovraMessageService.h"
#include "core/transport/TovraTransportLog.h"

#include <QDebug>
#include <QRegularExpression>

using TovraCore::TovraConvo;
using TovraCore::TovraMessage;

MessageComposer::MessageComposer(TovraMessageService *messages, QObject *parent)
    : QObject(parent)
    , m_messages(messages)
{
    // Queued signals need their argument types registered by name; the static initialiser does
    // this once, however many composers are made.
    static const bool registered = [] {
        qRegisterMetaType<MessageSendOutcome>("MessageSendOutcome");
        qRegisterMetaType<TovraSendContext *>("TovraSendContext*");
        return true;
    }();
    Q_UNUSED(registered)
    if (m_messages)
        connect(m_messages, &TovraMessageService::signalLogout, this,
            &MessageComposer::releaseKeptSends, Qt::QueuedConnection);
}

MessageComposer::~MessageComposer()
{
    // Sends still in flight belong to the send worker's road until they complete; those kept
    // have completed and are ours alone.
    for (const QPointer<TovraSendContext> &kept : qAsConst(m_kept))
        delete kept.data();
}

QString MessageComposer::statusText(MessageSendStatus status)
{
    switch (status) {
    case MessageSendStatus::TooLong:
        return tr("Message too long");
    case MessageSendStatus::NoSession:
        return tr("You are not signed in. The message was not sent.");
    case MessageSendStatus::NotMember:
        return tr("You are not a member of this conversation. The message was not sent.");
    case MessageSendStatus::NotQueued:
        return tr("The message could not be sent. Please try again.");
    // These statuses give an empty string; the text for Failed comes from the context's errorText
    // instead.
    case MessageSendStatus::Queued:
    case MessageSendStatus::Sent:
    case MessageSendStatus::Failed:
    case MessageSendStatus::Empty:
        break;
    }
    return QString();
}

QString MessageComposer::trimmedText(const QString &typed)
{
    // Only the end is trimmed: "  hi \n" becomes "  hi", and text of nothing but whitespace
    // becomes empty.
    static const QRegularExpression trailing(QStringLiteral("\\s+$"));
    QString text = typed;
    return text.remove(trailing);
}

MessageSendOutcome MessageComposer::refused(const QString &convoId, MessageSendStatus status)
{
    MessageSendOutcome outcome;
    outcome.status = status;
    outcome.convoId = convoId;
    outcome.text = statusText(status);
    return outcome;
}

MessageSendOutcome MessageComposer::send(const MessageComposeRequest &request)
{
    const QString text = trimmedText(request.text);
    // A blank text would arrive as an empty message.
    if (text.isEmpty())
        return refused(request.convoId, MessageSendStatus::Empty);
    // The limit is exclusive and applies after trimming: a text of exactly kMaxMessageSize is
    // refused. size() counts UTF-16 units, so a character outside the basic plane counts as two.
    if (text.size() >= EnvironmentMgr::kMaxMessageSize)
        return refused(request.convoId, MessageSendStatus::TooLong);
    // The encoding session is the core library's: without it nothing can be encrypted.
    if (!activeSessionContext())
        return refused(request.convoId, MessageSendStatus::NoSession);
    TovraConvo *convo = TovraConvo::findConvo(request.convoId);
    if (!convo)
        return refused(request.convoId, MessageSendStatus::NotMember);
    if (!m_messages)
        return refused(request.convoId, MessageSendStatus::NotQueued);

    const QByteArray body = TovraMessage::encodeTextBody(text, convo);
    if (body.isEmpty())
        return refused(request.convoId, MessageSendStatus::NotQueued);
    auto *context = new TovraSendContext(
        TovraMessage::TypeText, convo, body, QList<TovraCore::TovraUser *>());
    // Connected before queueing so that an early completion is not missed. Queued delivery lets
    // send() finish adding the m_inFlight entry before the slot runs on this same thread.
    connect(context, &TovraSendContext::signalRequestCompleted, this,
        &MessageComposer::onSendCompleted, Qt::QueuedConnection);
    // On refusal the context is still ours and has no m_inFlight entry yet, so it is deleted at
    // once.
    if (!m_messages->queueSend(context, false)) {
        delete context;
        return refused(request.convoId, MessageSendStatus::NotQueued);
    }
    MessageSendOutcome outcome;
    outcome.status = MessageSendStatus::Queued;
    outcome.convoId = request.convoId;
    // The same id comes back in sendCompleted, which lets the caller pair the final outcome with
    // this request.
    outcome.sendId = ++m_lastSendId;
    m_inFlight.append({ context, request.convoId, outcome.sendId });
    return outcome;
}

void MessageComposer::onSendCompleted(TovraSendContext *context)
{
    int index = -1;
    for (int i = 0; i < m_inFlight.size() && index < 0; ++i)
        index = m_inFlight.at(i).context == context ? i : -1;
    if (index < 0 || !context) {
        qCWarning(lcTransport, "MessageComposer: a completion of no send of ours");
        return;
    }
    // Taking the entry out means that a second completion of the same context finds no match and
    // is only logged.
    const InFlight sent = m_inFlight.takeAt(index);

    const TovraCore::TovraOutbox *record
        = context->hasOutbox() ? context->compose->outbox() : nullptr;
    MessageSendOutcome outcome;
    outcome.convoId = sent.convoId;
    outcome.sendId = sent.sendId;
    outcome.msgId = record ? record->msgID : QString();
    outcome.status = context->sendState == TovraSendContext::SendDone ? MessageSendStatus::Sent
                                                                      : MessageSendStatus::Failed;
    if (outcome.status == MessageSendStatus::Failed)
        outcome.text = context->errorText;

    // This test is separate from the outcome: a context whose outbox record is not in the Sent
    // state is kept even when sendState is SendDone. One without a record is not kept.
    if (record && record->state != TovraMessage::Sent)
        m_kept.append(context);
    else
        context->deleteLater();
    // The outcome holds its own strings, so receivers need not touch the context, which may
    // already be due for deletion.
    emit sendCompleted(outcome);
}

void MessageComposer::releaseKeptSends()
{
    for (const QPointer<TovraSendContext> &kept : qAsConst(m_kept)) {
        // A QPointer turns null if its context was destroyed elsewhere, so such entries are
        // skipped.
        if (kept)
            kept->deleteLater();
    }
    m_kept.clear();
}
