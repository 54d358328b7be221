#pragma once

#include "core/transport/TovraShredderThread.h"

#include <QObject>
#include <QReadWriteLock>
#include <QString>
#include <QThread>

#include <atomic>

// The shredder: while a user is signed in, its worker slowly overwrites the free space that deleted
// attachments leave (filler files of zero bytes in the "shredder" folder, deleted every ten) and
// removes attachment files that no stored message names. Construct and destroy on the GUI thread;
// the forwarders may be called from any thread.
class TovraShredderService : public QObject
{
    Q_OBJECT
public:
    enum ServiceState { UNINITIALIZED = 0, STARTED = 1, SHUTDOWN = 2 };
    Q_ENUM(ServiceState)

    // StartOnDemand: the thread starts with the first startShredding or with startThread().
    explicit TovraShredderService(int level,
        const TovraShredderLimits &limits = TovraShredderLimits(), QObject *parent = nullptr,
        TovraWorkerBase::ThreadStart start = TovraWorkerBase::StartAtOnce);
    // Stops a running pass or super-shred, then the thread (waiting without a time limit).
    ~TovraShredderService() override;

    static QString stateText(ServiceState state);
    ServiceState state() const { return m_state.load(); }
    // For connections and the cross-thread operations only; null once shutdown began.
    TovraShredderThread *worker() const;

    // False without a worker.
    bool startThread();
    bool startShredding();
    bool stopShredding(bool restartAfter);

signals:
    // Declared for receivers of service states; the shredder reports none.
    void signalState(TovraShredderService::ServiceState state, const QString &text = QString());

private:
    mutable QReadWriteLock m_lock { QReadWriteLock::Recursive };
    std::atomic<ServiceState> m_state { UNINITIALIZED };
    QThread m_thread;
    TovraShredderThread *m_worker = nullptr; // deleted when the thread finishes
};
