#pragma once

#include <QAudio>
#include <QByteArray>
#include <QStringList>

class CallbackManager;
class QObject;
class QVideoFrame;

// What one session loop hands to the proxy functions: the relay, the signed-in user (UTF-8), the
// media bitrates and the network simulation (all 0: none).
struct KaloSessionParams
{
    QByteArray serverAddress;
    QByteArray userName;
    QByteArray userId;
    int videoBitrate = 500;
    int audioBitrate = 100;
    int latency = 0;
    double dropProb = 0;
    int minBandwidth = 0;
    int maxBandwidth = 0;
    double downDropProb = 0;
    int downMinBandwidth = 0;
    int downMaxBandwidth = 0;
};

// The calls a media session makes below itself: the proxy functions, the layer's device
// functions and the system's sound device list. The program uses KaloProxyCalls; tests of the
// session adapter put a recording one in its place. Called from the session loop's thread only.
class KaloSessionCalls
{
public:
    virtual ~KaloSessionCalls() = default;

    // The relay's TLS trust (PEM); empty: the system's.
    virtual void setTrustedCertificates(const QByteArray &pem) = 0;
    virtual int initialize(
        CallbackManager *callbacks, const KaloSessionParams &params, const QByteArray &eventId)
        = 0;
    virtual int initVideo(int width, int height, int fps, const char *colorSpace, int bitrate,
        bool publish, QObject *previewSurface, QVideoFrame *previewFrame, const QByteArray &camera)
        = 0;
    virtual int initAudio(int sampleRate, int bitsPerSample, int channels, const char *format,
        int bitrate, bool publish)
        = 0;
    virtual int connectToPipit(const KaloSessionParams &params, const QByteArray &eventId) = 0;
    virtual bool isConnected() = 0;
    // The relay connection ended before the relay took the session in, without a refusal.
    virtual bool connectFailed() = 0;
    virtual void muteAudio(bool mute) = 0;
    virtual void muteVideo(bool mute) = 0;
    virtual void putCallOnHold(bool onHold) = 0;
    virtual void screenSharing(bool state, bool videoMuted, int id, bool isWindow) = 0;
    virtual void setAudioInputDevice(const QByteArray &name) = 0;
    virtual void setAudioOutputDevice(const QByteArray &name) = 0;
    virtual void setCameraDevice(const QByteArray &name) = 0;
    virtual void close(bool sendEndCall) = 0;

    virtual void audioDeviceReset() = 0;
    virtual void audioDeviceStop() = 0;
    virtual void audioDeviceStart() = 0;
    // The layer's cameras in its order; false when it cannot enumerate them.
    virtual bool cameras(QStringList *names, QStringList *descriptions) = 0;
    // The names of the system's sound devices of one direction, in the system's order (the
    // first is its default).
    virtual QStringList audioDevices(QAudio::Mode mode) = 0;
};

// The program's: the proxy functions, the layer and Qt Multimedia's device list.
class KaloProxyCalls : public KaloSessionCalls
{
public:
    void setTrustedCertificates(const QByteArray &pem) override;
    int initialize(CallbackManager *callbacks, const KaloSessionParams &params,
        const QByteArray &eventId) override;
    int initVideo(int width, int height, int fps, const char *colorSpace, int bitrate, bool publish,
        QObject *previewSurface, QVideoFrame *previewFrame, const QByteArray &camera) override;
    int initAudio(int sampleRate, int bitsPerSample, int channels, const char *format, int bitrate,
        bool publish) override;
    int connectToPipit(const KaloSessionParams &params, const QByteArray &eventId) override;
    bool isConnected() override;
    bool connectFailed() override;
    void muteAudio(bool mute) override;
    void muteVideo(bool mute) override;
    void putCallOnHold(bool onHold) override;
    void screenSharing(bool state, bool videoMuted, int id, bool isWindow) override;
    void setAudioInputDevice(const QByteArray &name) override;
    void setAudioOutputDevice(const QByteArray &name) override;
    void setCameraDevice(const QByteArray &name) override;
    void close(bool sendEndCall) override;
    void audioDeviceReset() override;
    void audioDeviceStop() override;
    void audioDeviceStart() override;
    bool cameras(QStringList *names, QStringList *descriptions) override;
    QStringList audioDevices(QAudio::Mode mode) override;
};
