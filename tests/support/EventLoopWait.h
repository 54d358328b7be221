#pragma once

// Waits for a condition on a real event loop: between checks the thread sleeps in its event
// dispatcher, so what lives on it (a loopback server, queued completions) is served the moment its
// event arrives. QTest::qWaitFor sleeps 10 ms per pass outside the dispatcher instead, which holds
// up a server on the waiting thread for every request. A 10 ms timer wakes the loop for state that
// other threads change without posting an event here.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace tovratest {

template <class Predicate> bool waitUntil(Predicate predicate, int timeoutMs = 5000)
{
    if (predicate())
        return true;
    const QDeadlineTimer deadline(timeoutMs, Qt::PreciseTimer);
    QTimer wake;
    wake.start(qMin(10, qMax(timeoutMs, 1)));
    do {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (predicate())
            return true;
    } while (!deadline.hasExpired());
    return predicate();
}

} // namespace tovratest
