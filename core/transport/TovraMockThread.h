#pragma once

#include "core/api/TovraWorkerBase.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QWebSocket;
class QWebSocketServer;

// The worker of TovraMockService: owns the web-socket server and its clients (in the order they
// connected). Lives on the service's thread "TovraMockThread"; reached only by the service's
// queued signals and its own sockets' signals. Deleted when that thread finishes.
class TovraMockThread : public TovraWorkerBase
{
    Q_OBJECT
public:
    TovraMockThread(const QString &serverName, quint16 port);
    ~TovraMockThread() override;

public slots:
    // Creates the server and listens on 127.0.0.1 at the service's port. A port in use leaves
    // it not listening (only logged): the client's connection attempts fail and are retried.
    void slotInit();
    // To the first client only.
    void slotSendMessage(qlonglong msn, qlonglong timestamp, qlonglong usecs, qlonglong readtime,
        qlonglong msgType, const QString &userIDHash, const QString &appIDHash,
        const QString &msgID, const QString &vgroupID);
    void slotSendEndSync();
    // Closes (1000) and deletes every client.
    void slotSendDisconnect();
    void slotNewConnection();
    // A frame from a client: sealed with the active session's server key.
    void slotReceiveAndDecrypt(const QByteArray &data);
    void slotReceivedProtobufMsg(const QByteArray &data);

private:
    void onClientGone(QWebSocket *client);

    QWebSocketServer *m_server = nullptr; // child of this worker
    QList<QWebSocket *> m_clients; // owned; in the order they connected
    const QString m_serverName;
    const quint16 m_port;
};
