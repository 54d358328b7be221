#pragma once

#include <QQuickWindow>
#include <QRect>

#include <memory>

// What the overlay needs to know of another program's windows, and how it is stacked below one.
class ForeignWindowTracker
{
public:
    virtual ~ForeignWindowTracker() = default;
    // True while id names an existing window.
    virtual bool exists(quint64 id) const = 0;
    // True while that window is shown (a minimised window counts as shown).
    virtual bool isVisible(quint64 id) const = 0;
    // The window's visible frame in screen pixels; false when it cannot be told.
    virtual bool frameBounds(quint64 id, QRect *bounds) const = 0;
    // Puts overlay directly below window id in the stacking order.
    virtual void stackBelow(QWindow *overlay, quint64 id) = 0;
};

// A frameless, click-through, 80 % opaque window kept directly behind another program's window
// and 6 pixels larger on every side, so that the border the call window draws in it frames the
// shared window. The call window calls updatePosition() every 100 ms. Without a tracker no
// application window is known here, so the overlay follows nothing and stays hidden.
// Lives on the GUI thread.
class ForeignWindowOverlay : public QQuickWindow
{
    Q_OBJECT
    Q_PROPERTY(qulonglong foreignWindowId READ foreignWindowId WRITE setForeignWindowId NOTIFY
            foreignWindowIdChanged)

public:
    // How far the overlay reaches past the followed window on every side.
    static constexpr int kMargin = 6;

    explicit ForeignWindowOverlay(QWindow *parent = nullptr);
    ~ForeignWindowOverlay() override;

    qulonglong foreignWindowId() const { return m_foreignWindowId; }
    // Stores the window to follow and places the overlay at once, also when it is unchanged.
    void setForeignWindowId(qulonglong id);

    // Replaces the source of foreign windows; null: none is known.
    void setTracker(std::unique_ptr<ForeignWindowTracker> tracker);

public slots:
    // Follows the window: hidden while it is gone, hidden or its frame cannot be told, else
    // placed around it and directly below it, shown without taking the focus.
    void updatePosition();

signals:
    void foreignWindowIdChanged();

private:
    qulonglong m_foreignWindowId = 0;
    std::unique_ptr<ForeignWindowTracker> m_tracker;
};
