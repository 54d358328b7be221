#pragma once

#include "core/api/TovraWorkerBase.h"

#include <QByteArray>
#include <QDir>
#include <QMutex>
#include <QString>
#include <QWaitCondition>

#include <atomic>
#include <functional>

// What the shredder writes and how often it looks for orphans. The defaults are the program's;
// tests shrink the filler files and answer the free space themselves.
struct TovraShredderLimits
{
    qint64 fillerBytes = 10485760; // one filler file
    qint64 orphanIntervalMs = 600000; // between two orphan checks
    // Bytes free to this process on the volume holding the folder; empty: QStorageInfo's answer.
    std::function<quint64(const QString &folder)> freeBytes;
};

// The shredder's worker. The shredding pass and the super-shred run on its thread (the pass keeps
// the thread until it is stopped); startShredding, stopShredding, requestSuperShred,
// abortSuperShred and setLevel may be called from any thread and act only through atomic flags, the
// busy state and the wait condition. The other operations belong to the shredder thread.
class TovraShredderThread : public TovraWorkerBase
{
    Q_OBJECT
public:
    enum ThreadState { UNINITIALIZED = 0, STARTED = 1, STOPPED = 2 };
    Q_ENUM(ThreadState)
    enum BusyState { Idle = 0, Shredding = 1, SuperShredding = 2 };

    // Empties the shredder folder (leftovers of an earlier run).
    explicit TovraShredderThread(
        int level, const TovraShredderLimits &limits = TovraShredderLimits());
    ~TovraShredderThread() override;

    static QString stateText(ThreadState state);

    // ---- Any thread ----
    bool startShredding();
    bool stopShredding(bool restartAfter);
    // Stops a running pass (waiting for it to end, so do not call it on the shredder thread while
    // the pass runs), then queues the super-shred; the pass comes back after it.
    void requestSuperShred();
    void abortSuperShred();
    void setLevel(int level);
    // Ends a running pass or super-shred and refuses new ones: the thread can then be quit.
    void closeDown();
    int busyState() const { return m_busy.load(); }
    ThreadState threadState() const { return m_threadState.load(); }
    int level() const { return m_level.load(); }
    // The wait between two cycles of the pass at the current level.
    int waitMs() const;

    // ---- Shredder thread ----
    // One cycle of the pass: the orphan check, one filler file, and the clean-up after ten.
    void shredOnce();
    // Writes the next filler file; the bytes written, or -1 when it cannot be created.
    qint64 writeFillerFile();
    // Removes the attachment files that no stored file message names (never "*_tmp" ones), at
    // most once per interval and only while the environment allows it.
    void removeOrphanedAttachments();
    // Deletes every file of the folder, then (removeFolder) the folder itself.
    void removeShredderFiles(bool removeFolder);
    int fillerCount() const { return m_fillerCount; }
    QString fillerPath(int number) const;

signals:
    void startShredder();
    void startSuperShredder();

public slots:
    void runShredderService();
    void runSuperShred();

private:
    // Idle to state, clearing the stop flag with it; false when something runs already.
    bool begin(BusyState state);
    bool sessionActive() const;
    quint64 freeSpace() const;

    const TovraShredderLimits m_limits;
    QMutex m_waitMutex; // only for the wait and its wake-ups, so no wake-up is lost
    std::atomic<ThreadState> m_threadState { UNINITIALIZED };
    QDir m_folder;
    int m_fillerCount = 0;
    std::atomic<int> m_level;
    std::atomic<int> m_busy { Idle };
    QByteArray m_zeroBlock;
    QWaitCondition m_wake;
    quint64 m_freeSpace = 0;
    std::atomic<bool> m_abort { false };
    std::atomic<bool> m_stopRequest { false };
    std::atomic<bool> m_restart { false };
    std::atomic<bool> m_closing { false };
    qint64 m_lastOrphanCheck = 0;
    bool m_orphansChecked = false; // the first pass checks at once
};
