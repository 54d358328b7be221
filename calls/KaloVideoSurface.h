#pragma once

#include <QAbstractVideoSurface>
#include <QImage>
#include <QVideoFrame>

class KaloVideoWindow;
class QPainter;

// The video surface of one call tile: keeps the last RGB32 frame presented and paints it into its
// item. Lives on the GUI thread: start, stop, present, clear and paint run there; other threads
// reach it only through queued invocations of present and clear.
class KaloVideoSurface : public QAbstractVideoSurface
{
    Q_OBJECT

public:
    explicit KaloVideoSurface(KaloVideoWindow *item, QObject *parent = nullptr);

    QList<QVideoFrame::PixelFormat> supportedPixelFormats(
        QAbstractVideoBuffer::HandleType handleType
        = QAbstractVideoBuffer::NoHandle) const override;
    bool start(const QVideoSurfaceFormat &format) override;
    void stop() override;

    void setMirrored(bool mirrored) { _mirrored = mirrored; }
    bool isMirrored() const { return _mirrored; }
    // Keeps the remainder of angle by 360 with the sign of angle (-90 stays -90).
    void setRotation(int angle);
    int rotation() const { return _rotation; }
    const QVideoFrame &currentFrame() const { return _currentFrame; }
    // Frames taken by present so far, for diagnostics and the test peers.
    quint64 presentedFrames() const { return _presentedFrames; }

    void paint(QPainter *painter);
    // The item is being destroyed: no repaint requests from here on (a queued present may still
    // arrive before the surface's own deferred deletion).
    void detachItem() { _item = nullptr; }

public slots:
    bool present(const QVideoFrame &frame) override;
    // Presents a black frame of the current frame's size.
    void clear();

private:
    KaloVideoWindow *_item; // not owned
    QImage::Format _imageFormat = QImage::Format_Invalid;
    QVideoFrame _currentFrame;
    quint64 _presentedFrames = 0;
    int _rotation = 0;
    bool _mirrored = false;
};
