/*
 * Guards a weak window pointer with a mutex; the getter returns a copy that turns null once the
 * window is destroyed.
 */
#include "calls/ScreenShareExclusion.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex s_lock;
QPointer<QWindow> s_excluded; // under s_lock

} // namespace

void setExcludedShareWindow(QWindow *window)
{
    QMutexLocker locker(&s_lock);
    s_excluded = window;
}

QPointer<QWindow> excludedShareWindow()
{
    QMutexLocker locker(&s_lock);
    return s_excluded;
}
