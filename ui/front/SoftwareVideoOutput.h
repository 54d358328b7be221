#pragma once

#include <QImage>
#include <QPointer>
#include <QQmlListProperty>
#include <QQuickItem>
#include <QVector>

#include <memory>

class QAbstractVideoFilter;
class QAbstractVideoSurface;
class QMediaObject;
class QMediaService;
class QScreen;
class QVideoFilterRunnable;
class QVideoFrame;
class QVideoRendererControl;
class QVideoSurfaceFormat;
class SoftwareVideoSurface;

// A video source's picture drawn without shaders, for the software scene graph, where
// QtMultimedia's VideoOutput draws nothing (its video nodes are shader materials). It takes the
// frames as a VideoOutput does, from `source`'s media object or through `videoSurface`, runs the
// `filters` on each frame it draws, lays the picture out with the same fill modes, orientation and
// mirroring, and maps between item and frame as a VideoOutput does. Registered for QML as
// SoftwareVideoOutput in com.tovra.widgets 1.0. Lives on the GUI thread; the software scene
// graph's render loop runs there too.
class SoftwareVideoOutput : public QQuickItem
{
    Q_OBJECT
    // A Camera or MediaPlayer (anything with a `mediaObject`), or an object with a writable
    // `videoSurface` that is handed this item's surface.
    Q_PROPERTY(QObject *source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(FillMode fillMode READ fillMode WRITE setFillMode NOTIFY fillModeChanged)
    // Degrees anticlockwise, a multiple of 90; other values are ignored.
    Q_PROPERTY(int orientation READ orientation WRITE setOrientation NOTIFY orientationChanged)
    // The orientation follows the screen's and a camera source's mounting.
    Q_PROPERTY(bool autoOrientation READ autoOrientation WRITE setAutoOrientation NOTIFY
            autoOrientationChanged)
    // The shown part of the frame, in frame pixels (the viewport of the source's format).
    Q_PROPERTY(QRectF sourceRect READ sourceRect NOTIFY sourceRectChanged)
    // Where the whole picture lies in item coordinates; past the item's edges when cropped.
    Q_PROPERTY(QRectF contentRect READ contentRect NOTIFY contentRectChanged)
    Q_PROPERTY(QQmlListProperty<QAbstractVideoFilter> filters READ filters)
    Q_PROPERTY(QAbstractVideoSurface *videoSurface READ videoSurface CONSTANT)

public:
    // VideoOutput's values.
    enum FillMode {
        Stretch = Qt::IgnoreAspectRatio,
        PreserveAspectFit = Qt::KeepAspectRatio,
        PreserveAspectCrop = Qt::KeepAspectRatioByExpanding
    };
    Q_ENUM(FillMode)

    explicit SoftwareVideoOutput(QQuickItem *parent = nullptr);
    ~SoftwareVideoOutput() override;

    QObject *source() const { return m_source; }
    void setSource(QObject *source);
    FillMode fillMode() const { return m_fillMode; }
    void setFillMode(FillMode mode);
    int orientation() const { return m_orientation; }
    void setOrientation(int orientation);
    bool autoOrientation() const { return m_autoOrientation; }
    void setAutoOrientation(bool autoOrientation);
    QRectF sourceRect() const;
    QRectF contentRect() const { return m_contentRect; }
    QQmlListProperty<QAbstractVideoFilter> filters();
    QAbstractVideoSurface *videoSurface() const;

    Q_INVOKABLE QPointF mapPointToSource(const QPointF &point) const;
    Q_INVOKABLE QRectF mapRectToSource(const QRectF &rectangle) const;
    Q_INVOKABLE QPointF mapNormalizedPointToItem(const QPointF &point) const;
    Q_INVOKABLE QRectF mapNormalizedRectToItem(const QRectF &rectangle) const;

    // Registers the QML type; called by the front end and the QML test runner.
    static void registerQmlType();

signals:
    void sourceChanged();
    void fillModeChanged();
    void orientationChanged();
    void autoOrientationChanged();
    void sourceRectChanged();
    void contentRectChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;
    void geometryChanged(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private slots:
    void updateMediaObject();

private:
    struct Filter
    {
        QPointer<QAbstractVideoFilter> filter;
        std::unique_ptr<QVideoFilterRunnable> runnable;
    };

    static void appendFilter(QQmlListProperty<QAbstractVideoFilter> *list, QAbstractVideoFilter *f);
    static int filterCount(QQmlListProperty<QAbstractVideoFilter> *list);
    static QAbstractVideoFilter *filterAt(QQmlListProperty<QAbstractVideoFilter> *list, int index);
    static void clearFilters(QQmlListProperty<QAbstractVideoFilter> *list);

    void releaseRenderer();
    void updateNativeSize();
    void updateContentRect();
    void updateAutoOrientation();
    void watchScreen(QScreen *screen);
    void runFilters(QVideoFrame *frame, const QVideoSurfaceFormat &format);

    std::unique_ptr<SoftwareVideoSurface> m_surface;
    QPointer<QObject> m_source;
    QPointer<QMediaObject> m_mediaObject;
    QPointer<QMediaService> m_service;
    QPointer<QVideoRendererControl> m_renderer; // requested from m_service, set to our surface
    QPointer<QScreen> m_screen; // watched for its orientation while autoOrientation is on
    QVector<Filter *> m_filters; // owned; runnables are made and run while drawing
    FillMode m_fillMode = PreserveAspectFit;
    int m_orientation = 0;
    bool m_autoOrientation = false;
    QSizeF m_nativeSize; // the frame's shown size, turned with the orientation
    QRectF m_contentRect;
    QImage m_frameImage; // the latest frame, before the orientation
    QImage m_picture; // drawn: m_frameImage turned
    bool m_pictureDirty = false;
};
