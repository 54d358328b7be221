// Stream callbacks and per-stream encryption: packets coded in place with the core library's
// stream crypto, participant names, the layer's stream events, and decoded frames into the tiles.
#include "FakeCallWindow.h"
#include "RecordingCallHost.h"
#include "calls/CallWindowScene.h"
#include "calls/CallbackManager.h"
#include "calls/KaloVideoSurface.h"
#include "calls/KaloVideoWindow.h"
#include "platform/cflite/CFLite.h"
#include "platform/kalo/KaloMedia.h"
#include "support/EventLoopWait.h"
#include "support/TimeScale.h"

#include <QtTest/QtTest>

#include <cstring>
#include <memory>

namespace {

// Makes a fresh random call key. The bytes are copied into the QByteArray before CFRelease gives
// the key object back, so the result does not depend on it.
QByteArray newCallKey()
{
    CFDataRef key = tovraStreamCryptoGenKey(1);
    const QByteArray bytes(
        reinterpret_cast<const char *>(CFDataGetBytePtr(key)), int(CFDataGetLength(key)));
    CFRelease(key);
    return bytes;
}

// Lets a packet be released on every way out of a test, also when a failed QCOMPARE or QVERIFY
// returns early.
struct PacketDeleter
{
    void operator()(KaloAVPacket *packet) const { KaloAVPacketRelease(packet); }
};
using Packet = std::unique_ptr<KaloAVPacket, PacketDeleter>;

// An audio packet of size bytes (16-bit mono) holding bytes.
Packet packetWith(const QByteArray &bytes)
{
    // Two bytes make one sample, so 960 bytes become 480 samples. Sizes have to be even for the
    // packet to hold them all.
    Packet packet(KaloAVPacketCreateAudio(48000, 1, bytes.size() / 2));
    uint8_t *data = nullptr;
    size_t size = 0;
    KaloAVPacketGetBuffer(packet.get(), 0, &data, &size);
    std::memcpy(data, bytes.constData(), size);
    return packet;
}

// Returns a copy, so a test can keep the coded bytes while the packet itself is changed or
// released.
QByteArray bytesOf(KaloAVPacket *packet)
{
    uint8_t *data = nullptr;
    size_t size = 0;
    KaloAVPacketGetBuffer(packet, 0, &data, &size);
    return QByteArray(reinterpret_cast<const char *>(data), int(size));
}

// Bytes run from 1 to 251 and start over: index 250 gives 251, index 251 gives 1 again. None is
// zero, so a zeroed packet can never pass for an untouched one.
QByteArray pattern(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(1 + i % 251);
    return bytes;
}

// An event packet is just its number as four bytes in the machine's own order, which packetWith
// stores as two samples.
Packet eventPacket(int32_t value)
{
    return packetWith(QByteArray(reinterpret_cast<const char *>(&value), 4));
}

struct FormatDeleter
{
    void operator()(KaloAVFormat *format) const { KaloAVFormatDestroy(format); }
};

std::unique_ptr<KaloAVFormat, FormatDeleter> videoFormat(int width, int height)
{
    const int32_t type = 1;
    // Names and values alternate up to the null pair. Numbers go in by address and the subtype as
    // the string itself, so the locals have to live until the create call returns.
    const void *properties[] = { "type", &type, "subtype", "RGB32", "width", &width, "height",
        &height, nullptr, nullptr };
    return std::unique_ptr<KaloAVFormat, FormatDeleter>(KaloAVFormatCreate(properties));
}

// A decoded RGB32 picture of one colour, as a subscription with destColorSpace 8 hands it over.
Packet picture(int width, int height, QRgb colour)
{
    Packet packet(kalo::newVideoPacket(width, height, KALO_PIXELS_RGB32));
    auto *pixels = reinterpret_cast<uint32_t *>(packet->descriptor.planes[0]);
    // Writes the plane as one run of width times height pixels, which relies on rows that follow
    // each other without padding.
    std::fill(pixels, pixels + width * height, uint32_t(colour));
    return packet;
}

// Every message of the Qt debug stream while it exists.
class MessageLog
{
public:
    // While this exists, messages land in the list and are not passed on to the earlier handler,
    // so QTest::ignoreMessage expectations belong outside its lifetime.
    MessageLog()
    {
        s_lines = &m_lines;
        m_previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &text) { *s_lines << text; });
    }
    ~MessageLog()
    {
        // The old handler goes back before the pointer is cleared, so that no message can reach
        // the lambda with a null list.
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
    }
    const QStringList &lines() const { return m_lines; }

private:
    // A message handler is a plain function pointer, so the lambda can capture nothing and finds
    // its list through this static. That allows one log at a time.
    static inline QStringList *s_lines = nullptr;
    QStringList m_lines;
    QtMessageHandler m_previous;
};

bool wait(const std::function<bool()> &condition)
{
    return tovratest::waitUntil(condition, tovratest::scaledMs(5000));
}

const char kStream[] = "abcde";

// A call window root of the test's own, recording the root functions invoked on it.
class RecordingRoot : public QObject
{
    Q_OBJECT
public:
    QStringList calls;
    // Takes a QVariant, as functions written in QML do when called through the meta-object, and
    // records name and argument as one string to compare.
    Q_INVOKABLE void createCallTile(const QVariant &v)
    {
        calls << "createCallTile " + v.toString();
    }
    Q_INVOKABLE void setScreenShareState(const QVariant &v)
    {
        calls << "setScreenShareState " + v.toString();
    }
};

} // namespace

class tst_CallbackManager : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void outgoingPacketsThatCannotBeEncodedAreZeroed_data();
    void outgoingPacketsThatCannotBeEncodedAreZeroed();
    void encodesFromByte29AndDecodesWithTheSameKey();
    void incomingPacketsThatFailAreZeroedSilently_data();
    void incomingPacketsThatFailAreZeroedSilently();
    void contactDataNeedsTheSameKey();
    void activeSpeakerEvents_data();
    void activeSpeakerEvents();
    void videoEventsReachTilesAndRoot();
    void firstPicturesBeforeTheTile();
    void illegalEventsAreLogged();
    void framesFillTheTileBuffer();
    void sharersFramesAlsoFillTheLargeView();
    void framesBeforeTheFormatAreDropped();
    void connectionEndedTellsCallControl();
    void aDestroyedRootLeavesTheRegistry();
    void aFunctionTheRootLacksIsReported();

private:
    // Asks for a tile through the registry and waits until the tile is listed there, because the
    // call window makes it later from the event loop.
    void makeTile(const QString &userId);
    // Queues a marker after whatever the registry has queued on the root, and waits for it.
    bool flushRoot();

    QByteArray m_key;
    std::unique_ptr<RecordingCallHost> m_host;
    std::unique_ptr<FakeCallWindow> m_callWindow;
    // Counts up so that each marker is new; a wait could otherwise be met by the marker of an
    // earlier flush in the same test.
    int m_markers = 0;
};

void tst_CallbackManager::init()
{
    m_key = newCallKey();
    // A key of another length would make every coding test below fail for the wrong reason, so it
    // is caught here.
    QCOMPARE(m_key.size(), 32);
    m_host = std::make_unique<RecordingCallHost>();
    m_callWindow = std::make_unique<FakeCallWindow>();
}

void tst_CallbackManager::cleanup()
{
    // The registry is static and outlives each test, so it is emptied here. The window goes first,
    // then tiles and sharer, then the calls still posted are run while the host is there to
    // receive them; only then does the host go.
    m_callWindow.reset();
    CallbackManager::removeAllRemoteVideoTiles(false);
    CallbackManager::setScreenSharer(QString());
    tovratest::processPosted();
    m_host.reset();
}

void tst_CallbackManager::makeTile(const QString &userId)
{
    CallbackManager::createCallTile(userId);
    QVERIFY(wait([&] { return CallbackManager::tiles().contains(userId); }));
}

// Makes it possible to test that something did not happen. Calls on the root are queued in order,
// so once the marker has arrived, whatever was queued earlier has arrived too.
bool tst_CallbackManager::flushRoot()
{
    const QString marker = QStringLiteral("marker%1").arg(++m_markers);
    CallbackManager::setActiveSpeaker(marker);
    return m_callWindow->waitForCall(QStringLiteral("setActiveSpeaker ") + marker);
}

void tst_CallbackManager::outgoingPacketsThatCannotBeEncodedAreZeroed_data()
{
    QTest::addColumn<bool>("withKey");
    QTest::addColumn<bool>("addStream");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("logLine");
    const QString noKey = QStringLiteral("No key - zeroizing video frame!!!!!!!!!!!!!!!!!!!!!!!!!");
    const QString badKey = QStringLiteral("Couldn't encode. Possibly a bad key.");
    QTest::newRow("no call key") << false << true << 200 << noKey;
    // Too short to encode as well, yet the missing key is what gets reported: that check comes
    // first.
    QTest::newRow("no call key, tiny packet") << false << true << 2 << noKey;
    QTest::newRow("stream never added") << true << false << 200 << badKey;
    // Encoding starts at byte 29, so 28 bytes, indexes 0 to 27, leave nothing to encode. The key
    // and the stream are in order here, but the log line is the same as for a bad key.
    QTest::newRow("nothing past the padding") << true << true << 28 << badKey;
}

void tst_CallbackManager::outgoingPacketsThatCannotBeEncodedAreZeroed()
{
    QFETCH(bool, withKey);
    QFETCH(bool, addStream);
    QFETCH(int, size);
    QFETCH(QString, logLine);
    CallbackManager manager(withKey ? m_key : QByteArray());
    if (addStream)
        manager.addStreamKey(kStream, TOVRA_STREAM_OWN);
    Packet packet = packetWith(pattern(size));

    // Started only after the setup, so the lines come from the encoding call alone.
    MessageLog log;
    manager.encryptVideoFrame(kStream, packet.get());
    // The whole packet must be zero, including the first 29 bytes that encoding would skip, so
    // that no picture data leaves in the clear.
    QCOMPARE(bytesOf(packet.get()), QByteArray(size, '\0'));
    QVERIFY(log.lines().contains(logLine));
}

void tst_CallbackManager::encodesFromByte29AndDecodesWithTheSameKey()
{
    CallbackManager sender(m_key);
    CallbackManager receiver(m_key);
    // The same stream is registered as own on the sending side and as remote on the receiving
    // side; both derive from one call key.
    sender.addStreamKey(kStream, TOVRA_STREAM_OWN);
    receiver.addStreamKey(kStream, TOVRA_STREAM_REMOTE);

    const QByteArray plain = pattern(960);
    Packet packet = packetWith(plain);
    sender.encryptVideoFrame(kStream, packet.get());
    const QByteArray coded = bytesOf(packet.get());
    // Packets are coded in place, so the size cannot grow: 960 bytes in, 960 bytes out.
    QCOMPARE(coded.size(), plain.size());
    QVERIFY(coded != plain);
    // Zeros are what a failed encoding leaves. Differing from the plain bytes would not be enough
    // to show that it worked.
    QVERIFY(coded != QByteArray(plain.size(), '\0'));
    // The media (from byte 29 on) is not visible in the coded packet.
    QVERIFY(!coded.contains(plain.mid(29, 64)));

    Packet incoming = packetWith(coded);
    // Of the 960 bytes, 931 come back, moved to the front. The comparison stops there and says
    // nothing about the 29 bytes left at the end.
    receiver.decryptFrame(kStream, incoming.get());
    // What was encoded is the part from byte 29 on, and it now stands at the head.
    QCOMPARE(bytesOf(incoming.get()).left(plain.size() - 29), plain.mid(29));
}

void tst_CallbackManager::incomingPacketsThatFailAreZeroedSilently_data()
{
    QTest::addColumn<bool>("otherKey");
    QTest::addColumn<QByteArray>("decodeStream");
    QTest::addColumn<int>("flippedByte");
    // The last column is the index of the byte to change, with -1 for none.
    QTest::newRow("another call key") << true << QByteArray(kStream) << -1;
    QTest::newRow("another stream") << false << QByteArray("fghij") << -1;
    // One changed bit in the middle of the coded part has to cost the whole packet, not just the
    // bytes around it.
    QTest::newRow("a flipped byte") << false << QByteArray(kStream) << 500;
}

void tst_CallbackManager::incomingPacketsThatFailAreZeroedSilently()
{
    QFETCH(bool, otherKey);
    QFETCH(QByteArray, decodeStream);
    QFETCH(int, flippedByte);
    CallbackManager sender(m_key);
    CallbackManager receiver(otherKey ? newCallKey() : m_key);
    sender.addStreamKey(kStream, TOVRA_STREAM_OWN);
    receiver.addStreamKey(kStream, TOVRA_STREAM_REMOTE);
    // The second stream is known to the receiver too, so that row fails because the stream's key
    // does not fit and not because the stream is missing.
    receiver.addStreamKey("fghij", TOVRA_STREAM_REMOTE);

    Packet packet = packetWith(pattern(960));
    sender.encryptVideoFrame(kStream, packet.get());
    QByteArray coded = bytesOf(packet.get());
    if (flippedByte >= 0)
        coded[flippedByte] = char(coded[flippedByte] ^ 0x01);

    Packet incoming = packetWith(coded);
    MessageLog log;
    receiver.decryptFrame(decodeStream.constData(), incoming.get());
    QCOMPARE(bytesOf(incoming.get()), QByteArray(960, '\0'));
    // Unlike the sending side, which logs why it zeroed a packet, the receiving side must stay
    // quiet.
    QVERIFY(log.lines().isEmpty());
}

void tst_CallbackManager::contactDataNeedsTheSameKey()
{
    CallbackManager alice(m_key);
    CallbackManager bob(m_key);
    CallbackManager stranger(newCallKey());
    // The name holds a letter of two bytes in UTF-8 and an apostrophe, so it also shows that the
    // bytes come back unchanged.
    const QByteArray name = QByteArrayLiteral("Zoë O'Neill");

    const QByteArray coded = alice.encodeContactData(name);
    QVERIFY(!coded.isEmpty());
    QVERIFY(!coded.contains(name));
    QCOMPARE(bob.decodeContactData(coded), name);
    // A wrong key gives an empty result, not garbage that might be shown as a name.
    QCOMPARE(stranger.decodeContactData(coded), QByteArray());

    // The braces keep this from being read as the declaration of a function.
    CallbackManager keyless { QByteArray() };
    MessageLog log;
    QCOMPARE(keyless.encodeContactData(name), QByteArray());
    QCOMPARE(keyless.decodeContactData(coded), QByteArray());
    // One line from encoding and one from decoding; both give up with an empty result.
    QCOMPARE(log.lines(), QStringList({ QStringLiteral("No key!!"), QStringLiteral("No key!!") }));
}

void tst_CallbackManager::activeSpeakerEvents_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("call");
    // The empty but non-null string expects a call with an empty id, which stands for the local
    // user. The null QString() in the last two rows expects no call at all. Only type 1 together
    // with value 8 counts as an active speaker event.
    QTest::newRow("local user") << QByteArray(":preview") << 1 << 8 << QStringLiteral("");
    QTest::newRow("participant") << QByteArray(kStream) << 1 << 8 << QStringLiteral("erin");
    QTest::newRow("another event") << QByteArray(":preview") << 1 << 7 << QString();
    QTest::newRow("not an event") << QByteArray(":preview") << 0 << 8 << QString();
}

void tst_CallbackManager::activeSpeakerEvents()
{
    QFETCH(QByteArray, stream);
    QFETCH(int, type);
    QFETCH(int, value);
    QFETCH(QString, call);
    CallbackManager::setUserInfoForStreamId(QString::fromLatin1(kStream), QStringLiteral("erin"));
    Packet packet = eventPacket(value);
    CallbackManager::onStreamEvent(stream.constData(), packet.get(), nullptr, type);
    // Two of the rows expect silence, which can only be judged once the queue on the root has run
    // dry.
    QVERIFY(flushRoot());
    // The flush itself arrives as a setActiveSpeaker call, so the lookahead leaves out the
    // markers.
    const QStringList speakers
        = m_callWindow->calls().filter(QRegularExpression("^setActiveSpeaker (?!marker)"));
    // isNull and not isEmpty: the local user's call has an empty id and would otherwise be taken
    // for no call.
    QCOMPARE(speakers,
        call.isNull() ? QStringList()
                      : QStringList({ QStringLiteral("setActiveSpeaker ") + call }));
}

// On a loaded machine a peer's first pictures can come before his tile is made: the tile still
// leaves its avatar once it registers.
void tst_CallbackManager::firstPicturesBeforeTheTile()
{
    const QString key = QString::fromLatin1(kStream);
    CallbackManager::setUserInfoForStreamId(key, QStringLiteral("frank"));
    Packet first = eventPacket(KALO_AV_EVENT_FIRST_FRAME);
    CallbackManager::onVideoStreamEvent(kStream, first.get(), nullptr, KALO_AV_KIND_EVENT);
    // The event has nobody to go to yet and does not create a tile; the registry has to remember
    // it until one registers.
    QVERIFY(!CallbackManager::tiles().contains(QStringLiteral("frank")));

    makeTile(QStringLiteral("frank"));
    KaloVideoWindow *tile = CallbackManager::tiles().value(QStringLiteral("frank"));
    // No further event is sent after the tile is made, so both the stream id and the hidden avatar
    // must come from what was remembered.
    QVERIFY(wait([&] { return tile->streamId() == key; }));
    QVERIFY(m_callWindow->waitForCall(QStringLiteral("hideAvatar frank")));
}

void tst_CallbackManager::videoEventsReachTilesAndRoot()
{
    const QString key = QString::fromLatin1(kStream);
    makeTile(QStringLiteral("erin"));
    KaloVideoWindow *tile = CallbackManager::tiles().value(QStringLiteral("erin"));
    // Registered under the active speaker's stream id with an empty user id, so its calls are
    // recorded as "hideAvatar " with nothing after the space.
    KaloVideoWindow *large
        = m_callWindow->makeTile(QString(), CallbackManager::kActiveSpeakerStreamId);
    CallbackManager::setUserInfoForStreamId(key, QStringLiteral("erin"));

    auto format = videoFormat(320, 240);
    // For the format kind the packet argument really points to a format, hence the cast; the kind
    // tells the receiver how to read it.
    CallbackManager::onVideoStreamEvent(
        kStream, reinterpret_cast<KaloAVPacket *>(format.get()), nullptr, KALO_AV_KIND_FORMAT);
    QVERIFY(CallbackManager::hasStreamFormat(key));

    const auto event = [](int id) {
        Packet packet = eventPacket(id);
        CallbackManager::onVideoStreamEvent(kStream, packet.get(), nullptr, KALO_AV_KIND_EVENT);
    };
    // The recorded calls pile up over the test, so the second hiding is awaited as a count of 2;
    // waiting for the text alone would be met by the first. Only the exact text counts, so the
    // large view's call is not included.
    const auto shown = [&](int times) {
        return wait([&] {
            return m_callWindow->calls().count(QStringLiteral("hideAvatar erin")) == times;
        });
    };
    // The first pictures take the tile out of its starting avatar.
    event(KALO_AV_EVENT_FIRST_FRAME);
    QVERIFY(wait([&] { return tile->streamId() == key; }));
    QVERIFY(shown(1));

    event(KALO_AV_EVENT_PAUSED);
    QVERIFY(m_callWindow->waitForCall(QStringLiteral("showAvatar erin")));
    event(KALO_AV_EVENT_RESUMED);
    QVERIFY(shown(2));
    // The large view's avatar goes too (its userId is empty).
    QVERIFY(m_callWindow->waitForCall(QStringLiteral("hideAvatar ")));
    Q_UNUSED(large)

    event(KALO_AV_EVENT_STALLED);
    QVERIFY(m_callWindow->waitForCall(QStringLiteral("networkUnstable true")));
    event(KALO_AV_EVENT_CLEAN);
    QVERIFY(m_callWindow->waitForCall(QStringLiteral("networkUnstable false")));

    event(KALO_AV_EVENT_ENDED);
    // No wait: the format is forgotten within the event call itself.
    QVERIFY(!CallbackManager::hasStreamFormat(key));
}

void tst_CallbackManager::illegalEventsAreLogged()
{
    // Six bytes: the 16-bit packets of the layer come in pairs of bytes.
    Packet packet = packetWith(QByteArray(6, '\x08'));
    MessageLog log;
    CallbackManager::onVideoStreamEvent(kStream, packet.get(), nullptr, KALO_AV_KIND_EVENT);
    CallbackManager::onAudioStreamEvent(kStream, packet.get(), nullptr, KALO_AV_KIND_EVENT);
    CallbackManager::onStreamEvent(":preview", packet.get(), nullptr, KALO_AV_KIND_EVENT);
    // Three calls but two lines: an event number has four bytes, and the general stream handler
    // drops one of another size without a word, while the video and audio handlers each log it.
    QCOMPARE(log.lines(),
        QStringList({ QStringLiteral("Error! Illegal video event received"),
            QStringLiteral("Error! Illegal audio event received") }));
}

void tst_CallbackManager::framesFillTheTileBuffer()
{
    const QString key = QString::fromLatin1(kStream);
    makeTile(QStringLiteral("erin"));
    KaloVideoWindow *tile = CallbackManager::tiles().value(QStringLiteral("erin"));
    CallbackManager::setUserInfoForStreamId(key, QStringLiteral("erin"));
    auto format = videoFormat(320, 240);
    CallbackManager::onVideoStreamEvent(
        kStream, reinterpret_cast<KaloAVPacket *>(format.get()), nullptr, KALO_AV_KIND_FORMAT);

    Packet green = picture(320, 240, qRgb(0, 200, 0));
    CallbackManager::onVideoStreamEvent(kStream, green.get(), nullptr, KALO_AV_KIND_DATA);
    QVideoFrame buffer = CallbackManager::frameBuffers().value(QStringLiteral("erin"));
    // The buffer already has the stream's size when the callback returns, while the tile's surface
    // gets the frame later through the event loop and has to be waited for.
    QCOMPARE(buffer.size(), QSize(320, 240));
    QVERIFY(wait([&] { return tile->videoSurface()->currentFrame().size() == QSize(320, 240); }));
    // A pixel close to the bottom left, row 230 of 240, shows that the copy reached the lower rows
    // too.
    QCOMPARE(
        QColor(tile->videoSurface()->currentFrame().image().pixel(10, 230)), QColor(0, 200, 0));

    // The buffer is reused while the size stays.
    QVideoFrame before = CallbackManager::frameBuffers().value(QStringLiteral("erin"));
    Packet red = picture(320, 240, qRgb(200, 0, 0));
    CallbackManager::onVideoStreamEvent(kStream, red.get(), nullptr, KALO_AV_KIND_DATA);
    QVERIFY(wait([&] {
        const QVideoFrame shown = tile->videoSurface()->currentFrame();
        // The frame is tested first, since an invalid one has no image to take a pixel from.
        return shown.isValid() && QColor(shown.image().pixel(300, 5)) == QColor(200, 0, 0);
    }));
    QVERIFY(before.map(QAbstractVideoBuffer::ReadOnly));
    // Read through the handle taken before the red picture came: 200 here, where green had 0,
    // means that the new picture was written into the same memory.
    QCOMPARE(QColor::fromRgb(reinterpret_cast<const QRgb *>(before.bits())[0]).red(), 200);
    before.unmap();

    // And it paints.
    const QImage shot = m_callWindow->grab(tile);
    QCOMPARE(QColor(shot.pixel(180, 180)), QColor(200, 0, 0));
}

void tst_CallbackManager::sharersFramesAlsoFillTheLargeView()
{
    const QString key = QString::fromLatin1(kStream);
    makeTile(QStringLiteral("erin"));
    KaloVideoWindow *tile = CallbackManager::tiles().value(QStringLiteral("erin"));
    KaloVideoWindow *large
        = m_callWindow->makeTile(QString(), CallbackManager::kActiveSpeakerStreamId);
    QObject *surface = nullptr;
    QVideoFrame *activeFrame = nullptr;
    // Hands out a pointer to the registry's own frame for the large view, so what is read through
    // it later follows each new frame.
    CallbackManager::activeVideoSurface(&surface, &activeFrame);
    QVERIFY(activeFrame);
    CallbackManager::setUserInfoForStreamId(key, QStringLiteral("erin"));
    // Being the sharer is what sends erin's frames to the large view as well; the name has to
    // match the one mapped to the stream.
    CallbackManager::setScreenSharer(QStringLiteral("erin"));
    auto format = videoFormat(1280, 720);
    CallbackManager::onVideoStreamEvent(
        kStream, reinterpret_cast<KaloAVPacket *>(format.get()), nullptr, KALO_AV_KIND_FORMAT);

    Packet blue = picture(1280, 720, qRgb(0, 0, 200));
    CallbackManager::onVideoStreamEvent(kStream, blue.get(), nullptr, KALO_AV_KIND_DATA);
    // The large view takes the stream's size first, then shows the frame.
    QCOMPARE(CallbackManager::activeFormat().frameSize(), QSize(1280, 720));
    // Format and frame are set within the callback and can be checked at once; the surface follows
    // through the event loop.
    QCOMPARE(activeFrame->size(), QSize(1280, 720));
    QVERIFY(wait([&] {
        return large->videoSurface()->surfaceFormat().frameSize() == QSize(1280, 720)
            && large->videoSurface()->currentFrame().size() == QSize(1280, 720);
    }));
    // The very last pixel of 1280 by 720, so a copy cut short would show.
    QCOMPARE(
        QColor(large->videoSurface()->currentFrame().image().pixel(1279, 719)), QColor(0, 0, 200));
    // The sharer's own tile gets the frame too.
    QVERIFY(wait([&] { return tile->videoSurface()->currentFrame().size() == QSize(1280, 720); }));

    // Somebody else's frames stay out of the large view.
    CallbackManager::setScreenSharer(QStringLiteral("frank"));
    Packet red = picture(1280, 720, qRgb(200, 0, 0));
    CallbackManager::onVideoStreamEvent(kStream, red.get(), nullptr, KALO_AV_KIND_DATA);
    // The tile turning red shows that the packet went through, and processPosted then runs
    // whatever is still queued for the large view. Without both steps, the blue below could just
    // mean that the red had not arrived yet.
    QVERIFY(wait([&] {
        return QColor(tile->videoSurface()->currentFrame().image().pixel(0, 0))
            == QColor(200, 0, 0);
    }));
    tovratest::processPosted();
    QCOMPARE(QColor(large->videoSurface()->currentFrame().image().pixel(0, 0)), QColor(0, 0, 200));
}

void tst_CallbackManager::framesBeforeTheFormatAreDropped()
{
    makeTile(QStringLiteral("erin"));
    CallbackManager::setUserInfoForStreamId(QString::fromLatin1(kStream), QStringLiteral("erin"));
    Packet green = picture(320, 240, qRgb(0, 200, 0));
    // The stream has a user and the user a tile; only the format is missing, so that alone must be
    // why the picture is dropped.
    CallbackManager::onVideoStreamEvent(kStream, green.get(), nullptr, KALO_AV_KIND_DATA);
    QVideoFrame buffer = CallbackManager::frameBuffers().value(QStringLiteral("erin"));
    // The black square is what the tile got when it registered. The buffer takes the stream's size
    // only once a picture is accepted.
    QCOMPARE(buffer.size(), QSize(360, 360));
    QCOMPARE(QColor(buffer.image().pixel(0, 0)), QColor(Qt::black));

    // A stream nobody was mapped to is dropped as well.
    auto format = videoFormat(320, 240);
    CallbackManager::onVideoStreamEvent(
        "zzzzz", reinterpret_cast<KaloAVPacket *>(format.get()), nullptr, KALO_AV_KIND_FORMAT);
    // Here the format is known but the stream has no user, the reverse of the case above; erin's
    // buffer must not change.
    CallbackManager::onVideoStreamEvent("zzzzz", green.get(), nullptr, KALO_AV_KIND_DATA);
    QCOMPARE(CallbackManager::frameBuffers().value(QStringLiteral("erin")).size(), QSize(360, 360));
}

void tst_CallbackManager::connectionEndedTellsCallControl()
{
    CallbackManager::ConnectionEnded(QStringLiteral("relay went away"));
    // Compares the whole list, so the host must be told exactly once and with the reason text as
    // it was given.
    QCOMPARE(m_host->notices(),
        QStringList({ QStringLiteral("callConnectionEnded true relay went away") }));
}

void tst_CallbackManager::aDestroyedRootLeavesTheRegistry()
{
    // The fake window is taken away first, so that the recording root is the only one that calls
    // could go to.
    m_callWindow.reset();
    auto root = std::make_unique<RecordingRoot>();
    CallbackManager::setCallWindowRoot(root.get());
    CallbackManager::createCallTile(QStringLiteral("bob"));
    // Shows that calls do reach this root, without which the silence after its end would prove
    // nothing.
    QVERIFY(wait([&] { return root->calls == QStringList { "createCallTile bob" }; }));

    // Gone without being unset: nothing reaches it, nor whatever is made where it was.
    root.reset();
    QCOMPARE(CallbackManager::callWindowRoot(), nullptr);
    auto next = std::make_unique<RecordingRoot>();
    CallbackManager::createCallTile(QStringLiteral("carol"));
    CallbackManager::invokeOnCallWindow(CallWindowScene::fn::setScreenShareState, { true });
    // Calls are queued, so a stray one would appear only after the posted events have run.
    tovratest::processPosted();
    QVERIFY2(next->calls.isEmpty(), qPrintable(next->calls.join(QLatin1Char(','))));

    // A root replaced before it goes: its going leaves the new one in place.
    auto other = std::make_unique<RecordingRoot>();
    CallbackManager::setCallWindowRoot(next.get());
    CallbackManager::setCallWindowRoot(other.get());
    next.reset();
    // If the end of the old root simply cleared the registry, this would be null.
    QCOMPARE(CallbackManager::callWindowRoot(), other.get());
    // Unset while the root still exists, so the test leaves no root behind for the cleanup or the
    // next test.
    CallbackManager::setCallWindowRoot(nullptr);
}

void tst_CallbackManager::aFunctionTheRootLacksIsReported()
{
    // The fake window has no screen-share functions; the call is said, not lost in silence.
    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression(QStringLiteral("No such method .*setScreenShareState")));
    QTest::ignoreMessage(QtWarningMsg,
        QRegularExpression(
            QStringLiteral("call window function setScreenShareState with 1 arguments not taken")));
    CallbackManager::invokeOnCallWindow(CallWindowScene::fn::setScreenShareState, { true });
    // Another argument count than the scene's never reaches the root either.
    QTest::ignoreMessage(QtWarningMsg,
        QRegularExpression(
            QStringLiteral("call window function createCallTile with 0 arguments not taken")));
    // The fake window does have this function, but with one argument. The count is compared before
    // the root is called, so only the registry's own warning is expected.
    CallbackManager::invokeOnCallWindow(CallWindowScene::fn::createCallTile, {});
    tovratest::processPosted();
    QVERIFY(m_callWindow->calls().isEmpty());
}

// Tiles are painted and grabbed here, so this needs a full GUI application.
QTEST_MAIN(tst_CallbackManager)
#include "tst_CallbackManager.moc"
