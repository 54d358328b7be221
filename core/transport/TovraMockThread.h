#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QReadWriteLock>
#include <QString>

class QThread;
class QWebSocket;
class QWebSocketServer;
class TovraMockService;

// The worker of TovraMockService: owns the web-socket server and its clients (in the order they
// connected). Lives on the service's thread "TovraMockThread"; reached only by the service's
// queued signals and its own sockets' signals. Deleted when that thread finishes.
class TovraMockThread : public QObject
{
    Q_OBJECT
public:
    // Names the thread, moves itself to it and connects the service's four command signals.
    TovraMockThread(QThread *thread, TovraMockService *service);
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

    mutable QReadWriteLock m_lock { QReadWriteLock::Recursive };
    QWebSocketServer *m_server = nullptr; // child of this worker
    QList<QWebSocket *> m_clients; // owned; in the order they connected
    // Copied from the service when made: the worker never takes the service's lock, which the
    // service holds while it waits for this thread to end.
    const QString m_serverName;
    const quint16 m_port;
};
