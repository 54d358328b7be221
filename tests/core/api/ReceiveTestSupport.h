#pragma once

// Alice signed in on this machine (a real session object) against a loopback server, with an open
// database holding her key pool, and Bob who writes to her through the test server: for the tests
// of the receive-side requests. The session's core context is the one the test server signed in
// (its sign-in stand-in), so the replies the server seals, deliveries included, open.

#include "ApiTestSupport.h"
#include "core/api/EnvironmentMgr.h"
#include "core/api/TovraSession.h"
#include "core/model/ModelTestSupport.h"
#include "core/model/TovraAccount.h"
#include "core/model/TovraApp.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraKeyPair.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraEndpoints.h"
#include "core/runtime/TovraRuntimeGlobals.h"
#include "core/store/TovraMachineIdentity.h"
#include "proto/MessageBody.pb.h"
#include "proto/WireCodec.h"
#include "support/EventLoopWait.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestCertificate.h"
#include "support/TovraTestHosts.h"
#include "support/world/World.h"

#include <QFile>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace ReceiveTest {

class Fixture
{
public:
    // Once per test case. service: a task service to post through; null makes one of its own.
    bool setUp(TovraTaskService *service = nullptr)
    {
        QStandardPaths::setTestModeEnabled(true);
        if (!m_dir.isValid())
            return false;
        runtimeSetupDirectories(m_dir.path());
        serverCredential = QByteArrayLiteral("dummyuser1:dummypass123"); // test value
        TovraTestHosts::shared().api.setOnline(true);
        TovraTestModelHost &model = TovraTestHosts::shared().model;
        model.on_appClockNow = [this] { return m_model.clockNow; };
        model.on_defaultLifetime = [](qint32 *lifetime) {
            *lifetime = 86400;
            return true;
        };
        auto &server = m_model.server();
        int status = 0;
        // Bob first: the core session opened last (Alice's) is the process-wide one.
        if (!server.createAccount(
                QStringLiteral("bob"), QStringLiteral("pw-b"), QStringLiteral("sid-b"), &bob))
            return false;
        m_bobSession = server.signIn(bob, &status);
        if (!m_bobSession
            || !server.createAccount(QStringLiteral("alice"), QStringLiteral("pw-alice"),
                TovraMachineIdentity::userSid(), &alice))
            return false;
        if (!tovratest::World::writeDeviceFiles(alice))
            return false;

        m_certificate = makeTestCertificate();
        http = std::make_unique<LoopbackHttpServer>(m_certificate);
        if (!http->start())
            return false;
        setDefaultBaseUrls(http->baseUrl() + QStringLiteral("/117/src"), QString());
        m_env = std::make_unique<EnvironmentMgr>();
        m_env->setPinnedCertificates({ m_certificate.certificate });
        if (!service) {
            m_ownService = std::make_unique<TovraTaskService>();
            service = m_ownService.get();
        }
        this->service = service;
        service->login();
        if (!tovratest::waitUntil([service] { return service->serviceState() == ServiceLoggedIn; }))
            return false;

        session = tovratest::World::newProgramSession(alice);
        if (!session)
            return false;
        TovraSessionCtx *signedIn = server.signIn(alice, &status);
        if (!signedIn)
            return false;
        TovraCore::TovraSession::setActiveContext(signedIn);
        return makeKeyPool(signedIn);
    }

    void tearDown()
    {
        TovraCore::TovraSession::closeSession(true); // deletes the session
        session = nullptr;
        service->logout();
        m_ownService.reset();
        m_env->reset();
        m_env.reset();
        http.reset();
        logoutActiveSession(m_bobSession);
        TovraTestHosts::shared().reset();
    }

    // Before each test: a new database with Alice's own record and her key pool.
    bool open()
    {
        if (!m_model.openDatabase() || !TovraCore::TovraUser::getSelfUser())
            return false;
        for (const Key &k : qAsConst(m_keys)) {
            TovraCore::TovraKeyPair pair(false, 0, k.id, k.priv, k.pub, 0);
            if (!pair.save())
                return false;
        }
        return true;
    }

    void close()
    {
        TovraCore::TovraConvo::deleteAllConvos();
        // The lists hand their records to the delayed reaping; the session stays.
        TovraDBAdapter::closeDatabase();
    }

    // Posts the context and waits until its run ended and the worker is idle again.
    bool run(TovraRequestContext *context)
    {
        service->postRequest(context, false, 0);
        if (!tovratest::waitUntil([context] { return context->isFinished(); }, 15000))
            return false;
        flushWorker(*service);
        return true;
    }

    QByteArray seal(const QJsonObject &reply) { return server().sealReply(alice.appId, reply); }
    tovratest::TovraTestServer &server() { return m_model.server(); }

    // A text message from Bob to Alice, routed by the server.
    ModelTest::SentMessage sendFromBob(const QString &text)
    {
        MessageBody body;
        body.set_senderusername("bob");
        body.mutable_text()->set_text(text.toStdString());
        QByteArray bytes;
        TovraWire::toByteArray(body, &bytes);
        return ModelTest::composeAndDeliver(
            m_model, m_bobSession, bob.appId, QStringLiteral("alice"), bytes);
    }

    // Bob as Alice's device knows him, with his devices.
    TovraCore::TovraUser *bobUser()
    {
        int status = 0;
        CFStringRef name = qStringToCFString(QStringLiteral("bob"));
        ModelTest::UserRecord record(
            activeSessionCreateUserWithUsername(activeSessionContext(), name, &status));
        CFRelease(name);
        if (!record)
            return nullptr;
        if (record->signingKey)
            CFRelease(record->signingKey);
        record->signingKey = qByteArrayToCFData(server().userSigningKey(QStringLiteral("bob")));
        record->devices = CFArrayCreateMutable(nullptr, 0, nullptr);
        for (const tovratest::DevicePublic &device : server().devices(QStringLiteral("bob"))) {
            TovraCore::TovraApp app(-1, nullptr);
            app.appIDHash = device.appIdHash;
            app.appIDSec = ModelTest::encrypt(device.appId);
            app.pubKey = device.chain;
            app.pubKey2 = device.deviceId;
            app.ecSigningKeySig = device.nodeSignature;
            CFArrayAppendValue(
                record->devices, TovraCore::TovraUser::toCoreApp(&app, record->owner));
        }
        return TovraCore::TovraUser::fromUserStorage(record.get(), true, false);
    }

    QString bobAppHash() { return server().devices(QStringLiteral("bob")).first().appIdHash; }

    int rows(const QString &where = QStringLiteral("1"))
    {
        return ModelTest::scalar(
            QStringLiteral("SELECT COUNT(*) FROM Tovra_Message WHERE ") + where)
            .toInt();
    }

    tovratest::DeviceAccount alice;
    tovratest::DeviceAccount bob;
    std::unique_ptr<LoopbackHttpServer> http;
    TovraTaskService *service = nullptr;
    TovraCore::TovraSession *session = nullptr; // deleted by closeSession
    qint64 &clockNow() { return m_model.clockNow; }
    QString dataRoot() const { return m_dir.path(); }

private:
    struct Key
    {
        qint32 id;
        QByteArray priv;
        QByteArray pub;
    };

    // Keys Alice uploads once; every test's database gets their private halves.
    bool makeKeyPool(TovraSessionCtx *ctx)
    {
        int status = 0;
        CFNumberRef count = cfNumberFromInt(20);
        CFNumberRef now = cfNumberFromLongLong(m_model.clockNow);
        TovraKeygenReceipt *receipt = activeSessionGenerateEcKeys(ctx, count, false, now, &status);
        ModelTest::release({ count, now });
        if (!receipt)
            return false;
        for (CFIndex i = 0; i < CFArrayGetCount(receipt->keyPairs); ++i) {
            const auto *pair = static_cast<const TovraKeyPairRecord *>(
                CFArrayGetValueAtIndex(receipt->keyPairs, i));
            m_keys.append({ qint32(pair->identifier), cfDataToQByteArray(pair->privateKey, false),
                cfDataToQByteArray(pair->publicKey, false) });
        }
        const bool uploaded
            = server().acceptKeyUpload(alice.appId, cfStringToQString(receipt->uploadText, false));
        freeKeygenReceipt(receipt);
        return uploaded;
    }

    QTemporaryDir m_dir;
    ModelTest::Fixture m_model; // its test server and clock only: the session is ours
    TestCertificate m_certificate;
    std::unique_ptr<EnvironmentMgr> m_env;
    std::unique_ptr<TovraTaskService> m_ownService;
    TovraSessionCtx *m_bobSession = nullptr;
    QList<Key> m_keys;
};

} // namespace ReceiveTest
