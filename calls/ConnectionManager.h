#pragma once
// The signalling client of one call session: the relay connection through the network layer, the
// conference protocol's messages as id-tagged packets on channel 0, publishing and subscribing the
// media streams; the participants and the screen-share negotiation through its CallParticipants.
// Created and deleted by the Kalo proxy functions. Called from the session loop thread (under the
// global Kalo lock), the GUI thread and the network poller thread; _lock guards the members.
// Reaches Qt objects above only through the host's queued notices.

#include "calls/CallParticipants.h"
#include "calls/NotificationManager.h"
#include "platform/kalo/Kalo.h"

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

#include <cstdint>
#include <map>

class AudioSourceScene;
class CallbackManager;
class PipitNetwork;
class QVideoFrame;
class VideoSourceSceneCamera;

namespace Proto {
class ConnectionResponse;
class SubscribeCommand;
} // namespace Proto
namespace google {
namespace protobuf {
class MessageLite;
} // namespace protobuf
} // namespace google

class ConnectionManager : public QObject, public NotificationManager
{
    Q_OBJECT
public:
    // A stream key: the last characters of a stream id.
    static constexpr int kStreamKeyLength = 5;

    // The local screen-sharing negotiation.
    using ScreenShareState = CallParticipants::ScreenShareState;
    static constexpr ScreenShareState Blocked = CallParticipants::Blocked;
    static constexpr ScreenShareState Idle = CallParticipants::Idle;
    static constexpr ScreenShareState Requested = CallParticipants::Requested;
    static constexpr ScreenShareState Sharing = CallParticipants::Sharing;

    struct VideoSubscription
    {
        QString key;
        QString subscriptionId;
    };
    struct AudioSubscription
    {
        QString key;
        QString subscriptionId;
        QString streamId;
        QString userId;
        QString userName;
    };

    // callbackManager: the session's stream crypto and tiles; not owned, outlives the manager.
    explicit ConnectionManager(CallbackManager *callbackManager);
    ~ConnectionManager() override;

    // ---- Signalling ----
    // host:port; false for the address already current, or while another one is (then tried
    // when the current connection ends).
    bool Connect(const QString &address);
    void SendConnectionRequest(
        const QString &userName, const QString &userId, const QString &eventId);
    void SendUserAvatar(const QByteArray &data);
    void SendAddToCallNotification(const QStringList &userNames);
    void SendUserOnHold(bool onHold);
    void ScreenSharing(bool on, bool videoMuted, int screenId, bool isWindow);
    // Non-empty once the relay has accepted the connection.
    QString HubAddress();
    void Close(bool sendEndCall);

    // ---- Media ----
    bool InitAudio(int sampleRate, int bitsPerSample, int channels, const QString &format,
        int bitrate, bool publish);
    bool InitVideo(int width, int height, int fps, const QString &colorSpace, int bitrate,
        bool publish, QObject *previewSurface, QVideoFrame *previewFrame,
        const QString &cameraName);
    void PublishAudio();
    void PublishVideo();
    void SubscribeToStream(
        const QString &streamId, const QString &userId, const QString &userName, int type);
    void ProcessUnsubscribeCommand(const QString &key);
    // Ends a subscription of the hub (kind Proto::VIDEO or Proto::AUDIO) and hands what its replay
    // window refused to the session's count; the hub's result.
    int EndSubscription(int kind, const QByteArray &subscriptionId);
    void MuteAudio(bool mute);
    void MuteVideo(bool mute);
    void SetAudioInputDevice(const QString &name);
    void SetAudioOutputDevice(const QString &name);
    void SetCameraDevice(const QString &name);
    void ChangeCaptureProperty(const char *name, int value);

    // ---- Participants and screen sharing ----
    void SendScreenShareRequest(uint32_t width, uint32_t height);
    void SendScreenShareFinished(bool done);

    // ---- State, for the session and its tests ----
    ScreenShareState screenShareState();
    std::map<QString, VideoSubscription> videoSubscriptions();
    std::map<QString, AudioSubscription> audioSubscriptions();
    QString audioStreamId();
    QString videoStreamId();
    QString connectionError();
    bool endCallReceived();
    // The relay connection ended before the relay accepted us, without a refusal and without a
    // next address to try: the session reports its failed join itself.
    bool connectFailed();

    // ---- NotificationManager, on the network poller thread ----
    void OnConnectionEstablished(const QString &address) override;
    void OnConnectionEnded(const QString &address) override;
    void OnPacketReceived(const QString &address, uint16_t id, const char *data, int size) override;

private:
    // The participants send through the manager and switch its video scene.
    friend class CallParticipants;

    void SendPacket(int type, const QByteArray &payload);
    // The message's protobuf encoding as the packet of that type.
    void SendMessage(int type, const google::protobuf::MessageLite &message);
    // A stream we publish: its id ("localhost" replaced) registered with the stream crypto under
    // its key and announced to the relay; typeName for the log line.
    void AnnouncePublished(QString *id, int type, const char *typeName);
    void ProcessConnectionResponse(const Proto::ConnectionResponse &response);
    void ProcessEndCall();
    void ProcessSessionJoined();
    void ProcessSubscribeCommand(const Proto::SubscribeCommand &command);
    void ReplaceLocalhost(QString &address);
    QString LocalUserId();
    // The video's switch to a shared screen and back; unpause: the camera was muted when the
    // share was asked for, so the capture is unpaused (and, back, the camera muted again).
    void StartScreenCapture(int screenId, bool isWindow, bool unpause);
    void StopScreenCapture(bool remute);

    CallbackManager *_callbackManager;
    KaloLock *_lock;
    PipitNetwork *_network;
    QString _relayAddress;
    QString _hubAddress;
    QString _videoStreamId;
    QString _audioStreamId;
    // The ids as the hub gave them ("localhost" not replaced): the hub knows its streams by these.
    QByteArray _videoHubStreamId;
    QByteArray _audioHubStreamId;
    QString _userName;
    QString _userId;
    QStringList _pendingAddresses;
    VideoSourceSceneCamera *_videoSourceScene = nullptr;
    int _videoWidth = 0;
    int _videoHeight = 0;
    int _videoFps = 0;
    bool _publishVideo = false;
    int _videoBitrate = 500;
    AudioSourceScene *_audioSourceScene = nullptr;
    bool _publishAudio = false;
    int _audioBitrate = 64;
    bool _endCallReceived = false;
    bool _connectFailed = false;
    QString _connectionError;
    QString _microphoneName;
    QString _speakerName;
    QString _cameraName;
    QMutex _threadMutex;
    QThread _thread;
    std::map<QString, VideoSubscription> _videoSubscriptions;
    std::map<QString, AudioSubscription> _audioSubscriptions;
    // The participants, the screen-share negotiation, hold and add-to-call.
    CallParticipants _participants;
};
