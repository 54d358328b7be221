#pragma once

#include "core/transport/TovraFriendFinderThread.h"

#include <QObject>
#include <QReadWriteLock>
#include <QString>
#include <QThread>

#include <atomic>

// The friend finder: when the user turns contact discovery on, its worker asks the server which
// address-book phone numbers belong to users of the messenger. Construct and destroy on the GUI
// thread; the forwarders may be called from any thread.
class TovraFriendFinderService : public QObject
{
    Q_OBJECT
public:
    enum ServiceState { UNINITIALIZED = 0, STARTED = 1, SHUTDOWN = 2 };
    Q_ENUM(ServiceState)

    static constexpr int kScanCap = 200; // phone numbers per scan

    // StartOnDemand: the thread starts with the first startScan or with startThread().
    explicit TovraFriendFinderService(int scanCap = kScanCap, QObject *parent = nullptr,
        TovraWorkerBase::ThreadStart start = TovraWorkerBase::StartAtOnce);
    ~TovraFriendFinderService() override;

    static QString stateText(ServiceState state);
    ServiceState state() const { return m_state.load(); }
    // For connections and the cross-thread operations only; null once shutdown began.
    TovraFriendFinderThread *worker() const;

    // False without a worker.
    bool startThread();
    bool startScan();
    bool stopScan();

signals:
    // Declared for receivers of service states; the friend finder reports none.
    void signalState(TovraFriendFinderService::ServiceState state, const QString &text = QString());

private:
    mutable QReadWriteLock m_lock { QReadWriteLock::Recursive };
    std::atomic<ServiceState> m_state { UNINITIALIZED };
    QThread m_thread;
    TovraFriendFinderThread *m_worker = nullptr; // deleted when the thread finishes
};
