#pragma once

#include "core/api/TovraServiceState.h"
#include "core/transport/MessageComposer.h"
#include "core/transport/TovraSwitchboardTypes.h"
#include "ui/front/TovraLoginMode.h"

#include <QMainWindow>
#include <QString>
#include <QVariant>

class KaloProxyAdapter;
class QSettings;
class TovraLoginContext;
class TovraSendContext;
class TovraSettings;
namespace TovraCore {
class TovraConvo;
class TovraInbox;
}

// What the front end calls on, and connects to, the application controller. The controller is a
// hidden main window, so the interface is one too (a class can have only one QObject base).
// Everything runs on the GUI thread.
class TovraAppControl : public QMainWindow
{
    Q_OBJECT

public:
    // TovraApplicationState: SUSPENDING is the only value the front end tests.
    static constexpr int StateSuspending = 9;

    explicit TovraAppControl(QWidget *parent = nullptr);
    ~TovraAppControl() override;

    // The controller's application state (TovraApplicationState, as an int).
    virtual int applicationState() const = 0;
    // The core settings store, behind the screens' settings facade; never null.
    virtual TovraSettings *coreSettings() = 0;
    // The network bootstrap store the environment manager saves into; never null.
    virtual QSettings *networkSettings() = 0;

    // Contact invitations (log and post a contact validation).
    virtual void validateEmailContact(const QString &address) = 0;
    virtual void validatePhoneContact(const QString &number) = 0;
    // Records a new network and reloads; false when nothing changed.
    virtual bool updateNetwork(const QString &networkId, int networkVersion, bool reload) = 0;
    // Tray notification of an incoming message; given false clears it.
    virtual void showMessageNotification(bool given, TovraCore::TovraInbox *message) = 0;
    // Posts the "not now" answer to a verification request; false when nothing was posted.
    virtual bool sendNotNowVerification(const QString &userName) = 0;
    // The call client's session adapter, made before the front end; null in a program without
    // calls.
    virtual KaloProxyAdapter *callAdapter() const { return nullptr; }

signals:
    void signalChangePasswordCompleted(bool success, QString message, bool forceLogout);
    void signalUserListUpdated();
    void signalOnlineFlag(bool online);
    void signalError(QString errorMsg);
    void signalWakingUp();

public slots:
    // Reached by the main scene's root signals.
    virtual void slotLoginStart(QString username, QString password, QString code) = 0;
    virtual void slotResendSelectedMessagesSlot(bool isRoomMsg, QString convoId, QVariant msgIds)
        = 0;
    virtual void slotKillSelectedMessagesSlot(bool isRoomMsg, QString convoId, QVariant msgIds) = 0;
    virtual void slotResetDevice() = 0;
    virtual void slotCheckForUpdates() = 0;
    virtual void slotFriendFinderConfigComplete(bool findContacts) = 0;
    virtual void slotChangePasswordStart(QString oldPwd, QString newPwd) = 0;
    virtual void slotTerminateAccountStart(QString password) = 0;
    virtual void slotSendVideoId(QString userName) = 0;

    // Reached by the background services and the environment manager.
    virtual void slotSwitchboardServiceState(
        TovraServiceState state, SBSessionStatus sessionStatus, QString text)
        = 0;
    virtual void slotUserVideoUpdate(QString vinfo) = 0;
    virtual void slotAdminUserSuspend(SBSessionError code, QString reason) = 0;
    virtual void slotAdminDeviceSuspend() = 0;
    virtual void showTrayMsg(QString msg) = 0;
    virtual void slotMessageServiceState(TovraServiceState state, int reason) = 0;
    virtual void slotSetSuspendError() = 0;
    virtual void slotOnLoginMsgSynchronizationComplete() = 0;
    virtual void slotTaskServiceState(TovraServiceState state) = 0;
    virtual void slotFileTransferServiceState(TovraServiceState state) = 0;
    virtual void applyMessageTTLSettings() = 0;

    // Called by the front end's commands.
    virtual void slotLogout(bool isclosing, TovraLoginMode::Mode mode) = 0;
    // The end of a message the front end handed to the composer.
    virtual void slotMessageDone(MessageSendOutcome outcome) = 0;
    virtual void slotLoginDone(TovraLoginContext *ls) = 0;
    virtual void slotReloginDone(TovraLoginContext *ls) = 0;
    virtual void slotDevInfoStart() = 0;
    virtual void slotRegisterEnterprise(QString userId, QString password, QString transactionid,
        bool newUser, bool sync, bool isRekey)
        = 0;
    virtual void updateFriendFinder(bool enable) = 0;
    virtual void updateUseMacContacts(bool enable) = 0;
};
