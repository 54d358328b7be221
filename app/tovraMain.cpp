// The controller's object, start-up and shutdown, its states, the sign-in road and the loading of a
// session after sign-in.
#include "app/tovraMain.h"

#include "app/ProductIdentity.h"
#include "app/QtSingleApplication.h"
#include "app/SelfProvisioningControllers.h"
#include "app/TovraAppLog.h"
#include "app/TovraWinSparkle.h"
#include "app/wiring/TovraRememberedPassword.h"
#include "core/api/EnvironmentMgr.h"
#include "core/api/TovraContactContexts.h"
#include "core/api/TovraDatabaseLoadContext.h"
#include "core/api/TovraNetworkContexts.h"
#include "core/api/TovraOnlineCheck.h"
#include "core/api/TovraSession.h"
#include "core/api/TovraVerifyContexts.h"
#include "core/control/TovraSecureRoomMgr.h"
#include "core/model/TovraAccount.h"
#include "core/model/TovraContactMan.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraKeyPairFactory.h"
#include "core/model/TovraUser.h"
#include "core/runtime/PowerFlags.h"
#include "core/runtime/TovraAppClock.h"
#include "core/runtime/TovraAppContext.h"
#include "core/runtime/TovraDirectories.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/runtime/WindowsPowerEventFilter.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraGlobalLists.h"
#include "core/store/TovraLocalData.h"
#include "platform/updater/UpdaterBuildOptions.h"
#include "signin/TovraLoginContext.h"
#include "signin/TovraOIDCWorkFlow.h"
#include "signin/UserSelfProvisioningHelper.h"
#include "ui/front/TovraFrontEnd.h"
#include "ui/models/DashboardData.h"
#include "ui/models/Settings.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QNetworkConfigurationManager>
#include <QSqlRelationalTableModel>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QWindow>

namespace {

tovraMain *s_instance = nullptr;
bool s_constructing = false;

constexpr qint64 kReloginIntervalSecs = 1800;
constexpr qint64 kReloginStartStepSecs = 120;
constexpr qint64 kRecoveryMinimumSecs = 120;
constexpr qint64 kSleepPostponeSecs = 60;
constexpr qint64 kOfflinePostponeSecs = 20;
constexpr qint64 kFailedReloginBackSecs = 1920;
constexpr qint64 kUpdatePromptQuietSecs = 86400;
constexpr qint64 kRoomUnsyncedLimitSecs = 3600;

// The mode a sign-out or front-end stop takes for a refusal of the server: a single sign-on
// account goes back to its own sign-in screens.
TovraLoginMode::Mode refusalMode(const TovraSettings &settings, TovraLoginMode::Mode ssoMode)
{
    return settings.hasSsoNetworkId() ? ssoMode : TovraLoginMode::LOGIN_NATIVE;
}

void setLoginAnimation(TovraFrontEnd *frontEnd, bool on)
{
    if (frontEnd && frontEnd->dashboard())
        frontEnd->dashboard()->setLoginAnimation(on);
}

} // namespace

TovraNetworkSettings::TovraNetworkSettings()
    : QSettings(ProductIdentity::applicationName(), QStringLiteral("bootstrap"))
{ }

tovraMain *tovraMain::instance(QApplication *app, bool create, const TovraMainOptions &options)
{
    if (s_instance || !create || s_constructing)
        return s_instance;
    s_constructing = true;
    s_instance = new tovraMain(app, options);
    s_constructing = false;
    return s_instance;
}

tovraMain::tovraMain(QApplication *app, const TovraMainOptions &options)
    : tovraMainControl(nullptr)
    , application(app)
    , m_options(options)
    , m_cleaner([this] { return now().toMSecsSinceEpoch(); }, [this] { return now(); })
{
    if (m_options.useDefaultUpdateFeed && m_options.updateFeedUrl.isEmpty())
        m_options.updateFeedUrl = QString::fromUtf8(kUpdateFeedUrl);
    statusTimer.setObjectName(QStringLiteral("statusTimer"));
    backupTimer.setObjectName(QStringLiteral("backupTimer"));
    if (app) {
        m_powerFilter = new WindowsPowerEventFilter(this, m_options.listenToPowerEvents);
        connect(m_powerFilter, &WindowsPowerEventFilter::signalWindowsPowerEvent, this,
            &tovraMain::slotClientSleepHandler, Qt::QueuedConnection);
    }
}

tovraMain::~tovraMain()
{
    if (updater)
        updater->deleteLater();
    statusTimer.stop();
    backupTimer.stop();
    delete sqlModel;
    sqlModel = nullptr;
    // The front end goes before the objects it reads; its self-registration helper lets go of
    // the controller first.
    if (quickMain && quickMain->selfProvisioningHelper())
        quickMain->selfProvisioningHelper()->setControllers(nullptr);
    delete quickMain;
    quickMain = nullptr;
    m_selfProvisioning.reset();
    if (s_instance == this)
        s_instance = nullptr;
}

QDateTime tovraMain::now() const
{
    return m_options.clock ? m_options.clock() : QDateTime::currentDateTime();
}

QString tovraMain::applicationStateName(int state)
{
    switch (state) {
    case UNINITIALIZED:
        return tr("UNINITIALIZED");
    case INITIALIZED:
        return tr("INITIALIZED");
    case LOGIN_STARTED:
        return tr("LOGIN_STARTED");
    case LOGIN_COMPLETE:
        return tr("LOGIN_COMPLETE");
    case RELOGIN_STARTED:
        return tr("RELOGIN_STARTED");
    case RELOGIN_COMPLETE:
        return tr("RELOGIN_COMPLETE");
    case RELOGIN_FAILED:
        return tr("RELOGIN_FAILED");
    case STARTED:
        return tr("STARTED");
    case LOGOUT:
        return tr("LOGOUT");
    case SUSPENDING:
        return tr("SUSPENDING");
    case SLEEP:
        return tr("SLEEP");
    case WAKE:
        return tr("WAKE");
    default:
        return tr("UNKNOWN");
    }
}

void tovraMain::setApplicationState(TovraApplicationState newState, bool log)
{
    applicationState = newState;
    if (log)
        qCInfo(lcApp).noquote() << QStringLiteral("APPLICATION STATE TRANSITION: ")
                + applicationStateName(newState);
}

// ---- Start-up and shutdown

void tovraMain::slotAppStartup()
{
    onStartup();
}

void tovraMain::slotAppQuit()
{
    onAboutToQuit();
}

void tovraMain::addLoggingMessage(const QString &msg)
{
    Q_UNUSED(msg)
}

void tovraMain::slotInitSparkle()
{
    slotInitSparkle(false);
}

void tovraMain::slotCheckForUpdates()
{
    slotInitSparkle(true);
}

void tovraMain::slotInitSparkle(bool requestResponse)
{
    if (requestResponse) {
        if (updater)
            updater->checkForUpdates(true);
        return;
    }
    if (updater || m_options.updateFeedUrl.isEmpty())
        return;
    updater = createUpdater(m_options.updateFeedUrl);
    if (updater)
        connect(updater, &TovraWinSparkle::signalShutdownRequest, qApp, &QCoreApplication::quit);
}

void tovraMain::onStartup()
{
    if (m_startupDone)
        return;
    m_startupDone = true;
    qCInfo(lcApp, "tovraMain::onStartup(), enter");
    slotInitSparkle(false);
    const QString callVersion
        = m_options.callClientVersion ? m_options.callClientVersion() : QString();
    startupBody();
    qCInfo(lcApp, " ");
    qCInfo(lcApp, "productline     : enterprise");
    qCInfo(lcApp).noquote() << QStringLiteral("appname         : ")
            + ProductIdentity::applicationName().toLower();
    qCInfo(lcApp).noquote() << QStringLiteral("version/build   : ")
            + ProductIdentity::platformName().toLower() + QLatin1Char(' ')
            + ProductIdentity::applicationVersion(true) + QLatin1Char(' ')
            + ProductIdentity::buildText(true);
    qCInfo(lcApp).noquote() << QStringLiteral("kalo ver/revision: ") + callVersion;
    qCInfo(lcApp, " ");
    qCInfo(lcApp, "tovraMain::onStartup(), exit");
}

void tovraMain::startupBody()
{
    EnvironmentMgr *environment = runtimeEnvironmentMgr();
    if (environment) {
        environment->setForceDeviceLockout(settings.value(QStringLiteral("forceDeviceLockout"), 0));
        const int limit = environment->forceDeviceLockout().toInt();
        if (limit != 0)
            qCInfo(lcApp).noquote() << QStringLiteral("DEVICE LOGIN: Forced Device Lockout set to ")
                    + QString::number(limit) + QStringLiteral(" retries.");
        else
            qCInfo(lcApp, "DEVICE LOGIN: Forced Device Lockout is disabled.");
        connect(environment, &EnvironmentMgr::signalForceDeviceLockout, this, [this] {
            if (EnvironmentMgr *env = runtimeEnvironmentMgr())
                settings.setForceDeviceLockout(env->forceDeviceLockout().toInt());
        });
    }
    session = TovraCore::TovraSession::activeSession();
    appContext = runtimeAppContext();

    createTrayIcon();
    initializeSettingsStore();

    if (m_options.callAdapterFactory)
        callAdapter = m_options.callAdapterFactory(this);

    if (m_options.frontEndFactory)
        quickMain = m_options.frontEndFactory(this);
    // Without it the work flow's sign-ins with tokens and finished registrations go nowhere.
    if (quickMain && quickMain->oidcWorkFlow())
        quickMain->oidcWorkFlow()->setController(this);
    // Likewise the self-registration pages' last steps, their errors and the identity video.
    if (quickMain && quickMain->selfProvisioningHelper()) {
        m_selfProvisioning = std::make_unique<SelfProvisioningControllers>(this);
        quickMain->selfProvisioningHelper()->setControllers(m_selfProvisioning.get());
    }
    if (!quickMain)
        qCWarning(lcApp, "tovraMain: no front end; the program runs without screens.");

    connect(this, &tovraMain::signalUserListUpdated, this, [this] {
        if (quickMain)
            quickMain->refreshOwnProfilePicture();
    });

    setApplicationState(INITIALIZED);
    sqlModel = nullptr;

    hide();
    setWindowTitle(tr("Tovra Vanta"));
    showMessageNotification(false, nullptr);
    if (quickMain)
        quickMain->initQmlAndConnections();
    if (tr("LTR") == QLatin1String("RTL"))
        setLayoutDirection(Qt::RightToLeft);

    cleanTemporaryFiles(true);

    statusTimer.setTimerType(Qt::PreciseTimer);
    statusTimer.setInterval(m_options.statusIntervalMs);
    connect(&statusTimer, &QTimer::timeout, this, &tovraMain::slotStatus);
    backupTimer.setTimerType(Qt::PreciseTimer);
    backupTimer.setInterval(m_options.backupIntervalMs);
    connect(&backupTimer, &QTimer::timeout, this, &tovraMain::slotBackupTick);

    // Older client generation's data folder beside ours.
    QString mainDir = runtimeDataRootPath();
    if (mainDir.endsWith(QLatin1Char('/')))
        mainDir.chop(1);
    qCInfo(lcApp).noquote() << QStringLiteral("Main dir=") + mainDir;
    const QString parentDir = QFileInfo(mainDir).absolutePath();
    qCInfo(lcApp).noquote() << QStringLiteral("Main dir dir =") + parentDir;
    const QString oldFolder = parentDir + QStringLiteral("/Tovra");
    if (QFileInfo::exists(oldFolder))
        showMigrationPrompt(oldFolder);

    if (environment) {
        if (!EnvironmentMgr::moveSettings(&networkSettings, &settings))
            qCInfo(lcApp, "Network configuration file was upgraded!");
        if (!environment->loadSettings(&networkSettings) && environment->loadSettings(&settings))
            environment->saveSettings(&networkSettings);
    }
    runtimeTaskServiceLogin();
    autoSignInAtStart();
}

void tovraMain::initializeSettingsStore()
{
    settings.initialize(appContext);
}

void tovraMain::showMigrationPrompt(const QString &oldFolder)
{
    if (!quickMain)
        return;
    const QString text = tr("Looks like you are already registered with Tovra. Thank you!\n"
                            "\n"
                            "We’re super proud of this latest version check out\n"
                            "https://www.tovra.invalid/faq for all the details\n"
                            "\n"
                            "A few things to note as we upgrade your client:\n"
                            "All of your contacts will still be in the new app\n"
                            "Your conversations will sadly not be in the new app\n"
                            "We have added a bunch of cool features and more\n"
                            "are on the way!\n"
                            "\n"
                            "Thanks Again!\n"
                            "The Tovra Team");
    const QString title = QStringLiteral("TovraLumo Migration");
    quickMain->showMessageBox(text, title, { tr("Let's do this!"), tr("Close app") },
        [this, oldFolder, title](int button) {
            if (button == 1) {
                QCoreApplication::quit();
                return;
            }
            if (button != 0)
                return;
            const QFileInfo info(oldFolder);
            // Only a real folder: a link could lead the removal anywhere.
            if (!info.exists() || info.isSymLink() || !info.isDir())
                return;
            if (!QDir(oldFolder).removeRecursively())
                showError(tr("Could not remove the old Tovra Lumo information!"), title);
        });
}

void tovraMain::cleanTemporaryFiles(bool force)
{
    // Before the runtime set up its folders there is nothing of ours to clean.
    if (!runtimeAppContext())
        return;
    m_cleaner.clean(force);
}

void tovraMain::onAboutToQuit()
{
    qCInfo(lcApp, "tovraMain::onAboutToQuit(), enter");
    runtimeShutdown();
    TovraDBAdapter::closeDatabase();
    QCoreApplication::processEvents();
    if (s_instance == this) {
        s_instance = nullptr;
        qCInfo(lcApp, "tovraMain::onAboutToQuit(), exit");
        delete this;
        return;
    }
    qCInfo(lcApp, "tovraMain::onAboutToQuit(), exit");
}

// ---- States

void tovraMain::loginComplete()
{
    if (applicationState == LOGIN_STARTED) {
        setApplicationState(LOGIN_COMPLETE);
        session = TovraCore::TovraSession::activeSession();
        delete sqlModel;
        sqlModel = new QSqlRelationalTableModel(nullptr, TovraDBAdapter::database());
        if (onlineLogin) {
            runtimeMessageServiceLogin();
            applyMessageTTLSettings();
        } else {
            sessionStarted();
            applyMessageTTLSettings();
        }
    } else if (applicationState == RELOGIN_STARTED) {
        setApplicationState(RELOGIN_COMPLETE);
        sessionStarted();
    }
}

void tovraMain::sessionStarted()
{
    if (applicationState == LOGIN_COMPLETE) {
        activateSession();
        if (session && session->account())
            updateNetwork(session->account()->networkId, session->account()->networkVersion, false);
        setApplicationState(STARTED);
        if (TovraCore::TovraKeyPairFactory *factory
            = TovraCore::TovraKeyPairFactory::keyPairFactory())
            factory->requestKeys(0);
        runtimeStartShredder();
    } else if (applicationState == RELOGIN_COMPLETE) {
        setApplicationState(STARTED);
        if (session && session->account())
            updateNetwork(session->account()->networkId, session->account()->networkVersion, true);
    }
    lastStatusTick = nowSecs();
    if (!statusTimer.isActive() && session)
        statusTimer.start();
}

// ---- Sign-in

void tovraMain::slotLoginStart(
    const QString &username, const QString &password, const QString &code)
{
    slotLoginStart(username, password, code, QString(), QString(), false);
}

void tovraMain::slotLoginStart(const QString &username, const QString &password,
    const QString &code, const QString &ssoAccessToken)
{
    slotLoginStart(username, password, code, ssoAccessToken, QString(), false);
}

void tovraMain::slotLoginStart(const QString &username, const QString &password,
    const QString &code, const QString &ssoAccessToken, const QString &ssoRefreshToken)
{
    slotLoginStart(username, password, code, ssoAccessToken, ssoRefreshToken, false);
}

void tovraMain::slotLoginStart(const QString &username, const QString &password,
    const QString &code, const QString &ssoAccessToken, const QString &ssoRefreshToken,
    bool isMigration)
{
    setLoginAnimation(quickMain, true);
    TovraDBAdapter::closeDatabase();
    runtimeTaskServiceLogin();
    if (TovraDBAdapter::databaseFileExists()) {
        setApplicationState(LOGIN_STARTED);
        auto *login = new TovraLoginContext(
            username, password, code, ProductIdentity::clientVersionNumber());
        login->ssoAccessToken = ssoAccessToken;
        login->ssoRefreshToken = ssoRefreshToken;
        login->isMigration = isMigration;
        login->rememberedPassword = settings.password();
        connect(login, &TovraLoginContext::signalRequestCompleted, this, &tovraMain::slotLoginDone,
            Qt::QueuedConnection);
        if (!runtimePostRequest(login, false, 0)) {
            qCWarning(lcApp, "tovraMain: the sign-in request could not be posted.");
            delete login;
            setLoginAnimation(quickMain, false);
            return;
        }
        settings.setLastAttemptedUser(username);
        return;
    }
    if (quickMain)
        quickMain->setNewDeviceRegistration(true);
    EnvironmentMgr *environment = runtimeEnvironmentMgr();
    if (environment && environment->isOnPrem()) {
        settings.setFirstLogin(true);
        const QString token = environment->networkToken();
        UserSelfProvisioningHelper *helper
            = quickMain ? quickMain->selfProvisioningHelper() : nullptr;
        if (!token.isEmpty() && !username.isEmpty() && !password.isEmpty() && helper) {
            helper->onPremBegin(username, password, token);
            return;
        }
        qCWarning(lcApp, "ERROR: Either the network token, username, or password is empty");
        return;
    }
    slotRegisterEnterprise(username, password, QStringLiteral("UNUSED"), false, true, false);
}

void tovraMain::slotLoginDone(TovraLoginContext *ls)
{
    if (!ls)
        return;
    if (quickMain)
        quickMain->storeLoginInput(ls->userName, ls->password, ls->code, ls->ssoAccessToken,
            ls->ssoRefreshToken, ls->isMigration);
    EnvironmentMgr *environment = runtimeEnvironmentMgr();
    const bool alwaysReauth = environment && environment->alwaysReauthenticate();
    if (ls->succeeded()) {
        TovraCore::TovraSession *active = TovraCore::TovraSession::activeSession();
        if (!ls->storageBucketId.isEmpty() && !ls->storageAccessKey.isEmpty()
            && !ls->storageSecret.isEmpty() && !ls->storageUrl.isEmpty()) {
            runtimeFileTransferLogin(
                ls->storageBucketId, ls->storageAccessKey, ls->storageSecret, ls->storageUrl);
            // The storage secret stays out of the log.
            qCInfo(lcApp).noquote()
                << QStringLiteral("FILE TRANSFER SERVICE (S3): Successful config, ")
                    + ls->storageBucketId + QStringLiteral(", ") + ls->storageUrl;
        } else {
            qCCritical(lcApp, "FILE TRANSFER SERVICE (S3): Failed config, Invalid S3 information.");
        }
        if (ls->deviceSuspended) {
            slotAdminDeviceSuspend();
            ls->deleteLater();
            return;
        }
        if (ls->ssoMigration) {
            if (quickMain && quickMain->oidcWorkFlow())
                quickMain->oidcWorkFlow()->setMigrationData(ls->userName, ls->password,
                    ls->migrationNetworkId, ls->recoveryData, ls->passwordData,
                    ls->showRecoveryKey);
            TovraCore::TovraSession::removeDeviceKeyCache();
            signOut(false, TovraLoginMode::LOGIN_SSO_MIGRATION);
            ls->deleteLater();
            return;
        }
        if (!alwaysReauth) {
            tovraRemoveRememberedPassword();
            TovraCore::TovraSession::removeStorageKeyCache();
            TovraCore::TovraSession::removeDeviceKeyCache();
            if (active) {
                const QString key = active->createStorageKeyCache();
                if (!key.isEmpty())
                    active->createDeviceKeyCache(key, ls->password);
            }
        }
        if (ls->forceUpgrade) {
            qCInfo(lcApp, "Login succeeded but force upgrade required!");
            loginReceiptProcessActions(ls);
            session = active;
            runtimeSwitchboardLogout();
            signOut(false, TovraLoginMode::LOGIN_NATIVE);
            ls->deleteLater();
            return;
        }
        runtimeTaskServiceLogin();
        emit signalOnlineFlag(true);
        if (active) {
            active->setSwitchboardAddress(ls->sessionValueA);
            active->setSwitchboardToken(ls->sessionValueB);
            active->setNetworkId(ls->networkId);
            active->setLoginValue(ls->networkVersion);
        }
        contactBackupVersion = ls->contactBackupVersion;
        qCInfo(lcApp, "Login succeeded with server");
        loginReceiptProcessActions(ls);
        onlineLogin = true;
        lastLoginTime = nowSecs();
        if (environment) {
            environment->set2FAEnabled(!ls->code.isEmpty(), true);
            environment->set2FAActive(!ls->code.isEmpty(), true);
        }
        if (quickMain && quickMain->qmlSettings())
            quickMain->qmlSettings()->setAutoLoginEnabled(settings.rememberPassword());
        settings.setLastSuccessfulUser(settings.lastAttemptedUser());
        if (ls->isMigration && TovraDBAdapter::isOpen() && quickMain && quickMain->qmlSettings())
            quickMain->qmlSettings()->setSsoNetworkId(quickMain->ssoNetworkId());
        if (environment)
            settings.setForceDeviceLockout(environment->forceDeviceLockout().toInt());
        if (ls->passwordChangeReceived)
            emit signalPasswordChangeReceived();
        if (freshSignIn) {
            settings.resetFailedLoginAttempts();
            UserSelfProvisioningHelper *helper
                = quickMain ? quickMain->selfProvisioningHelper() : nullptr;
            if (helper && helper->step() == 20
                && helper->mode() != UserSelfProvisioningHelper::ModeForgotPassword)
                helper->beginContactFinderStep();
            else
                slotDatabaseLoadStart();
        }
        freshSignIn = false;
        if (active && active->contactMan())
            connect(active->contactMan(), &TovraCore::TovraContactMan::signalGetProfile, this,
                &tovraMain::slotGetProfiles,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
        ls->deleteLater();
        return;
    }

    if (ls->apiStatus == 52) {
        if (TovraCore::TovraSession::activeSession())
            TovraCore::TovraSession::closeSession(true);
        setLoginAnimation(quickMain, false);
        if (quickMain)
            quickMain->showLoginScreenWithOTP(true);
        ls->deleteLater();
        return;
    }
    if (ls->offlineEligible) {
        TovraCore::TovraSession *active = TovraCore::TovraSession::activeSession();
        if (!alwaysReauth && active) {
            const QString key = active->createStorageKeyCache();
            if (!key.isEmpty())
                active->createDeviceKeyCache(key, ls->password);
        }
        onlineLogin = false;
        settings.setLastSuccessfulUser(settings.lastAttemptedUser());
        signOut(false, TovraLoginMode::LOGIN_NATIVE);
        showError(tr("Login failed due to no network connectivity. Please try again later, when "
                     "network connectivity is restored, or contact your administrator."));
        settings.resetFailedLoginAttempts();
        if (TovraCore::TovraSession::activeSession()) {
            qCInfo(lcApp, "closing an existing session");
            QTimer::singleShot(100, this, &tovraMain::slotCloseSession);
        }
        ls->deleteLater();
        return;
    }

    qCInfo(lcApp).noquote() << ls->errorText;
    if (ls->unlockImpossible) {
        const QString user = ls->userName;
        const QString pass = ls->password;
        QTimer::singleShot(10, this, [this, user, pass] { slotResetAccountAndLogin(user, pass); });
    }
    if (ls->passwordChangeReceived) {
        tovraRemoveRememberedPassword();
        TovraCore::TovraSession::removeStorageKeyCache();
        TovraCore::TovraSession::removeDeviceKeyCache();
        if (quickMain)
            quickMain->resetAndShowInitialScreen();
    }
    setLoginAnimation(quickMain, false);
    const int code = ls->apiStatus;
    if (code == 3 || code == 4 || code == 56) {
        if (TovraCore::TovraSession::activeSession())
            TovraCore::TovraSession::closeSession(true);
        showError(ls->errorText);
        const TovraLoginMode::Mode mode = refusalMode(settings,
            code == 56 ? TovraLoginMode::LOGIN_SSO_EXPIRED : TovraLoginMode::LOGIN_SSO_KICKOUT);
        if (quickMain)
            quickMain->stopSession(mode);
    } else if (ls->unlockImpossible) {
        // The device is reset and registered anew; that is no refusal of the password.
    } else if (ls->localDataDamaged) {
        // No password opens this data: the reset is the way on, not another attempt.
        offerDamagedDataReset(ls->errorText);
        if (quickMain)
            quickMain->stopSession(refusalMode(settings, TovraLoginMode::LOGIN_SSO_KICKOUT));
    } else if (ls->refused) {
        handleFailedLogin(ls->errorText, ls->failureDetail);
        if (quickMain)
            quickMain->stopSession(refusalMode(settings, TovraLoginMode::LOGIN_SSO_KICKOUT));
    } else if (ls->apiStatus == -100) {
        // No answer from the server: nothing to count against the device.
        showError(tr("Login failed due to no network connectivity. Please try again later, when "
                     "network connectivity is restored, or contact your administrator."));
        if (quickMain)
            quickMain->stopSession(refusalMode(settings, TovraLoginMode::LOGIN_SSO_KICKOUT));
    } else {
        showError(ls->errorText);
        if (quickMain)
            quickMain->stopSession(refusalMode(settings, TovraLoginMode::LOGIN_SSO_KICKOUT));
    }
    ls->deleteLater();
}

void tovraMain::loginReceiptProcessActions(TovraLoginContext *ls)
{
    if (ls->forceUpgrade) {
        const QString text
            = tr("Join millions of %1 users on our latest version with new features and "
                 "enhancements. Your current version is no longer compatible with newer versions. "
                 "To continue using %1, update your app now!")
                  .arg(ProductIdentity::applicationName());
        qCInfo(lcApp).noquote() << QStringLiteral("tovraMain::loginReceiptProcessActions(), msg1=")
                + text;
        if (quickMain)
            quickMain->showUpdatePrompt(text, true);
    } else if (ls->updateAvailable) {
        qCInfo(lcApp, "tovraMain::loginReceiptProcessActions(), update available");
        const qint64 t = nowSecs();
        if (m_lastUpdatePrompt == 0 || t - m_lastUpdatePrompt > kUpdatePromptQuietSecs) {
            m_lastUpdatePrompt = t;
            const QString text = tr("A newer version of your software is available.");
            qCInfo(lcApp).noquote()
                << QStringLiteral("tovraMain::loginReceiptProcessActions(), msg2=") + text;
            if (quickMain)
                quickMain->showUpdatePrompt(text, false);
        }
    } else if (!ls->serverMessage.isEmpty() && !ls->suppressServerMessage) {
        qCInfo(lcApp).noquote() << QStringLiteral("tovraMain::loginReceiptProcessActions(), msg3=")
                + ls->serverMessage;
        showError(ls->serverMessage);
    }
}

void tovraMain::slotCloseSession()
{
    TovraCore::TovraSession::closeSession(true);
    if (auto *timer = qobject_cast<QTimer *>(sender()))
        timer->deleteLater();
}

// ---- Re-sign-in

bool tovraMain::machineIsOnline()
{
    return tovraNetworkIsOnline(networkManager, this);
}

void tovraMain::reloginCheck()
{
    const qint64 t = nowSecs();
    if (!onlineLogin) {
        if (t > lastLoginTime + kRecoveryMinimumSecs) {
            const QString password = readRememberedPassword();
            // Without a remembered password or a cached key the server could only refuse, and
            // that refusal would count against the device.
            if (password.isEmpty() && TovraCore::TovraSession::databaseKeyFromCache().isEmpty())
                return;
            qCInfo(lcApp, "OFFLINE RECOVERY: slotLoginStart");
            lastLoginTime = t;
            slotLoginStart(settings.lastSuccessfulUser(), password, QString());
        }
        return;
    }
    if (suspendLogoutPending) {
        suspendLogoutPending = false;
        signOut(false, TovraLoginMode::LOGIN_NATIVE);
        return;
    }
    if (t > lastLoginTime + kReloginIntervalSecs || resumedFromSleep.load()) {
        suspendLogoutPending = false;
        const bool online = machineIsOnline();
        if (applicationState != SLEEP && online) {
            lastLoginTime += kReloginStartStepSecs;
            if (applicationState == WAKE) {
                resumedFromSleep.store(false);
                emit signalWakingUp();
            }
            slotReloginStart();
        } else if (online) {
            lastLoginTime += kSleepPostponeSecs;
            qCInfo(lcApp, "RELOGIN: supressing relogin due to sleep state.");
        } else {
            lastLoginTime += kOfflinePostponeSecs;
            qCInfo(lcApp, "RELOGIN: supressing relogin due to no network connectivity.");
        }
    }
}

void tovraMain::slotReloginStart()
{
    if (applicationState != RELOGIN_FAILED && applicationState != STARTED
        && applicationState != WAKE)
        return;
    setApplicationState(RELOGIN_STARTED);
    auto *login = new TovraLoginContext();
    connect(login, &TovraLoginContext::signalRequestCompleted, this, &tovraMain::slotReloginDone,
        Qt::QueuedConnection);
    if (!runtimePostRequest(login, false, 0)) {
        delete login;
        setApplicationState(RELOGIN_FAILED);
        lastLoginTime -= kFailedReloginBackSecs;
    }
}

void tovraMain::slotReloginDone(TovraLoginContext *ls)
{
    if (!ls)
        return;
    if (quickMain)
        quickMain->storeLoginInput(ls->userName, ls->password, ls->code, ls->ssoAccessToken,
            ls->ssoRefreshToken, ls->isMigration);
    if (applicationState != RELOGIN_STARTED) {
        ls->deleteLater();
        return;
    }
    lastStatusTick = nowSecs();
    if (!statusTimer.isActive() && session)
        statusTimer.start();
    lastLoginTime = nowSecs();

    if (ls->passwordChangeReceived) {
        signOut(false, TovraLoginMode::LOGIN_NATIVE);
        ls->deleteLater();
        return;
    }
    if (ls->succeeded()) {
        emit signalOnlineFlag(true);
        if (ls->forceUpgrade) {
            qCInfo(lcApp, "Login succeeded but force upgrade required!");
            loginReceiptProcessActions(ls);
            runtimeSwitchboardLogout();
            signOut(false, TovraLoginMode::LOGIN_NATIVE);
        } else if (ls->ssoMigration) {
            if (quickMain && quickMain->oidcWorkFlow()) {
                QString own;
                if (session)
                    own = session->userName();
                quickMain->oidcWorkFlow()->setMigrationData(own, ls->password,
                    ls->migrationNetworkId, ls->recoveryData, ls->passwordData,
                    ls->showRecoveryKey);
            }
            TovraCore::TovraSession::removeDeviceKeyCache();
            signOut(false, TovraLoginMode::LOGIN_SSO_MIGRATION);
        } else {
            TovraCore::TovraSession *active = TovraCore::TovraSession::activeSession();
            if (active) {
                active->setSwitchboardAddress(ls->sessionValueA);
                if (ls->sessionValueB.isEmpty())
                    qCInfo(lcApp, "RELOGIN: Switchboard token not provided, using current token.");
                else
                    active->setSwitchboardToken(ls->sessionValueB);
                runtimeSwitchboardLogin(active->switchboardAddress(),
                    TovraCore::TovraSession::contextUserNameHash(), active->appId(),
                    active->switchboardToken(), active->networkId(), true);
            }
            loginReceiptProcessActions(ls);
            if (active) {
                active->setNetworkId(ls->networkId);
                active->setLoginValue(ls->networkVersion);
            }
            loginComplete();
        }
        ls->deleteLater();
        return;
    }
    emit signalOnlineFlag(false);
    setApplicationState(RELOGIN_FAILED);
    lastLoginTime -= kFailedReloginBackSecs;
    const int code = ls->apiStatus;
    if (code == 3 || code == 4 || code == 56) {
        showError(ls->errorText);
        signOut(false,
            refusalMode(settings,
                code == 56 ? TovraLoginMode::LOGIN_SSO_EXPIRED
                           : TovraLoginMode::LOGIN_SSO_KICKOUT));
    }
    ls->deleteLater();
}

// ---- Automatic sign-in

void tovraMain::autoSignInAtStart()
{
    runtimeTaskServiceLogin();
    const bool heldSecret
        = !settings.password().isEmpty() || !settings.cachedDatabaseKey().isEmpty();
    const QString user = settings.lastSuccessfulUser();
    if (heldSecret && settings.autoLogin() && !user.isEmpty()) {
        if (quickMain)
            quickMain->resetAndShowInitialScreen();
        slotLoginStart(user, settings.password(), QString(), QString(), QString(), false);
    }
}

void tovraMain::slotStartAutoLogin()
{
    slotLoginStart(QString(), QString(), QString(), QString(), QString(), false);
}

QString tovraMain::readRememberedPassword()
{
    return tovraReadRememberedPassword();
}

void tovraMain::removeRememberedPassword()
{
    tovraRemoveRememberedPassword();
}

// ---- Loading the session after sign-in

void tovraMain::slotDatabaseLoadStart()
{
    auto *load = new TovraDatabaseLoadContext();
    connect(load, &TovraDatabaseLoadContext::signalRequestCompleted, this,
        &tovraMain::slotDatabaseLoadDone, Qt::QueuedConnection);
    if (!runtimePostRequest(load, false, 0))
        delete load;
}

void tovraMain::slotDatabaseLoadDone(TovraDatabaseLoadContext *c)
{
    if (c)
        c->deleteLater();
    session = TovraCore::TovraSession::activeSession();
    if (!session) {
        qCWarning(lcApp, "ERROR: Session is invalid/null.");
        return;
    }
    emit signalUserListUpdated();
    if (quickMain)
        quickMain->slotRefreshNetworkInfo();
    TovraCore::TovraContactMan *contacts = session->contactMan();
    if (contacts) {
        connect(contacts, &TovraCore::TovraContactMan::signalContactRestoreComplete, this,
            &tovraMain::slotInitialContactRestoreComplete, Qt::QueuedConnection);
        if (contacts->restoreContactsIfNewer(contactBackupVersion))
            return;
        disconnect(contacts, &TovraCore::TovraContactMan::signalContactRestoreComplete, this,
            &tovraMain::slotInitialContactRestoreComplete);
    }
    slotContactManagementStart();
}

void tovraMain::slotInitialContactRestoreComplete()
{
    if (session && session->contactMan())
        disconnect(session->contactMan(), &TovraCore::TovraContactMan::signalContactRestoreComplete,
            this, &tovraMain::slotInitialContactRestoreComplete);
    if (session && session->account())
        contactBackupVersion = session->account()->bVersion;
    slotContactManagementStart();
}

void tovraMain::slotContactManagementStart()
{
    auto *management = new TovraContactManagementContext();
    connect(management, &TovraContactManagementContext::signalRequestCompleted, this,
        &tovraMain::slotContactManagementDone, Qt::QueuedConnection);
    if (!runtimePostRequest(management, false, 0))
        delete management;
}

void tovraMain::slotContactManagementDone(TovraContactManagementContext *c)
{
    if (c)
        c->deleteLater();
    TovraCore::TovraSession *active = TovraCore::TovraSession::activeSession();
    if (active && active->contactMan()) {
        if (contactBackupVersion == -1)
            active->contactMan()->markBackupNeeded();
        else
            active->contactMan()->restoreContactsIfNewer(contactBackupVersion);
    }
    qCInfo(lcApp, "NETWORK INVITES GET: Checking for network invites in getContactManagementDone");
    auto *invites = new TovraNetworkInvitesGetContext();
    connect(invites, &TovraNetworkInvitesGetContext::signalRequestCompleted, this,
        &tovraMain::slotNetworkInvitesDone, Qt::QueuedConnection);
    if (!runtimePostRequest(invites, false, 0))
        delete invites;
    if (settings.firstLogin()) {
        auto *restore = new TovraConvoRestoreContext();
        connect(restore, &TovraConvoRestoreContext::signalRequestCompleted, this,
            &tovraMain::slotConvoRestoreDone, Qt::QueuedConnection);
        if (runtimePostRequest(restore, false, 0))
            return;
        delete restore;
    }
    loginComplete();
}

void tovraMain::slotConvoRestoreDone(TovraConvoRestoreContext *c)
{
    if (!c)
        return;
    c->deleteLater();
    if (c->succeeded()) {
        loginComplete();
        return;
    }
    if (c->apiStatus == -100) {
        // No answer: the local data and the first-sign-in mark stay for the next attempt.
        showError(tr("Secure Rooms and Conversations could not be restored on this device due to "
                     "specified error, so you are being logged out of account. Please contact "
                     "administrator for further assistance. Error = ")
            + c->errorText);
        signOut(false, TovraLoginMode::LOGIN_NATIVE);
        return;
    }
    slotResetAccount();
    showError(tr("Secure Rooms and Conversations could not be restored on this device due to "
                 "specified error, so you are being logged out of account. Please contact "
                 "administrator for further assistance. Error = ")
        + c->errorText);
}

void tovraMain::slotNetworkInvitesDone(TovraNetworkInvitesGetContext *c)
{
    if (!c)
        return;
    c->deleteLater();
    if (!c->succeeded()) {
        qCInfo(lcApp, "Get network invites failed");
        return;
    }
    qCInfo(
        lcApp, "NETWORK INVITES GET: Get network invites successful in getEnterpriseDirectoryDone");
    qCInfo(lcApp).noquote() << QStringLiteral("NETWORK INVITES GET: There are ")
            + QString::number(c->invites.size()) + QStringLiteral(" invites");
    if (c->invites.isEmpty() || c->invites.first().admins.isEmpty())
        return;
    const TovraNetworkInfo &first = c->invites.first();
    TovraCore::TovraSession *active = TovraCore::TovraSession::activeSession();
    const QString networkId = active ? active->networkId() : QString();
    if (!quickMain)
        return;
    if (networkId == QLatin1String("0")) {
        quickMain->slotJoinNetwork(first.id);
        return;
    }
    if (!first.image.isNull())
        quickMain->storeImage(QStringLiteral("invite_") + first.id, first.image);
    quickMain->showNetworkTile(first.id, first.name, first.admins.first());
}

void tovraMain::slotMessageServiceState(TovraServiceState state, int reason)
{
    Q_UNUSED(reason)
    if (state == ServiceLoggedIn) {
        tovraAddBusyService(QStringLiteral("MessageService"));
        if (settings.firstLogin())
            recoverRoomsAfterFirstLogin();
        else
            dropUnrecoveredRooms();
        settings.setFirstLogin(false);
        EnvironmentMgr *environment = runtimeEnvironmentMgr();
        if (environment && environment->legacyDownload())
            runtimeMessageCheck(1);
        else
            startOnlineSession();
    } else if (state == ServiceLoggedOut) {
        tovraRemoveBusyService(QStringLiteral("MessageService"));
    }
}

void tovraMain::slotOnLoginMsgSynchronizationComplete()
{
    if (onlineLogin) {
        EnvironmentMgr *environment = runtimeEnvironmentMgr();
        if (environment && environment->legacyDownload()) {
            startOnlineSession();
            return;
        }
        if (quickMain && quickMain->dashboard())
            quickMain->dashboard()->setIsServerConnected(true);
    }
    sessionStarted();
}

void tovraMain::slotSwitchboardServiceState(
    TovraServiceState state, SBSessionStatus sessionStatus, const QString &text)
{
    Q_UNUSED(text)
    EnvironmentMgr *environment = runtimeEnvironmentMgr();
    if (state == ServiceLoggedIn) {
        if (environment && environment->legacyDownload()) {
            sessionStarted();
            if (quickMain && quickMain->dashboard())
                quickMain->dashboard()->setIsServerConnected(true);
        }
        return;
    }
    if (state != ServiceLoggedOut)
        return;
    QString shown;
    switch (sessionStatus) {
    case SB_STATUS_LOGIN_TIMEOUT:
        shown = QStringLiteral("Switchboard login has timed out, you are being logged out.");
        break;
    case SB_STATUS_VALIDATION_FAILURE:
        shown = QStringLiteral(
            "Server connectivity error has occurred, you are being logged out. No data loss.");
        break;
    case SB_STATUS_CONNECTION_LOST:
        if (quickMain && quickMain->dashboard())
            quickMain->dashboard()->setIsServerConnected(false);
        runtimeTaskServiceLogout();
        runtimeResetNetwork();
        return;
    default:
        if (applicationState == LOGIN_COMPLETE)
            shown = QStringLiteral("Switchboard currently unavailable, you are being logged out.");
        break;
    }
    if (shown.isEmpty())
        return;
    showError(shown);
    runtimeSwitchboardLogout();
    signOut(false, TovraLoginMode::LOGIN_NATIVE);
}

void tovraMain::startOnlineSession()
{
    EnvironmentMgr *environment = runtimeEnvironmentMgr();
    if (environment && environment->legacyDownload()) {
        runtimeSetTaskFlagB(false);
        auto *backup = new TovraConvoBackupContext();
        if (!runtimePostRequest(backup, true, 0))
            delete backup;
    }
    TovraCore::TovraSession *active = TovraCore::TovraSession::activeSession();
    if (!backupTimer.isActive() && active)
        backupTimer.start();
    if (active)
        runtimeSwitchboardLogin(active->switchboardAddress(),
            TovraCore::TovraSession::contextUserNameHash(), active->appId(),
            active->switchboardToken(), active->networkId(), false);
}

void tovraMain::recoverRoomsAfterFirstLogin()
{
    TovraConvoList *list = getConvoList();
    if (!list) {
        qCWarning(lcApp, "RECOVER ROOMS : convo list not initialized.");
        return;
    }
    TovraCore::TovraSecureRoomMgr *rooms = runtimeSecureRoomMgr();
    if (!rooms) {
        qCWarning(lcApp, "RECOVER ROOMS : SECURE ROOM MANAGER not initialized.");
        return;
    }
    for (const QString &key : list->getKeys()) {
        if (!key.startsWith(QLatin1Char('S')) && !key.startsWith(QLatin1Char('G')))
            continue;
        if (auto *convo = dynamic_cast<TovraCore::TovraConvo *>(list->findItem(key)))
            rooms->sendRecoveryRequest(convo, QString());
    }
}

void tovraMain::dropUnrecoveredRooms()
{
    TovraConvoList *list = getConvoList();
    if (!list)
        return;
    TovraCore::TovraSession *active = TovraCore::TovraSession::activeSession();
    const qint64 clockNow = (active && active->appClock() && active->appClock()->worker())
        ? active->appClock()->worker()->currentTime()
        : -1;
    QList<TovraCore::TovraConvo *> expired;
    for (const QString &key : list->getKeys()) {
        auto *convo = dynamic_cast<TovraCore::TovraConvo *>(list->findItem(key));
        if (!convo || convo->convoType == TovraCore::TovraConvo::OneToOne
            || convo->syncLog.hasMsgEvents())
            continue;
        const qint64 unsynced = clockNow - convo->lastRecoverTimestamp;
        const bool isExpired = unsynced > kRoomUnsyncedLimitSecs;
        qCInfo(lcApp).noquote() << QStringLiteral("UNRECOVERED ROOM : (") + convo->getVGroupTag()
                + QStringLiteral("),\t Last Recover Date: ")
                + QDateTime::fromSecsSinceEpoch(convo->lastRecoverTimestamp).toString(Qt::ISODate)
                + QStringLiteral(", Unsynced Time: ") + formatDuration(unsynced)
                + (isExpired ? QStringLiteral(" (EXPIRED)") : QString());
        if (isExpired)
            expired.append(convo);
    }
    for (TovraCore::TovraConvo *convo : expired) {
        convo->deleteFromDatabase(0, true);
        // The list owned it; receivers of its removal may still hold it.
        convo->reap();
    }
}

void tovraMain::activateSession()
{
    session = TovraCore::TovraSession::activeSession();
    if (!session) {
        qCWarning(lcApp, "session is null");
        return;
    }
    if (quickMain)
        quickMain->onSessionActivated();
    DashboardData *dashboard = quickMain ? quickMain->dashboard() : nullptr;
    if (dashboard) {
        dashboard->setMyUserId(session->userName());
        if (TovraCore::TovraUser *self = TovraCore::TovraUser::getSelfUser()) {
            dashboard->setMyFirstName(self->firstName);
            dashboard->setMyLastName(self->lastName);
            dashboard->setMyDisplayName(self->getDisplayName(true));
        }
    }
    if (quickMain)
        quickMain->startSession();
    auto *single = qobject_cast<QtSingleApplication *>(QCoreApplication::instance());
    QWindow *window = quickMain ? quickMain->mainWindow() : nullptr;
    if (single && window)
        single->registerActivationWindow(window);
    else
        qCWarning(lcApp, "WINDOW REGISTRATION: Invalid activation window, registration failed.");
}

bool tovraMain::updateNetwork(const QString &networkId, int networkVersion, bool reload)
{
    TovraCore::TovraSession *active = TovraCore::TovraSession::activeSession();
    TovraCore::TovraAccount *account = active ? active->account() : nullptr;
    if (!account)
        return false;
    if (account->networkId == networkId && account->networkVersion >= networkVersion)
        return false;
    const bool changed = account->networkId != networkId;
    if (changed) {
        account->networkId = networkId;
        account->dirty = true;
        account->save();
    }
    auto *info = new TovraNetworkInfoGetContext();
    connect(info, &TovraNetworkInfoGetContext::signalRequestCompleted, this,
        [this](TovraNetworkInfoGetContext *done) {
            if (done->succeeded()) {
                if (quickMain)
                    quickMain->slotRefreshNetworkInfo();
            } else {
                qCInfo(lcApp, "Get network info failed");
            }
            done->deleteLater();
        });
    if (!runtimePostRequest(info, false, 0))
        delete info;
    if (changed && reload) {
        account->lastEnterpriseDirectoryUpdate = 0;
        account->dirty = true;
        account->save();
        auto *management = new TovraContactManagementContext();
        if (!runtimePostRequest(management, true, 0))
            delete management;
    }
    return true;
}

// ---- The front end's interface

int tovraMainControl::applicationState() const
{
    return static_cast<const tovraMain *>(this)->state();
}

TovraSettings *tovraMainControl::coreSettings()
{
    return &static_cast<tovraMain *>(this)->settings;
}

QSettings *tovraMainControl::networkSettings()
{
    return &static_cast<tovraMain *>(this)->networkSettings;
}

void tovraMainControl::showMessageNotification(bool given, TovraCore::TovraInbox *message)
{
    static_cast<tovraMain *>(this)->showMessageNotification(given, message);
}

void tovraMainControl::slotLoginStart(QString username, QString password, QString code)
{
    static_cast<tovraMain *>(this)->slotLoginStart(username, password, code);
}

void tovraMainControl::slotResendSelectedMessagesSlot(
    bool isRoomMsg, QString convoId, QVariant msgIds)
{
    static_cast<tovraMain *>(this)->slotResendSelectedMessagesSlot(isRoomMsg, convoId, msgIds);
}

void tovraMainControl::slotKillSelectedMessagesSlot(
    bool isRoomMsg, QString convoId, QVariant msgIds)
{
    static_cast<tovraMain *>(this)->slotKillSelectedMessagesSlot(isRoomMsg, convoId, msgIds);
}

void tovraMainControl::slotChangePasswordStart(QString oldPwd, QString newPwd)
{
    static_cast<tovraMain *>(this)->slotChangePasswordStart(oldPwd, newPwd);
}

void tovraMainControl::slotTerminateAccountStart(QString password)
{
    static_cast<tovraMain *>(this)->slotTerminateAccountStart(password);
}

void tovraMainControl::slotSendVideoId(QString userName)
{
    static_cast<tovraMain *>(this)->slotSendVideoId(userName);
}

void tovraMainControl::slotSwitchboardServiceState(
    TovraServiceState state, SBSessionStatus sessionStatus, QString text)
{
    static_cast<tovraMain *>(this)->slotSwitchboardServiceState(state, sessionStatus, text);
}

void tovraMainControl::slotUserVideoUpdate(QString vinfo)
{
    static_cast<tovraMain *>(this)->slotUserVideoUpdate(vinfo);
}

void tovraMainControl::slotAdminUserSuspend(SBSessionError code, QString reason)
{
    static_cast<tovraMain *>(this)->slotAdminUserSuspend(code, reason);
}

void tovraMainControl::showTrayMsg(QString msg)
{
    static_cast<tovraMain *>(this)->showTrayMsg(msg);
}

void tovraMainControl::slotRegisterEnterprise(
    QString userId, QString password, QString transactionid, bool newUser, bool sync, bool isRekey)
{
    static_cast<tovraMain *>(this)->slotRegisterEnterprise(
        userId, password, transactionid, newUser, sync, isRekey);
}
