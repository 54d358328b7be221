#pragma once

#include <QtGlobal>

// The runtime's time, read through the installed runtime host (TovraRuntimeHost::monotonicMs and
// systemTimeSecs); without a host, the system's sources.

// The system's sources (QElapsedTimer's monotonic reference, QDateTime's UTC clock).
qint64 systemMonotonicMs();
qint64 systemUnixTime();

qint64 tovraMonotonicMs();
// The system time in whole seconds since 1970 (64-bit: no 2038 limit).
qint64 currentUnixTime();
// The host's boot instant in seconds since 1970: currentUnixTime - monotonic ms / 1000.
qint64 bootTime();

// One tick of the app clock: the whole seconds to add for the time measured since the previous tick
// (plus what the previous tick carried), and what is carried on. A tick up to 25 ms early still
// counts as a full second; the remainder is carried instead of dropped, so late ticks cause no
// drift.
struct TovraTickResult
{
    qint64 seconds = 0;
    qint64 carryMs = 0;
};
TovraTickResult appClockTick(qint64 elapsedMs, qint64 carryMs);
