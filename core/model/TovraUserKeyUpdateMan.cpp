/*
 * Keeps pending requests in a mutex-guarded map and runs a worker thread from construction until
 * destruction, which empties the queue first and then waits for the thread to end.
 */
#include "core/model/TovraUserKeyUpdateMan.h"

#include <QMutexLocker>

namespace TovraCore {

TovraUserKeyUpdateMan::TovraUserKeyUpdateMan()
{
    workerThread.start(QThread::InheritPriority);
    moveToThread(&workerThread);
}

TovraUserKeyUpdateMan::~TovraUserKeyUpdateMan()
{
    clearQueue();
    workerThread.quit();
    workerThread.wait();
}

void TovraUserKeyUpdateMan::clearQueue()
{
    QMap<QString, QPointer<QObject>> taken;
    {
        QMutexLocker lock(&m_mutex);
        // Swapping keeps the lock short: the deletions are posted after it is released, on entries
        // no other caller can reach.
        taken.swap(m_pending);
    }
    for (const QPointer<QObject> &request : qAsConst(taken)) {
        if (request)
            request->deleteLater();
    }
}

int TovraUserKeyUpdateMan::pendingCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_pending.size();
}

} // namespace TovraCore
