/*
 * Plays the push server of the loopback deployment over secure WebSockets. Each connection becomes
 * a channel, which login() ties to a device and its session key after checking the request
 * headers. Messages get a rising number (MSN) per device in posted(); live channels receive them
 * at once, others as a backlog at their next login. Outgoing frames pass through send(), which
 * seals them with the channel's key, and incoming ones are opened in onFrame(). Since closing a
 * socket can remove its channel, code that closes several collects the sockets first.
 */
#include "support/deployment/TovraDeploymentSwitchboard.h"

#include "platform/tovracore/TovraCoreInternal.h"
#include "platform/tovracore/TovraCoreRequestsInternal.h"
#include "proto/Switchboard.pb.h"
#include "proto/WireCodec.h"
#include "support/deployment/TovraLoopbackDeployment.h"

#include <QDebug>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QWebSocket>
#include <QWebSocketServer>

namespace tovratest {

// Sent in two forms by signedIn(): base64 inside the kick frame and plain as the close reason.
const char TovraDeploymentSwitchboard::kSignedInElsewhere[] = "Signed in elsewhere";

namespace {

using Frame = SwitchboardMessage;

const QString kLoginRefused = QStringLiteral("Login Refused");

QByteArray serialised(const Frame &frame)
{
    QByteArray bytes;
    TovraWire::toByteArray(frame, &bytes);
    return bytes;
}

QByteArray logonFrame(bool accepted)
{
    Frame frame;
    frame.mutable_logon()->set_response(accepted);
    frame.mutable_logon()->set_api_version(2);
    return serialised(frame);
}

// Calling the mutable accessor selects the content case even though no field is set, so the case
// itself is the whole message. Any value other than kSyncEnd gives a new-message notice.
QByteArray emptyCaseFrame(Frame::ContentCase which)
{
    Frame frame;
    if (which == Frame::kSyncEnd)
        frame.mutable_sync_end();
    else
        frame.mutable_new_message();
    return serialised(frame);
}

// The download JSON may hold a number as text or as a number: "17" and 17 both give 17. A missing
// value gives 0.
qint64 jsonInteger(const QJsonValue &value)
{
    return value.isString() ? value.toString().toLongLong() : qint64(value.toDouble());
}

} // namespace

TovraDeploymentSwitchboard::TovraDeploymentSwitchboard(
    TovraLoopbackDeployment &deployment, const TestCertificate &certificate)
    : m_deployment(deployment)
    , m_server(new QWebSocketServer(
          QStringLiteral("loopback switchboard"), QWebSocketServer::SecureMode, this))
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificate.certificate);
    configuration.setPrivateKey(certificate.key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server->setSslConfiguration(configuration);
    connect(m_server, &QWebSocketServer::newConnection, this,
        &TovraDeploymentSwitchboard::onNewConnection);
}

// The sockets are disconnected from this object first. Otherwise abort() could report the close to
// onClosed(), which would change m_channels during the loop.
TovraDeploymentSwitchboard::~TovraDeploymentSwitchboard()
{
    for (const Channel &channel : qAsConst(m_channels)) {
        if (channel.socket) {
            channel.socket->disconnect(this);
            channel.socket->abort();
        }
    }
}

bool TovraDeploymentSwitchboard::start()
{
    return m_server->listen(QHostAddress::LocalHost, 0);
}

QString TovraDeploymentSwitchboard::address() const
{
    return QStringLiteral("wss://127.0.0.1:%1").arg(m_server->serverPort());
}

// The token is made at the first request and stays the same until a new sign-in removes it.
// login() compares with this stored value, so a device has to have asked for its token before it
// connects. Without a session nothing is stored.
QString TovraDeploymentSwitchboard::switchboardToken(const QString &appId)
{
    if (m_deployment.accounts().sessionKey(appId).isEmpty())
        return QString();
    QString &token = m_tokens[appId];
    if (token.isEmpty())
        token = tvc::hexOf(tvc::randomBytes(24));
    return token;
}

// Only looks the number up. A device that was never posted to gets kFirstMsn, the number its first
// message will have.
qint64 TovraDeploymentSwitchboard::nextMsn(const QString &appId) const
{
    const TovraLoopbackDeployment::Device *device = m_deployment.device(appId);
    return device ? m_nextMsn.value(device->appIdHash, kFirstMsn) : kFirstMsn;
}

// An empty app id counts the logged-in channels of every device.
int TovraDeploymentSwitchboard::loggedIn(const QString &appId) const
{
    int count = 0;
    for (const Channel &channel : m_channels) {
        if (channel.loggedIn && channel.socket && (appId.isEmpty() || channel.appId == appId))
            ++count;
    }
    return count;
}

// The pointers lead into m_channels and must not be used after a channel is added or removed.
// Connections that have not been matched to a device have an empty app id and are left out.
QVector<TovraDeploymentSwitchboard::Channel *> TovraDeploymentSwitchboard::channelsOf(
    const QString &appId)
{
    QVector<Channel *> out;
    for (Channel &channel : m_channels) {
        if (channel.socket && !channel.appId.isEmpty() && channel.appId == appId)
            out.append(&channel);
    }
    return out;
}

TovraDeploymentSwitchboard::Channel *TovraDeploymentSwitchboard::channelOf(QWebSocket *socket)
{
    for (Channel &channel : m_channels) {
        if (channel.socket == socket)
            return &channel;
    }
    return nullptr;
}

void TovraDeploymentSwitchboard::dropConnections(const QString &appId)
{
    // Copied first because abort() may run onClosed() at once, which removes channels and would
    // leave the pointers from channelsOf() stale.
    QList<QPointer<QWebSocket>> sockets;
    for (Channel *channel : channelsOf(appId))
        sockets.append(channel->socket);
    for (const QPointer<QWebSocket> &socket : qAsConst(sockets)) {
        if (!socket)
            continue;
        socket->abort();
        onClosed(socket); // nothing when the abort already reported it
    }
}

// Unlike dropConnections(), this closes with a code and a reason that the client can read. The
// channel goes when the socket reports that it is disconnected.
void TovraDeploymentSwitchboard::closeConnections(
    const QString &appId, int code, const QString &reason)
{
    QList<QPointer<QWebSocket>> sockets;
    for (Channel *channel : channelsOf(appId))
        sockets.append(channel->socket);
    for (const QPointer<QWebSocket> &socket : qAsConst(sockets)) {
        if (socket)
            socket->close(QWebSocketProtocol::CloseCode(code), reason);
    }
}

void TovraDeploymentSwitchboard::pushFrame(const QString &appId, const QByteArray &plainFrame)
{
    for (Channel *channel : channelsOf(appId)) {
        if (channel->loggedIn)
            send(*channel, plainFrame);
    }
}

// The caller supplies the MSN; nothing is numbered or queued here. Legacy channels are passed
// over, as they are not sent message bodies.
void TovraDeploymentSwitchboard::pushDownload(
    const QString &appId, const QJsonObject &download, qint64 msn)
{
    for (Channel *channel : channelsOf(appId)) {
        if (channel->loggedIn && !channel->legacy)
            send(*channel, downloadFrame(channel->userName, download, msn));
    }
}

void TovraDeploymentSwitchboard::pushDirectoryUpdate(const QString &appId)
{
    SwitchboardMessage message;
    message.mutable_contact_sync();
    QByteArray plain;
    if (TovraWire::toByteArray(message, &plain))
        pushFrame(appId, plain);
}

// Without data the frame carries the backup case but no blob. With data asked for and none to be
// had, nothing is pushed.
void TovraDeploymentSwitchboard::pushContactBackup(const QString &appId, bool withData)
{
    SwitchboardMessage message;
    SwitchboardMessage::ContactBackup *backup = message.mutable_contact_backup();
    if (withData) {
        const QByteArray reply = m_deployment.accounts().contactBackupReply(appId);
        if (reply.isEmpty())
            return;
        backup->set_blob(reply.toStdString());
    }
    QByteArray plain;
    if (TovraWire::toByteArray(message, &plain))
        pushFrame(appId, plain);
}

void TovraDeploymentSwitchboard::pushNetworkUpdate(const QString &appId)
{
    SwitchboardMessage message;
    message.mutable_network_update();
    QByteArray plain;
    if (TovraWire::toByteArray(message, &plain))
        pushFrame(appId, plain);
}

void TovraDeploymentSwitchboard::onNewConnection()
{
    while (QWebSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        // The channel has to be in the list before login(), which looks it up by its socket.
        m_channels.append(Channel { socket });
        connect(socket, &QWebSocket::binaryMessageReceived, this,
            [this, socket](const QByteArray &frame) { onFrame(socket, frame); });
        connect(socket, &QWebSocket::disconnected, this, [this, socket] { onClosed(socket); });
        login(socket);
    }
}

// Decides about a connection from its request headers alone, before any frame is read. A device
// without a session is only closed; one with wrong headers first gets a sealed refusal; an
// accepted one gets the logon frame and then its backlog.
void TovraDeploymentSwitchboard::login(QWebSocket *socket)
{
    using D = TovraLoopbackDeployment;
    const QNetworkRequest request = socket->request();
    auto header
        = [&request](const char *name) { return QString::fromLatin1(request.rawHeader(name)); };
    // The header may hold the app id hash or the app id itself; the hash is tried first.
    const QString appIdText = header("tovra-appid");
    const D::Device *device = m_deployment.deviceByHash(appIdText);
    if (!device)
        device = m_deployment.device(appIdText);
    const QByteArray key
        = device ? m_deployment.accounts().sessionKey(device->appId) : QByteArray();
    // No logon frame goes out here, because without a session key there is nothing to seal it
    // with.
    if (key.isEmpty()) {
        qDebug() << "LOOPBACK SWITCHBOARD: refused a device without a session.";
        const QString appId = device ? device->appId : QString();
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated, kLoginRefused);
        emit loginRefused(appId, QStringLiteral("no session"));
        return;
    }
    Channel *channel = channelOf(socket);
    // Filled in before the headers are checked, so that a refusal can already be sealed with the
    // device's key.
    channel->appId = device->appId;
    channel->appIdHash = device->appIdHash;
    channel->userName = device->userName;
    channel->key = key;

    const QString user = header("tovra-user");
    const QString token = header("tovra-auth-token");
    const QString platform = header("tovra-platform");
    const QString legacy = header("legacy-download");
    bool msnOk = false;
    const qint64 announced = header("tovra-last-msg-id").toLongLong(&msnOk);
    const char *failed = nullptr;
    // The first check that fails names the reason in the log. The user may be given as a hash or
    // as the normalised name. An empty token is refused by itself, since a device without a stored
    // token would otherwise match it.
    if (user != tvc::userHash(device->userName) && user != tvc::normalisedName(device->userName))
        failed = "user";
    else if (token.isEmpty() || token != m_tokens.value(device->appId))
        failed = "auth token";
    else if (platform.isEmpty() || platform == QLatin1String("Unknown"))
        failed = "platform";
    else if (!request.hasRawHeader("tovra-network-id"))
        failed = "network id";
    else if (header("tovra-api-version") != QLatin1String("2"))
        failed = "api version";
    else if (!msnOk || announced < 0)
        failed = "last message id";
    else if (legacy != QLatin1String("true") && legacy != QLatin1String("false"))
        failed = "legacy download";
    if (failed) {
        qDebug() << "LOOPBACK SWITCHBOARD: refused a login, header" << failed;
        send(*channel, logonFrame(false));
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated, kLoginRefused);
        emit loginRefused(device->appId, QStringLiteral("headers"));
        return;
    }
    channel->legacy = legacy == QLatin1String("true");
    // While logons are held, the channel stays open but not logged in: it gets no logon frame and
    // no pushes, and its own frames are ignored. The signal still tells the test that the headers
    // were accepted.
    if (m_holdLogon) {
        emit loginAccepted(device->appId);
        return;
    }
    channel->loggedIn = true;
    send(*channel, logonFrame(true));

    // The announced MSN acknowledges everything up to it; the rest is the login backlog.
    const QVector<QJsonObject> waiting = m_deployment.mailbox().waiting(device->appIdHash);
    QVector<QPair<qint64, QJsonObject>> backlog;
    // waiting() returned a copy, so taking messages from the queue does not disturb this loop.
    // With 5 announced and 4, 5 and 6 waiting, 4 and 5 are taken away and 6 is sent.
    for (const QJsonObject &download : waiting) {
        const QString msgId = download.value(QStringLiteral("msgid")).toString();
        // A message that posted() never numbered has MSN 0. The announced number is at least 0, so
        // such a message counts as acknowledged.
        const qint64 msn = msnOf(device->appIdHash, msgId);
        if (msn <= announced) {
            QJsonObject taken;
            m_deployment.mailbox().take(device->appIdHash, msgId, &taken);
        } else {
            backlog.append({ msn, download });
        }
    }
    std::sort(backlog.begin(), backlog.end(),
        [](const auto &a, const auto &b) { return a.first < b.first; });
    const QString appId = device->appId;
    // A legacy client gets a single notice however many messages wait, and none when nothing does.
    // Others get each message in MSN order and then the end mark, which is sent for an empty
    // backlog too.
    if (channel->legacy) {
        if (!backlog.isEmpty())
            send(*channel, emptyCaseFrame(Frame::kNewMessage));
    } else {
        for (const auto &entry : qAsConst(backlog))
            send(*channel, downloadFrame(channel->userName, entry.second, entry.first));
        send(*channel, emptyCaseFrame(Frame::kSyncEnd));
    }
    emit loginAccepted(appId);
}

// Frames that come before the logon are ignored. One that does not open is dropped and the
// connection stays up.
void TovraDeploymentSwitchboard::onFrame(QWebSocket *socket, const QByteArray &frame)
{
    Channel *channel = channelOf(socket);
    if (!channel || !channel->loggedIn)
        return;
    // The flag is true for frames from the device and false in send(), which marks the two
    // directions.
    const QByteArray plain
        = tvc::decipherWithKey(frame, channel->key, tovraBytesAad(channel->appId, true));
    Frame message;
    if (plain.isEmpty() || !TovraWire::fromByteArray(plain, &message)) {
        qDebug() << "LOOPBACK SWITCHBOARD: dropped a frame that does not open.";
        return;
    }
    // Copied because a slot connected to frameReceived may close connections, after which the
    // channel pointer can no longer be used.
    const QString appId = channel->appId;
    const QString userName = channel->userName;
    emit frameReceived(appId, plain);
    if (message.content_case() != Frame::kDeviceSync)
        return;
    // Read marks reach the account's other devices.
    for (Channel &other : m_channels) {
        // Devices belong to one account when their normalised user names match. The sending device
        // is left out, and send() seals the frame anew with each receiver's key.
        if (other.loggedIn && other.socket && other.appId != appId
            && tvc::normalisedName(other.userName) == tvc::normalisedName(userName))
            send(other, plain);
    }
}

// The channel is removed before the signal, so loggedIn() no longer counts it when a listener
// asks. A second call for the same socket finds no channel and does nothing.
void TovraDeploymentSwitchboard::onClosed(QWebSocket *socket)
{
    for (int i = 0; i < m_channels.size(); ++i) {
        if (m_channels.at(i).socket != socket)
            continue;
        const QString appId = m_channels.at(i).appId;
        m_channels.removeAt(i);
        // Deleted later because this may run inside a signal of that very socket.
        socket->deleteLater();
        emit connectionClosed(appId);
        return;
    }
}

// A relogin keeps the connections and only gives them the new key. A fresh sign-in drops the token
// and ends the old connections, so the device has to ask for a new token before it can log in.
void TovraDeploymentSwitchboard::signedIn(const QString &appId, bool relogin)
{
    const QByteArray key = m_deployment.accounts().sessionKey(appId);
    if (relogin) {
        for (Channel *channel : channelsOf(appId))
            channel->key = key;
        return;
    }
    m_tokens.remove(appId);
    Frame kick;
    kick.mutable_kick_user()->set_code(Frame::KickUser::UNKNOWN);
    kick.mutable_kick_user()->set_reason(QByteArray(kSignedInElsewhere).toBase64().toStdString());
    const QByteArray kickFrame = serialised(kick);
    QList<QPointer<QWebSocket>> sockets;
    for (Channel *channel : channelsOf(appId)) {
        if (channel->loggedIn)
            send(*channel, kickFrame); // under the key the old session holds
        // From here on no push reaches the old connection while it is closing.
        channel->loggedIn = false;
        sockets.append(channel->socket);
    }
    for (const QPointer<QWebSocket> &socket : qAsConst(sockets)) {
        if (socket)
            socket->close(QWebSocketProtocol::CloseCodeNormal, QLatin1String(kSignedInElsewhere));
    }
}

// Numbers the message even when the device is not connected, as login() needs the MSN to sort the
// backlog and to tell what was acknowledged.
void TovraDeploymentSwitchboard::posted(const QString &appIdHash, const QJsonObject &download)
{
    const QString msgId = download.value(QStringLiteral("msgid")).toString();
    qint64 &next = m_nextMsn[appIdHash];
    // A new entry starts at 0 and is raised to kFirstMsn. The first message gets that number and
    // the next one gets one more.
    if (next < kFirstMsn)
        next = kFirstMsn;
    const qint64 msn = next++;
    m_msns[appIdHash].insert(msgId, msn);
    const TovraLoopbackDeployment::Device *device = m_deployment.deviceByHash(appIdHash);
    if (!device)
        return;
    for (Channel *channel : channelsOf(device->appId)) {
        if (!channel->loggedIn)
            continue;
        send(*channel,
            channel->legacy ? emptyCaseFrame(Frame::kNewMessage)
                            : downloadFrame(channel->userName, download, msn));
    }
}

// Zero means that no number was given to this message for this device.
qint64 TovraDeploymentSwitchboard::msnOf(const QString &appIdHash, const QString &msgId) const
{
    return m_msns.value(appIdHash).value(msgId, 0);
}

QByteArray TovraDeploymentSwitchboard::downloadFrame(
    const QString &readerUser, const QJsonObject &download, qint64 msn) const
{
    Frame frame;
    Frame::DownloadMessage *d = frame.mutable_download_message();
    const QString msgId = download.value(QStringLiteral("msgid")).toString();
    d->set_message_id(msgId.toStdString());
    d->set_message_type(jsonInteger(download.value(QStringLiteral("type"))));
    d->set_timestamp(jsonInteger(download.value(QStringLiteral("ts"))));
    d->set_micro_secs(jsonInteger(download.value(QStringLiteral("usec"))));
    // Looked up per user, not per device: a message already opened on one device arrives at the
    // user's other devices with that read time. It is 0 when none has opened it.
    d->set_read_timestamp(m_deployment.mailbox().readTime(msgId, readerUser));
    d->set_from_uname(download.value(QStringLiteral("sender")).toString().toStdString());
    d->set_from_appid(download.value(QStringLiteral("sender_app")).toString().toStdString());
    d->set_vgroup_id(download.value(QStringLiteral("vgroupid")).toString().toStdString());
    // The body is what "/downloadMessage.php" hands out for the message, left unsealed: the
    // channel that carries it is sealed already. The packet inside stays end-to-end encrypted.
    const QByteArray body = QJsonDocument(download).toJson(QJsonDocument::Compact);
    d->set_message_body(body.constData(), size_t(body.size()));
    d->set_seq_number(msn);
    return serialised(frame);
}

// Does not look at loggedIn, because login() sends its refusal on a channel that is not logged in;
// the pushing methods check that themselves. An empty frame is not sent.
void TovraDeploymentSwitchboard::send(const Channel &channel, const QByteArray &plain)
{
    if (!channel.socket || plain.isEmpty())
        return;
    const QByteArray sealed
        = tvc::cipherWithKey(plain, channel.key, tovraBytesAad(channel.appId, false));
    if (!sealed.isEmpty())
        channel.socket->sendBinaryMessage(sealed);
}

} // namespace tovratest
