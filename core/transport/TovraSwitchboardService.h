#pragma once

#include "core/api/TovraServiceState.h"
#include "core/api/TovraWorkerBase.h"
#include "core/transport/TovraSwitchboardTypes.h"

#include <QObject>
#include <QReadWriteLock>
#include <QString>
#include <QThread>

#include <atomic>

class TovraMessageService;
class TovraSwitchboardThread;

// The face of the switchboard, the push channel to the message server. Its worker runs on the
// thread "tovraSwitchboardThread" and is reached only by the queued command signals; the worker's
// news comes back as this service's signals. Construct and destroy it on the GUI thread; login,
// reportDeviceSync, logout and isLoggedIn may be called from any thread.
class TovraSwitchboardService : public QObject
{
    Q_OBJECT
public:
    static constexpr int kApiVersion = 2; // binary frames

    // StartOnDemand: the thread starts with the first sign-in, device sync report or completed
    // flush, or with startThread(); a sign-out alone starts nothing.
    explicit TovraSwitchboardService(const TovraSwitchboardTimings &timings = {},
        QObject *parent = nullptr,
        TovraWorkerBase::ThreadStart start = TovraWorkerBase::StartAtOnce);
    ~TovraSwitchboardService() override;

    // Connects the runtime's message service (connectMessageService). Called once by the runtime
    // after every service exists.
    void start();
    // A flush the message service completes reaches the worker, which then recovers the
    // connection. Null: nothing.
    void connectMessageService(TovraMessageService *message);
    // Starts the worker's thread unless it runs; false without a worker.
    bool startThread();
    // Each returns false without a worker.
    bool login(const QString &serverAddress, const QString &userIdHash, const QString &appIdHash,
        const QString &authToken, const QString &networkId, bool relogin);
    bool logout();
    bool reportDeviceSync(const QString &vgroupID, qlonglong lastViewTime, qlonglong lastReadTime,
        const QString &reportLabel);
    // The worker's connection is logged in.
    bool isLoggedIn() const;
    SBConnectionState connectionState() const;
    // Duplicate or old sequence numbers the worker dropped.
    int duplicateCount() const;
    int apiVersion() const { return m_apiVersion; }
    // As last reported by the worker (delivered on the service's thread); any thread.
    TovraServiceState serviceState() const { return m_state.load(); }
    // For connections and queued calls only; null after shutdown began.
    TovraSwitchboardThread *worker() const;

signals:
    void signalState(TovraServiceState state, SBSessionStatus sessionStatus, const QString &text);
    void signalLogin(const QString &serverAddress, const QString &userIdHash,
        const QString &appIdHash, const QString &authToken, const QString &networkId, bool relogin);
    void signalLogout();
    // A flush of the commit worker is complete: the connection recovers after a delay.
    void signalDownloadFlushComplete();
    void signalReportDeviceSync(const QString &vgroupID, qlonglong lastViewTime,
        qlonglong lastReadTime, const QString &reportLabel);
    void signalUserVideoUpdate(const QString &vinfo);
    void signalAdminUserSuspend(SBSessionError code, const QString &reason);
    void signalAdminDeviceSuspend();
    void signalDirectoryUpdate(); // never emitted
    void signalPushNotification(const QString &msg);
    void signalNetworkInfoUpdate();
    void signalDownloadAtLoginStart(int totalSyncMsgCount);

private:
    // The message service's completed flush, relayed to the worker.
    void relayDownloadFlushComplete();
    void onWorkerState(TovraServiceState state, SBSessionStatus status, const QString &text);

    mutable QReadWriteLock m_lock { QReadWriteLock::Recursive };
    std::atomic<TovraServiceState> m_state { ServiceUninitialized };
    QThread m_thread;
    const int m_apiVersion = kApiVersion;
    TovraSwitchboardThread *m_worker = nullptr; // deleted on its thread's finished
};
