// The media and verification helpers the screens reach by name, joined to the controller's
// message boxes, root functions and settings; and the picture store's hand-over.
#include "signin/UserSelfProvisioningHelper.h"
#include "ui/front/MainWindowScene.h"
#include "ui/front/Recorder.h"
#include "ui/front/SecurityVideoHelper.h"
#include "ui/front/TovraAppControl.h"
#include "ui/front/VoiceMemoRecorder.h"
#include "ui/front/tovraQuickMain.h"
#include "ui/models/AsyncImageLoader.h"
#include "ui/models/ConvoMembersModel.h"
#include "ui/models/Settings.h"
#include "ui/models/TovraImageProvider.h"
#include "ui/models/TovraUserDirectoryModel.h"

#include <QPointer>

// Wires the helpers together through callbacks, so that they can use message boxes, root functions
// and settings without holding the controller. The two media recorders and the video helper must
// exist before this runs, because they are dereferenced without a test.
void tovraQuickMain::connectMediaHelpers()
{
    m_securityVideoHelper->setRecorder(m_cameraRecorder);
    SecurityVideoHelper::Hooks hooks;
    hooks.showApprovalPopup = [] { invokeMainRoot(MainWindowScene::fn::showApprovalPopup); };
    hooks.hideApprovalPopup = [] { invokeMainRoot(MainWindowScene::fn::hideApprovalPopup); };
    // A QPointer turns null when its object is destroyed. The hook can therefore outlive the app
    // control: it then returns false instead of calling through a dangling pointer.
    QPointer<TovraAppControl> app(m_app);
    hooks.sendNotNowVerification
        = [app](const QString &userName) { return app && app->sendNotNowVerification(userName); };
    m_securityVideoHelper->setHooks(std::move(hooks));

    m_cameraRecorder->setMessageBoxHandler(
        [](const QString &message, const QString &title) { messageBox(message, title); });
    // Captured the same way; once the registration helper is gone, the reset does nothing.
    QPointer<UserSelfProvisioningHelper> registration(m_userSelfProvisioningHelper);
    m_cameraRecorder->setRegistrationReset([registration] {
        if (registration)
            registration->clear();
    });
    QPointer<Settings> settings(m_settings);
    // The setting is read on each call rather than copied now, so a later change takes effect
    // without wiring again. The recorder's default covers the case where the settings object is
    // gone.
    m_cameraRecorder->setTimeUnitSource([settings] {
        return settings ? settings->verificationVideoTimeUnit() : Recorder::kDefaultTimeUnitMs;
    });

    m_voiceMemoRecorder->setMessageBoxHandler(
        [](const QString &message, const QString &title) { newMessageBox(message, title, {}, 0); });
}

// Makes the models and the image loader let go of the picture store, so none of them keeps a
// pointer to it.
void tovraQuickMain::takeBackPictureStore()
{
    TovraImageProvider *store = imageServer();
    if (!store)
        return;
    // A model may be null, and one that has been given a different provider keeps it; only a
    // pointer to this very store is cleared.
    for (UserListModel *people : std::initializer_list<UserListModel *> {
             m_directoryModel, m_convoMembersModel, m_atMentionsMembersModel }) {
        if (people && people->imageProvider() == store)
            people->setImageProvider(nullptr);
    }
    // The loader is reached through a static instance rather than a member of this controller, so
    // it has to be detached separately, under the same identity test.
    AsyncImageLoader *loader = AsyncImageLoader::instance();
    if (loader->pictureStore() == store)
        loader->setPictureStore(nullptr);
}
