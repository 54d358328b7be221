// The machine's sleep and wake.
#include "app/SleepWakeController.h"

#include "app/TovraAppLog.h"
#include "app/tovraMain.h"
#include "core/runtime/TovraRuntime.h"
#include "core/runtime/TovraRuntimeAccess.h"

void SleepWakeController::slotClientSleepHandler(bool isSleep)
{
    if (isSleep) {
        // A repeated sleep notice must not log the switchboard out twice.
        if (m_state.applicationState == SLEEP)
            return;
        qCCritical(lcApp, "tovraMain: the machine goes to sleep.");
        m_state.setApplicationState(SLEEP);
        runtimeSwitchboardLogout();
        return;
    }
    // The state doubles as the mark that this wake was handled: a second notice while still in
    // WAKE skips the logout and network reset, but still reaches reloginCheck, which therefore
    // runs on every wake notice.
    if (m_state.applicationState != WAKE) {
        qCCritical(lcApp, "tovraMain: the machine woke up.");
        m_state.setApplicationState(WAKE);
        if (TovraCore::TovraRuntime *runtime = TovraCore::TovraRuntime::existing()) {
            if (TovraSecureRoomApi *rooms = runtime->secureRoomApi())
                rooms->deferRecoveryRequests();
        }
        runtimeTaskServiceLogout();
        runtimeResetNetwork();
    }
    m_main.reloginController()->reloginCheck();
}
