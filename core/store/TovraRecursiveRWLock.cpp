/*
 * Implements the lock as plain state, namely the writing thread, its depth and the read depth of
 * each thread, guarded by an internal mutex that is held only while that state is checked or
 * changed. Each lock method tests canRead() or canWrite() and records the take under the same
 * mutex, so no other thread can slip in between. Blocked threads sleep on m_released until
 * unlock() wakes them.
 */
#include "core/store/TovraRecursiveRWLock.h"

#include <QMutexLocker>
#include <QThread>

bool TovraRecursiveRWLock::canRead(Qt::HANDLE self) const
{
    return m_writer == nullptr || m_writer == self;
}

bool TovraRecursiveRWLock::canWrite(Qt::HANDLE self) const
{
    if (m_writer == self)
        return true;
    if (m_writer != nullptr)
        return false;
    // Readers other than this thread keep the writer out; this thread's own reads upgrade.
    const int ownReads = m_readers.value(self, 0);
    // With own reads of 2 and a total of 2 the write is granted; one read by another thread makes
    // the total 3 and the caller waits.
    int allReads = 0;
    for (auto it = m_readers.cbegin(); it != m_readers.cend(); ++it)
        allReads += it.value();
    return allReads == ownReads;
}

void TovraRecursiveRWLock::takeRead(Qt::HANDLE self)
{
    // A read taken by the writing thread nests inside its write.
    if (m_writer == self)
        ++m_writeDepth;
    else
        ++m_readers[self];
}

void TovraRecursiveRWLock::takeWrite(Qt::HANDLE self)
{
    m_writer = self;
    ++m_writeDepth;
}

void TovraRecursiveRWLock::lockForRead()
{
    const Qt::HANDLE self = QThread::currentThreadId();
    QMutexLocker locker(&m_mutex);
    // A loop, because a woken thread may find that another one took the lock first.
    while (!canRead(self))
        m_released.wait(&m_mutex);
    takeRead(self);
}

void TovraRecursiveRWLock::lockForWrite()
{
    const Qt::HANDLE self = QThread::currentThreadId();
    QMutexLocker locker(&m_mutex);
    while (!canWrite(self))
        m_released.wait(&m_mutex);
    takeWrite(self);
}

bool TovraRecursiveRWLock::tryLockForRead()
{
    const Qt::HANDLE self = QThread::currentThreadId();
    QMutexLocker locker(&m_mutex);
    if (!canRead(self))
        return false;
    takeRead(self);
    return true;
}

bool TovraRecursiveRWLock::tryLockForWrite()
{
    const Qt::HANDLE self = QThread::currentThreadId();
    QMutexLocker locker(&m_mutex);
    if (!canWrite(self))
        return false;
    takeWrite(self);
    return true;
}

void TovraRecursiveRWLock::unlock()
{
    const Qt::HANDLE self = QThread::currentThreadId();
    QMutexLocker locker(&m_mutex);
    // Checked before the reads: after a read upgraded to a write, the first unlock() ends the
    // write and the second the read still kept in m_readers.
    if (m_writer == self) {
        if (--m_writeDepth == 0) {
            m_writer = nullptr;
            m_released.wakeAll();
        }
        return;
    }
    auto it = m_readers.find(self);
    if (it == m_readers.end())
        return; // not held by this thread: nothing to release
    if (--it.value() == 0) {
        m_readers.erase(it);
        m_released.wakeAll();
    }
}
