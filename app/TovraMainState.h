#pragma once

#include "app/TovraApplicationState.h"
#include "core/runtime/TovraSettings.h"
#include "core/store/TovraPreRegistrationData.h"
#include "ui/front/TovraLoginMode.h"

#include <QSettings>
#include <QTimer>

#include <memory>

class QSqlRelationalTableModel;
class TovraAppContext;
class TovraFrontEnd;
namespace TovraCore {
class TovraSession;
}

// Network bootstrap store: its keys belong to the environment manager.
class TovraNetworkSettings : public QSettings
{
    Q_OBJECT
public:
    TovraNetworkSettings();
};

// What the application controller's feature controllers share: the application state, the
// session, the front end, the settings stores and the session's timers. Owned by tovraMain;
// lives on the GUI thread.
struct TovraMainState
{
    void setApplicationState(TovraApplicationState newState, bool log = true);
    // The mode a sign-out or front-end stop takes for a refusal of the server: a single sign-on
    // account goes back to its own sign-in screens.
    TovraLoginMode::Mode refusalMode(TovraLoginMode::Mode ssoMode) const
    {
        return settings.hasSsoNetworkId() ? ssoMode : TovraLoginMode::LOGIN_NATIVE;
    }

    TovraApplicationState applicationState = UNINITIALIZED;
    TovraCore::TovraSession *session = nullptr;
    TovraFrontEnd *quickMain = nullptr;
    TovraSettings settings;
    TovraNetworkSettings networkSettings;
    TovraAppContext *appContext = nullptr;
    QSqlRelationalTableModel *sqlModel = nullptr;
    bool freshSignIn = true;
    bool onlineLogin = false;
    bool suspendLogoutPending = false;
    qint64 lastLoginTime = 0;
    int contactBackupVersion = 0;
    // Made for a recording or registration; dropped at sign-out and with the controller.
    std::unique_ptr<TovraPreRegistrationData> preRegistrationData;
    QTimer statusTimer;
    QTimer backupTimer;
    QTimer spareTimer;
    qint64 lastStatusTick = 0;
};
