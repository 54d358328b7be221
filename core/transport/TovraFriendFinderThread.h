#pragma once

#include "core/api/TovraWorkerBase.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWaitCondition>

#include <atomic>
#include <memory>

class Contact;
class TovraContactValidateContext;

// The friend finder's worker: one scan takes the address book's contacts in a random order, groups
// their phone numbers into batches and posts one contact validation per batch; the users the server
// names are saved and listed. startScan, stopScan and seedOrder may be called from any thread (they
// act through atomic flags and a queued signal); everything else runs on the worker's thread.
class TovraFriendFinderThread : public TovraWorkerBase
{
    Q_OBJECT
public:
    enum ThreadState { UNINITIALIZED = 0, STARTED = 1, STOPPED = 2 };
    Q_ENUM(ThreadState)
    enum BusyState { Idle = 0, Scanning = 1 };
    using Batch = QList<QSharedPointer<Contact>>;

    static constexpr int kBatchLimit = 100; // phone numbers per request

    explicit TovraFriendFinderThread(int scanCap);
    ~TovraFriendFinderThread() override;

    static QString stateText(ThreadState state);

    // ---- Any thread ----
    bool startScan();
    bool stopScan();
    // Any thread, when the service goes: the running scan stops at its next check and no scan
    // begins any more (a start still queued included).
    void closeDown();
    // The next scans take their order from a generator with this seed.
    void seedOrder(quint32 seed);
    int busyState() const { return m_busy.load(); }
    ThreadState threadState() const { return m_threadState.load(); }
    int scanCap() const { return m_scanCap; }

    // A random order of the indexes 0 .. count-1.
    static QVector<int> randomOrder(int count, QRandomGenerator &random);
    // The contacts with phone numbers, walked in order, grouped into batches: a batch closes once
    // it holds batchLimit numbers, and the walk stops once scanCap numbers are taken. A contact is
    // never split, so the one that crosses a limit belongs to the batch it closes.
    static QList<Batch> makeBatches(
        const Batch &contacts, const QVector<int> &order, int batchLimit, int scanCap);

signals:
    void startFriendFinder();

public slots:
    void runFriendFinderService();
    void slotPhoneValidated(TovraContactValidateContext *context);

private:
    // True when a stop request ended it before every batch was posted.
    bool scanContacts();

    std::atomic<ThreadState> m_threadState { UNINITIALIZED };
    const int m_scanCap;
    int m_batchIndex = 0;
    std::atomic<int> m_busy { Idle };
    QMutex m_wakeMutex; // also orders a start against the end of a scan
    QWaitCondition m_wake; // woken by a stop request; nothing waits on it
    std::atomic<bool> m_stopRequest { false };
    std::atomic<bool> m_closing { false }; // set under m_wakeMutex, never cleared
    QMutex m_randomMutex;
    QRandomGenerator m_random;
    // Marks of a posted lookup, set once each: its answer came (task thread), this worker went.
    enum LookupMark { Answered = 1, WorkerGone = 2 };
    // What a posted lookup hands over: its marks, and the identities of the users its answer
    // found, taken while the answer is read under the session's hold. The users themselves belong
    // to the session's user list, which a sign-out empties before this worker hears the answer.
    struct Handover
    {
        std::atomic<int> marks { 0 };
        QStringList foundIds; // written before Answered is marked, read after
    };
    using LookupMarks = std::shared_ptr<Handover>;
    // Posted, answer not yet here (worker thread).
    QHash<TovraContactValidateContext *, LookupMarks> m_inFlight;
};
