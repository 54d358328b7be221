#pragma once

// Waits for a signal on a real event loop: the waiting thread sleeps until the signal or the time
// limit wakes it, and meanwhile serves whatever lives on it. Made before the action that emits the
// signal, so that an emission from any thread before wait() is not missed.

#include <QEventLoop>
#include <QObject>
#include <QTimer>

namespace Bench {

class SignalWait
{
public:
    template <class Sender, class Signal> SignalWait(const Sender *sender, Signal signal)
    {
        // Direct, then a posted call to this thread: the signal may come from any thread and
        // its arguments need not be queueable.
        QObject::connect(
            sender, signal, &m_home,
            [this] {
                QMetaObject::invokeMethod(&m_home, [this] {
                    ++m_count;
                    m_loop.quit();
                });
            },
            Qt::DirectConnection);
    }

    // True once the signal came (also before this call); false after timeoutMs without it.
    bool wait(int timeoutMs)
    {
        if (m_count > 0)
            return true;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &m_loop, &QEventLoop::quit);
        timer.start(timeoutMs);
        while (m_count == 0 && timer.isActive())
            m_loop.exec();
        return m_count > 0;
    }

    int count() const { return m_count; }

private:
    QObject m_home; // lives on the waiting thread
    QEventLoop m_loop;
    int m_count = 0;
};

} // namespace Bench
