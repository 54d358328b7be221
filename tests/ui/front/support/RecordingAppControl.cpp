/*
 * Stands in for the application controller by logging calls instead of acting on them. Each action
 * passes its own method name and its arguments to record(), which appends them to one ordered list
 * and then runs the test's hook. Tests read that list directly or through count() and callsOf(),
 * which compare names exactly, so a name given to record() must stay equal to the one tests look
 * up. Enums are logged as int and object pointers as void *.
 */
#include "RecordingAppControl.h"

// Ini format in user scope keeps the values in a real file named after these two strings, not in
// the platform's native store. What one instance writes can therefore be read by the next.
RecordingAppControl::RecordingAppControl()
    : m_networkSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("TovraTest"),
        QStringLiteral("bootstrap"))
{ }

RecordingAppControl::~RecordingAppControl() = default;

// The entry goes in before the hook runs, so the hook already finds the call in the list. The hook
// runs synchronously, before the recorded method returns; a call it makes in turn is appended
// after this one.
void RecordingAppControl::record(const QString &name, const QVariantList &args)
{
    calls.append({ name, args });
    // Calling an empty std::function throws, so this test is what keeps the hook optional.
    if (onCall)
        onCall(calls.last());
}

int RecordingAppControl::count(const QString &name) const
{
    return callsOf(name).size();
}

QList<RecordingAppControl::Call> RecordingAppControl::callsOf(const QString &name) const
{
    QList<Call> found;
    for (const Call &call : calls)
        if (call.name == name)
            found.append(call);
    return found;
}

void RecordingAppControl::validateEmailContact(const QString &address)
{
    record(QStringLiteral("validateEmailContact"), { address });
}
void RecordingAppControl::validatePhoneContact(const QString &number)
{
    record(QStringLiteral("validatePhoneContact"), { number });
}
bool RecordingAppControl::updateNetwork(const QString &networkId, int networkVersion, bool reload)
{
    // The answer is true whatever the arguments are.
    record(QStringLiteral("updateNetwork"), { networkId, networkVersion, reload });
    return true;
}
void RecordingAppControl::showMessageNotification(bool given, TovraCore::TovraInbox *message)
{
    // QVariant can hold a void * without a registered type. A test reads it back with value<void
    // *>() and compares addresses; the entry does not keep the message alive.
    record(QStringLiteral("showMessageNotification"),
        { given, QVariant::fromValue(static_cast<void *>(message)) });
}
bool RecordingAppControl::sendNotNowVerification(const QString &userName)
{
    record(QStringLiteral("sendNotNowVerification"), { userName });
    return true;
}
void RecordingAppControl::slotLoginStart(QString username, QString password, QString code)
{
    record(QStringLiteral("slotLoginStart"), { username, password, code });
}
void RecordingAppControl::slotResendSelectedMessagesSlot(
    bool isRoomMsg, QString convoId, QVariant msgIds)
{
    // The ids stay one argument even when the variant holds a list, so args has three entries.
    record(QStringLiteral("slotResendSelectedMessagesSlot"), { isRoomMsg, convoId, msgIds });
}
void RecordingAppControl::slotKillSelectedMessagesSlot(
    bool isRoomMsg, QString convoId, QVariant msgIds)
{
    record(QStringLiteral("slotKillSelectedMessagesSlot"), { isRoomMsg, convoId, msgIds });
}
void RecordingAppControl::slotResetDevice()
{
    record(QStringLiteral("slotResetDevice"));
}
void RecordingAppControl::slotCheckForUpdates()
{
    record(QStringLiteral("slotCheckForUpdates"));
}
void RecordingAppControl::slotFriendFinderConfigComplete(bool findContacts)
{
    record(QStringLiteral("slotFriendFinderConfigComplete"), { findContacts });
}
void RecordingAppControl::slotChangePasswordStart(QString oldPwd, QString newPwd)
{
    record(QStringLiteral("slotChangePasswordStart"), { oldPwd, newPwd });
}
void RecordingAppControl::slotTerminateAccountStart(QString password)
{
    record(QStringLiteral("slotTerminateAccountStart"), { password });
}
void RecordingAppControl::slotSendVideoId(QString userName)
{
    record(QStringLiteral("slotSendVideoId"), { userName });
}
void RecordingAppControl::slotSwitchboardServiceState(
    TovraServiceState state, SBSessionStatus sessionStatus, QString text)
{
    record(QStringLiteral("slotSwitchboardServiceState"), { int(state), int(sessionStatus), text });
}
void RecordingAppControl::slotUserVideoUpdate(QString vinfo)
{
    record(QStringLiteral("slotUserVideoUpdate"), { vinfo });
}
void RecordingAppControl::slotAdminUserSuspend(SBSessionError code, QString reason)
{
    record(QStringLiteral("slotAdminUserSuspend"), { int(code), reason });
}
void RecordingAppControl::slotAdminDeviceSuspend()
{
    record(QStringLiteral("slotAdminDeviceSuspend"));
}
void RecordingAppControl::showTrayMsg(QString msg)
{
    record(QStringLiteral("showTrayMsg"), { msg });
}
void RecordingAppControl::slotMessageServiceState(TovraServiceState state, int reason)
{
    record(QStringLiteral("slotMessageServiceState"), { int(state), reason });
}
void RecordingAppControl::slotSetSuspendError()
{
    record(QStringLiteral("slotSetSuspendError"));
}
void RecordingAppControl::slotOnLoginMsgSynchronizationComplete()
{
    record(QStringLiteral("slotOnLoginMsgSynchronizationComplete"));
}
void RecordingAppControl::slotTaskServiceState(TovraServiceState state)
{
    record(QStringLiteral("slotTaskServiceState"), { int(state) });
}
void RecordingAppControl::slotFileTransferServiceState(TovraServiceState state)
{
    record(QStringLiteral("slotFileTransferServiceState"), { int(state) });
}
void RecordingAppControl::applyMessageTTLSettings()
{
    record(QStringLiteral("applyMessageTTLSettings"));
}
void RecordingAppControl::slotLogout(bool isclosing, TovraLoginMode::Mode mode)
{
    // Logging out leaves state as it is, so applicationState() answers the same afterwards unless
    // the test or its hook changes it.
    record(QStringLiteral("slotLogout"), { isclosing, int(mode) });
}
void RecordingAppControl::slotMessageDone(MessageSendOutcome outcome)
{
    // The outcome is flattened to two entries: the status at index 0 and the message id at index
    // 1.
    record(QStringLiteral("slotMessageDone"), { int(outcome.status), outcome.msgId });
}
void RecordingAppControl::slotLoginDone(TovraLoginContext *ls)
{
    record(QStringLiteral("slotLoginDone"), { QVariant::fromValue(static_cast<void *>(ls)) });
}
void RecordingAppControl::slotReloginDone(TovraLoginContext *ls)
{
    record(QStringLiteral("slotReloginDone"), { QVariant::fromValue(static_cast<void *>(ls)) });
}
void RecordingAppControl::slotDevInfoStart()
{
    record(QStringLiteral("slotDevInfoStart"));
}
void RecordingAppControl::slotRegisterEnterprise(
    QString userId, QString password, QString transactionid, bool newUser, bool sync, bool isRekey)
{
    // The three flags sit at indexes 3, 4 and 5: with true, false, true passed for them,
    // args.at(4) is false.
    record(QStringLiteral("slotRegisterEnterprise"),
        { userId, password, transactionid, newUser, sync, isRekey });
}
void RecordingAppControl::updateFriendFinder(bool enable)
{
    record(QStringLiteral("updateFriendFinder"), { enable });
}
void RecordingAppControl::updateUseMacContacts(bool enable)
{
    record(QStringLiteral("updateUseMacContacts"), { enable });
}
