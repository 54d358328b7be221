#pragma once

#include "ui/front/FeatureController.h"
#include "ui/front/TovraLoginMode.h"

#include <QString>

class AccountController;
class ActiveConvoController;
class DashboardData;
class FrontObjects;
class QEvent;
class TovraAppControl;
class VerificationController;
namespace TovraCore {
class TovraInbox;
}

// Menus, notifications and shortcuts: the options menu (sign out, quit), incoming-message
// announcements, links opened from messages, errors shown, invitations and the contact finder,
// and the application-wide Ctrl+F. Lives on the GUI thread.
class MenuController : public FeatureController
{
    Q_OBJECT

public:
    MenuController(FrontScene *scene, const FrontObjects &objects, TovraAppControl *app,
        AccountController *account, VerificationController *verification, QObject *parent);
    ~MenuController() override;

    void connectMainRoot(QObject *root) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void logoutRequested(bool isclosing, TovraLoginMode::Mode mode);

public slots:
    void slotQuitApp();
    void slotShowError(QString msg);
    void settingPopupClicked(QString sig);
    void showInboxNotification(TovraCore::TovraInbox *inbox);
    void slotHyperlinkActivated(QString url);
    void slotInviteFromEmail(QString email);
    void slotInviteFromCell(QString cell);
    void slotMatchUsersFromContactList();
    void slotToggleFriendFinder(bool enabled);
    void slotToggleUseMacContacts(bool enabled);

private:
    TovraAppControl *m_app; // not owned
    AccountController *m_account;
    VerificationController *m_verification;
    ActiveConvoController *m_convoActivator;
    DashboardData *m_dashboardData;
};
