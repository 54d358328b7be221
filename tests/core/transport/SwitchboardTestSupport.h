#pragma once

// The switchboard worker against a small push server of the test's own: a secure web-socket peer
// on 127.0.0.1 with the test certificate (pinned by the client), frames in clear (the session
// sealing is answered as the identity by the api host), and a message component in the runtime
// that records what the worker hands to the commit worker and the check worker.

#include "core/api/TovraCertificatePins.h"
#include "core/api/TovraSendContext.h"
#include "core/api/TovraUserValidation.h"
#include "core/model/TovraInbox.h"
#include "core/runtime/TovraDirectories.h"
#include "core/runtime/TovraRuntime.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/transport/TovraSwitchboardService.h"
#include "proto/Switchboard.pb.h"
#include "proto/WireCodec.h"
#include "support/LoopbackWebSocketServer.h"
#include "support/TovraTestHosts.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

namespace SwitchboardTest {

// One thing handed to the commit worker: the reason and, for a message, its id and MSN.
struct Commit
{
    int reason = -1;
    QString msgId; // empty for a marker
    qint64 seqNumber = 0;
    QString senderUserId, senderAppId;
    bool needsValidation = false;
    bool validationIssuer = false;
    bool validation = false; // a finished sender validation came with it
    bool validationSucceeded = false;
};

// The message service as the switchboard sees it through the runtime. Called on the switchboard
// thread; read on the test's.
class RecordingMessageApi : public TovraMessageApi
{
public:
    TovraMessageService *messageService() override { return nullptr; }
    bool login() override { return true; }
    bool logout(int) override { return true; }
    bool resetNetwork() override { return true; }
    bool messageCheck(int appState) override
    {
        QMutexLocker lock(&mutex);
        checks.append(appState);
        return true;
    }
    bool commitMessage(
        int appState, TovraCore::TovraInbox *inbox, TovraUserValidateUpdate *validation) override
    {
        QMutexLocker lock(&mutex);
        Commit commit;
        commit.reason = appState;
        commit.validation = validation != nullptr;
        if (validation) {
            commit.validationSucceeded = validation->succeeded();
            validation->deleteLater(); // handed over like the message
        }
        if (inbox) {
            commit.msgId = inbox->msgID;
            commit.seqNumber = inbox->seqNumber;
            commit.senderUserId = inbox->senderUserID;
            commit.senderAppId = inbox->senderAppID;
            commit.needsValidation = inbox->needsValidation;
            commit.validationIssuer = inbox->validationIssuer;
            delete inbox; // the commit worker owns what it is handed
        }
        commits.append(commit);
        lock.unlock();
        if (onCommit)
            onCommit(commit); // may block the switchboard thread: no lock held
        return true;
    }
    int downloadMessages(const QList<TovraCore::TovraMessage *> &) override { return 0; }
    bool sendMessage(TovraSendContext *, bool) override { return false; }
    QPointer<TovraSendContext> sendCallControlMessage(
        TovraSendContext *, const std::function<void()> &, const std::function<void()> &) override
    {
        return nullptr;
    }
    bool dispatchToSubscribers(TovraCore::TovraMessage *) override { return false; }

    QList<Commit> takeCommits()
    {
        QMutexLocker lock(&mutex);
        return std::exchange(commits, {});
    }
    QList<int> reasons()
    {
        QMutexLocker lock(&mutex);
        QList<int> out;
        for (const Commit &commit : qAsConst(commits))
            out << commit.reason;
        return out;
    }
    int commitCount()
    {
        QMutexLocker lock(&mutex);
        return commits.size();
    }
    QList<int> checksSoFar()
    {
        QMutexLocker lock(&mutex);
        return checks;
    }

    QMutex mutex;
    QList<Commit> commits;
    QList<int> checks;
    // Called on the switchboard thread after each commit is recorded; set while no worker runs.
    std::function<void(const Commit &)> onCommit;
};

inline QByteArray frame(const SwitchboardMessage &message)
{
    QByteArray bytes;
    TovraWire::toByteArray(message, &bytes);
    return bytes;
}

inline QByteArray logonFrame(bool response)
{
    SwitchboardMessage message;
    message.mutable_logon()->set_response(response);
    return frame(message);
}

inline QByteArray downloadFrame(const QString &msgId, qint64 seqNumber)
{
    SwitchboardMessage message;
    SwitchboardMessage::DownloadMessage *download = message.mutable_download_message();
    download->set_message_id(msgId.toStdString());
    download->set_message_type(1000);
    download->set_timestamp(1800000000);
    download->set_micro_secs(1000);
    download->set_from_uname("bob");
    download->set_from_appid("bob-device");
    download->set_vgroup_id("vgroup-1");
    download->set_message_body("sealed body");
    download->set_seq_number(seqNumber);
    return frame(message);
}

inline QByteArray syncEndFrame()
{
    SwitchboardMessage message;
    message.mutable_sync_end();
    return frame(message);
}

inline QByteArray newMessageFrame()
{
    SwitchboardMessage message;
    message.mutable_new_message();
    return frame(message);
}

// Once per test program: directories, the runtime with the recording message component (and
// without switchboard: each test makes its own service), identity sealing, the pins.
class World
{
public:
    bool setUp(const QString &program)
    {
        QStandardPaths::setTestModeEnabled(true);
        if (!m_dir.isValid() || !m_runtimeRoot.isValid())
            return false;
        runtimeSetupDirectories(m_dir.path());
        certificate = makeTestCertificate();
        if (!certificate.isValid())
            return false;
        TovraTestHosts &hosts = TovraTestHosts::shared();
        hosts.api.setOnline(true);
        hosts.api.on_decryptServerSessionBytes = [](const QByteArray &cipher, QByteArray *plain) {
            *plain = cipher;
            return true;
        };
        hosts.api.on_encryptServerSessionBytes = [this](const QByteArray &plain, QByteArray *out) {
            sealCalls.fetch_add(1);
            if (!sealing.load())
                return false;
            *out = plain;
            return true;
        };
        hosts.store.on_legacyDownload = [this] { return legacy.load(); };
        hosts.model.on_account = [] { return nullptr; };
        hosts.model.on_setLastMsgId = [](qint64) {};
        TovraTestRuntimeHost &runtime = hosts.runtime;
        runtime.on_createSwitchboardService = [] { return nullptr; };
        runtime.on_createMessageService = [this] {
            messages = new RecordingMessageApi;
            return messages;
        };
        runtime.on_createFileTransferService = [] { return nullptr; };
        runtime.on_createDatabaseService = [] { return nullptr; };
        runtime.on_createEnvironmentMgr = [] { return nullptr; };
        runtime.on_setProductType = [](int) {};
        static QByteArray name = program.toUtf8();
        static char *argv[] = { name.data(), nullptr };
        runtimeInit(1, argv, 3, QStringLiteral("Tovra, LLC"), QStringLiteral("TovraLumo"),
            QStringLiteral("https://127.0.0.1:1"), QString(), true, 0, m_runtimeRoot.path(), 1);
        if (!runtimeStarted() || !messages)
            return false;
        TovraCertificatePins::setPins({ certificate.certificate });
        return true;
    }

    void tearDown()
    {
        runtimeShutdown();
        TovraCertificatePins::setPins({});
        TovraTestHosts::shared().reset();
    }

    TestCertificate certificate;
    RecordingMessageApi *messages = nullptr; // owned by the runtime
    std::atomic<bool> legacy { false };
    std::atomic<bool> sealing { true };
    std::atomic<int> sealCalls { 0 };

private:
    QTemporaryDir m_dir;
    QTemporaryDir m_runtimeRoot;
};

// Short timers: every wait in the tests is for an event, these only bound how long it takes.
inline TovraSwitchboardTimings fastTimings()
{
    TovraSwitchboardTimings timings;
    timings.loginTimeoutMs = 300;
    timings.statusIntervalMs = 300;
    timings.recoveryDelayMs = 100;
    timings.checkSpacingMs = 150;
    timings.validationBaseMs = 5;
    return timings;
}

} // namespace SwitchboardTest
