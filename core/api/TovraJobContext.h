#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QReadWriteLock>
#include <QString>

#include <atomic>

// Base of the jobs the task and message services run: units of work that are not one server
// request. Kept on its creator's thread; the services' workers change it under its lock.
//
// A job that reports its end does so through finish(): once, with requestless bookkeeping
// (aborted, errorText), jobFinished for the infrastructure, then emitJobCompleted for the concrete
// class's own signal, then deleteLater when deleteWhenDone is set.
class TovraJobContext : public QObject
{
    Q_OBJECT
public:
    enum JobType { DownloadJob = 1, ProfileJob = 2 };

    TovraJobContext(int jobType, int jobNumber, int itemCount);
    ~TovraJobContext() override;

    // Ends the job once: a non-null reason marks it aborted with that text (an empty reason too);
    // a null reason is a success. Later calls do nothing.
    void finish(const QString &reason);
    bool isFinished() const { return m_finished.load(); }

    mutable QReadWriteLock lock { QReadWriteLock::Recursive };
    const int jobType;
    const int jobNumber;
    int syncReason = 0;
    int itemCount;
    std::atomic<int> finishedCount { 0 };
    QElapsedTimer timer;
    std::atomic<bool> aborted { false };
    QString errorText; // under lock
    std::atomic<bool> deleteWhenDone { false };

signals:
    // The job ended; emitted once, before the concrete class's completion signal.
    void jobFinished(TovraJobContext *job);

protected:
    // Emits the concrete class's completion signal. Called only by finish(); base: nothing.
    virtual void emitJobCompleted();

private:
    std::atomic<bool> m_finished { false };
};
