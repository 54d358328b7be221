// Profile pictures and the signed-in user's details in the dashboard.
#include "core/api/TovraUserProfileContexts.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "ui/TovraUiLog.h"
#include "ui/front/ActiveConvoController.h"
#include "ui/front/FrontCommandRules.h"
#include "ui/front/MainWindowScene.h"
#include "ui/front/tovraQuickMain.h"
#include "ui/models/DashboardData.h"
#include "ui/models/InviteListModel.h"
#include "ui/models/TovraImageProvider.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QPointer>
#include <QTimer>

using TovraCore::TovraUser;

namespace {

// Accepts a null user and then returns a null image, so callers need only test isNull().
QImage profileImage(TovraUser *user)
{
    QImage image;
    if (user)
        user->profileImageCopy(&image);
    return image;
}

} // namespace

QString tovraQuickMain::freshProfilePicUrl(const QString &userId)
{
    // A counter, not a random character: a random "#", "%" or "/" would break the URL.
    return QStringLiteral("image://imageserver/") + userId + QStringLiteral("_profile?")
        + QString::number(++m_profilePicCounter);
}

void tovraQuickMain::loginStateChanged()
{
    if (!m_dashboardData->loginCompleted()) {
        // Polling runs only while signed in; it starts again at the end of the completed path
        // below.
        m_profilePicPollTimer->stop();
        m_convoActivator->setListsReady(false);
        return;
    }
    resetInviteModelStatus();
    m_dashboardData->setLoginAnimation(false);
    m_convoActivator->setListsReady(true);
    m_convoActivator->activateLandingPage();
    TovraUser *self = TovraUser::getSelfUser();
    // The URL is set only if a picture exists; otherwise the dashboard keeps the value it had.
    if (self && !profileImage(self).isNull())
        m_dashboardData->setProfilePic(freshProfilePicUrl(self->userId()));
    m_profilePicPollTimer->start();
    emit m_dashboardData->profilePicChanged();
}

// Fetches nothing itself. It repeats the change signal so that listeners look at the profile
// picture again.
void tovraQuickMain::slotServerProfilePicPollTimeout()
{
    emit m_dashboardData->profilePicChanged();
}

// Stores the picture of whichever user changed, but copies names and picture into the dashboard
// only for the signed-in user.
void tovraQuickMain::slotUserChanged(TovraCore::TovraUser *user)
{
    if (!user)
        return;
    const QImage image = profileImage(user);
    // A null image is skipped, so a user object without a picture does not overwrite one stored
    // earlier. This must precede the new URL below, or a screen reloading at once could still get
    // the old picture.
    if (!image.isNull() && imageServer())
        imageServer()->addImage(user->userId() + QStringLiteral("_profile"), image);
    if (!TovraUser::isSelfUser(user))
        return;
    m_dashboardData->setMyFirstName(user->firstName);
    m_dashboardData->setMyLastName(user->lastName);
    m_dashboardData->setMyDisplayName(user->getDisplayName(true));
    if (!image.isNull()) {
        m_dashboardData->setProfilePic(freshProfilePicUrl(user->userId()));
        emit m_dashboardData->profilePicChanged();
    }
}

void tovraQuickMain::slotUserListUpdated()
{
    const QImage image = profileImage(TovraUser::getSelfUser());
    // Unlike slotUserChanged, this stores the image even when it is null. The root function is
    // called afterwards so that it finds the new entry.
    if (imageServer())
        imageServer()->addImage(QStringLiteral("myprofilepic.png"), image);
    invokeMainRoot(MainWindowScene::fn::updateProfilePic);
}

void tovraQuickMain::slotChangeSelfProfilePic()
{
    const QString file = QFileDialog::getOpenFileName(nullptr, tr("Select File"), QDir::homePath(),
        tr("Images (*.png *.jpg *.jpeg *.bmp *.gif)"));
    if (file.isEmpty())
        return;
    // The answer may come after this object is gone, so the callback holds a guarded pointer and
    // tests it.
    QPointer<tovraQuickMain> self(this);
    showMessageBox(tr("Your avatar will be visible by anyone you communicate with in the Tovra "
                      "Lumo Network. Are you sure?"),
        tr("Alert"), { QStringLiteral("Yes"), QStringLiteral("No") }, [self, file](int button) {
            // The button number is the position in the list above: 0 is "Yes", 1 is "No".
            // Reordering the labels would reverse the meaning.
            if (self && button == 0)
                self->setSelfProfilePicture(file);
        });
}

void tovraQuickMain::setSelfProfilePicture(const QString &file)
{
    const QImage loaded(file);
    // QImage is null when the file cannot be read or decoded, whatever its extension says.
    if (loaded.isNull()) {
        showMessageBox(tr("Unable to load new profile image"), QString());
        return;
    }
    const QImage picture = FrontCommandRules::squareProfilePicture(loaded);
    auto *context = new TovraUserProfileSetContext(picture, 0);
    // A posted context belongs to the runtime and must not be touched again; only when posting
    // fails is it still ours to delete.
    if (!runtimePostRequest(context, true, 0)) {
        qCWarning(lcUi) << "profile picture upload not posted";
        delete context;
    }
    TovraUser *user = TovraUser::getSelfUser();
    if (!user)
        return;
    // The picture must be set before slotUserChanged runs, because that method reads it back from
    // the user object. Calling it directly updates the picture store and dashboard without
    // depending on notifyChanged to reach it.
    user->setUserImage(&picture);
    user->notifyChanged();
    slotUserChanged(user);
}
