/*
 * Reads time from the installed host or, without one, from the system, and turns measured
 * milliseconds into whole clock seconds. The system functions never consult the host, whose
 * defaults call them.
 */
#include "core/runtime/TovraTime.h"

#include "core/runtime/TovraRuntimeHost.h"

#include <QDateTime>
#include <QElapsedTimer>

namespace {

constexpr qint64 kEarlyToleranceMs = 25;

} // namespace

qint64 systemMonotonicMs()
{
    // A started timer's reference is the monotonic clock's count since boot.
    QElapsedTimer timer;
    timer.start();
    return timer.msecsSinceReference();
}

qint64 systemUnixTime()
{
    return QDateTime::currentSecsSinceEpoch();
}

qint64 tovraMonotonicMs()
{
    TovraRuntimeHost *host = runtimeHost();
    return host ? host->monotonicMs() : systemMonotonicMs();
}

qint64 currentUnixTime()
{
    TovraRuntimeHost *host = runtimeHost();
    return host ? host->systemTimeSecs() : systemUnixTime();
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
    // 980 ms with no carry gives 1 second and carries -20; a following 1020 ms then totals 1000,
    // giving 1 second and carry 0.
    const qint64 seconds = (total + kEarlyToleranceMs) / 1000;
    return { seconds, total - seconds * 1000 };
}
