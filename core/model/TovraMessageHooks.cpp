/*
 * Keeps one process-wide set of hooks behind a mutex and hands out copies, so a caller runs a hook
 * without holding the lock.
 */
#include "core/model/TovraMessageHooks.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex &hooksMutex()
{
    static QMutex mutex;
    return mutex;
}

TovraMessageHooks &hooksSlot()
{
    static TovraMessageHooks hooks;
    return hooks;
}

} // namespace

void setMessageHooks(const TovraMessageHooks &hooks)
{
    QMutexLocker locker(&hooksMutex());
    hooksSlot() = hooks;
}

TovraMessageHooks messageHooks()
{
    QMutexLocker locker(&hooksMutex());
    return hooksSlot();
}
