#pragma once

#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QString>

// One multi-statement write on the shared connection: holds the database mutex from construction
// to destruction and rolls back unless commit() succeeded. Scoped transactions opened while another
// one is open on the same connection become savepoints inside it, so a writer that is called both
// alone and from a larger write needs no flag. A transaction left open by anything else makes the
// begin fail: began() is false and the caller must write nothing. Any thread.
class TovraScopedTransaction
{
public:
    // what: the short name used in the diagnostic when a step fails.
    explicit TovraScopedTransaction(const char *what);
    ~TovraScopedTransaction();
    TovraScopedTransaction(const TovraScopedTransaction &) = delete;
    TovraScopedTransaction &operator=(const TovraScopedTransaction &) = delete;

    bool began() const { return m_began; }
    // Makes the writes durable (the outermost one) or keeps them for the enclosing transaction
    // (a nested one). False when nothing began or the commit failed; everything is rolled back
    // then.
    bool commit();
    // Rolls back now; also what the destructor does when commit() was not called.
    void rollback();

    // Scoped transactions open on the connection right now; callers hold the database mutex.
    static int openDepth();

private:
    QMutexLocker m_locker;
    const char *m_what;
    QString m_savepoint; // empty for the outermost transaction
    bool m_began = false;
    bool m_done = false;
};
