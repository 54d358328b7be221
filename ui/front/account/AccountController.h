#pragma once

#include "core/api/EnvironmentMgr.h"
#include "ui/front/FeatureController.h"

#include <QMap>
#include <QString>
#include <QVariantMap>

class DashboardData;
class FrontObjects;
class Settings;
class TovraAppControl;
class UserSelfProvisioningHelper;

// The account and its networks: sign-in and the session's start and stop (the sign-in password
// kept for the sign-on migration only), company account, automatic sign-in, password change,
// company networks and their invitations, identity connections, the configuration (bootstrap)
// file and a suspended account. Lives on the GUI thread.
class AccountController : public FeatureController
{
    Q_OBJECT

public:
    AccountController(FrontScene *scene, const FrontServiceSource *services,
        const FrontObjects &objects, TovraAppControl *app, QObject *parent);
    ~AccountController() override;

    void connectMainRoot(QObject *root) override;
    // The services' account rows, once the message services are wired.
    void connectServices(QObject *root);

    void storeLoginInput(const QString &password);
    void setNewDeviceRegistration(bool isNew) { m_newDeviceRegistration = isNew; }
    void startSession();
    void stopSession(int reason);
    // The kept password goes: quit, or the process ends.
    void forgetLoginPassword() { m_loginPassword.clear(); }
    void showNetworkTile(const QString &id, const QString &name, const QString &admin);

public slots:
    void slotRefreshNetworkInfo();
    void slotChangePasswordResponseHandler(bool success, QString message, bool forceLogout);
    void slotJoinNetwork(QString id);
    void slotRefuseNetwork(QString id);
    void slotLeaveNetwork(QString password);
    void slotTurnOnAutoLogin(QString password);
    void createAccount(QString email, QString password);
    void slotIdConnectionsRefresh();
    void slotIdConnectionRequest(QString phone, bool isRemove);
    void slotVerifyIdConnectionRequest(QString phone, QString code);
    void slotLoadBootStrapFile(QString fileName, QString passphrase);
    void slotTaskServiceLogin();

private:
    // The file faults found before the document is read; the others are the environment
    // manager's BootstrapFault values.
    enum BootstrapFileFault {
        BootstrapNotLocal = 100,
        BootstrapMissing,
        BootstrapUnreadable,
        BootstrapEmpty,
    };

    void onSuspendedAccount(bool deviceIsSuspended);
    // Joins the network (leaving: the own network "0"); a refusal shows the server's reason and
    // the screens hear of the outcome either way (DashboardData::networkJoined).
    void changeNetwork(const QString &id, bool leaving);
    // The configuration file's box: what is wrong with it, naming the file.
    void showBootstrapError(int fault, const QString &fileName);
    void showBootstrapError(EnvironmentMgr::BootstrapFault fault, const QString &fileName)
    {
        showBootstrapError(int(fault), fileName);
    }

    TovraAppControl *m_app; // not owned
    DashboardData *m_dashboardData;
    Settings *m_settings;
    UserSelfProvisioningHelper *m_selfProvisioning; // not owned
    // Pending network invitations by network id: name, admin and picture of the shown tile.
    QMap<QString, QVariantMap> m_pendingNetworkInvites;
    bool m_newDeviceRegistration = false;
    // Secret: never logged; only the sign-on migration's sign-in screen receives it.
    QString m_loginPassword;
};
