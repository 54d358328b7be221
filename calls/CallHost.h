#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// One user as the call client sees it. Within the call client a participant's id is the user name;
// userId is the clear-text id the relay and the core library use.
struct CallUserInfo
{
    QString userId;
    QString userName;
    // Empty when the user has none: never falls back to the user name.
    QString displayName;

    bool isValid() const { return !userName.isEmpty(); }
};

// What the call client needs from the layers above it: the signed-in user and the users it knows,
// the active session's network id, the user's own picture, and the notices that go to call control
// and to the front end. The application controller installs its implementation once at start-up
// on the GUI thread; tests install a fake.
//
// Called from any thread (the session loop, the network poller, the library's media threads and
// the GUI thread), so every method must be callable from any thread. The notices are posted to
// their receivers (call control through its manager's typed invokers, the front end through queued
// invocations) and return at once: the call client never waits for the GUI thread. Without a host
// the call client behaves as with nobody signed in: no users, no picture, notices dropped.
class CallHost
{
public:
    virtual ~CallHost() = default;

    // Installs the host (null removes it). The host must outlive every call client call.
    static void install(CallHost *host);
    static CallHost *current();

    // ---- Users and session ----
    // The signed-in user; invalid when nobody is signed in.
    virtual CallUserInfo selfUser() const = 0;
    // A user the client knows (the global user list) by clear-text id; invalid when unknown.
    virtual CallUserInfo userById(const QString &userId) const = 0;
    // A user record of the active session's store by clear-text id, also one the user list does
    // not hold; invalid when the store has none or no session is active.
    virtual CallUserInfo storedUserById(const QString &userId) const = 0;
    // The user whose user name equals userName in the front end's user list; invalid when none.
    virtual CallUserInfo userByName(const QString &userName) const = 0;
    // The active session's network id; empty without one.
    virtual QString networkId() const = 0;
    // The signed-in user's stored picture as JPEG, at most maxBytes long (scaled down when
    // larger); empty when there is none.
    virtual QByteArray ownPicture(int maxBytes) const = 0;

    // ---- Call control ----
    // The relay connection ended (connectionLost true) or the relay ended the call (false).
    virtual void callConnectionEnded(bool connectionLost, const QString &error) = 0;
    virtual void callUserJoined() = 0;
    virtual void callUserLeft() = 0;

    // ---- Front end ----
    // The call window's microphone and camera buttons (after a hold ends).
    virtual void updateAudioMuteState(bool mute) = 0;
    virtual void updateCameraMuteState(bool mute) = 0;
    // Someone added people to the running call.
    virtual void showCallInviteNotificationToast(
        const QString &inviter, const QStringList &invitees)
        = 0;
    // The user answered or refused the ringing call (stops the ring tone first).
    virtual void acceptIncomingCall() = 0;
    virtual void declineIncomingCall() = 0;
};

inline CallHost *callHost()
{
    return CallHost::current();
}
