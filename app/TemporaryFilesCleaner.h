#pragma once

#include <QDateTime>
#include <QtGlobal>

#include <functional>

// Removes what the program leaves behind in its data folders: on the first run the work files of
// an earlier run (temp, verify, unfinished attachments), then, at most once a minute unless
// forced, preview files older than an hour and the files recorded earlier as not removable.
// Lives on the GUI thread.
class TemporaryFilesCleaner
{
public:
    static constexpr qint64 kStartupMinAgeSecs = 2;
    static constexpr qint64 kPreviewMaxAgeSecs = 3600;
    static constexpr qint64 kThrottleMs = 60000;

    // elapsedMs: a monotonic clock in milliseconds; now: the wall clock file ages are measured
    // against. Empty functions use the system's.
    explicit TemporaryFilesCleaner(
        std::function<qint64()> elapsedMs = {}, std::function<QDateTime()> now = {});

    // Returns whether the preview part ran (false when throttled).
    bool clean(bool force);

    // The throttle alone: would clean(force) at elapsedMs run its preview part?
    bool isDue(bool force, qint64 elapsedMs) const;

private:
    std::function<qint64()> m_elapsedMs;
    std::function<QDateTime()> m_now;
    bool m_startupSweepDone = false;
    qint64 m_lastCleanMs = -1; // -1: never
};
