#pragma once

#include "signin/TovraOIDCWorkFlow.h"
#include "ui/front/TovraLoginMode.h"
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
class QEvent;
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
namespace TovraCore {
class TovraConvo;
class TovraInbox;
class TovraUser;
}

// The native object behind the QML interface: it owns the engine and the objects the screens
// reach by name, loads the main scene and the call window, wires their root signals to the
// services, managers and the application controller, and answers the screens through their root
// functions and message boxes. One per process, on the GUI thread.
class tovraQuickMain : public QObject, public TovraViewModelHost
{
    Q_OBJECT

public:
    // A message box's answer: the 0-based index of the pressed button; -1 when the box was
    // replaced by a newer one before it was answered.
    using MessageBoxCallback = std::function<void(int)>;

    explicit tovraQuickMain(TovraAppControl *app);
    ~tovraQuickMain() override;

    // Loads "qrc:/main.qml" and "qrc:/qml/CallGrid.qml" and makes the connections; once.
    void initQmlAndConnections();
    // Wires roots loaded elsewhere (tests hand stub windows): mainRoot is taken only when it is a
    // window; callRoot may be null.
    void attachScenes(QObject *mainRoot, QObject *callRoot);

    QQmlApplicationEngine *engine() const { return m_engine; }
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
        const char *function, const QVariantList &args = {}, QVariant *result = nullptr);
    bool invokeCallRoot(
        const char *function, const QVariantList &args = {}, QVariant *result = nullptr) const;

    // Modal message boxes of the main scene.
    static void showMessageBox(const QString &msg, const QString &title,
        const QVariantList &buttons = {}, MessageBoxCallback callback = {});
    static void showNewMessageBox(const QString &msg, const QString &title,
        const QVariantList &buttons, int primaryIndex, MessageBoxCallback callback = {});
    void showUpdatePrompt(const QString &info, bool required);

    // Session hooks for the application controller.
    void storeLoginInput(const QString &userName, const QString &password, const QString &code,
        const QString &accessToken, const QString &refreshToken, bool isMigration);
    void setNewDeviceRegistration(bool isNew);
    void onSessionActivated(TovraNotifyList *convoList);
    void startSession();
    void stopSession(int reason);
    void resetModels();
    void showLoginScreenWithOTP(bool showOTP);
    static void resetAndShowInitialScreen();
    static void closeVideoVerificationDialog();
    void showApprovalPopup();
    void hideApprovalPopup();
    void closeCallWindow();
    bool isMainWindowActive() const;
    // The application controller's empty callback.
    void doNothing() { }

    // Account screens' helpers called by the application controller.
    static void showConnectionIssue();
    void showNetworkTile(const QString &id, const QString &name, const QString &admin);
    void resetInviteModelStatus();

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
    tovraOIDCWorkFlow *oidcWorkFlow() { return &m_oidcWorkFlow; }

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void sigLogout(bool isclosing, TovraLoginMode::Mode mode);

public slots:
    void slotRefreshNetworkInfo();
    void slotUserListUpdated();
    void slotUserChanged(TovraCore::TovraUser *user);
    void slotChangePasswordResponseHandler(bool success, QString message, bool forceLogout);
    void slotConvoDeleted(TovraCore::TovraConvo *convo, bool isActiveConvo);
    void slotQuitApp();
    void checkForUnverified();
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

private:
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
    QQmlApplicationEngine *m_engine = nullptr;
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
    QObject *m_mainRootConnected = nullptr;
    bool m_callEventsConnected = false;

    // commands
};
