// The video tiles and the tile registry: painting under the offscreen platform, the surface's
// format rules, and the registry driven through a call window with real tiles.
#include "FakeCallWindow.h"
#include "RecordingCallHost.h"
#include "calls/CallbackManager.h"
#include "calls/KaloVideoSurface.h"
#include "calls/KaloVideoWindow.h"
#include "platform/kalo/KaloMedia.h"
#include "support/EventLoopWait.h"
#include "support/TimeScale.h"

#include <QPointer>
#include <QThread>
#include <QVideoSurfaceFormat>
#include <QtTest/QtTest>

#include <atomic>

namespace {

// The image is RGB32, and QVideoFrame takes its pixel format from the image, so these frames match
// the surfaces started with tileFormat(). An ARGB32 image would give a frame those surfaces
// refuse.
QVideoFrame solidFrame(const QSize &size, QRgb colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return QVideoFrame(image);
}

// Left half one colour, right half another.
QVideoFrame splitFrame(const QSize &size, QRgb left, QRgb right)
{
    QImage image(size, QImage::Format_RGB32);
    // The whole image takes the right colour first, then the loop overwrites the left half. At 360
    // wide, columns 0 to 179 end up left and 180 to 359 right.
    image.fill(right);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width() / 2; ++x)
            image.setPixel(x, y, left);
    return QVideoFrame(image);
}

// Polls for up to five seconds, scaled for slow machines. Use it where the result depends on
// posted work, since a plain check straight after the call could look before that work has run.
bool wait(const std::function<bool()> &condition)
{
    return tovratest::waitUntil(condition, tovratest::scaledMs(5000));
}

} // namespace

// Qt Test runs each private slot as a test, with init() and cleanup() around every one, and a slot
// ending in _data supplies the rows for its namesake. CallbackManager is used through static
// calls, so its tiles, buffers, hold states and sharer outlive a test. Whatever a new test leaves
// there has to be undone in cleanup(), or the next test starts with it.
class tst_KaloVideoWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void paintsTheFrameInTheCentredTarget();
    void mirroredTilePaintsFlipped();
    void rotationKeepsTheSign_data();
    void rotationKeepsTheSign();
    void startRefusesFormatsWithoutImage_data();
    void startRefusesFormatsWithoutImage();
    void presentOfAnotherPixelFormatStopsTheSurface();
    void userIdLooksUpTheDisplayName();

    void createdTileRegistersWithABlackBuffer();
    void holdStateReachesTilesThatRegisterLater();
    void holdStateRecordRules();
    void removeAllRemoteTilesKeepsTheLocalOnes_data();
    void removeAllRemoteTilesKeepsTheLocalOnes();
    void removeVideoTileEmptiesTheBuffer();
    void previewAndLargeViewFollowTheStreamId();
    void activeSpeakerAndSharerReachTheRoot();
    void destroyedWindowLeavesTheRegistry();
    void registersFromAnotherThread();
    void destroyWhileFramesArrive();

private:
    // Created before the call window and released after it, so the host is there for as long as
    // the window and its tiles are.
    std::unique_ptr<RecordingCallHost> m_host;
    std::unique_ptr<FakeCallWindow> m_callWindow;
};

void tst_KaloVideoWindow::init()
{
    m_host = std::make_unique<RecordingCallHost>();
    m_callWindow = std::make_unique<FakeCallWindow>();
}

// Empties the static registry between tests. The window goes first, then the remote tiles are
// removed without notifying a window, and the host goes last, after the remaining posted work has
// run.
void tst_KaloVideoWindow::cleanup()
{
    m_callWindow.reset();
    CallbackManager::removeAllRemoteVideoTiles(false);
    CallbackManager::setScreenSharer(QString());
    // keys() returns a list of its own, so removing hold states inside the loop does not disturb
    // the iteration.
    const QStringList held = CallbackManager::holdStates().keys();
    for (const QString &userId : held)
        CallbackManager::removeUserHoldState(userId);
    // Work queued by the test or by the removals above runs now, while the host still exists, and
    // does not spill into the next test.
    tovratest::processPosted();
    m_host.reset();
}

void tst_KaloVideoWindow::paintsTheFrameInTheCentredTarget()
{
    KaloVideoWindow *tile = m_callWindow->makeTile(QString());
    tile->setSize(QSizeF(720, 360));
    QVERIFY(tile->videoSurface()->start(CallbackManager::tileFormat()));
    QVERIFY(tile->videoSurface()->present(solidFrame(QSize(360, 360), qRgb(255, 0, 0))));

    const QImage shot = m_callWindow->grab(tile);
    QVERIFY(!shot.isNull());
    // The 360 x 360 format in a 720 x 360 item: the largest centred square, x 180 to 540.
    QCOMPARE(QColor(shot.pixel(360, 180)), QColor(255, 0, 0));
    // This point lies 20 pixels inside the left and top edges of the square, so it shows that the
    // picture fills the full height and starts where expected. The centre pixel alone would also
    // pass with a smaller picture.
    QCOMPARE(QColor(shot.pixel(200, 20)), QColor(255, 0, 0));
    // x 90 and x 630 are the middles of the two side bars, 0 to 180 and 540 to 720. The test only
    // asks that they are not red and leaves the bar colour open.
    QVERIFY(QColor(shot.pixel(90, 180)) != QColor(255, 0, 0));
    QVERIFY(QColor(shot.pixel(630, 180)) != QColor(255, 0, 0));
}

void tst_KaloVideoWindow::mirroredTilePaintsFlipped()
{
    KaloVideoWindow *tile = m_callWindow->makeTile(QString());
    QSignalSpy mirroredChanged(tile, &KaloVideoWindow::mirroredChanged);
    // No size is set in this test. Starting the surface gives the tile the format's 360 x 360 as
    // its implicit size, which is why x 60 falls in the left half and x 300 in the right.
    QVERIFY(tile->videoSurface()->start(CallbackManager::tileFormat()));
    QVERIFY(tile->videoSurface()->present(
        splitFrame(QSize(360, 360), qRgb(255, 0, 0), qRgb(0, 0, 255))));

    QImage shot = m_callWindow->grab(tile);
    QCOMPARE(QColor(shot.pixel(60, 180)), QColor(255, 0, 0));
    QCOMPARE(QColor(shot.pixel(300, 180)), QColor(0, 0, 255));

    // No new frame is presented before the second grab, so mirroring has to act when the frame
    // already held is painted, not when a frame arrives.
    tile->setMirrored(true);
    shot = m_callWindow->grab(tile);
    QCOMPARE(QColor(shot.pixel(60, 180)), QColor(0, 0, 255));
    QCOMPARE(QColor(shot.pixel(300, 180)), QColor(255, 0, 0));

    // Announced also when the value stays.
    tile->setMirrored(true);
    QCOMPARE(mirroredChanged.count(), 2);
}

// The stored angle is the remainder after division by 360 with the sign of the input kept: 450
// gives 90 and -450 gives -90. Wrapping into 0 to 359 instead would turn -90 into 270 and fail two
// rows.
void tst_KaloVideoWindow::rotationKeepsTheSign_data()
{
    QTest::addColumn<int>("angle");
    QTest::addColumn<int>("stored");
    QTest::newRow("450") << 450 << 90;
    QTest::newRow("-90") << -90 << -90;
    QTest::newRow("-450") << -450 << -90;
    QTest::newRow("720") << 720 << 0;
    QTest::newRow("359") << 359 << 359;
}

void tst_KaloVideoWindow::rotationKeepsTheSign()
{
    QFETCH(int, angle);
    QFETCH(int, stored);
    KaloVideoWindow *tile = m_callWindow->makeTile(QString());
    tile->sourceOrientationChanged(angle, QStringLiteral("camera"));
    QCOMPARE(tile->videoSurface()->rotation(), stored);
}

// The two rows fail for different reasons. YUV420P has a proper size but no matching QImage
// format, while the second row has a usable pixel format but a width of 0, which makes the size
// empty.
void tst_KaloVideoWindow::startRefusesFormatsWithoutImage_data()
{
    QTest::addColumn<QVideoSurfaceFormat>("format");
    QTest::newRow("YUV420P has no image format")
        << QVideoSurfaceFormat(QSize(360, 360), QVideoFrame::Format_YUV420P);
    QTest::newRow("empty size") << QVideoSurfaceFormat(QSize(0, 360), QVideoFrame::Format_RGB32);
}

void tst_KaloVideoWindow::startRefusesFormatsWithoutImage()
{
    QFETCH(QVideoSurfaceFormat, format);
    KaloVideoWindow *tile = m_callWindow->makeTile(QString());
    QSignalSpy implicitWidth(tile, &QQuickItem::implicitWidthChanged);
    QVERIFY(!tile->videoSurface()->start(format));
    QVERIFY(!tile->videoSurface()->isActive());

    // A refused start must not spoil the surface: a valid format is accepted right afterwards, and
    // the tile's implicit size follows that format's frame size.
    QVERIFY(tile->videoSurface()->start(CallbackManager::tileFormat()));
    QCOMPARE(tile->implicitWidth(), 360.0);
    QCOMPARE(tile->implicitHeight(), 360.0);
}

void tst_KaloVideoWindow::presentOfAnotherPixelFormatStopsTheSurface()
{
    KaloVideoWindow *tile = m_callWindow->makeTile(QString());
    KaloVideoSurface *surface = tile->videoSurface();
    QVERIFY(surface->start(CallbackManager::tileFormat()));
    // The size matches the started format and only the pixel format differs, so the refusal below
    // can't be put down to the size.
    QImage argb(QSize(360, 360), QImage::Format_ARGB32);
    argb.fill(Qt::red);
    // A mismatched frame does more than fail: present() returns false, sets IncorrectFormatError
    // and leaves the surface inactive, so later frames need a new start().
    QVERIFY(!surface->present(QVideoFrame(argb)));
    QCOMPARE(surface->error(), QAbstractVideoSurface::IncorrectFormatError);
    QVERIFY(!surface->isActive());
    // The next start makes it usable again.
    QVERIFY(surface->start(CallbackManager::tileFormat()));
    QVERIFY(surface->present(solidFrame(QSize(360, 360), qRgb(0, 255, 0))));
}

void tst_KaloVideoWindow::userIdLooksUpTheDisplayName()
{
    // The host has to know the users before setUserId() is called, because the tile's name is
    // expected to be right as soon as that call returns.
    m_host->addUser({ QStringLiteral("id-1"), QStringLiteral("alice"), QStringLiteral("Alice A") });
    m_host->addUser({ QStringLiteral("id-2"), QStringLiteral("bob"), QString() });
    KaloVideoWindow *tile = m_callWindow->makeTile(QString());
    QSignalSpy nameChanged(tile, &KaloVideoWindow::nameChanged);

    tile->setUserId(QStringLiteral("alice"));
    QCOMPARE(tile->name(), QStringLiteral("Alice A"));
    // A user the call does not know shows no name, never the earlier person's.
    tile->setUserId(QStringLiteral("carol"));
    QCOMPARE(tile->name(), QString());
    tile->setUserId(QStringLiteral("alice"));
    QCOMPARE(tile->name(), QStringLiteral("Alice A"));
    // A user without a display name gets none: no fall-back to the user name.
    tile->setUserId(QStringLiteral("bob"));
    QCOMPARE(tile->name(), QString());
    // One signal for each of the four setUserId() calls. Carol and bob both end with an empty
    // name, and those changes are announced like the others.
    QCOMPARE(nameChanged.count(), 4);
}

void tst_KaloVideoWindow::createdTileRegistersWithABlackBuffer()
{
    CallbackManager::createCallTile(QStringLiteral("alice"));
    // There are two stages to wait for: the call window is asked to create the tile, and the new
    // tile then registers itself under the user id.
    QVERIFY(m_callWindow->waitForCall(QStringLiteral("createCallTile alice")));
    QVERIFY(wait([] { return CallbackManager::tiles().contains(QStringLiteral("alice")); }));

    KaloVideoWindow *tile = CallbackManager::tiles().value(QStringLiteral("alice"));
    QVERIFY(tile->videoSurface()->isActive());
    QCOMPARE(tile->videoSurface()->surfaceFormat().frameSize(), QSize(360, 360));
    // The registry keeps a frame buffer per user id beside the tile's surface. It starts as a
    // valid 360 x 360 RGB32 frame, black at the centre, before any picture has come.
    QVideoFrame buffer = CallbackManager::frameBuffers().value(QStringLiteral("alice"));
    QCOMPARE(buffer.size(), QSize(360, 360));
    QCOMPARE(buffer.pixelFormat(), QVideoFrame::Format_RGB32);
    QCOMPARE(QColor(buffer.image().pixel(180, 180)), QColor(Qt::black));
}

void tst_KaloVideoWindow::holdStateReachesTilesThatRegisterLater()
{
    // Bob has no tile yet, so setUserOnHold() finds nothing to change and logs this message. The
    // expectation has to be set before the call, and the test fails if the message never comes.
    QTest::ignoreMessage(QtDebugMsg,
        QRegularExpression("^CallbackManager::setUserOnHold - video tile for userid bob is not "
                           "available$"));
    CallbackManager::setUserOnHold(QStringLiteral("bob"), true);

    // The hold is recorded before the tile exists, so the tile must pick it up while registering,
    // with no further setUserOnHold() call.
    CallbackManager::addUserHoldState(QStringLiteral("bob"), true);
    CallbackManager::createCallTile(QStringLiteral("bob"));
    QVERIFY(wait([] {
        KaloVideoWindow *tile = CallbackManager::tiles().value(QStringLiteral("bob"));
        return tile && tile->onHold();
    }));

    // From the signalling client's thread later on.
    QThread *thread
        = QThread::create([] { CallbackManager::setUserOnHold(QStringLiteral("bob"), false); });
    thread->start();
    // The thread must have finished before it is deleted, as destroying a running QThread aborts
    // the program.
    QVERIFY(thread->wait(tovratest::scaledMs(5000)));
    delete thread;
    QVERIFY(wait([] { return !CallbackManager::tiles().value(QStringLiteral("bob"))->onHold(); }));
}

// Adding and updating are kept apart. Adding writes only when the user has no entry, so true
// followed by an added false stays true. Updating changes an existing entry and creates none, so
// dave stays unknown.
void tst_KaloVideoWindow::holdStateRecordRules()
{
    CallbackManager::addUserHoldState(QStringLiteral("carol"), true);
    CallbackManager::addUserHoldState(QStringLiteral("carol"), false);
    QCOMPARE(CallbackManager::holdStates().value(QStringLiteral("carol")), true);
    CallbackManager::updateUserHoldState(QStringLiteral("carol"), false);
    QCOMPARE(CallbackManager::holdStates().value(QStringLiteral("carol")), false);

    CallbackManager::updateUserHoldState(QStringLiteral("dave"), true);
    QVERIFY(!CallbackManager::holdStates().contains(QStringLiteral("dave")));
    CallbackManager::removeUserHoldState(QStringLiteral("carol"));
    QVERIFY(!CallbackManager::holdStates().contains(QStringLiteral("carol")));
}

void tst_KaloVideoWindow::removeAllRemoteTilesKeepsTheLocalOnes_data()
{
    QTest::addColumn<bool>("notifyUi");
    QTest::newRow("telling the call window") << true;
    QTest::newRow("silently") << false;
}

void tst_KaloVideoWindow::removeAllRemoteTilesKeepsTheLocalOnes()
{
    QFETCH(bool, notifyUi);
    m_callWindow->makeTile(CallbackManager::kPreviewUserId);
    m_callWindow->makeTile(CallbackManager::kOtherCallUserBadgeId);
    CallbackManager::createCallTile(QStringLiteral("alice"));
    CallbackManager::createCallTile(QStringLiteral("bob"));
    // Two local tiles, the preview and the other call's badge, plus alice and bob. Waiting for all
    // four matters, since a remote tile registering after the removal would survive it.
    QVERIFY(wait([] { return CallbackManager::tiles().size() == 4; }));
    CallbackManager::setUserInfoForStreamId(QStringLiteral("abcde"), QStringLiteral("alice"));

    // The return value counts the removed remote tiles only, so it is 2 out of 4. Their buffers
    // and the stream mapping to alice go with them.
    QCOMPARE(CallbackManager::removeAllRemoteVideoTiles(notifyUi), 2);
    const QStringList left = CallbackManager::tiles().keys();
    QCOMPARE(left,
        QStringList({ CallbackManager::kOtherCallUserBadgeId, CallbackManager::kPreviewUserId }));
    const auto buffers = CallbackManager::frameBuffers();
    QVERIFY(buffers.contains(CallbackManager::kPreviewUserId));
    QVERIFY(!buffers.contains(QStringLiteral("alice")));
    QVERIFY(!buffers.contains(QStringLiteral("bob")));
    QCOMPARE(CallbackManager::userIdForStream(QStringLiteral("abcde")), QString());

    // A marker queued after the removal: everything queued before it has arrived with it.
    CallbackManager::createCallTile(QStringLiteral("marker"));
    QVERIFY(m_callWindow->waitForCall(QStringLiteral("createCallTile marker")));
    tovratest::processPosted();
    const QStringList calls = m_callWindow->calls();
    // Comparing with notifyUi covers both rows: with true the window must have been told, with
    // false it must not have been.
    QCOMPARE(calls.contains(QStringLiteral("removeCallItem alice")), notifyUi);
    QCOMPARE(calls.contains(QStringLiteral("removeCallItem bob")), notifyUi);
    QVERIFY(!calls.contains(QStringLiteral("removeCallItem :preview")));
}

void tst_KaloVideoWindow::removeVideoTileEmptiesTheBuffer()
{
    CallbackManager::createCallTile(QStringLiteral("alice"));
    QVERIFY(wait([] { return CallbackManager::tiles().contains(QStringLiteral("alice")); }));
    // A QPointer turns null when its object is destroyed, so the test can watch for the tile's end
    // without touching freed memory.
    QPointer<KaloVideoWindow> tile = CallbackManager::tiles().value(QStringLiteral("alice"));

    CallbackManager::removeVideoTile(QStringLiteral("alice"));
    QVERIFY(!CallbackManager::tiles().contains(QStringLiteral("alice")));
    // Removing a single tile keeps the buffer entry and puts an invalid frame in it, unlike
    // removeAllRemoteVideoTiles(), which drops the entry. Test isValid() on the buffer, not just
    // its presence.
    QVERIFY(CallbackManager::frameBuffers().contains(QStringLiteral("alice")));
    QVERIFY(!CallbackManager::frameBuffers().value(QStringLiteral("alice")).isValid());
    QVERIFY(m_callWindow->waitForCall(QStringLiteral("removeCallItem alice")));
    // The tile leaves the registry at once but may be destroyed later, so its end is waited for.
    QVERIFY(wait([&] { return tile.isNull(); }));

    // Unknown ids change nothing.
    CallbackManager::removeVideoTile(QStringLiteral("nobody"));
    QVERIFY(!CallbackManager::frameBuffers().contains(QStringLiteral("nobody")));
}

void tst_KaloVideoWindow::previewAndLargeViewFollowTheStreamId()
{
    QObject *surface = nullptr;
    QVideoFrame *frame = nullptr;
    CallbackManager::previewVideoSurface(&surface, &frame);
    if (!CallbackManager::previewWindow()) {
        QVERIFY(!surface);
        QVERIFY(!frame);
    }

    // The user id is empty here: the stream id alone makes a tile the preview.
    KaloVideoWindow *first = m_callWindow->makeTile(QString(), CallbackManager::kPreviewStreamId);
    QCOMPARE(CallbackManager::previewWindow(), first);
    KaloVideoWindow *second = m_callWindow->makeTile(QString(), CallbackManager::kPreviewStreamId);
    // The tile registered last takes over as preview although the first one still exists.
    QCOMPARE(CallbackManager::previewWindow(), second);

    // Hands out the surface and a pointer to the registry's own frame. The caller borrows both and
    // deletes neither.
    CallbackManager::previewVideoSurface(&surface, &frame);
    QCOMPARE(surface, second->videoSurface());
    QVERIFY(frame);
    QCOMPARE(frame->size(), QSize(360, 360));
    // Started and shown black, by posted work.
    QVERIFY(wait([&] { return second->videoSurface()->currentFrame().isValid(); }));
    QCOMPARE(second->videoSurface()->surfaceFormat().frameSize(), QSize(360, 360));

    KaloVideoWindow *large
        = m_callWindow->makeTile(QString(), CallbackManager::kActiveSpeakerStreamId);
    CallbackManager::activeVideoSurface(&surface, &frame);
    QCOMPARE(surface, large->videoSurface());
    QVERIFY(frame);
    QVERIFY(wait([&] { return large->videoSurface()->isActive(); }));
    // No shared screen has changed it in this process: the size it has at load.
    QCOMPARE(large->videoSurface()->surfaceFormat().frameSize(), QSize(1920, 1200));
    QCOMPARE(frame->size(), QSize(1920, 1200));
}

void tst_KaloVideoWindow::activeSpeakerAndSharerReachTheRoot()
{
    // An empty id stands for the local user: the log says "myself", while the window receives the
    // empty string, hence the trailing space in the call expected below.
    QTest::ignoreMessage(QtDebugMsg, "VV_UI_USER_ACTIVE_SPEAKER: userId: myself");
    CallbackManager::setActiveSpeaker(QString());
    QVERIFY(m_callWindow->waitForCall(QStringLiteral("setActiveSpeaker ")));
    CallbackManager::setActiveSpeaker(QStringLiteral("alice"));
    QVERIFY(m_callWindow->waitForCall(QStringLiteral("setActiveSpeaker alice")));

    CallbackManager::setScreenSharer(QStringLiteral("bob"));
    // The sharer can be read back as soon as the setter returns, whereas the window hears of it
    // later and has to be waited for.
    QCOMPARE(CallbackManager::screenSharer(), QStringLiteral("bob"));
    QVERIFY(m_callWindow->waitForCall(QStringLiteral("setScreenSharer bob")));
    CallbackManager::setScreenSharer(QString());
    QCOMPARE(CallbackManager::screenSharer(), QString());
}

void tst_KaloVideoWindow::destroyedWindowLeavesTheRegistry()
{
    CallbackManager::createCallTile(QStringLiteral("alice"));
    QVERIFY(wait([] { return CallbackManager::tiles().contains(QStringLiteral("alice")); }));
    KaloVideoWindow *preview = m_callWindow->makeTile(QString(), CallbackManager::kPreviewStreamId);
    KaloVideoWindow *large
        = m_callWindow->makeTile(QString(), CallbackManager::kActiveSpeakerStreamId);

    delete CallbackManager::tiles().value(QStringLiteral("alice"));
    delete preview;
    delete large;
    // Checked without waiting: a deleted tile must be gone from the registry by the time delete
    // returns, for user tiles as well as for the preview and the large view.
    QVERIFY(!CallbackManager::tiles().contains(QStringLiteral("alice")));
    QVERIFY(!CallbackManager::previewWindow());
    QVERIFY(!CallbackManager::activeWindow());

    // Nothing reaches a destroyed tile: hold and removal find no tile.
    QTest::ignoreMessage(QtDebugMsg,
        QRegularExpression("setUserOnHold - video tile for userid alice is not available$"));
    CallbackManager::setUserOnHold(QStringLiteral("alice"), true);
    CallbackManager::removeVideoTile(QStringLiteral("alice"));
    QObject *surface = nullptr;
    QVideoFrame *frame = nullptr;
    CallbackManager::previewVideoSurface(&surface, &frame);
    QVERIFY(!surface);
}

void tst_KaloVideoWindow::registersFromAnotherThread()
{
    KaloVideoWindow *tile = m_callWindow->makeTile(QString());
    QThread *thread = QThread::create(
        [tile] { CallbackManager::registerVideoWindow(tile, QStringLiteral("carol")); });
    thread->start();
    // The GUI thread blocks here without running its event loop, so registerVideoWindow() must
    // return without depending on work posted to that thread.
    QVERIFY(thread->wait(tovratest::scaledMs(5000)));
    delete thread;

    // The entry is there as soon as the registering thread has ended, before any posted work has
    // run. Only starting the surface is left for later.
    QCOMPARE(CallbackManager::tiles().value(QStringLiteral("carol")), tile);
    // The surface is started on the GUI thread, by posted work.
    QVERIFY(wait([tile] { return tile->videoSurface()->isActive(); }));
    QCOMPARE(tile->videoSurface()->thread(), QThread::currentThread());
}

void tst_KaloVideoWindow::destroyWhileFramesArrive()
{
    const QString key = QStringLiteral("fghij");
    CallbackManager::createCallTile(QStringLiteral("dave"));
    QVERIFY(wait([] { return CallbackManager::tiles().contains(QStringLiteral("dave")); }));
    QPointer<KaloVideoWindow> tile = CallbackManager::tiles().value(QStringLiteral("dave"));
    // Stream events carry only the stream key, so this mapping is what leads frames for the key to
    // dave's tile.
    CallbackManager::setUserInfoForStreamId(key, QStringLiteral("dave"));

    const QByteArray keyText = key.toUtf8();
    KaloAVFormat *format = nullptr;
    {
        const int32_t type = 1, width = 64, height = 48;
        // The list holds name and value pairs and ends with a null pair. Numbers are passed by
        // address, strings as they are.
        const void *properties[] = { "type", &type, "subtype", "RGB32", "width", &width, "height",
            &height, nullptr, nullptr };
        format = KaloAVFormatCreate(properties);
    }
    QVERIFY(format);
    // The format travels through the same callback as the frames, cast to a packet pointer, and
    // the last argument tells the two apart. It is sent before the thread starts, so it precedes
    // every frame.
    CallbackManager::onVideoStreamEvent(keyText.constData(),
        reinterpret_cast<KaloAVPacket *>(format), nullptr, KALO_AV_KIND_FORMAT);

    std::atomic<bool> stop { false };
    std::atomic<int> sent { 0 };
    // The lambda holds stop, sent and keyText by reference, so the thread has to be joined before
    // this function's locals go away.
    QThread *library = QThread::create([&] {
        while (!stop.load()) {
            KaloAVPacket *packet = kalo::newVideoPacket(64, 48, KALO_PIXELS_RGB32);
            CallbackManager::onVideoStreamEvent(
                keyText.constData(), packet, nullptr, KALO_AV_KIND_DATA);
            // The loop owns each packet it makes and drops its reference once the callback has
            // returned.
            KaloAVPacketRelease(packet);
            sent.fetch_add(1);
        }
    });
    library->start();
    // The tile starts with a black 360 x 360 frame, so a current frame of 64 x 48 proves that the
    // stream's pictures are reaching it before it is destroyed.
    QVERIFY(
        wait([&] { return tile && tile->videoSurface()->currentFrame().size() == QSize(64, 48); }));

    // The tile is deleted while the other thread is still delivering, without pausing it, so that
    // destruction and delivery can overlap.
    delete tile.data();
    // Read after the delete, so the 50 further frames are counted from a point where the tile is
    // gone. With 120 sent by then, the wait ends at 171 or more.
    const int atDestruction = sent.load();
    QVERIFY(!CallbackManager::tiles().contains(QStringLiteral("dave")));
    // Frames go on arriving after the tile is gone, and what was queued for it is dropped.
    QVERIFY(wait([&] { return sent.load() > atDestruction + 50; }));
    tovratest::processPosted();
    // The thread is told to stop, joined and deleted before the format is destroyed, so no
    // delivery is running when the format goes.
    stop.store(true);
    QVERIFY(library->wait(tovratest::scaledMs(5000)));
    delete library;
    KaloAVFormatDestroy(format);
}

// These tests paint and grab Quick items, so they need a GUI application and not a guiless main.
// The moc include after it is needed because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(tst_KaloVideoWindow)
#include "tst_KaloVideoWindow.moc"
