/*
 * Takes RGB32 frames held in plain memory and draws the latest one, centred and in proportion,
 * into the tile's item. start fixes the QImage format and announces the native size; present
 * stores a frame and asks the item to repaint, and the item's paint later calls back here to draw
 * it. Only _currentFrame links the two, so frames that arrive faster than repaints replace each
 * other. stop drops the frame, and paint then draws nothing until the surface is started and given
 * a frame again.
 */
#include "calls/KaloVideoSurface.h"

#include "calls/KaloVideoWindow.h"

#include <QPainter>
#include <QPainterPath>
#include <QVideoSurfaceFormat>

KaloVideoSurface::KaloVideoSurface(KaloVideoWindow *item, QObject *parent)
    : QAbstractVideoSurface(parent)
    , _item(item)
{ }

QList<QVideoFrame::PixelFormat> KaloVideoSurface::supportedPixelFormats(
    QAbstractVideoBuffer::HandleType handleType) const
{
    // NoHandle means pixels in ordinary memory, which paint needs in order to map them and wrap
    // them in a QImage.
    if (handleType == QAbstractVideoBuffer::NoHandle)
        return { QVideoFrame::Format_RGB32 };
    return {};
}

bool KaloVideoSurface::start(const QVideoSurfaceFormat &format)
{
    const QImage::Format imageFormat
        = QVideoFrame::imageFormatFromPixelFormat(format.pixelFormat());
    // A refused format changes nothing: the base class and _imageFormat are touched only after
    // this check.
    if (imageFormat == QImage::Format_Invalid || format.frameSize().isEmpty())
        return false;
    // A running surface is started again with the new format (the large view changes size).
    QAbstractVideoSurface::start(format);
    _imageFormat = imageFormat;
    setNativeResolution(format.sizeHint());
    return true;
}

void KaloVideoSurface::stop()
{
    _currentFrame = QVideoFrame();
    _imageFormat = QImage::Format_Invalid;
    QAbstractVideoSurface::stop();
}

bool KaloVideoSurface::present(const QVideoFrame &frame)
{
    if (!supportedPixelFormats(QAbstractVideoBuffer::NoHandle).contains(frame.pixelFormat())) {
        setError(IncorrectFormatError);
        stop();
        return false;
    }
    _currentFrame = frame;
    ++_presentedFrames;
    if (_item)
        _item->update();
    return true;
}

void KaloVideoSurface::clear()
{
    QImage black(_currentFrame.width(), _currentFrame.height(), QImage::Format_RGB32);
    black.fill(Qt::black);
    present(QVideoFrame(black));
}

void KaloVideoSurface::setRotation(int angle)
{
    // C++'s % keeps the sign of the dividend.
    _rotation = angle % 360;
}

void KaloVideoSurface::paint(QPainter *painter)
{
    if (!isActive() || !_item || !_currentFrame.isValid())
        return;
    // bits() is valid only while the frame is mapped, so each path past this point must reach the
    // unmap at the end.
    if (!_currentFrame.map(QAbstractVideoBuffer::ReadOnly))
        return;

    const qreal itemWidth = _item->width();
    const qreal itemHeight = _item->height();
    // The largest size that keeps the proportions: a 1280x720 picture in a 400x400 item becomes
    // 400x225, placed at (0, 87).
    const QSize scaled = surfaceFormat().sizeHint().scaled(
        QSizeF(itemWidth, itemHeight).toSize(), Qt::KeepAspectRatio);
    const QRect target(int((itemWidth - scaled.width()) / 2),
        int((itemHeight - scaled.height()) / 2), scaled.width(), scaled.height());

    const QTransform saved = painter->transform();
    if (surfaceFormat().scanLineDirection() == QVideoSurfaceFormat::BottomToTop) {
        // Together these two calls map y to itemHeight - y; the mirroring below does the same for
        // x.
        painter->scale(1, -1);
        painter->translate(0, -itemHeight);
    }
    if (_mirrored) {
        painter->scale(-1, 1);
        painter->translate(-itemWidth, 0);
    }
    if (_rotation != 0) {
        painter->translate(itemWidth / 2, itemHeight / 2);
        painter->rotate(_rotation);
        painter->translate(-itemWidth / 2, -itemHeight / 2);
    }
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);

    // Wraps the mapped bits: no copy of the picture per paint.
    const QImage image(_currentFrame.bits(), _currentFrame.width(), _currentFrame.height(),
        _currentFrame.bytesPerLine(), _imageFormat);
    if (image.isNull()) {
        painter->setPen(Qt::white);
        painter->setFont(QFont(QStringLiteral("arial"), 18));
        painter->drawText(target, Qt::AlignCenter, tr("Invalid Video Frame"));
    } else {
        painter->drawImage(target, image);
    }

    painter->setClipPath(QPainterPath());
    painter->setTransform(saved);
    _currentFrame.unmap();
}
