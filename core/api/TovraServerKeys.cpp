/*
 * Splits a microsecond count into whole seconds and the remaining microseconds.
 */
#include "core/api/TovraServerKeys.h"

using namespace TovraServerKeys;

TovraSyncTimestamp splitSyncTimestamp(qint64 microseconds)
{
    const qint64 secs = microseconds / 1000000;
    // 1500000 gives 1 and 500000; division truncates toward zero, so -1500000 gives -1 and
    // -500000.
    return { secs, microseconds - secs * 1000000 };
}
