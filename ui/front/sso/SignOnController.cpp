#include "ui/front/sso/SignOnController.h"

#include "core/api/TovraAccountContexts.h"
#include "core/api/TovraRequestCompletion.h"
#include "core/api/TovraSession.h"
#include "core/api/TovraSessionProvisioning.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/store/TovraDeviceMan.h"
#include "crypto/DeviceLinkCrypto.h"
#include "crypto/TovraBase32.h"
#include "proto/DeviceToDevice.pb.h"
#include "proto/WireCodec.h"
#include "signin/TovraAccountDeviceContexts.h"
#include "signin/TovraNewDeviceContext.h"
#include "signin/TovraSsoBrowserModule.h"
#include "ui/TovraUiLog.h"
#include "ui/front/FrontObjects.h"
#include "ui/front/MainWindowScene.h"
#include "ui/front/PostRequest.h"
#include "ui/front/RootSignalConnect.h"
#include "ui/front/TovraAppControl.h"
#include "ui/models/DashboardData.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QMetaMethod>
#include <QPointer>
#include <QUrl>

using TovraCore::TovraSession;

namespace {

const QString kAddDeviceTitle = QStringLiteral("ADD DEVICE ERROR");
// The device-link object's code for a code it cannot read.
constexpr qint32 kInvalidQrCode = 4;
// Connection attempts of the wait for the keys another device sends.
constexpr int kNewDeviceAttempts = 4;

QString tr(const char *text)
{
    return QCoreApplication::translate("tovraQuickMain", text);
}

// The scanned text must be base32 through and through: the decoder reads any other character as
// a zero, which would turn a damaged or foreign code into key bytes.
bool isBase32Text(const QString &text)
{
    static const QString alphabet = QStringLiteral("0123456789ABCDEFGHJKMNPQRSTVWXYZ");
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (!alphabet.contains(c))
            return false;
    }
    return true;
}

QString notAddedText(const QString &error)
{
    return tr("Your new device was not added to your Tovra account. Please try again. Error = %1")
        .arg(error);
}

// "Today, " or "Yesterday, " and the time, else the date and time; a dash for a device that never
// signed in (the server reports 0), not the first day of 1970.
QString relativeDateTime(qint64 seconds)
{
    if (seconds <= 0)
        return QString(QChar(0x2014));
    const QDateTime when = QDateTime::fromSecsSinceEpoch(seconds);
    const QDate today = QDate::currentDate();
    const QLocale locale = QLocale::system();
    if (when.date() == today)
        return tr("Today, ") + locale.toString(when.time(), QLocale::ShortFormat);
    if (when.date() == today.addDays(-1))
        return tr("Yesterday, ") + locale.toString(when.time(), QLocale::ShortFormat);
    return locale.toString(when, QLocale::ShortFormat);
}

} // namespace

SignOnController::SignOnController(
    FrontScene *scene, const FrontObjects &objects, TovraAppControl *app, QObject *parent)
    : FeatureController(scene, nullptr, parent)
    , m_app(app)
    , m_dashboardData(objects.dashboard)
    , m_oidcWorkFlow(QByteArray(), this)
{ }

void SignOnController::connectMainRoot(QObject *mainRoot)
{
    struct Row
    {
        SceneSignal signal;
        const char *slot;
    };
    static const Row rows[] = {
        { MainWindowScene::sig::sigSSOReauthenticate, "slotSSOReauthenticate(QString)" },
        { MainWindowScene::sig::sigSSOProvision, "slotSSOProvision(QString)" },
        { MainWindowScene::sig::sigSSOResetAccount, "slotSSOResetAccount(QString)" },
        { MainWindowScene::sig::sigSSOContinueRegisterNewUser, "slotSSOContinueRegisterNewUser()" },
        { MainWindowScene::sig::sigSSOContinueRegisterNewDevice,
            "slotSSOContinueRegisterNewDevice(QString)" },
        { MainWindowScene::sig::sigSSOPushDeviceInfo, "slotSSOPushDeviceInfo(QString)" },
        { MainWindowScene::sig::sigSSORequestDeviceInfo, "slotSSORequestDeviceInfo()" },
        { MainWindowScene::sig::sigSSOMigrate, "slotSSOMigrate(QString)" },
        { MainWindowScene::sig::sigSSOLocalLogin, "slotSSOLocalLogin()" },
        { MainWindowScene::sig::sigDeviceRefresh, "slotDeviceRefresh()" },
        { MainWindowScene::sig::sigDeviceSuspend, "slotDeviceSuspend(QString)" },
    };
    for (const Row &row : rows)
        connectRootSignal(mainRoot, row.signal, this, row.slot);

    // The work flow lives as long as this object: its answers are connected once.
    tovraOIDCWorkFlow *flow = &m_oidcWorkFlow;
    connect(flow, &tovraOIDCWorkFlow::openUrl, this, &SignOnController::slotSSOGotoUrl,
        Qt::UniqueConnection);
    connect(flow, &tovraOIDCWorkFlow::closeUrl, this, &SignOnController::slotSSOCloseUrl,
        Qt::UniqueConnection);
    connect(flow, &tovraOIDCWorkFlow::error, this, &SignOnController::slotSSOError,
        Qt::UniqueConnection);
    connect(flow, &tovraOIDCWorkFlow::saveRecoveryKey, this,
        &SignOnController::slotSSOSaveRecoveryKey, Qt::UniqueConnection);
    connect(flow, &tovraOIDCWorkFlow::addNewDevice, this, &SignOnController::slotSSOAddNewDevice,
        Qt::UniqueConnection);
}

void SignOnController::setSsoWebViewFactory(SsoWebViewFactory factory)
{
    m_ssoWebViewFactory = std::move(factory);
}

void SignOnController::setSsoRequestPoster(const tovraOIDCWorkFlow::Poster &poster)
{
    m_ssoPost = poster;
    m_oidcWorkFlow.setPoster(poster);
}

bool SignOnController::postSsoRequest(TovraRequestContext *context)
{
    if (m_ssoPost)
        return m_ssoPost(context);
    return runtimePostRequest(context, false, 0);
}

void SignOnController::startSsoAnimation()
{
    if (m_dashboardData)
        m_dashboardData->setLoginAnimation(true);
}

void SignOnController::slotSSOReauthenticate(QString networkId)
{
    startSsoAnimation();
    m_oidcWorkFlow.execute(networkId, tovraOIDCWorkFlow::KindReauthenticate);
    m_ssoNetworkId = m_oidcWorkFlow.currentNetworkId();
}

void SignOnController::slotSSOProvision(QString networkId)
{
    startSsoAnimation();
    m_oidcWorkFlow.execute(networkId, tovraOIDCWorkFlow::KindProvision);
    m_ssoNetworkId = m_oidcWorkFlow.currentNetworkId();
}

void SignOnController::slotSSOResetAccount(QString networkId)
{
    startSsoAnimation();
    m_oidcWorkFlow.execute(networkId, tovraOIDCWorkFlow::KindResetAccount);
}

void SignOnController::slotSSOMigrate(QString password)
{
    startSsoAnimation();
    m_oidcWorkFlow.setPassword(password);
    // The network comes from the sign-in that asked for the migration.
    m_oidcWorkFlow.execute(QString(), tovraOIDCWorkFlow::KindReauthenticate);
    m_ssoNetworkId = m_oidcWorkFlow.currentNetworkId();
}

void SignOnController::slotSSOLocalLogin()
{
    startSsoAnimation();
    m_oidcWorkFlow.loginWithTokens();
}

void SignOnController::slotSSOContinueRegisterNewUser()
{
    m_oidcWorkFlow.continueRegisterNewUser();
}

void SignOnController::slotSSOContinueRegisterNewDevice(QString key)
{
    m_oidcWorkFlow.continueRegisterNewDevice(key);
}

void SignOnController::slotSSOGotoUrl(QUrl url)
{
    if (!m_ssoWebView) {
        // The window is this object's: the handler cannot outlive it.
        const SsoWebView::ClosedByUser closed = [this] { onSsoWindowClosed(); };
        if (m_ssoWebViewFactory) {
            m_ssoWebView.reset(m_ssoWebViewFactory(closed));
        } else {
            // The browser engine loads only now, the first time a provider's page is shown.
            QString why;
            TovraSsoBrowser *browser = TovraSsoBrowserModule::browser(&why);
            if (!browser) {
                slotSSOError(
                    QStringLiteral("OIDC ERROR: The embedded browser is not available. Error = ")
                    + why);
                return;
            }
            m_ssoWebView.reset(browser->createWindow(closed));
        }
        if (!m_ssoWebView) {
            qCWarning(lcUi) << "OIDC: no web view for the identity provider's page";
            return;
        }
    }
    // A redirect of a scheme of its own (the network's server names it) comes back through the
    // window, which hands it to the work flow's listener; nothing else catches it.
    const QString scheme = QUrl(m_oidcWorkFlow.redirectUri()).scheme().toLower();
    if (!scheme.isEmpty() && scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        tovraOIDCWorkFlow *flow = &m_oidcWorkFlow; // outlives the window and its handler
        const bool handed
            = m_ssoWebView->handleRedirectScheme(scheme.toLatin1(), [flow](const QUrl &requested) {
                  return tovraUrlSchemeHandler::localRedirect(requested, flow->localCallbackUrl());
              });
        if (!handed) {
            slotSSOError(
                QStringLiteral("OIDC ERROR: The embedded browser refused the redirect scheme ")
                + scheme);
            return;
        }
    }
    // The address may carry the PKCE challenge and state: only where it goes is logged.
    qCDebug(lcUi).noquote() << QStringLiteral("OIDC: opening ")
            + url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment);
    m_ssoWebView->open(url);
}

void SignOnController::slotSSOCloseUrl()
{
    m_ssoWebView.reset();
}

void SignOnController::onSsoWindowClosed()
{
    // The user gave the sign-on up on the provider's page, which gives no answer then: the
    // screens get their sign-in button back, and the window stays for the next try.
    qCDebug(lcUi, "OIDC: the identity provider's page was closed by the user");
    m_oidcWorkFlow.abandonAuthorization();
    if (m_dashboardData)
        m_dashboardData->setLoginAnimation(false);
}

void SignOnController::slotSSOError(QString error)
{
    if (!m_dashboardData)
        return;
    m_dashboardData->setLoginAnimation(false);
    m_dashboardData->setSsoError(error);
}

void SignOnController::slotSSOSaveRecoveryKey(
    QString base32Key, QString displayKey, bool isMigration)
{
    invokeMainRoot(MainWindowScene::fn::saveRecoveryKey, { base32Key, displayKey, isMigration });
}

void SignOnController::slotSSOAddNewDevice(QString devAuthKey)
{
    invokeMainRoot(MainWindowScene::fn::addNewDevice, { devAuthKey });
}

void SignOnController::slotSSORequestDeviceInfo()
{
    DeviceLinkCrypto *link = m_oidcWorkFlow.currentDeviceLink();
    // Without a provisioned device there is no code another device could have answered.
    if (!link) {
        qCWarning(lcUi) << "REQUEST NEW DEVICE: no device code to wait for";
        return;
    }
    // The code the other device answers; a newer code makes the answer worthless.
    const QByteArray shownCode = link->exportTransferData();
    auto *context = new TovraRequestNewDeviceContext(m_oidcWorkFlow.provisionedPushEndpoint(),
        m_oidcWorkFlow.provisionedUserName(), qint64(m_oidcWorkFlow.provisionedTransactionId()),
        QLatin1Char('v') + QCoreApplication::applicationVersion(), link);
    context->retriesRemaining = kNewDeviceAttempts;
    const auto retry = [this](const QString &text) {
        messageBox(text, kAddDeviceTitle);
        m_oidcWorkFlow.prepareDeviceLink(true);
    };
    const quint64 wait = ++m_deviceInfoWait;
    deliverCompletion(
        context, this, [this, retry, shownCode, wait](TovraRequestNewDeviceContext *done) {
            done->deleteLater();
            // A newer code replaced (and deleted) the link object the wait was made with: the
            // answer belongs to a code nobody shows any more.
            DeviceLinkCrypto *current = m_oidcWorkFlow.currentDeviceLink();
            if (!current || current->exportTransferData() != shownCode) {
                qCWarning(lcUi) << "REQUEST NEW DEVICE: answer for a replaced device code dropped";
                return;
            }
            // Keys for the code on screen are taken whichever wait brought them: the server may
            // answer an older socket than the latest one. Only once per code.
            TovraRootKeysPtr keys;
            if (done->succeeded() && shownCode != m_takenDeviceCode)
                keys = done->decodeRootKeys();
            if (keys) {
                m_takenDeviceCode = shownCode;
                ++m_deviceInfoWait; // any wait still running is replaced now
                m_oidcWorkFlow.continueRegisterNewDeviceFromLink(
                    std::make_unique<TovraCryptoRootKeys>(keys.release()));
                return;
            }
            // A newer wait took over: one failure, one box, one fresh code at most.
            if (wait != m_deviceInfoWait || shownCode == m_takenDeviceCode) {
                qCWarning(lcUi) << "REQUEST NEW DEVICE: replaced wait ended";
                return;
            }
            if (!done->succeeded()) {
                retry(tr("Unable to retrieve device information. Please try again. Error = %1")
                          .arg(done->errorString()));
                return;
            }
            retry(tr("Unable to decode device information. Please try again. Error = %1")
                      .arg(done->linkResult().second));
        });
    if (!postSsoRequest(context)) {
        delete context;
        retry(tr("Unable to retrieve device information. Please try again. Error = %1")
                  .arg(tr("Task Service not available.")));
    }
}

void SignOnController::slotSSOPushDeviceInfo(QString qrCode)
{
    if (!isBase32Text(qrCode)) {
        messageBox(
            notAddedText(DeviceLinkCrypto::deviceLinkResultText(kInvalidQrCode)), kAddDeviceTitle);
        return;
    }
    TovraSession *session = TovraSession::activeSession();
    DeviceLinkCrypto link(session ? session->userName() : QString(), tovraOpenSessionRootKeys());
    const TovraCryptoSealed answer = link.exportRootKeys(base32Decode(qrCode.toLatin1()));
    if (link.resultCode() != 0) {
        messageBox(notAddedText(DeviceLinkCrypto::deviceLinkResultText(link.resultCode())),
            kAddDeviceTitle);
        return;
    }
    DeviceToDevice message;
    message.mutable_newdevice()->set_pubkey(answer.key.toStdString());
    message.mutable_newdevice()->set_ciphertext(answer.cipherData.toStdString());
    QByteArray bytes;
    if (!TovraWire::toByteArray(message, &bytes) || bytes.isEmpty()) {
        // The record holds the account's sealed root keys: it is not logged.
        qCWarning(lcUi) << "SWITCHBOARD THREAD: Error - Failed to Serialize Message";
        messageBox(tr("Your new device was not added to your Tovra account. Please try again."),
            kAddDeviceTitle);
        return;
    }
    auto *context = new TovraPushNewDeviceContext;
    context->devicePayload = bytes;
    deliverCompletion(context, this, [this](TovraPushNewDeviceContext *done) {
        done->deleteLater();
        if (!done->succeeded())
            messageBox(notAddedText(done->errorString()), kAddDeviceTitle);
    });
    if (!postSsoRequest(context)) {
        delete context;
        messageBox(notAddedText(tr("Task Service not available.")), kAddDeviceTitle);
    }
}

void SignOnController::slotDeviceRefresh()
{
    QPointer<DashboardData> dashboard(m_dashboardData);
    QPointer<TovraAppControl> app(m_app);
    const bool posted = postRequest(
        new TovraAccountInfoGetContext, this, [dashboard, app](TovraAccountInfoGetContext *done) {
            TovraSession *session = TovraSession::activeSession();
            if (!dashboard || !session || !session->deviceMan()
                || (app && app->applicationState() == TovraAppControl::StateSuspending))
                return;
            if (!done->succeeded()) {
                emit dashboard->deviceListFetched(false, done->errorString());
                return;
            }
            emit dashboard->deviceListFetched(true, QString());
            // A suspended device stays in the server's list, flagged: it is not offered again.
            for (const TovraDeviceInfo *device : session->deviceMan()->activeDevices()) {
                if (device)
                    emit dashboard->deviceAdded(device->appId, device->deviceType, device->deviceId,
                        relativeDateTime(device->lastLogin));
            }
        });
    if (!posted && m_dashboardData)
        emit m_dashboardData->deviceListFetched(false, tr("Task Service not available."));
}

void SignOnController::slotDeviceSuspend(QString appId)
{
    TovraSession *session = TovraSession::activeSession();
    const TovraDeviceInfo *device
        = session && session->deviceMan() ? session->deviceMan()->deviceByAppId(appId) : nullptr;
    if (!device) {
        qCWarning(lcUi) << "DEVICE SUSPEND: Could not find requested device to suspend.";
        return;
    }
    const QString shown = device->deviceType + QLatin1Char(' ') + device->deviceId;
    QPointer<DashboardData> dashboard(m_dashboardData);
    postRequest(new TovraDeviceSuspendContext(device), this,
        [dashboard, appId, shown](TovraDeviceSuspendContext *done) {
            if (dashboard)
                emit dashboard->deviceSuspended(appId, shown, done->succeeded());
        });
}
