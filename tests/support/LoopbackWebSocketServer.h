#pragma once

#include "support/TestCertificate.h"

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWebSocketProtocol>

class QWebSocket;
class QWebSocketServer;

// A secure web-socket peer on 127.0.0.1 (port chosen by the system) for tests. It presents the
// given test certificate, records each handshake request and the close of each connection, and
// can send binary frames to its clients. Lives on the thread that made it.
class LoopbackWebSocketServer : public QObject
{
    Q_OBJECT
public:
    explicit LoopbackWebSocketServer(const TestCertificate &certificate, QObject *parent = nullptr);
    ~LoopbackWebSocketServer() override;

    bool start();
    void stop();
    // "wss://127.0.0.1:<port>"
    QString url() const;
    quint16 port() const;

    // Sent to each client as soon as it is connected; empty: nothing.
    void setGreeting(const QByteArray &frame) { m_greeting = frame; }
    void sendToAll(const QByteArray &frame);
    void closeAll(QWebSocketProtocol::CloseCode code, const QString &reason);

    QList<QNetworkRequest> handshakes() const { return m_handshakes; }
    int connections() const { return m_handshakes.size(); }
    // Close code and reason each finished connection reported, in order; a peer gone before its
    // handshake was answered counts as one too.
    QList<QPair<int, QString>> closes() const { return m_closes; }

signals:
    void clientConnected();
    void clientClosed();
    void frameReceived(const QByteArray &frame);

private:
    void onNewConnection();
    void recordClose(QWebSocket *client);

    QWebSocketServer *m_server;
    QByteArray m_greeting;
    QList<QPointer<QWebSocket>> m_clients;
    QList<QNetworkRequest> m_handshakes;
    QList<QPair<int, QString>> m_closes;
};
