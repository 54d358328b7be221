// The shader-free video output in a real window on the software scene graph: frames presented to
// its surface in known formats, and the window's picture read back.
#include "ui/front/SoftwareVideoOutput.h"

#include <QAbstractVideoFilter>
#include <QAbstractVideoSurface>
#include <QPainter>
#include <QPointer>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QVideoFrame>
#include <QVideoSurfaceFormat>
#include <QtTest>

namespace {

// Twice as wide as high, so a turn by 90 degrees or a wrong aspect ratio shows in the sizes. Both
// are even, which gives quadrants of exactly 20x10.
constexpr int kFrameWidth = 40;
constexpr int kFrameHeight = 20;

// Red top left, blue top right, green bottom left, yellow bottom right.
QImage quadrants()
{
    QImage image(kFrameWidth, kFrameHeight, QImage::Format_RGB32);
    QPainter painter(&image);
    const int w = kFrameWidth / 2;
    const int h = kFrameHeight / 2;
    painter.fillRect(0, 0, w, h, Qt::red);
    painter.fillRect(w, 0, w, h, Qt::blue);
    painter.fillRect(0, h, w, h, Qt::green);
    painter.fillRect(w, h, w, h, Qt::yellow);
    return image;
}

// Nothing drawn there: the grab's ground shows, clear or black.
bool isEmpty(const QColor &colour)
{
    // The mask drops alpha, so clear (0x00000000) and opaque black (0xff000000) both count as
    // empty, while red leaves 0xff0000. The validity check matters because pixel() returns an
    // invalid colour when a grab fails, and that would otherwise read as black.
    return colour.isValid() && (colour.rgb() & 0xffffff) == 0;
}

QVideoFrame frameOf(const QImage &image)
{
    // The conversion fixes the frame's pixel format to the RGB32 that the tests announce when they
    // start the surface.
    return QVideoFrame(image.convertToFormat(QImage::Format_RGB32));
}

// A filter whose runnable notes each call and, when told to, hands back a frame of one colour.
class MarkingFilter : public QAbstractVideoFilter
{
public:
    // Invalid by default, which makes the filter pass its input through.
    QColor replaceWith;
    // One entry for each run() call, so its size counts the frames the filter was given.
    QList<QVideoFilterRunnable::RunFlags> runs;

    QVideoFilterRunnable *createFilterRunnable() override { return new Runnable(this); }

private:
    // Holds a plain pointer to its filter and writes into it, so the filter must outlive every
    // run.
    class Runnable : public QVideoFilterRunnable
    {
    public:
        explicit Runnable(MarkingFilter *filter)
            : m_filter(filter)
        { }
        QVideoFrame run(QVideoFrame *input, const QVideoSurfaceFormat &, RunFlags flags) override
        {
            m_filter->runs << flags;
            if (!m_filter->replaceWith.isValid())
                return *input;
            // The replacement keeps the input's size, so only the colour tells it from the
            // original frame.
            QImage image(input->size(), QImage::Format_RGB32);
            image.fill(m_filter->replaceWith);
            return frameOf(image);
        }

    private:
        MarkingFilter *m_filter;
    };
};

// An object handing frames to whatever surface it is given, as VideoOutput's other kind of source.
class SurfaceSource : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QAbstractVideoSurface *videoSurface MEMBER surface)

public:
    // Written through the property by name, as the output knows nothing of this class. QPointer
    // turns null if the surface is destroyed first.
    QPointer<QAbstractVideoSurface> surface;
};

} // namespace

class tst_SoftwareVideoOutput : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around each test function and each data row, so no row
    // sees the picture or settings of the one before.
    void init();
    void cleanup();
    void drawsAsTheFormatSays_data();
    void drawsAsTheFormatSays();
    void fillModes_data();
    void fillModes();
    void runsFiltersInOrder();
    void stoppedSurfaceDrawsNothing();
    void surfaceSourceIsHandedTheSurface();

private:
    QColor pixel(int x, int y);
    void present(const QVideoFrame &frame, const QVideoSurfaceFormat &format);

    std::unique_ptr<QQuickWindow> m_window;
    SoftwareVideoOutput *m_output = nullptr; // in m_window
};

// Builds a 200x100 window filled by the output. A 40x20 frame stretched over it is scaled by five,
// which puts the quarters' centres at (50, 25), (150, 25), (50, 75) and (150, 75). The wait for
// exposure matters because an item can be grabbed only while its window is shown.
void tst_SoftwareVideoOutput::init()
{
    m_window = std::make_unique<QQuickWindow>();
    m_window->resize(200, 100);
    m_output = new SoftwareVideoOutput(m_window->contentItem());
    m_output->setSize(QSizeF(200, 100));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void tst_SoftwareVideoOutput::cleanup()
{
    // The output is a child of the window's content item and is deleted with it, so m_output must
    // not be used until init() sets it again.
    m_window.reset();
}

// Offscreen, the window's own grab is empty; an item's grab draws the item alone.
QColor tst_SoftwareVideoOutput::pixel(int x, int y)
{
    // The grab finishes later, in the event loop, so the picture can be read only after ready.
    // Both failure paths return an invalid colour, which equals no expected colour and lets the
    // QTRY macros grab again.
    const QSharedPointer<QQuickItemGrabResult> grab = m_window->contentItem()->grabToImage();
    if (!grab)
        return {};
    QSignalSpy ready(grab.data(), &QQuickItemGrabResult::ready);
    if (!ready.wait())
        return {};
    return grab->image().pixelColor(x, y);
}

// Starts the surface before the first frame, since the format has to be known to draw it. A failed
// check leaves only this helper: the test is marked as failed, but its function runs on.
void tst_SoftwareVideoOutput::present(const QVideoFrame &frame, const QVideoSurfaceFormat &format)
{
    QAbstractVideoSurface *surface = m_output->videoSurface();
    QVERIFY(surface->start(format));
    QVERIFY(surface->present(frame));
}

// Picture pixels at the centres of the item's quarters: top left, top right, bottom left,
// bottom right.
void tst_SoftwareVideoOutput::drawsAsTheFormatSays_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<bool>("mirrored");
    QTest::addColumn<bool>("bottomToTop");
    QTest::addColumn<QRect>("viewport");
    QTest::addColumn<QList<QColor>>("quarters");

    const QRect whole(0, 0, kFrameWidth, kFrameHeight);
    QTest::newRow("as it comes") << 0 << false << false << whole
                                 << QList<QColor> { Qt::red, Qt::blue, Qt::green, Qt::yellow };
    // Left and right change places within each row.
    QTest::newRow("mirrored") << 0 << true << false << whole
                              << QList<QColor> { Qt::blue, Qt::red, Qt::yellow, Qt::green };
    // The rows change places, while left and right stay.
    QTest::newRow("bottom to top") << 0 << false << true << whole
                                   << QList<QColor> { Qt::green, Qt::yellow, Qt::red, Qt::blue };
    // Anticlockwise: the right column comes to the top.
    QTest::newRow("turned 90") << 90 << false << false << whole
                               << QList<QColor> { Qt::blue, Qt::yellow, Qt::red, Qt::green };
    QTest::newRow("turned 180") << 180 << false << false << whole
                                << QList<QColor> { Qt::yellow, Qt::green, Qt::blue, Qt::red };
    // Clockwise: the left column comes to the top, read from its bottom end, so green stands
    // before red.
    QTest::newRow("turned -90") << -90 << false << false << whole
                                << QList<QColor> { Qt::green, Qt::red, Qt::yellow, Qt::blue };
    // The viewport is the 20x20 right half, blue over yellow. Stretched over the item, each colour
    // fills a whole row, and the implicit size becomes 20x20.
    QTest::newRow("right half shown")
        << 0 << false << false << QRect(kFrameWidth / 2, 0, kFrameWidth / 2, kFrameHeight)
        << QList<QColor> { Qt::blue, Qt::blue, Qt::yellow, Qt::yellow };
}

void tst_SoftwareVideoOutput::drawsAsTheFormatSays()
{
    QFETCH(int, orientation);
    QFETCH(bool, mirrored);
    QFETCH(bool, bottomToTop);
    QFETCH(QRect, viewport);
    QFETCH(QList<QColor>, quarters);

    // Stretching fills the item whatever the orientation, so the four sample points lie on the
    // picture in every row.
    m_output->setFillMode(SoftwareVideoOutput::Stretch);
    m_output->setOrientation(orientation);
    QVideoSurfaceFormat format(QSize(kFrameWidth, kFrameHeight), QVideoFrame::Format_RGB32,
        QAbstractVideoBuffer::NoHandle);
    format.setViewport(viewport);
    format.setProperty("mirrored", mirrored);
    if (bottomToTop)
        format.setScanLineDirection(QVideoSurfaceFormat::BottomToTop);
    present(frameOf(quadrants()), format);

    // Drawing follows present() with a delay, so the first pixel is polled. The window is new for
    // this row, so once that pixel has its colour the frame has been drawn and the other three can
    // be read directly.
    QTRY_COMPARE(pixel(50, 25), quarters.at(0));
    QCOMPARE(pixel(150, 25), quarters.at(1));
    QCOMPARE(pixel(50, 75), quarters.at(2));
    QCOMPARE(pixel(150, 75), quarters.at(3));
    // The frame's shown size, turned with the orientation.
    const QSizeF shown
        = orientation % 180 == 0 ? QSizeF(viewport.size()) : QSizeF(viewport.size()).transposed();
    QCOMPARE(m_output->implicitWidth(), shown.width());
    QCOMPARE(m_output->implicitHeight(), shown.height());
}

// A 40x20 frame in a 100x100 item.
void tst_SoftwareVideoOutput::fillModes_data()
{
    QTest::addColumn<int>("fillMode");
    QTest::addColumn<QRectF>("contentRect");
    QTest::addColumn<QRectF>("itemInSource");
    QTest::addColumn<QPoint>("redAt");
    QTest::addColumn<QPoint>("blueAt");
    QTest::addColumn<QPoint>("emptyAt");

    // An emptyAt of (-1, -1) means that the picture covers the whole item and no empty spot is
    // checked.
    QTest::newRow("stretch") << int(SoftwareVideoOutput::Stretch) << QRectF(0, 0, 100, 100)
                             << QRectF(0, 0, 40, 20) << QPoint(25, 25) << QPoint(75, 25)
                             << QPoint(-1, -1);
    // The scale is the smaller of 100/40 and 100/20, so 2.5: the picture is 100x50 with 25 free
    // above and below. Mapped back, the item starts at -25/2.5 = -10 and is 100/2.5 = 40 high,
    // beyond the frame on both sides.
    QTest::newRow("fit") << int(SoftwareVideoOutput::PreserveAspectFit) << QRectF(0, 25, 100, 50)
                         << QRectF(0, -10, 40, 40) << QPoint(25, 30) << QPoint(75, 30)
                         << QPoint(50, 10);
    // The scale is the larger one, 5: the picture is 200x100 and 50 is cut off on each side. The
    // item then shows the source from 50/5 = 10 for a width of 20, and x = 5 falls on source
    // column 11, still red.
    QTest::newRow("crop") << int(SoftwareVideoOutput::PreserveAspectCrop)
                          << QRectF(-50, 0, 200, 100) << QRectF(10, 0, 20, 20) << QPoint(5, 5)
                          << QPoint(95, 5) << QPoint(-1, -1);
}

void tst_SoftwareVideoOutput::fillModes()
{
    QFETCH(int, fillMode);
    QFETCH(QRectF, contentRect);
    QFETCH(QRectF, itemInSource);
    QFETCH(QPoint, redAt);
    QFETCH(QPoint, blueAt);
    QFETCH(QPoint, emptyAt);

    // The window shrinks together with the item, so the grabbed content item has the same 100x100
    // area.
    m_window->resize(100, 100);
    m_output->setSize(QSizeF(100, 100));
    m_output->setFillMode(SoftwareVideoOutput::FillMode(fillMode));
    present(frameOf(quadrants()),
        QVideoSurfaceFormat(QSize(kFrameWidth, kFrameHeight), QVideoFrame::Format_RGB32));

    QTRY_COMPARE(pixel(redAt.x(), redAt.y()), QColor(Qt::red));
    QCOMPARE(pixel(blueAt.x(), blueAt.y()), QColor(Qt::blue));
    if (emptyAt.x() >= 0)
        QVERIFY(isEmpty(pixel(emptyAt.x(), emptyAt.y())));
    QCOMPARE(m_output->contentRect(), contentRect);
    QCOMPARE(m_output->sourceRect(), QRectF(0, 0, kFrameWidth, kFrameHeight));
    QCOMPARE(m_output->mapRectToSource(QRectF(0, 0, 100, 100)), itemInSource);
    // The unit square stands for the whole frame, so it must map to the content rectangle, parts
    // outside the item included.
    QCOMPARE(m_output->mapNormalizedRectToItem(QRectF(0, 0, 1, 1)), contentRect);
}

// Each active filter in turn on the frame the one before gave back, the last one told so; the
// picture drawn is the chain's result.
void tst_SoftwareVideoOutput::runsFiltersInOrder()
{
    MarkingFilter first;
    MarkingFilter skipped;
    MarkingFilter last;
    // An inactive filter stays in the list, so the count below is still 3, but it gets no frame.
    skipped.setActive(false);
    last.replaceWith = Qt::magenta;
    QQmlListProperty<QAbstractVideoFilter> filters = m_output->filters();
    filters.append(&filters, &first);
    filters.append(&filters, &skipped);
    filters.append(&filters, &last);
    QCOMPARE(filters.count(&filters), 3);

    m_output->setFillMode(SoftwareVideoOutput::Stretch);
    present(frameOf(quadrants()),
        QVideoSurfaceFormat(QSize(kFrameWidth, kFrameHeight), QVideoFrame::Format_RGB32));
    QTRY_COMPARE(pixel(50, 25), QColor(Qt::magenta));
    // One run for one frame: the repeated grabs in the line above redraw the result without
    // filtering it again.
    QCOMPARE(first.runs.size(), 1);
    QVERIFY(!first.runs.first().testFlag(QVideoFilterRunnable::LastInChain));
    QVERIFY(skipped.runs.isEmpty());
    QCOMPARE(last.runs.size(), 1);
    QVERIFY(last.runs.first().testFlag(QVideoFilterRunnable::LastInChain));

    // The filters live on this function's stack while the output lives until cleanup(), so the
    // list must be emptied before they go. The surface is still started, so the next frame can be
    // presented directly and shows its own colours.
    filters.clear(&filters);
    QVERIFY(m_output->videoSurface()->present(frameOf(quadrants())));
    QTRY_COMPARE(pixel(50, 25), QColor(Qt::red));
    QCOMPARE(first.runs.size(), 1);
}

// As a VideoOutput: a stopped source leaves no picture behind.
void tst_SoftwareVideoOutput::stoppedSurfaceDrawsNothing()
{
    m_output->setFillMode(SoftwareVideoOutput::Stretch);
    present(frameOf(quadrants()),
        QVideoSurfaceFormat(QSize(kFrameWidth, kFrameHeight), QVideoFrame::Format_RGB32));
    // Red has to appear first, otherwise the empty pixel below could simply mean that nothing had
    // been drawn yet.
    QTRY_COMPARE(pixel(50, 25), QColor(Qt::red));
    m_output->videoSurface()->stop();
    QTRY_VERIFY(isEmpty(pixel(50, 25)));
    QVERIFY(m_output->sourceRect().isEmpty());
}

void tst_SoftwareVideoOutput::surfaceSourceIsHandedTheSurface()
{
    SurfaceSource source;
    m_output->setSource(&source);
    // The surface is handed over within setSource(), before any format or frame exists.
    QCOMPARE(source.surface.data(), m_output->videoSurface());
    m_output->setFillMode(SoftwareVideoOutput::Stretch);
    // From here the source drives the surface through its own pointer, as a real one would, and
    // the test does not go through present().
    QVERIFY(source.surface->start(
        QVideoSurfaceFormat(QSize(kFrameWidth, kFrameHeight), QVideoFrame::Format_RGB32)));
    QVERIFY(source.surface->present(frameOf(quadrants())));
    QTRY_COMPARE(pixel(150, 75), QColor(Qt::yellow));
}

// Creates the application object that windows need. The moc file has to be included because
// classes with Q_OBJECT are defined in this .cpp.
QTEST_MAIN(tst_SoftwareVideoOutput)

#include "tst_SoftwareVideoOutput.moc"
