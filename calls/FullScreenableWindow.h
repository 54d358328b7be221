#pragma once

#include <QMutex>
#include <QQuickWindow>

// The call window's root: a Qt Quick window that offers the full-screen button. Whether a
// full-screen transition is under way is never tracked here, so actuallyFullScreen stays false
// and the call window hides at once when it closes. Lives on the GUI thread.
class FullScreenableWindow : public QQuickWindow
{
    Q_OBJECT
    Q_PROPERTY(bool actuallyFullScreen READ actuallyFullScreen NOTIFY actuallyFullScreenChanged)

public:
    explicit FullScreenableWindow(QWindow *parent = nullptr);

    bool actuallyFullScreen() const;

signals:
    void actuallyFullScreenChanged();

private:
    mutable QMutex m_lock;
    bool m_actuallyFullScreen = false; // under m_lock
};
