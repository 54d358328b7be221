#include "ui/front/TransientItem.h"

#include <QEvent>
#include <QMouseEvent>
#include <QQuickWindow>

TransientItem::TransientItem(QQuickItem *parent)
    : QQuickItem(parent)
{
    connect(this, &QQuickItem::visibleChanged, this, &TransientItem::onVisibleChanged);
    // An item made visible before it has a window gets its filter once it is placed in one.
    connect(this, &QQuickItem::windowChanged, this, &TransientItem::onVisibleChanged);
}

// ~QQuickItem still announces the item leaving its window; by then this part is gone, so the
// filter is dropped here and nothing of this class may run after it.
TransientItem::~TransientItem()
{
    disconnect(this, &QQuickItem::visibleChanged, this, &TransientItem::onVisibleChanged);
    disconnect(this, &QQuickItem::windowChanged, this, &TransientItem::onVisibleChanged);
    if (m_filtered)
        m_filtered->removeEventFilter(this);
}

void TransientItem::setController(QQuickItem *controller)
{
    if (m_controller == controller)
        return;
    m_controller = controller;
    emit controllerChanged(controller);
}

void TransientItem::onVisibleChanged()
{
    QQuickWindow *wanted = isVisible() ? window() : nullptr;
    if (wanted == m_filtered)
        return;
    if (m_filtered)
        m_filtered->removeEventFilter(this);
    m_filtered = wanted;
    if (m_filtered)
        m_filtered->installEventFilter(this);
}

bool TransientItem::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && watched == m_filtered) {
        const QPointF scenePos = static_cast<QMouseEvent *>(event)->windowPos();
        const bool inside = contains(mapFromScene(scenePos));
        const bool inController
            = m_controller && m_controller->contains(m_controller->mapFromScene(scenePos));
        if (!inside && !inController)
            setVisible(false);
    }
    return false; // the press still reaches its target
}
