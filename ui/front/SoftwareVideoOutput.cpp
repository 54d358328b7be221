/*
 * Draws video in a Qt Quick item by turning each frame into a QImage and showing it as a textured
 * image node. A source presents to the item's surface, possibly from its own thread; the surface
 * keeps the latest frame and asks for a repaint, and updatePaintNode then takes it, runs the
 * filters, sets it upright, turns it by the orientation and places it in the content rectangle.
 * Sources are reached through their media service's renderer control or through a videoSurface
 * property. Changes of format, orientation, fill mode or size end in the native size and content
 * rectangle, which drawing and point mapping share.
 */
#include "ui/front/SoftwareVideoOutput.h"

#include <QAbstractVideoFilter>
#include <QAbstractVideoSurface>
#include <QCamera>
#include <QCameraInfo>
#include <QGuiApplication>
#include <QMediaObject>
#include <QMediaService>
#include <QMetaProperty>
#include <QMutex>
#include <QMutexLocker>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QScreen>
#include <QThread>
#include <QVideoFrame>
#include <QVideoRendererControl>
#include <QVideoSurfaceFormat>
#include <QtQml>

// The surface the source presents to. Sources may present from their own thread, so the latest
// frame waits behind a mutex until the item draws it.
class SoftwareVideoSurface : public QAbstractVideoSurface
{
public:
    explicit SoftwareVideoSurface(SoftwareVideoOutput *item)
        : m_item(item)
    { }

    // The formats QVideoFrame::image() turns into a picture.
    QList<QVideoFrame::PixelFormat> supportedPixelFormats(
        QAbstractVideoBuffer::HandleType type) const override
    {
        // Only frames in ordinary memory can be read as pixels. For other handle types the empty
        // list makes isFormatSupported, and so start, refuse.
        if (type != QAbstractVideoBuffer::NoHandle)
            return {};
        return { QVideoFrame::Format_YUV420P, QVideoFrame::Format_YV12, QVideoFrame::Format_NV12,
            QVideoFrame::Format_NV21, QVideoFrame::Format_UYVY, QVideoFrame::Format_YUYV,
            QVideoFrame::Format_RGB32, QVideoFrame::Format_ARGB32,
            QVideoFrame::Format_ARGB32_Premultiplied, QVideoFrame::Format_BGR32,
            QVideoFrame::Format_BGRA32, QVideoFrame::Format_RGB24, QVideoFrame::Format_RGB565,
            QVideoFrame::Format_RGB555 };
    }

    bool start(const QVideoSurfaceFormat &format) override
    {
        if (!isFormatSupported(format))
            return false;
        // The invalid frame counts as a fresh one, so the next paint drops the old picture and
        // does not leave it standing until the first new frame.
        setFrame(QVideoFrame());
        return QAbstractVideoSurface::start(format);
    }

    void stop() override
    {
        // Blanks the item just as start does.
        setFrame(QVideoFrame());
        QAbstractVideoSurface::stop();
    }

    // A player going again after its end presents to the surface it stopped at the end, without
    // starting it again; a VideoOutput shows those frames, so this takes them too, in their own
    // format.
    bool present(const QVideoFrame &frame) override
    {
        // The format made here knows only size, pixel format and handle type, so such frames are
        // drawn whole, neither flipped nor mirrored. An invalid frame does not start the surface;
        // it is stored and blanks the picture.
        if (!isActive() && frame.isValid()
            && !QAbstractVideoSurface::start(
                QVideoSurfaceFormat(frame.size(), frame.pixelFormat(), frame.handleType())))
            return false;
        setFrame(frame);
        return true;
    }

    // The frame presented since the last call, with the format it came in; false if none came.
    bool takeFrame(QVideoFrame *frame, QVideoSurfaceFormat *format)
    {
        QMutexLocker lock(&m_mutex);
        if (!m_fresh)
            return false;
        // Each frame is handed out once. Later repaints, as after a resize, get false and go on
        // with the picture the item already has.
        m_fresh = false;
        *frame = m_frame;
        *format = m_format;
        // Dropping this reference lets the frame's buffer go back to the source once the painter
        // is done with its own copy.
        m_frame = QVideoFrame();
        return true;
    }

private:
    void setFrame(const QVideoFrame &frame)
    {
        {
            // Frame and format change under one lock, so the painter cannot pair a frame with the
            // format stored for another.
            QMutexLocker lock(&m_mutex);
            m_frame = frame;
            m_format = surfaceFormat();
            m_fresh = true;
        }
        // An item may be updated only from its own thread, so calls from elsewhere are queued.
        // With m_item as their context, queued calls are discarded if the item is destroyed first.
        if (QThread::currentThread() == m_item->thread())
            m_item->update();
        else
            QMetaObject::invokeMethod(
                m_item, [item = m_item] { item->update(); }, Qt::QueuedConnection);
    }

    SoftwareVideoOutput *const m_item; // owns this surface
    QMutex m_mutex;
    QVideoFrame m_frame;
    QVideoSurfaceFormat m_format;
    // Stays true until the painter comes: of several frames presented between two paints only the
    // last is drawn.
    bool m_fresh = false;
};

namespace {

// False when width and height change places: 0, 180 and -180 keep them, 90 and -90 swap them.
bool isDefaultAspect(int orientation)
{
    return (orientation % 180) == 0;
}

// The % operator keeps the sign of its left side, hence the added turn: -90 becomes 270, and 450
// becomes 90.
int normalized(int orientation)
{
    return ((orientation % 360) + 360) % 360;
}

// Strong colours overshoot a byte: luma 255 with cr 127 gives a red of 433, which has to stop at
// 255 and not wrap round to 177.
inline uchar clampByte(int v)
{
    return uchar(qBound(0, v, 255));
}

// 4:2:0 planar in full-range BT.601, which QVideoFrame::image() would read as studio range.
QImage fullRangePlanar(QVideoFrame frame)
{
    // Mapping needs a frame that is not const, hence the parameter by value; the copy shares the
    // pixels. A failed map returns a null image, which uprightPicture passes on as no picture.
    if (!frame.map(QAbstractVideoBuffer::ReadOnly))
        return {};
    const int width = frame.width();
    const int height = frame.height();
    // YV12 stores its V plane before its U plane, so plane indexes 1 and 2 change places.
    const bool yv12 = frame.pixelFormat() == QVideoFrame::Format_YV12;
    const uchar *y = frame.bits(0);
    const uchar *u = frame.bits(yv12 ? 2 : 1);
    const uchar *v = frame.bits(yv12 ? 1 : 2);
    // Lines may be padded, so each plane is stepped by its own bytesPerLine and not by the frame's
    // width.
    const int yStride = frame.bytesPerLine(0);
    const int uStride = frame.bytesPerLine(yv12 ? 2 : 1);
    const int vStride = frame.bytesPerLine(yv12 ? 1 : 2);
    QImage image;
    // A missing plane leaves the image null without an early return, because unmap below must
    // still be reached.
    if (y && u && v) {
        image = QImage(width, height, QImage::Format_RGB32);
        for (int row = 0; row < height; ++row) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(row));
            const uchar *yLine = y + row * yStride;
            // One chroma sample serves a block of two by two pixels: row 5, column 7 reads chroma
            // row 2, column 3.
            const uchar *uLine = u + (row / 2) * uStride;
            const uchar *vLine = v + (row / 2) * vStride;
            for (int col = 0; col < width; ++col) {
                const int luma = yLine[col];
                // Chroma bytes are centred on 128, so 128 means no colour and leaves all three
                // channels at the luma value.
                const int cb = uLine[col / 2] - 128;
                const int cr = vLine[col / 2] - 128;
                // Fixed-point arithmetic with 65536 as one: 91881 stands for 1.402, 22554 for
                // 0.344, 46802 for 0.714 and 116130 for 1.772, and 32768 adds a half for rounding.
                // Luma 100 with cr 50 gives a red of 100 + 70 = 170.
                line[col] = qRgb(clampByte(luma + (91881 * cr + 32768) / 65536),
                    clampByte(luma - (22554 * cb + 46802 * cr - 32768) / 65536),
                    clampByte(luma + (116130 * cb + 32768) / 65536));
            }
        }
    }
    frame.unmap();
    return image;
}

// The frame's shown part as it stands upright: its viewport, the scan lines top to bottom and
// unmirrored, as its format says.
QImage uprightPicture(const QVideoFrame &frame, const QVideoSurfaceFormat &format)
{
    const bool planar = frame.pixelFormat() == QVideoFrame::Format_YUV420P
        || frame.pixelFormat() == QVideoFrame::Format_YV12;
    QImage image = planar && format.yCbCrColorSpace() == QVideoSurfaceFormat::YCbCr_JPEG
        ? fullRangePlanar(frame)
        : frame.image();
    if (image.isNull())
        return {};
    // Clipped to the image, because QImage::copy would fill anything beyond it with blank pixels.
    // If nothing is left of the viewport, the whole picture is kept.
    const QRect viewport = format.viewport() & image.rect();
    if (!viewport.isEmpty() && viewport != image.rect())
        image = image.copy(viewport);
    // Flipping comes after the crop, since the viewport is given in the frame's own coordinates.
    const bool flipped = format.scanLineDirection() == QVideoSurfaceFormat::BottomToTop;
    // A format without this property yields an invalid variant, which reads as false.
    const bool mirrored = format.property("mirrored").toBool();
    if (flipped || mirrored)
        image = image.mirrored(mirrored, flipped);
    return image;
}

} // namespace

SoftwareVideoOutput::SoftwareVideoOutput(QQuickItem *parent)
    : QQuickItem(parent)
    , m_surface(std::make_unique<SoftwareVideoSurface>(this))
{
    // Without this flag the scene graph would not call updatePaintNode.
    setFlag(ItemHasContents, true);
    // The surface belongs to the item's thread, so if a source starts it from another one, this
    // connection queues the call and the sizes change on the item's thread only.
    connect(m_surface.get(), &QAbstractVideoSurface::surfaceFormatChanged, this,
        &SoftwareVideoOutput::updateNativeSize);
}

SoftwareVideoOutput::~SoftwareVideoOutput()
{
    // Done first, so that the service lets go of the surface before it is destroyed. A surface
    // given out through videoSurface has no renderer and is stopped by the next step.
    releaseRenderer();
    if (m_surface->isActive())
        m_surface->stop();
    qDeleteAll(m_filters);
}

// Takes two kinds of source. One with a mediaObject property is served through its media service,
// in updateMediaObject; one with only a videoSurface property is handed the surface directly. With
// both, mediaObject wins.
void SoftwareVideoOutput::setSource(QObject *source)
{
    if (m_source == source)
        return;
    // Otherwise the old source's change signal would still call updateMediaObject for the new one.
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    releaseRenderer();
    m_source = source;
    if (m_source) {
        const QMetaObject *meta = m_source->metaObject();
        const int mediaObject = meta->indexOfProperty("mediaObject");
        if (mediaObject >= 0) {
            // The media object may change after the source is set.
            const QMetaProperty property = meta->property(mediaObject);
            // The signal is known only at run time, so the connection is made from meta-methods.
            // The slot is found by its text, which must match a declared slot; renaming one
            // without the other breaks the connection without a compile error.
            if (property.hasNotifySignal())
                connect(m_source, property.notifySignal(), this,
                    staticMetaObject.method(staticMetaObject.indexOfSlot("updateMediaObject()")));
        } else if (meta->indexOfProperty("videoSurface") >= 0) {
            m_source->setProperty(
                "videoSurface", QVariant::fromValue<QAbstractVideoSurface *>(m_surface.get()));
        }
    }
    // releaseRenderer has cleared m_mediaObject, so a media object found here counts as new even
    // if the previous source had the same one.
    updateMediaObject();
    emit sourceChanged();
}

void SoftwareVideoOutput::updateMediaObject()
{
    QMediaObject *mediaObject = m_source
        ? qobject_cast<QMediaObject *>(m_source->property("mediaObject").value<QObject *>())
        : nullptr;
    // A change signal that brings the same object must not give up the renderer only to request it
    // again.
    if (mediaObject == m_mediaObject)
        return;
    releaseRenderer();
    m_mediaObject = mediaObject;
    if (QMediaService *service = mediaObject ? mediaObject->service() : nullptr) {
        // A service hands its renderer to one output at a time: null while another holds it.
        auto *renderer = qobject_cast<QVideoRendererControl *>(
            service->requestControl(QVideoRendererControl_iid));
        if (renderer) {
            m_service = service;
            m_renderer = renderer;
            m_renderer->setSurface(m_surface.get());
        }
    }
    // Needed with or without a renderer, since a camera's mounting is read from the media object
    // just noted.
    updateAutoOrientation();
}

void SoftwareVideoOutput::releaseRenderer()
{
    if (m_renderer) {
        // The surface is taken off the control before the control goes back to the service, so
        // that its next holder does not find this item's surface on it.
        m_renderer->setSurface(nullptr);
        if (m_service)
            m_service->releaseControl(m_renderer);
        if (m_surface->isActive())
            m_surface->stop();
    }
    m_renderer.clear();
    m_service.clear();
    m_mediaObject.clear();
}

void SoftwareVideoOutput::setFillMode(FillMode mode)
{
    if (m_fillMode == mode)
        return;
    m_fillMode = mode;
    updateContentRect();
    update();
    emit fillModeChanged();
}

void SoftwareVideoOutput::setOrientation(int orientation)
{
    // Only quarter turns are accepted: 45 is ignored, while -90 or 450 is stored as given and
    // brought into range where it is used.
    if (orientation % 90 != 0 || m_orientation == orientation)
        return;
    m_orientation = orientation;
    // Has the kept frame turned anew at the next paint, so a paused video follows without a new
    // frame.
    m_pictureDirty = true;
    updateNativeSize();
    update();
    emit orientationChanged();
}

void SoftwareVideoOutput::setAutoOrientation(bool autoOrientation)
{
    if (m_autoOrientation == autoOrientation)
        return;
    m_autoOrientation = autoOrientation;
    // Switching off ends the watch on the screen but keeps the orientation last set.
    updateAutoOrientation();
    emit autoOrientationChanged();
}

// The screen's turn from its natural orientation, and for a camera its mounting (a front camera's
// picture comes mirrored, so its mounting turns the other way).
void SoftwareVideoOutput::updateAutoOrientation()
{
    QScreen *screen = nullptr;
    if (m_autoOrientation)
        screen = window() && window()->screen() ? window()->screen()
                                                : QGuiApplication::primaryScreen();
    // Called before the return below, so that a null screen ends the watch.
    watchScreen(screen);
    if (!m_autoOrientation || !screen)
        return;
    int angle = screen->angleBetween(screen->nativeOrientation(), screen->orientation());
    if (auto *camera = qobject_cast<QCamera *>(m_mediaObject.data())) {
        const QCameraInfo info(*camera);
        // A front camera mounted at 270 on a screen turned by 90 gives 90 + (360 - 270) = 180. A
        // back camera at 270 on a screen turned by 270 gives 540, which the remainder below brings
        // to 180.
        if (!info.isNull())
            angle += info.position() == QCamera::FrontFace ? 360 - info.orientation()
                                                           : info.orientation();
    }
    setOrientation(angle % 360);
}

void SoftwareVideoOutput::watchScreen(QScreen *screen)
{
    if (m_screen == screen)
        return;
    if (m_screen)
        disconnect(m_screen, nullptr, this, nullptr);
    m_screen = screen;
    if (!m_screen)
        return;
    // A screen reports changes only for orientations named in this mask, so all four have to be in
    // it for orientationChanged to come on every turn.
    m_screen->setOrientationUpdateMask(Qt::PortraitOrientation | Qt::LandscapeOrientation
        | Qt::InvertedPortraitOrientation | Qt::InvertedLandscapeOrientation);
    connect(
        m_screen, &QScreen::orientationChanged, this, &SoftwareVideoOutput::updateAutoOrientation);
}

// As a VideoOutput: the format's size hint (its viewport, at its pixel aspect), turned with the
// orientation.
void SoftwareVideoOutput::updateNativeSize()
{
    QSizeF size = m_surface->surfaceFormat().sizeHint();
    // A size hint of 640 by 480 becomes 480 by 640 at 90 or 270, and the implicit size follows it.
    if (!isDefaultAspect(m_orientation))
        size.transpose();
    if (size != m_nativeSize) {
        m_nativeSize = size;
        setImplicitSize(size.width(), size.height());
        emit sourceRectChanged();
    }
    updateContentRect();
}

// Fits or fills the item around its centre. With a native size of 640x480 in a 400x400 item,
// fitting gives 400x300 starting at y 50; filling gives about 533x400 starting at x -67, and
// updatePaintNode cuts what sticks out. Stretch, or a native size not yet known, takes the whole
// item.
void SoftwareVideoOutput::updateContentRect()
{
    const QRectF rect(0, 0, width(), height());
    QRectF content = rect;
    if (!m_nativeSize.isEmpty() && m_fillMode != Stretch) {
        QSizeF scaled = m_nativeSize;
        scaled.scale(rect.size(),
            m_fillMode == PreserveAspectFit ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding);
        content = QRectF(QPointF(), scaled);
        content.moveCenter(rect.center());
    }
    if (content == m_contentRect)
        return;
    m_contentRect = content;
    update();
    emit contentRectChanged();
}

QRectF SoftwareVideoOutput::sourceRect() const
{
    QSizeF size = m_nativeSize;
    // m_nativeSize is already turned, so it is turned back here to describe the picture as the
    // source delivers it.
    if (!isDefaultAspect(m_orientation))
        size.transpose();
    const QRect viewport = m_surface->surfaceFormat().viewport();
    return QRectF(m_nativeSize.isValid() ? QPointF(viewport.topLeft()) : QPointF(), size);
}

QAbstractVideoSurface *SoftwareVideoOutput::videoSurface() const
{
    return m_surface.get();
}

// Takes a point in fractions of the unturned picture to the item. At a quarter turn the source's x
// runs along the content's height, so the factors swap. For a 300x400 content rectangle at the
// origin and orientation 90, (0.25, 0.5) gives dx 100 and dy 150, and from the bottom left (0,
// 400) that leads to (150, 300).
QPointF SoftwareVideoOutput::mapNormalizedPointToItem(const QPointF &point) const
{
    qreal dx = point.x();
    qreal dy = point.y();
    if (isDefaultAspect(m_orientation)) {
        dx *= m_contentRect.width();
        dy *= m_contentRect.height();
    } else {
        dx *= m_contentRect.height();
        dy *= m_contentRect.width();
    }
    switch (normalized(m_orientation)) {
    case 90:
        return m_contentRect.bottomLeft() + QPointF(dy, -dx);
    case 180:
        return m_contentRect.bottomRight() + QPointF(-dx, -dy);
    case 270:
        return m_contentRect.topRight() + QPointF(-dy, dx);
    default:
        return m_contentRect.topLeft() + QPointF(dx, dy);
    }
}

QRectF SoftwareVideoOutput::mapNormalizedRectToItem(const QRectF &rectangle) const
{
    // After a turn the mapped corners are no longer top left and bottom right, at 180 they have
    // changed places, so the rectangle is normalized to get positive sides.
    return QRectF(mapNormalizedPointToItem(rectangle.topLeft()),
        mapNormalizedPointToItem(rectangle.bottomRight()))
        .normalized();
}

QPointF SoftwareVideoOutput::mapPointToSource(const QPointF &point) const
{
    // Guards the divisions below, as before the item has a size.
    if (m_contentRect.isEmpty())
        return {};
    const qreal nx = (point.x() - m_contentRect.left()) / m_contentRect.width();
    const qreal ny = (point.y() - m_contentRect.top()) / m_contentRect.height();
    QPointF normal;
    switch (normalized(m_orientation)) {
    case 90:
        normal = QPointF(1 - ny, nx);
        break;
    case 180:
        normal = QPointF(1 - nx, 1 - ny);
        break;
    case 270:
        normal = QPointF(ny, 1 - nx);
        break;
    default:
        normal = QPointF(nx, ny);
        break;
    }
    // m_nativeSize is already turned, so at 90 and 270 its height is the source's width. In the
    // 300x400 rectangle, item point (150, 300) at 90 gives (0.25, 0.5), and a native size of
    // 480x640 turns that into (160, 240) in a 640x480 source.
    if (isDefaultAspect(m_orientation))
        return QPointF(normal.x() * m_nativeSize.width(), normal.y() * m_nativeSize.height());
    return QPointF(normal.x() * m_nativeSize.height(), normal.y() * m_nativeSize.width());
}

QRectF SoftwareVideoOutput::mapRectToSource(const QRectF &rectangle) const
{
    return QRectF(mapPointToSource(rectangle.topLeft()), mapPointToSource(rectangle.bottomRight()))
        .normalized();
}

QQmlListProperty<QAbstractVideoFilter> SoftwareVideoOutput::filters()
{
    // The list functions are static and get the item back from list->object, so no data pointer is
    // passed.
    return QQmlListProperty<QAbstractVideoFilter>(
        this, nullptr, &appendFilter, &filterCount, &filterAt, &clearFilters);
}

void SoftwareVideoOutput::appendFilter(
    QQmlListProperty<QAbstractVideoFilter> *list, QAbstractVideoFilter *filter)
{
    auto *self = static_cast<SoftwareVideoOutput *>(list->object);
    // Wrapped in an entry so that the filter's runnable, made with the first frame, can be kept
    // beside it.
    auto *entry = new Filter;
    entry->filter = filter;
    self->m_filters.append(entry);
}

int SoftwareVideoOutput::filterCount(QQmlListProperty<QAbstractVideoFilter> *list)
{
    return static_cast<SoftwareVideoOutput *>(list->object)->m_filters.size();
}

QAbstractVideoFilter *SoftwareVideoOutput::filterAt(
    QQmlListProperty<QAbstractVideoFilter> *list, int index)
{
    return static_cast<SoftwareVideoOutput *>(list->object)->m_filters.at(index)->filter;
}

// The runnables go with their filters; this scene graph draws on the GUI thread, so none runs now.
void SoftwareVideoOutput::clearFilters(QQmlListProperty<QAbstractVideoFilter> *list)
{
    auto *self = static_cast<SoftwareVideoOutput *>(list->object);
    qDeleteAll(self->m_filters);
    self->m_filters.clear();
}

// As a VideoOutput runs them: in order, each active filter on the frame the one before returned,
// the last told it is last.
void SoftwareVideoOutput::runFilters(QVideoFrame *frame, const QVideoSurfaceFormat &format)
{
    for (int i = 0; i < m_filters.size(); ++i) {
        Filter *entry = m_filters.at(i);
        if (!entry->filter || !entry->filter->isActive())
            continue;
        // Made on first use and kept, so that a runnable can carry state from frame to frame. A
        // filter that gave none is asked again at the next frame.
        if (!entry->runnable)
            entry->runnable.reset(entry->filter->createFilterRunnable());
        if (!entry->runnable)
            continue;
        QVideoFilterRunnable::RunFlags flags;
        if (i == m_filters.size() - 1)
            flags |= QVideoFilterRunnable::LastInChain;
        const QVideoFrame result = entry->runnable->run(frame, format, flags);
        // An invalid result means the filter has no new frame to offer, as when it only analyses;
        // the next filter then gets the same frame.
        if (result.isValid())
            *frame = result;
    }
}

// Works in stages, each only when needed: a new frame renews m_frameImage, a new frame or
// orientation renews m_picture and the node, and each call sets the rectangles. A mere resize
// therefore keeps the texture.
QSGNode *SoftwareVideoOutput::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    QVideoFrame frame;
    QVideoSurfaceFormat format;
    if (m_surface->takeFrame(&frame, &format)) {
        if (frame.isValid()) {
            runFilters(&frame, format);
            m_frameImage = uprightPicture(frame, format);
        } else {
            m_frameImage = QImage();
        }
        m_pictureDirty = true;
    }
    if (m_pictureDirty) {
        m_pictureDirty = false;
        // The unturned image is kept apart, so that a later orientation starts from it and not
        // from a picture already turned.
        m_picture = m_frameImage;
        // QTransform turns clockwise on the screen for positive angles while the orientation
        // counts the other way, hence the minus. At 90 the source's top left thus lands at the
        // bottom left, as in mapNormalizedPointToItem.
        if (!m_picture.isNull() && normalized(m_orientation) != 0)
            m_picture = m_picture.transformed(QTransform().rotate(-normalized(m_orientation)));
        // A new picture gets a new node, which owns its texture.
        delete oldNode;
        oldNode = nullptr;
    }
    const QRectF bounds = boundingRect();
    // Also keeps the divisions by the content rectangle from meeting zero. m_picture stays, so the
    // video is back as soon as the item has a size again.
    if (m_picture.isNull() || bounds.isEmpty() || m_contentRect.isEmpty()) {
        delete oldNode;
        return nullptr;
    }
    auto *node = static_cast<QSGImageNode *>(oldNode);
    if (!node) {
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        node->setTexture(window()->createTextureFromImage(m_picture));
    }
    // The part of the picture inside the item: all of it unless cropped.
    const QRectF shown = m_contentRect & bounds;
    // Picture pixels per unit of the item. A 640x480 picture filling a 400x400 item has a content
    // rectangle about 533 wide starting at x -67, so the factor is 1.2 and the source rectangle
    // starts at pixel 80 and is 480 by 480.
    const qreal sx = m_picture.width() / m_contentRect.width();
    const qreal sy = m_picture.height() / m_contentRect.height();
    node->setRect(shown);
    node->setSourceRect(QRectF((shown.left() - m_contentRect.left()) * sx,
        (shown.top() - m_contentRect.top()) * sy, shown.width() * sx, shown.height() * sy));
    return node;
}

void SoftwareVideoOutput::geometryChanged(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChanged(newGeometry, oldGeometry);
    // The content rectangle is in the item's own coordinates, so a move without a new size leaves
    // it as it is.
    if (newGeometry.size() != oldGeometry.size())
        updateContentRect();
}

void SoftwareVideoOutput::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    // Entering another window may mean another screen; leaving one falls back on the primary
    // screen.
    if (change == ItemSceneChange)
        updateAutoOrientation();
}

// Has to run before any QML that imports com.tovra.widgets 1.0 is loaded, or the type is unknown
// there.
void SoftwareVideoOutput::registerQmlType()
{
    qmlRegisterType<SoftwareVideoOutput>("com.tovra.widgets", 1, 0, "SoftwareVideoOutput");
}
