/*
 * Plays a still picture into a video output as if a camera were filming it. setImage() converts
 * the picture once into a YUV frame, and sendFrame() copies that frame to the target's surface on
 * each timer tick. Changes of target, image or running state go through restart(), which stops the
 * old surface, resets the frame count and starts again once all three are in place. They can
 * therefore be set in any order.
 */
#include "support/SyntheticCamera.h"

#include <QAbstractVideoSurface>
#include <QPainter>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSurfaceFormat>
#include <QtQml>

#include <cstring>

namespace {

// Takes an image as it is, or a string naming one: a plain path, a file URL or a resource URL,
// where "qrc:/a/b.png" becomes ":/a/b.png". An empty string or an unreadable file gives a null
// image.
QImage pictureFrom(const QVariant &value)
{
    if (value.canConvert<QImage>() && value.userType() == QMetaType::QImage)
        return value.value<QImage>();
    QString path = value.toString();
    if (path.isEmpty())
        return {};
    const QUrl url(path);
    if (url.isLocalFile())
        path = url.toLocalFile();
    else if (url.scheme() == QLatin1String("qrc"))
        path = QLatin1Char(':') + url.path();
    return QImage(path);
}

inline uchar clampByte(int v)
{
    // Limits before narrowing, since the cast alone would turn 256 into 0.
    return uchar(qBound(0, v, 255));
}

} // namespace

SyntheticCamera::SyntheticCamera(QObject *parent)
    : QObject(parent)
{
    m_timer.setInterval(1000 / kFramesPerSecond);
    connect(&m_timer, &QTimer::timeout, this, &SyntheticCamera::sendFrame);
}

SyntheticCamera::~SyntheticCamera()
{
    stopSurface();
}

void SyntheticCamera::setTarget(QQuickItem *target)
{
    if (m_target == target)
        return;
    // Without this, the destruction of a former target would still restart the camera on the new
    // one.
    if (m_target)
        disconnect(m_target, nullptr, this, nullptr);
    // Has to happen before the target changes, so that the old target's surface is stopped.
    stopSurface();
    m_target = target;
    if (m_target)
        connect(m_target, &QObject::destroyed, this, [this] { restart(); });
    restart();
    emit targetChanged();
}

void SyntheticCamera::setImage(const QVariant &image)
{
    m_image = image;
    const QImage picture = pictureFrom(image);
    // An empty frame stands for no usable picture and keeps restart() from starting the surface.
    m_frame = picture.isNull() ? QByteArray() : yuv420pFrame(picture);
    restart();
    emit imageChanged();
}

void SyntheticCamera::setRunning(bool running)
{
    if (m_running == running)
        return;
    m_running = running;
    restart();
    emit runningChanged();
}

QByteArray SyntheticCamera::yuv420pFrame(const QImage &picture)
{
    QImage canvas(kWidth, kHeight, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    QImage scaled = picture;
    // Larger pictures shrink to fit and smaller ones keep their size, centred on black. A 1280×720
    // picture becomes 640×360 and is drawn at (0, 60).
    if (picture.width() > kWidth || picture.height() > kHeight)
        scaled = picture.scaled(kWidth, kHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    {
        // The inner scope ends the painter before the canvas pixels are read.
        QPainter painter(&canvas);
        painter.drawImage(
            QPoint((kWidth - scaled.width()) / 2, (kHeight - scaled.height()) / 2), scaled);
    }

    // Full-range BT.601, as the surface format says (YCbCr_JPEG).
    QByteArray frame(kWidth * kHeight * 3 / 2, Qt::Uninitialized);
    // Three planes lie back to back: for 640×480, 307200 bytes of Y, then 76800 of U and 76800 of
    // V.
    auto *y = reinterpret_cast<uchar *>(frame.data());
    uchar *u = y + kWidth * kHeight;
    uchar *v = u + (kWidth / 2) * (kHeight / 2);
    for (int row = 0; row < kHeight; ++row) {
        const auto *line = reinterpret_cast<const QRgb *>(canvas.constScanLine(row));
        for (int col = 0; col < kWidth; ++col) {
            const QRgb p = line[col];
            // Weights are in thousandths and the 500 rounds to nearest: (220, 20, 20) gives 80300
            // / 1000 = 80.
            y[row * kWidth + col]
                = clampByte((299 * qRed(p) + 587 * qGreen(p) + 114 * qBlue(p) + 500) / 1000);
        }
    }
    for (int row = 0; row < kHeight / 2; ++row) {
        for (int col = 0; col < kWidth / 2; ++col) {
            // One U and one V serve a block of 2×2 pixels, so the colours are averaged over the
            // block first.
            int r = 0, g = 0, b = 0;
            for (int dy = 0; dy < 2; ++dy) {
                const auto *line
                    = reinterpret_cast<const QRgb *>(canvas.constScanLine(row * 2 + dy));
                for (int dx = 0; dx < 2; ++dx) {
                    const QRgb p = line[col * 2 + dx];
                    r += qRed(p);
                    g += qGreen(p);
                    b += qBlue(p);
                }
            }
            r /= 4;
            g /= 4;
            b /= 4;
            const int at = row * (kWidth / 2) + col;
            // Weights are in millionths, centred on 128. A block of (220, 20, 20) gives U = 128 -
            // 33 = 95 and V = 128 + 100 = 228; the division drops the fraction.
            u[at] = clampByte(128 + (-168736 * r - 331264 * g + 500000 * b) / 1000000);
            v[at] = clampByte(128 + (500000 * r - 418688 * g - 81312 * b) / 1000000);
        }
    }
    return frame;
}

void SyntheticCamera::stopSurface()
{
    m_timer.stop();
    if (m_surface && m_surface->isActive())
        m_surface->stop();
    m_surface.clear();
}

void SyntheticCamera::restart()
{
    stopSurface();
    // The count starts again with each restart, and the signal is left out when it was 0 already.
    if (m_framesSent != 0) {
        m_framesSent = 0;
        emit framesSentChanged();
    }
    if (!m_running || !m_target || m_frame.isEmpty())
        return;
    // VideoOutput (Qt 5.15) hands out the surface its renderer draws from; frames given to it
    // run through the output's filters first.
    auto *surface = m_target->property("videoSurface").value<QAbstractVideoSurface *>();
    if (!surface) {
        qWarning("SyntheticCamera: the target has no videoSurface (not a VideoOutput?)");
        return;
    }
    QVideoSurfaceFormat format(QSize(kWidth, kHeight), QVideoFrame::Format_YUV420P);
    format.setYCbCrColorSpace(QVideoSurfaceFormat::YCbCr_JPEG);
    // The surface may be active with another format, so it is stopped before being started with
    // this one.
    if (surface->isActive())
        surface->stop();
    if (!surface->start(format)) {
        qWarning("SyntheticCamera: the target's surface refused 640×480 YUV420P");
        return;
    }
    // Must be set before sendFrame(), which returns without sending when there is no active
    // surface.
    m_surface = surface;
    // Shows the first frame at once instead of after one timer interval.
    sendFrame();
    m_timer.start();
}

void SyntheticCamera::sendFrame()
{
    // The surface can be stopped from elsewhere; the timer then ends until the next restart().
    if (!m_surface || !m_surface->isActive()) {
        m_timer.stop();
        return;
    }
    QVideoFrame frame(m_frame.size(), QSize(kWidth, kHeight), kWidth, QVideoFrame::Format_YUV420P);
    if (!frame.map(QAbstractVideoBuffer::WriteOnly))
        return;
    // The frame was made with the size of m_frame and a line length of kWidth, so the planes can
    // be copied in one go.
    std::memcpy(frame.bits(), m_frame.constData(), size_t(m_frame.size()));
    frame.unmap();
    // A frame the surface refuses is not counted; the timer goes on and tries again at the next
    // tick.
    if (!m_surface->present(frame))
        return;
    ++m_framesSent;
    emit framesSentChanged();
}

void SyntheticCamera::registerQmlType()
{
    // Call this before loading QML that imports TovraTest 1.0.
    qmlRegisterType<SyntheticCamera>("TovraTest", 1, 0, "SyntheticCamera");
}
