/*
 * Measures and logs start-up times with two process-wide timers, one running since the start and
 * one per segment. Every mark goes through one function, which takes the mutex before it touches
 * either timer.
 */
#include "core/runtime/ProfileClock.h"

#include "core/runtime/TovraRuntimeGlobals.h"
#include "core/runtime/TovraRuntimeLog.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QMutex>
#include <QString>

namespace {

QMutex s_mutex;
QElapsedTimer s_total;
QElapsedTimer s_segment;

// 3723004 ms becomes 1:02:03.004; the hours are neither padded nor wrapped at 24.
QString formatDuration(qint64 ms)
{
    return QStringLiteral("%1:%2:%3.%4")
        .arg(ms / 3600000)
        .arg((ms / 60000) % 60, 2, 10, QLatin1Char('0'))
        .arg((ms / 1000) % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

} // namespace

qint64 ProfileClock::mark(const QString &label, int mode, bool log)
{
    if (!profilingEnabled)
        return 0;

    QMutexLocker locker(&s_mutex);
    qint64 segmentMs = 0;
    switch (mode) {
    case ApplicationStart:
        s_total.start();
        s_segment.start();
        if (log)
            qCDebug(lcRuntime).noquote()
                << "PROFILE:" << label << "clock type" << int(QElapsedTimer::clockType());
        return 0;
    case SegmentStart:
        // A segment may begin without an ApplicationStart mark; the total then counts from here.
        if (!s_total.isValid())
            s_total.start();
        s_segment.start();
        break;
    // restart() returns the elapsed time and begins anew in one step, so consecutive SegmentEnd
    // marks measure adjoining segments.
    case SegmentEnd:
        // A segment that never started has no length.
        if (s_segment.isValid())
            segmentMs = s_segment.restart();
        else
            s_segment.start();
        break;
    default:
        return 0;
    }
    if (log) {
        const qint64 totalMs = s_total.isValid() ? s_total.elapsed() : 0;
        qCDebug(lcRuntime).noquote() << "PROFILE:" << label << "total" << formatDuration(totalMs)
                                     << "segment" << formatDuration(segmentMs);
    }
    return segmentMs;
}
