// Call media encryption: a frame sealed for one stream opens only on the receiving side of that
// stream, under the same call key and counter, and unchanged; participant names use a key of
// their own; one manager is shared by the conferencing layer's threads.

#include "TovraCoreTestSupport.h"

#include <QtTest/QtTest>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// The library's free function wants the address of the handle so that it can clear it. Here that
// address is the deleter's own parameter, so only this copy is cleared. unique_ptr does not call
// the deleter for a null pointer.
struct ManagerFree
{
    void operator()(TovraStreamCryptoManager *manager) const
    {
        tovraStreamCryptoManagerFree(&manager);
    }
};
using Manager = std::unique_ptr<TovraStreamCryptoManager, ManagerFree>;

Manager newManager()
{
    return Manager(tovraStreamCryptoManagerInit());
}

// The argument 1 is the one kind of key that generatedKeys() finds accepted, and it yields 32
// bytes.
QByteArray newCallKey()
{
    return takeBytes(tovraStreamCryptoGenKey(1));
}

// The zero-length key the call client hands over for a keyless call: present, but empty.
CF<CFDataRef> emptyData()
{
    return CF<CFDataRef>(CFDataCreate(nullptr, nullptr, 0));
}

// An empty callKey is passed on as zero-length data, not as null. A test that wants a null key has
// to call the library itself, as encodeRefused() does.
void addStream(TovraStreamCryptoManager *manager, const QString &stream, const QByteArray &callKey,
    int direction)
{
    CF<CFDataRef> key = callKey.isEmpty() ? emptyData() : cfData(callKey);
    tovraStreamCryptoManagerAddStream(manager, cfString(stream).get(), key.get(), direction);
}

// A refusal shows up as an empty array, so callers check isEmpty(). The temporary CF objects live
// until the end of the statement and so outlast the call.
QByteArray encode(TovraStreamCryptoManager *manager, const QByteArray &data, const QString &stream,
    uint32_t value, int reserved = 0)
{
    return takeBytes(tovraStreamCryptoManagerEncode(
        manager, cfData(data).get(), cfString(stream).get(), value, reserved));
}

// The counterpart of encode(). The value must be the one the frame was sealed with, and a refusal
// is again an empty array.
QByteArray decode(TovraStreamCryptoManager *manager, const QByteArray &data, const QString &stream,
    uint32_t value, int reserved = 0)
{
    return takeBytes(tovraStreamCryptoManagerDecode(
        manager, cfData(data).get(), cfString(stream).get(), value, reserved));
}

// Fills the frame with a repeatable pattern, i * 7 + 3 cut to one byte: 3, 10, 17 and so on, with
// index 36 giving 255 and index 37 wrapping to 6. As 7 is odd, the pattern repeats only after 256
// bytes, so shifted or swapped data is noticed.
QByteArray frame(int size)
{
    QByteArray out(size, '\0');
    for (int i = 0; i < size; ++i)
        out[i] = char(i * 7 + 3);
    return out;
}

} // namespace

class tst_TovraCoreStreamCrypto : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_liveAtStart = liveValues(); }
    // The tests hold their managers and CF objects in local owners, which are gone by now, so the
    // reading has to match the one from init().
    void cleanup() { QCOMPARE(liveValues(), m_liveAtStart); }
    void generatedKeys();
    void roundTrip_data();
    void roundTrip();
    void decodeFails_data();
    void decodeFails();
    void encodeRefused();
    void reregisteredStream();
    void replayWindow();
    void contactData();
    void contactDataFails_data();
    void contactDataFails();
    void freeClearsHandle();
    void sharedAcrossThreads();

private:
    LiveValues m_liveAtStart;
};

// Two keys in a row must differ, and the kinds 0 and 2 on either side of the accepted 1 yield no
// key.
void tst_TovraCoreStreamCrypto::generatedKeys()
{
    const QByteArray first = newCallKey();
    QCOMPARE(first.size(), 32);
    QVERIFY(first != newCallKey());
    QVERIFY(!tovraStreamCryptoGenKey(2));
    QVERIFY(!tovraStreamCryptoGenKey(0));
}

// The sizes run from one byte to 262144, including a frame exactly as long as the overhead, and
// the counter values include both ends of the 32-bit range.
void tst_TovraCoreStreamCrypto::roundTrip_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<uint>("value");
    QTest::newRow("one byte") << 1 << 0u;
    QTest::newRow("overhead sized") << 29 << 1u;
    QTest::newRow("audio frame") << 160 << 0xffffffffu;
    QTest::newRow("video keyframe") << 256 * 1024 << 12345u;
}

void tst_TovraCoreStreamCrypto::roundTrip()
{
    QFETCH(int, size);
    QFETCH(uint, value);
    const QByteArray callKey = newCallKey();
    Manager sender = newManager();
    Manager receiver = newManager();
    // The same stream name and call key go to both managers, with opposite directions: the sender
    // seals on its own stream and the receiver opens it as a remote one.
    addStream(sender.get(), "ab1c2", callKey, TOVRA_STREAM_OWN);
    addStream(receiver.get(), "ab1c2", callKey, TOVRA_STREAM_REMOTE);

    const QByteArray plain = frame(size);
    const QByteArray sealed = encode(sender.get(), plain, "ab1c2", value);
    // Sealing adds a fixed 29 bytes whatever the size, so the 160-byte frame becomes 189.
    QCOMPARE(sealed.size(), size + TOVRA_STREAM_OVERHEAD);
    // Shorter frames are left out because a single byte may well turn up in the sealed data by
    // chance, while a run of 16 practically cannot.
    if (size >= 16)
        QVERIFY(!sealed.contains(plain.left(16)));
    QCOMPARE(decode(receiver.get(), sealed, "ab1c2", value), plain);
    // A fresh IV each time: the same frame never seals to the same bytes.
    QVERIFY(encode(sender.get(), plain, "ab1c2", value) != sealed);
}

// Each value stands for one departure from a frame that would open. The first six change the
// sealed bytes, and the others change the arguments, the receiver's registration or the manager
// that decodes.
enum class Fault {
    ChangedHeader,
    ChangedIv,
    ChangedTag,
    ChangedPayload,
    Truncated,
    Extended,
    OtherValue,
    OtherStream,
    OtherCallKey,
    EmptyReceiverKey,
    OwnStream,
    UnknownStream,
    Reserved
};
// Lets the enum travel through the QVariant storage behind the test's data column and QFETCH.
Q_DECLARE_METATYPE(Fault)

void tst_TovraCoreStreamCrypto::decodeFails_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::newRow("changed cipher id") << Fault::ChangedHeader;
    QTest::newRow("changed IV byte") << Fault::ChangedIv;
    QTest::newRow("changed tag byte") << Fault::ChangedTag;
    QTest::newRow("changed payload byte") << Fault::ChangedPayload;
    QTest::newRow("cut short") << Fault::Truncated;
    QTest::newRow("byte appended") << Fault::Extended;
    QTest::newRow("other descriptor value (replay)") << Fault::OtherValue;
    QTest::newRow("other stream key (misroute)") << Fault::OtherStream;
    QTest::newRow("other call key") << Fault::OtherCallKey;
    QTest::newRow("keyless receiver") << Fault::EmptyReceiverKey;
    QTest::newRow("decode on own stream") << Fault::OwnStream;
    QTest::newRow("unregistered stream") << Fault::UnknownStream;
    QTest::newRow("reserved argument set") << Fault::Reserved;
}

// Sets up a sender and a receiver that match, applies the one fault of the row and expects nothing
// back. That the unharmed setup does open is shown by roundTrip().
void tst_TovraCoreStreamCrypto::decodeFails()
{
    QFETCH(Fault, fault);
    const QByteArray callKey = newCallKey();
    Manager sender = newManager();
    Manager receiver = newManager();
    addStream(sender.get(), "vid01", callKey, TOVRA_STREAM_OWN);
    const QByteArray plain = frame(300);
    QByteArray sealed = encode(sender.get(), plain, "vid01", 7);
    // 300 bytes plus 29 of overhead. The overhead stands in front, so the offsets 0, 5 and 20 used
    // below fall into it, while the last byte belongs to the payload.
    QCOMPARE(sealed.size(), 329);

    QString stream = "vid01";
    uint32_t value = 7;
    int reserved = 0;
    // The receiver decodes unless the own-stream case switches to the sender.
    TovraStreamCryptoManager *decoder = receiver.get();
    addStream(receiver.get(), "vid01", callKey, TOVRA_STREAM_REMOTE);
    // Same call key, another remote stream: what a misrouted frame meets.
    addStream(receiver.get(), "aud02", callKey, TOVRA_STREAM_REMOTE);
    switch (fault) {
    case Fault::ChangedHeader:
        sealed[0] = char(sealed[0] ^ 1);
        break;
    case Fault::ChangedIv:
        sealed[5] = char(sealed[5] ^ 0x80);
        break;
    case Fault::ChangedTag:
        sealed[20] = char(sealed[20] ^ 1);
        break;
    case Fault::ChangedPayload:
        sealed[sealed.size() - 1] = char(sealed[sealed.size() - 1] ^ 1);
        break;
    case Fault::Truncated:
        sealed.chop(1);
        break;
    case Fault::Extended:
        sealed.append('\0');
        break;
    case Fault::OtherValue:
        // The receiver has not seen 8 yet, so the replay window has no reason to refuse it. The
        // frame fails because it was sealed for 7.
        value = 8;
        break;
    case Fault::OtherStream:
        // This stream is registered with the same call key and direction, so only the stream's
        // name can make the difference.
        stream = "aud02";
        break;
    case Fault::OtherCallKey:
        // Adding the stream again replaces the matching key set up above, so the frame meets the
        // wrong one.
        addStream(receiver.get(), "vid01", newCallKey(), TOVRA_STREAM_REMOTE);
        break;
    case Fault::EmptyReceiverKey:
        addStream(receiver.get(), "vid01", QByteArray(), TOVRA_STREAM_REMOTE);
        break;
    case Fault::OwnStream:
        // The sender does hold the right key for this stream, but as its own stream, and that
        // direction does not open frames.
        decoder = sender.get();
        break;
    case Fault::UnknownStream:
        stream = "zzz99";
        break;
    case Fault::Reserved:
        reserved = 1;
        break;
    }
    QVERIFY(decode(decoder, sealed, stream, value, reserved).isEmpty());
}

// Puts several unusable streams and one good one into the same manager. The good one is used last,
// which shows that the bad registrations and refused calls did not harm it.
void tst_TovraCoreStreamCrypto::encodeRefused()
{
    const QByteArray callKey = newCallKey();
    Manager manager = newManager();
    addStream(manager.get(), "rem01", callKey, TOVRA_STREAM_REMOTE);
    addStream(manager.get(), "keyls", QByteArray(), TOVRA_STREAM_OWN);
    // Half of a real key: 16 bytes where 32 are needed.
    addStream(manager.get(), "short", callKey.left(16), TOVRA_STREAM_OWN);
    // Called directly because addStream() cannot pass a null key.
    tovraStreamCryptoManagerAddStream(
        manager.get(), cfString("nokey").get(), nullptr, TOVRA_STREAM_OWN);
    // Neither of the two directions. The test only asks that nothing is sealed for such a stream.
    addStream(manager.get(), "dir02", callKey, 2);
    addStream(manager.get(), "own01", callKey, TOVRA_STREAM_OWN);

    const QByteArray plain = frame(40);
    QVERIFY(encode(manager.get(), plain, "rem01", 1).isEmpty());
    QVERIFY(encode(manager.get(), plain, "keyls", 1).isEmpty());
    QVERIFY(encode(manager.get(), plain, "short", 1).isEmpty());
    QVERIFY(encode(manager.get(), plain, "nokey", 1).isEmpty());
    QVERIFY(encode(manager.get(), plain, "dir02", 1).isEmpty());
    QVERIFY(encode(manager.get(), plain, "unknw", 1).isEmpty());
    // From here on the stream is the good one, so the refusals come from the empty frame, the
    // reserved argument and the null manager.
    QVERIFY(encode(manager.get(), QByteArray(), "own01", 1).isEmpty());
    QVERIFY(encode(manager.get(), plain, "own01", 1, 1).isEmpty());
    QVERIFY(!tovraStreamCryptoManagerEncode(
        nullptr, cfData(plain).get(), cfString("own01").get(), 1, 0));
    // 40 bytes plus the overhead of 29.
    QCOMPARE(encode(manager.get(), plain, "own01", 1).size(), 69);
}

// Adding a stream again replaces its key and direction.
void tst_TovraCoreStreamCrypto::reregisteredStream()
{
    const QByteArray oldKey = newCallKey();
    const QByteArray newKey = newCallKey();
    Manager sender = newManager();
    Manager receiver = newManager();
    addStream(sender.get(), "s0001", newKey, TOVRA_STREAM_OWN);
    // Registered first with the wrong key and the wrong direction, so the frame below opens only
    // if the second call replaces both.
    addStream(receiver.get(), "s0001", oldKey, TOVRA_STREAM_OWN);
    addStream(receiver.get(), "s0001", newKey, TOVRA_STREAM_REMOTE);
    const QByteArray plain = frame(50);
    QCOMPARE(decode(receiver.get(), encode(sender.get(), plain, "s0001", 3), "s0001", 3), plain);
    // The earlier right to seal must be gone as well, not kept beside the new direction.
    QVERIFY(encode(receiver.get(), plain, "s0001", 3).isEmpty());
}

// Names are sealed with the call key given on each call, without a registered stream or a counter.
void tst_TovraCoreStreamCrypto::contactData()
{
    const QByteArray callKey = newCallKey();
    Manager sender = newManager();
    Manager receiver = newManager();
    // The "ë" takes two bytes in UTF-8, so the 11 characters make 12 bytes and the sealed name 41.
    // Lengths here are in bytes, not characters.
    const QByteArray name = QStringLiteral("Zoë Example").toUtf8();

    const QByteArray sealed = takeBytes(tovraStreamCryptoManagerEncodeContactData(
        sender.get(), cfData(callKey).get(), cfData(name).get()));
    QCOMPARE(sealed.size(), name.size() + TOVRA_STREAM_OVERHEAD);
    QVERIFY(!sealed.contains(name));
    QCOMPARE(takeBytes(tovraStreamCryptoManagerDecodeContactData(
                 receiver.get(), cfData(callKey).get(), cfData(sealed).get())),
        name);

    // Names and media never share a key, whatever stream key or counter is tried.
    addStream(receiver.get(), "c0ntc", callKey, TOVRA_STREAM_REMOTE);
    QVERIFY(decode(receiver.get(), sealed, "c0ntc", 0).isEmpty());
    addStream(sender.get(), "c0ntc", callKey, TOVRA_STREAM_OWN);
    const QByteArray media = encode(sender.get(), name, "c0ntc", 0);
    QVERIFY(takeBytes(tovraStreamCryptoManagerDecodeContactData(
                          receiver.get(), cfData(callKey).get(), cfData(media).get()))
                .isEmpty());
}

// A flipAt of -1 leaves the sealed bytes alone, so those rows fail through the key only. The short
// key lacks a single byte of the 32.
void tst_TovraCoreStreamCrypto::contactDataFails_data()
{
    QTest::addColumn<QByteArray>("encodeKey");
    QTest::addColumn<QByteArray>("decodeKey");
    QTest::addColumn<int>("flipAt");
    const QByteArray key = newCallKey();
    QTest::newRow("other call key") << key << newCallKey() << -1;
    QTest::newRow("empty key on decode") << key << QByteArray() << -1;
    QTest::newRow("short key on decode") << key << key.left(31) << -1;
    // The name "alice" seals to 5 + 29 = 34 bytes, so index 30 is the second byte of its payload.
    // Index 13 in the next row lies ahead of the payload.
    QTest::newRow("changed byte") << key << key << 30;
    QTest::newRow("changed tag") << key << key << 13;
}

void tst_TovraCoreStreamCrypto::contactDataFails()
{
    QFETCH(QByteArray, encodeKey);
    QFETCH(QByteArray, decodeKey);
    QFETCH(int, flipAt);
    Manager manager = newManager();
    QByteArray sealed = takeBytes(tovraStreamCryptoManagerEncodeContactData(
        manager.get(), cfData(encodeKey).get(), cfData("alice").get()));
    // Sealing has to work first, or the refusal below would prove nothing, and the byte flip needs
    // data to act on.
    QVERIFY(!sealed.isEmpty());
    if (flipAt >= 0)
        sealed[flipAt] = char(sealed[flipAt] ^ 0x40);
    CF<CFDataRef> key = decodeKey.isEmpty() ? emptyData() : cfData(decodeKey);
    QVERIFY(
        !tovraStreamCryptoManagerDecodeContactData(manager.get(), key.get(), cfData(sealed).get()));
    // Nothing is encoded without a usable key either.
    QVERIFY(!tovraStreamCryptoManagerEncodeContactData(
        manager.get(), emptyData().get(), cfData("alice").get()));
}

// Uses a raw pointer because the Manager type hides the cleared handle. After the first free the
// handle must be null, and freeing it again, or passing no handle at all, must do nothing.
void tst_TovraCoreStreamCrypto::freeClearsHandle()
{
    TovraStreamCryptoManager *manager = tovraStreamCryptoManagerInit();
    QVERIFY(manager);
    addStream(manager, "x0001", newCallKey(), TOVRA_STREAM_OWN);
    tovraStreamCryptoManagerFree(&manager);
    QVERIFY(!manager);
    tovraStreamCryptoManagerFree(&manager);
    tovraStreamCryptoManagerFree(nullptr);
}

// One sender and one receiver manager used by eight threads at once, while streams are added.
// Each remote stream opens a counter once, and none older than its window; what a refused frame
// would have said is never decrypted, and the refusals are counted.
void tst_TovraCoreStreamCrypto::replayWindow()
{
    const QByteArray callKey = newCallKey();
    Manager sender = newManager();
    Manager receiver = newManager();
    addStream(sender.get(), "vid01", callKey, TOVRA_STREAM_OWN);
    addStream(receiver.get(), "vid01", callKey, TOVRA_STREAM_REMOTE);
    addStream(sender.get(), "aud02", callKey, TOVRA_STREAM_OWN);
    addStream(receiver.get(), "aud02", callKey, TOVRA_STREAM_REMOTE);
    // Keeps the sealed bytes for each counter, so asking for a counter again presents the very
    // same frame. Sealing anew would give other bytes, because the IV changes.
    QHash<uint32_t, QByteArray> sealed;
    const auto seal = [&](uint32_t value) {
        if (!sealed.contains(value))
            sealed.insert(value,
                encode(sender.get(), frame(60).append(QByteArray::number(value)), "vid01", value));
        return sealed.value(value);
    };
    // Not a mere question: a successful call marks the counter as used in the receiver. The order
    // of the calls below is therefore part of the test.
    const auto opens = [&](uint32_t value) {
        return !decode(receiver.get(), seal(value), "vid01", value).isEmpty();
    };
    const auto replayed = [&] { return tovraStreamCryptoManagerReplayedFrames(receiver.get()); };
    const uint32_t window = TOVRA_STREAM_REPLAY_WINDOW;

    QVERIFY(opens(1));
    QVERIFY(opens(2));
    QVERIFY(!opens(2));
    QVERIFY(!opens(1));
    // The second 2 and the late 1 are counted, while the frames that opened are not.
    QCOMPARE(replayed(), int64_t(2));
    // Out of order within the window: each fresh counter opens once.
    QVERIFY(opens(5));
    QVERIFY(opens(3));
    QVERIFY(opens(4));
    QVERIFY(!opens(3));
    QVERIFY(!opens(5));
    QCOMPARE(replayed(), int64_t(4));
    // Another stream has a window of its own.
    QVERIFY(
        !decode(receiver.get(), encode(sender.get(), frame(20), "aud02", 5), "aud02", 5).isEmpty());

    // A jump forward; a fresh counter at the window's far edge still opens, one past it not.
    QVERIFY(opens(1000));
    QVERIFY(opens(1000 - (window - 1)));
    QVERIFY(!opens(1000 - window));
    QVERIFY(!opens(6));
    QCOMPARE(replayed(), int64_t(6));
    // A slot reused after the window moved on belongs to the new counter.
    QVERIFY(opens(1000 + window - 1));
    // With slots reused every window counters, this one falls on the slot of 1000. It must open
    // although that slot was already marked, and then be refused the second time.
    QVERIFY(opens(1000 + window));
    QVERIFY(!opens(1000 + window));

    // A changed frame is refused as before and uses up no counter: the real one still opens.
    const uint32_t next = 1000 + window + 1;
    // A copy, so the change below leaves the intact frame in the table for the later call.
    QByteArray changed = seal(next);
    changed[changed.size() - 1] = char(changed[changed.size() - 1] ^ 1);
    QVERIFY(decode(receiver.get(), changed, "vid01", next).isEmpty());
    // Still 7, the last one being the repeated 1000 + window. A frame that fails its check is not
    // counted as a replay.
    QCOMPARE(replayed(), int64_t(7));
    QVERIFY(opens(next));

    // Subscribed again under the same key (a reconnection): what was opened stays refused. Under
    // a new call key the stream starts afresh.
    addStream(receiver.get(), "vid01", callKey, TOVRA_STREAM_REMOTE);
    // This counter was opened before the stream was added again, and 1000 is by now behind the
    // window. Both are refused, giving 7 + 2 = 9.
    QVERIFY(!opens(next));
    QVERIFY(!opens(1000));
    QCOMPARE(replayed(), int64_t(9));
    const QByteArray otherKey = newCallKey();
    addStream(sender.get(), "vid01", otherKey, TOVRA_STREAM_OWN);
    addStream(receiver.get(), "vid01", otherKey, TOVRA_STREAM_REMOTE);
    // Calls encode() directly because the table still holds frames sealed under the old key.
    // Counter 1, long used up under that key, opens again here.
    QCOMPARE(
        decode(receiver.get(), encode(sender.get(), frame(30), "vid01", 1), "vid01", 1), frame(30));
    QCOMPARE(tovraStreamCryptoManagerReplayedFrames(nullptr), int64_t(0));
}

void tst_TovraCoreStreamCrypto::sharedAcrossThreads()
{
    const QByteArray callKey = newCallKey();
    Manager sender = newManager();
    Manager receiver = newManager();
    // The threads only count, and the comparisons wait until they have ended. A QCOMPARE inside
    // the lambda would return from the lambda alone and let the test run on.
    std::atomic<int> failures { 0 };
    std::atomic<int> done { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // The number t is captured by value because the loop goes on changing it. The rest is
        // captured by reference, which works because the threads are joined before these locals
        // end.
        threads.emplace_back([&, t] {
            // Pads the number to two digits, so thread 3 uses "th03x". No two threads share a
            // media stream, and each one's counters rise in order, so the replay window refuses
            // none of them.
            const QString stream = QStringLiteral("th%1x").arg(t, 2, 10, QLatin1Char('0'));
            addStream(sender.get(), stream, callKey, TOVRA_STREAM_OWN);
            addStream(receiver.get(), stream, callKey, TOVRA_STREAM_REMOTE);
            for (int i = 0; i < 200; ++i) {
                // Keep registering streams of no concern to the others while they work.
                addStream(receiver.get(), QStringLiteral("n%1-%2").arg(t).arg(i % 10), callKey,
                    TOVRA_STREAM_REMOTE);
                // The length varies with i and the last byte is the thread's number, so a frame
                // mixed up with another thread's would not compare equal.
                const QByteArray plain = frame(100 + i).append(char(t));
                const QByteArray sealed = encode(sender.get(), plain, stream, uint32_t(i));
                if (decode(receiver.get(), sealed, stream, uint32_t(i)) != plain)
                    ++failures;
                ++done;
            }
        });
    }
    // Joining comes before the counters are read and the managers are freed. Destroying a
    // std::thread that is still joinable would end the program.
    for (std::thread &thread : threads)
        thread.join();
    // Eight threads of 200 rounds each. This shows that each loop ran to its end, since no
    // failures alone would also be reported if nothing had run.
    QCOMPARE(done.load(), 1600);
    QCOMPARE(failures.load(), 0);
}

QTEST_GUILESS_MAIN(tst_TovraCoreStreamCrypto)
#include "tst_TovraCoreStreamCrypto.moc"
