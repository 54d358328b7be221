// Written by gen_environment.py from EnvironmentMgr.table: edit the table, not this file.
// clang-format off
#include "core/api/EnvironmentMgr.h"

#include <QJsonObject>
#include <QMutexLocker>

// Returns a copy made while the lock is still held: the return value is built before the locker is
// destroyed, so a writer on another thread cannot change the string halfway through the read.
QString EnvironmentMgr::networkToken() const
{
    QMutexLocker lock(&m_valueMutex);
    return m_networkToken;
}

// Compares and stores in one locked step, so two threads setting the token cannot interleave
// between the test and the assignment. The signal follows only when the text differed.
void EnvironmentMgr::setNetworkToken(const QString &value)
{
    {
        // The inner braces end the lock before the signal is emitted. QMutex is not recursive by
        // default, so a directly connected slot that calls networkToken() would deadlock if the
        // lock were still held.
        QMutexLocker lock(&m_valueMutex);
        // Qt treats a null and an empty QString as equal, so replacing one with the other returns
        // here without a signal.
        if (m_networkToken == value)
            return;
        m_networkToken = value;
    }
    emit signalNetworkTokenChanged();
}

// The flag is atomic, so this and the other setters built on setFlag do not take m_valueMutex
// here. Setting true on a false flag emits the signal; setting true again is silent.
void EnvironmentMgr::setCanStart11Call(bool value)
{
    setFlag(m_canStart11Call, value, &EnvironmentMgr::signalCanStart11CallChanged);
}

void EnvironmentMgr::setCanStartGroupCall(bool value)
{
    setFlag(m_canStartGroupCall, value, &EnvironmentMgr::signalCanStartGroupCallChanged);
}

void EnvironmentMgr::setCanStartRoomCall(bool value)
{
    setFlag(m_canStartRoomCall, value, &EnvironmentMgr::signalCanStartRoomCallChanged);
}

void EnvironmentMgr::setCanAddtoCall(bool value)
{
    // The signal is spelled with a capital "To", unlike the setter and the member; the property's
    // NOTIFY entry uses the same spelling.
    setFlag(m_canAddtoCall, value, &EnvironmentMgr::signalCanAddToCallChanged);
}

void EnvironmentMgr::setCanStartScreenShare(bool value)
{
    setFlag(m_canStartScreenShare, value, &EnvironmentMgr::signalCanStartScreenShareChanged);
}

void EnvironmentMgr::setCanVideoCall(bool value)
{
    setFlag(m_canVideoCall, value, &EnvironmentMgr::signalCanVideoCallChanged);
}

// The member initialiser is true, unlike that of the calling flags. applyTableSettings and
// writeTableSettings have no key for this value, so they neither change nor record it.
void EnvironmentMgr::setBlockedUserSupported(bool value)
{
    setFlag(m_blockedUserSupported, value, &EnvironmentMgr::signalBlockedUserSupportedChanged);
}

void EnvironmentMgr::setCanChangePassword(bool value)
{
    setFlag(m_canChangePassword, value, &EnvironmentMgr::onCanChangePasswordChanged);
}

void EnvironmentMgr::setCanResetPassword(bool value)
{
    setFlag(m_canResetPassword, value, &EnvironmentMgr::signalCanResetPasswordChanged);
}

void EnvironmentMgr::setCanAddContact(bool value)
{
    setFlag(m_canAddContact, value, &EnvironmentMgr::onCanAddContactChanged);
}

void EnvironmentMgr::setRequireTransitiveTrust(bool value)
{
    setFlag(m_requireTransitiveTrust, value, &EnvironmentMgr::onRequireTransitiveTrustChanged);
}

void EnvironmentMgr::setOnlyShowInNetwork(bool value)
{
    setFlag(m_onlyShowInNetwork, value, &EnvironmentMgr::signalOnlyShowInNetworkChanged);
}

void EnvironmentMgr::setGroupConvoSupported(bool value)
{
    setFlag(m_groupConvoSupported, value, &EnvironmentMgr::signalGroupConvoSupportedChanged);
}

void EnvironmentMgr::setDeleteRecallMsgSupported(bool value)
{
    setFlag(m_deleteRecallMsgSupported, value, &EnvironmentMgr::signalDeleteRecallMsgSupportedChanged);
}

// Passes the value on without consulting m_roomsEnabled, so a caller changing both must mind the
// order: a permission granted after rooms are turned off is stored as given.
void EnvironmentMgr::setCanCreateRoom(bool value)
{
    setFlag(m_canCreateRoom, value, &EnvironmentMgr::signalCanCreateRoomChanged);
}

void EnvironmentMgr::setAlwaysReauthenticate(bool value)
{
    setFlag(m_alwaysReauthenticate, value, &EnvironmentMgr::signalAlwaysReauthenticateChanged);
}

QString EnvironmentMgr::userNameRules() const
{
    QMutexLocker lock(&m_valueMutex);
    return m_userNameRules;
}

void EnvironmentMgr::setUserNameRules(const QString &value)
{
    {
        QMutexLocker lock(&m_valueMutex);
        if (m_userNameRules == value)
            return;
        m_userNameRules = value;
    }
    emit signalUserNameRulesChanged();
}

void EnvironmentMgr::setCanLeaveNetwork(bool value)
{
    setFlag(m_canLeaveNetwork, value, &EnvironmentMgr::onCanLeaveNetworkChanged);
}

void EnvironmentMgr::setLegacyDownload(bool value)
{
    setFlag(m_legacyDownload, value, &EnvironmentMgr::onLegacyDownloadChanged);
}

void EnvironmentMgr::setEnableCleanAttachments(bool value)
{
    setFlag(m_enableCleanAttachments, value, &EnvironmentMgr::onEnableCleanAttachmentsChanged);
}

QString EnvironmentMgr::filesBlackList() const
{
    QMutexLocker lock(&m_valueMutex);
    return m_filesBlackList;
}

// The comparison is case-sensitive and covers the whole text, so going from "exe,bat" to "EXE,bat"
// is stored and signalled, although matching a file type ignores case.
void EnvironmentMgr::setFilesBlackList(const QString &value)
{
    {
        QMutexLocker lock(&m_valueMutex);
        if (m_filesBlackList == value)
            return;
        m_filesBlackList = value;
    }
    emit onFilesBlackListChanged();
}

// Only a JSON true gives true. The number 1, the string "true", null and a missing value all give
// false, so a malformed permission is read as not granted.
bool EnvironmentMgr::settingFlag(const QJsonValue &value)
{
    return value.isBool() && value.toBool();
}

// Works as a partial update: an absent key keeps the current value, while a key that is present
// but not a boolean turns its flag off. An empty object changes nothing, whereas {"canAddContact":
// 1} sets that flag to false. Setters run one after another, so a directly connected slot can see
// some values new and later ones still old.
void EnvironmentMgr::applyTableSettings(const QJsonObject &settings)
{
    if (settings.contains(QStringLiteral("CALLING"))) {
        // toObject() gives an empty object when the value is not an object, so a malformed CALLING
        // leaves all six flags alone. With {"canVideoCall": true} inside, only that flag is set
        // and the other five stay.
        const QJsonObject calling = settings.value(QStringLiteral("CALLING")).toObject();
        if (calling.contains(QStringLiteral("canStart11Call")))
            setCanStart11Call(settingFlag(calling.value(QStringLiteral("canStart11Call"))));
        if (calling.contains(QStringLiteral("canStartGroupCall")))
            setCanStartGroupCall(settingFlag(calling.value(QStringLiteral("canStartGroupCall"))));
        if (calling.contains(QStringLiteral("canStartRoomCall")))
            setCanStartRoomCall(settingFlag(calling.value(QStringLiteral("canStartRoomCall"))));
        if (calling.contains(QStringLiteral("canAddtoCall")))
            setCanAddtoCall(settingFlag(calling.value(QStringLiteral("canAddtoCall"))));
        if (calling.contains(QStringLiteral("canStartScreenShare")))
            setCanStartScreenShare(settingFlag(calling.value(QStringLiteral("canStartScreenShare"))));
        if (calling.contains(QStringLiteral("canVideoCall")))
            setCanVideoCall(settingFlag(calling.value(QStringLiteral("canVideoCall"))));
    }
    if (settings.contains(QStringLiteral("canChangePassword")))
        setCanChangePassword(settingFlag(settings.value(QStringLiteral("canChangePassword"))));
    if (settings.contains(QStringLiteral("canResetPassword")))
        setCanResetPassword(settingFlag(settings.value(QStringLiteral("canResetPassword"))));
    if (settings.contains(QStringLiteral("canAddContact")))
        setCanAddContact(settingFlag(settings.value(QStringLiteral("canAddContact"))));
    if (settings.contains(QStringLiteral("requireTransitiveTrust")))
        setRequireTransitiveTrust(settingFlag(settings.value(QStringLiteral("requireTransitiveTrust"))));
    if (settings.contains(QStringLiteral("onlyShowInNetwork")))
        setOnlyShowInNetwork(settingFlag(settings.value(QStringLiteral("onlyShowInNetwork"))));
    if (settings.contains(QStringLiteral("canCreateRoom")))
        setCanCreateRoom(settingFlag(settings.value(QStringLiteral("canCreateRoom"))));
    if (settings.contains(QStringLiteral("alwaysReauthenticate")))
        setAlwaysReauthenticate(settingFlag(settings.value(QStringLiteral("alwaysReauthenticate"))));
    // toString() gives an empty text for anything but a string, so a null here clears the rules,
    // while leaving the key out keeps them.
    if (settings.contains(QStringLiteral("userNameRules")))
        setUserNameRules(settings.value(QStringLiteral("userNameRules")).toString());
    if (settings.contains(QStringLiteral("canLeaveNetwork")))
        setCanLeaveNetwork(settingFlag(settings.value(QStringLiteral("canLeaveNetwork"))));
    if (settings.contains(QStringLiteral("legacyDownload")))
        setLegacyDownload(settingFlag(settings.value(QStringLiteral("legacyDownload"))));
}

// Adds to the caller's object: keys of the same name are replaced and others survive. Flags are
// loaded one by one, so a change from another thread during the call can leave a mix of old and
// new values.
void EnvironmentMgr::writeTableSettings(QJsonObject *settings) const
{
    QJsonObject calling;
    // The explicit bool is needed: going from std::atomic<bool> to QJsonValue would take two
    // user-defined conversions, which C++ does not chain implicitly.
    calling.insert(QStringLiteral("canStart11Call"), bool(m_canStart11Call));
    calling.insert(QStringLiteral("canStartGroupCall"), bool(m_canStartGroupCall));
    calling.insert(QStringLiteral("canStartRoomCall"), bool(m_canStartRoomCall));
    calling.insert(QStringLiteral("canAddtoCall"), bool(m_canAddtoCall));
    calling.insert(QStringLiteral("canStartScreenShare"), bool(m_canStartScreenShare));
    calling.insert(QStringLiteral("canVideoCall"), bool(m_canVideoCall));
    settings->insert(QStringLiteral("canChangePassword"), bool(m_canChangePassword));
    settings->insert(QStringLiteral("canResetPassword"), bool(m_canResetPassword));
    settings->insert(QStringLiteral("canAddContact"), bool(m_canAddContact));
    settings->insert(QStringLiteral("onlyShowInNetwork"), bool(m_onlyShowInNetwork));
    settings->insert(QStringLiteral("canCreateRoom"), bool(m_canCreateRoom));
    settings->insert(QStringLiteral("alwaysReauthenticate"), bool(m_alwaysReauthenticate));
    // The getter takes m_valueMutex, so this method must not be called with that mutex already
    // held.
    settings->insert(QStringLiteral("userNameRules"), userNameRules());
    settings->insert(QStringLiteral("canLeaveNetwork"), bool(m_canLeaveNetwork));
    settings->insert(QStringLiteral("legacyDownload"), bool(m_legacyDownload));
    // insert() stores the object as it is now, so this has to follow the six calling entries. It
    // replaces an existing CALLING as a whole and does not merge into it.
    settings->insert(QStringLiteral("CALLING"), calling);
}
