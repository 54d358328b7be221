#pragma once
// The people of one call session, for its signalling client: the relay's user status batches
// (joining, leaving, sharing, hold), the local user's screen-share negotiation, hold and the
// add-to-call notifications both ways. Owned by the session's ConnectionManager, whose lock it
// shares (the negotiation sends while holding it, and the manager's media side runs the capture
// switch under it). Called from the network poller thread, the session loop thread and the GUI
// thread.

#include "platform/kalo/Kalo.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>

class CallbackManager;
class ConnectionManager;

namespace Proto {
class AddToCallNotification;
class ScreenSharingResponse;
class UserList;
} // namespace Proto

class CallParticipants
{
public:
    // The local screen-sharing negotiation.
    enum ScreenShareState { Blocked = 0, Idle = 1, Requested = 2, Sharing = 3 };

    // Neither is owned; both outlive the participants. lock: the manager's (recursive).
    CallParticipants(ConnectionManager &manager, CallbackManager *callbackManager, KaloLock *lock);
    CallParticipants(const CallParticipants &) = delete;
    CallParticipants &operator=(const CallParticipants &) = delete;

    void ProcessUserStatus(const Proto::UserList &list);
    void ProcessScreenShareResponse(const Proto::ScreenSharingResponse &response);
    void ProcessAddToCallNotification(const Proto::AddToCallNotification &notification);

    void ScreenSharing(bool on, bool videoMuted, int screenId, bool isWindow);
    void SendUserOnHold(bool onHold);
    void SendAddToCallNotification(const QStringList &userNames);
    void SendScreenShareRequest(uint32_t width, uint32_t height);
    void SendScreenShareFinished(bool done);

    // The call window's indicators of the local user's and another participant's sharing.
    static void LocalShare(bool on);
    static void RemoteShare(bool on);
    // The name of a user the program knows (user list, else the session's store); empty if none.
    static QString KnownUserName(const QString &userId);

    ScreenShareState screenShareState();

private:
    void ReconcileScreenShare();
    // The name a participant is shown under: as they joined, else as we know them.
    QString ParticipantName(const QString &userId);

    ConnectionManager &m_manager;
    CallbackManager *m_callbackManager;
    KaloLock *m_lock;
    // Guarded by m_lock.
    int m_screenShareState = Idle;
    std::map<QString, bool> m_screenSharers; // by user id: whether they share
    bool m_videoMutedForShare = false;
    int m_sharedScreenId = 0;
    bool m_shareIsWindow = false;
    // The participants in the call by user id, with the name they are shown under (a decoded
    // name stays here, never on a user record).
    std::map<QString, QString> m_participants;
};
