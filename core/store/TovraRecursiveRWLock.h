#pragma once

#include <QHash>
#include <QMutex>
#include <QWaitCondition>

// A read-write lock that a thread holding it may take again, for reading or writing, without
// blocking itself: Qt 5's recursive QReadWriteLock deadlocks when the writing thread asks for a
// read lock, which the lists need (a receiver of a signal emitted under the write lock reads the
// same list). Releases must come in the reverse order of the takes.
class TovraRecursiveRWLock
{
public:
    TovraRecursiveRWLock() = default;
    TovraRecursiveRWLock(const TovraRecursiveRWLock &) = delete;
    TovraRecursiveRWLock &operator=(const TovraRecursiveRWLock &) = delete;

    void lockForRead();
    void lockForWrite();
    bool tryLockForRead();
    bool tryLockForWrite();
    void unlock();

private:
    bool canRead(Qt::HANDLE self) const;
    bool canWrite(Qt::HANDLE self) const;
    void takeRead(Qt::HANDLE self);
    void takeWrite(Qt::HANDLE self);

    QMutex m_mutex;
    QWaitCondition m_released;
    Qt::HANDLE m_writer = nullptr;
    int m_writeDepth = 0;
    QHash<Qt::HANDLE, int> m_readers; // read depth per thread
};

class TovraReadLocker
{
public:
    explicit TovraReadLocker(TovraRecursiveRWLock *lock)
        : m_lock(lock)
    {
        m_lock->lockForRead();
    }
    ~TovraReadLocker() { m_lock->unlock(); }
    TovraReadLocker(const TovraReadLocker &) = delete;
    TovraReadLocker &operator=(const TovraReadLocker &) = delete;

private:
    TovraRecursiveRWLock *m_lock;
};

class TovraWriteLocker
{
public:
    explicit TovraWriteLocker(TovraRecursiveRWLock *lock)
        : m_lock(lock)
    {
        m_lock->lockForWrite();
    }
    ~TovraWriteLocker() { m_lock->unlock(); }
    TovraWriteLocker(const TovraWriteLocker &) = delete;
    TovraWriteLocker &operator=(const TovraWriteLocker &) = delete;

private:
    TovraRecursiveRWLock *m_lock;
};
