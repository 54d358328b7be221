/*
 * Starts a loopback deployment with its accounts once, then builds a new database, environment,
 * task service and signed-in session around each test. setUp() has to succeed before open(), which
 * reuses the certificate, Alice's account and the database key it leaves behind. run() and
 * knownUser() rely on what open() built, so they belong between open() and close(). The sign-in is
 * itself a request posted through the task service, with the session writing its text and decoding
 * its reply.
 */
#pragma once

// A signed-in program session against the loopback deployment: the program's hosts, an open
// encrypted database, Alice's session signed in over the wire, and the task service logged in.

#include "ApiTestSupport.h"
#include "core/api/EnvironmentMgr.h"
#include "core/api/TovraSession.h"
#include "core/model/TovraAccount.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraDirectories.h"
#include "core/runtime/TovraEndpoints.h"
#include "core/runtime/TovraRuntimeGlobals.h"
#include "core/store/StoreTestSupport.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraMachineIdentity.h"
#include "core/store/TovraSchema.h"
#include "support/EventLoopWait.h"
#include "support/TovraTestHosts.h"
#include "support/WorkerThreadLog.h"
#include "support/deployment/TovraLoopbackDeployment.h"

#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The sign-in of the session, as the sign-in layer posts it. The test hears of its end through the
// base's requestFinished.
class DeploymentLoginContext : public TovraRequestContext
{
public:
    explicit DeploymentLoginContext(TovraCore::TovraSession *session)
        : TovraRequestContext(RequestUserLogin, 0, RequestNone)
        , m_session(session)
    { }

    bool makeRequest() override
    {
        const QString text
            = m_session->loginRequestString(m_session->userName(), false, 0, {}, {}, {});
        return makeSessionBody(endpointUrl(TovraEndpoint::DoLogin), text, m_session->status());
    }
    bool processResponse() override
    {
        // Stored before finish(), so the result is in place when the end of the request is
        // announced and open() goes on.
        apiStatus = m_session->processLoginResponse(replyBody)->apiCode;
        finish();
        return succeeded();
    }

private:
    // Not owned; the session has to outlive the request.
    TovraCore::TovraSession *m_session;
};

class DeploymentSession
{
public:
    // Once per test program: the folder, the deployment and its accounts.
    bool setUp(const QStringList &others)
    {
        tovratest::logWorkerThreadsDirectly();
        // Set before any folder is chosen, so that standard paths lead to Qt's test locations and
        // not to the user's real data.
        QStandardPaths::setTestModeEnabled(true);
        if (!m_dir.isValid())
            return false;
        runtimeSetupDirectories(m_dir.path());
        serverCredential = QByteArrayLiteral("dummyuser1:dummypass123"); // test value only
        TovraTestHosts::shared().reset(); // the program's hosts
        certificate = makeTestCertificate();
        deployment = std::make_unique<tovratest::TovraLoopbackDeployment>(certificate);
        if (!deployment->start()
            || !deployment->createAccount(QStringLiteral("alice"), QStringLiteral("pw-alice"),
                TovraMachineIdentity::userSid(), &alice))
            return false;
        // The local record is dropped after each round; tests reach these users by name. "bob"
        // gets the password "pw-bob" and the sid "sid-bob".
        for (const QString &name : others) {
            tovratest::DeviceAccount account;
            if (!deployment->createAccount(
                    name, QStringLiteral("pw-") + name, QStringLiteral("sid-") + name, &account))
                return false;
        }
        QFile settings(runtimeDataFilePath(QStringLiteral("ds.tvr")));
        if (!settings.open(QIODevice::WriteOnly))
            return false;
        settings.write(alice.deviceSettings);
        settings.close();
        bool ok = false;
        // Kept for the whole program: each open() creates its database file anew, but under this
        // same key.
        m_databaseKey = TovraDBAdapter::createDatabaseKey(alice.keyBlob, alice.password, &ok);
        return ok;
    }

    // Before each test: a new database, the session signed in, the task service logged in.
    bool open()
    {
        TovraTestHosts::shared().api.setOnline(true);
        setDefaultBaseUrls(deployment->apiBaseUrl(), deployment->directoryBaseUrl());
        // On the first run there is no file yet, so the result is ignored. Later runs count on
        // close() having released the database.
        QFile::remove(runtimeDataFilePath(TovraSchema::databaseFileName));
        StoreTest::RecordingListener listener;
        bool lockFailed = false;
        if (!TovraDBAdapter::initializeDB(0, m_databaseKey, &lockFailed, &listener))
            return false;
        env = std::make_unique<EnvironmentMgr>();
        // The deployment was built with this same certificate, so the pin matches the server the
        // requests reach.
        env->setPinnedCertificates({ certificate.certificate });
        service = std::make_unique<TovraTaskService>();
        service->login();
        if (!tovratest::waitUntil(
                [this] { return service->serviceState() == ServiceLoggedIn; }, 15000))
            return false;
        auto *account = new TovraCore::TovraAccount;
        account->userName = alice.userNameSealed;
        account->appID = alice.appIdSealed;
        account->refreshKey = alice.refreshKey;
        account->ePrivateKey = alice.ePrivateKey;
        account->userSigningKey = alice.userSigningKey;
        account->verifyInfo = alice.verifyInfo;
        account->lastAPID = alice.lastApid;
        session = new TovraCore::TovraSession(account, alice.password, alice.sid);
        // The account is freed here only if the session did not become active; otherwise it stays
        // with the session.
        if (!session->isActive()) {
            delete account;
            return false;
        }
        DeploymentLoginContext login(session);
        // Connected before the post, so that even a very quick end is recorded.
        QSignalSpy finished(&login, &TovraRequestContext::requestFinished);
        service->postRequest(&login, false, 0);
        if (!tovratest::waitUntil([&finished] { return !finished.isEmpty(); }, 15000))
            return false;
        // The signal can arrive while the worker is still leaving the request, and login lives on
        // this stack frame. Flushing lets the worker get past it first.
        flushWorker(*service);
        return login.succeeded();
    }

    void close()
    {
        TovraCore::TovraSession::closeSession(true); // deletes the session
        session = nullptr;
        service.reset();
        // Two different calls: this one resets the environment's own state, the next destroys the
        // object.
        env->reset();
        env.reset();
        TovraDBAdapter::closeDatabase();
        // The hosts are shared and outlive this session, so a handler left set could be called
        // after the objects it uses are gone.
        TovraTestHosts::shared().api.on_networkIsOnline = nullptr;
        TovraTestHosts::shared().api.on_hasActiveSession = nullptr;
        // Objects given to deleteLater() are destroyed now rather than during the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Posts the context and waits for its one completion signal.
    template <typename Context> bool run(Context *context)
    {
        QSignalSpy spy(context, &Context::signalRequestCompleted);
        service->postRequest(context, false, 0);
        if (!tovratest::waitUntil([&spy] { return !spy.isEmpty(); }, 15000))
            return false;
        flushWorker(*service);
        // The flush gives a second completion time to show up: two signals make the size 2 and the
        // result false. True says nothing about whether the request itself succeeded.
        return spy.size() == 1;
    }

    // The user as the program knows it once validated: listed, with its signing key, saved.
    TovraCore::TovraUser *knownUser(const QString &name)
    {
        int status = 0;
        TovraCore::TovraUser *user = TovraCore::TovraUser::createUserWithUsername(name, &status);
        if (!user)
            return nullptr;
        user->userSigningKey = deployment->accounts().userSigningKey(name);
        // The key was assigned straight to the field, so the record is marked as changed by hand
        // before saving.
        user->dirty = true;
        user->save();
        return user;
    }

    tovratest::DeviceAccount alice;
    TestCertificate certificate;
    std::unique_ptr<tovratest::TovraLoopbackDeployment> deployment;
    std::unique_ptr<EnvironmentMgr> env;
    std::unique_ptr<TovraTaskService> service;
    TovraCore::TovraSession *session = nullptr; // deleted by closeSession

private:
    QTemporaryDir m_dir;
    QString m_databaseKey;
};
