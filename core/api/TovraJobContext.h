#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QReadWriteLock>
#include <QString>

#include <atomic>

// Base of the jobs the task and message services run: units of work that are not one server
// request. Kept on its creator's thread; the services' workers change it under its lock.
class TovraJobContext : public QObject
{
    Q_OBJECT
public:
    enum JobType { DownloadJob = 1, ProfileJob = 2 };

    TovraJobContext(int jobType, int jobNumber, int itemCount);
    ~TovraJobContext() override;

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
};
