// Written by gen_environment.py from EnvironmentMgr.table: edit the table, not this file.
// clang-format off
#include "core/api/EnvironmentMgr.h"

#include <QMutexLocker>

QString EnvironmentMgr::networkToken() const
{
    QMutexLocker lock(&m_valueMutex);
    return m_networkToken;
}

void EnvironmentMgr::setNetworkToken(const QString &value)
{
    {
        QMutexLocker lock(&m_valueMutex);
        if (m_networkToken == value)
            return;
        m_networkToken = value;
    }
    emit signalNetworkTokenChanged();
}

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
