#pragma once
// The call host of a callpeer: the signed-in user the start command names, nobody else known, no
// picture, and every notice handed on as it comes (from any thread) to the notice function.

#include "calls/CallHost.h"

#include <QMutex>
#include <QVariantList>

#include <functional>

class PeerCallHost : public CallHost
{
public:
    // notice: the host function's name and its arguments; called on the notifying thread.
    using Notice = std::function<void(const QString &name, const QVariantList &args)>;

    explicit PeerCallHost(Notice notice);
    ~PeerCallHost() override;
    PeerCallHost(const PeerCallHost &) = delete;
    PeerCallHost &operator=(const PeerCallHost &) = delete;

    void setSelf(const CallUserInfo &self);

    CallUserInfo selfUser() const override;
    CallUserInfo userById(const QString &userId) const override;
    CallUserInfo storedUserById(const QString &userId) const override;
    CallUserInfo userByName(const QString &userName) const override;
    QString networkId() const override;
    QByteArray ownPicture(int maxBytes) const override;
    void callConnectionEnded(bool connectionLost, const QString &error) override;
    void callUserJoined() override;
    void callUserLeft() override;
    void updateAudioMuteState(bool mute) override;
    void updateCameraMuteState(bool mute) override;
    void showCallInviteNotificationToast(
        const QString &inviter, const QStringList &invitees) override;
    void acceptIncomingCall() override;
    void declineIncomingCall() override;

private:
    Notice m_notice;
    CallHost *m_previous;
    mutable QMutex m_mutex;
    CallUserInfo m_self;
};
