#pragma once

// The application controller end to end: the program's runtime (its own services, started once per
// test program) talking to the loopback deployment and its switchboard, a temporary data folder
// and settings, the controller with a recording front end, an adjustable clock and the online
// check. The fixture makes the service hook-ups the real front end makes for the controller.
//
// Use: setUp() in initTestCase, start() to construct and start the controller, tearDown() in
// cleanupTestCase. One scenario per test program: the runtime lives once per process.

#include "app/support/RecordingFrontEnd.h"
#include "app/support/TovraMainTestAccess.h"
#include "app/tovraMain.h"
#include "core/api/EnvironmentMgr.h"
#include "core/api/TovraSession.h"
#include "core/api/TovraTaskService.h"
#include "core/model/TovraAccount.h"
#include "core/runtime/TovraDirectories.h"
#include "core/runtime/TovraEndpoints.h"
#include "core/runtime/TovraRuntime.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/runtime/TovraRuntimeGlobals.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraDatabaseKeyFile.h"
#include "core/store/TovraMachineIdentity.h"
#include "core/transport/TovraMessageService.h"
#include "core/transport/TovraSwitchboardService.h"
#include "signin/TovraRegisterUserContext.h"
#include "signin/TovraRegistrationCtx.h"
#include "support/TimeScale.h"
#include "support/TovraTestHosts.h"
#include "support/WorkerThreadLog.h"
#include "support/deployment/TovraLoopbackDeployment.h"
#include "support/world/World.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>

namespace TovraMainTest {

using tovratest::TovraLoopbackDeployment;

// Key derivations are slow on a loaded machine, and slower still in a sanitizer build.
inline const int kWaitMs = tovratest::scaledMs(120000);

class World : public tovratest::World
{
public:
    // The deployment, the settings folder and the program's runtime. Call once, before any
    // QSettings exists.
    bool setUp(const char *program)
    {
        if (!m_settingsDir.isValid())
            return false;
        // The settings stores of the controller live in the test's folder, never the user's.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settingsDir.path());
        return setUpProgram(program, [this](TovraTestHosts &hosts) {
            installLog();
            hosts.api.on_networkIsOnline
                = [this](QNetworkConfigurationManager *&, QObject *) { return online.load(); };
        });
    }

    void tearDown()
    {
        if (main) {
            main->deleteLater();
            main = nullptr;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TovraCore::TovraSession::closeSession(true);
        tovratest::World::tearDown();
    }

    // Registers the account on the server from this device, then forgets the device's files: the
    // machine is a fresh device of an existing account.
    bool registerAccountElsewhere(const QString &user, const QString &password)
    {
        const TovraRegistrationCredentials credentials(user, QStringLiteral("UNUSED"), QString());
        TovraRegisterUserContext registration(user, password, QString(),
            TovraMachineIdentity::userSid(), QStringLiteral("other device"), true, false, false,
            false, credentials, nullptr, false, 0, false);
        QSignalSpy done(&registration, &TovraRegisterUserContext::signalRequestCompleted);
        if (!runtimePostRequest(&registration, false, 0)
            || !QTest::qWaitFor([&done] { return !done.isEmpty(); }, kWaitMs)
            || !registration.succeeded())
            return false;
        TovraDBAdapter::closeDatabase();
        TovraDatabaseKeyFile::clearCurrentKey();
        for (const QString &file : QDir(dataRoot()).entryList(QDir::Files))
            QFile::remove(QDir(dataRoot()).filePath(file));
        return !TovraDBAdapter::databaseFileExists();
    }

    // Constructs the controller (a new one after a previous stop) and runs its start-up.
    tovraMain *start()
    {
        TovraMainOptions options;
        options.frontEndFactory = [this](tovraMain *controller) -> TovraFrontEnd * {
            if (frontEndFactory)
                return frontEndFactory(controller);
            front = new RecordingFrontEnd;
            if (withSelfProvisioning)
                front->ownSelfProvisioningHelper();
            return front;
        };
        options.clock = [this] { return QDateTime::currentDateTime().addSecs(clockOffset.load()); };
        options.listenToPowerEvents = false;
        options.useDefaultUpdateFeed = false;
        main = tovraMain::instance(qobject_cast<QApplication *>(qApp), true, options);
        if (!main)
            return nullptr;
        // The real front end makes these hook-ups itself once its scenes are attached.
        if (!frontEndFactory)
            hookUp();
        main->onStartup();
        return main;
    }

    // The controller ends as a closed program would: the session closed without a sign-out.
    void stop()
    {
        for (const QMetaObject::Connection &c : qAsConst(m_connections))
            QObject::disconnect(c);
        m_connections.clear();
        delete main;
        main = nullptr;
        front = nullptr;
        // The services of the ended process are gone with it.
        runtimeSwitchboardLogout();
        runtimeMessageServiceLogout();
        const bool loggedOut = QTest::qWaitFor(
            [] {
                TovraSwitchboardService *sb = runtimeSwitchboardService();
                TovraMessageService *ms = runtimeMessageService();
                return (!sb || !sb->isLoggedIn()) && (!ms || ms->serviceState() != ServiceLoggedIn);
            },
            tovratest::scaledMs(15000));
        // Teardown goes on either way; a service still signed in shows up in the next test.
        if (!loggedOut)
            qWarning("World::stop: the switchboard or message service did not log out in time");
        TovraCore::TovraSession::closeSession(true);
        TovraDBAdapter::closeDatabase();
        TovraDatabaseKeyFile::clearCurrentKey();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    TovraApplicationState state() const { return main ? main->state() : UNINITIALIZED; }

    // The state transitions the controller logged (their texts), in order; cleared by the test.
    static QStringList transitions()
    {
        QMutexLocker lock(&logMutex());
        return loggedTransitions();
    }
    static void clearTransitions()
    {
        QMutexLocker lock(&logMutex());
        loggedTransitions().clear();
    }
    // Log lines containing text, since the last clear.
    static int logged(const QString &text)
    {
        QMutexLocker lock(&logMutex());
        return loggedLines().filter(text).size();
    }
    static void clearLog()
    {
        QMutexLocker lock(&logMutex());
        loggedLines().clear();
    }

    bool waitForState(TovraApplicationState wanted, int ms = kWaitMs)
    {
        return QTest::qWaitFor([this, wanted] { return state() == wanted; }, ms);
    }

    // For a failed wait: the transitions so far and the messages shown.
    QString explain() const
    {
        return transitions().join(QLatin1Char(',')) + QStringLiteral(" | ")
            + (front ? front->messageTexts().join(QStringLiteral(" / ")) : QString());
    }

    QString dataPath(const QString &name) const { return QDir(dataRoot()).filePath(name); }

    // Set before start(): the controller's front end instead of the recording one (front stays
    // null then).
    std::function<TovraFrontEnd *(tovraMain *)> frontEndFactory;
    // Set before start(): the recording front end has a self-registration helper of its own.
    bool withSelfProvisioning = false;
    tovraMain *main = nullptr;
    RecordingFrontEnd *front = nullptr; // owned by the controller
    std::atomic<qint64> clockOffset { 0 };
    std::atomic<bool> online { true };

private:
    // What the front end connects on the controller's behalf.
    static QMutex &logMutex()
    {
        static QMutex mutex;
        return mutex;
    }
    static QStringList &loggedTransitions()
    {
        static QStringList list;
        return list;
    }
    static QStringList &loggedLines()
    {
        static QStringList list;
        return list;
    }
    // Workers log from their threads: straight to stderr (as logWorkerThreadsDirectly), and the
    // controller's lines are kept for the test.
    static void installLog()
    {
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
            static const QString kTransition = QStringLiteral("APPLICATION STATE TRANSITION: ");
            {
                QMutexLocker lock(&logMutex());
                loggedLines().append(text);
                if (text.startsWith(kTransition))
                    loggedTransitions().append(text.mid(kTransition.size()));
            }
            if (type == QtDebugMsg && qEnvironmentVariableIsEmpty("TOVRA_TEST_DEBUG"))
                return;
            const char *prefix = type == QtDebugMsg ? "QDEBUG : "
                : type == QtInfoMsg                 ? "QINFO  : "
                                                    : "QWARN  : ";
            const QByteArray line = QByteArray(prefix) + text.toLocal8Bit() + '\n';
            std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
            if (type == QtFatalMsg)
                std::abort();
        });
    }

    void hookUp()
    {
        if (TovraSwitchboardService *sb = runtimeSwitchboardService()) {
            m_connections << QObject::connect(sb, &TovraSwitchboardService::signalState, main,
                &tovraMain::slotSwitchboardServiceState);
            m_connections << QObject::connect(sb, &TovraSwitchboardService::signalAdminUserSuspend,
                main, &tovraMain::slotAdminUserSuspend);
            m_connections << QObject::connect(sb,
                &TovraSwitchboardService::signalAdminDeviceSuspend, main,
                &tovraMain::slotAdminDeviceSuspend);
        }
        if (TovraMessageService *ms = runtimeMessageService()) {
            m_connections << QObject::connect(
                ms, &TovraMessageService::signalState, main, &tovraMain::slotMessageServiceState);
            m_connections << QObject::connect(ms, &TovraMessageService::signalDownloadAtLoginEnd,
                main, &tovraMain::slotOnLoginMsgSynchronizationComplete);
        }
    }

    QTemporaryDir m_settingsDir;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace TovraMainTest
