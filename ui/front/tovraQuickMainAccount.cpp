// Account screens' commands: company account, automatic sign-in, password change result, company
// networks, identity connections, the configuration (bootstrap) file and the account's devices.
#include "core/api/EnvironmentMgr.h"
#include "core/api/TovraAccountContexts.h"
#include "core/api/TovraNetworkContexts.h"
#include "core/api/TovraSession.h"
#include "core/model/TovraAccount.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/store/TovraDeviceMan.h"
#include "ui/TovraUiLog.h"
#include "ui/front/MainWindowScene.h"
#include "ui/front/TovraAppControl.h"
#include "ui/front/tovraQuickMain.h"
#include "ui/models/DashboardData.h"
#include "ui/models/Settings.h"
#include "ui/models/TovraImageProvider.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QLocale>
#include <QUrl>

using TovraCore::TovraSession;

namespace {

// Used for listing, linking and verifying alike. The three have to agree, or a number linked by
// one request would be missing from the list that slotIdConnectionsRefresh reads.
constexpr int kPhoneIdentity = 2;
// Leaving a company network is done by joining this one, and showNetworkTile compares the
// session's network with it. It is a string like the other network ids, so it compares directly.
const QString kConsumerNetwork = QStringLiteral("0");

// For the free functions of this file. Inside the class's own methods the name tr means the static
// QObject one; both use the context "tovraQuickMain", so the translations sit in one place.
QString tr(const char *text)
{
    return QCoreApplication::translate("tovraQuickMain", text);
}

// Posts a request whose completion comes back queued to the receiver; a request the task
// service does not take is deleted (nobody would ever answer it).
template <class Context, class Handler>
void post(Context *context, QObject *receiver, Handler handler)
{
    // Connected before the request is posted, so an early completion isn't missed. With the
    // receiver as context the handler runs in the receiver's thread, and not at all once the
    // receiver is destroyed.
    QObject::connect(
        context, &Context::signalRequestCompleted, receiver,
        [handler](Context *done) {
            // The handler runs first because it reads the result from the context; it must not
            // keep the pointer, which is deleted soon after it returns.
            handler(done);
            done->deleteLater();
        },
        Qt::QueuedConnection);
    // On refusal the handler never runs, so the screens hear nothing about it; the type name is
    // logged while the context still exists.
    if (!runtimePostRequest(context, false, 0)) {
        qCWarning(lcUi) << "request not posted:" << context->typeName();
        delete context;
    }
}

// "Today, " or "Yesterday, " and the time, else the date and time.
QString relativeDateTime(qint64 seconds)
{
    const QDateTime when = QDateTime::fromSecsSinceEpoch(seconds);
    // Read once, so both comparisons use the same day even when midnight passes in between.
    const QDate today = QDate::currentDate();
    const QLocale locale = QLocale::system();
    if (when.date() == today)
        return tr("Today, ") + locale.toString(when.time(), QLocale::ShortFormat);
    // Calendar days count, not 24 hours: at 00:10 a sign-in from 23:50 already reads "Yesterday".
    // Older and future times fall through to the full date.
    if (when.date() == today.addDays(-1))
        return tr("Yesterday, ") + locale.toString(when.time(), QLocale::ShortFormat);
    return locale.toString(when, QLocale::ShortFormat);
}

// 1 when the password opens the signed-in account; anything else is refused.
int checkPassword(const QString &password)
{
    // Without a session the result is 0, which callers refuse, as they do any value but 1. Compare
    // with 1 and don't use the result as a bool.
    TovraSession *session = TovraSession::activeSession();
    return session ? session->unlockWithPassword(password) : 0;
}

} // namespace

void tovraQuickMain::createAccount(QString email, QString password)
{
    // Only empty texts are caught here; a single space passes and goes on to the registration.
    if (email.isEmpty() || password.isEmpty()) {
        showMessageBox(tr("Please enter all fields."), QString());
        return;
    }
    if (m_app)
        m_app->slotRegisterEnterprise(email, password, QString(), true, false, false);
}

void tovraQuickMain::slotTurnOnAutoLogin(QString password)
{
    if (checkPassword(password) == 1) {
        m_settings->setAutoLoginEnabled(true);
        return;
    }
    // The setting is left as it was. The signal is emitted by hand to carry the error text to the
    // screens that listen for this property.
    emit m_settings->isAutoLoginEnabledChanged(
        true, true, tr("Incorrect credentials - please try again."), QString());
}

void tovraQuickMain::slotChangePasswordResponseHandler(
    bool success, QString message, bool forceLogout)
{
    Q_UNUSED(forceLogout)
    showMessageBox(success ? tr("Your password has been changed.") : message, QString());
}

void tovraQuickMain::slotJoinNetwork(QString id)
{
    // The receiver guards only this object, so the controller needs its own QPointer: it may be
    // destroyed while the request is under way.
    QPointer<TovraAppControl> app(m_app);
    post(new TovraNetworkJoinContext(id, {}), this, [app, id](TovraNetworkJoinContext *done) {
        if (!done->succeeded()) {
            qCDebug(lcUi) << "join" << id << "network failed";
            return;
        }
        qCDebug(lcUi) << "join " << id << " network successful";
        if (app)
            app->updateNetwork(id, true, true);
    });
}

void tovraQuickMain::slotRefuseNetwork(QString id)
{
    post(new TovraNetworkRefuseContext({ id }), this, [id](TovraNetworkRefuseContext *done) {
        qCDebug(lcUi) << "refuse" << id
                      << (done->succeeded() ? "network successful" : "network failed");
    });
}

void tovraQuickMain::slotLeaveNetwork(QString password)
{
    // The password is checked against the active session before anything is sent, so a wrong one
    // leaves the membership untouched.
    if (checkPassword(password) != 1) {
        showMessageBox(tr("Incorrect credentials - please try again."), QString());
        return;
    }
    // From here on it is an ordinary join, so success ends in updateNetwork with the id "0".
    slotJoinNetwork(kConsumerNetwork);
}

void tovraQuickMain::slotRefreshNetworkInfo()
{
    TovraSession *session = TovraSession::activeSession();
    TovraCore::TovraAccount *account = session ? session->account() : nullptr;
    // With no session or account the dashboard keeps the values it last showed.
    if (!account)
        return;
    m_dashboardData->setJoinedNetworkName(account->networkName);
    m_dashboardData->setJoinedNetworkAdmin(account->networkAdminEmail);
    if (account->networkImage && !account->networkImage->isNull() && imageServer()) {
        // Stored before its address is published, because the screen may ask for the picture as
        // soon as the property changes.
        imageServer()->addImage(QStringLiteral("network_pic"), *account->networkImage);
        m_dashboardData->setJoinedNetworkImage(QStringLiteral("image://imageserver/network_pic"));
    } else {
        // Clears the address so that the picture of an earlier network doesn't stay on screen.
        m_dashboardData->setJoinedNetworkImage(QString());
    }
}

void tovraQuickMain::slotIdConnectionsRefresh()
{
    QPointer<DashboardData> dashboard(m_dashboardData);
    QPointer<TovraAppControl> app(m_app);
    post(new TovraAccountInfoGetContext, this, [dashboard, app](TovraAccountInfoGetContext *) {
        // Looked up when the answer arrives, not when the request is sent, since the user may have
        // signed out meanwhile. The list comes from the device manager; the context itself isn't
        // read.
        TovraSession *session = TovraSession::activeSession();
        if (!dashboard || !session || !session->deviceMan()
            || (app && app->applicationState() == TovraAppControl::StateSuspending))
            return;
        // The last argument is the success flag, true for entries already known; a newly requested
        // link passes the request's outcome there.
        for (const TovraIdentityEntry &entry : session->deviceMan()->identities(kPhoneIdentity))
            emit dashboard->connectionAdded(entry.value, entry.flag, true);
    });
}

void tovraQuickMain::slotIdConnectionRequest(QString phone, bool isRemove)
{
    QPointer<DashboardData> dashboard(m_dashboardData);
    post(new TovraLinkExternalIDContext(kPhoneIdentity, phone, isRemove), this,
        [dashboard, phone, isRemove](TovraLinkExternalIDContext *done) {
            if (!dashboard)
                return;
            // A failure is reported by the same signal as a success, with false as the last
            // argument, so the screen can end its waiting state in both cases.
            if (isRemove)
                emit dashboard->connectionDeleted(phone, done->succeeded());
            else
                emit dashboard->connectionAdded(phone, false, done->succeeded());
        });
}

void tovraQuickMain::slotVerifyIdConnectionRequest(QString phone, QString code)
{
    QPointer<DashboardData> dashboard(m_dashboardData);
    post(new TovraVerifyExternalIDContext(kPhoneIdentity, phone, code), this,
        [dashboard, phone](TovraVerifyExternalIDContext *done) {
            if (dashboard)
                emit dashboard->connectionVerified(phone, done->succeeded());
        });
}

void tovraQuickMain::slotLoadBootStrapFile(QString fileName, QString passphrase)
{
    // Only a file the user picked on this machine; never a remote or relative location.
    const QUrl url(fileName);
    if (!url.isLocalFile()) {
        qCWarning(lcUi) << "can't open bootstrap file";
        return;
    }
    QFile file(url.toLocalFile());
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcUi) << "can't open bootstrap file";
        return;
    }
    const QByteArray contents = file.readAll();
    if (contents.isEmpty())
        return;
    EnvironmentMgr *environment = runtimeEnvironmentMgr();
    // Encrypted with the passphrase, else plain JSON.
    const QJsonDocument document = EnvironmentMgr::bootstrapDocument(contents, passphrase);
    // The tests run left to right, so parseBootstrap is reached only with an environment and a
    // readable document. One message covers a wrong passphrase and malformed contents.
    if (!environment || document.isNull() || !environment->parseBootstrap(document)) {
        showMessageBox(
            tr("Incorrect credentials - please try again."), tr("Configuration file error"));
        return;
    }
    // Saved only after the parse succeeded, so a refused file never reaches the stored settings.
    if (m_app)
        environment->saveSettings(m_app->networkSettings());
    // The environment carries no single sign-on configuration yet: the ordinary sign-in follows.
    invokeMainRoot(MainWindowScene::fn::registrationComplete);
}

void tovraQuickMain::slotDeviceRefresh()
{
    QPointer<DashboardData> dashboard(m_dashboardData);
    QPointer<TovraAppControl> app(m_app);
    post(new TovraAccountInfoGetContext, this, [dashboard, app](TovraAccountInfoGetContext *) {
        TovraSession *session = TovraSession::activeSession();
        if (!dashboard || !session || !session->deviceMan()
            || (app && app->applicationState() == TovraAppControl::StateSuspending))
            return;
        // Null entries are skipped, and each device is announced by its own signal, with the last
        // sign-in already turned into display text.
        for (const TovraDeviceInfo *device : session->deviceMan()->devices()) {
            if (device)
                emit dashboard->deviceAdded(device->appId, device->deviceType, device->deviceId,
                    relativeDateTime(device->lastLogin));
        }
    });
}

void tovraQuickMain::slotDeviceSuspend(QString appId)
{
    TovraSession *session = TovraSession::activeSession();
    const TovraDeviceInfo *device
        = session && session->deviceMan() ? session->deviceMan()->deviceByAppId(appId) : nullptr;
    if (!device) {
        qCWarning(lcUi) << "DEVICE SUSPEND: Could not find requested device to suspend.";
        return;
    }
    // Built now, because the device belongs to the device manager and may be gone when the answer
    // comes; the handler captures only copies. Type "Laptop" and id "A1" give "Laptop A1".
    const QString shown = device->deviceType + QLatin1Char(' ') + device->deviceId;
    QPointer<DashboardData> dashboard(m_dashboardData);
    post(new TovraDeviceSuspendContext(device), this,
        [dashboard, appId, shown](TovraDeviceSuspendContext *done) {
            if (dashboard)
                emit dashboard->deviceSuspended(appId, shown, done->succeeded());
        });
}

void tovraQuickMain::slotTaskServiceLogin()
{
    runtimeTaskServiceLogin();
}

void tovraQuickMain::showNetworkTile(const QString &id, const QString &name, const QString &admin)
{
    QVariantMap invite;
    invite.insert(QStringLiteral("name"), name);
    invite.insert(QStringLiteral("admin"), admin);
    invite.insert(QStringLiteral("picture"), QStringLiteral("image://imageserver/invite_") + id);
    m_pendingNetworkInvites.insert(id, invite);
    TovraSession *session = TovraSession::activeSession();
    // False without a session, so the tile treats that case like membership in a company network.
    const bool onNetworkZero = session && session->networkId() == kConsumerNetwork;
    invokeMainRoot(MainWindowScene::fn::showNetworkTile, { id, name, admin, onNetworkZero });
}
