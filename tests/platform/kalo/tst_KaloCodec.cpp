// The codecs: VP8 pictures and Opus tones through a round trip, the keyframe cadence, damaged
// frames, and the framing of microphone blocks into 20 ms frames.

#include "KaloTestMonitor.h"
#include "platform/kalo/KaloCodec.h"

#include <QtTest/QtTest>

#include <cmath>

using namespace kalo;

namespace {

// A picture of one colour with a darker square in the top left quarter, stamped at timestampUs.
KaloAVPacket *picture(int width, int height, uint32_t argb, int64_t timestampUs)
{
    // Row-major ARGB words with alpha forced to opaque, so callers may pass a plain 0xRRGGBB
    // colour.
    std::vector<uint32_t> pixels(size_t(width) * height, 0xff000000u | argb);
    // The integer divisions decide how large the square is: a 33x17 picture gets 8x4 dark pixels,
    // a 2x2 picture gets none because 2 / 4 is 0.
    for (int y = 0; y < height / 4; ++y)
        for (int x = 0; x < width / 4; ++x)
            pixels[size_t(y) * width + x] = 0xff202020u;
    // The caller owns the returned packet and has to hand it to KaloAVPacketRelease.
    KaloAVPacket *packet = KaloAVPacketCreateVideo(width, height);
    KaloAVPacketDescriptor d {};
    KaloAVPacketGetDescriptor(packet, &d);
    // The source stride is in bytes, four per pixel, while the destination strides come from the
    // packet, whose rows may be laid out differently from the pixel vector.
    libyuv::ARGBToI420(reinterpret_cast<const uint8_t *>(pixels.data()), width * 4, d.planes[0],
        d.strides[0], d.planes[1], d.strides[1], d.planes[2], d.strides[2], width, height);
    // The stamp goes into the packet's own descriptor, since d is only a local copy and a change
    // to it would not reach the encoder.
    packet->descriptor.timestampUs = timestampUs;
    return packet;
}

uint32_t centre(KaloAVPacket *packet)
{
    KaloAVPacketDescriptor d {};
    KaloAVPacketGetDescriptor(packet, &d);
    return TestMonitor::centreOf(d);
}

// The outcome of one encode call. A refused picture is stored as empty bytes with keyframe false,
// so tests can tell it from a real frame.
struct Encoded
{
    std::vector<uint8_t> bytes;
    bool keyframe = false;
};

// fps 0: every picture stamped 0, as a source without clock leaves them. fading: the colour
// changes from frame to frame, so that every frame costs bits.
std::vector<Encoded> encodeFrames(VideoEncoder &encoder, int count, int width, int height, int fps,
    const QSet<int> &forced = {}, bool fading = false)
{
    // One entry per picture, refused ones included, so an index in the result is always the frame
    // number that the tests compare against.
    std::vector<Encoded> out;
    for (int i = 0; i < count; ++i) {
        // Fading raises the red byte by 2 per frame and wraps after 64 frames. Red runs from 0x30
        // to 0x30 + 126 = 0xae, so it never overflows its byte.
        const uint32_t colour
            = fading ? 0x3080c0u + uint32_t((i * 2) % 128) * 0x010000u : 0x3080c0u;
        // The stamp is computed from the frame number instead of adding up a rounded step, so
        // truncation does not accumulate: at 30 fps frame 1 is at 33333 us, yet frame 90 is at
        // exactly 3000000 us.
        KaloAVPacket *p = picture(width, height, colour, fps > 0 ? int64_t(i) * 1000000 / fps : 0);
        Encoded e;
        if (!encoder.encode(p, forced.contains(i), e.bytes, e.keyframe))
            out.push_back({});
        else
            out.push_back(e);
        KaloAVPacketRelease(p);
    }
    return out;
}

// One mono frame of a sine, with amplitude as a fraction of full scale. The index offsets the time
// by whole frames, so consecutive frames join without a phase jump; restarting at zero each time
// would put clicks into the tone being measured.
std::vector<int16_t> sineFrame(double frequency, double amplitude, int index)
{
    std::vector<int16_t> out(kAudioFrameSamples);
    for (int i = 0; i < kAudioFrameSamples; ++i) {
        const double t = double(index * kAudioFrameSamples + i) / kAudioSampleRate;
        out[size_t(i)]
            = int16_t(std::lround(amplitude * 32767 * std::sin(2 * M_PI * frequency * t)));
    }
    return out;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot with a matching _data function once per row
// of that table. Every test builds its own encoder and decoder, so no codec state passes from one
// row to the next.
class tst_KaloCodec : public QObject
{
    Q_OBJECT
private slots:
    void videoRoundTrip_data();
    void videoRoundTrip();
    void keyframeCadence_data();
    void keyframeCadence();
    void sizeChangeStartsAgain();
    void damagedVideo_data();
    void damagedVideo();
    void videoRefusals();
    void audioRoundTrip_data();
    void audioRoundTrip();
    void audioRefusals();
    void framer_data();
    void framer();
};

void tst_KaloCodec::videoRoundTrip_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<uint>("colour");
    QTest::newRow("call size, red") << QSize(360, 360) << 0xff0000u;
    QTest::newRow("VGA, green") << QSize(640, 480) << 0x00ff00u;
    QTest::newRow("wide, blue") << QSize(320, 180) << 0x0000ffu;
    QTest::newRow("small, white") << QSize(176, 144) << 0xffffffu;
    // Odd dimensions matter because I420 chroma planes are half size and must round up, here to
    // 17x9, for the last column and row to survive.
    QTest::newRow("odd sizes, grey") << QSize(33, 17) << 0x808080u;
    QTest::newRow("tiny") << QSize(2, 2) << 0xc0c000u;
}

void tst_KaloCodec::videoRoundTrip()
{
    QFETCH(QSize, size);
    QFETCH(uint, colour);
    VideoEncoder encoder;
    encoder.setBitrate(800);
    encoder.setFrameRate(10);
    VideoDecoder decoder;
    // A new decoder has no reference picture, so it starts out waiting for a keyframe.
    QVERIFY(decoder.awaitsKeyframe());
    for (int i = 0; i < 5; ++i) {
        KaloAVPacket *in = picture(size.width(), size.height(), colour, i * 100000);
        std::vector<uint8_t> bytes;
        bool key = false;
        QVERIFY(encoder.encode(in, false, bytes, key));
        // The five pictures span 0.4 s, well inside the 3 s keyframe interval, so only the first
        // may be a keyframe.
        QCOMPARE(key, i == 0);
        QVERIFY(!bytes.empty());
        KaloAVPacket *out = decoder.decode(bytes.data(), bytes.size());
        QVERIFY(out);
        QVERIFY(!decoder.awaitsKeyframe());
        KaloAVPacketDescriptor d {};
        QCOMPARE(KaloAVPacketGetDescriptor(out, &d), KALO_OK);
        QCOMPARE(QSize(d.width, d.height), size);
        // The 2x2 picture has no dark square and too few pixels for a colour check; for it only
        // the size is compared.
        if (size.width() >= 8) {
            // The centre keeps the colour, the dark corner stays dark.
            QVERIFY2(closeColour(centre(out), colour, 20), qPrintable(hexColour(centre(out))));
            // Room for a 2x2 block of ARGB pixels, which is why the conversion below uses a stride
            // of 8 bytes.
            uint32_t corner[4];
            libyuv::I420ToARGB(d.planes[0], d.strides[0], d.planes[1], d.strides[1], d.planes[2],
                d.strides[2], reinterpret_cast<uint8_t *>(corner), 8, 2, 2);
            QVERIFY2(closeColour(corner[0], 0x202020, 24), qPrintable(hexColour(corner[0])));
        }
        KaloAVPacketRelease(out);
        KaloAVPacketRelease(in);
    }
}

void tst_KaloCodec::keyframeCadence_data()
{
    // The forced column lists the frame numbers at which a keyframe is requested; keyframes lists
    // all those expected, the regular ones included.
    QTest::addColumn<int>("fps");
    QTest::addColumn<bool>("stamped");
    QTest::addColumn<int>("frames");
    QTest::addColumn<QList<int>>("forced");
    QTest::addColumn<QList<int>>("keyframes");
    QTest::newRow("every 3 s at 10 fps")
        << 10 << true << 70 << QList<int> {} << QList<int> { 0, 30, 60 };
    QTest::newRow("every 3 s at 30 fps")
        << 30 << true << 100 << QList<int> {} << QList<int> { 0, 90 };
    // The request at 45 restarts the interval, so the next regular keyframe is 45 + 30 = 75 and
    // none comes at 60.
    QTest::newRow("asked for one: 3 s counted from it")
        << 10 << true << 80 << QList<int> { 45 } << QList<int> { 0, 30, 45, 75 };
    // The first frame is a keyframe anyway; asking for it must not produce a second one at frame
    // 1.
    QTest::newRow("asked for the first one")
        << 10 << true << 5 << QList<int> { 0 } << QList<int> { 0 };
    QTest::newRow("asked twice in a row")
        << 10 << true << 10 << QList<int> { 3, 4 } << QList<int> { 0, 3, 4 };
    // Pictures without stamps count at the frame rate the encoder was given.
    QTest::newRow("unstamped at 10 fps")
        << 10 << false << 70 << QList<int> {} << QList<int> { 0, 30, 60 };
    QTest::newRow("unstamped at 30 fps")
        << 30 << false << 100 << QList<int> {} << QList<int> { 0, 90 };
}

void tst_KaloCodec::keyframeCadence()
{
    QFETCH(int, fps);
    QFETCH(bool, stamped);
    QFETCH(int, frames);
    QFETCH(QList<int>, forced);
    QFETCH(QList<int>, keyframes);
    VideoEncoder encoder;
    // Unstamped pictures give the encoder no other clock, so the rate has to be set before the
    // first of them is encoded.
    encoder.setFrameRate(fps);
    const QSet<int> asked(forced.begin(), forced.end());
    // Passing fps 0 leaves every stamp at 0, while the encoder itself still knows the real rate
    // from setFrameRate.
    const auto encoded = encodeFrames(encoder, frames, 96, 96, stamped ? fps : 0, asked, true);
    QList<int> keys;
    VideoDecoder decoder;
    for (int i = 0; i < int(encoded.size()); ++i) {
        QVERIFY(!encoded[size_t(i)].bytes.empty());
        if (encoded[size_t(i)].keyframe)
            keys << i;
        // Every frame decodes in order.
        KaloAVPacket *out
            = decoder.decode(encoded[size_t(i)].bytes.data(), encoded[size_t(i)].bytes.size());
        QVERIFY(out);
        KaloAVPacketRelease(out);
    }
    QCOMPARE(keys, keyframes);
    if (!stamped) {
        // The same stream as from pictures stamped at that rate: rate control saw the same
        // frame durations.
        VideoEncoder reference;
        // Same rate, same requests and same fading pictures: the stamps are the only difference
        // between the two runs, so the output has to match byte for byte.
        reference.setFrameRate(fps);
        const auto expected = encodeFrames(reference, frames, 96, 96, fps, asked, true);
        for (size_t i = 0; i < encoded.size(); ++i)
            QVERIFY2(encoded[i].bytes == expected[i].bytes, qPrintable(QString::number(i)));
    }
}

void tst_KaloCodec::sizeChangeStartsAgain()
{
    VideoEncoder encoder;
    VideoDecoder decoder;
    // Each size comes twice: the first picture of a pair must restart the stream, the second shows
    // that an unchanged size goes on with delta frames.
    const QList<QSize> sizes { QSize(320, 240), QSize(320, 240), QSize(640, 360), QSize(640, 360) };
    for (int i = 0; i < sizes.size(); ++i) {
        KaloAVPacket *in = picture(sizes[i].width(), sizes[i].height(), 0xff00ff, i * 100000);
        std::vector<uint8_t> bytes;
        bool key = false;
        QVERIFY(encoder.encode(in, false, bytes, key));
        QCOMPARE(key, i == 0 || i == 2);
        KaloAVPacket *out = decoder.decode(bytes.data(), bytes.size());
        QVERIFY(out);
        KaloAVPacketDescriptor d {};
        KaloAVPacketGetDescriptor(out, &d);
        // The decoder is not reset in between; it has to pick up the new size from the keyframe
        // alone.
        QCOMPARE(QSize(d.width, d.height), sizes[i]);
        KaloAVPacketRelease(out);
        KaloAVPacketRelease(in);
    }
}

void tst_KaloCodec::damagedVideo_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("frame"); // which one is damaged
    QTest::newRow("zeroed delta frame") << "zeroed" << 2;
    QTest::newRow("zeroed keyframe") << "zeroed" << 0;
    QTest::newRow("delta frame cut in half") << "half" << 2;
    QTest::newRow("keyframe cut in half") << "half" << 0;
    QTest::newRow("random bytes for a delta frame") << "random" << 2;
    QTest::newRow("empty") << "empty" << 2;
    QTest::newRow("delta frame lost") << "lost" << 2;
}

void tst_KaloCodec::damagedVideo()
{
    QFETCH(QString, damage);
    QFETCH(int, frame);
    // Frames 0-9 at 10 fps with a keyframe asked for at frame 6, as a receiver would ask.
    VideoEncoder encoder;
    // Ten frames at 10 fps stay below the 3 s interval, so 0 and 6 are the only keyframes.
    auto encoded = encodeFrames(encoder, 10, 160, 120, 10, { 6 });
    QVERIFY(encoded[0].keyframe && encoded[6].keyframe);
    // A reference, so the damage below changes the stream that is decoded later. For "lost" the
    // bytes stay intact and the decode loop skips the frame instead.
    auto &bytes = encoded[size_t(frame)].bytes;
    if (damage == "zeroed")
        std::fill(bytes.begin(), bytes.end(), 0);
    else if (damage == "half")
        bytes.resize(bytes.size() / 2);
    else if (damage == "random")
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t((i * 2654435761u) >> 13);
    else if (damage == "empty")
        bytes.clear();

    VideoDecoder decoder;
    QList<int> decoded;
    for (int i = 0; i < 10; ++i) {
        if (damage == "lost" && i == frame)
            continue;
        KaloAVPacket *out
            = decoder.decode(encoded[size_t(i)].bytes.data(), encoded[size_t(i)].bytes.size());
        if (out) {
            decoded << i;
            KaloAVPacketRelease(out);
        }
        if (i == frame && damage != "lost")
            QVERIFY(!out);
    }
    // Nothing from the damage up to the next keyframe; pictures again from there. A lost
    // frame is only noticed by the caller's counter, so the next ones may still decode
    // (damaged); the caller asks for a keyframe.
    QList<int> expected;
    // With frame 2 damaged this gives 0, 1, 6, 7, 8, 9; with frame 0 damaged, 6 to 9. The intact
    // delta frames in between must be refused too, as their reference is missing.
    for (int i = 0; i < 10; ++i)
        if (i < frame || i >= 6)
            expected << i;
    if (damage == "lost") {
        // Frames 3 to 5 are left open here; only those before the gap and the recovery from
        // keyframe 6 are fixed.
        QVERIFY(decoded.mid(0, 2) == (QList<int> { 0, 1 }));
        QVERIFY(decoded.contains(6) && decoded.contains(9));
    } else {
        QCOMPARE(decoded, expected);
    }
}

void tst_KaloCodec::videoRefusals()
{
    VideoEncoder encoder;
    std::vector<uint8_t> bytes;
    bool key = false;
    QVERIFY(!encoder.encode(nullptr, false, bytes, key));
    KaloAVPacket *audio = KaloAVPacketCreateAudio(48000, 1, 960);
    QVERIFY(!encoder.encode(audio, false, bytes, key));
    KaloAVPacketRelease(audio);

    // A delta frame cannot start a stream.
    auto encoded = encodeFrames(encoder, 3, 64, 64, 10);
    VideoDecoder decoder;
    QVERIFY(!decoder.decode(encoded[1].bytes.data(), encoded[1].bytes.size()));
    // The refusal must not change the state: the decoder still waits, and the keyframe given next
    // starts it.
    QVERIFY(decoder.awaitsKeyframe());
    KaloAVPacket *out = decoder.decode(encoded[0].bytes.data(), encoded[0].bytes.size());
    QVERIFY(out);
    KaloAVPacketRelease(out);
    // Asked to wait, the decoder refuses delta frames again until the next keyframe.
    decoder.awaitKeyframe();
    QVERIFY(!decoder.decode(encoded[2].bytes.data(), encoded[2].bytes.size()));
    QVERIFY(!decoder.decode(nullptr, 10));
    std::vector<uint8_t> huge(kMaxCodecFrame + 1, 0);
    QVERIFY(!decoder.decode(huge.data(), huge.size()));
}

void tst_KaloCodec::audioRoundTrip_data()
{
    QTest::addColumn<double>("frequency");
    QTest::addColumn<double>("amplitude");
    QTest::addColumn<int>("bitrate");
    QTest::newRow("440 Hz") << 440.0 << 0.5 << 32000;
    QTest::newRow("low") << 220.0 << 0.5 << 32000;
    QTest::newRow("1 kHz quiet") << 1000.0 << 0.05 << 32000;
    QTest::newRow("3 kHz") << 3000.0 << 0.3 << 32000;
    QTest::newRow("low bitrate") << 600.0 << 0.5 << 12000;
}

void tst_KaloCodec::audioRoundTrip()
{
    QFETCH(double, frequency);
    QFETCH(double, amplitude);
    QFETCH(int, bitrate);
    AudioEncoder encoder;
    AudioDecoder decoder;
    QVERIFY(encoder.valid() && decoder.valid());
    encoder.setBitrate(bitrate);
    // One encoder and one decoder serve all 25 frames, half a second of sound, because both carry
    // state from frame to frame.
    for (int i = 0; i < 25; ++i) {
        const auto in = sineFrame(frequency, amplitude, i);
        std::vector<uint8_t> bytes;
        QVERIFY(encoder.encode(in.data(), in.size(), bytes));
        QVERIFY(!bytes.empty() && bytes.size() < 1500);
        std::vector<int16_t> out;
        QVERIFY(decoder.decode(bytes.data(), bytes.size(), out));
        QCOMPARE(out.size(), size_t(kAudioFrameSamples));
        if (i < 5)
            continue; // the codec settles in
        const double tone = toneFrequency(out.data(), out.size(), kAudioSampleRate);
        QVERIFY2(std::abs(tone - frequency) <= frequency * 0.02, qPrintable(QString::number(tone)));
        const int level = peakLevel(out.data(), out.size());
        // A quarter either way: at amplitude 0.5 the peak may lie between about 12288 and 20479.
        QVERIFY2(std::abs(level - amplitude * 32767) <= amplitude * 32767 * 0.25,
            qPrintable(QString::number(level)));
    }
    // A lost frame: something stands in, of frame length.
    std::vector<int16_t> concealed;
    QVERIFY(decoder.conceal(concealed));
    QCOMPARE(concealed.size(), size_t(kAudioFrameSamples));
}

void tst_KaloCodec::audioRefusals()
{
    AudioEncoder encoder;
    std::vector<uint8_t> bytes;
    // Half a frame: the encoder takes exactly kAudioFrameSamples and does not pad or collect
    // shorter input.
    const std::vector<int16_t> short10ms(480, 0);
    QVERIFY(!encoder.encode(short10ms.data(), short10ms.size(), bytes));
    QVERIFY(!encoder.encode(nullptr, kAudioFrameSamples, bytes));
    AudioDecoder decoder;
    std::vector<int16_t> out;
    QVERIFY(!decoder.decode(nullptr, 3, out));
    const uint8_t one = 0;
    QVERIFY(!decoder.decode(&one, 0, out));
    const std::vector<uint8_t> oversized(1501, 1);
    QVERIFY(!decoder.decode(oversized.data(), oversized.size(), out));
    // Silence encodes small and decodes to silence.
    const std::vector<int16_t> silence(kAudioFrameSamples, 0);
    // A decoder of its own, so the silence check does not depend on the refused calls above.
    AudioDecoder fresh;
    for (int i = 0; i < 3; ++i) {
        QVERIFY(encoder.encode(silence.data(), silence.size(), bytes));
        QVERIFY(fresh.decode(bytes.data(), bytes.size(), out));
    }
    QVERIFY(peakLevel(out.data(), out.size()) < 64);
}

void tst_KaloCodec::framer_data()
{
    // Samples per channel, so a stereo block of 512 holds 1024 values.
    QTest::addColumn<int>("block");
    QTest::addColumn<int>("channels");
    QTest::newRow("microphone blocks of 512, mono") << 512 << 1;
    QTest::newRow("blocks of 512, stereo") << 512 << 2;
    QTest::newRow("exactly 20 ms") << 960 << 1;
    QTest::newRow("one sample at a time") << 1 << 1;
    // One push of 2000 completes two frames and leaves 80 samples for the next.
    QTest::newRow("larger than a frame") << 2000 << 2;
}

void tst_KaloCodec::framer()
{
    QFETCH(int, block);
    QFETCH(int, channels);
    // Samples counting up, the right channel 10 above the left: frames carry their mean.
    AudioFramer framer;
    std::vector<int16_t> frame;
    // next numbers the samples fed in, expected those due out. Neither is reset between frames, so
    // a sample dropped or repeated at a frame border shows up as a mismatch.
    int next = 0, expected = 0, frames = 0;
    while (next < 5000) {
        std::vector<int16_t> samples;
        for (int i = 0; i < block; ++i, ++next) {
            samples.push_back(int16_t(next % 30000));
            if (channels == 2)
                samples.push_back(int16_t(next % 30000 + 10));
        }
        // The length counts samples per channel, not the size of the interleaved vector.
        framer.push(samples.data(), size_t(block), channels);
        // Drained in a loop, as one push may complete no frame, one or several.
        while (framer.pop(frame)) {
            QCOMPARE(frame.size(), size_t(kAudioFrameSamples));
            for (int16_t s : frame) {
                // Stereo is mixed down to the mean: n on the left and n + 10 on the right give n +
                // 5.
                QCOMPARE(int(s), expected % 30000 + (channels == 2 ? 5 : 0));
                ++expected;
            }
            ++frames;
        }
    }
    // Only whole frames come out. Blocks of 512 stop at 5120 samples, which makes 5 frames; the
    // remaining 320 stay in the framer, so the pop below fails.
    QCOMPARE(frames, next / kAudioFrameSamples);
    QVERIFY(!framer.pop(frame));
}

// Runs without a GUI application, so no display is needed. The moc file is included because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_KaloCodec)
#include "tst_KaloCodec.moc"
