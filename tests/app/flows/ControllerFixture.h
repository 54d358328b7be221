#pragma once

// The controller in a test program: the loopback deployment with Alice's account on this device,
// the runtime with its task service and environment (no message, switchboard or transfer
// services), the controller started with a recording front end and tray.

#include "app/support/RecordingTrayNotifier.h"
#include "app/support/TovraMainProfile.h"
#include "app/tovraMain.h"
#include "core/api/ApiTestSupport.h"
#include "core/api/EnvironmentMgr.h"
#include "core/model/TovraAccount.h"
#include "core/runtime/TovraRuntime.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "support/TovraTestHosts.h"
#include "support/world/World.h"

#include <QApplication>
#include <QTemporaryDir>

class ControllerFixture
{
public:
    // With freshDevice, this device holds no account: the test registers one through the
    // controller (registerAccount); otherwise Alice's account database is on the device.
    bool setUp(const char *programName, bool freshDevice = false)
    {
        if (!m_home.isValid())
            return false;
        // The settings stores are the native user stores: under a temporary home.
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.path() + QStringLiteral("/.config")));
        if (!deployment.setUpSignedIn({}) || !deployment.open())
            return false;
        // The account row the sign-in reads (row 1).
        TovraCore::TovraAccount *account = deployment.session->account();
        account->dirty = true;
        if (!account->save() || TovraCore::TovraAccount::checkAccountRow() != 1)
            return false;
        // The account's database stays on this device; nobody is signed in.
        deployment.close();
        if (freshDevice) {
            QFile::remove(runtimeDataFilePath(TovraSchema::databaseFileName));
            QFile::remove(TovraDBAdapter::keyFilePath());
            QFile::remove(runtimeDataFilePath(QStringLiteral("ds.tvr")));
        }

        TovraTestRuntimeHost &runtime = TovraTestHosts::shared().runtime;
        runtime.on_createSwitchboardService = [] { return nullptr; };
        runtime.on_createMessageService = [] { return nullptr; };
        runtime.on_createShredderService = [](int) { return nullptr; };
        runtime.on_createFriendFinderService = [] { return nullptr; };
        runtime.on_createFileTransferService = [] { return nullptr; };
        runtime.on_createDirSearchService = [] { return nullptr; };
        runtime.on_createDatabaseService = [] { return nullptr; };
        runtime.on_setProductType = [](int) {};
        static QByteArray name;
        name = programName;
        static char *argv[] = { name.data(), nullptr };
        QString root = runtimeDataRootPath();
        root.chop(1);
        runtimeInit(1, argv, 0, QStringLiteral("Tovra, LLC"), QStringLiteral("TovraLumo"),
            deployment.deployment->apiBaseUrl(), QString(), true, 0, root, 1);
        if (!runtimeStarted() || !runtimeEnvironmentMgr())
            return false;
        runtimeEnvironmentMgr()->setPinnedCertificates({ deployment.certificate.certificate });
        // The registration check that judges a password needs the server's key.
        const QByteArray pem = deployment.deployment->signIns().registrationPublicKeyPem();
        if (!setServerKeys({ QString::fromLatin1(pem) }))
            return false;

        main = tovraMain::instance(
            qobject_cast<QApplication *>(qApp), true, TovraMainTest::recordingOptions(frontEnd));
        if (!main)
            return false;
        tray = new RecordingTrayNotifier;
        main->setTrayNotifier(tray);
        main->onStartup();
        main->coreSettings()->clear();
        return frontEnd && main->state() == INITIALIZED;
    }

    void tearDown()
    {
        delete main;
        main = nullptr;
        runtimeShutdown();
        TovraTestHosts::shared().reset();
    }

    // Registers a new account with this device through the controller and waits for the first
    // sign-in to have loaded the local data.
    bool registerAccount(const QString &user, const QString &password)
    {
        main->slotRegisterEnterprise(user, password, QStringLiteral("UNUSED"), true, false, false);
        return QTest::qWaitFor([this] { return main->state() == LOGIN_COMPLETE; }, 120000);
    }

    tovratest::World deployment;
    tovraMain *main = nullptr;
    RecordingFrontEnd *frontEnd = nullptr;
    RecordingTrayNotifier *tray = nullptr;

private:
    QTemporaryDir m_home;
};
