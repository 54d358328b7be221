/*
 * Joins the QML scenes, the application controller and the feature controllers in one object that
 * does little work of its own. A root signal or a controller's call enters through a slot or an
 * interface override here and is handed to the controller that deals with it; answers go back
 * through FrontScenes as root functions or message boxes. The shared state is the scenes, the
 * service source and FrontObjects, which holds the models and helpers that the accessors hand out.
 * Services have to be replaced before the scenes are attached, and the declaration order of the
 * members fixes the order of teardown.
 */
#pragma once

#include "core/runtime/SceneContract.h"
#include "ui/front/FrontObjects.h"
#include "ui/front/FrontScenes.h"
#include "ui/front/FrontServices.h"
#include "ui/front/TovraFrontEnd.h"
#include "ui/front/TovraLoginMode.h"
#include "ui/front/account/AccountController.h"
#include "ui/front/calls/CallController.h"
#include "ui/front/convo/ConvoController.h"
#include "ui/front/files/FileController.h"
#include "ui/front/menu/MenuController.h"
#include "ui/front/messages/MessageController.h"
#include "ui/front/profile/ProfileController.h"
#include "ui/front/sso/SignOnController.h"
#include "ui/front/verification/VerificationController.h"
#include "ui/models/TovraViewModelHost.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>

class QQmlApplicationEngine;
class QQmlContext;
class QQmlEngine;
class QUrl;

// The controller-facing names whose parameter lists differ from the screens' slots of the same
// name: the slots keep the signatures the root signals connect to.
class TovraFrontEndSlots : public TovraFrontEnd
{
public:
    // Final, and taking a const reference: the derived class declares a slot of the same name with
    // a by-value QString, which hides this method instead of overriding it. A call made through
    // TovraFrontEnd lands here and reaches that slot by way of the protected hook.
    void slotChangeTTL(const QString &vgroupId, int destructionTime) final
    {
        changeTTLFromController(vgroupId, destructionTime);
    }
    void slotChangeBOR(const QString &vgroupId, int selectedBOR) final
    {
        changeBORFromController(vgroupId, selectedBOR);
    }
    void slotJoinNetwork(const QString &networkId) final { joinNetworkFromController(networkId); }

protected:
    // These hooks have names of their own because this class can't name the derived slot:
    // slotChangeTTL written here would mean the final method above, which would then call itself
    // without end.
    virtual void changeTTLFromController(const QString &vgroupId, int destructionTime) = 0;
    virtual void changeBORFromController(const QString &vgroupId, int selectedBOR) = 0;
    virtual void joinNetworkFromController(const QString &networkId) = 0;
};

// The native object behind the QML interface: it owns the engine and the objects the screens
// reach by name, loads the main scene and the call window, and makes one controller per feature,
// each wiring its root signals and answering through the scenes' root functions and message boxes.
// Its own commands are the names the application controller and the screens know, forwarded to
// the feature that owns them. One per process, on the GUI thread.
class tovraQuickMain : public QObject, public TovraViewModelHost, public TovraFrontEndSlots
{
    Q_OBJECT

public:
    // A message box's answer: the 0-based index of the pressed button; -1 when the box was
    // replaced by a newer one before it was answered.
    using MessageBoxCallback = FrontScene::MessageBoxCallback;
    // The services and managers the wiring connects; by default the runtime's.
    using Services = FrontServices;
    using CallAlert = CallController::CallAlert;
    using SsoWebView = SignOnController::SsoWebView;
    using SsoWebViewFactory = SignOnController::SsoWebViewFactory;
    using SaveFileChooser = FileController::SaveFileChooser;
    using FileOpener = FileController::FileOpener;

    // engine: a given engine (not owned) instead of an own one; scenes are then attached, not
    // loaded. edition: what the settings facade reports (the product's unless a test picks one).
    explicit tovraQuickMain(TovraAppControl *app, QQmlEngine *engine = nullptr,
        const SettingsEdition &edition = SettingsEdition());
    ~tovraQuickMain() override;

    // The one instance, or null.
    static tovraQuickMain *instance();

    // Loads the main and the call window's scenes and makes the connections; once.
    void initQmlAndConnections() override;
    void loadScenes(const QUrl &mainUrl, const QUrl &callUrl);
    // Wires roots loaded elsewhere (tests hand stub windows): mainRoot is taken only when it is a
    // window; callRoot may be null.
    void attachScenes(QObject *mainRoot, QObject *callRoot);
    // Replaces the runtime's services for the wiring (before the scenes are attached).
    void useServices(const Services &services) { m_services.use(services); }

    // Borrowed in both cases: a given engine belongs to the caller, an own one to this object. Use
    // m_ownEngine to tell the two apart, since this pointer is set either way.
    QQmlEngine *engine() const { return m_engine; }
    // The context properties in the order they were published.
    QStringList contextPropertyNames() const { return m_objects->names(); }
    // Can be null, so callers test it before use, as the account commands do.
    TovraAppControl *appControl() const { return m_app; }

    // The feature controllers.
    ConvoController *convoController() const { return m_convo.get(); }
    // Like the other accessors of this group it lends the pointer: the unique_ptr member keeps
    // ownership, so a caller must neither delete the controller nor keep it beyond the life of
    // this object.
    MessageController *messageController() const { return m_messages.get(); }
    FileController *fileController() const { return m_files.get(); }
    CallController *callController() const { return m_calls.get(); }
    VerificationController *verificationController() const { return m_verification.get(); }
    AccountController *accountController() const { return m_account.get(); }
    SignOnController *ssoController() const { return m_sso.get(); }
    ProfileController *profileController() const { return m_profile.get(); }
    MenuController *menuController() const { return m_menu.get(); }

    // Process-wide references: the main scene's root window (null when it did not load), the
    // call window's root (null until created) and the picture store served as "imageserver".
    static QQuickWindow *mainRoot() { return FrontScenes::mainRoot(); }
    // Read through FrontScenes like the main root, so it works without an instance; a caller has
    // to expect null for as long as no call window exists.
    static QObject *callRoot() { return FrontScenes::callRoot(); }
    // The call client's threads read the call window's root holding callRootLock().
    static QMutex *callRootLock() { return FrontScenes::callRootLock(); }
    static QObject *lockedCallRoot() { return FrontScenes::lockedCallRoot(); }
    // Null is a possible answer, which is why slotRefreshNetworkInfo tests it before adding a
    // picture.
    static TovraImageProvider *imageServer() { return FrontObjects::imageServer(); }

    // Calls a root function by name on the GUI thread; nothing when the root is missing. The
    // return value, when asked for, lands in *result.
    static bool invokeMainRoot(
        const SceneFunction &function, const QVariantList &args = {}, QVariant *result = nullptr)
    {
        // Static all the way down, so native code can reach the scene without holding the
        // instance. The bool and *result are separate answers: the first comes from the
        // invocation, the second from the QML function.
        return FrontScenes::invokeMainRoot(function, args, result);
    }
    // Unlike invokeMainRoot this one is a member, so it needs the instance as well as a call
    // window.
    bool invokeCallRoot(const SceneFunction &function, const QVariantList &args = {},
        QVariant *result = nullptr) const;

    // Modal message boxes of the main scene, for native code with or without the instance.
    static void messageBox(const QString &msg, const QString &title,
        const QVariantList &buttons = {}, MessageBoxCallback callback = {})
    {
        // The callback is taken by value and moved on, so whatever it captured is handed over and
        // not copied again. What it captures must stay valid until the box is answered or
        // replaced, which can be long after this call has returned.
        FrontScenes::messageBox(msg, title, buttons, std::move(callback));
    }
    static void newMessageBox(const QString &msg, const QString &title, const QVariantList &buttons,
        int primaryIndex, MessageBoxCallback callback = {})
    {
        // primaryIndex is handed on unchecked; the caller has to keep it in step with the list of
        // buttons.
        FrontScenes::newMessageBox(msg, title, buttons, primaryIndex, std::move(callback));
    }
    // These two static overloads serve callers that need no answer. They don't clash with the
    // override below because its callback has no default: two or three arguments select a static
    // overload, four select the virtual one.
    static void showMessageBox(const QString &msg, const QString &title) { messageBox(msg, title); }
    static void showMessageBox(
        const QString &msg, const QString &title, const QVariantList &buttons)
    {
        messageBox(msg, title, buttons);
    }
    // The interface's way into the same static function, so boxes asked for by the application
    // controller and by native code share one path and one replacement rule: a newer box ends an
    // older one with -1.
    void showMessageBox(const QString &msg, const QString &title, const QVariantList &buttons,
        MessageBoxCallback callback) override
    {
        messageBox(msg, title, buttons, std::move(callback));
    }
    void showNewMessageBox(const QString &msg, const QString &title, const QVariantList &buttons,
        int primaryIndex, MessageBoxCallback callback) override
    {
        newMessageBox(msg, title, buttons, primaryIndex, std::move(callback));
    }
    void showUpdatePrompt(const QString &info, bool required) override;

    // Session hooks for the application controller.
    void storeLoginInput(const QString &userName, const QString &password, const QString &code,
        const QString &accessToken, const QString &refreshToken, bool isMigration) override;
    // Forwards like this one dereference the controller without testing it, so they may be called
    // only once the feature controllers have been made.
    void setNewDeviceRegistration(bool isNew) override
    {
        m_account->setNewDeviceRegistration(isNew);
    }
    void onSessionActivated() override;
    void startSession() override { m_account->startSession(); }
    // The reason code is not interpreted here; the account controller gets it as it came.
    void stopSession(int reason) override { m_account->stopSession(reason); }
    void resetModels() override;
    void showLoginScreenWithOTP(bool showOTP) override;
    void resetAndShowInitialScreen() override;
    void closeVideoVerificationDialog() override;
    void showApprovalPopup();
    void hideApprovalPopup();
    void closeCallWindow() override { m_calls->closeCallWindow(); }
    bool isMainWindowActive() override { return m_scenes.isMainActive(); }
    void showMainWindow() override;
    QWindow *mainWindow() override;
    // Runs the same handler as a changed user list, so a refresh asked for by the application
    // controller and one caused by new user data give the same result.
    void refreshOwnProfilePicture() override { m_profile->slotUserListUpdated(); }
    // The application controller's empty callback.
    void doNothing() override { }
    void removeDirectoryFiles(const QString &filter) override;
    // Sign-on state lives in the sign-on controller and is read from there on each call, so no
    // copy here can go stale.
    QString ssoNetworkId() override { return m_sso->ssoNetworkId(); }
    void deactivateAllConvos() override;
    void clearConvoListsReady() override;
    void storeImage(const QString &id, const QImage &image) override;
    void setRandomWords(const QStringList &words) override;
    QString uncompressedVideoPath() override;
    QString compressedVideoPath() override;
    void setRecordedVideoInUse(bool inUse) override;
    bool recordedVideoInUse() override;
    QString groupConvoTitle(TovraCore::TovraConvo *convo) override;

    // Account screens' helpers called by the application controller.
    void showConnectionIssue() override { m_messages->showConnectionIssue(); }
    // Part of the account feature although the tile is shown by the main scene: the account
    // controller gets all three texts and decides what to pass on.
    void showNetworkTile(const QString &id, const QString &name, const QString &admin) override
    {
        m_account->showNetworkTile(id, name, admin);
    }
    void resetInviteModelStatus() override { m_profile->resetInviteModelStatus(); }

    // The front end's objects as the application controller reads them.
    DashboardData *dashboard() override { return m_objects->dashboard; }
    // The same object that secureRoomModel() returns. The application controller knows it by this
    // name and the screens' side by the other, so a change made through one is seen through the
    // other.
    ConvoModel *roomsConvoModel() override { return m_objects->roomModel; }
    ConvoModel *oneToOneConvoModel() override { return m_objects->oneToOneModel; }
    Settings *qmlSettings() override { return m_objects->settings; }
    ActiveConvoController *activeConvoController() override { return m_objects->convoActivator; }
    // Goes through the process-wide reference and not through m_objects, so it gives the same
    // pointer as the static imageServer(), null included.
    TovraImageProvider *imageProvider() override { return imageServer(); }
    UserSelfProvisioningHelper *selfProvisioningHelper() override
    {
        return m_objects->selfProvisioning;
    }

    // TovraViewModelHost
    QQmlContext *rootContext() const override { return m_rootContext; }
    bool isAutoUnlockMessages() const override;
    std::optional<QString> chatMsgBubbleStatusCheckImgSrc() const override;
    ConvoItem *currentItem() const override;
    void refreshCurrentConvo() override;
    void clearCurrentConvo() override;
    void showMessageNotification(bool show, TovraCore::TovraInbox *inbox) override;

    // Objects the screens reach by name.
    DashboardData *dashboardData() const { return m_objects->dashboard; }
    ActiveConvoController *convoActivator() const { return m_objects->convoActivator; }
    ConvoModel *secureRoomModel() const { return m_objects->roomModel; }
    ConvoModel *oneToOneModel() const { return m_objects->oneToOneModel; }
    TovraUserDirectoryModel *directoryModel() const { return m_objects->directoryModel; }
    InviteListModel *inviteModel() const { return m_objects->inviteModel; }
    Settings *settingsFacade() const { return m_objects->settings; }
    UnverifiedUsersHelper *unverifiedUsersHelper() const
    {
        return m_objects->unverifiedUsersHelper;
    }
    UserSelfProvisioningHelper *userSelfProvisioningHelper() const
    {
        return m_objects->selfProvisioning;
    }
    FileSharePrepareModel *filePrepareModel() const { return m_objects->filePrepareModel; }
    // The one entry in this group that doesn't come from FrontObjects: the sign-on controller owns
    // the work flow, and the interface asks for it through here.
    tovraOIDCWorkFlow *oidcWorkFlow() override { return m_sso->oidcWorkFlow(); }
    SecurityVideoHelper *securityVideoHelper() const { return m_objects->securityVideoHelper; }
    Recorder *cameraRecorder() const { return m_objects->cameraRecorder; }
    VoiceMemoRecorder *voiceMemoRecorder() const { return m_objects->voiceMemoRecorder; }

    // Calls.
    void setCallAlert(CallAlert show, std::function<void()> stop)
    {
        // Both halves are replaced in a single call, so an alert can't be started by one
        // implementation and stopped by another.
        m_calls->setCallAlert(std::move(show), std::move(stop));
    }
    // Verification.
    void showRecordPopup(TovraCore::TovraConvo *convo) { m_verification->showRecordPopup(convo); }
    // Profile: the second half of a new own picture, once the user confirmed the chosen file.
    void setSelfProfilePicture(const QString &file) { m_profile->setSelfProfilePicture(file); }
    // Single sign-on.
    void setSsoWebViewFactory(SsoWebViewFactory factory)
    {
        m_sso->setSsoWebViewFactory(std::move(factory));
    }
    SsoWebView *ssoWebView() const { return m_sso->ssoWebView(); }
    void setSsoRequestPoster(const tovraOIDCWorkFlow::Poster &poster)
    {
        // Passed by reference and not moved, unlike the factory above, so the caller's poster
        // stays usable after the call.
        m_sso->setSsoRequestPoster(poster);
    }
    // Files.
    void setSaveFileChooser(SaveFileChooser chooser)
    {
        m_files->setSaveFileChooser(std::move(chooser));
    }
    void setFileOpener(FileOpener opener) { m_files->setFileOpener(std::move(opener)); }
    static QString previewFileName(const QString &guid, const QString &defaultName)
    {
        // Static, as the answer depends on the two arguments and needs no instance; the naming
        // rule is kept in FileController so that it has one home.
        return FileController::previewFileName(guid, defaultName);
    }
    static bool isRefusedForOpening(const QString &fileName)
    {
        // Lets other code ask by file name alone, before a file is opened, and get the answer of
        // the rule that FileController holds.
        return FileController::isRefusedForOpening(fileName);
    }

signals:
    void sigLogout(bool isclosing, TovraLoginMode::Mode mode);

public slots:
    // Slots are also reachable by name through Qt's meta-object. A string-based connection or
    // invocation that uses an old name or parameter list still compiles and fails at run time, so
    // check for such uses before changing a signature here.
    void slotRefreshNetworkInfo() override { m_account->slotRefreshNetworkInfo(); }
    void slotUserListUpdated() { m_profile->slotUserListUpdated(); }
    void slotUserChanged(TovraCore::TovraUser *user) { m_profile->slotUserChanged(user); }
    void slotChangePasswordResponseHandler(bool success, QString message, bool forceLogout)
    {
        m_account->slotChangePasswordResponseHandler(success, message, forceLogout);
    }
    // isActiveConvo is decided by the sender and passed along; it isn't worked out again here,
    // where the deleted conversation may no longer be the current one.
    void slotConvoDeleted(TovraCore::TovraConvo *convo, bool isActiveConvo)
    {
        m_convo->slotConvoDeleted(convo, isActiveConvo);
    }
    void slotQuitApp() { m_menu->slotQuitApp(); }
    // An interface override and a slot at once, so the application controller can call it directly
    // and a signal can be connected to it.
    void checkForUnverified() override { m_verification->checkForUnverified(); }
    void checkConvoVerificationState() override { m_verification->checkConvoVerificationState(); }
    void handleAudioVideoButtonPress() { m_calls->handleAudioVideoButtonPress(); }
    void handleAcceptCall() { m_calls->handleAcceptCall(); }
    void handleDeclineCall() { m_calls->handleDeclineCall(); }
    void handleJoinMeeting(QString callID, QVariant callKey, QString callURI, QString vGroupId,
        QString senderUserIdHash, QString startMsgId, QVariant participants)
    {
        // callKey and participants stay QVariants up to here because they are handed on
        // unconverted; turning them into typed values is left to the call controller.
        m_calls->handleJoinMeeting(
            callID, callKey, callURI, vGroupId, senderUserIdHash, startMsgId, participants);
    }
    void showCallInviteNotificationToast(QString inviter, QStringList invitees)
    {
        m_calls->showCallInviteNotificationToast(inviter, invitees);
    }
    void updateAudioMuteState(bool mute) { m_calls->updateAudioMuteState(mute); }
    void updateCameraMuteState(bool mute) { m_calls->updateCameraMuteState(mute); }
    // The meeting point of two routes: a signal connected to this slot arrives directly, while a
    // call through TovraFrontEnd comes by slotChangeTTL(const QString &, int) and
    // changeTTLFromController. A change of behaviour made here or below affects both.
    void slotChangeTTL(QString vgroupID, int destructionTime)
    {
        m_convo->slotChangeTTL(vgroupID, destructionTime);
    }
    void slotChangeBOR(QString vgroupID, int selectedBOR)
    {
        m_convo->slotChangeBOR(vgroupID, selectedBOR);
    }
    void slotSetConvoNotification(QString vgroupID, bool meOnly)
    {
        m_convo->slotSetConvoNotification(vgroupID, meOnly);
    }
    // Reached directly as a slot and, for the application controller, through
    // joinNetworkFromController. Both routes pass the id on unchanged.
    void slotJoinNetwork(QString id) { m_account->slotJoinNetwork(id); }
    void slotRefuseNetwork(QString id) { m_account->slotRefuseNetwork(id); }
    void slotLeaveNetwork(QString password) { m_account->slotLeaveNetwork(password); }
    void slotTurnOnAutoLogin(QString password) { m_account->slotTurnOnAutoLogin(password); }
    void slotShowError(QString msg) { m_menu->slotShowError(msg); }
    void slotCreationFailure(QString msg) { m_convo->slotCreationFailure(msg); }
    void slotEditConvoFailure(QString msg) { m_convo->slotEditConvoFailure(msg); }
    void settingPopupClicked(QString sig) { m_menu->settingPopupClicked(sig); }
    void msgEntered() { m_messages->msgEntered(); }
    void createAccount(QString email, QString password)
    {
        m_account->createAccount(email, password);
    }
    void showInboxNotification(TovraCore::TovraInbox *inbox)
    {
        m_menu->showInboxNotification(inbox);
    }
    void loginStateChanged() { m_profile->loginStateChanged(); }
    // The error text travels with the request to close, in contrast to closeCallWindow(), which
    // passes none.
    void closeCallWindowWithError(QString errMsg) { m_calls->closeCallWindowWithError(errMsg); }
    void handleStopAVSession() { m_calls->handleStopAVSession(); }
    void handleAdditionalUsersSelected(QString hashes)
    {
        m_calls->handleAdditionalUsersSelected(hashes);
    }
    void handleStartScreenShare(int sharedScreenIndex, bool appSharingRequest)
    {
        m_calls->handleStartScreenShare(sharedScreenIndex, appSharingRequest);
    }
    void slotCreateGroupConvo(QString members, int destructionTime, int burnOnRead)
    {
        m_convo->slotCreateGroupConvo(members, destructionTime, burnOnRead);
    }
    void slotCreateGroupConvoUserCheckComplete(TovraUserValidateUpdate *context)
    {
        m_convo->slotCreateGroupConvoUserCheckComplete(context);
    }
    // Takes the same four arguments in the same order as continueEditGroupConvo, so the values of
    // an edit can be handed from one to the other without rearranging them.
    void slotEditGroupConvo(
        QString vgroupID, QString members, bool configMembers, QString addedUsersHash)
    {
        m_convo->slotEditGroupConvo(vgroupID, members, configMembers, addedUsersHash);
    }
    void slotEditGroupConvoUserCheckComplete(TovraUserValidateUpdate *context)
    {
        m_convo->slotEditGroupConvoUserCheckComplete(context);
    }
    void continueEditGroupConvo(
        QString vgroupID, QString members, bool configMembers, QString addedUsersHash)
    {
        m_convo->continueEditGroupConvo(vgroupID, members, configMembers, addedUsersHash);
    }
    // The order differs from slotEditSecureRoom: masters comes second here, ahead of the title and
    // description, but after them there. All of them are QStrings, so a mix-up within a list would
    // compile without complaint.
    void slotCreateSecureRoom(QString members, QString masters, int destructionTime,
        QString roomTitle, QString roomDescription, int burnOnRead)
    {
        m_convo->slotCreateSecureRoom(
            members, masters, destructionTime, roomTitle, roomDescription, burnOnRead);
    }
    void slotEditSecureRoom(QString vgroupID, bool configMembers, QString addedUsersHash,
        QString deletedUsersHash, int destructionTime, QString roomTitle, QString roomDescription,
        QString masters, int burnOnRead, bool notifyMe)
    {
        // added and deleted users are two adjacent QStrings, as are the title, the description and
        // the masters; the order has to match the controller's exactly because the compiler can't
        // tell them apart.
        m_convo->slotEditSecureRoom(vgroupID, configMembers, addedUsersHash, deletedUsersHash,
            destructionTime, roomTitle, roomDescription, masters, burnOnRead, notifyMe);
    }
    void slotBeginCreateRoom() { m_convo->slotBeginCreateRoom(); }
    void slotBeginCreateConvo() { m_convo->slotBeginCreateConvo(); }
    void slotHyperlinkActivated(QString url) { m_menu->slotHyperlinkActivated(url); }
    void slotChangeSelfProfilePic() { m_profile->slotChangeSelfProfilePic(); }
    void slotServerProfilePicPollTimeout() { m_profile->slotServerProfilePicPollTimeout(); }
    void slotInviteFromEmail(QString email) { m_menu->slotInviteFromEmail(email); }
    void slotInviteFromCell(QString cell) { m_menu->slotInviteFromCell(cell); }
    void slotMatchUsersFromContactList() { m_menu->slotMatchUsersFromContactList(); }
    void slotMessageDownloadStatusStart(int totalSyncMsgCount)
    {
        m_messages->slotMessageDownloadStatusStart(totalSyncMsgCount);
    }
    // Carries a count, where slotMessageDownloadStatusStart carries a total. Both are plain ints,
    // so connecting one signal to the wrong slot isn't caught by type.
    void slotMessageDownloadStatusUpdate(int syncMsgCount)
    {
        m_messages->slotMessageDownloadStatusUpdate(syncMsgCount);
    }
    void slotMessageDownloadStatusEnd() { m_messages->slotMessageDownloadStatusEnd(); }
    void slotIdConnectionsRefresh() { m_account->slotIdConnectionsRefresh(); }
    // isRemove picks the direction: false links the phone to the account, true removes the link.
    // The answer is reported by a different dashboard signal for each.
    void slotIdConnectionRequest(QString phone, bool isRemove)
    {
        m_account->slotIdConnectionRequest(phone, isRemove);
    }
    void slotVerifyIdConnectionRequest(QString phone, QString code)
    {
        m_account->slotVerifyIdConnectionRequest(phone, code);
    }
    // The device list belongs to the sign-on controller, not to the account controller that serves
    // the neighbouring identity requests, so look for both device commands there.
    void slotDeviceRefresh() { m_sso->slotDeviceRefresh(); }
    void slotDeviceSuspend(QString appId) { m_sso->slotDeviceSuspend(appId); }
    void slotLoadBootStrapFile(QString fileName, QString passphrase)
    {
        m_account->slotLoadBootStrapFile(fileName, passphrase);
    }
    void slotTaskServiceLogin() { m_account->slotTaskServiceLogin(); }
    void slotMessageDeleteMessage(QString vGroupID, QString msgID, bool doRecall)
    {
        m_messages->slotMessageDeleteMessage(vGroupID, msgID, doRecall);
    }
    void slotMessageStarTagMessage(QString vGroupID, QString msgID, int index, bool isStarred)
    {
        m_messages->slotMessageStarTagMessage(vGroupID, msgID, index, isStarred);
    }
    void slotToggleFriendFinder(bool enabled) { m_menu->slotToggleFriendFinder(enabled); }
    void slotToggleUseMacContacts(bool enabled) { m_menu->slotToggleUseMacContacts(enabled); }

    void slotSSOReauthenticate(QString networkId) { m_sso->slotSSOReauthenticate(networkId); }
    void slotSSOProvision(QString networkId) { m_sso->slotSSOProvision(networkId); }
    void slotSSOResetAccount(QString networkId) { m_sso->slotSSOResetAccount(networkId); }
    void slotSSOLocalLogin() { m_sso->slotSSOLocalLogin(); }
    void slotSSOGotoUrl(QUrl url) { m_sso->slotSSOGotoUrl(url); }
    void slotSSOCloseUrl() { m_sso->slotSSOCloseUrl(); }
    void slotSSOError(QString error) { m_sso->slotSSOError(error); }
    // base32Key and displayKey are both QStrings and pass through in this order; swapping them at
    // a call site would compile.
    void slotSSOSaveRecoveryKey(QString base32Key, QString displayKey, bool isMigration)
    {
        m_sso->slotSSOSaveRecoveryKey(base32Key, displayKey, isMigration);
    }
    void slotSSOAddNewDevice(QString devAuthKey) { m_sso->slotSSOAddNewDevice(devAuthKey); }
    void slotSSOContinueRegisterNewUser() { m_sso->slotSSOContinueRegisterNewUser(); }
    void slotSSOContinueRegisterNewDevice(QString key)
    {
        m_sso->slotSSOContinueRegisterNewDevice(key);
    }
    void slotSSOPushDeviceInfo(QString qrCode) { m_sso->slotSSOPushDeviceInfo(qrCode); }
    void slotSSORequestDeviceInfo() { m_sso->slotSSORequestDeviceInfo(); }
    void slotSSOMigrate(QString password) { m_sso->slotSSOMigrate(password); }

    void fileDropped(QVariant url) { m_files->fileDropped(url); }
    void slotUploadAccepted(FileSharePrepareItem item) { m_files->slotUploadAccepted(item); }
    // The recording's wave data comes separately from the item and is kept paired with it by this
    // one call, which plain uploads through slotUploadAccepted don't need.
    void slotVoiceMemoUploadAccepted(FileSharePrepareItem item, QByteArray audioWave)
    {
        m_files->slotVoiceMemoUploadAccepted(item, audioWave);
    }
    // The download and open commands take the same three values, guid, key and default name, in
    // the same order.
    void slotDownloadFile(QString guid, QString key, QString defaultName)
    {
        m_files->slotDownloadFile(guid, key, defaultName);
    }
    void slotOpenFile(QString guid, QString key, QString defaultName)
    {
        m_files->slotOpenFile(guid, key, defaultName);
    }
    // Cancel and retry get nothing but the guid, so the guid must be the one the transfer was
    // started with; everything else about the transfer has to be found from it.
    void slotCancelDownload(QString guid) { m_files->slotCancelDownload(guid); }
    void slotCancelUpload(QString guid) { m_files->slotCancelUpload(guid); }
    void slotRetryUpload(QString guid) { m_files->slotRetryUpload(guid); }
    void slotRetryDownload(QString guid) { m_files->slotRetryDownload(guid); }

protected:
    // The unqualified name finds this class's by-value slot, because a name declared here hides
    // the base's. Qualifying it with TovraFrontEndSlots:: would call the final method, which calls
    // this hook again, without end. The same holds for the two hooks below.
    void changeTTLFromController(const QString &vgroupId, int destructionTime) override
    {
        slotChangeTTL(vgroupId, destructionTime);
    }
    void changeBORFromController(const QString &vgroupId, int selectedBOR) override
    {
        slotChangeBOR(vgroupId, selectedBOR);
    }
    void joinNetworkFromController(const QString &networkId) override
    {
        slotJoinNetwork(networkId);
    }

private:
    // Gets callUrl besides the loaded URL, which allows the main scene and the call window to be
    // told apart in one handler. QQmlApplicationEngine reports a scene that failed to load with a
    // null object, so object must be tested before use.
    void onSceneCreated(QObject *object, const QUrl &url, const QUrl &callUrl);
    void connectMainRoot(QObject *root);
    // The ringing of call control's incoming calls goes to the published incomingCallHelper.
    void connectIncomingCallHelper();
    // A share chooser's index names the screen or window the capture providers offered there.
    void connectShareTarget();
    // Raw base-class pointers to what the unique_ptr members own, so the list must not be kept
    // beyond the controllers' life.
    QList<FeatureController *> features() const;

    TovraAppControl *m_app = nullptr; // not owned
    // Declared before what calls into them, so that the scenes' references go last.
    FrontScenes m_scenes;
    // Filled by useServices() and read when the connections are made, so a replacement that comes
    // after the wiring doesn't move connections already in place.
    FrontServiceSource m_services;
    // The engine in use, whether given or own; code that works with either kind should use this
    // one and leave m_ownEngine to what only an own engine can do.
    QQmlEngine *m_engine = nullptr;
    QQmlApplicationEngine *m_ownEngine = nullptr; // null when the engine was given
    QQmlContext *m_rootContext = nullptr; // owned by the engine
    // Members are destroyed in reverse order of declaration: the controllers from m_menu up to
    // m_convo, then this, then m_services and m_scenes. A new controller has to be declared below
    // this line, or it would outlive the objects it reads.
    std::unique_ptr<FrontObjects> m_objects;
    // The feature controllers go before the objects they read.
    std::unique_ptr<ConvoController> m_convo;
    std::unique_ptr<MessageController> m_messages;
    std::unique_ptr<FileController> m_files;
    std::unique_ptr<CallController> m_calls;
    std::unique_ptr<VerificationController> m_verification;
    std::unique_ptr<AccountController> m_account;
    std::unique_ptr<SignOnController> m_sso;
    std::unique_ptr<ProfileController> m_profile;
    // Declared last, so destroyed first. When a controller's destructor runs, those declared after
    // it are already gone and must not be called from it.
    std::unique_ptr<MenuController> m_menu;
};
