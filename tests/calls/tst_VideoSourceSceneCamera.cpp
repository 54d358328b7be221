// The video source scene: its camera and screen-capture chains, switching the output between
// them, the stand-in for a missing camera, mute, and the preview drawn into the preview frame.

#include "SceneTestSupport.h"
#include "StdoutCapture.h"
#include "calls/VideoSourceSceneCamera.h"
#include "platform/kalo/KaloGraph.h"
#include "support/EventLoopWait.h"
#include "support/TimeScale.h"

#include <QImage>
#include <QVideoFrame>
#include <QtTest/QtTest>

namespace {

constexpr uint32_t kRed = 0xffff0000u, kGreen = 0xff00ff00u, kBlue = 0xff0000ffu;
constexpr uint32_t kUntouched = 0xff123456u;

int waitMs()
{
    return tovratest::scaledMs(10000);
}

QStringList typesOf(const std::vector<KaloNode *> &chain)
{
    QStringList types;
    for (KaloNode *node : chain)
        types << (node ? QString::fromStdString(node->type) : QStringLiteral("null"));
    return types;
}

// A preview surface as the tile registry hands it over: present and clear are invoked by name.
class FakeSurface : public QObject
{
    Q_OBJECT
public:
    QVector<QImage> presented;
    int clears = 0;

public slots:
    bool present(const QVideoFrame &frame)
    {
        QVideoFrame copy(frame);
        if (!copy.map(QAbstractVideoBuffer::ReadOnly))
            return false;
        presented << QImage(
            copy.bits(), copy.width(), copy.height(), copy.bytesPerLine(), QImage::Format_RGB32)
                         .copy();
        copy.unmap();
        return true;
    }
    void clear() { ++clears; }
};

// The scene with a monitor as its output node, as a video publish would set it.
// Declared before the scene: the scene calls its monitor until the scene is gone.
struct Published
{
    TestMonitor monitor;
    KaloNode *output = monitorNode(monitor);
    ~Published() { KaloNodeRelease(output); }

    // Waits for a picture of about that colour after the ones seen so far.
    bool waitForColour(uint32_t colour)
    {
        monitor.clear();
        return tovratest::waitUntil(
            [&] {
                const auto frames = monitor.items(KALO_AV_KIND_DATA);
                return !frames.isEmpty() && closeColour(frames.last().centre, colour, 40);
            },
            waitMs());
    }
};

} // namespace

class tst_VideoSourceSceneCamera : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void cameraChain_data();
    void cameraChain();
    void missingCameraStandsIn();
    void screenChain_data();
    void screenChain();
    void switchBeforePublishChangesNothing();
    void switchesBetweenChains();
    void cameraChangeWhileSharing();
    void muteClearsAndPauses();
    void unpause();
    void previewCrop_data();
    void previewCrop();
    void previewGoneBeforeTheScene();
    void stopAndStartAgain();
};

void tst_VideoSourceSceneCamera::cleanup()
{
    KaloAVSetDevices(nullptr);
}

void tst_VideoSourceSceneCamera::cameraChain_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<uint>("colour");
    QTest::newRow("empty name: the first camera") << QByteArray() << uint(kRed);
    QTest::newRow("named camera") << QByteArray("Back green") << uint(kGreen);
}

void tst_VideoSourceSceneCamera::cameraChain()
{
    QFETCH(QByteArray, name);
    QFETCH(uint, colour);
    QCOMPARE(KaloAVSetDevices("camera:Front red;camera:Back green"), KALO_OK);
    FakeSurface surface;
    QVideoFrame frame(QImage(64, 48, QImage::Format_RGB32));
    Published published;
    VideoSourceSceneCamera scene(&surface, &frame);
    scene.InitCamera(64, 48, 30, name.isNull() ? nullptr : name.constData());

    // The crop sits between camera and converter in the scene but is not listed.
    QCOMPARE(
        typesOf(scene.cameraChain()), QStringList({ "Camera", "VideoConverter", "PacketMonitor" }));
    QCOMPARE(scene.activeChain(), VideoSourceSceneCamera::CameraChain);
    QVERIFY(scene.IsReady());
    QCOMPARE(scene.VideoSourceNode(), scene.cameraChain().back());
    // The push thread names itself once it runs.
    QVERIFY(tovratest::waitUntil(
        [] { return threadNames().contains(QStringLiteral("VideoSourceScen")); }, waitMs()));

    scene.SetOutputNode(published.output);
    scene.SwitchToCamera();
    QVERIFY2(published.waitForColour(colour), qPrintable(hexColour(colour)));
    const auto formats = published.monitor.items(KALO_AV_KIND_FORMAT);
    QVERIFY(!formats.isEmpty());
    QCOMPARE(formats.last().width, 64);
    QCOMPARE(formats.last().height, 48);
}

void tst_VideoSourceSceneCamera::missingCameraStandsIn()
{
    QCOMPARE(KaloAVSetDevices("camera:Front red"), KALO_OK);
    VideoSourceSceneCamera scene(nullptr, nullptr);
    StdoutCapture out;
    scene.InitCamera(64, 48, 30, "No such camera");
    QCOMPARE(out.text(), QByteArray("Error: camera creation failed\n"));
    // A plain source: ready and publishable, though no picture comes from it.
    QCOMPARE(typesOf(scene.cameraChain()), QStringList({ "Source" }));
    QVERIFY(scene.IsReady());
    QCOMPARE(scene.VideoSourceNode(), scene.cameraChain().front());
}

void tst_VideoSourceSceneCamera::screenChain_data()
{
    QTest::addColumn<int>("fps");
    QTest::addColumn<double>("periodMs");
    QTest::newRow("10 frames a second") << 10 << 100.0;
    QTest::newRow("integer division") << 3 << 333.0;
    QTest::newRow("no rate: one a second") << 0 << 1000.0;
}

void tst_VideoSourceSceneCamera::screenChain()
{
    QFETCH(int, fps);
    QFETCH(double, periodMs);
    QCOMPARE(KaloAVSetDevices("camera:red;screen:96x64 blue"), KALO_OK);
    VideoSourceSceneCamera scene(nullptr, nullptr);
    scene.InitCamera(64, 48, 30, "");
    scene.InitScreenCapture(fps, 1, false, nullptr);

    const auto chain = scene.screenChain();
    QCOMPARE(typesOf(chain),
        QStringList({ "ScreenCapture", "Puller", "VideoConverter", "VideoResizer" }));
    QCOMPARE(chain[1]->periodUs, periodMs * 1000);
    // Building a chain makes it the active one; the camera chain stays.
    QCOMPARE(scene.activeChain(), VideoSourceSceneCamera::ScreenChain);
    QCOMPARE(scene.VideoSourceNode(), chain.back());
    QCOMPARE(scene.cameraChain().size(), size_t(3));
    QVERIFY(scene.IsReady());

    // Rebuilt, the old chain leaves the scene: camera chain, crop and one screen chain.
    KaloScene *kaloScene = chain.front()->scene;
    QVERIFY(kaloScene);
    const auto nodes = [kaloScene] {
        std::lock_guard<std::recursive_mutex> guard(kaloScene->mutex);
        return kaloScene->nodes.size();
    };
    QCOMPARE(nodes(), size_t(3 + 1 + 4));
    scene.InitScreenCapture(fps, 1, false, nullptr);
    QCOMPARE(scene.screenChain().size(), size_t(4));
    QCOMPARE(nodes(), size_t(3 + 1 + 4));
}

void tst_VideoSourceSceneCamera::switchBeforePublishChangesNothing()
{
    QCOMPARE(KaloAVSetDevices("camera:red;screen:96x64 blue"), KALO_OK);
    VideoSourceSceneCamera scene(nullptr, nullptr);
    scene.InitCamera(64, 48, 30, "");
    scene.InitScreenCapture(10, 1, false, nullptr);
    scene.SwitchToCamera(); // no output node yet: nothing happens
    QCOMPARE(scene.activeChain(), VideoSourceSceneCamera::ScreenChain);

    VideoSourceSceneCamera cameraOnly(nullptr, nullptr);
    cameraOnly.InitCamera(64, 48, 30, "");
    StdoutCapture out;
    cameraOnly.SwitchToScreen();
    QCOMPARE(out.text(), QByteArray("Error: screen sharing nodes are not ready\n"));
    QCOMPARE(cameraOnly.activeChain(), VideoSourceSceneCamera::CameraChain);
}

void tst_VideoSourceSceneCamera::switchesBetweenChains()
{
    QCOMPARE(KaloAVSetDevices("camera:red;screen:96x64 blue"), KALO_OK);
    Published published;
    VideoSourceSceneCamera scene(nullptr, nullptr);
    scene.InitCamera(64, 48, 30, "");
    scene.SetOutputNode(published.output);
    scene.SwitchToCamera();
    QVERIFY(published.waitForColour(kRed));

    scene.InitScreenCapture(10, 1, false, nullptr);
    scene.SwitchToScreen();
    QCOMPARE(scene.activeChain(), VideoSourceSceneCamera::ScreenChain);
    QVERIFY(published.waitForColour(kBlue));
    QCOMPARE(published.monitor.items(KALO_AV_KIND_DATA).last().width, 96);
    // The camera, told to stop producing, sends nothing while the screen is shared.
    QVERIFY(!scene.cameraChain().front()->active);

    scene.SwitchToCamera();
    QCOMPARE(scene.activeChain(), VideoSourceSceneCamera::CameraChain);
    QVERIFY(published.waitForColour(kRed));
    QVERIFY(!scene.screenChain().front()->active);
    QVERIFY(scene.cameraChain().front()->active);
}

void tst_VideoSourceSceneCamera::cameraChangeWhileSharing()
{
    QCOMPARE(KaloAVSetDevices("camera:red;camera:green;screen:96x64 blue"), KALO_OK);
    Published published;
    VideoSourceSceneCamera scene(nullptr, nullptr);
    scene.InitCamera(64, 48, 30, "red");
    scene.SetOutputNode(published.output);
    scene.InitScreenCapture(10, 1, false, nullptr);
    scene.SwitchToScreen();
    QVERIFY(published.waitForColour(kBlue));

    // A new camera chain, then the output back on it; the screen chain stays in the scene.
    scene.InitCamera(64, 48, 30, "green");
    scene.SwitchToCamera();
    QVERIFY(published.waitForColour(kGreen));
    QCOMPARE(scene.screenChain().size(), size_t(4));
}

void tst_VideoSourceSceneCamera::muteClearsAndPauses()
{
    // Without a camera the preview is still cleared.
    {
        QCOMPARE(KaloAVSetDevices(nullptr), KALO_OK);
        FakeSurface surface;
        VideoSourceSceneCamera scene(&surface, nullptr);
        scene.Mute(true);
        QTRY_COMPARE_WITH_TIMEOUT(surface.clears, 1, waitMs());
    }
    QCOMPARE(KaloAVSetDevices("camera:red"), KALO_OK);
    FakeSurface surface;
    Published published;
    VideoSourceSceneCamera scene(&surface, nullptr);
    scene.InitCamera(64, 48, 30, "");
    scene.SetOutputNode(published.output);
    scene.SwitchToCamera();
    QVERIFY(published.waitForColour(kRed));
    scene.Mute(true);
    QVERIFY(tovratest::waitUntil(
        [&] { return published.monitor.events().contains(KALO_AV_EVENT_PAUSED); }, waitMs()));
    QTRY_COMPARE_WITH_TIMEOUT(surface.clears, 1, waitMs());
    scene.Mute(false);
    QVERIFY(tovratest::waitUntil(
        [&] { return published.monitor.events().contains(KALO_AV_EVENT_RESUMED); }, waitMs()));
    QVERIFY(published.waitForColour(kRed));
    // The clear is queued: it may come after the first picture of the resumed camera.
    QTRY_COMPARE_WITH_TIMEOUT(surface.clears, 2, waitMs());
}

void tst_VideoSourceSceneCamera::unpause()
{
    QCOMPARE(KaloAVSetDevices("camera:red;screen:96x64 blue"), KALO_OK);
    VideoSourceSceneCamera scene(nullptr, nullptr);
    scene.InitCamera(64, 48, 30, "");
    KaloNode *camera = scene.cameraChain().front();
    KaloNodePause(camera);
    scene.Unpause(); // no screen chain: the camera
    QVERIFY(!camera->paused);

    scene.InitScreenCapture(10, 1, false, nullptr);
    KaloNode *capture = scene.screenChain().front();
    KaloNodePause(capture);
    KaloNodePause(camera);
    scene.Unpause(); // the screen capture, and only it
    QVERIFY(!capture->paused);
    QVERIFY(camera->paused);
}

void tst_VideoSourceSceneCamera::previewCrop_data()
{
    QTest::addColumn<QSize>("frameSize");
    QTest::addColumn<QSize>("camera");
    QTest::addColumn<QRect>("drawn");
    QTest::newRow("narrower picture: centred, from offset 80")
        << QSize(640, 480) << QSize(480, 480) << QRect(80, 0, 480, 480);
    QTest::newRow("smaller both ways")
        << QSize(640, 480) << QSize(320, 240) << QRect(160, 120, 320, 240);
    QTest::newRow("larger picture: the frame filled")
        << QSize(360, 360) << QSize(640, 480) << QRect(0, 0, 360, 360);
}

void tst_VideoSourceSceneCamera::previewCrop()
{
    QFETCH(QSize, frameSize);
    QFETCH(QSize, camera);
    QFETCH(QRect, drawn);
    QCOMPARE(KaloAVSetDevices("camera:red"), KALO_OK);
    FakeSurface surface;
    QImage image(frameSize, QImage::Format_RGB32);
    image.fill(kUntouched);
    QVideoFrame frame(image);
    VideoSourceSceneCamera scene(&surface, &frame);
    scene.InitCamera(camera.width(), camera.height(), 30, "");
    QTRY_VERIFY_WITH_TIMEOUT(!surface.presented.isEmpty(), waitMs());

    const QImage preview = surface.presented.last();
    QCOMPARE(preview.size(), frameSize);
    // Rows above the camera's walking bar, at the drawn area's edges and just outside them.
    const int y = drawn.top() + drawn.height() / 4;
    QVERIFY(closeColour(preview.pixel(drawn.left(), y), kRed, 40));
    QVERIFY(closeColour(preview.pixel(drawn.right(), y), kRed, 40));
    QVERIFY(closeColour(preview.pixel(drawn.center().x(), drawn.top()), kRed, 40));
    if (drawn.left() > 0) {
        QCOMPARE(preview.pixel(drawn.left() - 1, y), kUntouched);
        QCOMPARE(preview.pixel(drawn.right() + 1, y), kUntouched);
    }
    if (drawn.top() > 0) {
        QCOMPARE(preview.pixel(drawn.center().x(), drawn.top() - 1), kUntouched);
        QCOMPARE(preview.pixel(drawn.center().x(), drawn.bottom() + 1), kUntouched);
    }
}

// The preview tile closes while the camera runs on: nothing is presented to it any more, nor to
// an object made where it was (the allocator hands the same place out again).
void tst_VideoSourceSceneCamera::previewGoneBeforeTheScene()
{
    QCOMPARE(KaloAVSetDevices("camera:red"), KALO_OK);
    auto surface = std::make_unique<FakeSurface>();
    QVideoFrame frame(QImage(64, 48, QImage::Format_RGB32));
    Published published;
    VideoSourceSceneCamera scene(surface.get(), &frame);
    scene.InitCamera(64, 48, 30, "");
    scene.SetOutputNode(published.output);
    scene.SwitchToCamera();
    QTRY_VERIFY_WITH_TIMEOUT(!surface->presented.isEmpty(), waitMs());

    surface.reset();
    auto next = std::make_unique<FakeSurface>();
    // Pictures that passed the preview after it went, and what they queued.
    QVERIFY(published.waitForColour(kRed));
    QVERIFY(published.waitForColour(kRed));
    scene.Mute(true);
    tovratest::processPosted();
    QVERIFY(next->presented.isEmpty());
    QCOMPARE(next->clears, 0);
}

void tst_VideoSourceSceneCamera::stopAndStartAgain()
{
    QCOMPARE(KaloAVSetDevices("camera:red;screen:96x64 blue"), KALO_OK);
    Published published;
    VideoSourceSceneCamera scene(nullptr, nullptr);
    scene.InitCamera(64, 48, 30, "");
    scene.InitScreenCapture(10, 1, false, nullptr);
    scene.Stop();
    QVERIFY(!threadNames().contains(QStringLiteral("VideoSourceScen")));
    QVERIFY(!scene.IsReady());
    QVERIFY(!scene.VideoSourceNode());
    QVERIFY(scene.cameraChain().empty());
    QVERIFY(scene.screenChain().empty());

    scene.InitCamera(64, 48, 30, "");
    scene.SetOutputNode(published.output);
    scene.SwitchToCamera();
    QVERIFY(published.waitForColour(kRed));
    QVERIFY(tovratest::waitUntil(
        [] { return threadNames().count(QStringLiteral("VideoSourceScen")) == 1; }, waitMs()));
}

QTEST_GUILESS_MAIN(tst_VideoSourceSceneCamera)
#include "tst_VideoSourceSceneCamera.moc"
