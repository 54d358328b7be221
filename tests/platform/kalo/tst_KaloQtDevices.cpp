// The real devices of our layer, used when no synthetic device list is set: sound on ALSA's null
// device, the cameras Qt lists (skipped without one), and screens under a virtual X server with
// two screens (the test's xvfb entry; skipped on other platforms).

#include "KaloTestMonitor.h"
#include "platform/kalo/KaloQtDevices.h"
#include "support/EventLoopWait.h"
#include "support/TimeScale.h"
#include "ui/front/NullAudioDevice.h"

#include <QCameraInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>
#include <QtTest/QtTest>

namespace {

int waitMs()
{
    return tovratest::scaledMs(10000);
}

KaloNode *monitorNode(TestMonitor &monitor)
{
    KaloAVMonitorCallback callback = &TestMonitor::callback;
    void *userData = &monitor;
    const void *properties[] = { "callback", &callback, "userData", &userData, nullptr, nullptr };
    return KaloNodeCreate("PacketMonitor", 0, properties);
}

KaloNode *pullerNode(int period)
{
    const void *properties[] = { "period", &period, nullptr, nullptr };
    return KaloNodeCreate("Puller", 0, properties);
}

// A scene of one source and a monitor behind it.
struct Watched
{
    TestMonitor monitor;
    KaloScene *scene = KaloSceneCreate();
    ~Watched() { KaloSceneDestroy(scene); }

    // source, then (for a screen) a puller that asks it for pictures, then the monitor.
    bool watch(KaloNode *source, int pullPeriodMs = 0)
    {
        if (!source || KaloSceneAddNode(scene, source) != KALO_OK)
            return false;
        KaloNodeRelease(source);
        return (pullPeriodMs == 0 || append(pullerNode(pullPeriodMs)))
            && append(monitorNode(monitor));
    }
    bool append(KaloNode *node)
    {
        if (!node || KaloSceneAppendNode(scene, node, 0) != KALO_OK)
            return false;
        return KaloNodeRelease(node) == KALO_OK;
    }
    bool waitForFrames(int count)
    {
        return tovratest::waitUntil([&] { return monitor.frames() >= count; }, waitMs());
    }
};

KaloNode *screenNode(int id, int32_t excluded)
{
    const void *properties[] = { "screenID", &id, "excludedWindowID", &excluded, nullptr, nullptr };
    return KaloNodeCreate("ScreenCapture", 0, properties);
}

class ColourWindow : public QRasterWindow
{
public:
    explicit ColourWindow(QColor colour)
        : m_colour(colour)
    { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(QRect(QPoint(), size()), m_colour);
    }

private:
    QColor m_colour;
};

} // namespace

class tst_KaloQtDevices : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void microphone();
    void unknownSoundDevices_data();
    void unknownSoundDevices();
    void speaker();
    void cameras();
    void cameraFrames();
    void screens();
    void screenCapture();

private:
    // Before the first sound call: ALSA reads its configuration once.
    NullAudioDevice m_alsa;
};

void tst_KaloQtDevices::initTestCase()
{
    // Without a list, set or in the environment, the layer's devices are the real ones.
    qunsetenv("TOVRA_KALO_DEVICES");
}

void tst_KaloQtDevices::microphone()
{
    if (NullAudioDevice::find(NullAudioDevice::kNullName, QAudio::AudioInput).isNull())
        QSKIP("ALSA does not list the null device");
    Watched watched;
    QVERIFY(watched.watch(KaloAVAudioInCreate("PortAudio:tovranull1", 48000, 1, 480)));
    QVERIFY(watched.waitForFrames(3));
    const auto formats = watched.monitor.items(KALO_AV_KIND_FORMAT);
    QCOMPARE(formats.first().width, 48000);
    QCOMPARE(formats.first().height, 1);
    const auto blocks = watched.monitor.items(KALO_AV_KIND_DATA);
    QCOMPARE(blocks.first().samples.size(), size_t(480));
    // Stamped by sample count: one block of 10 ms after the other.
    QCOMPARE(blocks[1].timestampUs - blocks[0].timestampUs, int64_t(10000));

    // "default" is ALSA's default device, here the null one as well.
    Watched byDefault;
    QVERIFY(byDefault.watch(KaloAVAudioInCreate("default", 48000, 1, 480)));
    QVERIFY(byDefault.waitForFrames(1));
}

void tst_KaloQtDevices::unknownSoundDevices_data()
{
    QTest::addColumn<QByteArray>("device");
    QTest::newRow("no such device") << QByteArray("PortAudio:nosuch1");
    QTest::newRow("name without the appended one") << QByteArray("PortAudio:tovranull");
    QTest::newRow("empty name") << QByteArray("PortAudio:1");
}

void tst_KaloQtDevices::unknownSoundDevices()
{
    QFETCH(QByteArray, device);
    QVERIFY(!KaloAVAudioInCreate(device.constData(), 48000, 1, 480));
    QCOMPARE(KaloGetLastError(), KALO_ERROR_NOT_FOUND);
    QVERIFY(!kalo::qtdevices::openSpeaker(device.toStdString(), 48000, 1));
}

void tst_KaloQtDevices::speaker()
{
    if (NullAudioDevice::find(NullAudioDevice::kNullName, QAudio::AudioOutput).isNull())
        QSKIP("ALSA does not list the null device");
    const auto speaker = kalo::qtdevices::openSpeaker("PortAudio:tovranull1", 48000, 1);
    QVERIFY(speaker);
    std::vector<int16_t> tone(4800);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = int16_t(8000 * std::sin(2 * M_PI * 440 * double(i) / 48000));
    speaker->play(tone.data(), tone.size());
    // The output takes what was played, at its own pace.
    QVERIFY(tovratest::waitUntil([&] { return speaker->consumed() >= 4800; }, waitMs()));
}

void tst_KaloQtDevices::cameras()
{
    KaloAVCameraRecord *records = nullptr;
    int count = -1;
    QCOMPARE(KaloAVCameraEnumerate(&records, &count), KALO_OK);
    const QList<QCameraInfo> qt = QCameraInfo::availableCameras();
    QCOMPARE(count, qt.size());
    for (int i = 0; i < count; ++i) {
        QCOMPARE(QString::fromUtf8(records[i].name), qt[i].deviceName());
        QCOMPARE(QString::fromUtf8(records[i].description), qt[i].description());
    }
    KaloAVCameraEnumerateFree(records);
    if (qt.isEmpty()) {
        QVERIFY(!KaloAVCameraCreate(nullptr, "YUV420P", 320, 240, 15));
        QCOMPARE(KaloGetLastError(), KALO_ERROR_NOT_FOUND);
    }
}

void tst_KaloQtDevices::cameraFrames()
{
    if (QCameraInfo::availableCameras().isEmpty())
        QSKIP("no camera on this machine");
    Watched watched;
    QVERIFY(watched.watch(KaloAVCameraCreate(nullptr, "YUV420P", 320, 240, 15)));
    QVERIFY(watched.waitForFrames(2));
    const auto frames = watched.monitor.items(KALO_AV_KIND_DATA);
    QCOMPARE(frames.last().width, 320);
    QCOMPARE(frames.last().height, 240);
}

void tst_KaloQtDevices::screens()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("screens need an X display (the test's xvfb entry runs this function)");
    const QList<QScreen *> screens = QGuiApplication::screens();
    KaloAVDesktopRecord *records = nullptr;
    int count = -1;
    QCOMPARE(KaloAVDesktopEnumerate(&records, &count, 0), KALO_OK);
    QCOMPARE(count, screens.size());
    // Record i is screen i; with screens of different sizes the order shows.
    for (int i = 0; i < count; ++i) {
        QCOMPARE(records[i].identifier, i + 1);
        QCOMPARE(QSize(records[i].width, records[i].height), screens[i]->geometry().size());
        QVERIFY(records[i].pixels);
    }
    KaloAVDesktopEnumerateFree(&records, &count);
    QVERIFY(!screenNode(screens.size() + 1, 0x7FFFFFFF));
    QCOMPARE(KaloGetLastError(), KALO_ERROR_NOT_FOUND);
    if (screens.size() < 2)
        QSKIP("one screen only: run under Xvfb with -screen 1 for the second");
    Watched second;
    QVERIFY(second.watch(screenNode(2, 0x7FFFFFFF), 50));
    // Pictures are grabbed on this thread: the wait serves the posted grabs.
    QVERIFY(second.waitForFrames(2));
    const auto frames = second.monitor.items(KALO_AV_KIND_DATA);
    QCOMPARE(QSize(frames.last().width, frames.last().height), screens[1]->geometry().size());
}

void tst_KaloQtDevices::screenCapture()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("screens need an X display (the test's xvfb entry runs this function)");
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect area = screen->geometry();
    ColourWindow window(QColor(0, 200, 0));
    window.setScreen(screen);
    window.setGeometry(QRect(area.center() - QPoint(100, 100), QSize(200, 200)));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const auto centreColour = [&](int32_t excluded, uint32_t *centre) {
        Watched watched;
        if (!watched.watch(screenNode(1, excluded), 50) || !watched.waitForFrames(2))
            return false;
        *centre = watched.monitor.items(KALO_AV_KIND_DATA).last().centre;
        return true;
    };
    uint32_t centre = 0;
    QVERIFY(centreColour(0x7FFFFFFF, &centre));
    QVERIFY2(closeColour(centre, 0xff00c800u, 8), qPrintable(hexColour(centre)));
    // Our window, excluded, is blanked out of the picture.
    QVERIFY(centreColour(int32_t(window.winId()), &centre));
    QVERIFY2(closeColour(centre, 0xff000000u, 8), qPrintable(hexColour(centre)));
}

QTEST_MAIN(tst_KaloQtDevices)
#include "tst_KaloQtDevices.moc"
