#pragma once

#include <QtGlobal>

// Time sources of the runtime, replaceable so tests need no sleeps.
struct TovraTimeSource
{
    qint64 (*monotonicMs)() = nullptr;      // milliseconds since boot, never going back
    qint64 (*systemTimeSecs)() = nullptr;   // system time in seconds since 1970
};

// The system's sources (QElapsedTimer's monotonic reference, QDateTime's UTC clock).
TovraTimeSource systemTimeSource();
// Replaces the sources for the whole process; a null member keeps the system's one.
void setTimeSource(const TovraTimeSource &source);

qint64 tovraMonotonicMs();
// The system time in whole seconds since 1970 (64-bit: no 2038 limit).
qint64 currentUnixTime();
// The host's boot instant in seconds since 1970: currentUnixTime - monotonic ms / 1000.
qint64 bootTime();

// One tick of the app clock: the whole seconds to add for the time measured since the previous tick
// (plus what the previous tick carried), and what is carried on. A tick up to 25 ms early still
// counts as a full second; the remainder is carried instead of dropped, so late ticks cause no drift.
struct TovraTickResult
{
    qint64 seconds = 0;
    qint64 carryMs = 0;
};
TovraTickResult appClockTick(qint64 elapsedMs, qint64 carryMs);
