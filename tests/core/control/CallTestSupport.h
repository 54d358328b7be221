#pragma once

// The call manager against a message service that only records: every call message the manager
// hands over is kept with its conversation, body and delivery list, and the test decides how the
// send ends (success or failure), as the send worker would. Alice's session and database are real
// (World), so each send builds its outgoing record.
//
// The call set-up request needs a signed-in session object, which the loopback fixtures do not
// make (they hold the core library's session handles themselves): the task service is the
// program's, except that call set-ups are answered here as the relay's server answers them.

#include "FakeAudioVideoSession.h"
#include "core/api/TovraComposeCtx.h"
#include "core/api/TovraSendContext.h"
#include "core/api/TovraVerifyContexts.h"
#include "core/model/TovraOutbox.h"
#include "core/transport/TransportTestSupport.h"
#include "proto/MessageBody.pb.h"

#include <QCoreApplication>
#include <QPointer>
#include <QRandomGenerator>

#include <functional>
#include <memory>

namespace CallTest {

inline QByteArray serialized(const MessageBody &body)
{
    const std::string bytes = body.SerializeAsString();
    return QByteArray(bytes.data(), int(bytes.size()));
}

// A call start as a peer's client writes it.
inline QByteArray callStartBytes(const QString &eventId, const QString &inviteMsgId = QString(),
    qint64 version = 2, const QStringList &participants = {})
{
    MessageBody body;
    body.set_senderusername("bob");
    auto *start = body.mutable_callmessage()->mutable_startinfo();
    start->set_status(MessageBody_CallMessage_CallStatus_START);
    start->set_eventid(eventId.toStdString());
    start->set_meetingkey("stream-key-of-" + eventId.toStdString());
    start->set_hostip("https://meet.invalid/room/" + eventId.toStdString());
    for (const QString &p : participants)
        start->add_listofparticipants(p.toStdString());
    if (version > 0)
        start->set_version(quint64(version));
    if (!inviteMsgId.isEmpty())
        start->set_invitemsgid(inviteMsgId.toStdString());
    return serialized(body);
}

inline QByteArray summaryBytes(int status, const QString &msgId, qint64 duration = 0)
{
    MessageBody body;
    auto *summary = body.mutable_callmessage()->mutable_summary();
    summary->set_status(MessageBody_CallMessage_CallStatus(status));
    summary->set_msgid(msgId.toStdString());
    summary->set_callduration(quint64(duration));
    return serialized(body);
}

// What a call's start reported. The callbacks share the counts: a call still running at a test's
// clean-up may report after the test's own outcome went.
struct Outcome
{
    struct Counts
    {
        int succeeded = 0;
        int failed = 0;
    };
    std::shared_ptr<Counts> counts = std::make_shared<Counts>();
    int succeeded() const { return counts->succeeded; }
    int failed() const { return counts->failed; }
    std::function<void()> onSuccess()
    {
        return [c = counts] { ++c->succeeded; };
    }
    std::function<void()> onFailure()
    {
        return [c = counts] { ++c->failed; };
    }
};

// The session was stopped with the end of the call for everybody.
inline bool endedForAll(const FakeAudioVideoSession &session)
{
    for (const FakeAudioVideoSession::Call &call : session.callsNamed(QStringLiteral("stop")))
        if (call.endCall)
            return true;
    return false;
}

struct RecordedSend
{
    QPointer<TovraSendContext> context;
    QString vGroupID;
    QByteArray body;
    QStringList delivery; // user names; empty: the whole conversation
    std::function<void()> onSuccess;
    std::function<void()> onFailure;

    MessageBody parsed() const
    {
        MessageBody parsedBody;
        parsedBody.ParseFromArray(body.constData(), body.size());
        return parsedBody;
    }
    // 0 start, 1-3 summary status, 4 silent ring, 5 failed summary (wire status 4), -1 no call
    // message.
    int kind() const
    {
        const MessageBody b = parsed();
        if (!b.has_callmessage())
            return -1;
        const auto &call = b.callmessage();
        if (call.has_startinfo())
            return 0;
        if (call.has_summary()) {
            if (!call.summary().has_status())
                return 1;
            const int status = int(call.summary().status());
            return status == MessageBody_CallMessage_CallStatus_FAILED ? 5 : status;
        }
        return call.has_synccall() ? 4 : -1;
    }
    QString referencedMsgId() const
    {
        const MessageBody body = parsed();
        const auto &call = body.callmessage();
        if (call.has_summary())
            return QString::fromStdString(call.summary().msgid());
        if (call.has_synccall())
            return QString::fromStdString(call.synccall().msgid());
        return QString::fromStdString(call.startinfo().invitemsgid());
    }
    qint64 duration() const { return qint64(parsed().callmessage().summary().callduration()); }
    QString outboxId; // of the record the send built
    bool ended = false; // by complete()
};

class RecordingMessageApi : public TovraMessageApi
{
public:
    TovraMessageService *messageService() override { return nullptr; }
    bool login() override { return true; }
    bool logout(int) override { return true; }
    bool resetNetwork() override { return true; }
    bool messageCheck(int) override { return false; }
    bool commitMessage(int, TovraCore::TovraInbox *, TovraUserValidateUpdate *) override
    {
        return false;
    }
    int downloadMessages(const QList<TovraCore::TovraMessage *> &) override { return 0; }
    bool sendMessage(TovraSendContext *, bool) override { return false; }
    QPointer<TovraSendContext> sendCallControlMessage(TovraSendContext *context,
        const std::function<void()> &onSuccess, const std::function<void()> &onFailure) override
    {
        if (!context)
            return {};
        if (refuse)
            return {}; // not taken: the caller still owns it
        RecordedSend send;
        send.context = context;
        send.vGroupID = context->convo ? context->convo->vGroupID : QString();
        send.onSuccess = onSuccess;
        send.onFailure = onFailure;
        for (TovraCore::TovraUser *user : qAsConst(context->recipients))
            send.delivery.append(user ? user->getUserName() : QString());
        TovraCore::TovraOutbox *outbox = context->compose ? context->compose->outbox() : nullptr;
        send.body = outbox ? outbox->bodyData : QByteArray();
        send.outboxId = outbox ? outbox->getMsgID() : QString();
        sends.append(send);
        return context;
    }
    bool dispatchToSubscribers(TovraCore::TovraMessage *) override { return false; }

    // Ends the send as the program's message host does: the callback queued to this thread, the
    // context deleted once it has run.
    void complete(int index, bool success)
    {
        RecordedSend &send = sends[index];
        send.ended = true;
        const std::function<void()> callback = success ? send.onSuccess : send.onFailure;
        if (send.context) {
            send.context->sendState
                = success ? TovraSendContext::SendDone : TovraSendContext::SendFailed;
            if (!success)
                send.context->errorText = QStringLiteral("refused by the test");
        }
        const QPointer<TovraSendContext> ended = send.context;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [callback, ended] {
                if (callback)
                    callback();
                if (ended)
                    ended->deleteLater();
            },
            Qt::QueuedConnection);
    }
    // Forgets the sends, first letting go of those taken and never ended, as the send worker
    // does when it stops: nobody else owns them.
    void clear()
    {
        for (const RecordedSend &send : qAsConst(sends)) {
            if (!send.ended && send.context)
                delete send.context.data();
        }
        sends.clear();
    }
    QList<int> kinds() const
    {
        QList<int> result;
        for (const RecordedSend &send : sends)
            result.append(send.kind());
        return result;
    }

    QList<RecordedSend> sends;
    bool refuse = false; // the service takes nothing
};

// The program's task service; call set-ups get a fresh relay event (or a refusal) on the next turn
// of the event loop.
class InitCallTaskApi : public TovraTaskApi
{
public:
    explicit InitCallTaskApi(TovraTaskApi *inner)
        : m_inner(inner)
    { }
    TovraTaskService *taskService() override { return m_inner->taskService(); }
    void start() override { m_inner->start(); }
    bool postRequest(TovraRequestContext *context, bool deleteWhenDone, int delayMs) override
    {
        auto *call = qobject_cast<TovraInitCallContext *>(context);
        if (!call)
            return m_inner->postRequest(context, deleteWhenDone, delayMs);
        participants.append(call->userIds);
        QPointer<TovraInitCallContext> guard(call);
        const bool refused = refuse;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, refused] {
                if (!guard)
                    return;
                if (refused) {
                    guard->status = -1;
                    guard->errorText
                        = QStringLiteral("No calling information returned in response.");
                } else {
                    QByteArray event(16, Qt::Uninitialized);
                    for (char &byte : event)
                        byte = char(QRandomGenerator::global()->bounded(256));
                    guard->eventId = QString::fromLatin1(event.toHex());
                    guard->roomUri = QStringLiteral("https://meet.invalid/room/") + guard->eventId;
                    guard->status = 1;
                    guard->apiStatus = 0;
                }
                guard->emitCompleted();
            },
            Qt::QueuedConnection);
        return true;
    }
    bool postJob(TovraJobContext *job, bool deleteWhenDone) override
    {
        return m_inner->postJob(job, deleteWhenDone);
    }
    bool login() override { return m_inner->login(); }
    bool signalLogout() override { return m_inner->signalLogout(); }
    bool resetNetwork() override { return m_inner->resetNetwork(); }
    bool setContactBackupHold(bool hold) override { return m_inner->setContactBackupHold(hold); }
    bool setConvoBackupHold(bool hold) override { return m_inner->setConvoBackupHold(hold); }

    QList<QStringList> participants; // of each call set-up, in order
    bool refuse = false;

private:
    std::unique_ptr<TovraTaskApi> m_inner;
};

// Installs the task service above; the runtime owns it once created.
// The program's environment manager too: invitations find the one-to-one conversation with
// the network's limits.
inline void useInitCallTasks(TovraTestRuntimeHost &runtime, InitCallTaskApi **made)
{
    runtime.on_createEnvironmentMgr
        = [&runtime] { return runtime.TovraProgramRuntimeHost::createEnvironmentMgr(); };
    runtime.on_createTaskService = [&runtime, made] {
        auto *tasks = new InitCallTaskApi(runtime.TovraProgramRuntimeHost::createTaskService());
        *made = tasks;
        return tasks;
    };
}

// The world of one call manager under test (the runtime makes none): Alice's device with the
// recording message service and the call set-up stand-in, Bob and Carol with a device each.
inline bool setUpCallWorld(tovratest::World &world, const QString &program,
    RecordingMessageApi **messages, InitCallTaskApi **tasks, tovratest::DeviceAccount *bob,
    tovratest::DeviceAccount *carol)
{
    world.messageFactory = [messages] {
        *messages = new RecordingMessageApi;
        return *messages;
    };
    return world.setUpRuntime(program,
               [tasks](TovraTestRuntimeHost &runtime) {
                   runtime.on_createAudioVideoControlMgr = [] { return nullptr; };
                   useInitCallTasks(runtime, tasks);
               })
        && *messages && *tasks
        && world.addDevice(QStringLiteral("bob"), QStringLiteral("sid-b1"), false, bob)
        && world.addDevice(QStringLiteral("carol"), QStringLiteral("sid-c1"), false, carol);
}

} // namespace CallTest
