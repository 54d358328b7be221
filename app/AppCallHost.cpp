/*
 * Turns the call code's questions into look-ups in the user list, the active session and its
 * store, and passes its events on in two ways. Look-ups copy the id and names out of a user
 * through one helper, so no user pointer leaves the class, and an unknown user or a missing
 * session gives empty values. Connection events go directly to the call-control manager, while
 * mute changes, toasts and call answers are queued and look for the front end only when they run.
 * An event without a receiver is dropped.
 */
#include "app/AppCallHost.h"

#include "core/api/TovraSession.h"
#include "core/control/TovraAudioVideoControlMgr.h"
#include "core/model/TovraUser.h"
#include "core/runtime/CFBridge.h"
#include "core/runtime/TovraActiveSession.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "platform/tovracore/TovraCore.h"
#include "ui/front/tovraQuickMain.h"

#include <QBuffer>
#include <QImage>

namespace {

CallUserInfo infoOf(TovraCore::TovraUser *user)
{
    if (!user)
        return {};
    return { user->userId(), user->getUserName(), user->getDisplayName(false) };
}

// Runs work on the front-end controller on the GUI thread, when it still exists there.
template <typename Work> void toFrontEnd(QObject *context, Work work)
{
    // The work is copied into the queued call, so it must not hold references to the caller's
    // arguments. The front end is looked up at run time because it may have gone since the call
    // was queued.
    QMetaObject::invokeMethod(
        context,
        [work] {
            if (tovraQuickMain *front = tovraQuickMain::instance())
                work(front);
        },
        Qt::QueuedConnection);
}

} // namespace

AppCallHost::AppCallHost(QObject *parent)
    : QObject(parent)
{ }

CallUserInfo AppCallHost::selfUser() const
{
    return infoOf(TovraCore::TovraUser::getSelfUser());
}

CallUserInfo AppCallHost::userById(const QString &userId) const
{
    return infoOf(TovraCore::TovraUser::findByUserID(userId));
}

// Reads the user from the session's store instead of asking the list by id, and has to settle who
// owns the object it gets.
CallUserInfo AppCallHost::storedUserById(const QString &userId) const
{
    TovraSessionCtx *session = activeSessionContext();
    if (!session || userId.isEmpty())
        return {};
    int status = 0;
    TovraContext *context = activeSessionGetActiveContext(session, &status);
    if (!context)
        return {};
    CFStringRef id = qStringToCFString(userId);
    TovraUserStorage *record = getTovraUserStorageWithUserID(context, id, &status);
    // CFRelease must not be given null, which the conversion may return.
    if (id)
        CFRelease(id);
    if (!record)
        return {};
    TovraCore::TovraUser *user = TovraCore::TovraUser::fromUserStorage(record, true, true);
    TovraUserStorageFree(&record);
    // Copied before the deletion below, which may take the user away.
    const CallUserInfo info = infoOf(user);
    // A record the user list does not hold is ours alone.
    if (user && TovraCore::TovraUser::findInList(user->userIdHash()) != user)
        delete user;
    return info;
}

CallUserInfo AppCallHost::userByName(const QString &userName) const
{
    return infoOf(TovraCore::TovraUser::findByName(userName));
}

QString AppCallHost::networkId() const
{
    TovraCore::TovraSession *session = TovraCore::TovraSession::activeSession();
    return session ? session->networkId() : QString();
}

QByteArray AppCallHost::ownPicture(int maxBytes) const
{
    TovraCore::TovraUser *self = TovraCore::TovraUser::getSelfUser();
    if (!self)
        return {};
    // Loads the picture first, since the member read next may still be unset.
    self->loadSecureProfileImage();
    if (!self->picture || self->picture->isNull())
        return {};
    return jpegWithin(*self->picture, maxBytes);
}

QByteArray AppCallHost::jpegWithin(const QImage &picture, int maxBytes)
{
    if (picture.isNull() || maxBytes <= 0)
        return {};
    // JPEG has no transparency, so the picture is brought to a format without an alpha channel.
    QImage image = picture.convertToFormat(QImage::Format_RGB32);
    // Each round shrinks both sides to three quarters. A 1024 pixel square is tried at 1024, 768,
    // 576 and so on, down to 42 in the twelfth round; if that is still too large, the result is
    // empty.
    for (int attempt = 0; attempt < 12 && !image.isNull(); ++attempt) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "JPEG", 80))
            return {};
        if (bytes.size() <= maxBytes)
            return bytes;
        // Stops before tiny sides are rounded down towards zero: 8 still becomes 6, and 6 ends the
        // loop.
        if (image.width() < 8 || image.height() < 8)
            break;
        image = image.scaled(image.width() * 3 / 4, image.height() * 3 / 4, Qt::KeepAspectRatio,
            Qt::SmoothTransformation);
    }
    return {};
}

void AppCallHost::callConnectionEnded(bool connectionLost, const QString &error)
{
    if (TovraCore::TovraAudioVideoControlMgr *calls = runtimeAudioVideoControlMgr())
        calls->invokeHandleConnectionEnded(connectionLost, error);
}

void AppCallHost::callUserJoined()
{
    if (TovraCore::TovraAudioVideoControlMgr *calls = runtimeAudioVideoControlMgr())
        calls->invokeHandleUserJoined();
}

void AppCallHost::callUserLeft()
{
    if (TovraCore::TovraAudioVideoControlMgr *calls = runtimeAudioVideoControlMgr())
        calls->invokeHandleUserLeft();
}

void AppCallHost::updateAudioMuteState(bool mute)
{
    toFrontEnd(this, [mute](tovraQuickMain *front) { front->updateAudioMuteState(mute); });
}

void AppCallHost::updateCameraMuteState(bool mute)
{
    toFrontEnd(this, [mute](tovraQuickMain *front) { front->updateCameraMuteState(mute); });
}

void AppCallHost::showCallInviteNotificationToast(
    const QString &inviter, const QStringList &invitees)
{
    toFrontEnd(this, [inviter, invitees](tovraQuickMain *front) {
        front->showCallInviteNotificationToast(inviter, invitees);
    });
}

void AppCallHost::acceptIncomingCall()
{
    toFrontEnd(this, [](tovraQuickMain *front) { front->handleAcceptCall(); });
}

void AppCallHost::declineIncomingCall()
{
    toFrontEnd(this, [](tovraQuickMain *front) { front->handleDeclineCall(); });
}
