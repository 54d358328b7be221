/*
 * Declares a controller double that tests can use where the front end expects the real one.
 * Overridden actions append to calls, while the state and settings getters answer from members and
 * leave no entry. A test sets state or onCall first, runs the code, then inspects calls. The
 * settings objects are members of the double, so the pointers it returns are valid only while it
 * lives.
 */
#pragma once

#include "core/runtime/TovraSettings.h"
#include "ui/front/TovraAppControl.h"

#include <QList>
#include <QSettings>
#include <QVariantList>

#include <functional>

// The application controller as the front end sees it, recording every call in order (name and
// arguments). Hooks let a test look around at the moment of a call.
class RecordingAppControl : public TovraAppControl
{
    Q_OBJECT

public:
    // The name is the bare method name without a signature. The arguments keep parameter order,
    // and the list is empty for a method without parameters.
    struct Call
    {
        QString name;
        QVariantList args;
    };

    RecordingAppControl();
    ~RecordingAppControl() override;

    QList<Call> calls;
    // Runs inside every recorded call, after it was recorded.
    std::function<void(const Call &)> onCall;
    // A test assigns another value to make applicationState() report it; recording a call does not
    // alter it.
    int state = 7; // STARTED

    int count(const QString &name) const;
    // Returns copies in call order, so the result stays unchanged when further calls are recorded.
    QList<Call> callsOf(const QString &name) const;

    int applicationState() const override { return state; }
    TovraSettings *coreSettings() override { return &m_settings; }
    // Hands out a member, so the caller must not delete it.
    QSettings *networkSettings() override { return &m_networkSettings; }
    void validateEmailContact(const QString &address) override;
    void validatePhoneContact(const QString &number) override;
    bool updateNetwork(const QString &networkId, int networkVersion, bool reload) override;
    void showMessageNotification(bool given, TovraCore::TovraInbox *message) override;
    bool sendNotNowVerification(const QString &userName) override;

public slots:
    void slotLoginStart(QString username, QString password, QString code) override;
    void slotResendSelectedMessagesSlot(bool isRoomMsg, QString convoId, QVariant msgIds) override;
    void slotKillSelectedMessagesSlot(bool isRoomMsg, QString convoId, QVariant msgIds) override;
    void slotResetDevice() override;
    void slotCheckForUpdates() override;
    void slotFriendFinderConfigComplete(bool findContacts) override;
    void slotChangePasswordStart(QString oldPwd, QString newPwd) override;
    void slotTerminateAccountStart(QString password) override;
    void slotSendVideoId(QString userName) override;
    void slotSwitchboardServiceState(
        TovraServiceState state, SBSessionStatus sessionStatus, QString text) override;
    void slotUserVideoUpdate(QString vinfo) override;
    void slotAdminUserSuspend(SBSessionError code, QString reason) override;
    void slotAdminDeviceSuspend() override;
    void showTrayMsg(QString msg) override;
    void slotMessageServiceState(TovraServiceState state, int reason) override;
    void slotSetSuspendError() override;
    void slotOnLoginMsgSynchronizationComplete() override;
    void slotTaskServiceState(TovraServiceState state) override;
    void slotFileTransferServiceState(TovraServiceState state) override;
    void applyMessageTTLSettings() override;
    void slotLogout(bool isclosing, TovraLoginMode::Mode mode) override;
    void slotMessageDone(MessageSendOutcome outcome) override;
    void slotLoginDone(TovraLoginContext *ls) override;
    void slotReloginDone(TovraLoginContext *ls) override;
    void slotDevInfoStart() override;
    void slotRegisterEnterprise(QString userId, QString password, QString transactionid,
        bool newUser, bool sync, bool isRekey) override;
    void updateFriendFinder(bool enable) override;
    void updateUseMacContacts(bool enable) override;

private:
    // Shared by the recording overrides; the default empty list serves those without parameters.
    void record(const QString &name, const QVariantList &args = {});

    TovraSettings m_settings;
    QSettings m_networkSettings;
};
