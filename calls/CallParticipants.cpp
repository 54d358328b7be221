// ConnectionManager's participants: the relay's user status batches, hold, the add-to-call
// notifications and the local screen-share negotiation.

#include "calls/CallHost.h"
#include "calls/CallbackManager.h"
#include "calls/ConnectionManager.h"
#include "calls/KaloLockHolder.h"
#include "proto/protocol.pb.h"

#include <QDebug>

namespace {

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

// A root function of the call window, by name and queued; nothing without a call window.
void InvokeOnCallWindow(const char *function, bool on)
{
    if (QObject *root = CallbackManager::callWindowRoot())
        QMetaObject::invokeMethod(
            root, function, Qt::QueuedConnection, Q_ARG(QVariant, QVariant(on)));
}

} // namespace

void ConnectionManager::LocalShare(bool on)
{
    qDebug() << (on ? "VV_UI_SCREEN_SHARE: ON" : "VV_UI_SCREEN_SHARE: OFF");
    InvokeOnCallWindow("setScreenShareState", on);
}

void ConnectionManager::RemoteShare(bool on)
{
    qDebug() << (on ? "VV_UI_REMOTE_SCREEN_SHARE: ON" : "VV_UI_REMOTE_SCREEN_SHARE: OFF");
    InvokeOnCallWindow("setRemoteScreenShareState", on);
}

QString ConnectionManager::ParticipantName(const QString &userId)
{
    {
        KaloLockHolder hold(_lock);
        const auto it = _participants.find(userId);
        if (it != _participants.end())
            return it->second;
    }
    return KnownUserName(userId);
}

QString ConnectionManager::KnownUserName(const QString &userId)
{
    CallHost *host = callHost();
    if (!host || userId.isEmpty())
        return {};
    const CallUserInfo listed = host->userById(userId);
    return listed.isValid() ? listed.userName : host->storedUserById(userId).userName;
}

void ConnectionManager::ProcessUserStatus(const Proto::UserList &list)
{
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
            if (userId == self)
                continue;
            const QString known = KnownUserName(userId);
            if (action == Proto::UserStatus::LEAVE) {
                QString name;
                {
                    KaloLockHolder hold(_lock);
                    const auto it = _participants.find(userId);
                    if (it != _participants.end()) {
                        name = it->second;
                        _participants.erase(it);
                    }
                    changed = _screenSharers.erase(userId) > 0 || changed;
                }
                if (name.isEmpty())
                    name = known;
                if (name.isEmpty())
                    continue;
                _callbackManager->removeVideoTile(name);
                if (host)
                    host->callUserLeft();
                _callbackManager->removeUserHoldState(name);
                continue;
            }
            const QString decoded = status.has_encryptedusername()
                ? QString::fromUtf8(_callbackManager->decodeContactData(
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
            const QString name = known.isEmpty() ? decoded : known;
            if (name.isEmpty())
                continue;
            const bool sharing = status.has_screenshared() && status.screenshared();
            {
                KaloLockHolder hold(_lock);
                bool repeated = false;
                for (const auto &entry : _participants)
                    repeated = repeated || (entry.first != userId && entry.second == name);
                if (repeated) {
                    qDebug().noquote() << "ConnectionManager::ProcessUserStatus: name of another "
                                          "participant, skipped: "
                                       << userId;
                    continue;
                }
                _participants[userId] = name;
                _screenSharers[userId] = sharing;
                changed = true;
            }
            _callbackManager->createCallTile(name);
            if (host)
                host->callUserJoined();
            if (sharing)
                _callbackManager->setScreenSharer(name);
            _callbackManager->addUserHoldState(name, status.has_onhold() && status.onhold());
        } else if (action == Proto::UserStatus::STATUS) {
            const QString name = ParticipantName(userId);
            if (status.has_screenshared()) {
                {
                    KaloLockHolder hold(_lock);
                    _screenSharers[userId] = status.screenshared();
                    changed = true;
                }
                if (status.screenshared() && !name.isEmpty())
                    _callbackManager->setScreenSharer(name);
            }
            if (status.has_onhold() && !name.isEmpty()) {
                _callbackManager->updateUserHoldState(name, status.onhold());
                _callbackManager->setUserOnHold(name, status.onhold());
            }
        }
    }
    if (changed)
        ReconcileScreenShare();
}

void ConnectionManager::ReconcileScreenShare()
{
    KaloLockHolder hold(_lock);
    bool free = true;
    for (const auto &entry : _screenSharers) {
        if (!entry.second)
            continue;
        if (entry.first == _userId) {
            // The relay has us sharing while we do not think so: tell it we are not.
            if (_screenShareState == Blocked || _screenShareState == Idle)
                SendScreenShareFinished(false);
            continue;
        }
        free = false;
        break;
    }
    if (_screenShareState == Blocked && free)
        _screenShareState = Idle;
    else if (_screenShareState == Idle && !free)
        _screenShareState = Blocked;
    if (_screenShareState == Blocked) {
        RemoteShare(true);
    } else {
        _callbackManager->clearActiveSpeakerVideo();
        RemoteShare(false);
        _callbackManager->setScreenSharer(QString());
    }
}

void ConnectionManager::ScreenSharing(bool on, bool videoMuted, int screenId, bool isWindow)
{
    KaloLockHolder hold(_lock);
    if (on && _screenShareState == Idle) {
        _videoMutedForShare = videoMuted;
        _sharedScreenId = screenId;
        _shareIsWindow = isWindow;
        SendScreenShareRequest(kShareRequestSize, kShareRequestSize);
        _screenShareState = Requested;
    } else if (_screenShareState == Sharing) {
        StopScreenCapture();
        SendScreenShareFinished(true);
    }
}

void ConnectionManager::ProcessScreenShareResponse(const Proto::ScreenSharingResponse &response)
{
    // The state test and the change under one hold: a second answer cannot slip in between.
    KaloLockHolder hold(_lock);
    if (_screenShareState != Requested) {
        qDebug() << "[IN] VV_PIPIT_SCREEN_SHARE_RESPONSE: error: UNEXPECTED_STATE";
        return;
    }
    if (response.answer() == Proto::ScreenSharingResponse::ACCEPTED) {
        qDebug() << "[IN] VV_PIPIT_SCREEN_SHARE_RESPONSE: answer: ACCEPTED";
        _screenShareState = Sharing;
        LocalShare(true);
        StartScreenCapture();
    } else if (response.answer() == Proto::ScreenSharingResponse::REJECTED) {
        _screenShareState = Blocked;
        qDebug().noquote() << "[IN] VV_PIPIT_SCREEN_SHARE_RESPONSE: answer: REJECTED; error:"
                           << QString::fromStdString(response.error());
    }
}

void ConnectionManager::SendScreenShareRequest(uint32_t width, uint32_t height)
{
    Proto::ScreenSharingRequest request;
    request.set_width(width);
    request.set_height(height);
    qDebug() << "[OUT] VV_PIPIT_SCREEN_SHARE_REQUEST: width:" << width << "; height:" << height;
    SendPacket(Proto::SCREEN_SHARE_REQUEST, QByteArray::fromStdString(request.SerializeAsString()));
}

void ConnectionManager::SendScreenShareFinished(bool done)
{
    Proto::ScreenSharingFinished finished;
    finished.set_answer(
        done ? Proto::ScreenSharingFinished::DONE : Proto::ScreenSharingFinished::FAILURE);
    qDebug() << "[OUT] VV_PIPIT_SCREEN_SHARE_FINISHED: answer:" << (done ? "DONE" : "FAILURE");
    SendPacket(
        Proto::SCREEN_SHARE_FINISHED, QByteArray::fromStdString(finished.SerializeAsString()));
    KaloLockHolder hold(_lock);
    if (_screenShareState == Sharing) {
        _screenShareState = Idle;
        LocalShare(false);
    }
}

ConnectionManager::ScreenShareState ConnectionManager::screenShareState()
{
    KaloLockHolder hold(_lock);
    return ScreenShareState(_screenShareState);
}

void ConnectionManager::SendUserOnHold(bool onHold)
{
    Proto::UserOnHold hold;
    hold.set_onhold(onHold);
    qDebug() << "[OUT] VV_PIPIT_USER_ON_HOLD: onHold:" << onHold;
    SendPacket(Proto::USER_ON_HOLD, QByteArray::fromStdString(hold.SerializeAsString()));
}

void ConnectionManager::SendAddToCallNotification(const QStringList &userNames)
{
    Proto::AddToCallNotification notification;
    QString userId;
    {
        KaloLockHolder hold(_lock);
        userId = _userId;
    }
    notification.set_inviteruserid(userId.toStdString());
    QStringList sent;
    for (const QString &name : userNames) {
        const QByteArray encoded = _callbackManager->encodeContactData(name.toUtf8());
        // An empty entry would be read as a nameless invitee.
        if (encoded.isEmpty())
            continue;
        notification.add_encryptedinviteeusernames(encoded.toStdString());
        sent << name;
    }
    qDebug().noquote() << "[OUT] VV_PIPIT_ADD_TO_CALL_NOTIFICATION: inviter:" << userId
                       << "; invitees:"
                       << QStringLiteral("(%1)").arg(sent.join(QStringLiteral(", ")));
    SendPacket(Proto::ADD_TO_CALL_NOTIFICATION,
        QByteArray::fromStdString(notification.SerializeAsString()));
}

void ConnectionManager::ProcessAddToCallNotification(
    const Proto::AddToCallNotification &notification)
{
    qDebug() << "ConnectionManager::ProcessAddToCallNotification";
    const QString inviterId = QString::fromStdString(notification.inviteruserid());
    const QString inviter = KnownUserName(inviterId);
    if (inviter.isEmpty()) {
        qDebug() << "[IN] VV_PIPIT_ADD_TO_CALL_NOTIFICATION: error: UNRECOGNIZED_INVITER";
        return;
    }
    QStringList invitees;
    for (const std::string &encoded : notification.encryptedinviteeusernames())
        invitees << QString::fromUtf8(
            _callbackManager->decodeContactData(QByteArray::fromStdString(encoded)));
    qDebug().noquote() << "[IN] VV_PIPIT_ADD_TO_CALL_NOTIFICATION: inviter:" << inviterId
                       << "; invitees: " << invitees;
    if (CallHost *host = callHost())
        host->showCallInviteNotificationToast(inviter, invitees);
}
