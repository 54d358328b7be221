#include "core/runtime/TovraTime.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <atomic>

namespace {

qint64 systemMonotonicMs()
{
    // A started timer's reference is the monotonic clock's count since boot.
    QElapsedTimer timer;
    timer.start();
    return timer.msecsSinceReference();
}

qint64 systemSecs()
{
    return QDateTime::currentSecsSinceEpoch();
}

std::atomic<qint64 (*)()> s_monotonic { &systemMonotonicMs };
std::atomic<qint64 (*)()> s_system { &systemSecs };

constexpr qint64 kEarlyToleranceMs = 25;

} // namespace

TovraTimeSource systemTimeSource()
{
    return { &systemMonotonicMs, &systemSecs };
}

void setTimeSource(const TovraTimeSource &source)
{
    s_monotonic.store(source.monotonicMs ? source.monotonicMs : &systemMonotonicMs);
    s_system.store(source.systemTimeSecs ? source.systemTimeSecs : &systemSecs);
}

qint64 tovraMonotonicMs()
{
    return s_monotonic.load()();
}

qint64 currentUnixTime()
{
    return s_system.load()();
}

qint64 bootTime()
{
    return currentUnixTime() - tovraMonotonicMs() / 1000;
}

TovraTickResult appClockTick(qint64 elapsedMs, qint64 carryMs)
{
    // A counter that went backwards measures nothing.
    const qint64 total = qMax<qint64>(elapsedMs, 0) + carryMs;
    if (total + kEarlyToleranceMs < 0)
        return { 0, total };
    const qint64 seconds = (total + kEarlyToleranceMs) / 1000;
    return { seconds, total - seconds * 1000 };
}
