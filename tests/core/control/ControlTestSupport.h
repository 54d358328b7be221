#pragma once

// Rooms over the tests' world (support/world/World.h, its runtime shape): Alice, Bob and Carol,
// each device with a database of its own (the session and the store are process-wide, so devices
// take turns), the program's message service with its workers and the program's secure room
// manager subscribed to it. What a device sends goes through the send worker to the deployment;
// what it receives comes through the message check, the download, the commit worker and the
// dispatcher, as in the program.

#include "core/api/TovraComposeCtx.h"
#include "core/api/TovraDownloadJobContext.h"
#include "core/api/TovraSession.h"
#include "core/api/TovraTaskService.h"
#include "core/control/TovraSecureRoomMgr.h"
#include "core/model/TovraApp.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraMessage.h"
#include "core/model/TovraOutbox.h"
#include "core/transport/TovraMessageCommitThread.h"
#include "core/transport/TovraMessageDownloadThread.h"
#include "core/transport/TovraMessageService.h"
#include "core/transport/TransportTestSupport.h"

#include <QSet>
#include <QSignalSpy>
#include <QTest>

namespace ControlTest {

using TovraCore::TovraConvo;
using TovraCore::TovraSecureRoomMgr;
using TovraCore::TovraUser;
using tovratest::DeviceAccount;

class RoomWorld
{
public:
    // Once per test program: Alice's device, and Bob's and Carol's first devices with keys.
    bool setUp(const QString &program)
    {
        world.messageFactory = [this] {
            m_messages
                = TovraTestHosts::shared().runtime.TovraProgramRuntimeHost::createMessageService();
            return m_messages;
        };
        if (!world.setUpRuntime(program) || !m_messages || !manager())
            return false;
        if (!world.addDevice(QStringLiteral("bob"), QStringLiteral("sid-b1"), true, &bob)
            || !world.addDevice(QStringLiteral("carol"), QStringLiteral("sid-c1"), true, &carol))
            return false;
        for (const DeviceAccount *device : { &world.alice, &bob, &carol })
            m_devices.insert(device->appId, *device);
        // Alice's keys go into her device's database at her first turn, as everybody's: the
        // world's set-up opened another database.
        return become(world.alice.appId);
    }

    void tearDown()
    {
        if (TovraMessageService *service = messageService())
            service->logout(1);
        closeProgramSession();
        world.tearDown();
    }

    // Each turn also opens the program's signed-in session object for the device and signs it
    // in over the wire, as the program's sign-in does: requests that name the device by its
    // session (call set-ups, the verification video) need it. Set before setUp.
    bool withProgramSession = false;

    TovraMessageService *messageService() const
    {
        return m_messages ? m_messages->messageService() : nullptr;
    }
    static TovraSecureRoomMgr *manager() { return runtimeSecureRoomMgr(); }

    // The device becomes the signed-in one, with its own database (kept between turns) and the
    // message service signed in with its session.
    bool become(const QString &appId)
    {
        TovraMessageService *service = messageService();
        if (!service)
            return false;
        if (service->serviceState() == ServiceLoggedIn) {
            if (!settle())
                return false;
            service->logout(1);
            if (!QTest::qWaitFor([&] { return service->serviceState() != ServiceLoggedIn; }, 10000))
                return false;
        }
        m_signInDownloaded = false;
        closeProgramSession();
        TovraDBAdapter::closeDatabase();
        if (!TovraDBAdapter::setDatabaseName(
                QStringLiteral("room-%1.sqlite").arg(databaseIndex(appId))))
            return false;
        if (!world.signInAgain(appId))
            return false;
        StoreTest::RecordingListener listener;
        bool lockFailed = false;
        if (!TovraDBAdapter::initializeDB(0, StoreTest::testKey(), &lockFailed, &listener))
            return false;
        if (withProgramSession && !openProgramSession(appId))
            return false;
        // What the program loads once the database is open.
        TovraUser::loadAllUsers(false);
        TovraConvo::loadAllConvos(false);
        if (!TovraUser::getSelfUser())
            return false;
        if (!m_keysStored.contains(appId)) {
            if (!world.storeKeys(appId))
                return false;
            m_keysStored.insert(appId);
        }
        if (!service->login())
            return false;
        return QTest::qWaitFor([&] { return service->serviceState() == ServiceLoggedIn; }, 15000);
    }

    // The signed-in device fetches what waits for it on the deployment and commits it; true once
    // nothing waits any more and the pipeline is quiet (see quiet()). The first fetch of a turn
    // is the device's sign-in download: its end lets the room manager answer the recovery
    // requests it held back.
    bool receive(const QString &appId)
    {
        TovraMessageService *service = messageService();
        const int reason = m_signInDownloaded ? 0 : 1;
        if (!service || !runtimeMessageCheck(reason))
            return false;
        m_signInDownloaded = true;
        const bool drained
            = QTest::qWaitFor([&] { return world.deployment->waiting(appId).isEmpty(); }, 30000);
        return drained && quiet();
    }

    // The download jobs are committed (messages fetched by id for a recovered room among them),
    // their sender checks and the other task-service runs have ended, and the commit worker has
    // run what it was given.
    bool quiet() { return TransportTest::pipelineQuiet(messageService()); }

    // A further device of an account, with keys on the deployment; its database starts empty at
    // its first turn. The message service is signed out first: the active session changes here.
    bool addDevice(const QString &user, const QString &sid, DeviceAccount *out)
    {
        TovraMessageService *service = messageService();
        if (!service)
            return false;
        if (service->serviceState() == ServiceLoggedIn) {
            service->logout(1);
            if (!QTest::qWaitFor([&] { return service->serviceState() != ServiceLoggedIn; }, 10000))
                return false;
        }
        closeProgramSession();
        if (!world.addDevice(user, sid, true, out))
            return false;
        m_devices.insert(out->appId, *out);
        return true;
    }

    // A text from the signed-in device to every member of the conversation and the account's
    // other devices; the server's message id once the send completed, empty on failure.
    static QString sendText(TovraConvo *convo, const QString &text)
    {
        auto *context = new TovraSendContext(TovraCore::TovraMessage::TypeText, convo,
            TovraCore::TovraMessage::encodeTextBody(text, convo), QList<TovraUser *>());
        QSignalSpy sent(context, &TovraSendContext::signalRequestCompleted);
        QString msgId;
        if (runtimeSendMessage(context, false) && sent.wait(20000) && context->succeeded()
            && context->compose && context->compose->outbox())
            msgId = context->compose->outbox()->msgID;
        delete context;
        return msgId;
    }

    // What the signed-in device does by itself has ended: the commit worker has run what it was
    // given, no send is in progress (recovery requests and answers among them: a device that
    // signs out with a send in progress loses it) and the task service is idle.
    bool settle() { return TransportTest::deviceSettled(messageService()); }

    // The users checked with the server, as the program does for a contact: the core library
    // then holds their current keys and devices.
    static bool validate(const QList<TovraUser *> &users)
    {
        TovraUserValidateUpdate validation(users, true, true, true, 0);
        QSignalSpy done(&validation, &TovraUserValidateUpdate::signalRequestCompleted);
        return runtimePostRequest(&validation, false, 0) && done.wait(15000)
            && validation.succeeded();
    }

    // A user record on the signed-in device.
    static TovraUser *user(const QString &name) { return tovratest::World::contact(name); }
    static QString userId(const QString &name)
    {
        TovraUser *u = user(name);
        return u ? u->userId() : QString();
    }

    static QStringList memberNames(TovraConvo *convo)
    {
        QStringList names;
        for (TovraUser *u : convo->users())
            names.append(u->getUserName());
        names.sort();
        return names;
    }
    static QStringList masterNames(TovraConvo *convo)
    {
        QStringList names;
        for (TovraUser *u : convo->masters())
            names.append(u->getUserName());
        names.sort();
        return names;
    }

    tovratest::World world;
    DeviceAccount bob, carol;

private:
    // The device's key file and settings, then its session object over the world's sign-in: the
    // world keeps its own handle of the device, the session opens and signs in another one.
    bool openProgramSession(const QString &appId)
    {
        const auto it = m_devices.constFind(appId);
        if (it == m_devices.constEnd() || !world.writeDeviceFiles(it.value()))
            return false;
        setActiveSessionContext(nullptr); // the world's handle is not the session's to end
        world.activeAppId = appId;
        return world.openProgramSession(it.value()) != nullptr;
    }

    static void closeProgramSession()
    {
        if (TovraCore::TovraSession::activeSession())
            TovraCore::TovraSession::closeSession(true); // ends its core handle too
    }

    int databaseIndex(const QString &appId)
    {
        if (!m_index.contains(appId))
            m_index.insert(appId, m_index.size());
        return m_index.value(appId);
    }

    TovraMessageApi *m_messages = nullptr; // owned by the runtime
    QSet<QString> m_keysStored;
    bool m_signInDownloaded = false; // this turn's first fetch was made
    QHash<QString, int> m_index;
    QHash<QString, DeviceAccount> m_devices; // by app id
};

} // namespace ControlTest
