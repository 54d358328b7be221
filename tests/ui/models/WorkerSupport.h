#pragma once

// The services change the lists on threads of their own; the models hear of it queued.

#include <QCoreApplication>
#include <QThread>

#include <functional>
#include <memory>

namespace ModelThreads {

// Runs the work on a thread of its own and waits for it: every list signal it raises reaches the
// GUI thread queued.
inline void onWorker(const std::function<void()> &work)
{
    std::unique_ptr<QThread> thread(QThread::create(work));
    thread->start();
    thread->wait();
}

// Hands the queued list signals to the models.
inline void deliver()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

} // namespace ModelThreads
