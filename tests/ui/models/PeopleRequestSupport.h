#pragma once

// The people helpers' requests, posted through the runtime to its task service and answered by
// the loopback deployment; Alice is signed in. A test may take a posted request over instead and
// complete it itself (answers the deployment cannot give).

#include "core/api/ApiTestSupport.h"
#include "core/api/TovraTaskService.h"
#include "core/runtime/TovraRuntime.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/store/TovraGlobalLists.h"
#include "support/world/World.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

namespace PeopleRequests {

using D = tovratest::TovraLoopbackDeployment;

// The runtime's task service; a request that take() accepts is not sent but left to the test.
class InterceptingTaskService : public TovraTaskApi
{
public:
    InterceptingTaskService(
        TovraTaskApi *real, std::function<bool(TovraRequestContext *)> *take, int *posted)
        : m_real(real)
        , m_take(take)
        , m_posted(posted)
    { }
    TovraTaskService *taskService() override { return m_real->taskService(); }
    void start() override { m_real->start(); }
    bool postRequest(TovraRequestContext *context, bool deleteWhenDone, int delayMs) override
    {
        ++*m_posted;
        if (*m_take && (*m_take)(context))
            return true;
        return m_real->postRequest(context, deleteWhenDone, delayMs);
    }
    bool postJob(TovraJobContext *job, bool deleteWhenDone) override
    {
        return m_real->postJob(job, deleteWhenDone);
    }
    bool login() override { return m_real->login(); }
    bool signalLogout() override { return m_real->signalLogout(); }
    bool resetNetwork() override { return m_real->resetNetwork(); }
    bool setContactBackupHold(bool hold) override { return m_real->setContactBackupHold(hold); }
    bool setConvoBackupHold(bool hold) override { return m_real->setConvoBackupHold(hold); }

private:
    std::unique_ptr<TovraTaskApi> m_real;
    std::function<bool(TovraRequestContext *)> *m_take;
    int *m_posted;
};

class World
{
public:
    // Once per test program: the deployment with Alice and the other accounts, and the runtime
    // with only its task service and directory search.
    bool setUp(const char *program, const QStringList &others)
    {
        if (!session.setUpSignedIn(others))
            return false;
        TovraTestRuntimeHost &runtime = TovraTestHosts::shared().runtime;
        runtime.on_createSwitchboardService = [] { return nullptr; };
        runtime.on_createMessageService = [] { return nullptr; };
        runtime.on_createShredderService = [](int) { return nullptr; };
        runtime.on_createFileTransferService = [] { return nullptr; };
        runtime.on_createDatabaseService = [] { return nullptr; };
        runtime.on_createEnvironmentMgr = [] { return nullptr; }; // the session's has the pins
        runtime.on_setProductType = [](int) {};
        runtime.on_createTaskService = [this, &runtime] {
            return new InterceptingTaskService(
                runtime.TovraProgramRuntimeHost::createTaskService(), &take, &posted);
        };
        static QByteArray name(program);
        static char *argv[] = { name.data(), nullptr };
        QString root = runtimeDataRootPath();
        root.chop(1); // the session's folder, so the database stays where it is
        runtimeInit(1, argv, 3, QStringLiteral("Tovra, LLC"), QStringLiteral("TovraLumo"),
            session.deployment->apiBaseUrl(), QString(), true, 0, root, 1);
        return runtimeStarted();
    }

    void tearDown()
    {
        runtimeShutdown();
        TovraTestHosts::shared().reset();
    }

    // Before each test: a new database, Alice signed in, the runtime's task service logged in.
    bool open()
    {
        take = nullptr;
        posted = 0;
        if (!session.open() || !runtimeTaskServiceLogin())
            return false;
        if (!QTest::qWaitFor(
                [] { return runtimeTaskService()->serviceState() == ServiceLoggedIn; }, 15000))
            return false;
        requestsBefore = session.deployment->requests().size();
        return true;
    }

    // After each test: what was posted has ended and been delivered.
    void close()
    {
        take = nullptr;
        if (!QTest::qWaitFor([] { return runtimeTaskService()->unfinishedCount() == 0; }, 15000))
            qWarning("requests still running after the test");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        session.deployment->accounts().setReplyOverride(QStringLiteral("searchUser"), {});
        session.close();
    }

    // The opened bodies of the requests to path since open().
    QList<QJsonObject> sent(const QByteArray &path) const
    {
        QList<QJsonObject> out;
        const auto requests = session.deployment->requests();
        for (int i = requestsBefore; i < requests.size(); ++i) {
            D::SessionRequest opened;
            if (requests.at(i).path.endsWith(path)
                && session.deployment->openSessionRequest(requests.at(i), &opened))
                out.append(opened.body);
        }
        return out;
    }

    tovratest::World session;
    std::function<bool(TovraRequestContext *)> take;
    int posted = 0;
    int requestsBefore = 0;
};

} // namespace PeopleRequests
