// The tray icon and its notices, sleep and wake, the sign-out and the way errors reach the user.
#include "app/NotificationTexts.h"
#include "app/TimeTexts.h"
#include "app/TovraAppLog.h"
#include "app/TrayNotifier.h"
#include "app/tovraMain.h"
#include "app/wiring/TovraRememberedPassword.h"
#include "core/api/EnvironmentMgr.h"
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

// These type codes decide which facts showMessageNotification collects: the body and the mention
// names for the first, the screenshot flag for the second. Other types get neither.
constexpr int kTextMessage = 1000;
constexpr int kFileMessage = 6000;

// The branding's product name, in the branding's translation context.
QString balloonTitle()
{
    return QCoreApplication::translate("Branding", "Tovra Lumo");
}

// A call does not outlive its session: the call manager holds the session's user records, which
// the session's end hands to the delayed reaping.
void endSessionCall()
{
    if (TovraCore::TovraAudioVideoControlMgr *calls = runtimeAudioVideoControlMgr())
        calls->endCallAtSessionEnd();
}

} // namespace

void tovraMain::setTrayNotifier(TrayNotifier *notifier)
{
    // Setting the same notifier twice must stop here, or it would be deleted and then stored
    // again.
    if (m_tray == notifier)
        return;
    delete m_tray;
    // The notifier is owned from here on, and null simply removes the old one. createTrayIcon
    // connects the activation signal, so a notifier set after it has no such connection until it
    // runs again.
    m_tray = notifier;
    if (m_tray)
        m_tray->setParent(this);
}

void tovraMain::createTrayIcon()
{
    // A notifier set beforehand is kept; the default one is created only when there is none.
    if (!m_tray)
        m_tray = createTrayNotifier(this);
    m_tray->showIcon(QStringLiteral(":/images/icon_tovra_systray_windows_1x.png"));
    connect(m_tray, &TrayNotifier::activated, this, [this] {
        if (quickMain)
            quickMain->showMainWindow();
    });
}

void tovraMain::showTrayMsg(const QString &msg)
{
    if (m_tray)
        m_tray->showMessage(balloonTitle(), msg);
}

void tovraMain::slotTrayShow()
{
    if (quickMain)
        quickMain->showMainWindow();
}

void tovraMain::showMessageNotification(bool given, TovraCore::TovraMessage *message)
{
    if (!session || !TovraCore::TovraSession::activeSession())
        return;
    QString text;
    // Without a given message the notice sums up what is unread: 3 in rooms and 2 in one-to-one
    // conversations give 5, and a missing model adds nothing.
    if (!given) {
        int total = 0;
        if (quickMain && quickMain->roomsConvoModel())
            total += quickMain->roomsConvoModel()->totalUnread();
        if (quickMain && quickMain->oneToOneConvoModel())
            total += quickMain->oneToOneConvoModel()->totalUnread();
        text
            = NotificationTexts::unreadSummary(total, quickMain && quickMain->isMainWindowActive());
    } else {
        if (!message)
            return;
        TovraCore::TovraUser *sender = message->getSenderUser();
        TovraCore::TovraConvo *convo = message->convo;
        if (!sender || !convo)
            return;
        // The wording is left to NotificationTexts, which receives plain facts. A name is filled
        // in for rooms and groups only, so for other conversations it stays empty.
        NotificationTexts::MessageFacts facts;
        facts.convoType = convo->convoType;
        facts.messageType = message->type;
        facts.sender = sender->getDisplayName(true);
        if (convo->convoType == TovraCore::TovraConvo::Room)
            facts.convoName = convo->getVGroupTag();
        else if (convo->convoType == TovraCore::TovraConvo::Group && quickMain)
            facts.convoName = quickMain->groupConvoTitle(convo);
        facts.muted = convo->isMuted();
        facts.mentionsMe = message->mentionsMe;
        if (message->type == kTextMessage) {
            facts.body = message->bodyText;
            if (TovraCore::TovraUser *self = TovraCore::TovraUser::getSelfUser())
                facts.mentionNames = self->mentionNames();
        }
        // Only the first attached file is looked at, and only after checking that there is one.
        facts.screenshot = message->type == kFileMessage && !message->files.isEmpty()
            && message->files.first().metadata.isScreenshot;
        text = NotificationTexts::messageNotice(facts);
    }
    // An empty text is the sign that no notice is due.
    if (!text.isEmpty())
        showTrayMsg(text);
}

void tovraMain::slotClientSleepHandler(bool isSleep)
{
    if (isSleep) {
        if (applicationState == SLEEP)
            return;
        qCCritical(lcApp, "tovraMain: the machine goes to sleep.");
        // In this state slotStatus only records the time of its ticks; WAKE is one of the states
        // that let it work again.
        setApplicationState(SLEEP);
        runtimeSwitchboardLogout();
        return;
    }
    // A repeated wake-up skips the network reset but still reaches the relogin check below.
    if (applicationState != WAKE) {
        qCCritical(lcApp, "tovraMain: the machine woke up.");
        setApplicationState(WAKE);
        if (TovraCore::TovraRuntime *runtime = TovraCore::TovraRuntime::existing()) {
            if (TovraSecureRoomApi *rooms = runtime->secureRoomApi())
                rooms->deferRecoveryRequests();
        }
        runtimeTaskServiceLogout();
        runtimeResetNetwork();
    }
    reloginCheck();
}

void tovraMain::slotLogout(bool isclosing, TovraLoginMode::Mode mode)
{
    if (m_logoutInFlight) {
        // One sign-out per session: a second request only adds the quit.
        m_quitAfterLogout = m_quitAfterLogout || isclosing;
        return;
    }
    // The range test relies on the order of the enum: a state placed between LOGIN_STARTED and
    // STARTED counts as signed in. SUSPENDING is named separately.
    const bool signedIn = session || TovraCore::TovraSession::activeSession()
        || (applicationState >= LOGIN_STARTED && applicationState <= STARTED)
        || applicationState == SUSPENDING;
    if (!signedIn) {
        if (isclosing)
            QCoreApplication::quit();
        return;
    }
    if (quickMain)
        quickMain->clearConvoListsReady();
    m_logoutInFlight = true;
    m_quitAfterLogout = isclosing;
    // The conversations reach the server before the session ends.
    auto *backup = new TovraConvoBackupContext();
    // The quit flag is read when the backup completes, so a quit requested in the meantime is
    // honoured, while the mode stays that of the first request. The backup's result is not
    // examined: a failed one does not keep the user signed in.
    connect(
        backup, &TovraConvoBackupContext::signalRequestCompleted, this,
        [this, mode](TovraConvoBackupContext *done) {
            done->deleteLater();
            finishLogout(m_quitAfterLogout, mode);
        },
        Qt::QueuedConnection);
    // With no backup under way no signal will come, so the sign-out is finished at once.
    if (!runtimePostRequest(backup, false, 0)) {
        delete backup;
        finishLogout(isclosing, mode);
    }
}

void tovraMain::finishLogout(bool isclosing, TovraLoginMode::Mode mode)
{
    // The in-flight flag is cleared only afterwards: signOut processes events, and a logout
    // request arriving then must not start a second round.
    signOut(isclosing, mode);
    m_logoutInFlight = false;
    m_quitAfterLogout = false;
    if (isclosing)
        QCoreApplication::quit();
}

void tovraMain::slotOnExit()
{
    // Quits directly when nobody is signed in, and otherwise after the backup and the sign-out.
    slotLogout(true, TovraLoginMode::LOGIN_NATIVE);
}

void tovraMain::signOut(bool isclosing, TovraLoginMode::Mode mode)
{
    // The event processing further down can deliver another request to sign out, which must not
    // tear the session down a second time.
    if (m_inSignOut)
        return;
    m_inSignOut = true;
    // While the screens still show the call.
    endSessionCall();
    if (quickMain)
        quickMain->removeDirectoryFiles(QStringLiteral("*"));
    cleanTemporaryFiles(true);
    if (quickMain) {
        quickMain->closeCallWindow();
        quickMain->deactivateAllConvos();
    }
    // The timers stop before the services and the session go, so no tick starts new work during
    // the teardown.
    statusTimer.stop();
    backupTimer.stop();
    spareTimer.stop();
    emit signalLoggingout();
    emit signalOnlineFlag(false);

    runtimeShredderWake();
    runtimeFriendFinderWake();
    runtimeSwitchboardLogout();
    runtimeMessageServiceLogout();
    if (isclosing)
        runtimeTaskServiceLogout();
    runtimeFileTransferLogout();

    TovraCore::TovraSession *active = TovraCore::TovraSession::activeSession();
    // Must happen while the session still exists, as the contact manager is reached through it.
    if (active && active->contactMan())
        disconnect(active->contactMan(), &TovraCore::TovraContactMan::signalGetProfile, this,
            &tovraMain::slotGetProfiles);
    setApplicationState(LOGOUT);
    delete sqlModel;
    sqlModel = nullptr;

    // Accounts with an SSO network id skip this block. For the others a plain sign-out turns
    // automatic login off, so the remembered password and both key caches go; when the application
    // closes with automatic login on, they stay.
    if (!settings.hasSsoNetworkId()) {
        if (!isclosing)
            settings.setAutoLogin(false);
        if (!settings.autoLogin()) {
            tovraRemoveRememberedPassword();
            TovraCore::TovraSession::removeStorageKeyCache();
            TovraCore::TovraSession::removeDeviceKeyCache();
            settings.clearPassword();
        }
        settings.setRememberPassword(settings.autoLogin());
        EnvironmentMgr *environment = runtimeEnvironmentMgr();
        settings.setAlwaysReauthDisplay(environment && environment->alwaysReauthenticate());
    }

    QCoreApplication::processEvents();
    if (quickMain)
        quickMain->resetModels();
    if (TovraCore::TovraSession::activeSession())
        TovraCore::TovraSession::closeSession(false);
    // A call that started ringing while the session was closing.
    endSessionCall();
    session = nullptr;
    freshSignIn = true;
    onlineLogin = false;
    lastLoginTime = 0;
    showMessageNotification(false, nullptr);
    if (quickMain) {
        // Only the screen's mode is changed: a native sign-out with an SSO network id is shown as
        // LOGIN_SSO_KICKOUT, and other modes pass through as given.
        TovraLoginMode::Mode shown = mode;
        if (mode == TovraLoginMode::LOGIN_NATIVE && settings.hasSsoNetworkId())
            shown = TovraLoginMode::LOGIN_SSO_KICKOUT;
        quickMain->stopSession(shown);
    }
    delete preRegistrationData;
    preRegistrationData = nullptr;
    QCoreApplication::processEvents();
    // Cleared last, after the final round of events, so the guard at the top covers that round
    // too.
    m_inSignOut = false;
}

void tovraMain::showError(const QString &text, const QString &title)
{
    qCInfo(lcApp).noquote() << QStringLiteral("SHOWERROR(): ") + text;
    // Without a front end the log line above is the only trace of the error.
    if (quickMain)
        quickMain->showMessageBox(text, title, {}, {});
}

void tovraMain::showServerConnectionError()
{
    qCInfo(lcApp, "tovraMain::showServerConnectionError()");
    if (quickMain)
        quickMain->showConnectionIssue();
}

QString tovraMain::formatRelativeDateTime(qint64 secondsSinceEpoch)
{
    return TimeTexts::formatRelativeDateTime(secondsSinceEpoch);
}

QString tovraMain::formatDuration(qint64 seconds)
{
    return TimeTexts::formatDuration(seconds);
}
