#pragma once

#include "core/api/TovraWorkerBase.h"
#include "core/transport/TovraMessageShared.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>

#include <atomic>
#include <memory>

class QTimer;
class TovraDownloadJobContext;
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
class TovraMessageCommitThread : public TovraWorkerBase
{
    Q_OBJECT
public:
    static constexpr int kBatchSize = 1000; // login-sync messages stored per transaction
    static constexpr int kProgressStep = 50; // login-sync progress every so many messages
    static constexpr int kKeyBatch = 20; // stored messages before new message keys are asked for

    TovraMessageCommitThread(
        std::shared_ptr<TovraMessageShared> shared, const TovraMessageTimings &timings);
    ~TovraMessageCommitThread() override;

    // Any thread: pushed messages held back behind a sender validation.
    int waitingCount() const { return m_waitingCount.load(); }

signals:
    void downloadAtLoginUpdate(int syncMsgCount);
    void downloadAtLoginEnd();
    void downloadFlushComplete();
    // A full job means more may be waiting; a discard of pending jobs wants a recovery (5).
    void checkRequested(int reason);

public slots:
    void slotLogin();
    void slotLogout(int reason);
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

    const std::shared_ptr<TovraMessageShared> m_shared;
    const TovraMessageTimings m_timings;
    bool m_clearJobsArmed = false;
    int m_pendingHighWater = 0;
    int m_reason = 0;
    quint64 m_loginSyncCount = 0;
    QElapsedTimer m_syncClock;
    qint64 m_syncMs = 0;
    double m_syncRate = -1;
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
