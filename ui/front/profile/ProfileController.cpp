/*
 * Keeps profile pictures and the user's own names on screen in step with the user objects. A
 * changed user's picture goes to the image server, and a change of the signed-in user also updates
 * the dashboard. Sign-in and sign-out start and stop a timer that makes the screens read the
 * picture again. A picture the user chooses is confirmed, squared and posted, then takes the same
 * path as any other change.
 */
#include "ui/front/profile/ProfileController.h"

#include "core/api/TovraUserProfileContexts.h"
#include "core/model/TovraUser.h"
#include "ui/TovraUiLog.h"
#include "ui/front/ActiveConvoController.h"
#include "ui/front/FrontCommandRules.h"
#include "ui/front/FrontObjects.h"
#include "ui/front/MainWindowScene.h"
#include "ui/front/PostRequest.h"
#include "ui/front/RootSignalConnect.h"
#include "ui/models/DashboardData.h"
#include "ui/models/InviteListModel.h"
#include "ui/models/TovraImageProvider.h"
#include "ui/models/TovraUserDirectoryModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QPointer>
#include <QTimer>

using TovraCore::TovraUser;

namespace {

// A null user gives a null image, so callers can pass getSelfUser() unchecked.
QImage profileImage(TovraUser *user)
{
    QImage image;
    if (user)
        user->profileImageCopy(&image);
    return image;
}

} // namespace

ProfileController::ProfileController(
    FrontScene *scene, const FrontObjects &objects, QObject *parent)
    : FeatureController(scene, nullptr, parent)
    , m_convoActivator(objects.convoActivator)
    , m_dashboardData(objects.dashboard)
    , m_inviteModel(objects.inviteModel)
    , m_profilePicPollTimer(new QTimer(this))
{
    // 1800000 ms is 30 minutes. loginStateChanged() starts the timer at sign-in and stops it at
    // sign-out.
    m_profilePicPollTimer->setInterval(1800000);
    connect(m_profilePicPollTimer, &QTimer::timeout, this,
        &ProfileController::slotServerProfilePicPollTimeout);
    connect(objects.directoryModel, &TovraUserDirectoryModel::signalUserChanged, this,
        &ProfileController::slotUserChanged);
    connect(m_dashboardData, &DashboardData::loginCompletedChanged, this,
        &ProfileController::loginStateChanged);
}

void ProfileController::connectMainRoot(QObject *root)
{
    connectRootSignal(
        root, MainWindowScene::sig::changeSelfProfilePic, this, "slotChangeSelfProfilePic()");
}

void ProfileController::resetInviteModelStatus()
{
    m_inviteModel->setLoadStatus(QStringLiteral("unavailable"));
}

// QML caches pictures by URL, so the counter makes each one new: user "u7" gets u7_profile?3, then
// u7_profile?4, and the picture is loaded again.
QString ProfileController::freshProfilePicUrl(const QString &userId)
{
    // A counter, not a random character: a random "#", "%" or "/" would break the URL.
    return QStringLiteral("image://imageserver/") + userId + QStringLiteral("_profile?")
        + QString::number(++m_profilePicCounter);
}

void ProfileController::loginStateChanged()
{
    if (!m_dashboardData->loginCompleted()) {
        m_profilePicPollTimer->stop();
        m_convoActivator->setListsReady(false);
        return;
    }
    resetInviteModelStatus();
    m_dashboardData->setLoginAnimation(false);
    m_convoActivator->setListsReady(true);
    m_convoActivator->activateLandingPage();
    TovraUser *self = TovraUser::getSelfUser();
    if (self && !profileImage(self).isNull())
        m_dashboardData->setProfilePic(freshProfilePicUrl(self->userId()));
    m_profilePicPollTimer->start();
    // Emitted by hand because setProfilePic() is skipped when the user has no picture; the screens
    // are told in both cases.
    emit m_dashboardData->profilePicChanged();
}

void ProfileController::slotServerProfilePicPollTimeout()
{
    // Fetches nothing itself; it only makes bindings on the picture read it again.
    emit m_dashboardData->profilePicChanged();
}

void ProfileController::slotUserChanged(TovraCore::TovraUser *user)
{
    if (!user)
        return;
    const QImage image = profileImage(user);
    // Stored before the dashboard gets its URL, which names this same entry; in the other order a
    // screen could load the old picture.
    if (!image.isNull() && FrontObjects::imageServer())
        FrontObjects::imageServer()->addImage(user->userId() + QStringLiteral("_profile"), image);
    if (!TovraUser::isSelfUser(user))
        return;
    m_dashboardData->setMyFirstName(user->firstName);
    m_dashboardData->setMyLastName(user->lastName);
    m_dashboardData->setMyDisplayName(user->getDisplayName(true));
    // Without an image the dashboard keeps the picture it has.
    if (!image.isNull()) {
        m_dashboardData->setProfilePic(freshProfilePicUrl(user->userId()));
        emit m_dashboardData->profilePicChanged();
    }
}

void ProfileController::slotUserListUpdated()
{
    const QImage image = profileImage(TovraUser::getSelfUser());
    // The name is fixed, so no new URL announces the change; the scene is told by the call below.
    if (FrontObjects::imageServer())
        FrontObjects::imageServer()->addImage(QStringLiteral("myprofilepic.png"), image);
    invokeMainRoot(MainWindowScene::fn::updateProfilePic);
}

void ProfileController::slotChangeSelfProfilePic()
{
    const QString file = QFileDialog::getOpenFileName(nullptr, tr("Select File"), QDir::homePath(),
        tr("Images (*.png *.jpg *.jpeg *.bmp *.gif)"));
    if (file.isEmpty())
        return;
    // The answer may come after this controller is gone, and the guarded pointer then makes it do
    // nothing. Button 0 is "Yes", the first in the list.
    QPointer<ProfileController> self(this);
    showMessageBox(tr("Your avatar will be visible by anyone you communicate with in the Tovra "
                      "Lumo Network. Are you sure?"),
        tr("Alert"), { QStringLiteral("Yes"), QStringLiteral("No") }, [self, file](int button) {
            if (self && button == 0)
                self->setSelfProfilePicture(file);
        });
}

void ProfileController::setSelfProfilePicture(const QString &file)
{
    const QImage loaded(file);
    if (loaded.isNull()) {
        showMessageBox(tr("Unable to load new profile image"), QString());
        return;
    }
    const QImage picture = FrontCommandRules::squareProfilePicture(loaded);
    // Posted without waiting for a result: the local user below takes the same squared picture at
    // once.
    postAndForget(new TovraUserProfileSetContext(picture, 0));
    TovraUser *user = TovraUser::getSelfUser();
    if (!user)
        return;
    user->setUserImage(&picture);
    user->notifyChanged();
    // Called directly, so the image server and the dashboard are updated before this method
    // returns.
    slotUserChanged(user);
}
