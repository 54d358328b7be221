// ConnectionManager's media half: the source scenes, publishing, subscribing, device switching and
// the screen-capture switching of the share negotiation.

#include "calls/AudioSourceScene.h"
#include "calls/CallHost.h"
#include "calls/CallbackManager.h"
#include "calls/ConnectionManager.h"
#include "calls/KaloLockHolder.h"
#include "calls/ScreenShareExclusion.h"
#include "calls/VideoSourceSceneCamera.h"
#include "proto/protocol.pb.h"

#include <QDebug>

#include <cstdio>

namespace {

// Given to the hub as "cryptoPadding" for published and subscribed streams alike.
constexpr int32_t kCryptoPadding = 29;
// The rate given to the video encoder, separate from _videoFps, with which the camera is opened.
constexpr int32_t kPublishFps = 10;
constexpr int32_t kTemporalScalability = 1;
constexpr int32_t kDestColorSpaceRgb32 = 8;
// Tells addStreamKey whether the key belongs to a stream we send or one we receive.
constexpr int kDirectionPublished = 0;
constexpr int kDirectionSubscribed = 1;
// Used while a screen is shared. The bitrate of 1000 replaces _videoBitrate, 500 by default, until
// StopScreenCapture puts that back.
constexpr int kShareFps = 10;
constexpr int kShareBitrate = 1000;

// The library hands over the stream key the stream's crypto was added under.
void EncryptTrampoline(const char *stream, KaloAVPacket *packet, void *userData, int flag)
{
    // A plain function has no object of its own, so the CallbackManager comes in through userData,
    // set as "encryptUserData" when publishing.
    if (userData && flag == 0)
        static_cast<CallbackManager *>(userData)->encryptVideoFrame(stream, packet);
}

// The receiving counterpart, used for audio and video subscriptions alike; the stream key tells
// CallbackManager which stream the packet belongs to.
void DecryptTrampoline(const char *stream, KaloAVPacket *packet, void *userData, int flag)
{
    if (userData && flag == 0)
        static_cast<CallbackManager *>(userData)->decryptFrame(stream, packet);
}

// An id shorter than the key length comes back whole, so callers check the length first. An empty
// id gives an empty key, which cannot equal a five-character one.
QString streamKey(const QString &streamId)
{
    return streamId.right(ConnectionManager::kStreamKeyLength);
}

} // namespace

// Prepares the microphone scene and stores the publishing settings. Nothing is sent until
// PublishAudio runs, normally from ProcessSessionJoined.
bool ConnectionManager::InitAudio(int sampleRate, int bitsPerSample, int channels,
    const QString &format, int bitrate, bool publish)
{
    // Checked before anything is touched, so a refused format leaves an existing scene as it was.
    if (format != QLatin1String("PCM") || bitsPerSample != 16)
        return false;
    KaloLockHolder hold(_lock);
    if (_audioSourceScene) {
        _audioSourceScene->Stop();
        delete _audioSourceScene;
    }
    _audioSourceScene = new AudioSourceScene;
    _audioSourceScene->Init(sampleRate, channels, 16);
    _publishAudio = publish;
    _audioBitrate = bitrate;
    return true;
}

// Prepares the camera scene in the same way as InitAudio does the microphone; PublishVideo later
// connects it to the hub.
bool ConnectionManager::InitVideo(int width, int height, int fps, const QString &colorSpace,
    int bitrate, bool publish, QObject *previewSurface, QVideoFrame *previewFrame,
    const QString &cameraName)
{
    // Two names for the same planar 4:2:0 layout, so both are accepted.
    if (colorSpace != QLatin1String("I420") && colorSpace != QLatin1String("YUV420P"))
        return false;
    KaloLockHolder hold(_lock);
    // Kept because SetCameraDevice opens the next camera with the same size and rate.
    _videoWidth = width;
    _videoHeight = height;
    _videoFps = fps;
    if (_videoSourceScene) {
        _videoSourceScene->Stop();
        delete _videoSourceScene;
    }
    _videoSourceScene = new VideoSourceSceneCamera(previewSurface, previewFrame);
    // A named variable, because the pointer taken from it below must stay valid during InitCamera.
    // An empty name is passed as null.
    const QByteArray camera = cameraName.toUtf8();
    _videoSourceScene->InitCamera(
        width, height, fps, cameraName.isEmpty() ? nullptr : camera.constData());
    _cameraName = cameraName;
    _publishVideo = publish;
    _videoBitrate = bitrate;
    return true;
}

// Starts the scene, publishes its node to the hub, then announces the stream to the relay. Each
// failure after the start has to stop the scene's publishing again. The stored ids change only on
// success.
void ConnectionManager::PublishAudio()
{
    KaloLockHolder hold(_lock);
    if (!_audioSourceScene)
        return;
    _audioSourceScene->StartPublishing();
    const QByteArray hub = _hubAddress.toUtf8();
    // Locals, because the property list holds addresses: the values must stay alive until the
    // publish call returns.
    const int32_t bitrate = _audioBitrate, padding = kCryptoPadding;
    const KaloAVStreamCallback encrypt = &EncryptTrampoline;
    const KaloAVStreamCallback monitor = &CallbackManager::onStreamEvent;
    void *crypto = _callbackManager;
    void *none = nullptr;
    // Names and values alternate, and a null pair ends the list. Strings are given directly;
    // numbers, callbacks and user data are given by address, so &crypto points to the variable
    // holding the manager's pointer.
    const void *properties[] = { "codec", "AAC_LD", "encoderBitrate", &bitrate, "encryptCallback",
        &encrypt, "encryptUserData", &crypto, "cryptoPadding", &padding, "monitorCallback",
        &monitor, "monitorUserData", &none, "monitorStreamID", ":preview", nullptr, nullptr };
    KaloHubPublishResult result {};
    const int code
        = KaloHubAudioPublish(_audioSourceScene->InputNode(), hub.constData(), properties, &result);
    if (code != KALO_OK) {
        qDebug().noquote() << "Failure publishing audio to " << _hubAddress << "err=" << code;
        _audioSourceScene->StopPublishing();
        return;
    }
    QString id = QString::fromUtf8(result.streamId);
    if (id.size() < kStreamKeyLength) {
        // No stream key to encrypt it under: not announced, and taken back.
        qDebug().noquote() << "ConnectionManager::PublishAudio: stream id without a key:" << id;
        KaloHubAudioUnpublish(result.streamId);
        _audioSourceScene->StopPublishing();
        return;
    }
    // Rewrites id in place, so the member set next holds the announced form. For example, the
    // hub's "localhost:5000/abcde" may be announced as "relay:5000/abcde", while _audioHubStreamId
    // keeps the original for unpublishing.
    AnnouncePublished(&id, Proto::AUDIO, "AUDIO");
    _audioStreamId = id;
    _audioHubStreamId = result.streamId;
}

// Follows the same steps as PublishAudio, but needs a source node first and passes the hub's
// output node back to the scene.
void ConnectionManager::PublishVideo()
{
    KaloLockHolder hold(_lock);
    if (!_videoSourceScene)
        return;
    KaloNode *source = _videoSourceScene->VideoSourceNode();
    // Checked before StartPublishing, so there is nothing to undo on this return.
    if (!source) {
        qDebug() << "ConnectionManager::PublishVideo: can not publish video: "
                    "_videoSourceScene->VideoSourceNode() is null";
        return;
    }
    _videoSourceScene->StartPublishing();
    const QByteArray hub = _hubAddress.toUtf8();
    // As with audio, the list below points at these variables, so they must outlive the call.
    const int32_t bitrate = _videoBitrate, fps = kPublishFps, scalability = kTemporalScalability,
                  padding = kCryptoPadding;
    const KaloAVStreamCallback encrypt = &EncryptTrampoline;
    const KaloAVStreamCallback monitor = &CallbackManager::onStreamEvent;
    void *crypto = _callbackManager;
    void *none = nullptr;
    const void *properties[] = { "codec", "vp8", "encoderBitrate", &bitrate, "FPS", &fps,
        "temporalScalability", &scalability, "encryptCallback", &encrypt, "encryptUserData",
        &crypto, "cryptoPadding", &padding, "monitorCallback", &monitor, "monitorUserData", &none,
        "monitorStreamID", ":preview", nullptr, nullptr };
    KaloHubPublishResult result {};
    const int code = KaloHubVideoPublish(source, hub.constData(), properties, &result);
    if (code != KALO_OK) {
        qDebug().noquote() << "Failure publishing video to " << _hubAddress << "err=" << code;
        _videoSourceScene->StopPublishing();
        return;
    }
    QString id = QString::fromUtf8(result.streamId);
    // As with audio, an id without a full key is taken back from the hub and never announced.
    if (id.size() < kStreamKeyLength) {
        qDebug().noquote() << "ConnectionManager::PublishVideo: stream id without a key:" << id;
        KaloHubVideoUnpublish(result.streamId);
        _videoSourceScene->StopPublishing();
        return;
    }
    if (!result.node) {
        std::fputs("KaloHubVideoPublish returned zero pointer for Node \n", stdout);
        std::fflush(stdout);
    }
    // The scene gets its output node before the relay, and through it the others, can learn of the
    // stream.
    _videoSourceScene->SetOutputNode(result.node);
    AnnouncePublished(&id, Proto::VIDEO, "VIDEO");
    _videoStreamId = id;
    _videoHubStreamId = result.streamId;
}

// Expects _lock to be held, since ReplaceLocalhost reads the relay address. id is both input and
// output: the caller stores the rewritten form.
void ConnectionManager::AnnouncePublished(QString *id, int type, const char *typeName)
{
    ReplaceLocalhost(*id);
    const QString key = streamKey(*id);
    // Registered before the announcement, so the relay is not told of a stream whose key the
    // crypto does not know yet.
    _callbackManager->addStreamKey(key.toUtf8().constData(), kDirectionPublished);
    qDebug().noquote() << QStringLiteral("[OUT] VV_PIPIT_AV_STREAM_PUBLISHED: type: %1; stream_id:")
                              .arg(QLatin1String(typeName))
                       << key;
    Proto::StreamPublished message;
    message.set_stream_id(id->toStdString());
    message.set_type(Proto::StreamType(type));
    SendMessage(Proto::AV_STREAM_PUBLISHED, message);
}

// Checks that the key is free, registers its user name and crypto key, subscribes at the hub and
// records the subscription. The record is what later lets the stream be ended or moved to another
// speaker.
void ConnectionManager::SubscribeToStream(
    const QString &streamId, const QString &userId, const QString &userName, int type)
{
    if (streamId.size() < kStreamKeyLength) {
        qDebug().noquote() << "ConnectionManager::SubscribeToStream: stream id without a key:"
                           << streamId;
        return;
    }
    const QString key = streamKey(streamId);
    // Looked up before _lock is taken. A name the participants already know is preferred to the
    // one that came with the command.
    const QString knownName = CallParticipants::KnownUserName(userId);
    {
        KaloLockHolder hold(_lock);
        // Built from our hub address and the key only; the host inside streamId is not used. Hub
        // "relay:5000" and an id ending in "abcde" give "relay:5000/abcde".
        const QString address = _hubAddress + QLatin1Char('/') + key;
        qDebug().noquote() << "ConnectionManager::SubscribeToStream: hub stream id: " << streamId
                           << "; what we use for subscription: " << address;
        // One key, one stream: the crypto and the tiles are keyed by it.
        const auto audio = _audioSubscriptions.find(key);
        // Refuses the keys of our own streams, a key already used by the other media kind, and an
        // audio key recorded with a different full id. The same audio stream again passes and
        // replaces its entry below; a repeated video key passes too and is settled after
        // subscribing.
        const bool taken = key == streamKey(_audioStreamId) || key == streamKey(_videoStreamId)
            || (type == Proto::VIDEO && audio != _audioSubscriptions.end())
            || (type == Proto::AUDIO && _videoSubscriptions.count(key))
            || (type == Proto::AUDIO && audio != _audioSubscriptions.end()
                && audio->second.streamId != streamId);
        if (taken) {
            qDebug().noquote() << "ConnectionManager::SubscribeToStream: key held by another "
                                  "stream, refused: "
                               << key;
            return;
        }
        // Known before the subscription starts: its first frames are decrypted with the stream's
        // key and name their tile by its user.
        _callbackManager->setUserInfoForStreamId(key, knownName.isEmpty() ? userName : knownName);
        _callbackManager->addStreamKey(key.toUtf8().constData(), kDirectionSubscribed);
        // Named byte arrays, because the hub is given pointers into them.
        const QByteArray addressBytes = address.toUtf8(), keyBytes = key.toUtf8();
        const int32_t padding = kCryptoPadding;
        const KaloAVStreamCallback decrypt = &DecryptTrampoline;
        const KaloAVStreamCallback monitor = &CallbackManager::onStreamEvent;
        void *crypto = _callbackManager;
        void *none = nullptr;
        KaloHubSubscribeResult result {};
        if (type == Proto::VIDEO) {
            const int32_t colorSpace = kDestColorSpaceRgb32;
            const KaloAVStreamCallback callback = &CallbackManager::onVideoStreamEvent;
            const void *properties[] = { "streamID", keyBytes.constData(), "callback", &callback,
                "userdata", &none, "destColorSpace", &colorSpace, "decryptCallback", &decrypt,
                "decryptUserData", &crypto, "cryptoPadding", &padding, "monitorCallback", &monitor,
                "monitorUserData", &none, "monitorStreamID", keyBytes.constData(), nullptr,
                nullptr };
            // A failed subscription leaves no entry in the map, so nothing tries to end it later.
            if (KaloHubVideoSubscribe(addressBytes.constData(), properties, &result) != KALO_OK) {
                qCritical() << "Video subscribe failed";
            } else {
                qDebug().noquote() << "ConnectionManager::SubscribeToStream: streamType=VIDEO "
                                      "streamID="
                                   << key << " res.StreamID: " << result.streamId
                                   << " res.SubscriptionID: " << result.subscriptionId;
                if (_videoSubscriptions.count(key)) {
                    // The first entry stays; the new subscription would have no owner.
                    EndSubscription(Proto::VIDEO, result.subscriptionId);
                } else {
                    _videoSubscriptions[key] = { key, QString::fromUtf8(result.subscriptionId) };
                }
            }
        } else if (type == Proto::AUDIO) {
            // The hub's name for the output device: with _speakerName "Speakers" this is
            // "PortAudio:Speakers1", and with no name chosen it is "default".
            const QByteArray device = _speakerName.isEmpty()
                ? QByteArray("default")
                : QByteArray("PortAudio:") + _speakerName.toUtf8() + '1';
            const KaloAVStreamCallback callback = &CallbackManager::onAudioStreamEvent;
            const void *properties[] = { "streamID", keyBytes.constData(), "callback", &callback,
                "userdata", &none, "audioOutputDev", device.constData(), "decryptCallback",
                &decrypt, "decryptUserData", &crypto, "cryptoPadding", &padding, "monitorCallback",
                &monitor, "monitorUserData", &none, "monitorStreamID", keyBytes.constData(),
                nullptr, nullptr };
            if (KaloHubAudioSubscribe(addressBytes.constData(), properties, &result) != KALO_OK) {
                qCritical() << "Audio subscribe failed";
            } else {
                qDebug().noquote() << "ConnectionManager::SubscribeToStream: streamType=AUDIO "
                                      "streamID="
                                   << key << " res.StreamID: " << result.streamId
                                   << " res.SubscriptionID: " << result.subscriptionId;
                // The full stream id and the user are kept as well, because SetAudioOutputDevice
                // needs them to subscribe again.
                const AudioSubscription entry { key, QString::fromUtf8(result.subscriptionId),
                    streamId, userId, userName };
                // Audio keeps the newest subscription, whereas video keeps the first. If the hub
                // returned the same subscription id again, ending the old one would end the new
                // one too, hence the comparison.
                const auto existing = _audioSubscriptions.find(key);
                if (existing != _audioSubscriptions.end()) {
                    // The replaced subscription would have no owner left to end it.
                    if (existing->second.subscriptionId != entry.subscriptionId)
                        EndSubscription(Proto::AUDIO, existing->second.subscriptionId.toUtf8());
                    existing->second = entry;
                } else {
                    _audioSubscriptions[key] = entry;
                }
            }
        }
    }
}

// Every path that drops a subscription comes through here, so that its refused frames are counted.
// Any kind other than VIDEO is ended as audio.
int ConnectionManager::EndSubscription(int kind, const QByteArray &subscriptionId)
{
    // Read before unsubscribing, while the hub still has the subscription. If reading fails, the
    // count is skipped and the subscription is ended all the same.
    KaloHubStreamStatistics statistics {};
    if (_callbackManager
        && KaloHubGetStatistics(subscriptionId.constData(), &statistics) == KALO_OK)
        _callbackManager->countHubRefusedFrames(statistics.replayed);
    return kind == Proto::VIDEO ? KaloHubVideoUnsubscribe(subscriptionId.constData())
                                : KaloHubAudioUnsubscribe(subscriptionId.constData());
}

// The command names only a key and no media kind, so both maps are searched. An unknown key is
// merely logged.
void ConnectionManager::ProcessUnsubscribeCommand(const QString &key)
{
    qDebug().noquote() << "[IN] VV_PIPIT_UNSUBSCRIBE_COMMAND: stream_id:" << key;
    KaloLockHolder hold(_lock);
    const auto video = _videoSubscriptions.find(key);
    qDebug() << "ConnectionManager::ProcessUnsubscribeCommand: FOUND VIDEO STREAM="
             << int(video != _videoSubscriptions.end());
    if (video != _videoSubscriptions.end()) {
        // Copied first, because erasing the entry invalidates the iterator and the string it leads
        // to.
        const QByteArray id = video->second.subscriptionId.toUtf8();
        _videoSubscriptions.erase(video);
        const int result = EndSubscription(Proto::VIDEO, id);
        qDebug().noquote() << "ConnectionManager::ProcessUnsubscribeCommand: streamType=VIDEO "
                              "streamID="
                           << key << " res=" << result;
    }
    // Searched whether or not a video entry was found.
    const auto audio = _audioSubscriptions.find(key);
    qDebug() << "ConnectionManager::ProcessUnsubscribeCommand: FOUND AUDIO STREAM="
             << int(audio != _audioSubscriptions.end());
    if (audio != _audioSubscriptions.end()) {
        const QByteArray id = audio->second.subscriptionId.toUtf8();
        _audioSubscriptions.erase(audio);
        const int result = EndSubscription(Proto::AUDIO, id);
        qDebug().noquote() << "ConnectionManager::ProcessUnsubscribeCommand: streamType=AUDIO "
                              "streamID="
                           << key << " res=" << result;
    }
}

// Has an effect only once InitAudio has made a scene; an earlier request is not remembered.
void ConnectionManager::MuteAudio(bool mute)
{
    KaloLockHolder hold(_lock);
    if (_audioSourceScene)
        _audioSourceScene->Mute(mute);
}

// As with MuteAudio, a request without a scene is dropped.
void ConnectionManager::MuteVideo(bool mute)
{
    KaloLockHolder hold(_lock);
    if (_videoSourceScene)
        _videoSourceScene->Mute(mute);
}

// Changes the microphone by taking the stream back, switching the scene's input and publishing
// again. The new stream gets its own ids and is announced to the relay like the first.
void ConnectionManager::SetAudioInputDevice(const QString &name)
{
    QByteArray streamId;
    {
        KaloLockHolder hold(_lock);
        // Choosing the current device again must not interrupt the stream, so it ends here.
        if (!_audioSourceScene || name == _microphoneName)
            return;
        _microphoneName = name;
        streamId = _audioHubStreamId;
    }
    // Uses the copied id with _lock released. A failure is logged and the switch goes on.
    if (const int code = KaloHubAudioUnpublish(streamId.constData()))
        qDebug() << "Failure during KaloHubAudioUnpublish:" << code;
    {
        KaloLockHolder hold(_lock);
        // Tested again because the lock was free in between, and Close may have deleted the scene.
        if (_audioSourceScene)
            _audioSourceScene->switchInput(name);
    }
    PublishAudio();
}

// The output device is fixed when a stream is subscribed, so each audio stream is ended and
// subscribed again with the new name.
void ConnectionManager::SetAudioOutputDevice(const QString &name)
{
    std::map<QString, AudioSubscription> moved;
    {
        KaloLockHolder hold(_lock);
        if (name == _speakerName)
            return;
        // Set before the loop, because SubscribeToStream reads it to build the device name.
        _speakerName = name;
        // Empties the member and leaves the old entries in a local map. SubscribeToStream can then
        // add fresh entries without disturbing the loop, and finds no old one to end a second
        // time.
        moved.swap(_audioSubscriptions);
    }
    for (const auto &entry : moved) {
        EndSubscription(Proto::AUDIO, entry.second.subscriptionId.toUtf8());
        SubscribeToStream(
            entry.second.streamId, entry.second.userId, entry.second.userName, Proto::AUDIO);
    }
}

// Unlike the microphone, the camera changes inside the scene: the published stream and its id
// stay, so nothing is announced.
void ConnectionManager::SetCameraDevice(const QString &name)
{
    {
        KaloLockHolder hold(_lock);
        if (!_videoSourceScene || name == _cameraName)
            return;
        _cameraName = name;
    }
    KaloLockHolder hold(_lock);
    // Looked at again, since the lock was released after the name was stored.
    if (!_videoSourceScene)
        return;
    const QByteArray camera = name.toUtf8();
    // The new camera is set up with the size and rate from InitVideo before the scene switches to
    // it.
    _videoSourceScene->InitCamera(_videoWidth, _videoHeight, _videoFps, camera.constData());
    _videoSourceScene->SwitchToCamera();
}

// Adjusts the running video stream at the hub, which knows it by its own id. A failure is printed
// and not returned. The screen-capture functions call this while already holding _lock.
void ConnectionManager::ChangeCaptureProperty(const char *name, int value)
{
    QByteArray streamId;
    {
        KaloLockHolder hold(_lock);
        streamId = _videoHubStreamId;
    }
    // The hub takes an address and a size, so the value is copied into a variable of fixed width.
    const int32_t v = value;
    if (KaloHubVideoChangeCaptureProperty(streamId.constData(), name, &v, sizeof v) != KALO_OK) {
        std::printf(
            "[ERROR] KaloHubVideoChangeCaptureProperty returned error for %s=%d\n", name, value);
        std::fflush(stdout);
    }
}

// Sets up the screen capture, then the encoder, and switches the scene last, so that the first
// screen frames already meet the sharing settings. The stream itself stays published throughout.
void ConnectionManager::StartScreenCapture(int screenId, bool isWindow, bool unpause)
{
    KaloLockHolder hold(_lock);
    if (_videoSourceScene)
        _videoSourceScene->InitScreenCapture(
            kShareFps, screenId, isWindow, excludedShareWindow().data());
    ChangeCaptureProperty("encoderBitrate", kShareBitrate);
    ChangeCaptureProperty("screenSharing", 1);
    if (!_videoSourceScene)
        return;
    _videoSourceScene->SwitchToScreen();
    // Only after the switch: unpausing earlier could let out pictures from a camera the user had
    // muted.
    if (unpause)
        _videoSourceScene->Unpause();
}

// Reverses StartScreenCapture: the encoder gets the bitrate from InitVideo back and leaves its
// sharing mode before the camera returns.
void ConnectionManager::StopScreenCapture(bool remute)
{
    KaloLockHolder hold(_lock);
    ChangeCaptureProperty("encoderBitrate", _videoBitrate);
    ChangeCaptureProperty("screenSharing", 0);
    if (!_videoSourceScene)
        return;
    // Muted before the switch, so that a camera that was off before the share does not show
    // pictures in between.
    if (remute)
        _videoSourceScene->Mute(true);
    _videoSourceScene->SwitchToCamera();
}

// Returns a copy made under the lock, so the caller can walk through it while other threads
// subscribe and unsubscribe.
std::map<QString, ConnectionManager::VideoSubscription> ConnectionManager::videoSubscriptions()
{
    KaloLockHolder hold(_lock);
    return _videoSubscriptions;
}

std::map<QString, ConnectionManager::AudioSubscription> ConnectionManager::audioSubscriptions()
{
    KaloLockHolder hold(_lock);
    return _audioSubscriptions;
}

// The announced form of the id, with "localhost" replaced; empty until PublishAudio has succeeded
// once.
QString ConnectionManager::audioStreamId()
{
    KaloLockHolder hold(_lock);
    return _audioStreamId;
}

// Likewise the announced form, set by PublishVideo; hub calls need _videoHubStreamId instead.
QString ConnectionManager::videoStreamId()
{
    KaloLockHolder hold(_lock);
    return _videoStreamId;
}
