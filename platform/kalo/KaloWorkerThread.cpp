/*
 * Runs posted work in order on a thread that the first run() starts. One mutex guards the thread
 * and worker pointers; stop() clears them under it, so a later run() builds a new pair.
 */
#include "platform/kalo/KaloWorkerThread.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

namespace kalo {

WorkerThread::WorkerThread(QString name)
    : m_name(std::move(name))
{ }

WorkerThread::~WorkerThread()
{
    stop();
}

bool WorkerThread::run(std::function<void(QObject *)> work)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (!m_thread) {
        m_thread = new QThread;
        m_thread->setObjectName(m_name);
        m_worker = new QObject;
        m_worker->moveToThread(m_thread);
        // Deleted on its own thread as that ends: a deferred delete would be left unrun when the
        // thread ends at exit.
        QObject *worker = m_worker;
        QObject::connect(
            m_thread, &QThread::finished, m_thread, [worker] { delete worker; },
            Qt::DirectConnection);
        m_thread->start();
    }
    QObject *target = m_worker;
    return QMetaObject::invokeMethod(
        target, [target, work = std::move(work)] { work(target); }, Qt::QueuedConnection);
}

void WorkerThread::stop(const std::function<void(QObject *)> &last)
{
    QThread *ending = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (!m_thread)
            return;
        // Work queued earlier runs before this. The call blocks with m_mutex held, so stop() must
        // not be called on the thread itself, and last must not call run().
        if (last)
            QMetaObject::invokeMethod(
                m_worker, [w = m_worker, &last] { last(w); }, Qt::BlockingQueuedConnection);
        ending = m_thread;
        m_thread = nullptr;
        m_worker = nullptr;
    }
    // Done outside the lock, so a run() meanwhile need not wait for the old thread.
    ending->quit();
    ending->wait();
    delete ending;
}

} // namespace kalo
