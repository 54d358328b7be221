#pragma once

#include "app/TovraMainFeature.h"
#include "core/transport/TovraSwitchboardTypes.h"

#include <QString>

class QNetworkConfigurationManager;
class TovraDeviceSuspendContext;
class TovraLoginContext;

// Re-sign-in of a running session, refused sign-ins and the device lock-out, the account and
// device resets and the suspensions of this device.
class ReloginController : public TovraMainFeature
{
    Q_OBJECT
public:
    using TovraMainFeature::TovraMainFeature;

    void reloginCheck();
    void slotReloginStart();
    void slotReloginDone(TovraLoginContext *ls);

    bool handleFailedLogin(const QString &errorText, int failureDetail);
    void offerDamagedDataReset(const QString &text);
    void slotResetAccount();
    void slotResetDevice();
    void slotResetAccountAndLogin(const QString &userid, const QString &pass);
    void slotSuspendCurrentDevice();
    void slotSuspendDone(TovraDeviceSuspendContext *c);
    void slotSetSuspendError();
    void slotAdminDeviceSuspend();
    void slotAdminUserSuspend(SBSessionError code, const QString &reason);

private:
    bool machineIsOnline();
    void resetNetworkBootstrap();

    QNetworkConfigurationManager *m_networkManager = nullptr;
    // The state to return to when this device's own suspension fails.
    TovraApplicationState m_stateBeforeSuspend = UNINITIALIZED;
};
