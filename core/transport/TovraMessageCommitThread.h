#pragma once

#include "core/transport/TovraThreadState.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QReadWriteLock>
#include <QString>

#include <atomic>

class QTimer;
class TovraDownloadJobContext;
class TovraMessageService;
class TovraMsgDownloadContext;
class TovraUserValidateUpdate;
namespace TovraCore {
class TovraInbox;
class TovraMessage;
class TovraUser;
} // namespace TovraCore

// The commit worker: the one place where received messages become part of the store. It takes
// pushed messages one at a time (with the switchboard's markers: sync end, flush, sender
// validated) and downloaded ones grouped in jobs, decodes them, drops what must not be kept, offers
// the rest to the subscribers and stores them in bulk. Jobs commit strictly in job order, and
// inside a job in server order; pushed messages commit in arrival order, those of a sender under
// validation held back with everything that arrived after them. Lives on its own thread.
class TovraMessageCommitThread : public QObject
{
    Q_OBJECT
public:
    static constexpr int kBatchSize = 1000; // login-sync messages stored per transaction
    static constexpr int kProgressStep = 50; // login-sync progress every so many messages
    static constexpr int kKeyBatch = 20; // stored messages before new message keys are asked for

    explicit TovraMessageCommitThread(TovraMessageService *service);
    ~TovraMessageCommitThread() override;

    void moveToWorkerThread(QThread *thread);
    TovraThreadState loginState() const; // any thread
    QString syncStatistics() const; // any thread
    // Any thread: pushed messages held back behind a sender validation.
    int waitingCount() const { return m_waitingCount.load(); }

signals:
    void signalFlushComplete(); // nothing emits it: the service's signalDownloadFlushComplete is

public slots:
    void slotLogin();
    void slotLogout(int reason);
    void slotResetNetwork();
    void slotMessageCommitRequest(TovraMsgDownloadContext *context);
    void slotMessageCommitMessage(
        int appState, TovraCore::TovraInbox *msg, TovraUserValidateUpdate *context);
    void slotClearPendingJobs();
    void slotCheckRotateKeys();

private:
    void addMessage(TovraCore::TovraInbox *msg);
    void commitOneMessage(TovraCore::TovraInbox *msg);
    void queueForSave(TovraCore::TovraMessage *msg);
    bool saveBatch(bool force, int threshold);
    void syncEnd(int reason);
    void flushAll(int reason, bool acknowledged);
    void senderValidated(TovraUserValidateUpdate *context);
    // Frees a sender validation the switchboard worker handed over.
    void releaseValidation(TovraUserValidateUpdate *context);
    void releaseSenderMessages(TovraCore::TovraUser *user);
    void commitJobMessage(TovraMsgDownloadContext *context);
    void commitJobHead(TovraDownloadJobContext *job, TovraCore::TovraMessage *message);
    void drainJobs(TovraDownloadJobContext *job);
    void finishJob(TovraDownloadJobContext *job);
    void flushConvoNotification(TovraCore::TovraMessage *message);
    void setWaiting(const QList<TovraCore::TovraInbox *> &waiting);

    mutable QReadWriteLock m_lock { QReadWriteLock::Recursive };
    TovraMessageService *m_service;
    TovraThreadState m_state = ThreadUninitialized; // guarded by m_lock
    bool m_clearJobsArmed = false;
    int m_pendingHighWater = 0;
    int m_reason = 0;
    quint64 m_loginSyncCount = 0;
    QElapsedTimer m_syncClock;
    qint64 m_syncMs = 0;
    double m_syncRate = -1;
    QString m_syncText; // guarded by m_lock
    bool m_syncEndDeferred = false;
    qint64 m_lastNumberCandidate = 0;
    qint64 m_arrivedMsn = 0; // highest sequence number taken in
    qint64 m_committedMsn = 0; // highest sequence number committed (stored or dropped)
    QTimer *m_keyTimer = nullptr;
    int m_keyCount = 0;
    QList<TovraCore::TovraMessage *> m_insert;
    QList<TovraCore::TovraMessage *> m_update;
    QList<TovraCore::TovraInbox *> m_waiting; // owned until committed or flushed
    std::atomic<int> m_waitingCount { 0 };
    QHash<TovraCore::TovraUser *, QString> m_pendingValidations; // sender -> its app id
};
