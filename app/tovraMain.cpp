// The controller's object, its start-up and shutdown, the updater, and the front end's interface
// forwarded to the controller.
#include "app/tovraMain.h"

#include "app/AppCallHost.h"
#include "app/ProductIdentity.h"
#include "app/SelfProvisioningControllers.h"
#include "app/TimeTexts.h"
#include "app/TovraAppLog.h"
#include "app/TovraWinSparkle.h"
#include "calls/KaloProxyAdapter.h"
#include "calls/KaloVersion.h"
#include "core/api/EnvironmentMgr.h"
#include "core/api/TovraContactContexts.h"
#include "core/api/TovraSession.h"
#include "core/api/TovraVerifyContexts.h"
#include "core/control/TovraAudioVideoControlMgr.h"
#include "core/control/TovraSecureRoomMgr.h"
#include "core/model/TovraAccount.h"
#include "core/model/TovraContactMan.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraKeyPairFactory.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraAppContext.h"
#include "core/runtime/TovraDirectories.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/runtime/WindowsPowerEventFilter.h"
#include "core/store/TovraDBAdapter.h"
#include "platform/updater/UpdaterBuildOptions.h"
#include "signin/TovraLoginContext.h"
#include "signin/TovraOIDCWorkFlow.h"
#include "signin/UserSelfProvisioningHelper.h"
#include "ui/front/TovraFrontEnd.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlRelationalTableModel>

namespace {

// Null until instance() has finished building the object, and null again once onAboutToQuit() or
// the destructor clears it. The pointer does not own through a smart pointer: onAboutToQuit()
// deletes the object.
tovraMain *s_instance = nullptr;
// True only while instance() runs the constructor, when s_instance is still null.
bool s_constructing = false;

} // namespace

// The application and the options count only on the call that builds the object; later calls
// return the existing one and ignore both. Without create it is a plain lookup that may give null.
// The two statics have no lock, so calls must not race.
tovraMain *tovraMain::instance(QApplication *app, bool create, const TovraMainOptions &options)
{
    // A nested call made while the constructor runs gets null here instead of starting a second
    // construction.
    if (s_instance || !create || s_constructing)
        return s_instance;
    s_constructing = true;
    s_instance = new tovraMain(app, options);
    s_constructing = false;
    return s_instance;
}

// The controllers all receive this object and the same m_state, so a change one of them makes
// there is seen by the others. Construction only wires things up; the timers, front end and call
// client are set up later, by startupBody().
tovraMain::tovraMain(QApplication *app, const TovraMainOptions &options)
    : tovraMainControl(nullptr)
    , application(app)
    , m_options(options)
    , m_cleaner([this] { return now().toMSecsSinceEpoch(); }, [this] { return now(); })
    , m_signIn(std::make_unique<SignInController>(*this, m_state))
    , m_loader(std::make_unique<SessionLoader>(*this, m_state))
    , m_relogin(std::make_unique<ReloginController>(*this, m_state))
    , m_account(std::make_unique<AccountFlowController>(*this, m_state))
    , m_trayFeature(std::make_unique<TrayController>(*this, m_state))
    , m_sleepWake(std::make_unique<SleepWakeController>(*this, m_state))
    , m_signOut(std::make_unique<SignOutController>(*this, m_state))
    , m_messages(std::make_unique<MessageActions>(*this, m_state))
    , m_contacts(std::make_unique<ContactActions>(*this, m_state))
{
    // A feed address given in the options wins; the built-in one only fills an empty field, and
    // only on request. If the address stays empty, slotInitSparkle() creates no updater.
    if (m_options.useDefaultUpdateFeed && m_options.updateFeedUrl.isEmpty())
        m_options.updateFeedUrl = QString::fromUtf8(kUpdateFeedUrl);
    m_state.statusTimer.setObjectName(QStringLiteral("statusTimer"));
    m_state.backupTimer.setObjectName(QStringLiteral("backupTimer"));
    if (app) {
        m_powerFilter = new WindowsPowerEventFilter(this, m_options.listenToPowerEvents);
        // Queued, so the sleep handler runs later from the event loop and not inside the filter's
        // emit.
        connect(m_powerFilter, &WindowsPowerEventFilter::signalWindowsPowerEvent, this,
            &tovraMain::slotClientSleepHandler, Qt::QueuedConnection);
    }
}

// The order of this body matters: the controllers, m_state and m_callHost are members and are
// destroyed only after it ends, so whatever is released here can still reach them.
tovraMain::~tovraMain()
{
    if (updater)
        updater->deleteLater();
    // Stopped before the teardown, so that no status or backup tick can reach objects that are
    // already gone.
    m_state.statusTimer.stop();
    m_state.backupTimer.stop();
    delete m_state.sqlModel;
    // Nulled after the delete because m_state outlives this body, and a stale pointer would pass
    // the null checks made elsewhere.
    m_state.sqlModel = nullptr;
    // The front end goes before the objects it reads; its self-registration helper lets go of
    // the controller first.
    if (m_state.quickMain && m_state.quickMain->selfProvisioningHelper())
        m_state.quickMain->selfProvisioningHelper()->setControllers(nullptr);
    delete m_state.quickMain;
    m_state.quickMain = nullptr;
    // Freed only after the helper was given null and the front end deleted, since the helper held
    // a plain pointer to it.
    m_selfProvisioning.reset();
    releaseCallClient();
    // After onAboutToQuit() the pointer is already null; this covers an instance deleted directly.
    // An object that is not the registered one leaves the pointer alone.
    if (s_instance == this)
        s_instance = nullptr;
}

QDateTime tovraMain::now() const
{
    // A clock in the options replaces the system's, which also moves the time the temporary file
    // cleaner works with.
    return m_options.clock ? m_options.clock() : QDateTime::currentDateTime();
}

// Takes a plain int, so a value outside the enumeration is possible and gives UNKNOWN. The names
// pass through tr(), so compare states by number and not by this text.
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

void tovraMain::slotAppStartup()
{
    onStartup();
}

// May delete this object through onAboutToQuit(), so the caller must not use it afterwards.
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

// With true it only asks an existing updater to check and never creates one; with false it creates
// the updater, at most once. A manual check with an empty feed address therefore does nothing,
// because the start-up call made no updater.
void tovraMain::slotInitSparkle(bool requestResponse)
{
    if (requestResponse) {
        if (updater)
            updater->checkForUpdates(true);
        return;
    }
    if (updater || m_options.updateFeedUrl.isEmpty())
        return;
    // May give null; updater then stays null, and a later call with false tries again.
    updater = createUpdater(m_options.updateFeedUrl);
    if (updater)
        connect(updater, &TovraWinSparkle::signalShutdownRequest, qApp, &QCoreApplication::quit);
}

void tovraMain::onStartup()
{
    if (m_startupDone)
        return;
    // Set before the work and not after it, so a second call arriving while start-up is still
    // running returns at once.
    m_startupDone = true;
    qCInfo(lcApp, "tovraMain::onStartup(), enter");
    slotInitSparkle(false);
    const QString callVersion
        = m_options.callClientVersion ? m_options.callClientVersion() : kaloVersionText();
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

// The steps build on each other: session and context first, then the call client, the front end
// and its controllers, the QML, the network settings, and the automatic sign-in at the end.
void tovraMain::startupBody()
{
    EnvironmentMgr *environment = runtimeEnvironmentMgr();
    if (environment) {
        // A missing setting reads as 0, which means no lockout: a stored 5 is logged as 5 retries,
        // a stored 0 as disabled.
        environment->setForceDeviceLockout(
            m_state.settings.value(QStringLiteral("forceDeviceLockout"), 0));
        const int limit = environment->forceDeviceLockout().toInt();
        if (limit != 0)
            qCInfo(lcApp).noquote() << QStringLiteral("DEVICE LOGIN: Forced Device Lockout set to ")
                    + QString::number(limit) + QStringLiteral(" retries.");
        else
            qCInfo(lcApp, "DEVICE LOGIN: Forced Device Lockout is disabled.");
        // Writes a limit changed at run time back to the settings. The manager is looked up again
        // when the signal arrives, so the lambda keeps no pointer to it.
        connect(environment, &EnvironmentMgr::signalForceDeviceLockout, this, [this] {
            if (EnvironmentMgr *env = runtimeEnvironmentMgr())
                m_state.settings.setForceDeviceLockout(env->forceDeviceLockout().toInt());
        });
    }
    m_state.session = TovraCore::TovraSession::activeSession();
    // Must be set before initializeSettingsStore(), which hands this context to the settings.
    m_state.appContext = runtimeAppContext();

    m_trayFeature->createTrayIcon();
    initializeSettingsStore();

    createCallClient();

    // The factory is optional and may return null, so each use of quickMain below checks it first.
    if (m_options.frontEndFactory)
        m_state.quickMain = m_options.frontEndFactory(this);
    // Without it the work flow's sign-ins with tokens and finished registrations go nowhere.
    if (m_state.quickMain && m_state.quickMain->oidcWorkFlow())
        m_state.quickMain->oidcWorkFlow()->setController(this);
    // Likewise the self-registration pages' last steps, their errors and the identity video.
    if (m_state.quickMain && m_state.quickMain->selfProvisioningHelper()) {
        // Owned here while the helper gets only a plain pointer, which is why the destructor
        // detaches the helper before freeing this.
        m_selfProvisioning = std::make_unique<SelfProvisioningControllers>(this);
        m_state.quickMain->selfProvisioningHelper()->setControllers(m_selfProvisioning.get());
    }
    if (!m_state.quickMain)
        qCWarning(lcApp, "tovraMain: no front end; the program runs without screens.");

    connect(this, &tovraMain::signalUserListUpdated, this, [this] {
        if (m_state.quickMain)
            m_state.quickMain->refreshOwnProfilePicture();
    });

    m_state.setApplicationState(INITIALIZED);
    m_state.sqlModel = nullptr;

    hide();
    setWindowTitle(tr("Tovra Vanta"));
    showMessageNotification(false, nullptr);
    // Comes after the work flow and the self-registration helper have their controllers, so that
    // nothing the QML triggers finds them missing.
    if (m_state.quickMain)
        m_state.quickMain->initQmlAndConnections();
    // The usual Qt convention: a right-to-left translation renders "LTR" as "RTL". Without a
    // translation tr() returns "LTR" and the direction stays as it is.
    if (tr("LTR") == QLatin1String("RTL"))
        setLayoutDirection(Qt::RightToLeft);

    cleanTemporaryFiles(true);

    // Both timers are only configured here, not started. Precise, because Qt's default coarse
    // timers may be off by about 5 percent, such as 50 ms on a 1000 ms interval.
    m_state.statusTimer.setTimerType(Qt::PreciseTimer);
    m_state.statusTimer.setInterval(m_options.statusIntervalMs);
    connect(&m_state.statusTimer, &QTimer::timeout, this, &tovraMain::slotStatus);
    m_state.backupTimer.setTimerType(Qt::PreciseTimer);
    m_state.backupTimer.setInterval(m_options.backupIntervalMs);
    connect(&m_state.backupTimer, &QTimer::timeout, this, &tovraMain::slotBackupTick);

    // Older client generation's data folder beside ours.
    QString mainDir = runtimeDataRootPath();
    // With the slash left on, QFileInfo would take the folder itself as the parent: "/u/data/"
    // gives "/u/data", while "/u/data" gives "/u", where the older folder is looked for.
    if (mainDir.endsWith(QLatin1Char('/')))
        mainDir.chop(1);
    qCInfo(lcApp).noquote() << QStringLiteral("Main dir=") + mainDir;
    const QString parentDir = QFileInfo(mainDir).absolutePath();
    qCInfo(lcApp).noquote() << QStringLiteral("Main dir dir =") + parentDir;
    const QString oldFolder = parentDir + QStringLiteral("/Tovra");
    if (QFileInfo::exists(oldFolder))
        showMigrationPrompt(oldFolder);

    if (environment) {
        if (!EnvironmentMgr::moveSettings(&m_state.networkSettings, &m_state.settings))
            qCInfo(lcApp, "Network configuration file was upgraded!");
        // The general settings are tried only when the network store fails to load. If they load,
        // they are saved to the network store, so the next start finds them there; if both fail,
        // nothing is written.
        if (!environment->loadSettings(&m_state.networkSettings)
            && environment->loadSettings(&m_state.settings))
            environment->saveSettings(&m_state.networkSettings);
    }
    runtimeTaskServiceLogin();
    // Last, once the front end, the call client and the network settings are in place.
    m_signIn->autoSignInAtStart();
}

void tovraMain::createCallClient()
{
    m_callHost = std::make_unique<AppCallHost>();
    // Installed before the adapter exists, because the adapter's session loop asks the host.
    CallHost::install(m_callHost.get());
    // The relay's TLS link trusts what the API client pins, read afresh for every call: a
    // bootstrap file may pin another server meanwhile. Without pins, the system's trust.
    auto trust = [] {
        // Looked up on each call of the lambda, not captured. Several pins become PEM blocks one
        // after another; no manager gives the same empty result as no pins.
        EnvironmentMgr *environment = runtimeEnvironmentMgr();
        QByteArray pem;
        if (environment)
            for (const QSslCertificate &pin : environment->pinnedCertificates())
                pem += pin.toPem();
        return pem;
    };
    m_callAdapter = m_options.callAdapterFactory ? m_options.callAdapterFactory(this)
                                                 : new KaloProxyAdapter(trust, this);
    // A factory may return null. The host then stays installed without an adapter, and
    // releaseCallClient() handles that case.
    if (!m_callAdapter)
        return;
    if (TovraCore::TovraAudioVideoControlMgr *calls = runtimeAudioVideoControlMgr())
        calls->setSessionManager(m_callAdapter);
}

// Undoes createCallClient() in reverse: the control manager lets go of the adapter, the adapter is
// deleted, and the host is uninstalled. m_callHost itself is freed later, as a member.
void tovraMain::releaseCallClient()
{
    if (!m_callAdapter) {
        CallHost::install(nullptr);
        return;
    }
    TovraCore::TovraAudioVideoControlMgr *calls = runtimeAudioVideoControlMgr();
    // Must happen before the delete, or the manager would keep a dangling pointer. A session
    // manager someone else has set meanwhile is left in place.
    if (calls && calls->sessionManager() == m_callAdapter)
        calls->setSessionManager(nullptr);
    // Its session loop may still ask the host: the adapter waits for it before the host goes.
    delete m_callAdapter;
    // The adapter has this object as its parent in the default case, but is deleted by hand for
    // the order; nulling it makes callAdapter() return null and a second release take the short
    // path.
    m_callAdapter = nullptr;
    // Leaves a host alone that something else installed in the meantime.
    if (CallHost::current() == m_callHost.get())
        CallHost::install(nullptr);
}

void tovraMain::initializeSettingsStore()
{
    m_state.settings.initialize(m_state.appContext);
}

void tovraMain::showMigrationPrompt(const QString &oldFolder)
{
    // With no front end nobody can be asked, so the old folder stays untouched.
    if (!m_state.quickMain)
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
    // The callback gets the button's index in this list: 0 agrees and removes the old folder, 1
    // quits the program. It captures the folder and title by value, so it does not depend on this
    // function's locals.
    m_state.quickMain->showMessageBox(text, title, { tr("Let's do this!"), tr("Close app") },
        [this, oldFolder, title](int button) {
            if (button == 1) {
                QCoreApplication::quit();
                return;
            }
            // Any other index counts as no answer, and the folder is kept.
            if (button != 0)
                return;
            // The folder is examined when the answer comes, as it may have changed since the
            // prompt was shown.
            const QFileInfo info(oldFolder);
            // Only a real folder: a link could lead the removal anywhere.
            if (!info.exists() || info.isSymLink() || !info.isDir())
                return;
            // Returns false if anything could not be deleted, though the rest may be gone. The
            // folder then still exists, so the next start prompts again.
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

// Shuts the runtime down first, then closes the database, and only then lets the object go.
void tovraMain::onAboutToQuit()
{
    qCInfo(lcApp, "tovraMain::onAboutToQuit(), enter");
    runtimeShutdown();
    TovraDBAdapter::closeDatabase();
    // Delivers events the shutdown left queued while this object is still alive to receive them.
    QCoreApplication::processEvents();
    // Only the registered instance deletes itself, and instance() makes it with new. Any other
    // object stays with its owner.
    if (s_instance == this) {
        // Cleared before the delete, so a lookup through instance() during the destructor gets
        // null and not a half-destroyed object.
        s_instance = nullptr;
        qCInfo(lcApp, "tovraMain::onAboutToQuit(), exit");
        // No member may be touched after this.
        delete this;
        return;
    }
    qCInfo(lcApp, "tovraMain::onAboutToQuit(), exit");
}

QString tovraMain::formatRelativeDateTime(qint64 secondsSinceEpoch)
{
    return TimeTexts::formatRelativeDateTime(secondsSinceEpoch);
}

QString tovraMain::formatDuration(qint64 seconds)
{
    return TimeTexts::formatDuration(seconds);
}

// ---- The front end's interface

int tovraMainControl::applicationState() const
{
    // The unchecked cast, here and in the forwarders below, relies on each tovraMainControl being
    // the base of a tovraMain; with another subclass it would be undefined behaviour.
    return static_cast<const tovraMain *>(this)->state();
}

KaloProxyAdapter *tovraMainControl::callAdapter() const
{
    // Null before createCallClient(), after releaseCallClient(), and when the factory supplied no
    // adapter.
    return static_cast<const tovraMain *>(this)->m_callAdapter;
}

// Points into m_state, so the caller must not delete it or keep it beyond the controller's life.
TovraSettings *tovraMainControl::coreSettings()
{
    return &static_cast<tovraMain *>(this)->m_state.settings;
}

// A separate store from coreSettings(), with the same lifetime; start-up loads the network
// configuration from it first.
QSettings *tovraMainControl::networkSettings()
{
    return &static_cast<tovraMain *>(this)->m_state.networkSettings;
}

void tovraMainControl::showMessageNotification(bool given, TovraCore::TovraInbox *message)
{
    // The cast selects tovraMain's method of the same name; without it the call would name this
    // forwarder itself.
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

// Both arguments are strings, so swapping old and new would still compile; keep the order the same
// on both sides.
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

// The three flags are adjacent bools, so a changed order compiles silently; keep newUser, sync,
// isRekey aligned with tovraMain's slot.
void tovraMainControl::slotRegisterEnterprise(
    QString userId, QString password, QString transactionid, bool newUser, bool sync, bool isRekey)
{
    static_cast<tovraMain *>(this)->slotRegisterEnterprise(
        userId, password, transactionid, newUser, sync, isRekey);
}
