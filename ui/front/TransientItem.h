#pragma once

#include <QPointer>
#include <QQuickItem>

class QQuickWindow;

// An item that hides itself when a mouse button is pressed anywhere in its window outside itself
// and outside its controller (the item that opened it); the press still reaches its target. Popup
// menus and the search panel are built on it. Lives on the GUI thread.
class TransientItem : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(QQuickItem *controller READ controller WRITE setController NOTIFY controllerChanged)

public:
    explicit TransientItem(QQuickItem *parent = nullptr);
    ~TransientItem() override;

    QQuickItem *controller() const { return m_controller; }
    void setController(QQuickItem *controller);

public slots:
    void onVisibleChanged();

signals:
    void controllerChanged(QQuickItem *c);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QQuickItem> m_controller;
    // The window the filter sits on; a window may go before the item does.
    QPointer<QQuickWindow> m_filtered;
};
