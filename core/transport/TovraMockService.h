#pragma once

#include "core/api/TovraWorkerBase.h"

#include <QObject>
#include <QReadWriteLock>
#include <QString>
#include <QThread>

class TovraMockThread;

// The local server that plays the switchboard in the headless runtime mode: a plain web-socket
// server on 127.0.0.1 at the given port (the program uses 22222; tests give a free one). Every
// client that connects gets a successful Logon at once; the headless driver pushes download
// messages, the end of the login sync and a disconnection through the three operations below.
// Frames go out in clear, as the headless client reads them. Construct and destroy it on the
// thread that owns it; the three operations may be called from any thread. All server work runs on
// the thread "TovraMockThread".
class TovraMockService : public QObject
{
    Q_OBJECT
public:
    // StartOnDemand: the server listens once the thread starts, with the first operation below or
    // with startThread().
    TovraMockService(const QString &serverName, quint16 port, QObject *parent = nullptr,
        TovraWorkerBase::ThreadStart start = TovraWorkerBase::StartAtOnce);
    // Stops the thread and waits for it; the worker deletes its remaining clients as it goes.
    ~TovraMockService() override;

    QString serverName() const { return m_serverName; }
    // For connections and queued calls only; null after shutdown began.
    TovraMockThread *worker() const;
    quint16 port() const { return m_port; }

    // Starts the worker's thread unless it runs; false without a worker.
    bool startThread();
    // Each returns false without a worker, else queues the operation to the worker and returns
    // true. Without a connected client the worker sends nothing.
    bool sendMessage(qlonglong msn, qlonglong timestamp, qlonglong usecs, qlonglong readtime,
        qlonglong msgType, const QString &userIDHash, const QString &appIDHash,
        const QString &msgID, const QString &vgroupID);
    bool sendEndSync();
    bool sendDisconnect();

signals:
    void signalInit();
    void signalSendMessage(qlonglong msn, qlonglong timestamp, qlonglong usecs, qlonglong readtime,
        qlonglong msgType, QString userIDHash, QString appIDHash, QString msgID, QString vgroupID);
    void signalSendEndSync();
    void signalSendDisconnect();

private:
    mutable QReadWriteLock m_lock { QReadWriteLock::Recursive };
    QThread m_thread;
    TovraMockThread *m_worker = nullptr; // deleted on its thread when the thread finishes
    const QString m_serverName;
    const quint16 m_port;
};
