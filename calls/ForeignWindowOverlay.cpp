#include "calls/ForeignWindowOverlay.h"

#include <QGuiApplication>
#include <QScreen>

ForeignWindowOverlay::ForeignWindowOverlay(QWindow *parent)
    : QQuickWindow(parent)
{
    // Not kept on top: it sits directly below the window it frames.
    setFlags(
        Qt::FramelessWindowHint | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
    setScreen(QGuiApplication::primaryScreen());
    setOpacity(0.8);
    setGeometry(0, 0, 1, 1);
}

ForeignWindowOverlay::~ForeignWindowOverlay() = default;

void ForeignWindowOverlay::setTracker(std::unique_ptr<ForeignWindowTracker> tracker)
{
    m_tracker = std::move(tracker);
}

void ForeignWindowOverlay::setForeignWindowId(qulonglong id)
{
    winId();
    if (id != m_foreignWindowId) {
        m_foreignWindowId = id;
        emit foreignWindowIdChanged();
    }
    updatePosition();
}

void ForeignWindowOverlay::updatePosition()
{
    const quint64 followed = m_foreignWindowId;
    QRect frame;
    // A frame that cannot be told hides the overlay rather than leaving a stray 12 × 12 square
    // in the screen's corner.
    if (!m_tracker || !m_tracker->exists(followed) || !m_tracker->isVisible(followed)
        || !m_tracker->frameBounds(followed, &frame)) {
        hide();
        return;
    }
    setGeometry(frame.adjusted(-kMargin, -kMargin, kMargin, kMargin));
    show();
    m_tracker->stackBelow(this, followed);
}
