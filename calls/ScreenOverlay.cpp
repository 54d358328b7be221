/*
 * Covers the primary screen at first, then refits the window to whichever screen setScreenIndex
 * names.
 */
#include "calls/ScreenOverlay.h"

#include <QGuiApplication>
#include <QScreen>

ScreenOverlay::ScreenOverlay(QWindow *parent)
    : QQuickWindow(parent)
{
    setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput
        | Qt::WindowDoesNotAcceptFocus);
    QScreen *primary = QGuiApplication::primaryScreen();
    setScreen(primary);
    setOpacity(0.8);
    resize(1, 1);
    // Without any screen the window stays at one pixel.
    if (primary) {
        const QRect area = primary->geometry();
        setPosition(area.topLeft());
        resize(area.size());
    }
}

void ScreenOverlay::setScreenIndex(int index)
{
    // Asking for the id creates the native window if there is none yet, so the calls below act on
    // a real platform window.
    winId();
    if (index != m_screenIndex) {
        m_screenIndex = index;
        emit screenIndexChanged();
    }
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (m_screenIndex < 0 || m_screenIndex >= screens.size())
        return;
    QScreen *target = screens.at(m_screenIndex);
    // Shrunk first, so that moving to a smaller screen never leaves it wider than that screen.
    resize(1, 1);
    setScreen(target);
    const QRect area = target->geometry();
    setPosition(area.topLeft());
    setWidth(area.width());
    setHeight(area.height());
}
