// Sender validation on the switchboard thread: a message from a device the program does not know,
// or from a room member whose signing key changed, waits in the commit worker until the server has
// told the sender's current record.

#include "core/api/TovraUserValidation.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraConvoMember.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/transport/TovraSenderValidation.h"
#include "core/transport/TovraSwitchboardThread.h"
#include "core/transport/TovraTransportLog.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QWebSocket>

using TovraCore::TovraConvo;
using TovraCore::TovraInbox;
using TovraCore::TovraUser;

int TovraSwitchboardThread::fibonacci(int retry)
{
    int previous = 1;
    int current = 1;
    for (int n = 2; n <= retry; ++n) {
        const int next = previous + current;
        previous = current;
        current = next;
    }
    return current;
}

int TovraSwitchboardThread::senderValidationBackoff(int retry, int baseMs)
{
    const int fraction = int(QRandomGenerator::global()->bounded(100)) + 1; // 1 .. 100 %
    return int(qint64(fraction) * fibonacci(retry) * baseMs / 100);
}

bool TovraSwitchboardThread::signingKeyDiffers(TovraInbox *message, TovraUser *user)
{
    if (user->Verified == TovraUser::kUnknown)
        return false;
    TovraConvo *convo = message->convo ? message->convo : TovraConvo::findConvo(message->vGroupID);
    if (!convo || convo->convoType != TovraConvo::Room)
        return false;
    TovraCore::TovraConvoMember *member = convo->findConvoUser(user);
    if (!member)
        return false;
    int status = 0;
    const QByteArray current = TovraUser::signingKeyFromCore(user, &status);
    return member->userSigningKey() != current; // an unreadable current key counts as empty
}

void TovraSwitchboardThread::checkSenderValidation(TovraInbox *message)
{
    TovraUser *user = message->senderUser;
    if (!user)
        return; // not known at all: the commit worker deals with it
    const bool deviceUnknown = !message->senderApp;
    const bool keyMismatch = !deviceUnknown && signingKeyDiffers(message, user);
    if (!deviceUnknown && !keyMismatch)
        return;
    if (!m_pendingValidations.contains(message->senderUserID)) {
        ValidationTicket ticket;
        ticket.senderUserId = message->senderUserID;
        ticket.msgId = message->msgID;
        ticket.keyMismatch = keyMismatch;
        ticket.retry = 0;
        requestSenderValidation(user, ticket);
        m_pendingValidations.insert(message->senderUserID, message->senderAppID);
        message->validationIssuer = true;
    }
    message->needsValidation = true;
}

void TovraSwitchboardThread::requestSenderValidation(
    TovraUser *user, const ValidationTicket &ticket)
{
    auto *context = new TovraUserValidateUpdate({ user }, true, true, true, 0);
    ValidationTicket stamped = ticket;
    stamped.sessionStamp = m_sessionStamp;
    // What the commit worker reads of the finished validation, by value.
    TovraSenderValidation::setIssuer(context, ticket.msgId, ticket.keyMismatch);
    connect(context, &TovraUserValidateUpdate::signalRequestCompleted, this,
        &TovraSwitchboardThread::slotValidationComplete);
    const int delay
        = ticket.retry == 0 ? 0 : senderValidationBackoff(ticket.retry, m_timings.validationBaseMs);
    m_tickets.insert(context, stamped);
    if (!runtimePostRequest(context, false, delay)) {
        qCDebug(lcTransport, "SWITCHBOARD THREAD: sender validation could not be posted.");
        m_tickets.remove(context);
        context->deleteLater();
    }
}

void TovraSwitchboardThread::slotValidationComplete(TovraUserValidateUpdate *context)
{
    if (!context)
        return;
    const auto found = m_tickets.find(context);
    if (found == m_tickets.end())
        return; // not one of ours
    const ValidationTicket ticket = found.value();
    m_tickets.erase(found);

    if (m_state.load() != SB_LOGGED_IN || ticket.sessionStamp != m_sessionStamp
        || context->users.isEmpty() || !context->users.first()) {
        context->deleteLater();
        return;
    }
    const QString senderUserId = context->users.first()->userIdHash();

    if (!context->succeeded()) {
        const QString hostSleep = QCoreApplication::translate("TovraTaskThread", "Host Sleep");
        TovraUser *user = TovraUser::findInList(ticket.senderUserId);
        if (context->errorText == hostSleep) {
            flush(SyncOnFlushNoAck, false, QString());
        } else if (ticket.retry >= kMaxValidationRetry) {
            flush(SyncOnFlushNoAck, true, QStringLiteral("Validation Failure"));
        } else if (!user) {
            flush(SyncOnFlushNoAck, false, QString()); // nobody left to validate
        } else {
            ValidationTicket again = ticket;
            again.retry = ticket.retry + 1;
            requestSenderValidation(user, again);
        }
        context->deleteLater();
        return;
    }

    if (!m_pendingValidations.contains(senderUserId)) {
        context->deleteLater(); // purged by a flush meanwhile
        return;
    }
    m_pendingValidations.remove(senderUserId);
    // The context belongs to the commit worker from here.
    if (!runtimeCommitMessage(SyncOnSenderValidation, nullptr, context))
        context->deleteLater();
}

void TovraSwitchboardThread::releaseTickets()
{
    // Runs as this worker's thread finishes: an answer queued to the worker dies with it, and a
    // deleteLater here would wait for a loop that never runs again. The application's thread
    // frees them instead: an answered one at once, the others when their run ends (the task
    // service ends every run, at the latest when it goes).
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    for (auto it = m_tickets.cbegin(); it != m_tickets.cend(); ++it) {
        TovraUserValidateUpdate *context = it.key();
        context->moveToThread(app->thread());
        connect(context, &TovraUserValidateUpdate::signalRequestCompleted, context,
            &QObject::deleteLater);
        // Tested after the connection: a run that ends in between is caught by one or the other.
        if (context->isFinished())
            context->deleteLater();
    }
    m_tickets.clear();
}
