/*
 * Plays the server end of the web-socket connection on the worker's thread. Once slotInit has set
 * the server up, each accepted client joins m_clients and is sent a successful logon, and later
 * pushes go to the head of that list. Incoming frames are decrypted and parsed but never answered;
 * a device sync is only logged. A client leaves the list before it is deleted, whichever path
 * removes it.
 */
#include "core/transport/TovraMockThread.h"

#include "core/api/TovraSession.h"
#include "core/transport/TovraMockService.h"
#include "core/transport/TovraTransportLog.h"
#include "proto/Switchboard.pb.h"
#include "proto/WireCodec.h"

#include <QHostAddress>
#include <QThread>
#include <QWebSocket>
#include <QWebSocketServer>

namespace {

// Serialized frame; empty when serialization fails (sent as it is, an empty frame).
QByteArray frameBytes(const SwitchboardMessage &frame)
{
    QByteArray bytes;
    if (!TovraWire::toByteArray(frame, &bytes))
        qCWarning(lcTransport) << "MOCK THREAD: Could not serialize a frame.";
    return bytes;
}

} // namespace

TovraMockThread::TovraMockThread(const QString &serverName, quint16 port)
    : TovraWorkerBase(QStringLiteral("TovraMockThread"), NoSessionHold)
    , m_serverName(serverName)
    , m_port(port)
{ }

TovraMockThread::~TovraMockThread()
{
    // The sockets are children of m_server, which is destroyed after this body with the worker's
    // other children, so deleting them here first does not delete them twice.
    while (!m_clients.isEmpty()) {
        QWebSocket *client = m_clients.takeFirst();
        // Deleting an open socket closes it, which can emit disconnected; cutting the connection
        // first keeps onClientGone from running during destruction.
        client->disconnect(this);
        delete client;
    }
    qCDebug(lcTransport) << "MOCK THREAD: Worker Destroyed.";
}

void TovraMockThread::slotInit()
{
    // A repeated call keeps the existing server, even one that failed to listen.
    if (m_server)
        return;
    m_server = new QWebSocketServer(m_serverName, QWebSocketServer::NonSecureMode, this);
    connect(m_server, &QWebSocketServer::newConnection, this, &TovraMockThread::slotNewConnection,
        Qt::QueuedConnection);
    if (!m_server->listen(QHostAddress::LocalHost, m_port))
        qCWarning(lcTransport) << "MOCK THREAD: Cannot listen on port" << m_port << ':'
                               << m_server->errorString();
}

void TovraMockThread::slotNewConnection()
{
    // Takes one pending connection per signal; null means there is none left to accept.
    QWebSocket *client = m_server ? m_server->nextPendingConnection() : nullptr;
    if (!client)
        return;
    m_clients.append(client);
    connect(
        client, &QWebSocket::binaryMessageReceived, this, &TovraMockThread::slotReceiveAndDecrypt);
    // A client that went away is not the first any more: the next one to connect (the client's
    // recovery) receives what the driver sends.
    connect(client, &QWebSocket::disconnected, this, [this, client] { onClientGone(client); });
    SwitchboardMessage logon;
    logon.mutable_logon()->set_response(true);
    client->sendBinaryMessage(frameBytes(logon));
}

void TovraMockThread::onClientGone(QWebSocket *client)
{
    // False when slotSendDisconnect has already taken the client out, so deletion is not scheduled
    // again here. It is deferred because the socket is still emitting the signal that led here.
    if (m_clients.removeOne(client))
        client->deleteLater();
}

void TovraMockThread::slotReceiveAndDecrypt(const QByteArray &data)
{
    QByteArray plain;
    if (!TovraCore::TovraSession::decryptServerSessionBytes(data, &plain))
        plain.clear();
    // Also reached after a failed decryption, then with an empty array instead of leftover bytes.
    slotReceivedProtobufMsg(plain);
}

void TovraMockThread::slotReceivedProtobufMsg(const QByteArray &data)
{
    SwitchboardMessage frame;
    if (!TovraWire::fromByteArray(data, &frame)) {
        qCDebug(lcTransport) << "MOCK THREAD: Dropped a frame that does not parse.";
        return;
    }
    if (frame.content_case() == SwitchboardMessage::kDeviceSync)
        qCDebug(lcTransport) << "MOCK THREAD: Device sync with" << frame.device_sync().vgroup_size()
                             << "conversations.";
}

void TovraMockThread::slotSendMessage(qlonglong msn, qlonglong timestamp, qlonglong usecs,
    qlonglong readtime, qlonglong msgType, const QString &userIDHash, const QString &appIDHash,
    const QString &msgID, const QString &vgroupID)
{
    if (m_clients.isEmpty()) {
        qCDebug(lcTransport) << "MOCK THREAD: No client connected, aborting send.";
        return;
    }
    SwitchboardMessage frame;
    SwitchboardMessage::DownloadMessage *download = frame.mutable_download_message();
    download->set_seq_number(msn);
    download->set_from_uname(userIDHash.toStdString());
    download->set_from_appid(appIDHash.toStdString());
    download->set_message_id(msgID.toStdString());
    download->set_vgroup_id(vgroupID.toStdString());
    download->set_message_type(msgType);
    download->set_timestamp(timestamp);
    download->set_micro_secs(usecs);
    download->set_read_timestamp(readtime);
    // With clients A and B connected in that order, only A gets this frame; after A disconnects, B
    // is first and gets the next one.
    m_clients.first()->sendBinaryMessage(frameBytes(frame));
}

void TovraMockThread::slotSendEndSync()
{
    if (m_clients.isEmpty())
        return;
    SwitchboardMessage frame;
    // Calling the mutable accessor is what marks sync_end as present; it has no field to fill, so
    // the result is unused.
    frame.mutable_sync_end();
    m_clients.first()->sendBinaryMessage(frameBytes(frame));
}

void TovraMockThread::slotSendDisconnect()
{
    while (!m_clients.isEmpty()) {
        // Taken out before the close, so the loop ends even if disconnected arrives only later.
        QWebSocket *client = m_clients.takeFirst();
        if (client->state() == QAbstractSocket::ConnectedState)
            client->close(QWebSocketProtocol::CloseCodeNormal, QString());
        // Later, so that the close frame leaves before the socket goes.
        client->deleteLater();
    }
}
