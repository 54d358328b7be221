#pragma once

#include "app/TovraMainFeature.h"
#include "core/api/TovraServiceState.h"
#include "core/transport/TovraSwitchboardTypes.h"

#include <QString>

class TovraContactManagementContext;
class TovraConvoRestoreContext;
class TovraDatabaseLoadContext;
class TovraNetworkInvitesGetContext;

// Loads a session after sign-in (local data, contacts, invitations, conversations), follows its
// services' states into the started session and runs the session's periodic ticks.
class SessionLoader : public TovraMainFeature
{
    Q_OBJECT
public:
    using TovraMainFeature::TovraMainFeature;

    void loginComplete();
    void sessionStarted();
    void activateSession();
    bool updateNetwork(const QString &networkId, int networkVersion, bool reload);

    void slotDatabaseLoadStart();
    // The *Done handlers read a completed request; its poster deletes it.
    void slotDatabaseLoadDone(TovraDatabaseLoadContext *c);
    void slotInitialContactRestoreComplete();
    void slotContactManagementStart();
    void slotContactManagementDone(TovraContactManagementContext *c);
    void slotConvoRestoreDone(TovraConvoRestoreContext *c);
    void slotNetworkInvitesDone(TovraNetworkInvitesGetContext *c);
    void slotMessageServiceState(TovraServiceState state, int reason);
    void slotOnLoginMsgSynchronizationComplete();
    void slotSwitchboardServiceState(
        TovraServiceState state, SBSessionStatus sessionStatus, const QString &text);

    void slotStatus();
    void slotBackupTick();
    void slotFileTransferServiceState(TovraServiceState state);
    void slotTaskServiceState(TovraServiceState state);

private:
    void startOnlineSession();
    void recoverRoomsAfterFirstLogin();
    void dropUnrecoveredRooms();
};
