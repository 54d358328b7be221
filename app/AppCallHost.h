#pragma once

#include "calls/CallHost.h"

#include <QObject>

// The call client's host in the program: users from the global user list and the active session's
// store, the signed-in user's picture, notices to the call-control manager through its typed
// invokers and to the front end queued on the GUI thread. Made and installed by the application
// controller; lives on the GUI thread, answers from any thread.
class AppCallHost : public QObject, public CallHost
{
    Q_OBJECT

public:
    explicit AppCallHost(QObject *parent = nullptr);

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

    // The picture as JPEG of at most maxBytes, scaled down until it fits; empty when it cannot.
    static QByteArray jpegWithin(const QImage &picture, int maxBytes);
};
