#pragma once

// Waits for a condition on a real event loop: between checks the thread sleeps in its event
// dispatcher, so what lives on it (a loopback server, queued completions) is served the moment its
// event arrives. QTest::qWaitFor sleeps 10 ms per pass outside the dispatcher instead, which holds
// up a server on the waiting thread for every request. The wait is a nested QEventLoop, so posted
// events, deferred deletes among them, are delivered in the order they were posted: a completion
// queued before its sender's deleteLater reaches its receiver while the sender still exists. The
// condition is checked each time the loop has nothing left to deliver, and by a 10 ms timer for
// state that other threads change without posting an event here.

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QTimer>

namespace tovratest {

template <class Predicate> bool waitUntil(Predicate predicate, int timeoutMs = 5000)
{
    if (predicate())
        return true;
    const QDeadlineTimer deadline(timeoutMs, Qt::PreciseTimer);
    QEventLoop loop; // makes the thread's dispatcher when it has none yet
    bool met = false;
    const auto check = [&] {
        if (met)
            return;
        if (predicate()) {
            met = true;
            loop.quit();
        } else if (deadline.hasExpired()) {
            loop.quit();
        }
    };
    QTimer wake;
    QObject::connect(&wake, &QTimer::timeout, &loop, check);
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
        &loop, check);
    wake.start(qMin(10, qMax(timeoutMs, 1)));
    loop.exec();
    return met || predicate();
}

// Delivers everything posted to this thread so far, in posted order and deferred deletes
// included, as a running event loop would (processEvents outside any loop leaves deletes that
// other threads asked for queued, and sendPostedEvents(DeferredDelete) would run them ahead of
// events posted before them).
inline void processPosted()
{
    QEventLoop loop;
    QMetaObject::invokeMethod(
        &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    loop.exec();
}

} // namespace tovratest
