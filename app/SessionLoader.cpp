// Loading a session after sign-in, the states of its services, its periodic ticks and the
// recovery of its rooms.
#include "app/SessionLoader.h"

#include "app/QtSingleApplication.h"
#include "app/TovraAppLog.h"
#include "app/tovraMain.h"
#include "core/api/EnvironmentMgr.h"
#include "core/api/TovraAPICodeStrings.h"
#include "core/api/TovraAccountContexts.h"
#include "core/api/TovraComposeCtx.h"
#include "core/api/TovraContactContexts.h"
#include "core/api/TovraDatabaseLoadContext.h"
#include "core/api/TovraNetworkContexts.h"
#include "core/api/TovraProfileJobContext.h"
#include "core/api/TovraSendContext.h"
#include "core/api/TovraSession.h"
#include "core/api/TovraSessionAccount.h"
#include "core/api/TovraVerifyContexts.h"
#include "core/control/TovraConvoFind.h"
#include "core/control/TovraKeyVerificationMgr.h"
#include "core/control/TovraSecureRoomMgr.h"
#include "core/model/TovraAccount.h"
#include "core/model/TovraContactMan.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraKeyPairFactory.h"
#include "core/model/TovraMessage.h"
#include "core/model/TovraOutbox.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraAppClock.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraError.h"
#include "core/store/TovraGlobalLists.h"
#include "signin/TovraLoginContext.h"
#include "signin/TovraOIDCWorkFlow.h"
#include "ui/front/PostRequest.h"
#include "ui/front/TovraFrontEnd.h"
#include "ui/models/ConvoItem.h"
#include "ui/models/ConvoModel.h"
#include "ui/models/DashboardData.h"
#include "ui/models/MessageItem.h"
#include "ui/models/MessageModel.h"

#include <QCoreApplication>
#include <QSqlRelationalTableModel>
#include <QWindow>

namespace {

// The limit itself still counts as recent: a room unsynced for 3600 seconds stays, one at 3601 is
// dropped.
constexpr qint64 kRoomUnsyncedLimitSecs = 3600;

} // namespace

// Ends a sign-in or a renewal, told apart by the state. In another state it does nothing, so a
// repeated or late call cannot start a session twice.
void SessionLoader::loginComplete()
{
    if (m_state.applicationState == LOGIN_STARTED) {
        m_state.setApplicationState(LOGIN_COMPLETE);
        m_state.session = TovraCore::TovraSession::activeSession();
        // The model is tied to a database connection, so the one from an earlier session is
        // replaced. It has no parent and must be deleted by hand.
        delete m_state.sqlModel;
        m_state.sqlModel = new QSqlRelationalTableModel(nullptr, TovraDBAdapter::database());
        // Online, the state stays LOGIN_COMPLETE until the message service has signed in and a
        // later callback calls sessionStarted. Offline there is nothing to wait for, so the
        // session starts here.
        if (m_state.onlineLogin) {
            runtimeMessageServiceLogin();
            m_main.applyMessageTTLSettings();
        } else {
            sessionStarted();
            m_main.applyMessageTTLSettings();
        }
    } else if (m_state.applicationState == RELOGIN_STARTED) {
        m_state.setApplicationState(RELOGIN_COMPLETE);
        sessionStarted();
    }
}

// Takes the state to STARTED, from LOGIN_COMPLETE with the full set-up or from RELOGIN_COMPLETE
// without it. Several callbacks lead here; a call in another state just refreshes the status tick
// and makes sure the timer runs.
void SessionLoader::sessionStarted()
{
    if (m_state.applicationState == LOGIN_COMPLETE) {
        activateSession();
        if (m_state.session && m_state.session->account())
            updateNetwork(m_state.session->account()->networkId,
                m_state.session->account()->networkVersion, false);
        m_state.setApplicationState(STARTED);
        if (TovraCore::TovraKeyPairFactory *factory
            = TovraCore::TovraKeyPairFactory::keyPairFactory())
            factory->requestKeys(0);
        runtimeStartShredder();
    } else if (m_state.applicationState == RELOGIN_COMPLETE) {
        // After a renewal the front end and the activation window are already set up, so
        // activateSession is not repeated.
        m_state.setApplicationState(STARTED);
        if (m_state.session && m_state.session->account())
            updateNetwork(m_state.session->account()->networkId,
                m_state.session->account()->networkVersion, true);
    }
    m_state.lastStatusTick = m_main.nowSecs();
    if (!m_state.statusTimer.isActive() && m_state.session)
        m_state.statusTimer.start();
}

// First step of the chain after sign-in: database load, contact restore if there is a newer
// backup, contact management, then on a first sign-in the conversation restore, and finally
// loginComplete. Each step is started by the completion of the one before.
void SessionLoader::slotDatabaseLoadStart()
{
    postRequest(new TovraDatabaseLoadContext(), this,
        [this](TovraDatabaseLoadContext *done) { slotDatabaseLoadDone(done); });
}

// The result object is not looked at; success is judged by whether there is now an active session.
// Without one the chain stops here and loginComplete is not reached.
void SessionLoader::slotDatabaseLoadDone(TovraDatabaseLoadContext *)
{
    m_state.session = TovraCore::TovraSession::activeSession();
    if (!m_state.session) {
        qCWarning(lcApp, "ERROR: Session is invalid/null.");
        return;
    }
    emit m_main.signalUserListUpdated();
    if (m_state.quickMain)
        m_state.quickMain->slotRefreshNetworkInfo();
    TovraCore::TovraContactMan *contacts = m_state.session->contactMan();
    if (contacts) {
        // Connected before the restore is asked for, so that its completion cannot be missed.
        // Being queued, the slot runs only after this method has returned.
        connect(contacts, &TovraCore::TovraContactMan::signalContactRestoreComplete, this,
            &SessionLoader::slotInitialContactRestoreComplete, Qt::QueuedConnection);
        // True means that a restore is running and its signal will carry the chain on. On false
        // the connection is taken back, because slotContactManagementDone may start a restore
        // later, whose completion would run contact management again.
        if (contacts->restoreContactsIfNewer(m_state.contactBackupVersion))
            return;
        disconnect(contacts, &TovraCore::TovraContactMan::signalContactRestoreComplete, this,
            &SessionLoader::slotInitialContactRestoreComplete);
    }
    slotContactManagementStart();
}

void SessionLoader::slotInitialContactRestoreComplete()
{
    // Makes the connection serve once. If it stayed, a restore started by
    // slotContactManagementDone would lead back here and repeat the chain.
    if (m_state.session && m_state.session->contactMan())
        disconnect(m_state.session->contactMan(),
            &TovraCore::TovraContactMan::signalContactRestoreComplete, this,
            &SessionLoader::slotInitialContactRestoreComplete);
    // Remembers the version of the account's backup, so that the next restoreContactsIfNewer is
    // measured against it and not against the older value.
    if (m_state.session && m_state.session->account())
        m_state.contactBackupVersion = m_state.session->account()->bVersion;
    slotContactManagementStart();
}

void SessionLoader::slotContactManagementStart()
{
    postRequest(new TovraContactManagementContext(), this,
        [this](TovraContactManagementContext *done) { slotContactManagementDone(done); });
}

void SessionLoader::slotContactManagementDone(TovraContactManagementContext *)
{
    TovraCore::TovraSession *active = TovraCore::TovraSession::activeSession();
    if (active && active->contactMan()) {
        // With the version at -1 nothing is restored, and the local contacts are marked for backup
        // instead.
        if (m_state.contactBackupVersion == -1)
            active->contactMan()->markBackupNeeded();
        else
            active->contactMan()->restoreContactsIfNewer(m_state.contactBackupVersion);
    }
    qCInfo(lcApp, "NETWORK INVITES GET: Checking for network invites in getContactManagementDone");
    // The invites run beside the chain: sign-in does not wait for them, and their failure is
    // merely logged.
    postRequest(new TovraNetworkInvitesGetContext(), this,
        [this](TovraNetworkInvitesGetContext *done) { slotNetworkInvitesDone(done); });
    // On a first sign-in loginComplete waits for slotConvoRestoreDone. If the restore cannot be
    // posted, no answer would come, so control falls through and the sign-in completes without it.
    if (m_state.settings.firstLogin()
        && postRequest(new TovraConvoRestoreContext(), this,
            [this](TovraConvoRestoreContext *done) { slotConvoRestoreDone(done); }))
        return;
    loginComplete();
}

// Decides whether a first sign-in may complete. A refusal by the server wipes the account data,
// while a missing answer just signs out, so that the user can try again with the data intact.
void SessionLoader::slotConvoRestoreDone(TovraConvoRestoreContext *c)
{
    if (!c)
        return;
    if (c->succeeded()) {
        loginComplete();
        return;
    }
    if (c->apiStatus == TovraApiCode::kNoAnswer) {
        // No answer: the local data and the first-sign-in mark stay for the next attempt.
        m_main.showError(
            tr("Secure Rooms and Conversations could not be restored on this device due to "
               "specified error, so you are being logged out of account. Please contact "
               "administrator for further assistance. Error = ")
            + c->errorText);
        m_main.signOut(false, TovraLoginMode::LOGIN_NATIVE);
        return;
    }
    // No signOut follows as in the branch above, since ReloginController::slotResetAccount signs
    // out itself when a session is open. The error is shown after the reset.
    m_main.slotResetAccount();
    m_main.showError(
        tr("Secure Rooms and Conversations could not be restored on this device due to "
           "specified error, so you are being logged out of account. Please contact "
           "administrator for further assistance. Error = ")
        + c->errorText);
}

// Acts on the first invite and leaves the others alone.
void SessionLoader::slotNetworkInvitesDone(TovraNetworkInvitesGetContext *c)
{
    if (!c)
        return;
    if (!c->succeeded()) {
        qCInfo(lcApp, "Get network invites failed");
        return;
    }
    qCInfo(
        lcApp, "NETWORK INVITES GET: Get network invites successful in getEnterpriseDirectoryDone");
    qCInfo(lcApp).noquote() << QStringLiteral("NETWORK INVITES GET: There are ")
            + QString::number(c->invites.size()) + QStringLiteral(" invites");
    // Both tests are needed: the code below reads the first invite and, for the tile, its first
    // administrator, and first() must not be called on an empty list.
    if (c->invites.isEmpty() || c->invites.first().admins.isEmpty())
        return;
    const TovraNetworkInfo &first = c->invites.first();
    TovraCore::TovraSession *active = TovraCore::TovraSession::activeSession();
    const QString networkId = active ? active->networkId() : QString();
    if (!m_state.quickMain)
        return;
    // An account whose network id is "0" joins straight away, without being asked. Without an
    // active session the id is empty, which does not match, so the tile is shown instead.
    if (networkId == QLatin1String("0")) {
        m_state.quickMain->slotJoinNetwork(first.id);
        return;
    }
    // Stored ahead of showing the tile, under a name made from the invite's id: for the id 42 it
    // is "invite_42".
    if (!first.image.isNull())
        m_state.quickMain->storeImage(QStringLiteral("invite_") + first.id, first.image);
    m_state.quickMain->showNetworkTile(first.id, first.name, first.admins.first());
}

// Continues an online sign-in once the message service is signed in; other states change nothing
// here.
void SessionLoader::slotMessageServiceState(TovraServiceState state, int reason)
{
    Q_UNUSED(reason)
    // The workers keep a closing session waiting themselves while they are signed in.
    if (state == ServiceLoggedIn) {
        // The mark is read before it is cleared below. The first sign-in asks for its rooms to be
        // recovered, and later ones drop rooms for which that did not succeed in time.
        if (m_state.settings.firstLogin())
            recoverRoomsAfterFirstLogin();
        else
            dropUnrecoveredRooms();
        m_state.settings.setFirstLogin(false);
        EnvironmentMgr *environment = runtimeEnvironmentMgr();
        // With legacy download the messages are fetched first, and
        // slotOnLoginMsgSynchronizationComplete then calls startOnlineSession. Otherwise the
        // online session starts right away.
        if (environment && environment->legacyDownload())
            runtimeMessageCheck(1);
        else
            startOnlineSession();
    }
}

// Three ways on. Offline, the session starts. Online with legacy download, the switchboard login
// comes first and slotSwitchboardServiceState starts the session. Online without it, the
// switchboard login was already requested, so the dashboard is marked connected and the session
// starts.
void SessionLoader::slotOnLoginMsgSynchronizationComplete()
{
    if (m_state.onlineLogin) {
        EnvironmentMgr *environment = runtimeEnvironmentMgr();
        if (environment && environment->legacyDownload()) {
            startOnlineSession();
            return;
        }
        if (m_state.quickMain && m_state.quickMain->dashboard())
            m_state.quickMain->dashboard()->setIsServerConnected(true);
    }
    sessionStarted();
}

void SessionLoader::slotSwitchboardServiceState(
    TovraServiceState state, SBSessionStatus sessionStatus, const QString &text)
{
    Q_UNUSED(text)
    EnvironmentMgr *environment = runtimeEnvironmentMgr();
    if (state == ServiceLoggedIn) {
        // Without legacy download the session is started by slotOnLoginMsgSynchronizationComplete,
        // so there is nothing to do here.
        if (environment && environment->legacyDownload()) {
            sessionStarted();
            if (m_state.quickMain && m_state.quickMain->dashboard())
                m_state.quickMain->dashboard()->setIsServerConnected(true);
        }
        return;
    }
    if (state != ServiceLoggedOut)
        return;
    // Stays empty when the user need not be signed out; a text means the session ends below.
    QString shown;
    switch (sessionStatus) {
    case SB_STATUS_LOGIN_TIMEOUT:
        shown = QStringLiteral("Switchboard login has timed out, you are being logged out.");
        break;
    case SB_STATUS_VALIDATION_FAILURE:
        shown = QStringLiteral(
            "Server connectivity error has occurred, you are being logged out. No data loss.");
        break;
    // A lost connection does not end the session. The dashboard shows it, the task service is
    // logged out and the network is reset, while the user stays signed in.
    case SB_STATUS_CONNECTION_LOST:
        if (m_state.quickMain && m_state.quickMain->dashboard())
            m_state.quickMain->dashboard()->setIsServerConnected(false);
        runtimeTaskServiceLogout();
        runtimeResetNetwork();
        return;
    default:
        // Another status matters only while the sign-in is still waiting for its services. A
        // session that has already started keeps running.
        if (m_state.applicationState == LOGIN_COMPLETE)
            shown = QStringLiteral("Switchboard currently unavailable, you are being logged out.");
        break;
    }
    if (shown.isEmpty())
        return;
    m_main.showError(shown);
    runtimeSwitchboardLogout();
    m_main.signOut(false, TovraLoginMode::LOGIN_NATIVE);
}

void SessionLoader::startOnlineSession()
{
    EnvironmentMgr *environment = runtimeEnvironmentMgr();
    if (environment && environment->legacyDownload()) {
        runtimeSetTaskFlagB(false);
        postAndForget(new TovraConvoBackupContext());
    }
    TovraCore::TovraSession *active = TovraCore::TovraSession::activeSession();
    // Signing in again must not restart a running backup timer, and without a session there is
    // nothing to back up.
    if (!m_state.backupTimer.isActive() && active)
        m_state.backupTimer.start();
    if (active)
        runtimeSwitchboardLogin(active->switchboardAddress(),
            TovraCore::TovraSession::contextUserNameHash(), active->appId(),
            active->switchboardToken(), active->networkId(), false);
}

// Sends a recovery request for each conversation whose key starts with S or G. The answers are not
// awaited; a room still without message events at a later sign-in is judged by
// dropUnrecoveredRooms.
void SessionLoader::recoverRoomsAfterFirstLogin()
{
    TovraConvoList *list = getConvoList();
    if (!list) {
        qCWarning(lcApp, "RECOVER ROOMS : convo list not initialized.");
        return;
    }
    TovraCore::TovraSecureRoomMgr *rooms = runtimeSecureRoomMgr();
    if (!rooms) {
        qCWarning(lcApp, "RECOVER ROOMS : SECURE ROOM MANAGER not initialized.");
        return;
    }
    for (const QString &key : list->getKeys()) {
        if (!key.startsWith(QLatin1Char('S')) && !key.startsWith(QLatin1Char('G')))
            continue;
        if (auto *convo = dynamic_cast<TovraCore::TovraConvo *>(list->findItem(key)))
            rooms->sendRecoveryRequest(convo, QString());
    }
}

// Removes group conversations that have no message events and whose last recovery is more than an
// hour old. One-to-one conversations and those with events are never dropped here.
void SessionLoader::dropUnrecoveredRooms()
{
    TovraConvoList *list = getConvoList();
    if (!list)
        return;
    TovraCore::TovraSession *active = TovraCore::TovraSession::activeSession();
    // Without a clock the value is -1, which makes the unsynced time negative: a timestamp of 5000
    // gives -5001, so no room expires by mistake.
    const qint64 clockNow = (active && active->appClock() && active->appClock()->worker())
        ? active->appClock()->worker()->currentTime()
        : -1;
    // Expired rooms are collected first and removed after the walk, so that the list does not
    // change under the loop.
    QList<TovraCore::TovraConvo *> expired;
    for (const QString &key : list->getKeys()) {
        auto *convo = dynamic_cast<TovraCore::TovraConvo *>(list->findItem(key));
        if (!convo || convo->convoType == TovraCore::TovraConvo::OneToOne
            || convo->syncLog.hasMsgEvents())
            continue;
        // With the clock at 10000, a room last recovered at 6400 gives 3600 and stays, while one
        // at 6399 gives 3601 and goes. A timestamp of 0 yields the whole clock value and so counts
        // as expired.
        const qint64 unsynced = clockNow - convo->lastRecoverTimestamp;
        const bool isExpired = unsynced > kRoomUnsyncedLimitSecs;
        qCInfo(lcApp).noquote() << QStringLiteral("UNRECOVERED ROOM : (") + convo->getVGroupTag()
                + QStringLiteral("),\t Last Recover Date: ")
                + QDateTime::fromSecsSinceEpoch(convo->lastRecoverTimestamp).toString(Qt::ISODate)
                + QStringLiteral(", Unsynced Time: ") + m_main.formatDuration(unsynced)
                + (isExpired ? QStringLiteral(" (EXPIRED)") : QString());
        if (isExpired)
            expired.append(convo);
    }
    for (TovraCore::TovraConvo *convo : expired) {
        convo->deleteFromDatabase(0, true);
        // The list owned it; receivers of its removal may still hold it.
        convo->reap();
    }
}

// Binds the front end to the new session. The dashboard receives the user's id and names before
// startSession runs. If there is no self user, just the id is set.
void SessionLoader::activateSession()
{
    m_state.session = TovraCore::TovraSession::activeSession();
    if (!m_state.session) {
        qCWarning(lcApp, "session is null");
        return;
    }
    if (m_state.quickMain)
        m_state.quickMain->onSessionActivated();
    DashboardData *dashboard = m_state.quickMain ? m_state.quickMain->dashboard() : nullptr;
    if (dashboard) {
        dashboard->setMyUserId(m_state.session->userName());
        if (TovraCore::TovraUser *self = TovraCore::TovraUser::getSelfUser()) {
            dashboard->setMyFirstName(self->firstName);
            dashboard->setMyLastName(self->lastName);
            dashboard->setMyDisplayName(self->getDisplayName(true));
        }
    }
    if (m_state.quickMain)
        m_state.quickMain->startSession();
    auto *single = qobject_cast<QtSingleApplication *>(QCoreApplication::instance());
    QWindow *window = m_state.quickMain ? m_state.quickMain->mainWindow() : nullptr;
    // From here on a text from a second instance raises this window. The connection is a unique
    // one, so activating a further session does not add another.
    if (single && window)
        single->registerActivationWindow(window);
    else
        qCWarning(lcApp, "WINDOW REGISTRATION: Invalid activation window, registration failed.");
}

// Returns true when the given network differs from the account's or is newer, and a refresh was
// therefore requested; the answer arrives later. False means no account or nothing new.
bool SessionLoader::updateNetwork(const QString &networkId, int networkVersion, bool reload)
{
    TovraCore::TovraSession *active = TovraCore::TovraSession::activeSession();
    TovraCore::TovraAccount *account = active ? active->account() : nullptr;
    if (!account)
        return false;
    // For the same network with the account at version 5, a given 4 or 5 stops here and 6 goes on.
    // A different network id goes on whatever its version.
    if (account->networkId == networkId && account->networkVersion >= networkVersion)
        return false;
    const bool changed = account->networkId != networkId;
    if (changed) {
        account->networkId = networkId;
        account->dirty = true;
        account->save();
    }
    postRequest(new TovraNetworkInfoGetContext(), this, [this](TovraNetworkInfoGetContext *done) {
        if (!done->succeeded())
            qCInfo(lcApp, "Get network info failed");
        else if (m_state.quickMain)
            m_state.quickMain->slotRefreshNetworkInfo();
    });
    // The directory time is cleared and saved before the request is posted, so that contact
    // management does not find the old network's time. A caller that passes false for reload
    // leaves this out.
    if (changed && reload) {
        account->lastEnterpriseDirectoryUpdate = 0;
        account->dirty = true;
        account->save();
        postAndForget(new TovraContactManagementContext());
    }
    return true;
}

// The periodic tick: refreshes what the open message lists show, cleans temporary files and lets
// the renewal check run. During sign-in, sign-out or suspension it does no more than move the tick
// time on.
void SessionLoader::slotStatus()
{
    const TovraApplicationState s = m_state.applicationState;
    if (s != RELOGIN_FAILED && s != STARTED && s != WAKE) {
        m_state.lastStatusTick = m_main.nowSecs();
        return;
    }
    // Compared before lastStatusTick is overwritten below. A previous tick at 23:59:50 and a
    // present one at 00:00:05 are 15 seconds apart but count as a new day.
    const QDateTime previous = QDateTime::fromSecsSinceEpoch(m_state.lastStatusTick);
    const bool newDay = previous.date() != m_main.now().date();
    if (m_state.quickMain) {
        for (ConvoModel *model :
            { m_state.quickMain->roomsConvoModel(), m_state.quickMain->oneToOneConvoModel() }) {
            if (!model)
                continue;
            for (MessageModel *messages : model->messageModels()) {
                messages->refreshRemainingTtl();
                messages->refreshJoinLinks();
                // "Today" and "Yesterday" move on with the date.
                if (newDay)
                    messages->refreshHeaderDates();
            }
        }
    }
    m_state.lastStatusTick = m_main.nowSecs();
    m_main.cleanTemporaryFiles(false);
    if (m_state.session) {
        // Comes last because it can sign out or start a sign-in, which changes the state that the
        // steps above rely on.
        m_main.reloginController()->reloginCheck();
        m_state.lastStatusTick = m_main.nowSecs();
    }
}

// Backs up conversations on each tick in state STARTED, and contacts only when a change is
// pending. A tick during a renewal is skipped, and a refused post is logged and left to the next
// tick.
void SessionLoader::slotBackupTick()
{
    if (m_state.applicationState != STARTED)
        return;
    if (!postAndForget(new TovraConvoBackupContext()))
        qCWarning(lcApp, "BACKUP: the conversation backup could not be posted.");
    TovraCore::TovraSession *active = TovraCore::TovraSession::activeSession();
    if (active && active->contactMan() && active->contactMan()->backupPending())
        active->contactMan()->startContactBackup();
}

void SessionLoader::slotFileTransferServiceState(TovraServiceState state)
{
    // Signed in, the transfer worker keeps a closing session waiting by itself.
    Q_UNUSED(state)
}

// Nothing follows from the task service's state here; when the connection is lost,
// slotSwitchboardServiceState logs that service out itself.
void SessionLoader::slotTaskServiceState(TovraServiceState state)
{
    Q_UNUSED(state)
}
