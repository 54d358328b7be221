/*
 * Forwards the session loop's requests to the conferencing library's C-style functions, turning
 * byte arrays into plain text pointers and handing result codes back unchanged, with 0 meaning
 * success to the caller. It keeps no state, so the order of calls is the session loop's business:
 * trust and initialize first, then video, audio and connect, and close at the end. Only the two
 * device listings do work of their own, copying camera records and sound device names into Qt
 * strings.
 */
#include "calls/KaloSessionCalls.h"

#include "calls/KaloProxy.h"
#include "platform/kalo/Kalo.h"

#include <QAudioDeviceInfo>

void KaloProxyCalls::setTrustedCertificates(const QByteArray &pem)
{
    // An empty array still has a non-null data pointer, so null is passed explicitly to stand for
    // the system's trust.
    KaloSetTrustedCertificates(pem.isEmpty() ? nullptr : pem.constData(), size_t(pem.size()));
}

int KaloProxyCalls::initialize(
    CallbackManager *callbacks, const KaloSessionParams &params, const QByteArray &eventId)
{
    // The pointers refer to the caller's byte arrays, without a copy made here. A null array gives
    // an empty text, not a null pointer.
    return KaloProxyIntialize(callbacks, params.serverAddress.constData(),
        params.userName.constData(), params.userId.constData(), eventId.constData(), params.latency,
        params.dropProb, params.minBandwidth, params.maxBandwidth, params.downDropProb,
        params.downMinBandwidth, params.downMaxBandwidth);
}

int KaloProxyCalls::initVideo(int width, int height, int fps, const char *colorSpace, int bitrate,
    bool publish, QObject *previewSurface, QVideoFrame *previewFrame, const QByteArray &camera)
{
    return KaloProxyInitVideo(width, height, fps, colorSpace, bitrate, publish, previewSurface,
        previewFrame, camera.constData());
}

int KaloProxyCalls::initAudio(
    int sampleRate, int bitsPerSample, int channels, const char *format, int bitrate, bool publish)
{
    return KaloProxyInitAudio(sampleRate, bitsPerSample, channels, format, bitrate, publish);
}

int KaloProxyCalls::connectToPipit(const KaloSessionParams &params, const QByteArray &eventId)
{
    return KaloProxyConnectToPipit(params.serverAddress.constData(), params.userName.constData(),
        params.userId.constData(), eventId.constData());
}

bool KaloProxyCalls::isConnected()
{
    return KaloProxyIsConnected();
}

bool KaloProxyCalls::connectFailed()
{
    return KaloProxyConnectFailed();
}

void KaloProxyCalls::muteAudio(bool mute)
{
    KaloProxyMuteAudio(mute);
}

void KaloProxyCalls::muteVideo(bool mute)
{
    KaloProxyMuteVideo(mute);
}

void KaloProxyCalls::putCallOnHold(bool onHold)
{
    KaloProxyPutCallOnHold(onHold);
}

void KaloProxyCalls::screenSharing(bool state, bool videoMuted, int id, bool isWindow)
{
    KaloProxyScreenSharing(state, videoMuted, id, isWindow);
}

void KaloProxyCalls::setAudioInputDevice(const QByteArray &name)
{
    KaloSetAudioInputDevice(name.constData());
}

void KaloProxyCalls::setAudioOutputDevice(const QByteArray &name)
{
    KaloSetAudioOutputDevice(name.constData());
}

void KaloProxyCalls::setCameraDevice(const QByteArray &name)
{
    KaloSetCameraDevice(name.constData());
}

void KaloProxyCalls::close(bool sendEndCall)
{
    KaloProxyClose(sendEndCall);
}

void KaloProxyCalls::audioDeviceReset()
{
    KaloAVAudioDeviceReset();
}

void KaloProxyCalls::audioDeviceStop()
{
    KaloAVAudioDeviceStop();
}

void KaloProxyCalls::audioDeviceStart()
{
    KaloAVAudioDeviceStart();
}

bool KaloProxyCalls::cameras(QStringList *names, QStringList *descriptions)
{
    KaloAVCameraRecord *records = nullptr;
    int count = 0;
    // On failure the lists stay as the caller passed them. On success entries are appended, so the
    // caller starts with empty lists.
    if (KaloAVCameraEnumerate(&records, &count) != 0)
        return false;
    for (int i = 0; i < count && records; ++i) {
        // Each text ends within its field, also when the layer filled it to the brim.
        names->append(QString::fromUtf8(
            records[i].name, int(qstrnlen(records[i].name, sizeof(records[i].name)))));
        // Appended in the same turn as the name, which keeps both lists equally long and paired by
        // position.
        descriptions->append(QString::fromUtf8(records[i].description,
            int(qstrnlen(records[i].description, sizeof(records[i].description)))));
    }
    // The records can go now, as the strings above hold their own copies.
    KaloAVCameraEnumerateFree(records);
    return true;
}

QStringList KaloProxyCalls::audioDevices(QAudio::Mode mode)
{
    // Order, duplicates and nameless entries are kept as the system gives them. The adapter takes
    // the first named entry as the default, so sorting here would change which device that is.
    QStringList names;
    for (const QAudioDeviceInfo &device : QAudioDeviceInfo::availableDevices(mode))
        names.append(device.deviceName());
    return names;
}
