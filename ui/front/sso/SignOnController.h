#pragma once

#include "signin/TovraOIDCWorkFlow.h"
#include "signin/TovraSsoBrowser.h"
#include "ui/front/FeatureController.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class DashboardData;
class FrontObjects;
class TovraAppControl;
class TovraRequestContext;

// Single sign-on and the account's devices: the sign-on work flow's runs and their continuations,
// the identity provider's page, both halves of adding a device by QR code (this device waits for
// its keys; a signed-in device answers a scanned code), and the device list with its suspension.
// Lives on the GUI thread.
class SignOnController : public FeatureController
{
    Q_OBJECT

public:
    // The window that shows the identity provider's page; deleting it closes the window.
    using SsoWebView = TovraSsoWindow;
    using SsoWebViewFactory = std::function<SsoWebView *(const SsoWebView::ClosedByUser &)>;

    SignOnController(
        FrontScene *scene, const FrontObjects &objects, TovraAppControl *app, QObject *parent);

    void connectMainRoot(QObject *root) override;

    tovraOIDCWorkFlow *oidcWorkFlow() { return &m_oidcWorkFlow; }
    // The single sign-on network of the current sign-in, kept by the sign-on commands.
    QString ssoNetworkId() const { return m_ssoNetworkId; }
    // Replaces the embedded browser (by default a window of the browser module).
    void setSsoWebViewFactory(SsoWebViewFactory factory);
    // The window of the open page; null when none is open.
    SsoWebView *ssoWebView() const { return m_ssoWebView.get(); }
    // Where the sign-on and device-link requests go, the work flow's included; the runtime's
    // task service unless replaced.
    void setSsoRequestPoster(const tovraOIDCWorkFlow::Poster &poster);

public slots:
    void slotSSOReauthenticate(QString networkId);
    void slotSSOProvision(QString networkId);
    void slotSSOResetAccount(QString networkId);
    void slotSSOLocalLogin();
    void slotSSOGotoUrl(QUrl url);
    void slotSSOCloseUrl();
    void slotSSOError(QString error);
    void slotSSOSaveRecoveryKey(QString base32Key, QString displayKey, bool isMigration);
    void slotSSOAddNewDevice(QString devAuthKey);
    void slotSSOContinueRegisterNewUser();
    void slotSSOContinueRegisterNewDevice(QString key);
    void slotSSOPushDeviceInfo(QString qrCode);
    void slotSSORequestDeviceInfo();
    void slotSSOMigrate(QString password);
    void slotDeviceRefresh();
    void slotDeviceSuspend(QString appId);

private:
    void startSsoAnimation();
    void onSsoWindowClosed();
    bool postSsoRequest(TovraRequestContext *context);

    TovraAppControl *m_app; // not owned
    DashboardData *m_dashboardData;
    tovraOIDCWorkFlow m_oidcWorkFlow;
    QString m_ssoNetworkId;
    SsoWebViewFactory m_ssoWebViewFactory;
    std::unique_ptr<SsoWebView> m_ssoWebView;
    tovraOIDCWorkFlow::Poster m_ssoPost;
    // The latest wait for another device's answer; an older one still running reports nothing.
    quint64 m_deviceInfoWait = 0;
    // The code whose keys were taken: a second answer for it registers nothing again.
    QByteArray m_takenDeviceCode;
};
