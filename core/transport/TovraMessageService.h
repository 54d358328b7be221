#pragma once

#include "core/api/TovraServiceState.h"
#include "core/api/TovraWorkerBase.h"
#include "core/transport/TovraMessageShared.h"

#include <QList>
#include <QObject>
#include <QReadWriteLock>
#include <QString>
#include <QThread>

#include <memory>

class TovraDownloadJobContext;
class TovraMessageCheckThread;
class TovraMessageCommitThread;
class TovraMessageDownloadThread;
class TovraMessageSendThread;
class TovraSendContext;
class TovraUserValidateUpdate;
namespace TovraCore {
class TovraInbox;
class TovraMessage;
} // namespace TovraCore

// The HTTP half of the receive and send roads: four workers on threads of their own (send, check,
// download, commit), the shared download queue with its job numbering, the subscriber manager the
// commit worker feeds, and a state that is the conjunction of the workers' login states.
//
// Construct and destroy on the thread that owns it (the GUI thread); every other operation may be
// called from any thread. The workers never call into the service: they share TovraMessageShared
// with it and each other, reach each other by queued signals, and their login states and news
// come back by queued signal, so the state signals are emitted on the service's thread.
class TovraMessageService : public QObject
{
    Q_OBJECT
public:
    enum Worker { SendWorker = 0, CheckWorker, DownloadWorker, CommitWorker, WorkerCount };

    // StartOnDemand: the four threads start together with the first command that has work for
    // them (a sign-in, a check, a commit, a download or a send) or with startThreads(); a sign-out
    // or network reset alone starts nothing, as nothing is signed in there.
    explicit TovraMessageService(const TovraMessageTimings &timings = TovraMessageTimings(),
        QObject *parent = nullptr,
        TovraWorkerBase::ThreadStart start = TovraWorkerBase::StartAtOnce);
    ~TovraMessageService() override;

    // ---- Commands (queued to the workers) ----
    // Starts the four threads unless they run; false once shutdown began.
    bool startThreads();
    bool login();
    bool logout(int reason);
    bool resetNetwork();
    // False without a check worker.
    bool requestCheck(int reason);
    // One pushed message, or a command marker (3 sync end, 6/7 flush, 8 sender validated). The
    // commit worker takes over msg and context. False without a commit worker.
    bool commitMessage(int reason, TovraCore::TovraInbox *msg, TovraUserValidateUpdate *context);
    // Hands stubs to the download worker; the queue takes them over. Returns how many were taken
    // (0 without a check worker).
    int queueDownload(const QList<TovraCore::TovraMessage *> &messages);
    // False (the caller keeps the context) when it is null or there is no send worker.
    bool queueSend(TovraSendContext *context, bool autoDelete);

    // ---- Shared state of the workers ----
    // The queued stubs move to the caller; *loginDownload gets the login-download mark.
    QList<TovraCore::TovraMessage *> takeDownloadQueue(bool *loginDownload);
    int downloadQueueSize() const;
    int nextJobNumber();
    void clearLoginDownload();
    bool loginDownload() const;
    // Releases every queued stub and restarts the job numbering.
    void clearDownloadQueue();
    // Queues the new stubs (and, once per login-download mark, the stored undownloaded ones) and
    // starts the download. Takes the stubs over; the queue size.
    int processCheckResults(const QList<TovraCore::TovraInbox *> &stubs, int reason);
    // The commit worker's statistics text of the last login sync ("" without one).
    QString syncStatistics() const;

    TovraServiceState serviceState() const;
    // As last reported to the service (delivered on its thread).
    TovraWorkerBase::LoginState reportedWorkerState(Worker worker) const;
    const TovraMessageTimings &timings() const { return m_timings; }
    // Offers a committed message to the registered subscribers; true.
    bool dispatchToSubscribers(TovraCore::TovraMessage *message);
    TovraMsgSubscriberMgr &subscriberMgr() { return m_shared->subscribers; }

    // The workers, for connections and queued calls only (their operations belong to their own
    // threads); null after shutdown began.
    TovraMessageSendThread *sendWorker() const;
    TovraMessageCheckThread *checkWorker() const;
    TovraMessageDownloadThread *downloadWorker() const;
    TovraMessageCommitThread *commitWorker() const;
    QThread *commitThread() { return &m_commitThread; }

signals:
    void signalLogin();
    void signalLogout(int reason);
    void signalResetNetwork();
    void signalMessageCheck(int appContext);
    void signalMessageDownload(int appContext);
    void signalMessageCommit(
        int appContext, TovraCore::TovraInbox *msg, TovraUserValidateUpdate *context);
    void signalMessageSend(TovraSendContext *context);
    void signalState(TovraServiceState state, int reason);
    void signalNetworkStatus(bool isConnected);
    void signalSuspendedAccount(bool deviceIsSuspended);
    void signalDownloadAtLoginUpdate(int syncMsgCount);
    void signalDownloadAtLoginEnd();
    void signalDownloadFlushComplete();
    void signalComplianceFailure(); // nothing emits it

public slots:
    // A recovery check (reason 5).
    void slotScheduleDeferredCheck();

private:
    void connectWorkers();
    // With m_lock held and the workers still there.
    void startWorkerThreads();
    // A worker's login report, on the service's thread: the service state follows when all four
    // agree.
    void onWorkerState(Worker worker, TovraWorkerBase::LoginState workerState, int reason);

    const TovraMessageTimings m_timings;
    const std::shared_ptr<TovraMessageShared> m_shared;
    mutable QReadWriteLock m_lock { QReadWriteLock::Recursive };
    TovraServiceState m_state = ServiceUninitialized;
    QThread m_sendThread;
    QThread m_checkThread;
    QThread m_downloadThread;
    QThread m_commitThread;
    TovraMessageSendThread *m_sendWorker = nullptr;
    TovraMessageCheckThread *m_checkWorker = nullptr;
    TovraMessageDownloadThread *m_downloadWorker = nullptr;
    TovraMessageCommitThread *m_commitWorker = nullptr;
    TovraWorkerBase::LoginState m_workerStates[WorkerCount]
        = { TovraWorkerBase::Uninitialized, TovraWorkerBase::Uninitialized,
              TovraWorkerBase::Uninitialized, TovraWorkerBase::Uninitialized };
};

// The host and port of the server base URL, for warming up connections.
QString serverHostFromBaseUrl(const QString &baseUrl);
int serverPortFromBaseUrl(const QString &baseUrl);
