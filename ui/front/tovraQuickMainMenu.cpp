// Menu commands, incoming-message announcements, links, errors and quit, and the invitation and
// contact-finder commands.
#include "core/api/EnvironmentMgr.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "ui/TovraUiLog.h"
#include "ui/front/ActiveConvoController.h"
#include "ui/front/FrontCommandRules.h"
#include "ui/front/TovraAppControl.h"
#include "ui/front/tovraQuickMain.h"
#include "ui/models/ConvoItem.h"
#include "ui/models/DashboardData.h"
#include "ui/models/InviteListModel.h"

#include <QDesktopServices>
#include <QUrl>

using TovraCore::TovraUser;

// Matches the command text exactly, including case; other text is ignored. Logging out goes
// through a signal with false, while quitting calls the app control directly with true.
void tovraQuickMain::settingPopupClicked(QString sig)
{
    if (sig == QLatin1String("do logout")) {
        // Cleared before the logout is requested, so an inbox notification arriving meanwhile
        // finds the lists not ready and skips the verification checks.
        m_convoActivator->setListsReady(false);
        m_dashboardData->setProfilePic(QString());
        emit sigLogout(false, TovraLoginMode::LOGIN_NATIVE);
    } else if (sig == QLatin1String("do quit")) {
        slotQuitApp();
    }
}

// Clears the local session state and closes the call window first, and asks for the logout last.
// With no app control the local part still runs, but no logout is requested.
void tovraQuickMain::slotQuitApp()
{
    m_convoActivator->setListsReady(false);
    m_dashboardData->setProfilePic(QString());
    m_loginPassword.clear();
    closeCallWindow();
    if (m_app)
        m_app->slotLogout(true, TovraLoginMode::LOGIN_NATIVE);
}

// Decides whether an incoming message is announced, then refreshes the verification prompts.
// Nothing happens before the sign-in has completed.
void tovraQuickMain::showInboxNotification(TovraCore::TovraInbox *inbox)
{
    if (!m_app || !m_dashboardData->loginCompleted() || !m_convoActivator)
        return;
    ConvoItem *item = m_convoActivator->currentItem();
    // True only when the message belongs to the open conversation. The test that inbox->convo is
    // set matters: without it, an inbox and an item that both lack a conversation would compare
    // null with null and count as a match.
    const bool inActive = item && inbox && inbox->convo && inbox->convo == item->convo();
    const bool listsReady = m_convoActivator->listsReady();
    const FrontCommandRules::InboxNotification decision = FrontCommandRules::inboxNotification(
        item != nullptr, inbox != nullptr, inActive, isMainWindowActive(), listsReady);
    // The decision has two parts: call says whether to notify the app control at all, show says
    // what to tell it. With call true and show false it receives false and a null inbox.
    if (decision.call)
        m_app->showMessageNotification(decision.show, decision.show ? inbox : nullptr);
    // Runs whatever was decided about the announcement, since a new message may concern
    // verification even when nothing is shown.
    EnvironmentMgr *environment = runtimeEnvironmentMgr();
    if (listsReady && environment && environment->requireTransitiveTrust()) {
        checkForUnverified();
        checkConvoVerificationState();
    }
}

void tovraQuickMain::slotHyperlinkActivated(QString url)
{
    // A message link must not start a local program or open a local file.
    if (!FrontCommandRules::isOpenableLink(url)) {
        // The warning gives the reason but leaves the link itself out of the log.
        qCWarning(lcUi) << "link not opened: its scheme is not allowed";
        return;
    }
    QDesktopServices::openUrl(QUrl(url));
}

void tovraQuickMain::slotShowError(QString msg)
{
    qCWarning(lcUi) << msg;
    showMessageBox(msg, QString());
}

void tovraQuickMain::slotInviteFromEmail(QString email)
{
    // The user's own name goes into the rule so that a self-invitation can be rejected; with no
    // self user an empty name is passed.
    TovraUser *self = TovraUser::getSelfUser();
    const QString selfName = self ? self->getUserName() : QString();
    const QString address = FrontCommandRules::inviteAddress(email, selfName);
    // An empty result stands for blank input as well as for the user's own address. Only input
    // that still has text after trimming is logged, so pressing the button on an empty field
    // passes silently.
    if (address.isEmpty()) {
        if (!email.trimmed().isEmpty())
            qCDebug(lcUi) << "can't invite self user";
        return;
    }
    if (m_app)
        m_app->validateEmailContact(address);
}

// Only an empty string is stopped here; any other text goes to the app control as typed.
void tovraQuickMain::slotInviteFromCell(QString cell)
{
    if (!cell.isEmpty() && m_app)
        m_app->validatePhoneContact(cell);
}

void tovraQuickMain::slotToggleFriendFinder(bool enabled)
{
    qCDebug(lcUi) << "slotToggleFriendFinder: got friend finder click" << enabled;
    if (m_app)
        m_app->updateFriendFinder(enabled);
}

void tovraQuickMain::slotToggleUseMacContacts(bool enabled)
{
    qCDebug(lcUi) << "slotToggleFriendFinder: got use mac contacts click" << enabled;
    if (m_app)
        m_app->updateUseMacContacts(enabled);
}

void tovraQuickMain::slotMatchUsersFromContactList()
{ }

// loginStateChanged calls this on a completed sign-in, so a load status from an earlier session
// does not carry over.
void tovraQuickMain::resetInviteModelStatus()
{
    m_inviteModel->setLoadStatus(QStringLiteral("unavailable"));
}
