/*
 * Installs itself as the process's current call host and turns each host call into a name and an
 * argument list for one callback. Questions about users are answered from a single record under a
 * mutex, while notices go out on the calling thread without that lock.
 */
#include "support/callpeer/PeerCallHost.h"

PeerCallHost::PeerCallHost(Notice notice)
    : m_notice(std::move(notice))
    , m_previous(CallHost::current())
{
    CallHost::install(this);
}

// Puts back the host found at construction, so nested hosts must be destroyed in reverse order.
PeerCallHost::~PeerCallHost()
{
    CallHost::install(m_previous);
}

void PeerCallHost::setSelf(const CallUserInfo &self)
{
    QMutexLocker lock(&m_mutex);
    m_self = self;
}

CallUserInfo PeerCallHost::selfUser() const
{
    QMutexLocker lock(&m_mutex);
    return m_self;
}

CallUserInfo PeerCallHost::userById(const QString &userId) const
{
    QMutexLocker lock(&m_mutex);
    // An unknown id gives a default-made record, not an error.
    return userId == m_self.userId ? m_self : CallUserInfo();
}

CallUserInfo PeerCallHost::storedUserById(const QString &userId) const
{
    // Takes no lock itself: userById() does, and QMutex isn't recursive.
    return userById(userId);
}

CallUserInfo PeerCallHost::userByName(const QString &userName) const
{
    QMutexLocker lock(&m_mutex);
    return userName == m_self.userName ? m_self : CallUserInfo();
}

QString PeerCallHost::networkId() const
{
    return QStringLiteral("callpeer");
}

QByteArray PeerCallHost::ownPicture(int) const
{
    return {};
}

void PeerCallHost::callConnectionEnded(bool connectionLost, const QString &error)
{
    m_notice(QStringLiteral("callConnectionEnded"), { connectionLost, error });
}

void PeerCallHost::callUserJoined()
{
    m_notice(QStringLiteral("callUserJoined"), {});
}

void PeerCallHost::callUserLeft()
{
    m_notice(QStringLiteral("callUserLeft"), {});
}

void PeerCallHost::updateAudioMuteState(bool mute)
{
    m_notice(QStringLiteral("updateAudioMuteState"), { mute });
}

void PeerCallHost::updateCameraMuteState(bool mute)
{
    m_notice(QStringLiteral("updateCameraMuteState"), { mute });
}

void PeerCallHost::showCallInviteNotificationToast(
    const QString &inviter, const QStringList &invitees)
{
    // CallPeerScene::notice() reads these by position, inviter first.
    m_notice(QStringLiteral("showCallInviteNotificationToast"), { inviter, invitees });
}

void PeerCallHost::acceptIncomingCall()
{
    m_notice(QStringLiteral("acceptIncomingCall"), {});
}

void PeerCallHost::declineIncomingCall()
{
    m_notice(QStringLiteral("declineIncomingCall"), {});
}
