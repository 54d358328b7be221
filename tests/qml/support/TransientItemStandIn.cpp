// Test stand-in for the front-end controller's TransientItem (com.tovra.widgets 1.0): an item
// that hides itself when a mouse button is pressed anywhere in its window outside itself and
// outside its controller item. The press is never consumed.
#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml>

class TransientItemStandIn : public QQuickItem // Lives on the GUI thread.
{
    Q_OBJECT
    Q_PROPERTY(QQuickItem *controller READ controller WRITE setController NOTIFY controllerChanged)
public:
    explicit TransientItemStandIn(QQuickItem *parent = nullptr)
        : QQuickItem(parent)
    {
        connect(this, &QQuickItem::visibleChanged, this, &TransientItemStandIn::updateFilter);
        connect(this, &QQuickItem::windowChanged, this, &TransientItemStandIn::updateFilter);
    }

    // ~QQuickItem still announces the item leaving its window; by then this part is gone, so the
    // filter is dropped here and nothing of this class may run after it.
    ~TransientItemStandIn() override
    {
        disconnect(this, &QQuickItem::visibleChanged, this, &TransientItemStandIn::updateFilter);
        disconnect(this, &QQuickItem::windowChanged, this, &TransientItemStandIn::updateFilter);
        if (m_filtered)
            m_filtered->removeEventFilter(this);
    }

    QQuickItem *controller() const { return m_controller; }
    void setController(QQuickItem *controller)
    {
        if (m_controller == controller)
            return;
        m_controller = controller;
        emit controllerChanged();
    }

signals:
    void controllerChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress && watched == m_filtered) {
            const QPointF scenePos = static_cast<QMouseEvent *>(event)->windowPos();
            const bool inside = contains(mapFromScene(scenePos));
            const bool inController
                = m_controller && m_controller->contains(m_controller->mapFromScene(scenePos));
            if (!inside && !inController)
                setVisible(false);
        }
        return false;
    }

private:
    void updateFilter()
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

    QPointer<QQuickItem> m_controller;
    QPointer<QQuickWindow> m_filtered;
};

static void registerTransientItemStandIn()
{
    qmlRegisterType<TransientItemStandIn>("com.tovra.widgets", 1, 0, "TransientItem");
}
Q_COREAPP_STARTUP_FUNCTION(registerTransientItemStandIn)

#include "TransientItemStandIn.moc"
