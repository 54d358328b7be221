#pragma once

#include "ui/front/FeatureController.h"

#include <QString>

class ActiveConvoController;
class DashboardData;
class FrontObjects;
class InviteListModel;
class QTimer;
namespace TovraCore {
class TovraUser;
}

// The profile: profile pictures in the picture store, the signed-in user's details and picture
// in the dashboard (polled while signed in), a new own picture, and what the dashboard shows when
// the sign-in completes or ends. Lives on the GUI thread.
class ProfileController : public FeatureController
{
    Q_OBJECT

public:
    ProfileController(FrontScene *scene, const FrontObjects &objects, QObject *parent);

    void connectMainRoot(QObject *root) override;
    // The second half of a new own picture, once the user confirmed the chosen file.
    void setSelfProfilePicture(const QString &file);
    void resetInviteModelStatus();

public slots:
    void slotUserListUpdated();
    void slotUserChanged(TovraCore::TovraUser *user);
    void loginStateChanged();
    void slotChangeSelfProfilePic();
    void slotServerProfilePicPollTimeout();

private:
    QString freshProfilePicUrl(const QString &userId);

    ActiveConvoController *m_convoActivator;
    DashboardData *m_dashboardData;
    InviteListModel *m_inviteModel;
    QTimer *m_profilePicPollTimer;
    quint64 m_profilePicCounter = 0;
};
