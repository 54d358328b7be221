/*
 * Turns the main window's account requests into server requests and hands the outcomes back
 * through message boxes, main-window functions and DashboardData signals. connectMainRoot() routes
 * some screen signals to the slots here and others straight to TovraAppControl; connectServices()
 * adds the signals of the services. Requests go out through postRequest() with a callback that
 * handles the finished request, and several callbacks hold QPointers because their target may be
 * gone by then. The sign-in password is kept from storeLoginInput() until stopSession() at the
 * latest, which passes it on for the sign-on migration and clears it.
 */
#include "ui/front/account/AccountController.h"

#include "core/api/EnvironmentMgr.h"
#include "core/api/TovraAccountContexts.h"
#include "core/api/TovraNetworkContexts.h"
#include "core/api/TovraSession.h"
#include "core/model/TovraAccount.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/store/TovraDeviceMan.h"
#include "core/transport/TovraMessageService.h"
#include "core/transport/TovraSwitchboardService.h"
#include "signin/UserSelfProvisioningHelper.h"
#include "ui/TovraUiLog.h"
#include "ui/front/FrontObjects.h"
#include "ui/front/MainWindowScene.h"
#include "ui/front/PostRequest.h"
#include "ui/front/RootSignalConnect.h"
#include "ui/front/TovraAppControl.h"
#include "ui/front/TovraLoginMode.h"
#include "ui/models/DashboardData.h"
#include "ui/models/Settings.h"
#include "ui/models/TovraImageProvider.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QPointer>
#include <QUrl>

using TovraCore::TovraSession;

namespace {

constexpr int kPhoneIdentity = 2;
const QString kConsumerNetwork = QStringLiteral("0");

// 1 when the password opens the signed-in account; anything else is refused.
int checkPassword(const QString &password)
{
    TovraSession *session = TovraSession::activeSession();
    // Without a session the result is 0, so callers that compare with 1 treat it like a wrong
    // password.
    return session ? session->unlockWithPassword(password) : 0;
}

} // namespace

void AccountController::showBootstrapError(int fault, const QString &fileName)
{
    using Fault = EnvironmentMgr::BootstrapFault;
    // Two sets of numbers meet in this switch: the file faults of this class, which start at 100
    // (BootstrapMissing is 101), and EnvironmentMgr::BootstrapFault cast to int. They must stay
    // apart. A fault without a case of its own, such as NotConfiguration, gets the general text at
    // the end.
    QString text;
    switch (fault) {
    case BootstrapNotLocal:
        text = tr("The configuration file %1 is not a file on this computer.");
        break;
    case BootstrapMissing:
        text = tr("The configuration file %1 does not exist.");
        break;
    case BootstrapUnreadable:
        text = tr("The configuration file %1 could not be read.");
        break;
    case BootstrapEmpty:
        text = tr("The configuration file %1 is empty.");
        break;
    case int(Fault::WrongPassphrase):
        text = tr("The passphrase does not open the configuration file %1. Please check it and "
                  "try again.");
        break;
    case int(Fault::SingleSignOn):
        text = tr("The configuration file %1 asks for single sign-on, which cannot be set up from "
                  "a configuration file. Please ask your administrator for another file.");
        break;
    case int(Fault::NoServer):
        text = tr("The configuration file %1 names no server to connect to.");
        break;
    default:
        text = tr("The file %1 is not a valid configuration file.");
        break;
    }
    showMessageBox(text.arg(fileName), tr("Configuration file error"));
}

AccountController::AccountController(FrontScene *scene, const FrontServiceSource *services,
    const FrontObjects &objects, TovraAppControl *app, QObject *parent)
    : FeatureController(scene, services, parent)
    , m_app(app)
    , m_dashboardData(objects.dashboard)
    , m_settings(objects.settings)
    , m_selfProvisioning(objects.selfProvisioning)
{
    // Queued, so the handler runs from the event loop and not inside the emission. It may log the
    // user out, which would otherwise happen while the sender is still in the middle of its
    // signal.
    if (m_app)
        connect(m_app, &TovraAppControl::signalChangePasswordCompleted, this,
            &AccountController::slotChangePasswordResponseHandler, Qt::QueuedConnection);
    // The kept password goes no further than the process.
    if (QCoreApplication *application = QCoreApplication::instance())
        connect(
            application, &QCoreApplication::aboutToQuit, this, [this] { forgetLoginPassword(); });
}

AccountController::~AccountController()
{
    m_loginPassword.clear();
}

void AccountController::connectMainRoot(QObject *root)
{
    QObject *app = m_app;
    // The slots are named by text, so the compiler does not notice when one is renamed or its
    // parameters change; this table has to be edited along with it. Adding and removing an
    // identity connection share one slot, whose bool tells them apart.
    connectRootSignals(root,
        {
            { MainWindowScene::sig::createAccount, this, "createAccount(QString,QString)" },
            { MainWindowScene::sig::signIn, app, "slotLoginStart(QString,QString,QString)" },
            { MainWindowScene::sig::sigResetDevice, app, "slotResetDevice()" },
            { MainWindowScene::sig::sigGetIdConnections, this, "slotIdConnectionsRefresh()" },
            { MainWindowScene::sig::sigAddIdConnection, this,
                "slotIdConnectionRequest(QString,bool)" },
            { MainWindowScene::sig::sigDelIdConnection, this,
                "slotIdConnectionRequest(QString,bool)" },
            { MainWindowScene::sig::sigVerifyIdConnection, this,
                "slotVerifyIdConnectionRequest(QString,QString)" },
            { MainWindowScene::sig::sigChangePassword, app,
                "slotChangePasswordStart(QString,QString)" },
            { MainWindowScene::sig::sigTerminateAccount, app,
                "slotTerminateAccountStart(QString)" },
            { MainWindowScene::sig::joinNetwork, this, "slotJoinNetwork(QString)" },
            { MainWindowScene::sig::sigLeaveNetwork, this, "slotLeaveNetwork(QString)" },
            { MainWindowScene::sig::refuseNetwork, this, "slotRefuseNetwork(QString)" },
            { MainWindowScene::sig::loadBootStrap, this, "slotLoadBootStrapFile(QString,QString)" },
            { MainWindowScene::sig::turnOnAutoLogin, this, "slotTurnOnAutoLogin(QString)" },
        });
}

void AccountController::connectServices(QObject *root)
{
    const FrontServices given = services();
    // The connection handles are collected in the inherited m_wired, unlike those made in the
    // constructor, which last as long as the two objects.
    m_wired << connect(given.switchboard, &TovraSwitchboardService::signalNetworkInfoUpdate, this,
        &AccountController::slotRefreshNetworkInfo);
    m_wired << connect(given.messages, &TovraMessageService::signalSuspendedAccount, this,
        [this](bool deviceIsSuspended) { onSuspendedAccount(deviceIsSuspended); });
    connectRootSignal(root, MainWindowScene::sig::loginTaskService, this, "slotTaskServiceLogin()");
}

void AccountController::onSuspendedAccount(bool deviceIsSuspended)
{
    // The application controller's own suspension slot has signed out already: a second sign-out
    // here would run the whole sign-out again.
    if (deviceIsSuspended)
        showMessageBox(tr("Your device is currently suspended. If you feel this is an error, "
                          "please contact your administrator."),
            tr("Suspended device"));
    else
        showMessageBox(tr("Your account is currently suspended. If you feel this is an error, "
                          "please contact your administrator."),
            tr("Suspended account"));
}

void AccountController::storeLoginInput(const QString &password)
{
    m_dashboardData->setLoginAnimation(false);
    // Kept because the sign-on migration may ask for it later, in stopSession(); until then it
    // stays in memory for the whole session.
    m_loginPassword = password;
}

void AccountController::startSession()
{
    qCInfo(lcUi) << "tovraQuickMain::startSession called!!";
    invokeMainRoot(MainWindowScene::fn::startSession);
    // The flag works once: it is cleared after the message, so the next session start in the same
    // process does not announce a new device again.
    if (m_newDeviceRegistration) {
        invokeMainRoot(MainWindowScene::fn::sayNewDevice);
        m_newDeviceRegistration = false;
    }
    // Set after the main window has started its session. CallController ignores incoming calls
    // until this flag is true.
    m_dashboardData->setLoginCompleted(true);
}

void AccountController::stopSession(int reason)
{
    qCInfo(lcUi) << "tovraQuickMain::stopSession: Reason = " << reason;
    // Only the sign-on migration's screen needs the password again; nobody else gets it.
    const QString password
        = reason == TovraLoginMode::LOGIN_SSO_MIGRATION ? m_loginPassword : QString();
    // The local copy was taken first and keeps its text, so clearing the member here does not
    // empty what the main window receives. The log line above carries the reason alone.
    m_loginPassword.clear();
    invokeMainRoot(MainWindowScene::fn::stopSession, { reason, password });
}

void AccountController::createAccount(QString email, QString password)
{
    if (email.isEmpty() || password.isEmpty()) {
        showMessageBox(tr("Please enter all fields."), QString());
        // No registration starts, so none would end: a screen waiting for the outcome hears a
        // failure (0 first, so that an earlier failure does not swallow this one).
        if (m_selfProvisioning) {
            m_selfProvisioning->setRegStatus(0);
            m_selfProvisioning->setRegStatus(2);
        }
        return;
    }
    if (m_app)
        m_app->slotRegisterEnterprise(email, password, QString(), true, false, false);
}

void AccountController::slotTurnOnAutoLogin(QString password)
{
    // The setting changes only once the password has been confirmed for the signed-in account.
    if (checkPassword(password) == 1) {
        m_settings->setAutoLoginEnabled(true);
        return;
    }
    // Emitted directly on the settings object: the stored setting is left alone, and the signal
    // carries the error text to whoever listens for the change.
    emit m_settings->isAutoLoginEnabledChanged(
        true, true, tr("Incorrect credentials - please try again."), QString());
}

void AccountController::slotChangePasswordResponseHandler(
    bool success, QString message, bool forceLogout)
{
    // The server's message is shown only on failure; success has a fixed text of its own.
    showMessageBox(success ? tr("Your password has been changed.") : message, QString());
    // Too many wrong passwords: the session ends, so that guessing cannot go on from here.
    if (forceLogout && m_app)
        m_app->slotLogout(false, TovraLoginMode::LOGIN_NATIVE);
}

void AccountController::slotJoinNetwork(QString id)
{
    changeNetwork(id, false);
}

void AccountController::changeNetwork(const QString &id, bool leaving)
{
    // The application controller is not owned here and may be gone when the answer arrives.
    QPointer<TovraAppControl> app(m_app);
    // Shared by both ways to fail: a refusal by the server and a request that could not be posted.
    // The id and the direction are captured by value, since the caller's reference need not
    // outlive this call. The box differs between leaving and joining, but networkJoined(id, false)
    // goes out for both.
    const auto refused = [this, id, leaving](const QString &reason) {
        qCDebug(lcUi) << "join" << id << "network failed";
        const QString why = reason.isEmpty() ? tr("The server gave no reason.") : reason;
        if (leaving)
            showMessageBox(tr("Leaving the network failed. %1").arg(why), tr("Leave Network"));
        else
            showMessageBox(tr("Joining the network failed. %1").arg(why), tr("Join Network"));
        emit m_dashboardData->networkJoined(id, false);
    };
    // Leaving is a join of network "0", so a successful leave reaches the screens as
    // networkJoined("0", true).
    const bool posted = postRequest(new TovraNetworkJoinContext(id, {}), this,
        [this, app, id, refused](TovraNetworkJoinContext *done) {
            if (!done->succeeded()) {
                refused(done->errorString());
                return;
            }
            qCDebug(lcUi) << "join " << id << " network successful";
            emit m_dashboardData->networkJoined(id, true);
            // The application takes over the new network only after the server has agreed; a
            // refusal leaves it where it was.
            if (app)
                app->updateNetwork(id, true, true);
        });
    // No answer will come for a request that was not posted, so the failure is reported at once
    // and a waiting screen is released.
    if (!posted)
        refused(tr("Task Service not available."));
}

void AccountController::slotRefuseNetwork(QString id)
{
    // The outcome is only logged. A failed refusal shows no box, unlike a failed join.
    postRequest(new TovraNetworkRefuseContext({ id }), this, [id](TovraNetworkRefuseContext *done) {
        qCDebug(lcUi) << "refuse" << id
                      << (done->succeeded() ? "network successful" : "network failed");
    });
}

void AccountController::slotLeaveNetwork(QString password)
{
    if (checkPassword(password) != 1) {
        showMessageBox(tr("Incorrect credentials - please try again."), QString());
        // The same signal as for a failed request, so a screen that waits for the leave to end
        // needs no separate case for a wrong password.
        emit m_dashboardData->networkJoined(kConsumerNetwork, false);
        return;
    }
    changeNetwork(kConsumerNetwork, true);
}

void AccountController::slotRefreshNetworkInfo()
{
    TovraSession *session = TovraSession::activeSession();
    TovraCore::TovraAccount *account = session ? session->account() : nullptr;
    // Without an account the shown values stay as they are instead of being emptied.
    if (!account)
        return;
    m_dashboardData->setJoinedNetworkName(account->networkName);
    m_dashboardData->setJoinedNetworkAdmin(account->networkAdminEmail);
    if (account->networkImage && !account->networkImage->isNull() && FrontObjects::imageServer()) {
        // The picture is registered before its address is published, so that a screen which loads
        // the address at once finds the image.
        FrontObjects::imageServer()->addImage(
            QStringLiteral("network_pic"), *account->networkImage);
        m_dashboardData->setJoinedNetworkImage(QStringLiteral("image://imageserver/network_pic"));
    } else {
        // Cleared, so that the picture of a previous network does not remain beside the new name.
        m_dashboardData->setJoinedNetworkImage(QString());
    }
}

void AccountController::slotIdConnectionsRefresh()
{
    QPointer<DashboardData> dashboard(m_dashboardData);
    QPointer<TovraAppControl> app(m_app);
    // The finished request only serves as the cue: the list is read from the device manager as it
    // stands at that moment, not from the request object.
    postRequest(
        new TovraAccountInfoGetContext, this, [dashboard, app](TovraAccountInfoGetContext *) {
            // Looked up again inside the callback, because the session may have ended or been
            // replaced while the request was under way. During suspension nothing is reported
            // either.
            TovraSession *session = TovraSession::activeSession();
            if (!dashboard || !session || !session->deviceMan()
                || (app && app->applicationState() == TovraAppControl::StateSuspending))
                return;
            // Each known phone is announced as if just added, with true as the success argument;
            // slotIdConnectionRequest() passes the real result in that place.
            for (const TovraIdentityEntry &entry : session->deviceMan()->identities(kPhoneIdentity))
                emit dashboard->connectionAdded(entry.value, entry.flag, true);
        });
}

void AccountController::slotIdConnectionRequest(QString phone, bool isRemove)
{
    QPointer<DashboardData> dashboard(m_dashboardData);
    // One request type serves both directions. The result goes out even when it is false, through
    // connectionDeleted or connectionAdded depending on isRemove.
    postRequest(new TovraLinkExternalIDContext(kPhoneIdentity, phone, isRemove), this,
        [dashboard, phone, isRemove](TovraLinkExternalIDContext *done) {
            if (!dashboard)
                return;
            if (isRemove)
                emit dashboard->connectionDeleted(phone, done->succeeded());
            else
                emit dashboard->connectionAdded(phone, false, done->succeeded());
        });
}

void AccountController::slotVerifyIdConnectionRequest(QString phone, QString code)
{
    QPointer<DashboardData> dashboard(m_dashboardData);
    postRequest(new TovraVerifyExternalIDContext(kPhoneIdentity, phone, code), this,
        [dashboard, phone](TovraVerifyExternalIDContext *done) {
            // A wrong code is reported as well, as connectionVerified(phone, false); no message
            // box is opened from here.
            if (dashboard)
                emit dashboard->connectionVerified(phone, done->succeeded());
        });
}

void AccountController::slotLoadBootStrapFile(QString fileName, QString passphrase)
{
    const QUrl url(fileName);
    // Only a file the user picked on this machine; never a remote or relative location.
    if (!url.isLocalFile()) {
        qCWarning(lcUi) << "can't open bootstrap file";
        // Leaves a user name and password written into the URL out of the message box.
        showBootstrapError(BootstrapNotLocal, url.toDisplayString(QUrl::RemoveUserInfo));
        return;
    }
    const QString path = url.toLocalFile();
    // For display only; the file is opened with the path as Qt writes it.
    const QString shownName = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!file.exists()) {
        qCWarning(lcUi) << "can't open bootstrap file";
        showBootstrapError(BootstrapMissing, shownName);
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcUi) << "can't open bootstrap file";
        showBootstrapError(BootstrapUnreadable, shownName);
        return;
    }
    const QByteArray contents = file.readAll();
    // This check has to come before the one for an empty file: readAll() may return nothing after
    // a read error, which would then be reported as an empty file.
    if (file.error() != QFileDevice::NoError) {
        qCWarning(lcUi) << "can't read bootstrap file";
        showBootstrapError(BootstrapUnreadable, shownName);
        return;
    }
    // The trimmed copy serves the test alone. The bytes go on unchanged, since they may be
    // encrypted.
    if (contents.trimmed().isEmpty()) {
        showBootstrapError(BootstrapEmpty, shownName);
        return;
    }
    EnvironmentMgr *environment = runtimeEnvironmentMgr();
    // Encrypted with the passphrase, else plain JSON.
    EnvironmentMgr::BootstrapFault fault = EnvironmentMgr::BootstrapFault::NotConfiguration;
    const QJsonDocument document
        = EnvironmentMgr::bootstrapFileDocument(contents, passphrase, &fault);
    // The order matters: parseBootstrap() is reached only with an environment manager and a
    // readable document, and it may replace the fault with a more exact one.
    if (!environment || document.isNull() || !environment->parseBootstrap(document, &fault)) {
        showBootstrapError(fault, shownName);
        return;
    }
    // Saved only after the whole document has been accepted, so a rejected file does not reach the
    // stored network settings.
    if (m_app)
        environment->saveSettings(m_app->networkSettings());
    // The environment carries no single sign-on configuration yet: the ordinary sign-in follows.
    invokeMainRoot(MainWindowScene::fn::registrationComplete);
}

void AccountController::slotTaskServiceLogin()
{
    runtimeTaskServiceLogin();
}

void AccountController::showNetworkTile(
    const QString &id, const QString &name, const QString &admin)
{
    QVariantMap invite;
    invite.insert(QStringLiteral("name"), name);
    invite.insert(QStringLiteral("admin"), admin);
    invite.insert(QStringLiteral("picture"), QStringLiteral("image://imageserver/invite_") + id);
    // A second invitation from the same network replaces the first, as the map has one entry per
    // id.
    m_pendingNetworkInvites.insert(id, invite);
    TovraSession *session = TovraSession::activeSession();
    // Without a session this is false, the same as for a user who already belongs to a company
    // network.
    const bool onNetworkZero = session && session->networkId() == kConsumerNetwork;
    invokeMainRoot(MainWindowScene::fn::showNetworkTile, { id, name, admin, onNetworkZero });
}
