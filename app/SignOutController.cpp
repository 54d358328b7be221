// The sign-out: the conversation backup first, then the end of the session.
#include "app/SignOutController.h"

#include "app/tovraMain.h"
#include "app/wiring/TovraRememberedPassword.h"
#include "core/api/EnvironmentMgr.h"
#include "core/api/TovraRequestCompletion.h"
#include "core/api/TovraSendContext.h"
#include "core/api/TovraSession.h"
#include "core/api/TovraVerifyContexts.h"
#include "core/control/TovraAudioVideoControlMgr.h"
#include "core/model/TovraContactMan.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraMessage.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraRuntime.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/store/TovraPreRegistrationData.h"
#include "ui/front/TovraFrontEnd.h"
#include "ui/models/ConvoModel.h"

#include <QCoreApplication>
#include <QSqlRelationalTableModel>

namespace {

// A call does not outlive its session: the call manager holds the session's user records, which
// the session's end hands to the delayed reaping.
void endSessionCall()
{
    if (TovraCore::TovraAudioVideoControlMgr *calls = runtimeAudioVideoControlMgr())
        calls->endCallAtSessionEnd();
}

} // namespace

// Requests pass the guards here first, then a conversation backup is posted. finishLogout runs
// from the backup's completion, or at once when the backup cannot be posted.
void SignOutController::slotLogout(bool isclosing, TovraLoginMode::Mode mode)
{
    if (m_logoutInFlight) {
        // One sign-out per session: a second request only adds the quit.
        m_quitAfterLogout = m_quitAfterLogout || isclosing;
        return;
    }
    // One sign of a session is enough: a session object, a phase from LOGIN_STARTED (2) to STARTED
    // (7), or SUSPENDING (9). LOGOUT (8) lies between them and is left out; SLEEP and WAKE count
    // only through a session object.
    const bool signedIn = m_state.session || TovraCore::TovraSession::activeSession()
        || (m_state.applicationState >= LOGIN_STARTED && m_state.applicationState <= STARTED)
        || m_state.applicationState == SUSPENDING;
    if (!signedIn) {
        if (isclosing)
            QCoreApplication::quit();
        return;
    }
    if (m_state.quickMain)
        m_state.quickMain->clearConvoListsReady();
    m_logoutInFlight = true;
    m_quitAfterLogout = isclosing;
    // The conversations reach the server before the session ends.
    auto *backup = new TovraConvoBackupContext();
    // The quit flag is read when the backup completes, not when it is posted: a plain sign-out
    // followed by slotOnExit during the backup ends in a quit. The mode stays that of the first
    // request.
    deliverCompletion(backup, this, [this, mode](TovraConvoBackupContext *done) {
        done->deleteLater();
        finishLogout(m_quitAfterLogout, mode);
    });
    // An unposted request leaves the context with this method, so it is deleted here and the
    // sign-out goes on without a backup.
    if (!runtimePostRequest(backup, false, 0)) {
        delete backup;
        finishLogout(isclosing, mode);
    }
}

void SignOutController::finishLogout(bool isclosing, TovraLoginMode::Mode mode)
{
    signOut(isclosing, mode);
    m_logoutInFlight = false;
    // isclosing is a copy, so clearing the member does not cancel the quit below.
    m_quitAfterLogout = false;
    if (isclosing)
        QCoreApplication::quit();
}

void SignOutController::slotOnExit()
{
    slotLogout(true, TovraLoginMode::LOGIN_NATIVE);
}

void SignOutController::signOut(bool isclosing, TovraLoginMode::Mode mode)
{
    // The processEvents calls below can deliver another sign-out while this one is half done; the
    // flag turns it away.
    if (m_inSignOut)
        return;
    m_inSignOut = true;
    // While the screens still show the call.
    endSessionCall();
    if (m_state.quickMain)
        m_state.quickMain->removeDirectoryFiles(QStringLiteral("*"));
    m_main.cleanTemporaryFiles(true);
    if (m_state.quickMain) {
        m_state.quickMain->closeCallWindow();
        m_state.quickMain->deactivateAllConvos();
    }
    // Stopped before events are processed below, so that no timer fires in the middle of the
    // teardown.
    m_state.statusTimer.stop();
    m_state.backupTimer.stop();
    m_state.spareTimer.stop();
    emit m_main.signalLoggingout();
    emit m_main.signalOnlineFlag(false);

    runtimeShredderWake();
    runtimeFriendFinderWake();
    runtimeSwitchboardLogout();
    runtimeMessageServiceLogout();
    if (isclosing)
        runtimeTaskServiceLogout();
    runtimeFileTransferLogout();

    // Must precede closeSession, while the active session still leads to its contact man.
    TovraCore::TovraSession *active = TovraCore::TovraSession::activeSession();
    if (active && active->contactMan())
        disconnect(active->contactMan(), &TovraCore::TovraContactMan::signalGetProfile, &m_main,
            &tovraMain::slotGetProfiles);
    m_state.setApplicationState(LOGOUT);
    delete m_state.sqlModel;
    m_state.sqlModel = nullptr;

    // With an SSO network id the saved sign-in settings stay untouched. Otherwise a sign-out that
    // keeps the program open turns auto-login off, and with it go the remembered password and both
    // key caches. A quit with auto-login on keeps them for the next start.
    if (!m_state.settings.hasSsoNetworkId()) {
        if (!isclosing)
            m_state.settings.setAutoLogin(false);
        if (!m_state.settings.autoLogin()) {
            tovraRemoveRememberedPassword();
            TovraCore::TovraSession::removeStorageKeyCache();
            TovraCore::TovraSession::removeDeviceKeyCache();
            m_state.settings.clearPassword();
        }
        m_state.settings.setRememberPassword(m_state.settings.autoLogin());
        EnvironmentMgr *environment = runtimeEnvironmentMgr();
        m_state.settings.setAlwaysReauthDisplay(environment && environment->alwaysReauthenticate());
    }

    // Events already queued are delivered while the models and the session still exist; the second
    // call, near the end, runs after the session is closed.
    QCoreApplication::processEvents();
    if (m_state.quickMain)
        m_state.quickMain->resetModels();
    if (TovraCore::TovraSession::activeSession())
        TovraCore::TovraSession::closeSession(false);
    // A call that started ringing while the session was closing.
    endSessionCall();
    m_state.session = nullptr;
    m_state.freshSignIn = true;
    m_state.onlineLogin = false;
    m_state.lastLoginTime = 0;
    m_main.showMessageNotification(false, nullptr);
    if (m_state.quickMain) {
        // Only LOGIN_NATIVE is replaced, and only with an SSO network id; other modes reach the
        // screen as the caller gave them.
        TovraLoginMode::Mode shown = mode;
        if (mode == TovraLoginMode::LOGIN_NATIVE && m_state.settings.hasSsoNetworkId())
            shown = TovraLoginMode::LOGIN_SSO_KICKOUT;
        m_state.quickMain->stopSession(shown);
    }
    m_state.preRegistrationData.reset();
    QCoreApplication::processEvents();
    m_inSignOut = false;
}
