#pragma once

#include <QtGlobal>

class QString;

// Start-up stopwatch with a total and a segment timer. Marks act only while profilingEnabled is
// set; otherwise they do nothing and return 0. Safe to call from any thread.
class ProfileClock
{
public:
    enum Mode { ApplicationStart = 1, SegmentStart = 2, SegmentEnd = 3 };

    // Returns the segment's elapsed milliseconds for SegmentEnd, 0 otherwise.
    static qint64 mark(const QString &label, int mode, bool log = false);
};
