#pragma once

// Rooms on the loopback deployment: Alice, Bob and Carol, each device with a database of its own
// (the session and the store are process-wide, so devices take turns), the program's message
// service with its workers and the program's secure room manager subscribed to it. What a device
// sends goes through the send worker to the deployment; what it receives comes through the message
// check, the download, the commit worker and the dispatcher, as in the program.

#include "core/control/TovraSecureRoomMgr.h"
#include "core/model/TovraApp.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraMessage.h"
#include "core/transport/TovraMessageCommitThread.h"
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
using TransportTest::World;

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
        if (!world.setUp(program) || !m_messages || !manager())
            return false;
        if (!world.addDevice(QStringLiteral("bob"), QStringLiteral("sid-b1"), true, &bob)
            || !world.addDevice(QStringLiteral("carol"), QStringLiteral("sid-c1"), true, &carol))
            return false;
        m_keysStored.insert(world.alice.appId);
        return become(world.alice.appId);
    }

    void tearDown()
    {
        if (TovraMessageService *service = messageService())
            service->logout(1);
        world.tearDown();
    }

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
            service->logout(1);
            if (!QTest::qWaitFor([&] { return service->serviceState() != ServiceLoggedIn; }, 10000))
                return false;
        }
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
    // nothing waits any more and the commit worker has run what it was given.
    bool receive(const QString &appId)
    {
        TovraMessageService *service = messageService();
        if (!service || !runtimeMessageCheck(0))
            return false;
        const bool drained
            = QTest::qWaitFor([&] { return world.deployment->waiting(appId).isEmpty(); }, 30000);
        if (!drained)
            return false;
        return QTest::qWaitFor(
            [&] {
                TransportTest::runOn(service->commitWorker(), [] {});
                return service->commitWorker()->waitingCount() == 0;
            },
            15000);
    }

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
    static TovraUser *user(const QString &name) { return World::contact(name); }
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

    World world;
    DeviceAccount bob, carol;

private:
    int databaseIndex(const QString &appId)
    {
        if (!m_index.contains(appId))
            m_index.insert(appId, m_index.size());
        return m_index.value(appId);
    }

    TovraMessageApi *m_messages = nullptr; // owned by the runtime
    QSet<QString> m_keysStored;
    QHash<QString, int> m_index;
};

} // namespace ControlTest
