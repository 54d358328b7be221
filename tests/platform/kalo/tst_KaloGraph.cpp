// The push graph: the sizes each node type gives, the Puller's period, the monitor's format and
// data order, switching the output between two chains, mute and pause, the plain source, and
// the scene's links and lifetimes.

#include "KaloTestMonitor.h"
#include "platform/kalo/KaloMedia.h"

#include <QtTest/QtTest>

namespace {

// Upper bound in milliseconds for the polling waits. A wait ends as soon as its condition holds,
// so a large value only costs time when a test fails.
constexpr int kWait = 10000;

// Builds a monitor node that reports to the given TestMonitor through a raw pointer. The monitor
// must therefore outlive the node, which is why the tests declare their monitors before the Scene:
// locals are destroyed in reverse order, so the scene goes first.
KaloNode *monitorNode(TestMonitor &monitor)
{
    KaloAVMonitorCallback callback = &TestMonitor::callback;
    void *userData = &monitor;
    // Properties are name and value pairs closed by a null pair. A value is given by its address,
    // so even the two pointers here are passed as pointers to locals, and those locals are gone
    // once this function returns.
    const void *properties[] = { "callback", &callback, "userData", &userData, nullptr, nullptr };
    return KaloNodeCreate("PacketMonitor", 0, properties);
}

KaloNode *cropNode(int width, int height)
{
    const void *properties[] = { "width", &width, "height", &height, nullptr, nullptr };
    return KaloNodeCreate("Crop", 0, properties);
}

KaloAVFormat *videoFormat(const char *subtype, int width, int height)
{
    int type = 1;
    // The subtype string is passed as the value itself, while the integers are passed by address.
    const void *properties[] = { "type", &type, "subtype", subtype, "width", &width, "height",
        &height, nullptr, nullptr };
    return KaloAVFormatCreate(properties);
}

// Makes a converter to the given subtype and size. A size of 0x0 keeps the size of the incoming
// picture, as the "converter without size" row checks.
KaloNode *converterNode(const char *subtype, int width, int height)
{
    KaloAVFormat *format = videoFormat(subtype, width, height);
    const void *properties[] = { "outputFormat", &format, nullptr, nullptr };
    KaloNode *node = KaloNodeCreate("VideoConverter", 0, properties);
    // The node is used long after this, so it must not depend on the caller's handle to the
    // format.
    KaloAVFormatDestroy(format);
    return node;
}

// Here the format carries no size. The result comes from the two bounds and the incoming picture,
// see the resizer rows in sizes_data().
KaloNode *resizerNode(int maxWidth, int maxHeight)
{
    KaloAVFormat *format = videoFormat("YUV420P", 0, 0);
    const void *properties[] = { "outputFormat", &format, "maxWidth", &maxWidth, "maxHeight",
        &maxHeight, nullptr, nullptr };
    KaloNode *node = KaloNodeCreate("VideoResizer", 0, properties);
    KaloAVFormatDestroy(format);
    return node;
}

KaloNode *pullerNode(int period)
{
    const void *properties[] = { "period", &period, nullptr, nullptr };
    return KaloNodeCreate("Puller", 0, properties);
}

KaloNode *screenNode(int id)
{
    int excluded = 0x7FFFFFFF;
    const void *properties[] = { "screenID", &id, "excludedWindowID", &excluded, nullptr, nullptr };
    return KaloNodeCreate("ScreenCapture", 0, properties);
}

// Owns one scene for the length of a test and builds chains in it: add() puts in a node without a
// link, which starts a chain, and append() links the node behind the one put in last. Both give up
// the creation handle, so from then on the scene keeps the node alive and a raw pointer to it is
// good only while the node stays in the scene.
struct Scene
{
    KaloScene *scene = KaloSceneCreate();
    ~Scene()
    {
        // A test that destroys the scene itself sets the pointer to null, so that it is not
        // destroyed a second time here.
        if (scene)
            KaloSceneDestroy(scene);
    }
    // Appends and hands the node to the scene, as the program does.
    bool append(KaloNode *node)
    {
        // A failed creation arrives here as null and gives false, so the creating call can be
        // nested in append() and one QVERIFY covers both steps.
        if (!node || KaloSceneAppendNode(scene, node, 0) != KALO_OK)
            return false;
        return KaloNodeRelease(node) == KALO_OK;
    }
    bool add(KaloNode *node)
    {
        if (!node || KaloSceneAddNode(scene, node) != KALO_OK)
            return false;
        return KaloNodeRelease(node) == KALO_OK;
    }
};

// Formats come before the data they describe, and every picture has the size last announced.
bool framesFollowFormats(const QVector<MonitorItem> &items, QString &why)
{
    // No picture has a side of -1, so data that arrives before any format counts as a mismatch.
    int width = -1, height = -1;
    for (const auto &item : items) {
        if (item.kind == KALO_AV_KIND_FORMAT) {
            width = item.width;
            height = item.height;
        } else if (item.kind == KALO_AV_KIND_DATA
            && (item.width != width || item.height != height)) {
            why = QStringLiteral("%1x%2 after format %3x%4")
                      .arg(item.width)
                      .arg(item.height)
                      .arg(width)
                      .arg(height);
            return false;
        }
    }
    return true;
}

// Fills the packet's own planes with one colour. The value is 0xAARRGGBB, which in little-endian
// memory is the byte order libyuv calls ARGB.
void fillColour(KaloAVPacket *packet, uint32_t argb)
{
    KaloAVPacketDescriptor d {};
    KaloAVPacketGetDescriptor(packet, &d);
    std::vector<uint32_t> pixels(size_t(d.width) * d.height, argb);
    // The source rows are packed, four bytes a pixel, while the target rows use the packet's
    // strides, which may be wider than the picture.
    libyuv::ARGBToI420(reinterpret_cast<const uint8_t *>(pixels.data()), d.width * 4, d.planes[0],
        d.strides[0], d.planes[1], d.strides[1], d.planes[2], d.strides[2], d.width, d.height);
}

} // namespace

class tst_KaloGraph : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void sizes_data();
    void sizes();
    void pullerPeriod_data();
    void pullerPeriod();
    void formatFollowsSizeChange();
    void chainSwitch();
    void muteAndPause();
    void microphoneFrames();
    void plainSource();
    void nodeCreation_data();
    void nodeCreation();
    void sceneLinks();
    void removeDuringPass();
    void destroyFromCallbackRefused();
    void outsideNodeOutlivesScene();
};

// Qt Test runs this after each test function and each data row, also after a failed one. The
// devices and the audio stop are state outside the scenes, so a test that fails between stopping
// and starting audio would otherwise leave the next one without a microphone.
void tst_KaloGraph::cleanup()
{
    KaloAVSetDevices(nullptr);
    KaloAVAudioDeviceStart();
}

void tst_KaloGraph::sizes_data()
{
    QTest::addColumn<QSize>("camera");
    QTest::addColumn<QSize>("crop");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QSize>("filterSize"); // converter: output size; resizer: bound
    QTest::addColumn<QSize>("expected");

    QTest::newRow("crop to a square")
        << QSize(640, 480) << QSize(480, 480) << "" << QSize() << QSize(480, 480);
    // Each side is limited to the picture's own: min(320, 640) by min(240, 640) gives 320x240.
    QTest::newRow("crop larger than the picture")
        << QSize(320, 240) << QSize(640, 640) << "" << QSize() << QSize(320, 240);
    QTest::newRow("crop one side")
        << QSize(640, 480) << QSize(640, 360) << "" << QSize() << QSize(640, 360);
    // Odd sides are kept as they are, and the chroma planes round up: 161x121 has chroma planes of
    // 81x61, so a frame holds 19481 + 2 * 4941 = 29363 bytes.
    QTest::newRow("odd sizes") << QSize(321, 241) << QSize(161, 121) << "" << QSize()
                               << QSize(161, 121);
    QTest::newRow("converter scales down")
        << QSize(640, 480) << QSize(640, 480) << "converter" << QSize(320, 240) << QSize(320, 240);
    // The converter takes the size literally: 4:3 becomes a square, without keeping the aspect
    // ratio.
    QTest::newRow("converter scales up")
        << QSize(160, 120) << QSize(160, 120) << "converter" << QSize(360, 360) << QSize(360, 360);
    QTest::newRow("converter without size")
        << QSize(200, 100) << QSize(200, 100) << "converter" << QSize(0, 0) << QSize(200, 100);
    // The bound is a maximum and not a target, so a smaller picture is not enlarged.
    QTest::newRow("resizer within its bound")
        << QSize(640, 480) << QSize(640, 480) << "resizer" << QSize(2050, 1550) << QSize(640, 480);
    // The width allows a factor of 640/1280 = 0.5 and the height 640/720, about 0.89. The smaller
    // one counts for both sides, so 720 becomes 360.
    QTest::newRow("resizer, width bound")
        << QSize(1280, 720) << QSize(1280, 720) << "resizer" << QSize(640, 640) << QSize(640, 360);
    // The height allows 240/480 = 0.5, and the width bound of 1000 would not shrink anything, so
    // 640 becomes 320.
    QTest::newRow("resizer, height bound")
        << QSize(640, 480) << QSize(640, 480) << "resizer" << QSize(1000, 240) << QSize(320, 240);
}

// Runs camera, crop, an optional filter and a monitor, then checks the announced format and each
// frame against the expected size. The crop is always there, so the filter sees the cropped
// picture.
void tst_KaloGraph::sizes()
{
    QFETCH(QSize, camera);
    QFETCH(QSize, crop);
    QFETCH(QString, filter);
    QFETCH(QSize, filterSize);
    QFETCH(QSize, expected);
    QCOMPARE(KaloAVSetDevices("camera:Front red"), KALO_OK);
    // The monitor stands outside the inner block. Its items are read after the scene is destroyed,
    // when the graph no longer adds to them.
    TestMonitor monitor;
    {
        Scene s;
        QVERIFY(s.scene);
        QVERIFY(s.add(KaloAVCameraCreate(nullptr, "YUV420P", camera.width(), camera.height(), 30)));
        QVERIFY(s.append(cropNode(crop.width(), crop.height())));
        if (filter == "converter")
            QVERIFY(s.append(converterNode("YUV420P", filterSize.width(), filterSize.height())));
        else if (filter == "resizer")
            QVERIFY(s.append(resizerNode(filterSize.width(), filterSize.height())));
        QVERIFY(s.append(monitorNode(monitor)));
        QTRY_VERIFY_WITH_TIMEOUT(monitor.frames() >= 3, kWait);
    }
    const auto items = monitor.items();
    QCOMPARE(items.first().kind, int(KALO_AV_KIND_FORMAT));
    QCOMPARE(QSize(items.first().width, items.first().height), expected);
    // The size does not change during the run, so the format must be announced once and not with
    // each frame.
    QCOMPARE(monitor.items(KALO_AV_KIND_FORMAT).size(), 1);
    // Chroma has half the resolution, rounded up so that the last column or row of an odd size is
    // covered: 161 gives 81.
    const int cw = (expected.width() + 1) / 2, ch = (expected.height() + 1) / 2;
    for (const auto &frame : monitor.items(KALO_AV_KIND_DATA)) {
        QCOMPARE(QSize(frame.width, frame.height), expected);
        QCOMPARE(frame.size, size_t(expected.width() * expected.height() + 2 * cw * ch));
        // The colour has gone through YUV and perhaps a scaler, so it is compared with a tolerance
        // and not exactly.
        QVERIFY2(closeColour(frame.centre, 0xff0000, 12), qPrintable(hexColour(frame.centre)));
    }
}

void tst_KaloGraph::pullerPeriod_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("period");
    QTest::newRow("screen at 10 fps") << "screen" << 1000 / 10;
    // Integer division makes this 33 ms, so the timestamps are expected 33000 us apart and not
    // 33333.
    QTest::newRow("screen at 30 fps") << "screen" << 1000 / 30;
    QTest::newRow("screen at 5 fps") << "screen" << 1000 / 5;
    // A pushing source: the puller repeats the last picture at its own pace.
    QTest::newRow("camera at 5 fps, pulled every 40 ms") << "camera" << 40;
}

// Puts a puller behind a source that is pulled or one that pushes, and checks that the output is
// paced by the puller in both cases. Timestamps and counts are compared, not arrival times, so a
// slow machine does not fail the test.
void tst_KaloGraph::pullerPeriod()
{
    QFETCH(QString, source);
    QFETCH(int, period);
    QCOMPARE(KaloAVSetDevices("screen:96x64 #2040c0;camera:#c04020"), KALO_OK);
    TestMonitor monitor;
    {
        Scene s;
        if (source == "screen")
            QVERIFY(s.add(screenNode(1)));
        else
            QVERIFY(s.add(KaloAVCameraCreate(nullptr, "I420", 96, 64, 5)));
        QVERIFY(s.append(pullerNode(period)));
        QVERIFY(s.append(converterNode("YUV420P", 0, 0)));
        QVERIFY(s.append(monitorNode(monitor)));
        QTRY_VERIFY_WITH_TIMEOUT(monitor.frames() >= 6, kWait);
    }
    const auto frames = monitor.items(KALO_AV_KIND_DATA);
    // Each source has its own colour, which also shows that the pictures come from the device the
    // row names.
    const uint32_t colour = source == "screen" ? 0x2040c0 : 0xc04020;
    for (int i = 0; i < frames.size(); ++i) {
        QCOMPARE(QSize(frames[i].width, frames[i].height), QSize(96, 64));
        QVERIFY2(closeColour(frames[i].centre, colour, 8), qPrintable(hexColour(frames[i].centre)));
        if (i == 0)
            continue;
        // Stamped by the puller's clock: period apart, one count apart.
        QCOMPARE(frames[i].timestampUs - frames[i - 1].timestampUs, int64_t(period) * 1000);
        // Repeated pictures get counts of their own. The camera gives a new picture every 200 ms
        // and the puller sends one every 40 ms, so about five in a row show the same picture while
        // the count still goes up by one.
        QCOMPARE(frames[i].value, frames[i - 1].value + 1);
    }
}

// Changes the crop's width while the camera runs. Exactly one new format must come, ahead of the
// first picture of the new size, and refused settings must not change that.
void tst_KaloGraph::formatFollowsSizeChange()
{
    QCOMPARE(KaloAVSetDevices("camera:blue"), KALO_OK);
    TestMonitor monitor;
    Scene s;
    // The pointer is kept to set properties later. It stays valid after append() has released the
    // handle because the scene holds the node.
    KaloNode *crop = cropNode(320, 240);
    QVERIFY(s.add(KaloAVCameraCreate("blue", "YUV420P", 320, 240, 30)));
    QVERIFY(s.append(crop));
    QVERIFY(s.append(monitorNode(monitor)));
    QTRY_VERIFY_WITH_TIMEOUT(monitor.frames() >= 2, kWait);

    int width = 160;
    // Only the width changes. The height stays at 240, so the second format is 160x240.
    QCOMPARE(KaloNodeSetProperty(crop, "width", &width, sizeof width), KALO_OK);
    QTRY_VERIFY_WITH_TIMEOUT(monitor.items(KALO_AV_KIND_FORMAT).size() == 2, kWait);
    // Counting starts after the second format has arrived, so the frames waited for below follow
    // the change.
    const int before = monitor.frames();
    QTRY_VERIFY_WITH_TIMEOUT(monitor.frames() >= before + 2, kWait);
    // The same size again announces nothing.
    QCOMPARE(KaloNodeSetProperty(crop, "width", &width, sizeof width), KALO_OK);
    QTRY_VERIFY_WITH_TIMEOUT(monitor.frames() >= before + 4, kWait);
    int zero = 0;
    // The three refused calls differ in cause: a value out of range, a size that is not that of an
    // int, and a name the node does not know.
    QCOMPARE(KaloNodeSetProperty(crop, "width", &zero, sizeof zero), KALO_ERROR_ARGUMENT);
    QCOMPARE(KaloNodeSetProperty(crop, "width", &width, 2), KALO_ERROR_ARGUMENT);
    QCOMPARE(KaloNodeSetProperty(crop, "zoom", &width, sizeof width), KALO_ERROR_NOT_FOUND);
    // Destroyed here and not at the end of the test, so that the lists read below are final.
    QCOMPARE(KaloSceneDestroy(s.scene), KALO_OK);
    s.scene = nullptr;

    const auto formats = monitor.items(KALO_AV_KIND_FORMAT);
    QCOMPARE(formats.size(), 2);
    QCOMPARE(QSize(formats[1].width, formats[1].height), QSize(160, 240));
    QString why;
    QVERIFY2(framesFollowFormats(monitor.items(), why), qPrintable(why));
}

// Moves one output node between a camera chain and a screen chain and back. The chains have
// different colours, so each frame at the output shows which chain it came from.
void tst_KaloGraph::chainSwitch()
{
    QCOMPARE(KaloAVSetDevices("camera:red;screen:64x48 blue"), KALO_OK);
    TestMonitor preview, output;
    Scene s;
    // Camera chain, with the preview at its end.
    KaloNode *camera = KaloAVCameraCreate(nullptr, "YUV420P", 64, 48, 30);
    QVERIFY(s.add(camera));
    QVERIFY(s.append(cropNode(64, 48)));
    QVERIFY(s.append(converterNode("YUV420P", 64, 48)));
    // A monitor passes on what it receives, so this node both ends the camera chain and feeds the
    // output.
    KaloNode *previewNode = monitorNode(preview);
    QVERIFY(s.append(previewNode));
    // The output stands for the publishing node: made outside the scene, fed by one chain.
    KaloNode *out = monitorNode(output);
    // The second argument is the node to be fed and the third the one that feeds it. The output is
    // not passed to add(), so the test keeps its handle and releases it at the end.
    QCOMPARE(KaloSceneConnectNodes(s.scene, out, previewNode), KALO_OK);
    QTRY_VERIFY_WITH_TIMEOUT(output.frames() >= 2, kWait);

    // Screen chain: capture, puller, converter.
    KaloNode *capture = screenNode(1);
    QVERIFY(s.add(capture));
    QVERIFY(s.append(pullerNode(50)));
    KaloNode *screenLast = converterNode("YUV420P", 0, 0);
    QVERIFY(s.append(screenLast));

    // To the screen: the camera stops, the output hears only the screen.
    QCOMPARE(KaloSceneConnectNodes(s.scene, out, screenLast), KALO_OK);
    // Event 0 sets a source running and event 1 stops it. The output is relinked before either is
    // raised.
    QCOMPARE(KaloNodeRaiseEvent(capture, 0, 0), KALO_OK);
    QCOMPARE(KaloNodeRaiseEvent(camera, 1, 0), KALO_OK);
    // Taken after the stop has returned. The preview must not get even one more picture, which the
    // exact comparison below relies on.
    const int previewAtSwitch = preview.frames();
    // Used as an index too: the frames from here on arrived after the switch and must all be blue.
    const int outputAtSwitch = output.frames();
    QTRY_VERIFY_WITH_TIMEOUT(output.frames() >= outputAtSwitch + 5, kWait);
    QCOMPARE(preview.frames(), previewAtSwitch);
    auto frames = output.items(KALO_AV_KIND_DATA);
    for (int i = outputAtSwitch; i < frames.size(); ++i)
        QVERIFY2(
            closeColour(frames[i].centre, 0x0000ff, 12), qPrintable(hexColour(frames[i].centre)));

    // And back.
    QCOMPARE(KaloSceneConnectNodes(s.scene, out, previewNode), KALO_OK);
    QCOMPARE(KaloNodeRaiseEvent(camera, 0, 0), KALO_OK);
    QCOMPARE(KaloNodeRaiseEvent(capture, 1, 0), KALO_OK);
    const int outputAtReturn = output.frames();
    QTRY_VERIFY_WITH_TIMEOUT(output.frames() >= outputAtReturn + 5, kWait);
    // The preview hangs on the same camera, so it must have come to life again together with the
    // output.
    QVERIFY(preview.frames() > previewAtSwitch);
    frames = output.items(KALO_AV_KIND_DATA);
    for (int i = outputAtReturn; i < frames.size(); ++i)
        QVERIFY2(
            closeColour(frames[i].centre, 0xff0000, 12), qPrintable(hexColour(frames[i].centre)));

    QCOMPARE(KaloNodeRaiseEvent(camera, 2, 0), KALO_ERROR_ARGUMENT);
    QCOMPARE(KaloNodeRelease(out), KALO_OK);
}

// Runs a camera chain and a microphone chain in one scene. While one is silenced, the other serves
// as the clock: its growing count shows that time has passed in which the silenced one could have
// sent something.
void tst_KaloGraph::muteAndPause()
{
    QCOMPARE(KaloAVSetDevices("camera:green;microphone:440"), KALO_OK);
    TestMonitor video, audio;
    Scene s;
    KaloNode *camera = KaloAVCameraCreate(nullptr, "YUV420P", 64, 48, 30);
    QVERIFY(s.add(camera));
    QVERIFY(s.append(monitorNode(video)));
    KaloNode *microphone = KaloAVAudioInCreate("default", 48000, 1, 480);
    QVERIFY(s.add(microphone));
    QVERIFY(s.append(monitorNode(audio)));
    QTRY_VERIFY_WITH_TIMEOUT(video.frames() >= 2 && audio.frames() >= 2, kWait);

    // Camera mute: one event, no pictures until unmuted, then pictures with a gap in the count.
    const uint8_t on = 1, off = 0;
    // The mute value is a single byte. The event is checked without waiting, so it must have
    // reached the monitor by the time the call returns.
    QCOMPARE(KaloNodeSetProperty(camera, "mute", &on, 1), KALO_OK);
    QCOMPARE(video.events(), QVector<int>({ KALO_AV_EVENT_PAUSED }));
    const auto lastBefore = video.items(KALO_AV_KIND_DATA).last().value;
    const int videoMuted = video.frames();
    int audioNow = audio.frames();
    // A block is 480 samples at 48000 Hz, or 10 ms. In 150 ms a camera at 30 fps would have sent
    // about four pictures.
    QTRY_VERIFY_WITH_TIMEOUT(audio.frames() >= audioNow + 15, kWait); // 150 ms of audio
    QCOMPARE(video.frames(), videoMuted);
    // Muting what is already muted succeeds but sends no second event.
    QCOMPARE(KaloNodeSetProperty(camera, "mute", &on, 1), KALO_OK);
    QCOMPARE(video.events().size(), 1);
    QCOMPARE(KaloNodeSetProperty(camera, "mute", &on, 4), KALO_ERROR_ARGUMENT);
    QCOMPARE(KaloNodeSetProperty(camera, "mute", &off, 1), KALO_OK);
    QCOMPARE(video.events(), QVector<int>({ KALO_AV_EVENT_PAUSED, KALO_AV_EVENT_RESUMED }));
    QTRY_VERIFY_WITH_TIMEOUT(video.frames() > videoMuted, kWait);
    // The old frame count is the index of the first picture after the unmute. The camera's count
    // ran on while it was muted, so this picture does not carry the next number.
    QVERIFY(video.items(KALO_AV_KIND_DATA)[videoMuted].value > lastBefore + 1);

    // Pausing the microphone (the program's audio mute) works the same way.
    QCOMPARE(KaloNodePause(microphone), KALO_OK);
    QCOMPARE(audio.events(), QVector<int>({ KALO_AV_EVENT_PAUSED }));
    const int audioPaused = audio.frames();
    int videoNow = video.frames();
    // Four pictures at 30 fps take more than 100 ms, time enough for some ten audio blocks.
    QTRY_VERIFY_WITH_TIMEOUT(video.frames() >= videoNow + 4, kWait);
    QCOMPARE(audio.frames(), audioPaused);
    QCOMPARE(KaloNodeUnpause(microphone), KALO_OK);
    QCOMPARE(audio.events(), QVector<int>({ KALO_AV_EVENT_PAUSED, KALO_AV_EVENT_RESUMED }));
    QTRY_VERIFY_WITH_TIMEOUT(audio.frames() > audioPaused, kWait);

    // Stopped audio devices: the microphone is silent without an event, the camera goes on.
    QCOMPARE(KaloAVAudioDeviceStop(), KALO_OK);
    audioNow = audio.frames();
    videoNow = video.frames();
    QTRY_VERIFY_WITH_TIMEOUT(video.frames() >= videoNow + 4, kWait);
    QVERIFY(audio.frames() <= audioNow + 1); // one block may have been under way
    QCOMPARE(KaloAVAudioDeviceStart(), KALO_OK);
    QTRY_VERIFY_WITH_TIMEOUT(audio.frames() > audioNow, kWait);
    // Still the two events from pausing and unpausing: stopping and starting the devices added
    // none.
    QCOMPARE(audio.events().size(), 2);
}

// Opens the second of two microphones by its identifier and checks format, block size, timestamps,
// level, pitch and the joins between blocks.
void tst_KaloGraph::microphoneFrames()
{
    QCOMPARE(KaloAVSetDevices("microphone:Low 300;microphone:High 1200@0.25"), KALO_OK);
    TestMonitor monitor;
    {
        Scene s;
        QVERIFY(s.add(KaloAVAudioInCreate("PortAudio:High 1200@0.251", 48000, 2, 960)));
        QVERIFY(s.append(monitorNode(monitor)));
        QTRY_VERIFY_WITH_TIMEOUT(monitor.frames() >= 4, kWait);
    }
    const auto items = monitor.items();
    QCOMPARE(items.first().kind, int(KALO_AV_KIND_FORMAT));
    QCOMPARE(items.first().width, 48000); // the test monitor keeps rate and channels there
    QCOMPARE(items.first().height, 2);
    const auto frames = monitor.items(KALO_AV_KIND_DATA);
    for (int i = 0; i < frames.size(); ++i) {
        const auto &f = frames[i];
        // The block size counts samples per channel, so a stereo block holds 1920 values, left and
        // right in turn.
        QCOMPARE(f.samples.size(), size_t(960 * 2));
        // 960 samples at 48000 Hz last 20 ms, so block n starts at n * 20000 us.
        QCOMPARE(f.timestampUs, int64_t(f.value) * 20000);
        // A quarter of full scale: 0.25 * 32767 = 8191.75.
        QVERIFY(std::abs(f.level - 8192) <= 2);
        std::vector<int16_t> left;
        for (size_t k = 0; k < f.samples.size(); k += 2) {
            QCOMPARE(f.samples[k], f.samples[k + 1]);
            left.push_back(f.samples[k]);
        }
        const double tone = kalo::toneFrequency(left.data(), left.size(), 48000);
        // The margin is one per cent. A block holds 24 periods of the 1200 Hz tone.
        QVERIFY2(std::abs(tone - 1200) < 12, qPrintable(QString::number(tone)));
        if (i > 0) {
            QCOMPARE(f.value, frames[i - 1].value + 1);
            // Blocks join without a step: the sample after the last one of the previous block
            // continues the sine.
            const double step = 2 * M_PI * 1200 / 48000;
            // The block number times 960 is the index of its first sample since the start. A
            // period is 40 samples, so a block holds whole periods and the expected value lies at
            // a zero crossing, up to floating-point error.
            const double expected = 0.25 * 32767 * std::sin(double(f.value) * 960 * step);
            QVERIFY(std::abs(f.samples[0] - expected) <= 1.5);
        }
    }

    // The identifier must match in full: this shortened one finds no device. Three channels or an
    // empty block are refused as well.
    QVERIFY(!KaloAVAudioInCreate("PortAudio:High 1200", 48000, 1, 960));
    QCOMPARE(KaloGetLastError(), KALO_ERROR_NOT_FOUND);
    QVERIFY(!KaloAVAudioInCreate("default", 48000, 3, 960));
    QCOMPARE(KaloGetLastError(), KALO_ERROR_ARGUMENT);
    QVERIFY(!KaloAVAudioInCreate("default", 48000, 1, 0));
}

// Pushes packets by hand, without a device or a thread of its own, so the results can be checked
// straight after each call with no waiting.
void tst_KaloGraph::plainSource()
{
    TestMonitor monitor;
    Scene s;
    KaloNode *source = KaloAVSourceCreate();
    QVERIFY(source);
    KaloAVFormat *format = videoFormat("YUV420P", 64, 48);
    QCOMPARE(KaloAVSourceSetFormat(source, format), KALO_OK);
    KaloAVFormatDestroy(format);
    QVERIFY(s.add(source));
    QVERIFY(s.append(converterNode("RGB32", 0, 0)));
    QVERIFY(s.append(monitorNode(monitor)));

    // A push passes through on the caller's thread: seen when the call returns.
    KaloAVPacket *packet = KaloAVPacketCreateVideo(64, 48);
    fillColour(packet, 0xffffff00);
    // The format reaches the monitor ahead of this first packet, although it was set before the
    // other nodes were linked.
    QCOMPARE(KaloAVSourcePushPacket(source, packet), KALO_OK);
    QCOMPARE(monitor.frames(), 1);
    QCOMPARE(monitor.items().first().kind, int(KALO_AV_KIND_FORMAT));
    QVERIFY2(closeColour(monitor.items(KALO_AV_KIND_DATA).first().centre, 0xffff00, 6),
        qPrintable(hexColour(monitor.items(KALO_AV_KIND_DATA).first().centre)));
    // The caller's reference stays good after the push.
    QCOMPARE(KaloAVSourcePushPacket(source, packet), KALO_OK);
    QCOMPARE(monitor.frames(), 2);
    KaloAVPacketRelease(packet);

    KaloAVPacket *audio = KaloAVPacketCreateAudio(48000, 1, 960);
    // The source was given a video format, so an audio packet is refused.
    QCOMPARE(KaloAVSourcePushPacket(source, audio), KALO_ERROR_ARGUMENT);
    KaloAVPacketRelease(audio);

    QCOMPARE(KaloNodePause(source), KALO_OK);
    packet = KaloAVPacketCreateVideo(64, 48);
    // Pushing into a paused source is not an error: the packet is dropped, and the monitor's count
    // stays at 2.
    QCOMPARE(KaloAVSourcePushPacket(source, packet), KALO_OK);
    KaloAVPacketRelease(packet);
    QCOMPARE(monitor.frames(), 2);
    QCOMPARE(monitor.events(), QVector<int>({ KALO_AV_EVENT_PAUSED }));

    QCOMPARE(KaloAVSourcePushPacket(nullptr, packet), KALO_ERROR_ARGUMENT);
    KaloNode *crop = cropNode(8, 8);
    QCOMPARE(KaloAVSourcePushPacket(crop, packet), KALO_ERROR_ARGUMENT); // not a source
    KaloNodeRelease(crop);
}

void tst_KaloGraph::nodeCreation_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("property"); // name=value (int), or empty
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("error"); // 0: created

    QTest::newRow("puller") << "Puller"
                            << "period=100" << 0 << 0;
    QTest::newRow("puller without period") << "Puller"
                                           << "" << 0 << int(KALO_ERROR_ARGUMENT);
    QTest::newRow("puller period 0") << "Puller"
                                     << "period=0" << 0 << int(KALO_ERROR_ARGUMENT);
    QTest::newRow("flags") << "Puller"
                           << "period=100" << 1 << int(KALO_ERROR_ARGUMENT);
    QTest::newRow("crop without height") << "Crop"
                                         << "width=100" << 0 << int(KALO_ERROR_ARGUMENT);
    QTest::newRow("converter without format") << "VideoConverter"
                                              << "" << 0 << int(KALO_ERROR_ARGUMENT);
    QTest::newRow("resizer without bound") << "VideoResizer"
                                           << "" << 0 << int(KALO_ERROR_ARGUMENT);
    QTest::newRow("monitor without callback") << "PacketMonitor"
                                              << "" << 0 << int(KALO_ERROR_ARGUMENT);
    QTest::newRow("first screen") << "ScreenCapture"
                                  << "screenID=1" << 0 << 0;
    QTest::newRow("no second screen") << "ScreenCapture"
                                      << "screenID=2" << 0 << int(KALO_ERROR_NOT_FOUND);
    // Screens are numbered from 1, so 0 is reported as not found and not as a bad argument.
    QTest::newRow("screen 0") << "ScreenCapture"
                              << "screenID=0" << 0 << int(KALO_ERROR_NOT_FOUND);
    QTest::newRow("no windows here") << "ScreenCapture"
                                     << "windowID=5" << 0 << int(KALO_ERROR_NOT_FOUND);
    QTest::newRow("unknown type") << "Mixer"
                                  << "" << 0 << int(KALO_ERROR_NOT_FOUND);
}

// Builds the property list from the row's text and expects either a node or exactly the error
// named there.
void tst_KaloGraph::nodeCreation()
{
    QFETCH(QString, type);
    QFETCH(QString, property);
    QFETCH(int, flags);
    QFETCH(int, error);
    // Exactly one screen exists, which the rows for screens 0, 1 and 2 depend on.
    QCOMPARE(KaloAVSetDevices("screen:one"), KALO_OK);
    // The list stores bare pointers to this array and to the value below, so both must live until
    // the node has been created.
    const QByteArray name = property.section('=', 0, 0).toLatin1();
    int value = property.section('=', 1).toInt();
    std::vector<const void *> list;
    if (!property.isEmpty())
        list.insert(list.end(), { name.constData(), &value });
    // The closing null pair is needed in each case. For a row without a property it is the whole
    // list.
    list.insert(list.end(), { nullptr, nullptr });
    KaloNode *node = KaloNodeCreate(type.toLatin1().constData(), flags, list.data());
    QCOMPARE(node != nullptr, error == 0);
    if (node)
        QCOMPARE(KaloNodeRelease(node), KALO_OK);
    else
        QCOMPARE(KaloGetLastError(), error);
}

// Checks which links and moves a scene accepts, and with which error it refuses the others. The
// scene functions are called directly, without the Scene helpers, so the test keeps its handles
// and a removed node stays alive to be put elsewhere.
void tst_KaloGraph::sceneLinks()
{
    Scene one, two;
    KaloNode *a = cropNode(8, 8), *b = cropNode(8, 8), *c = cropNode(8, 8);
    QCOMPARE(KaloSceneAddNode(one.scene, a), KALO_OK);
    QCOMPARE(KaloSceneAppendNode(one.scene, b, 0), KALO_OK); // a → b
    // This would feed a from b, which a already feeds. The next line tries the shortest loop, a
    // node feeding itself.
    QCOMPARE(KaloSceneConnectNodes(one.scene, a, b), KALO_ERROR_ARGUMENT); // a loop
    QCOMPARE(KaloSceneConnectNodes(one.scene, a, a), KALO_ERROR_ARGUMENT);
    QCOMPARE(KaloSceneAddNode(one.scene, a), KALO_ERROR_STATE);
    QCOMPARE(KaloSceneAddNode(two.scene, a), KALO_ERROR_STATE);
    QCOMPARE(KaloSceneAddNode(two.scene, c), KALO_OK);
    QCOMPARE(KaloSceneConnectNodes(one.scene, c, a), KALO_ERROR_STATE); // c is in another scene
    QCOMPARE(KaloSceneConnectNodes(two.scene, c, a), KALO_ERROR_NOT_FOUND); // a is not in two
    QCOMPARE(KaloSceneRemoveNode(two.scene, a), KALO_ERROR_NOT_FOUND);
    // The node is also in another scene, which alone would give a state error. The unknown flag is
    // reported first.
    QCOMPARE(KaloSceneAppendNode(one.scene, c, 1), KALO_ERROR_ARGUMENT);
    // Removed, a node can go to another scene.
    QCOMPARE(KaloSceneRemoveNode(one.scene, b), KALO_OK);
    QCOMPARE(KaloSceneAppendNode(two.scene, b, 0), KALO_OK); // c → b
    QCOMPARE(KaloSceneRemoveNode(two.scene, b), KALO_OK);
    QCOMPARE(KaloSceneRemoveNode(two.scene, b), KALO_ERROR_NOT_FOUND);
    // Nodes a and c are still in their scenes here. Releasing the handles is allowed all the same,
    // and the scenes are destroyed afterwards.
    for (KaloNode *node : { a, b, c })
        QCOMPARE(KaloNodeRelease(node), KALO_OK);
    QCOMPARE(KaloSceneDestroy(nullptr), KALO_ERROR_ARGUMENT);
}

void tst_KaloGraph::removeDuringPass()
{
    // A monitor's callback removes the node after it while a packet is on its way there: the
    // node lives until the pass is over (checked by the sanitizers), and gets nothing later.
    TestMonitor first, second;
    Scene s;
    KaloNode *source = KaloAVSourceCreate();
    QVERIFY(s.add(source));
    QVERIFY(s.append(monitorNode(first)));
    KaloNode *last = monitorNode(second);
    QVERIFY(s.append(last));
    // Also the guard that makes the callback remove the node once: the second push must not try it
    // again.
    int removed = -1;
    // Set after the chain is built and before the first push. The callback runs inside the push,
    // on this thread, so a plain int is enough for the result.
    first.onItem = [&](const MonitorItem &item) {
        if (item.kind == KALO_AV_KIND_DATA && removed < 0)
            removed = KaloSceneRemoveNode(s.scene, last);
    };
    KaloAVPacket *packet = KaloAVPacketCreateVideo(16, 16);
    QCOMPARE(KaloAVSourcePushPacket(source, packet), KALO_OK);
    QCOMPARE(removed, int(KALO_OK));
    QCOMPARE(KaloAVSourcePushPacket(source, packet), KALO_OK);
    KaloAVPacketRelease(packet);
    QCOMPARE(first.frames(), 2);
    // Whether the packet under way still arrives is left open, so 0 and 1 are both accepted. A
    // count of 2 would mean that the removed node was still being fed.
    QVERIFY(second.frames() <= 1);
}

void tst_KaloGraph::destroyFromCallbackRefused()
{
    QCOMPARE(KaloAVSetDevices("camera:white"), KALO_OK);
    TestMonitor monitor;
    // Written in the callback, which the camera drives, and read by the test's thread, hence
    // atomic. It is declared before the scene so that it outlives the last callback.
    std::atomic<int> result { -1 };
    Scene s;
    // Installed before the camera is added, so no item can arrive while the function is being
    // assigned. The refused call leaves the scene whole, and the Scene destructor destroys it
    // later.
    monitor.onItem = [&](const MonitorItem &) { result = KaloSceneDestroy(s.scene); };
    QVERIFY(s.add(KaloAVCameraCreate(nullptr, "I420", 16, 16, 30)));
    QVERIFY(s.append(monitorNode(monitor)));
    QTRY_COMPARE_WITH_TIMEOUT(result.load(), int(KALO_ERROR_STATE), kWait);
}

// A node that is only connected, and not added, stays with whoever created it: it survives the
// scene that fed it, with its handle and its settings, and can then be fed by another.
void tst_KaloGraph::outsideNodeOutlivesScene()
{
    TestMonitor monitor;
    KaloNode *out = monitorNode(monitor);
    KaloNode *source = KaloAVSourceCreate();
    {
        Scene s;
        QVERIFY(s.add(source));
        // Connecting does not use up the handle, while add() has just given up the one for the
        // source, which goes with the scene.
        QCOMPARE(KaloSceneConnectNodes(s.scene, out, source), KALO_OK);
        KaloAVPacket *packet = KaloAVPacketCreateVideo(16, 16);
        QCOMPARE(KaloAVSourcePushPacket(source, packet), KALO_OK);
        KaloAVPacketRelease(packet);
        QCOMPARE(monitor.frames(), 1);
    }
    // The program's handle is still good, the node outside any scene: it can be paused, and
    // fed again from another scene.
    QCOMPARE(KaloNodePause(out), KALO_OK);
    int width = 4;
    // The call reaches a live node, which answers that it has no such property.
    QCOMPARE(KaloNodeSetProperty(out, "width", &width, sizeof width), KALO_ERROR_NOT_FOUND);
    Scene again;
    KaloNode *second = KaloAVSourceCreate();
    QVERIFY(again.add(second));
    QCOMPARE(KaloSceneConnectNodes(again.scene, out, second), KALO_OK);
    KaloAVPacket *packet = KaloAVPacketCreateVideo(16, 16);
    QCOMPARE(KaloAVSourcePushPacket(second, packet), KALO_OK);
    // The pause was set while the node was in no scene, and it still holds after linking to the
    // new source.
    QCOMPARE(monitor.frames(), 1); // paused
    QCOMPARE(KaloNodeUnpause(out), KALO_OK);
    // The packet that was dropped during the pause is not delivered later, so this push brings the
    // count to 2 and not 3.
    QCOMPARE(KaloAVSourcePushPacket(second, packet), KALO_OK);
    QCOMPARE(monitor.frames(), 2);
    KaloAVPacketRelease(packet);
    QCOMPARE(KaloNodeRelease(out), KALO_OK);
}

// Runs the tests under a core application without a GUI, so no display is needed.
QTEST_GUILESS_MAIN(tst_KaloGraph)
#include "tst_KaloGraph.moc"
