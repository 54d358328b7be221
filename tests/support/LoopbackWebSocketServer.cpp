/*
 * Runs a TLS web-socket listener on the loopback address and keeps a log of handshakes and closes
 * that tests can read. Each new connection is taken over in onNewConnection(), greeted if a
 * greeting is set, and ends in recordClose(). Signals go out after the matching log entry is made,
 * so a slot finds it there. Clients are held by guarded pointers that turn null on deletion, so
 * loops over them test each one.
 */
#include "support/LoopbackWebSocketServer.h"

#include <QHostAddress>
#include <QSslConfiguration>
#include <QWebSocket>
#include <QWebSocketServer>

LoopbackWebSocketServer::LoopbackWebSocketServer(
    const TestCertificate &certificate, QObject *parent)
    : QObject(parent)
    , m_server(new QWebSocketServer(QStringLiteral("loopback"), QWebSocketServer::SecureMode, this))
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificate.certificate);
    configuration.setPrivateKey(certificate.key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server->setSslConfiguration(configuration);
    connect(m_server, &QWebSocketServer::newConnection, this,
        &LoopbackWebSocketServer::onNewConnection);
}

LoopbackWebSocketServer::~LoopbackWebSocketServer()
{
    // Done while the members still exist, because abort() can report a disconnection and
    // recordClose() then appends to m_closes.
    for (const QPointer<QWebSocket> &client : m_clients) {
        if (client)
            client->abort();
    }
}

bool LoopbackWebSocketServer::start()
{
    return m_server->listen(QHostAddress::LocalHost, 0);
}

void LoopbackWebSocketServer::stop()
{
    // Ends listening; clients already taken over are not closed here.
    m_server->close();
}

QString LoopbackWebSocketServer::url() const
{
    return QStringLiteral("wss://127.0.0.1:%1").arg(m_server->serverPort());
}

quint16 LoopbackWebSocketServer::port() const
{
    return m_server->serverPort();
}

void LoopbackWebSocketServer::onNewConnection()
{
    while (QWebSocket *client = m_server->nextPendingConnection()) {
        // Takes ownership from the listener, so the client lives until recordClose() or this
        // object's end.
        client->setParent(this);
        m_clients.append(client);
        m_handshakes.append(client->request());
        connect(client, &QWebSocket::binaryMessageReceived, this,
            &LoopbackWebSocketServer::frameReceived);
        connect(client, &QWebSocket::disconnected, this, [this, client] { recordClose(client); });
        // The handshake is answered from what the peer sent: one that left before it was read
        // arrives closed here and never reports a disconnection.
        const bool gone = client->state() == QAbstractSocket::UnconnectedState;
        if (!gone && !m_greeting.isEmpty())
            client->sendBinaryMessage(m_greeting);
        // Comes before recordClose(), so even a peer that has already left is announced as
        // connected first and closed second.
        emit clientConnected();
        if (gone)
            recordClose(client);
    }
}

void LoopbackWebSocketServer::recordClose(QWebSocket *client)
{
    disconnect(client, &QWebSocket::disconnected, this, nullptr); // once per connection
    m_closes.append({ int(client->closeCode()), client->closeReason() });
    // Deferred because this usually runs inside the client's own disconnected signal.
    client->deleteLater();
    emit clientClosed();
}

void LoopbackWebSocketServer::sendToAll(const QByteArray &frame)
{
    for (const QPointer<QWebSocket> &client : m_clients) {
        if (client)
            client->sendBinaryMessage(frame);
    }
}

void LoopbackWebSocketServer::closeAll(QWebSocketProtocol::CloseCode code, const QString &reason)
{
    for (const QPointer<QWebSocket> &client : m_clients) {
        // Entries in closes() appear when the disconnection is reported, so wait for
        // clientClosed() before reading them.
        if (client)
            client->close(code, reason);
    }
}
