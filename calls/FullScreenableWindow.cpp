/*
 * Asks for the full-screen button at construction and reads the full-screen flag under its mutex.
 */
#include "calls/FullScreenableWindow.h"

#include <QMutexLocker>

FullScreenableWindow::FullScreenableWindow(QWindow *parent)
    : QQuickWindow(parent)
{
    setFlag(Qt::WindowFullscreenButtonHint);
}

bool FullScreenableWindow::actuallyFullScreen() const
{
    QMutexLocker locker(&m_lock);
    return m_actuallyFullScreen;
}
