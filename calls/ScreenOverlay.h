#pragma once

#include <QQuickWindow>

// A frameless, click-through, 80 % opaque window over one whole screen: the call window lays it
// over the shared screen and draws its border in it. Lives on the GUI thread.
class ScreenOverlay : public QQuickWindow
{
    Q_OBJECT
    Q_PROPERTY(int screenIndex READ screenIndex WRITE setScreenIndex NOTIFY screenIndexChanged)

public:
    explicit ScreenOverlay(QWindow *parent = nullptr);

    int screenIndex() const { return m_screenIndex; }
    // Stores the index and fits the window to that screen of QGuiApplication::screens(), also
    // when the index is unchanged (the screen may have changed its resolution); an index that
    // names no screen is kept but moves nothing.
    void setScreenIndex(int index);

signals:
    void screenIndexChanged();

private:
    int m_screenIndex = -1;
};
