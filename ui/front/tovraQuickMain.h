#pragma once

#include "core/model/FileInfo.h"
#include "signin/TovraOIDCWorkFlow.h"
#include "ui/front/SceneContract.h"
#include "ui/front/TovraFrontEnd.h"
#include "ui/front/TovraLoginMode.h"
#include "ui/models/FileSharePrepareItem.h"
#include "ui/models/TovraViewModelHost.h"

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>

class ActiveConvoController;
class Branding;
class Clipboard;
class ConvoMembersModel;
class ConvoModel;
class DashboardData;
class FileSharePrepareModel;
class InviteListModel;
class EnvironmentMgr;
class QEvent;
class QQmlEngine;
class QUrl;
class QWindow;
class TovraFileTransferService;
class TovraMessageService;
class TovraSwitchboardService;
class TovraTaskService;
class QQmlApplicationEngine;
class QQmlContext;
class QQuickWindow;
class QTimer;
class SearchModel;
class Settings;
class SortedFilteredConvoModel;
class TovraAppControl;
class TovraImageProvider;
class TovraNotifyList;
class TovraUserDirectoryModel;
class TovraUserValidateUpdate;
class UnverifiedUsersHelper;
class UserSelfProvisioningHelper;
class UsernameValidatorHelper;
class MarkdownEngine;
class MessageComposer;
class MessageFormatHelper;
class Recorder;
class SecurityVideoHelper;
class SpellCheckHelper;
class VoiceMemoRecorder;
namespace TovraCore {
class TovraAudioVideoControlMgr;
class TovraConvo;
class TovraInbox;
class TovraOneToOneMgr;
class TovraSecureRoomMgr;
class TovraUser;
}

// The controller-facing names whose parameter lists differ from the screens' slots of the same
// name: the slots keep the signatures the root signals connect to.
class TovraFrontEndSlots : public TovraFrontEnd
{
public:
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
    virtual void changeTTLFromController(const QString &vgroupId, int destructionTime) = 0;
    virtual void changeBORFromController(const QString &vgroupId, int selectedBOR) = 0;
    virtual void joinNetworkFromController(const QString &networkId) = 0;
};

// The native object behind the QML interface: it owns the engine and the objects the screens
// reach by name, loads the main scene and the call window, wires their root signals to the
// services, managers and the application controller, and answers the screens through their root
// functions and message boxes. One per process, on the GUI thread.
class tovraQuickMain : public QObject, public TovraViewModelHost, public TovraFrontEndSlots
{
    Q_OBJECT

public:
    // A message box's answer: the 0-based index of the pressed button; -1 when the box was
    // replaced by a newer one before it was answered.
    using MessageBoxCallback = std::function<void(int)>;

    // The services and managers the wiring connects; by default the runtime's.
    struct Services
    {
        TovraSwitchboardService *switchboard = nullptr;
        TovraMessageService *messages = nullptr;
        TovraTaskService *tasks = nullptr;
        TovraFileTransferService *files = nullptr;
        TovraCore::TovraSecureRoomMgr *rooms = nullptr;
        TovraCore::TovraOneToOneMgr *oneToOne = nullptr;
        TovraCore::TovraAudioVideoControlMgr *calls = nullptr;
        MessageComposer *composer = nullptr;
    };

    // engine: a given engine (not owned) instead of an own one; scenes are then attached, not
    // loaded.
    explicit tovraQuickMain(TovraAppControl *app, QQmlEngine *engine = nullptr);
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
    void useServices(const Services &services);

    QQmlEngine *engine() const { return m_engine; }
    // The context properties in the order they were published.
    QStringList contextPropertyNames() const { return m_contextPropertyNames; }
    TovraAppControl *appControl() const { return m_app; }

    // Process-wide references: the main scene's root window (null when it did not load), the
    // call window's root (null until created) and the picture store served as "imageserver".
    static QQuickWindow *mainRoot();
    static QObject *callRoot();
    // The call client's threads read the call window's root holding callRootLock().
    static QMutex *callRootLock();
    static QObject *lockedCallRoot();
    static TovraImageProvider *imageServer();

    // Calls a root function by name on the GUI thread; nothing when the root is missing. The
    // return value, when asked for, lands in *result.
    static bool invokeMainRoot(
        const SceneFunction &function, const QVariantList &args = {}, QVariant *result = nullptr);
    bool invokeCallRoot(const SceneFunction &function, const QVariantList &args = {},
        QVariant *result = nullptr) const;

    // Modal message boxes of the main scene, for native code with or without the instance.
    static void messageBox(const QString &msg, const QString &title,
        const QVariantList &buttons = {}, MessageBoxCallback callback = {});
    static void newMessageBox(const QString &msg, const QString &title, const QVariantList &buttons,
        int primaryIndex, MessageBoxCallback callback = {});
    static void showMessageBox(const QString &msg, const QString &title) { messageBox(msg, title); }
    static void showMessageBox(
        const QString &msg, const QString &title, const QVariantList &buttons)
    {
        messageBox(msg, title, buttons);
    }
    void showMessageBox(const QString &msg, const QString &title, const QVariantList &buttons,
        MessageBoxCallback callback) override;
    void showNewMessageBox(const QString &msg, const QString &title, const QVariantList &buttons,
        int primaryIndex, MessageBoxCallback callback) override;
    void showUpdatePrompt(const QString &info, bool required) override;

    // Session hooks for the application controller.
    void storeLoginInput(const QString &userName, const QString &password, const QString &code,
        const QString &accessToken, const QString &refreshToken, bool isMigration) override;
    void setNewDeviceRegistration(bool isNew) override;
    void onSessionActivated() override;
    void startSession() override;
    void stopSession(int reason) override;
    void resetModels() override;
    void showLoginScreenWithOTP(bool showOTP) override;
    void resetAndShowInitialScreen() override;
    void closeVideoVerificationDialog() override;
    void showApprovalPopup();
    void hideApprovalPopup();
    void closeCallWindow() override;
    bool isMainWindowActive() override;
    void showMainWindow() override;
    QWindow *mainWindow() override;
    void refreshOwnProfilePicture() override;
    // The application controller's empty callback.
    void doNothing() override { }
    void removeDirectoryFiles(const QString &filter) override;
    QString ssoNetworkId() override { return m_ssoNetworkId; }
    void deactivateAllConvos() override;
    void clearConvoListsReady() override;
    void storeImage(const QString &id, const QImage &image) override;
    void setRandomWords(const QStringList &words) override;
    QString uncompressedVideoPath() override;
    QString compressedVideoPath() override;
    QString groupConvoTitle(TovraCore::TovraConvo *convo) override;

    // Account screens' helpers called by the application controller.
    void showConnectionIssue() override;
    void showNetworkTile(const QString &id, const QString &name, const QString &admin) override;
    void resetInviteModelStatus() override;

    // The front end's objects as the application controller reads them.
    DashboardData *dashboard() override { return m_dashboardData; }
    ConvoModel *roomsConvoModel() override { return m_secureRoomModel; }
    ConvoModel *oneToOneConvoModel() override { return m_oneToOneModel; }
    Settings *qmlSettings() override { return m_settings; }
    ActiveConvoController *activeConvoController() override { return m_convoActivator; }
    TovraImageProvider *imageProvider() override { return imageServer(); }
    UserSelfProvisioningHelper *selfProvisioningHelper() override
    {
        return m_userSelfProvisioningHelper;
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
    DashboardData *dashboardData() const { return m_dashboardData; }
    ActiveConvoController *convoActivator() const { return m_convoActivator; }
    ConvoModel *secureRoomModel() const { return m_secureRoomModel; }
    ConvoModel *oneToOneModel() const { return m_oneToOneModel; }
    TovraUserDirectoryModel *directoryModel() const { return m_directoryModel; }
    InviteListModel *inviteModel() const { return m_inviteModel; }
    Settings *settingsFacade() const { return m_settings; }
    UnverifiedUsersHelper *unverifiedUsersHelper() const { return m_unverifiedUsersHelper; }
    UserSelfProvisioningHelper *userSelfProvisioningHelper() const
    {
        return m_userSelfProvisioningHelper;
    }
    FileSharePrepareModel *filePrepareModel() const { return m_filePrepareModel; }
    tovraOIDCWorkFlow *oidcWorkFlow() override { return &m_oidcWorkFlow; }

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void sigLogout(bool isclosing, TovraLoginMode::Mode mode);

public slots:
    void slotRefreshNetworkInfo() override;
    void slotUserListUpdated();
    void slotUserChanged(TovraCore::TovraUser *user);
    void slotChangePasswordResponseHandler(bool success, QString message, bool forceLogout);
    void slotConvoDeleted(TovraCore::TovraConvo *convo, bool isActiveConvo);
    void slotQuitApp();
    void checkForUnverified() override;
    void checkConvoVerificationState() override;
    void handleAudioVideoButtonPress();
    void handleAcceptCall();
    void handleDeclineCall();
    void handleJoinMeeting(QString callID, QVariant callKey, QString callURI, QString vGroupId,
        QString senderUserIdHash, QString startMsgId, QVariant participants);
    void showCallInviteNotificationToast(QString inviter, QStringList invitees);
    void updateAudioMuteState(bool mute);
    void updateCameraMuteState(bool mute);
    void slotChangeTTL(QString vgroupID, int destructionTime);
    void slotChangeBOR(QString vgroupID, int selectedBOR);
    void slotSetConvoNotification(QString vgroupID, bool meOnly);
    void slotJoinNetwork(QString id);
    void slotRefuseNetwork(QString id);
    void slotLeaveNetwork(QString password);
    void slotTurnOnAutoLogin(QString password);
    void slotShowError(QString msg);
    void slotCreationFailure(QString msg);
    void slotEditConvoFailure(QString msg);
    void settingPopupClicked(QString sig);
    void msgEntered();
    void createAccount(QString email, QString password);
    void showInboxNotification(TovraCore::TovraInbox *inbox);
    void loginStateChanged();
    void closeCallWindowWithError(QString errMsg);
    void handleStopAVSession();
    void handleAdditionalUsersSelected(QString hashes);
    void handleStartScreenShare(int sharedScreenIndex, bool appSharingRequest);
    void slotCreateGroupConvo(QString members, int destructionTime, int burnOnRead);
    void slotCreateGroupConvoUserCheckComplete(TovraUserValidateUpdate *context);
    void slotEditGroupConvo(
        QString vgroupID, QString members, bool configMembers, QString addedUsersHash);
    void slotEditGroupConvoUserCheckComplete(TovraUserValidateUpdate *context);
    void continueEditGroupConvo(
        QString vgroupID, QString members, bool configMembers, QString addedUsersHash);
    void slotCreateSecureRoom(QString members, QString masters, int destructionTime,
        QString roomTitle, QString roomDescription, int burnOnRead);
    void slotEditSecureRoom(QString vgroupID, bool configMembers, QString addedUsersHash,
        QString deletedUsersHash, int destructionTime, QString roomTitle, QString roomDescription,
        QString masters, int burnOnRead, bool notifyMe);
    void slotBeginCreateRoom();
    void slotBeginCreateConvo();
    void slotHyperlinkActivated(QString url);
    void slotChangeSelfProfilePic();
    void slotServerProfilePicPollTimeout();
    void slotInviteFromEmail(QString email);
    void slotInviteFromCell(QString cell);
    void slotMatchUsersFromContactList();
    void slotMessageDownloadStatusStart(int totalSyncMsgCount);
    void slotMessageDownloadStatusUpdate(int syncMsgCount);
    void slotMessageDownloadStatusEnd();
    void slotIdConnectionsRefresh();
    void slotIdConnectionRequest(QString phone, bool isRemove);
    void slotVerifyIdConnectionRequest(QString phone, QString code);
    void slotDeviceRefresh();
    void slotDeviceSuspend(QString appId);
    void slotLoadBootStrapFile(QString fileName, QString passphrase);
    void slotTaskServiceLogin();
    void slotMessageDeleteMessage(QString vGroupID, QString msgID, bool doRecall);
    void slotMessageStarTagMessage(QString vGroupID, QString msgID, int index, bool isStarred);
    void slotToggleFriendFinder(bool enabled);
    void slotToggleUseMacContacts(bool enabled);

protected:
    void changeTTLFromController(const QString &vgroupId, int destructionTime) override;
    void changeBORFromController(const QString &vgroupId, int selectedBOR) override;
    void joinNetworkFromController(const QString &networkId) override;

private:
    void publish(const QString &name, const QVariant &value);
    void publish(const QString &name, QObject *object);
    Services services() const;
    void registerTypes();
    void createContextObjects();
    void connectModelSignals();
    void onSceneCreated(QObject *object, const QUrl &url, const QUrl &callUrl);
    void setCallRoot(QObject *root);
    void connectCallWindow(QObject *root);
    void connectCallEvents();
    void initMessageServicesConnections();
    void initSecureRoomMgrConnections();
    void initOneToOneMgrConnections();
    void connectMainRoot(QObject *root);
    void onSuspendedAccount(bool deviceIsSuspended);
    void onFileProgress(
        const QString &uuid, const QString &status, float progress, const QString &finalFileName);
    void onRoomCreated(const QString &vgroupID);
    void onOneToOneCreated(const QString &vgroupID);
    void onCurrentConvoChanged();
    void onConvoUsersChanged();

    // Call events from the call-control manager.
    void onIncomingCall(const QString &statusMsg, const QString &subStatusMsg,
        const QString &notificationMsg, TovraCore::TovraUser *caller, TovraCore::TovraConvo *convo);
    void onNoMoreIncomingCall();
    void onIncomingSimultaneousReciprocalCall();
    void onNumParticipantsJoinedChanged(int count);
    void onCallEnded(const QString &error);

    TovraAppControl *m_app = nullptr; // not owned
    Branding *m_branding = nullptr;
    Clipboard *m_clipboard = nullptr;
    Settings *m_settings = nullptr;
    SearchModel *m_searchModel = nullptr;
    DashboardData *m_dashboardData = nullptr;
    UserSelfProvisioningHelper *m_userSelfProvisioningHelper = nullptr;
    UsernameValidatorHelper *m_usernameValidatorHelper = nullptr;
    QQmlEngine *m_engine = nullptr;
    QQmlApplicationEngine *m_ownEngine = nullptr; // null when the engine was given
    QQmlContext *m_rootContext = nullptr; // owned by the engine
    tovraOIDCWorkFlow m_oidcWorkFlow;
    QObject *m_callRoot = nullptr;
    ActiveConvoController *m_convoActivator = nullptr;
    ConvoModel *m_secureRoomModel = nullptr;
    SortedFilteredConvoModel *m_sortedSecureRoomModel = nullptr;
    ConvoModel *m_oneToOneModel = nullptr;
    SortedFilteredConvoModel *m_sortedOneToOneModel = nullptr;
    TovraUserDirectoryModel *m_directoryModel = nullptr;
    ConvoMembersModel *m_convoMembersModel = nullptr;
    ConvoMembersModel *m_atMentionsMembersModel = nullptr;
    InviteListModel *m_inviteModel = nullptr;
    FileSharePrepareModel *m_filePrepareModel = nullptr;
    QTimer *m_profilePicPollTimer = nullptr;
    // Pending network invitations by network id: name, admin and picture of the shown tile.
    QMap<QString, QVariantMap> m_pendingNetworkInvites;
    UnverifiedUsersHelper *m_unverifiedUsersHelper = nullptr;
    bool m_newDeviceRegistration = false;
    int m_totalSyncMsgCount = 0;
    int m_syncedMsgCount = 0;
    // Secret: never logged; only the sign-on migration's sign-in screen receives it.
    QString m_loginPassword;
    // The single sign-on network of the current sign-in, kept by the sign-on commands.
    QString m_ssoNetworkId;
    QObject *m_mainRootConnected = nullptr;
    bool m_callEventsConnected = false;
    bool m_servicesGiven = false;
    QList<QMetaObject::Connection> m_wired;
    Services m_services;
    QStringList m_contextPropertyNames;

    // commands
public:
    // The ringing of an incoming call and its end, shown by the incoming-call helper of the call
    // client once it exists; without them a call does not ring.
    using CallAlert = std::function<void(const QString &statusMsg, const QString &subStatusMsg,
        TovraCore::TovraUser *caller, TovraCore::TovraConvo *convo)>;
    void setCallAlert(CallAlert show, std::function<void()> stop);
    // The second half of a new own picture, once the user confirmed the chosen file.
    void setSelfProfilePicture(const QString &file);

private:
    void stopRinging();
    void setInCall(bool inCall);
    bool isOneToOneView() const;
    // The other member of the open conversation, without the signed-in user; empty unless one.
    QString otherCallParty() const;
    // Accept of the ringing call: shared by the accept button and the simultaneous call.
    void answerRingingCall();
    QString freshProfilePicUrl(const QString &userId);

    CallAlert m_showCallAlert;
    std::function<void()> m_stopRinging;
    quint64 m_profilePicCounter = 0;

    // media, verification and text helpers
public:
    SecurityVideoHelper *securityVideoHelper() const { return m_securityVideoHelper; }
    Recorder *cameraRecorder() const { return m_cameraRecorder; }
    VoiceMemoRecorder *voiceMemoRecorder() const { return m_voiceMemoRecorder; }
    // Asks the signed-in user to record an own video before a one-to-one contact's video is shown.
    void showRecordPopup(TovraCore::TovraConvo *convo);

private:
    void connectMediaHelpers();
    // The picture store goes with the engine: the models and the picture items let go of it first.
    void takeBackPictureStore();

    MessageFormatHelper *m_messageFormatHelper = nullptr;
    SpellCheckHelper *m_spellCheckHelper = nullptr;
    MarkdownEngine *m_markdownEngine = nullptr; // owned, no parent
    SecurityVideoHelper *m_securityVideoHelper = nullptr;
    Recorder *m_cameraRecorder = nullptr;
    VoiceMemoRecorder *m_voiceMemoRecorder = nullptr;
    // single sign-on commands
public:
    // The window that shows the identity provider's page; deleting it closes the window.
    class SsoWebView
    {
    public:
        virtual ~SsoWebView() = default;
        // Loads url and shows the window.
        virtual void open(const QUrl &url) = 0;
    };
    using SsoWebViewFactory = std::function<SsoWebView *()>;
    // Replaces the embedded browser (by default a web engine view of its own).
    void setSsoWebViewFactory(SsoWebViewFactory factory);
    // The window of the open page; null when none is open.
    SsoWebView *ssoWebView() const { return m_ssoWebView.get(); }
    // Where the sign-on and device-link requests go, the work flow's included; the runtime's
    // task service unless replaced.
    void setSsoRequestPoster(const tovraOIDCWorkFlow::Poster &poster);

public slots:
    void slotSSOReauthenticate(QString networkId);
    void slotSSOProvision(QString networkId);
    void slotSSOResetAccount(QString networkId);
    void slotSSOLocalLogin();
    void slotSSOGotoUrl(QUrl url);
    void slotSSOCloseUrl();
    void slotSSOError(QString error);
    void slotSSOSaveRecoveryKey(QString base32Key, QString displayKey, bool isMigration);
    void slotSSOAddNewDevice(QString devAuthKey);
    void slotSSOContinueRegisterNewUser();
    void slotSSOContinueRegisterNewDevice(QString key);
    void slotSSOPushDeviceInfo(QString qrCode);
    void slotSSORequestDeviceInfo();
    void slotSSOMigrate(QString password);

private:
    // The screens' sign-on rows and the work flow's answers; made with the main root's rows.
    void connectSsoCommands(QObject *mainRoot);
    void startSsoAnimation();
    bool postSsoRequest(TovraRequestContext *context);

    SsoWebViewFactory m_ssoWebViewFactory;
    std::unique_ptr<SsoWebView> m_ssoWebView;
    tovraOIDCWorkFlow::Poster m_ssoPost;
    // file commands
public:
    // Asks where a file is saved: the dialog's caption and start path in, the chosen path out
    // (empty when the user cancelled). By default the system's save dialog.
    using SaveFileChooser
        = std::function<QString(const QString &caption, const QString &startPath)>;
    // Hands a local file to the desktop's program for its type. By default the desktop services.
    using FileOpener = std::function<void(const QUrl &url)>;
    void setSaveFileChooser(SaveFileChooser chooser);
    void setFileOpener(FileOpener opener);
    // The name of the plain copy that an opened attachment gets in the preview folder.
    static QString previewFileName(const QString &guid, const QString &defaultName);
    // Files that could run as a program (by name): never opened from a message, only saved.
    static bool isRefusedForOpening(const QString &fileName);

public slots:
    void fileDropped(QVariant url);
    void slotUploadAccepted(FileSharePrepareItem item);
    void slotVoiceMemoUploadAccepted(FileSharePrepareItem item, QByteArray audioWave);
    void slotDownloadFile(QString guid, QString key, QString defaultName);
    void slotOpenFile(QString guid, QString key, QString defaultName);
    void slotCancelDownload(QString guid);
    void slotCancelUpload(QString guid);
    void slotRetryUpload(QString guid);
    void slotRetryDownload(QString guid);

private:
    void connectFileCommands(QObject *mainRoot);
    // Encrypts off the GUI thread (encrypt fills in the hash), then schedules the upload.
    void encryptAndUpload(const QString &convoId, const QString &destination,
        const TovraCore::FileInfo &info,
        std::function<TovraCore::FileInfo(TovraCore::FileInfo)> encrypt, bool voiceMemo);
    TovraCore::TovraConvo *uploadTarget(const QString &convoId) const;
    void onFileTransferStatus(const QString &uuid, const QString &status);
    void askToSaveInstead(const QString &guid, const QString &key, const QString &defaultName);

    SaveFileChooser m_saveFileChooser;
    FileOpener m_fileOpener;
    // Attachments being fetched for opening: transfer id -> the preview file, with what the save
    // box needs when the fetched file turns out to be a program.
    struct PendingOpen
    {
        QString path;
        QString key;
        QString defaultName;
    };
    QMap<QString, PendingOpen> m_pendingOpens;
};
