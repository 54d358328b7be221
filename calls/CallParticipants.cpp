/*
 * Turns the relay's user records into call tiles, sharer marks and hold states, and runs the local
 * screen-share negotiation as a small state machine. Participants and sharers are keyed by user
 * id, while the window side is addressed by name, so names are kept unique. A status batch updates
 * the maps first and then reconciles the share state once. A local share goes from Idle to
 * Requested when asked for, to Sharing when accepted, and back to Idle when finished; another
 * person's sharing moves Idle to Blocked. The maps and the state are touched under the shared
 * recursive lock, which nested calls take again.
 */
#include "calls/CallParticipants.h"

#include "calls/CallHost.h"
#include "calls/CallWindowScene.h"
#include "calls/CallbackManager.h"
#include "calls/ConnectionManager.h"
#include "calls/KaloLockHolder.h"
#include "proto/protocol.pb.h"

#include <QDebug>

namespace {

// Sent as both width and height of a share request.
constexpr uint32_t kShareRequestSize = 360;

const char *actionName(int action)
{
    switch (action) {
    case Proto::UserStatus::JOIN:
        return "JOIN";
    case Proto::UserStatus::LEAVE:
        return "LEAVE";
    case Proto::UserStatus::CAPS:
        return "CAPS";
    case Proto::UserStatus::STATUS:
        return "STATUS";
    default:
        return "";
    }
}

} // namespace

CallParticipants::CallParticipants(
    ConnectionManager &manager, CallbackManager *callbackManager, KaloLock *lock)
    : m_manager(manager)
    , m_callbackManager(callbackManager)
    , m_lock(lock)
{ }

void CallParticipants::LocalShare(bool on)
{
    qDebug() << (on ? "VV_UI_SCREEN_SHARE: ON" : "VV_UI_SCREEN_SHARE: OFF");
    CallbackManager::invokeOnCallWindow(CallWindowScene::fn::setScreenShareState, { on });
}

void CallParticipants::RemoteShare(bool on)
{
    qDebug() << (on ? "VV_UI_REMOTE_SCREEN_SHARE: ON" : "VV_UI_REMOTE_SCREEN_SHARE: OFF");
    CallbackManager::invokeOnCallWindow(CallWindowScene::fn::setRemoteScreenShareState, { on });
}

// The joined name wins, because the tile was created under it. The lock is released before the
// host is asked, so the fallback lookup does not run under this function's hold.
QString CallParticipants::ParticipantName(const QString &userId)
{
    {
        KaloLockHolder hold(m_lock);
        const auto it = m_participants.find(userId);
        if (it != m_participants.end())
            return it->second;
    }
    return KnownUserName(userId);
}

QString CallParticipants::KnownUserName(const QString &userId)
{
    CallHost *host = callHost();
    if (!host || userId.isEmpty())
        return {};
    // The user list has priority; the session store is asked only when the list has no valid
    // entry. An unknown user yields an empty name, which callers treat as unrecognised.
    const CallUserInfo listed = host->userById(userId);
    return listed.isValid() ? listed.userName : host->storedUserById(userId).userName;
}

void CallParticipants::ProcessUserStatus(const Proto::UserList &list)
{
    // Collects over the whole batch whether a sharer entry was touched, so three joins in one list
    // lead to one reconciliation after the loop, not three.
    bool changed = false;
    CallHost *host = callHost();
    const QString self = host ? host->selfUser().userId : QString();
    for (const Proto::UserStatus &status : list.sessions()) {
        if (!status.has_action() || !status.has_userid())
            continue;
        const QString userId = QString::fromStdString(status.userid());
        qDebug().noquote() << QStringLiteral(
            "[IN] VV_PIPIT_USER_STATUS: action: %1; userid: %2; name: %3; info: %4; role: %5; "
            "num_devices: %6; screenshared: %7; onhold: %8")
                                  .arg(QLatin1String(actionName(status.action())), userId,
                                      QString::fromStdString(status.name()),
                                      QString::fromStdString(status.info()))
                                  .arg(status.role())
                                  .arg(status.num_devices())
                                  .arg(int(status.screenshared()))
                                  .arg(int(status.onhold()));
        const int action = status.action();
        if (action == Proto::UserStatus::JOIN || action == Proto::UserStatus::LEAVE) {
            // Our own joining and leaving make no tile. Our own STATUS records are still processed
            // below, since ReconcileScreenShare looks for our id among the sharers.
            if (userId == self)
                continue;
            const QString known = KnownUserName(userId);
            if (action == Proto::UserStatus::LEAVE) {
                // Declared outside the locked block so that the name survives the erase and the
                // window and host calls run after the lock is released.
                QString name;
                {
                    KaloLockHolder hold(m_lock);
                    const auto it = m_participants.find(userId);
                    if (it != m_participants.end()) {
                        name = it->second;
                        m_participants.erase(it);
                    }
                    // The erase stands on the left of the or: with the operands swapped, a batch
                    // that already had a change would skip it and leave a departed user recorded
                    // as sharing.
                    changed = m_screenSharers.erase(userId) > 0 || changed;
                }
                // Covers a leave for someone whose join was not recorded here; without any name
                // there is no tile to address.
                if (name.isEmpty())
                    name = known;
                if (name.isEmpty())
                    continue;
                m_callbackManager->removeVideoTile(name);
                if (host)
                    host->callUserLeft();
                m_callbackManager->removeUserHoldState(name);
                continue;
            }
            // Stays empty when the field is absent or cannot be decoded, so an undecodable name
            // counts as no name rather than as a differing one.
            const QString decoded = status.has_encryptedusername()
                ? QString::fromUtf8(m_callbackManager->decodeContactData(
                    QByteArray::fromStdString(status.encryptedusername())))
                : QString();
            // A known participant is shown under the name we keep for them; a name the relay's
            // record claims otherwise is not taken.
            if (!known.isEmpty() && !decoded.isEmpty() && decoded != known) {
                qDebug().noquote() << "ConnectionManager::ProcessUserStatus: name differs from "
                                      "the known user's, skipped: "
                                   << userId;
                continue;
            }
            // With "ann" known and nothing decoded the result is "ann"; with nobody known and
            // "bob" decoded it is "bob"; with neither the record is dropped.
            const QString name = known.isEmpty() ? decoded : known;
            if (name.isEmpty())
                continue;
            const bool sharing = status.has_screenshared() && status.screenshared();
            {
                KaloLockHolder hold(m_lock);
                // Tiles, sharer marks and hold states are addressed by name, so two ids under one
                // name would act on each other's tile. The same id joining again is allowed and
                // overwrites its entries. Search and insertion share one hold, so no other thread
                // can add the name in between.
                bool repeated = false;
                for (const auto &entry : m_participants)
                    repeated = repeated || (entry.first != userId && entry.second == name);
                if (repeated) {
                    qDebug().noquote() << "ConnectionManager::ProcessUserStatus: name of another "
                                          "participant, skipped: "
                                       << userId;
                    continue;
                }
                m_participants[userId] = name;
                m_screenSharers[userId] = sharing;
                changed = true;
            }
            // The tile is created first; the sharer and hold calls below refer to the participant
            // by the same name.
            m_callbackManager->createCallTile(name);
            if (host)
                host->callUserJoined();
            if (sharing)
                m_callbackManager->setScreenSharer(name);
            m_callbackManager->addUserHoldState(name, status.has_onhold() && status.onhold());
        } else if (action == Proto::UserStatus::STATUS) {
            const QString name = ParticipantName(userId);
            // An absent field means no news: a status that carries only the hold flag leaves the
            // recorded sharing as it was. The flag is stored even when the name is empty, because
            // reconciling needs only the id.
            if (status.has_screenshared()) {
                {
                    KaloLockHolder hold(m_lock);
                    m_screenSharers[userId] = status.screenshared();
                    changed = true;
                }
                if (status.screenshared() && !name.isEmpty())
                    m_callbackManager->setScreenSharer(name);
            }
            if (status.has_onhold() && !name.isEmpty()) {
                m_callbackManager->updateUserHoldState(name, status.onhold());
                m_callbackManager->setUserOnHold(name, status.onhold());
            }
        }
    }
    if (changed)
        ReconcileScreenShare();
}

void CallParticipants::ReconcileScreenShare()
{
    // Held for the whole pass, so the state cannot change between reading the sharers and acting
    // on them. SendScreenShareFinished takes the same lock again, which works because it is
    // recursive.
    KaloLockHolder hold(m_lock);
    const QString self = m_manager.LocalUserId();
    // Means that nobody else is sharing; our own entry does not clear it.
    bool free = true;
    for (const auto &entry : m_screenSharers) {
        if (!entry.second)
            continue;
        if (entry.first == self) {
            // The relay has us sharing while we do not think so: tell it we are not.
            if (m_screenShareState == Blocked || m_screenShareState == Idle)
                SendScreenShareFinished(false);
            continue;
        }
        free = false;
        break;
    }
    // If A starts sharing while we are Idle, free is false and the state becomes Blocked; when A
    // leaves, the next pass finds free true and returns to Idle. Requested and Sharing are left
    // alone here: only the relay's answer or a finish moves them on.
    if (m_screenShareState == Blocked && free)
        m_screenShareState = Idle;
    else if (m_screenShareState == Idle && !free)
        m_screenShareState = Blocked;
    if (m_screenShareState == Blocked) {
        RemoteShare(true);
    } else {
        m_callbackManager->clearActiveSpeakerVideo();
        RemoteShare(false);
        m_callbackManager->setScreenSharer(QString());
    }
}

void CallParticipants::ScreenSharing(bool on, bool videoMuted, int screenId, bool isWindow)
{
    KaloLockHolder hold(m_lock);
    // The screen, the window flag and the video mute are remembered, because capture starts only
    // once the relay accepts, in ProcessScreenShareResponse.
    if (on && m_screenShareState == Idle) {
        m_videoMutedForShare = videoMuted;
        m_sharedScreenId = screenId;
        m_shareIsWindow = isWindow;
        // The request goes out before the state changes, but the lock is held across both, so an
        // answer arriving on another thread waits and then finds Requested.
        SendScreenShareRequest(kShareRequestSize, kShareRequestSize);
        m_screenShareState = Requested;
    } else if (m_screenShareState == Sharing) {
        // Capture stops before the relay is told. The mute flag is passed on before it is reset,
        // and SendScreenShareFinished then does the step from Sharing to Idle.
        m_manager.StopScreenCapture(m_videoMutedForShare);
        m_videoMutedForShare = false;
        SendScreenShareFinished(true);
    }
}

void CallParticipants::ProcessScreenShareResponse(const Proto::ScreenSharingResponse &response)
{
    // The state test and the change under one hold: a second answer cannot slip in between.
    KaloLockHolder hold(m_lock);
    if (m_screenShareState != Requested) {
        qDebug() << "[IN] VV_PIPIT_SCREEN_SHARE_RESPONSE: error: UNEXPECTED_STATE";
        return;
    }
    if (response.answer() == Proto::ScreenSharingResponse::ACCEPTED) {
        qDebug() << "[IN] VV_PIPIT_SCREEN_SHARE_RESPONSE: answer: ACCEPTED";
        // Set before the capture starts, since SendScreenShareFinished returns to Idle only from
        // Sharing.
        m_screenShareState = Sharing;
        LocalShare(true);
        m_manager.StartScreenCapture(m_sharedScreenId, m_shareIsWindow, m_videoMutedForShare);
    } else if (response.answer() == Proto::ScreenSharingResponse::REJECTED) {
        // A refusal blocks further requests until a later reconciliation finds nobody else sharing
        // and returns to Idle.
        m_screenShareState = Blocked;
        qDebug().noquote() << "[IN] VV_PIPIT_SCREEN_SHARE_RESPONSE: answer: REJECTED; error:"
                           << QString::fromStdString(response.error());
    }
}

void CallParticipants::SendScreenShareRequest(uint32_t width, uint32_t height)
{
    Proto::ScreenSharingRequest request;
    request.set_width(width);
    request.set_height(height);
    qDebug() << "[OUT] VV_PIPIT_SCREEN_SHARE_REQUEST: width:" << width << "; height:" << height;
    m_manager.SendMessage(Proto::SCREEN_SHARE_REQUEST, request);
}

void CallParticipants::SendScreenShareFinished(bool done)
{
    Proto::ScreenSharingFinished finished;
    finished.set_answer(
        done ? Proto::ScreenSharingFinished::DONE : Proto::ScreenSharingFinished::FAILURE);
    qDebug() << "[OUT] VV_PIPIT_SCREEN_SHARE_FINISHED: answer:" << (done ? "DONE" : "FAILURE");
    m_manager.SendMessage(Proto::SCREEN_SHARE_FINISHED, finished);
    KaloLockHolder hold(m_lock);
    // Reached from reconciliation the state is Blocked or Idle, so only the message goes out; when
    // a running share ends, the state and the window's indicator are reset as well.
    if (m_screenShareState == Sharing) {
        m_screenShareState = Idle;
        LocalShare(false);
    }
}

CallParticipants::ScreenShareState CallParticipants::screenShareState()
{
    KaloLockHolder hold(m_lock);
    return ScreenShareState(m_screenShareState);
}

void CallParticipants::SendUserOnHold(bool onHold)
{
    Proto::UserOnHold hold;
    hold.set_onhold(onHold);
    qDebug() << "[OUT] VV_PIPIT_USER_ON_HOLD: onHold:" << onHold;
    m_manager.SendMessage(Proto::USER_ON_HOLD, hold);
}

void CallParticipants::SendAddToCallNotification(const QStringList &userNames)
{
    Proto::AddToCallNotification notification;
    const QString userId = m_manager.LocalUserId();
    notification.set_inviteruserid(userId.toStdString());
    // Holds only the names that were encoded, so the log line matches what the message carries.
    QStringList sent;
    for (const QString &name : userNames) {
        const QByteArray encoded = m_callbackManager->encodeContactData(name.toUtf8());
        // An empty entry would be read as a nameless invitee.
        if (encoded.isEmpty())
            continue;
        notification.add_encryptedinviteeusernames(encoded.toStdString());
        sent << name;
    }
    qDebug().noquote() << "[OUT] VV_PIPIT_ADD_TO_CALL_NOTIFICATION: inviter:" << userId
                       << "; invitees:"
                       << QStringLiteral("(%1)").arg(sent.join(QStringLiteral(", ")));
    m_manager.SendMessage(Proto::ADD_TO_CALL_NOTIFICATION, notification);
}

void CallParticipants::ProcessAddToCallNotification(
    const Proto::AddToCallNotification &notification)
{
    qDebug() << "ConnectionManager::ProcessAddToCallNotification";
    const QString inviterId = QString::fromStdString(notification.inviteruserid());
    // The inviter is looked up among the users the host knows, not among the call's participants;
    // an unknown one drops the whole notification before any invitee is decoded.
    const QString inviter = KnownUserName(inviterId);
    if (inviter.isEmpty()) {
        qDebug() << "[IN] VV_PIPIT_ADD_TO_CALL_NOTIFICATION: error: UNRECOGNIZED_INVITER";
        return;
    }
    QStringList invitees;
    for (const std::string &encoded : notification.encryptedinviteeusernames())
        invitees << QString::fromUtf8(
            m_callbackManager->decodeContactData(QByteArray::fromStdString(encoded)));
    qDebug().noquote() << "[IN] VV_PIPIT_ADD_TO_CALL_NOTIFICATION: inviter:" << inviterId
                       << "; invitees: " << invitees;
    if (CallHost *host = callHost())
        host->showCallInviteNotificationToast(inviter, invitees);
}
