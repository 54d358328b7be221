/*
 * Runs the signalling of a call: it connects to a relay, sends protobuf messages as typed packets,
 * and turns incoming packets into state, media calls or work for the participants. Connect claims
 * a relay address, SendConnectionRequest introduces the user, an accepted response supplies the
 * hub address, and the session-joined packet then starts publishing to that hub. Shared members
 * are guarded by _lock; for sending, the address and the network pointer are copied under it
 * first. Close ends the subscriptions and streams before it detaches and deletes the network.
 */
#include "calls/ConnectionManager.h"

#include "calls/AudioSourceScene.h"
#include "calls/CallHost.h"
#include "calls/CallbackManager.h"
#include "calls/KaloLockHolder.h"
#include "calls/PipitNetworkImpl.h"
#include "calls/VideoSourceSceneCamera.h"
#include "proto/protocol.pb.h"

#include <QDebug>

namespace {
constexpr int kSignallingChannel = 0;
const QLatin1String kLocalhost("localhost");
} // namespace

// Members are initialised in the order of their declaration, so _lock exists by the time
// _participants receives it.
ConnectionManager::ConnectionManager(CallbackManager *callbackManager)
    : _callbackManager(callbackManager)
    , _lock(KaloLockCreate())
    , _network(new PipitNetworkImpl)
    , _participants(*this, callbackManager, _lock)
{
    _thread.setObjectName(QStringLiteral("ConnectionManager"));
    _thread.start(QThread::InheritPriority);
    // From here on, queued calls and events for this object are delivered on _thread; direct calls
    // still run on the caller's thread.
    moveToThread(&_thread);
}

ConnectionManager::~ConnectionManager()
{
    // A null _network means that Close has already run. No end-call packet is sent from here.
    if (_network)
        Close(false);
    {
        // A manager closed before still has its thread to end.
        QMutexLocker stop(&_threadMutex);
        // Destroying a QThread that still runs aborts the program. On a thread that Close has
        // already ended, quit and wait have no effect.
        _thread.quit();
        _thread.wait();
    }
    KaloLockDestroy(_lock);
}

// Only one relay address is current at a time. With A current, Connect(B) returns false and leaves
// B in _pendingAddresses until OnConnectionEnded picks it up.
bool ConnectionManager::Connect(const QString &address)
{
    PipitNetwork *network = nullptr;
    {
        KaloLockHolder hold(_lock);
        if (address == _relayAddress)
            return false;
        if (!_relayAddress.isEmpty()) {
            _pendingAddresses.append(address);
            return false;
        }
        // Claimed before the lock is released, so that a concurrent Connect finds the address
        // taken and queues its own.
        _relayAddress = address;
        network = _network;
    }
    qDebug().noquote() << "VV_PIPIT_CONNECT: address:" << address;
    // Called with _lock released, with this object as the receiver of the notifications. After
    // Close the pointer is null and the result is false.
    return network && network->Connect(address, this);
}

// Puts the relay's host in place of the first "localhost" and keeps the rest: with relay
// "relay:4000", "localhost:5000/abcde" becomes "relay:5000/abcde". It reads _relayAddress without
// locking, so the caller must hold _lock.
void ConnectionManager::ReplaceLocalhost(QString &address)
{
    const int at = address.indexOf(kLocalhost);
    if (at < 0)
        return;
    // The relay's own port is cut off, because the address being edited brings its own. Without a
    // colon the whole relay address is the host.
    const int colon = _relayAddress.indexOf(QLatin1Char(':'));
    const QString host = colon < 0 ? _relayAddress : _relayAddress.left(colon);
    // In place, so that an address where "localhost" is not the first word keeps its shape.
    address.replace(at, kLocalhost.size(), host);
}

// Sends to the current relay on the signalling channel. Callers get no result: a missing network
// or a failed send is only logged.
void ConnectionManager::SendPacket(int type, const QByteArray &payload)
{
    QString address;
    PipitNetwork *network = nullptr;
    {
        KaloLockHolder hold(_lock);
        address = _relayAddress;
        network = _network;
    }
    if (!network || !network->Send(address, kSignallingChannel, uint16_t(type), payload))
        qDebug() << "VV_PIPIT_SEND_PACKET_FAILED";
}

void ConnectionManager::SendMessage(int type, const google::protobuf::MessageLite &message)
{
    SendPacket(type, QByteArray::fromStdString(message.SerializeAsString()));
}

// Empty until SendConnectionRequest has stored an id.
QString ConnectionManager::LocalUserId()
{
    KaloLockHolder hold(_lock);
    return _userId;
}

void ConnectionManager::SendConnectionRequest(
    const QString &userName, const QString &userId, const QString &eventId)
{
    {
        // Stored before the request goes out, so that code handling the relay's answer already
        // finds the local user's id.
        KaloLockHolder hold(_lock);
        _userName = userName;
        _userId = userId;
    }
    CallHost *host = callHost();
    // Without a host the request is still sent, with an empty network id.
    const QString networkId = host ? host->networkId() : QString();
    Proto::ConnectionRequest request;
    // uid and name travel in the clear: the relay needs them, and TLS hides them on the path.
    request.set_uid(userId.toStdString());
    request.set_name(userName.toStdString());
    request.set_userid(userId.toStdString());
    request.set_info(networkId.toStdString());
    request.set_eventid(eventId.toStdString());
    request.set_encryptedusername(
        _callbackManager->encodeContactData(userName.toUtf8()).toStdString());
    qDebug().noquote() << "[OUT] VV_PIPIT_CONNECTION_REQUEST: username:" << userName
                       << "; userID:" << userId << "; eventId:" << eventId
                       << "; networkId:" << networkId;
    SendMessage(Proto::CONNECTION_REQUEST, request);
}

void ConnectionManager::SendUserAvatar(const QByteArray &data)
{
    Proto::AvatarFrame frame;
    frame.set_data(data.toStdString());
    qDebug().noquote() << "[OUT] VV_PIPIT_USER_AVATAR: data:" << data.size() << "bytes";
    SendMessage(Proto::USER_AVATAR, frame);
}

// Like the forwarding calls after it, this leaves the work to _participants, which keeps the
// negotiation's state and sends its packets back through this class.
void ConnectionManager::SendAddToCallNotification(const QStringList &userNames)
{
    _participants.SendAddToCallNotification(userNames);
}

void ConnectionManager::SendUserOnHold(bool onHold)
{
    _participants.SendUserOnHold(onHold);
}

void ConnectionManager::ScreenSharing(bool on, bool videoMuted, int screenId, bool isWindow)
{
    _participants.ScreenSharing(on, videoMuted, screenId, isWindow);
}

void ConnectionManager::SendScreenShareRequest(uint32_t width, uint32_t height)
{
    _participants.SendScreenShareRequest(width, height);
}

void ConnectionManager::SendScreenShareFinished(bool done)
{
    _participants.SendScreenShareFinished(done);
}

ConnectionManager::ScreenShareState ConnectionManager::screenShareState()
{
    return _participants.screenShareState();
}

QString ConnectionManager::HubAddress()
{
    KaloLockHolder hold(_lock);
    return _hubAddress;
}

// The error text of a rejected connection request; empty when no such text has arrived.
QString ConnectionManager::connectionError()
{
    KaloLockHolder hold(_lock);
    return _connectionError;
}

bool ConnectionManager::endCallReceived()
{
    KaloLockHolder hold(_lock);
    return _endCallReceived;
}

// Only logged: the connection request is not sent from here but by a separate call to
// SendConnectionRequest.
void ConnectionManager::OnConnectionEstablished(const QString &)
{
    qDebug() << "VV_PIPIT_CONNECTION_ESTABLISHED";
}

// Frees the relay address, decides who reports the end, and moves on to a waiting address if there
// is one.
void ConnectionManager::OnConnectionEnded(const QString &address)
{
    const QString error = connectionError();
    qDebug().noquote() << "VV_PIPIT_CONNECTION_ENDED: error:" << error;
    QString next;
    bool neverAccepted = false;
    {
        KaloLockHolder hold(_lock);
        if (address == _relayAddress)
            _relayAddress.clear();
        // The newest waiting address wins and the older ones are dropped: with A, B and C queued,
        // only C is tried.
        if (!_pendingAddresses.isEmpty()) {
            next = _pendingAddresses.last();
            _pendingAddresses.clear();
        }
        // True only if there was no hub address, no refusal text and no next address. A rejected
        // request that carried an error therefore still goes to ConnectionEnded.
        neverAccepted = _hubAddress.isEmpty() && error.isEmpty() && next.isEmpty();
        if (neverAccepted)
            _connectFailed = true;
    }
    // A connect that failed before the relay answered is the session's join failure, which it
    // reports once; call control hears of it through that road.
    if (!neverAccepted)
        _callbackManager->ConnectionEnded(error);
    // Both share marks are reset however the connection ended, before another relay is tried.
    CallParticipants::LocalShare(false);
    CallParticipants::RemoteShare(false);
    // This relies on _relayAddress having been cleared above: while one is still set, Connect
    // would only queue the address again.
    if (!next.isEmpty())
        Connect(next);
}

bool ConnectionManager::connectFailed()
{
    KaloLockHolder hold(_lock);
    return _connectFailed;
}

namespace {
// False for bytes that do not decode as the message; the handlers below then drop the packet.
template <class Message> bool parse(Message &message, const char *data, int size)
{
    return message.ParseFromArray(data, size);
}
} // namespace

// Picks the message type by packet id, decodes the payload into a local message and passes it to
// its handler. END_CALL and SESSION_JOINED act on the id alone, without looking at the payload.
// Unknown ids are ignored.
void ConnectionManager::OnPacketReceived(const QString &, uint16_t id, const char *data, int size)
{
    switch (id) {
    case Proto::CONNECTION_RESPONSE: {
        Proto::ConnectionResponse message;
        if (parse(message, data, size))
            ProcessConnectionResponse(message);
        break;
    }
    case Proto::END_CALL:
        ProcessEndCall();
        break;
    case Proto::USER_STATUS: {
        Proto::UserList message;
        if (parse(message, data, size))
            _participants.ProcessUserStatus(message);
        break;
    }
    case Proto::ADD_TO_CALL_NOTIFICATION: {
        Proto::AddToCallNotification message;
        if (parse(message, data, size))
            _participants.ProcessAddToCallNotification(message);
        break;
    }
    case Proto::SESSION_JOINED:
        ProcessSessionJoined();
        break;
    case Proto::AV_SUBSCRIBE_COMMAND: {
        Proto::SubscribeCommand message;
        if (parse(message, data, size))
            ProcessSubscribeCommand(message);
        break;
    }
    case Proto::AV_UNSUBSCRIBE_COMMAND: {
        Proto::UnsubscribeCommand message;
        // A payload that fails to decode yields an empty id, which the length check then drops.
        // Only the key is passed on: "room/abcde" becomes "abcde".
        const QString streamId
            = parse(message, data, size) ? QString::fromStdString(message.stream_id()) : QString();
        // An id without five characters names no stream key.
        if (streamId.size() >= kStreamKeyLength)
            ProcessUnsubscribeCommand(streamId.right(kStreamKeyLength));
        break;
    }
    case Proto::SCREEN_SHARE_RESPONSE: {
        Proto::ScreenSharingResponse message;
        if (parse(message, data, size))
            _participants.ProcessScreenShareResponse(message);
        break;
    }
    default:
        break;
    }
}

// Acceptance sets the hub address and rejection sets the error text; another answer changes
// nothing. OnConnectionEnded later reads both to tell a refusal from a failed connect.
void ConnectionManager::ProcessConnectionResponse(const Proto::ConnectionResponse &response)
{
    KaloLockHolder hold(_lock);
    if (response.answer() == Proto::ConnectionResponse::ACCEPTED) {
        QString line = QStringLiteral(
            "[IN] VV_PIPIT_CONNECTION_RESPONSE: answer: ACCEPTED; hubAddr:%1; default_room:%2;")
                           .arg(QString::fromStdString(response.hub_addr()),
                               QString::fromStdString(response.default_room()));
        // The session info is optional and goes only into the log line.
        if (response.has_info()) {
            const auto &info = response.info();
            line += QStringLiteral("info_user_count: %1; info_max_users: %2; info_session_name: "
                                   "%3; info_private_tag: %4")
                        .arg(info.user_count())
                        .arg(info.max_users())
                        .arg(QString::fromStdString(info.session_name()))
                        .arg(info.private_flag());
        }
        qDebug().noquote() << line;
        // The same thread already holds this lock, so the Kalo lock has to be recursive. Other
        // paths depend on that too, such as ProcessSessionJoined calling PublishVideo.
        KaloLockHolder nested(_lock);
        _hubAddress = QString::fromStdString(response.hub_addr());
        // A hub given as "localhost" is local to the relay, so it is reached through the relay's
        // host name.
        ReplaceLocalhost(_hubAddress);
    } else if (response.answer() == Proto::ConnectionResponse::REJECTED) {
        qDebug().noquote() << "[IN] VV_PIPIT_CONNECTION_RESPONSE: answer: REJECTED; error:"
                           << QString::fromStdString(response.error());
        _connectionError = QString::fromStdString(response.error());
    }
}

// Publishes what InitAudio and InitVideo have prepared, so they must run before this packet
// arrives. Video also needs a scene that reports itself ready; audio needs just the scene.
void ConnectionManager::ProcessSessionJoined()
{
    qDebug() << "[IN] VV_PIPIT_SESSION_JOINED";
    KaloLockHolder hold(_lock);
    if (_publishVideo && _videoSourceScene && _videoSourceScene->IsReady())
        PublishVideo();
    else
        qDebug()
            << "ConnectionManager::ProcessSessionJoined: can not publish video: _publishVideo: "
            << _publishVideo;
    if (_publishAudio && _audioSourceScene)
        PublishAudio();
    else
        qDebug()
            << "ConnectionManager::ProcessSessionJoined: can not publish audio: _publishAudio: "
            << _publishAudio;
}

void ConnectionManager::ProcessSubscribeCommand(const Proto::SubscribeCommand &command)
{
    // The type selects the hub's audio or video call, and without an id there is no key, so an
    // incomplete command is ignored.
    if (command.stream_id().empty() || !command.has_type())
        return;
    const QString streamId = QString::fromStdString(command.stream_id());
    const QString userId = QString::fromStdString(command.user_id());
    const QString userName = QString::fromStdString(command.user_name());
    qDebug().noquote() << "[IN] VV_PIPIT_SUBSCRIBE_COMMAND: stream_id:" << streamId
                       << "; user_id:" << userId << "; user_name:" << userName
                       << "; type:" << int(command.type());
    SubscribeToStream(streamId, userId, userName, int(command.type()));
}

void ConnectionManager::ProcessEndCall()
{
    qDebug() << "[IN] VV_PIPIT_END_CALL";
    {
        KaloLockHolder hold(_lock);
        // Keeps Close from answering the other side's end of the call with an END_CALL of its own.
        _endCallReceived = true;
        CallParticipants::LocalShare(false);
        CallParticipants::RemoteShare(false);
    }
    // Told after the lock's scope has ended, so the host's code does not run under _lock.
    if (CallHost *host = callHost())
        host->callConnectionEnded(false, QString());
}

// Shuts down in a fixed order: worker thread, subscriptions, published streams, source scenes,
// end-call packet, network. A second call returns at once, because _network is null by then.
void ConnectionManager::Close(bool sendEndCall)
{
    {
        KaloLockHolder hold(_lock);
        if (!_network)
            return;
    }
    {
        // Waited for without holding _lock, since work on that thread may need the lock to finish.
        // _threadMutex keeps this apart from the same steps in the destructor.
        QMutexLocker stop(&_threadMutex);
        _thread.quit();
        _thread.wait();
    }
    KaloLockHolder hold(_lock);
    for (const auto &entry : _videoSubscriptions)
        EndSubscription(Proto::VIDEO, entry.second.subscriptionId.toUtf8());
    _videoSubscriptions.clear();
    for (const auto &entry : _audioSubscriptions)
        EndSubscription(Proto::AUDIO, entry.second.subscriptionId.toUtf8());
    _audioSubscriptions.clear();
    // The hub's streams are ended before the scenes that feed them are stopped and deleted.
    KaloHubAudioUnpublish(_audioHubStreamId.constData());
    KaloHubVideoUnpublish(_videoHubStreamId.constData());
    if (_videoSourceScene) {
        _videoSourceScene->Stop();
        delete _videoSourceScene;
        _videoSourceScene = nullptr;
    }
    if (_audioSourceScene) {
        _audioSourceScene->Stop();
        delete _audioSourceScene;
        _audioSourceScene = nullptr;
    }
    // Must come before _network is cleared, because SendPacket finds the network through that
    // member.
    if (sendEndCall && !_endCallReceived) {
        qDebug() << "[OUT] VV_PIPIT_OUT_END_CALL";
        SendPacket(Proto::END_CALL, QByteArray());
    }
    // Handlers still running on the poller find no network from here on.
    PipitNetwork *network = _network;
    _network = nullptr;
    hold.unlock();
    // Joins the poller, which may be calling in here: never under _lock.
    delete network;
}
