#pragma once

#include "ui/front/TovraLoginMode.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

class ActiveConvoController;
class ConvoModel;
class DashboardData;
class QWindow;
class Settings;
class TovraImageProvider;
class UserSelfProvisioningHelper;
class tovraOIDCWorkFlow;
namespace TovraCore {
class TovraConvo;
class TovraUser;
}

// The front end as the application controller sees it: every call the controller makes into the
// QML front-end controller, and the objects of the front end it reads or changes. The real
// front-end controller implements it; tests record the calls. Every call is made on the GUI
// thread. A call into a scene that did not load does nothing (the implementation tests its
// roots). The controller owns the object it was given and deletes it before itself.
class TovraFrontEnd
{
public:
    using MessageBoxCallback = std::function<void(int)>;

    virtual ~TovraFrontEnd() = default;

    // Start-up: loads the two scenes and makes the connections, once. The front end also connects
    // its logout command (sigLogout) to the controller's slotLogout there.
    virtual void initQmlAndConnections() = 0;

    // Modal message boxes of the main scene; the callback runs at most once with the button index.
    virtual void showMessageBox(const QString &text, const QString &title,
        const QVariantList &buttons, MessageBoxCallback callback)
        = 0;
    virtual void showNewMessageBox(const QString &text, const QString &title,
        const QVariantList &buttons, int primaryIndex, MessageBoxCallback callback)
        = 0;
    // The update prompt: required (one button, quits) or optional ("Later" does nothing).
    virtual void showUpdatePrompt(const QString &text, bool required) = 0;
    // "Currently can not connect to server..." under "Connection Issue".
    virtual void showConnectionIssue() = 0;

    // Session hooks.
    virtual void storeLoginInput(const QString &userName, const QString &password,
        const QString &code, const QString &accessToken, const QString &refreshToken,
        bool isMigration)
        = 0;
    virtual void setNewDeviceRegistration(bool value) = 0;
    // The global user and conversation lists are handed over here; the front end also starts the
    // controller's device-information request.
    virtual void onSessionActivated() = 0;
    virtual void startSession() = 0;
    virtual void stopSession(int reason) = 0;
    virtual void resetModels() = 0;
    virtual void showLoginScreenWithOTP(bool showOTP) = 0;
    virtual void resetAndShowInitialScreen() = 0;
    virtual void closeVideoVerificationDialog() = 0;
    virtual void closeCallWindow() = 0;
    virtual bool isMainWindowActive() = 0;
    // Brings the main scene's window forward (clears minimised, shows, raises), when it exists.
    virtual void showMainWindow() = 0;
    // The main scene's root window, or null; registered as the single-instance activation window.
    virtual QWindow *mainWindow() = 0;
    // "myprofilepic.png" refreshed in the image server, then the scene's updateProfilePic.
    virtual void refreshOwnProfilePicture() = 0;

    // Named commands of the front end the controller calls.
    virtual void checkForUnverified() = 0;
    virtual void slotChangeTTL(const QString &vgroupId, int destructionTime) = 0;
    virtual void slotChangeBOR(const QString &vgroupId, int selectedBOR) = 0;
    virtual void slotRefreshNetworkInfo() = 0;
    virtual void slotJoinNetwork(const QString &networkId) = 0;
    virtual void showNetworkTile(const QString &id, const QString &name, const QString &admin) = 0;
    virtual void resetInviteModelStatus() = 0;
    virtual void doNothing() = 0;
    // Deletes the files matching filter in the capture work folder.
    virtual void removeDirectoryFiles(const QString &filter) = 0;
    // The single sign-on network id the front end holds for the current sign-in.
    virtual QString ssoNetworkId() = 0;
    // The active-conversation controller: forgets the open conversation / clears lists-ready.
    virtual void deactivateAllConvos() = 0;
    virtual void clearConvoListsReady() = 0;
    // Stores a picture in the image server under id (e.g. "invite_<network id>").
    virtual void storeImage(const QString &id, const QImage &image) = 0;
    // The self-registration's identity video: the words shown while it is recorded (the
    // verification-video helper's), then the recorder's raw video and the compression's output,
    // absolute paths in the verify folder (empty without a recorder).
    virtual void setRandomWords(const QStringList &words) = 0;
    virtual QString uncompressedVideoPath() = 0;
    virtual QString compressedVideoPath() = 0;
    // The self-registration's hold on the recorded video (see Recorder::setVideoInUse), and
    // whether anyone holds it now (false without a recorder).
    virtual void setRecordedVideoInUse(bool inUse) = 0;
    virtual bool recordedVideoInUse() = 0;
    // Group title of a conversation as the conversation models show it.
    virtual QString groupConvoTitle(TovraCore::TovraConvo *convo) = 0;

    // Objects of the front end; null when the front end has none.
    virtual DashboardData *dashboard() = 0;
    virtual ConvoModel *roomsConvoModel() = 0;
    virtual ConvoModel *oneToOneConvoModel() = 0;
    virtual Settings *qmlSettings() = 0;
    virtual ActiveConvoController *activeConvoController() = 0;
    virtual TovraImageProvider *imageProvider() = 0;
    virtual tovraOIDCWorkFlow *oidcWorkFlow() = 0;
    virtual UserSelfProvisioningHelper *selfProvisioningHelper() = 0;
};
