#pragma once

#include "core/api/TovraJobContext.h"
#include "core/model/DecodeResult.h"

#include <QByteArray>
#include <QList>

class EnvironmentMgr;

namespace TovraCore {
class TovraMessage;
}

// The messages of one download batch: downloaded one request each, decoded and committed in
// message order, then written in bulk. Jobs commit strictly in job-number order through the global
// pending queue. The download worker counts downloads and may abort; the commit worker decodes,
// commits and saves. A job leaves memory only after its last download context was handled.
class TovraDownloadJobContext : public TovraJobContext
{
    Q_OBJECT
public:
    enum State {
        DownloadStarted = 1,
        DownloadComplete = 2,
        DecodeComplete = 3,
        CommitComplete = 4,
        JobAborted = 5
    };

    // A batch to download: state 1, the timer started.
    TovraDownloadJobContext(int jobNumber, const QList<TovraCore::TovraMessage *> &messages);
    // Messages already stored, handed on as a whole: state 2, every counter at their number; they
    // stay out of the download list.
    static TovraDownloadJobContext *forStoredMessages(
        int jobNumber, const QList<TovraCore::TovraMessage *> &messages);
    ~TovraDownloadJobContext() override;

    // ---- The pending queue (one per process, guarded by its own mutex) ----
    static void enqueuePending(TovraDownloadJobContext *job);
    // Drops aborted jobs from the head first; true when the job is then the head.
    static bool isNextPending(TovraDownloadJobContext *job);
    // Drops aborted jobs from the head first; the head then, null when the queue is empty.
    static TovraDownloadJobContext *pendingHead();
    static bool dequeuePending(TovraDownloadJobContext *job);
    // Empties the queue; jobs in state 2 or 3 are released, others marked aborted. True when one
    // of them had recovery set.
    static bool clearPendingJobs();
    static int pendingCount();

    // ---- Download contexts of the job ----
    // One more download context in flight for this job.
    void addDownloadContext();
    // Its reply (or its abort) was handled; the last one lets a released job go.
    void downloadContextHandled();
    int downloadContextsInFlight() const { return m_inFlight.load(); }

    // ---- Per message, in the order the workers meet the messages ----
    // Download worker: a download reply of this message arrived.
    void messageDownloaded(TovraCore::TovraMessage *message);
    // Commit worker: checks the reply for a server error and unlocks the message. A decoy, a failed
    // unlock, an unsupported type or a blocked one-to-one sender drops the message (removed at
    // once; a duplicate download only marked deleted). Another server error keeps it for a later
    // download.
    TovraCore::DecodeResult decodeDownloaded(
        TovraCore::TovraMessage *message, const QByteArray &reply);
    // Commit worker: the message at nextToCommit (or the outbox that replaces it) is listed for the
    // bulk writes, its saving and notifications switched on and announced to its conversation.
    void messageCommitted(TovraCore::TovraMessage *message);
    // Commit worker: the one bulk insert and the one bulk update of the listed messages. Always
    // true; a short write is logged. A second call writes nothing.
    bool saveCommitted();
    // The environment manager this job asks for blockedUserSupported (not owned); null, the
    // default, means the runtime's. Set before the job is posted.
    void setEnvironment(EnvironmentMgr *environment);

    // ---- Counting ----
    // Download worker: a reply arrived; newContent when the message is neither a decoy nor of an
    // unsupported type. The last one moves the job to state 2.
    void recordDownloaded(bool newContent);
    // Commit worker: a message decoded (ok) or dropped; the last one moves state 2 to 3.
    void recordDecoded(bool ok);
    // Commit worker: the message at nextToCommit went through commit; the last one moves state 3
    // to 4 and logs the job.
    void recordCommitted();
    // Download worker: a download failed; the whole job is aborted (state 5).
    void abort();

    // The holder lets the job go (the commit worker once it finished the job): it is deleted, on
    // its own thread, once no download context is in flight.
    void release();
    // Lets the job go unfinished (cleared, aborted, its worker gone): when it leaves memory it
    // hands the messages no conversation took to the delayed reaping, as nobody else holds them.
    void discard();

    int state() const;
    int messageCount() const { return m_messageCount; }
    const QList<TovraCore::TovraMessage *> &messages() const { return m_messages; }

    std::atomic<int> decodedOk { 0 };
    std::atomic<int> decodeErrors { 0 };
    std::atomic<int> decodedTotal { 0 };
    std::atomic<int> committed { 0 };
    std::atomic<int> nextToCommit { 0 };
    std::atomic<bool> recovery { false };
    std::atomic<int> newContent { 0 };
    QList<TovraCore::TovraMessage *> toInsert; // commit worker only
    QList<TovraCore::TovraMessage *> toUpdate; // commit worker only

signals:
    void stateChanged(int state);

private:
    TovraDownloadJobContext(int jobNumber, int state,
        const QList<TovraCore::TovraMessage *> &messages, int messageCount);
    void setState(int state);

    mutable QReadWriteLock m_stateLock { QReadWriteLock::Recursive };
    int m_state;
    QList<TovraCore::TovraMessage *> m_messages; // not owned
    int m_messageCount;
    std::atomic<int> m_inFlight { 0 };
    std::atomic<bool> m_released { false };
    std::atomic<bool> m_deleteQueued { false };
    std::atomic<bool> m_discarded { false };
    bool m_saved = false; // commit worker only
    EnvironmentMgr *m_environment = nullptr; // not owned; null: the runtime's
};
