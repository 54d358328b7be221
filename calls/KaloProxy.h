#pragma once
// The calls through which the session loop and the front end drive the conferencing library and
// the running call's signalling client. Every function but KaloProxyConnectToPipit holds the
// global Kalo lock (kaloLock()) for its whole run, so they may be called from any thread at any
// time. Strings are UTF-8; int results are 0 for success.

#include "platform/kalo/Kalo.h"

#include <QStringList>

class CallbackManager;
class ConnectionManager;
class QObject;
class QVideoFrame;

// The running call's signalling client, owned here; null when no session exists. Read and
// written only under the global Kalo lock (kaloLock(), KaloLock.h).
extern ConnectionManager *gConnectionManager;

// Largest avatar sent to the relay.
constexpr int kKaloAvatarMaxBytes = 64 * 1024;

// Starts the library (or, with a session left open, replaces its signalling client) and makes
// the signalling client for callbackManager: 0, or the library's error code.
int KaloProxyIntialize(CallbackManager *callbackManager, const char *serverAddress,
    const char *userName, const char *userId, const char *eventId, int latency, double dropProb,
    int minBandwidth, int maxBandwidth, double downDropProb, int downMinBandwidth,
    int downMaxBandwidth);
// 0 done, 1 refused, 2 no signalling client.
int KaloProxyInitVideo(int width, int height, int fps, const char *colorSpace, int bitrate,
    bool publish, QObject *previewSurface, QVideoFrame *previewFrame, const char *cameraName);
int KaloProxyInitAudio(
    int sampleRate, int bitsPerSample, int channels, const char *format, int bitrate, bool publish);
// Opens the relay connection and sends the connection request and the user's avatar: 0 done, 1
// no signalling client or the connect was refused.
int KaloProxyConnectToPipit(
    const char *serverAddress, const char *userName, const char *userId, const char *eventId);
// True once the relay accepted the connection request.
bool KaloProxyIsConnected();
// True when the relay connection ended before the relay accepted the request, without a
// refusal: the connect failed after it had started.
bool KaloProxyConnectFailed();
void KaloProxyMuteAudio(bool mute);
void KaloProxyMuteVideo(bool mute);
void KaloProxyPutCallOnHold(bool onHold);
void KaloProxyScreenSharing(bool state, bool videoMuted, int screenId, bool isWindow);
void KaloSetAudioInputDevice(const char *deviceName);
void KaloSetAudioOutputDevice(const char *deviceName);
void KaloSetCameraDevice(const char *deviceName);
void KaloProxyAddUsersToCall(const QStringList &userNames);
// Closes the signalling client (the relay ends the call for everyone when sendEndCall) and shuts
// the library down, with or without a client.
void KaloProxyClose(bool sendEndCall);
