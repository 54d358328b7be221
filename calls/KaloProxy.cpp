/*
 * Runs one signalling client at a time behind plain functions. KaloProxyIntialize starts the
 * library and creates the client, the functions after it pass their arguments on to that client,
 * and KaloProxyClose deletes it and shuts the library down. They share gConnectionManager, which
 * is read under the global lock. While it is null, the init and connect functions return an error
 * code, the two queries return false, and the mute, hold, sharing, device and add-users calls are
 * dropped.
 */
#include "calls/KaloProxy.h"

#include "calls/CallHost.h"
#include "calls/CallsLog.h"
#include "calls/ConnectionManager.h"
#include "calls/KaloLock.h"

#include <cstdint>

namespace {

// The library's start string: fixed, plays no security role.
constexpr char kInitString[] = "5e81b06dc";

// Null becomes an empty string, so callers may leave out a name or format.
QString text(const char *utf8)
{
    return QString::fromUtf8(utf8 ? utf8 : "");
}

// The library's network simulation on received media, in the order it expects them.
void setSimulation(int latency, double dropProb, int minBandwidth, int maxBandwidth,
    double downDropProb, int downMinBandwidth, int downMaxBandwidth)
{
    // One latency value serves as both latency and jitter: a latency of 50 makes the array begin
    // 50, 50. The int32_t elements match the size passed with each address below.
    const int32_t ints[]
        = { latency, latency, minBandwidth, maxBandwidth, downMinBandwidth, downMaxBandwidth };
    KaloNetSimulationSetProperty("latency", &ints[0], sizeof(int32_t));
    KaloNetSimulationSetProperty("jitter", &ints[1], sizeof(int32_t));
    KaloNetSimulationSetProperty("dropProb", &dropProb, sizeof(double));
    KaloNetSimulationSetProperty("minBandwidth", &ints[2], sizeof(int32_t));
    KaloNetSimulationSetProperty("maxBandwidth", &ints[3], sizeof(int32_t));
    KaloNetSimulationSetProperty("downDropProb", &downDropProb, sizeof(double));
    KaloNetSimulationSetProperty("downMinBandwidth", &ints[4], sizeof(int32_t));
    KaloNetSimulationSetProperty("downMaxBandwidth", &ints[5], sizeof(int32_t));
}

} // namespace

ConnectionManager *gConnectionManager = nullptr;

int KaloProxyIntialize(CallbackManager *callbackManager, const char *serverAddress,
    const char *userName, const char *userId, const char *eventId, int latency, double dropProb,
    int minBandwidth, int maxBandwidth, double downDropProb, int downMinBandwidth,
    int downMaxBandwidth)
{
    Q_UNUSED(serverAddress)
    Q_UNUSED(userName)
    Q_UNUSED(eventId)
    KaloLockGuard hold;
    // A client that is still there means the library is already started, so only the client is
    // replaced and the start steps in the other branch are skipped.
    if (gConnectionManager) {
        // A session that was not closed: its client goes without ending the call; the library
        // stays up.
        delete gConnectionManager;
        gConnectionManager = nullptr;
    } else {
        const char *const arguments[] = { "TovraKalo", "--userId", userId ? userId : "" };
        const KaloInitRecord record { 3, kInitString, 3, arguments, 1, 0 };
        const int started = KaloInitialize(&record);
        // The client pointer is still null here, so a later call tries the whole start again.
        if (started != 0)
            return started;
        KaloLogDisable();
        // Applied only when the library starts. A call that merely replaces the client ignores its
        // simulation arguments, and the earlier settings stay.
        setSimulation(latency, dropProb, minBandwidth, maxBandwidth, downDropProb, downMinBandwidth,
            downMaxBandwidth);
        const int hub = KaloHubInitialize(0, 0, 0);
        if (hub != 0) {
            // Left started without a client, the library would refuse every later start.
            KaloShutdown();
            return hub;
        }
    }
    // Reached only with the library running and the pointer null, so no earlier client is leaked.
    gConnectionManager = new ConnectionManager(callbackManager);
    return 0;
}

int KaloProxyInitVideo(int width, int height, int fps, const char *colorSpace, int bitrate,
    bool publish, QObject *previewSurface, QVideoFrame *previewFrame, const char *cameraName)
{
    KaloLockGuard hold;
    if (!gConnectionManager)
        return 2;
    // The client's true becomes 0 and its false 1, the reverse of a plain conversion from bool to
    // int.
    return gConnectionManager->InitVideo(width, height, fps, text(colorSpace), bitrate, publish,
               previewSurface, previewFrame, text(cameraName))
        ? 0
        : 1;
}

int KaloProxyInitAudio(
    int sampleRate, int bitsPerSample, int channels, const char *format, int bitrate, bool publish)
{
    KaloLockGuard hold;
    if (!gConnectionManager)
        return 2;
    return gConnectionManager->InitAudio(
               sampleRate, bitsPerSample, channels, text(format), bitrate, publish)
        ? 0
        : 1;
}

int KaloProxyConnectToPipit(
    const char *serverAddress, const char *userName, const char *userId, const char *eventId)
{
    // The connect itself runs without the global lock (the client's own lock guards what it
    // sets); only the session loop, this function's one caller, replaces or deletes the client.
    ConnectionManager *manager = nullptr;
    {
        KaloLockGuard hold;
        // Only the pointer is copied under the lock, which is released at the end of this block,
        // before the connect begins.
        manager = gConnectionManager;
    }
    if (!manager || !manager->Connect(text(serverAddress)))
        return 1;
    // The user's stored picture; never a file of the working directory.
    CallHost *host = callHost();
    // Without a host the picture is an empty array, which is still handed to SendUserAvatar.
    const QByteArray avatar = host ? host->ownPicture(kKaloAvatarMaxBytes) : QByteArray();
    // Sent only after Connect has returned true, and ahead of the avatar.
    manager->SendConnectionRequest(text(userName), text(userId), text(eventId));
    manager->SendUserAvatar(avatar);
    return 0;
}

bool KaloProxyIsConnected()
{
    KaloLockGuard hold;
    // A hub address that is not empty is the sign of an accepted request; no separate flag is kept
    // here.
    return gConnectionManager && !gConnectionManager->HubAddress().isEmpty();
}

bool KaloProxyConnectFailed()
{
    KaloLockGuard hold;
    // Also false without a client, so false alone does not mean that the connect succeeded.
    return gConnectionManager && gConnectionManager->connectFailed();
}

void KaloProxyMuteAudio(bool mute)
{
    KaloLockGuard hold;
    // The mute state is not remembered here, so a call made before the client exists has no effect
    // on a later one.
    if (!gConnectionManager)
        return;
    qCDebug(lcCalls) << "KaloProxyMuteAudio: mute=" << mute;
    gConnectionManager->MuteAudio(mute);
}

void KaloProxyMuteVideo(bool mute)
{
    KaloLockGuard hold;
    if (!gConnectionManager)
        return;
    qCDebug(lcCalls) << "KaloProxyMuteVideo: mute=" << mute;
    gConnectionManager->MuteVideo(mute);
}

void KaloProxyPutCallOnHold(bool onHold)
{
    KaloLockGuard hold;
    if (!gConnectionManager)
        return;
    qCDebug(lcCalls) << "KaloProxyPutCallOnHold: onHold=" << onHold;
    gConnectionManager->SendUserOnHold(onHold);
}

void KaloProxyScreenSharing(bool state, bool videoMuted, int screenId, bool isWindow)
{
    KaloLockGuard hold;
    if (!gConnectionManager)
        return;
    qCDebug(lcCalls) << "KaloProxyScreenSharing: state=" << state << "videoMuted=" << videoMuted;
    gConnectionManager->ScreenSharing(state, videoMuted, screenId, isWindow);
}

void KaloSetAudioInputDevice(const char *deviceName)
{
    KaloLockGuard hold;
    if (gConnectionManager)
        gConnectionManager->SetAudioInputDevice(text(deviceName));
}

void KaloSetAudioOutputDevice(const char *deviceName)
{
    KaloLockGuard hold;
    if (gConnectionManager)
        gConnectionManager->SetAudioOutputDevice(text(deviceName));
}

void KaloSetCameraDevice(const char *deviceName)
{
    KaloLockGuard hold;
    if (gConnectionManager)
        gConnectionManager->SetCameraDevice(text(deviceName));
}

void KaloProxyAddUsersToCall(const QStringList &userNames)
{
    KaloLockGuard hold;
    if (gConnectionManager)
        gConnectionManager->SendAddToCallNotification(userNames);
}

void KaloProxyClose(bool sendEndCall)
{
    KaloLockGuard hold;
    if (gConnectionManager) {
        // Close needs the live client, so it comes before the delete. The pointer is then cleared
        // under the same lock, so the next KaloProxyIntialize takes the full start path, which the
        // shutdown below makes necessary.
        gConnectionManager->Close(sendEndCall);
        delete gConnectionManager;
        gConnectionManager = nullptr;
    }
    qCDebug(lcCalls) << "Calling KaloShutdown()";
    KaloShutdown();
}
