// Call media through the test relay: 360×360 pictures at 10 fps plus a microphone, from one
// participant to another over TLS, encrypted per stream. Reports the frame latency (push to
// decoded picture) against 50 ms, and the per-frame codec and crypto time against 5 ms.
// Usage: bench_call_media [seconds, default 10]

#include "platform/kalo/KaloCallParticipant.h"
#include "platform/kalo/KaloCodec.h"
#include "support/TestCertificate.h"
#include "support/relay/TestRelay.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <time.h>

using Clock = std::chrono::steady_clock;

namespace {

// Limits that report compares against. They only decide the printed verdict; a slow run does not
// change the exit code.
constexpr double kLatencyTargetMs = 50;
constexpr double kFrameWorkTargetMs = 5;
constexpr int kSide = 360;
constexpr int kFps = 10;

// Takes the values by copy, because sorting must not disturb the caller's order: frameWork later
// reads codec.front() as the first frame. An empty list gives 0.
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // Rounds to the nearest rank. With 100 values and p = 0.95, 0.95 * 99 + 0.5 = 94.55, so index
    // 94, the 95th smallest; p = 1 gives the largest.
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// This thread's processor time: the codec's own work, without the time other processes took
// the processor away from it.
double threadMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The ratio is value over target, so lower is better: 10 ms against 50 ms prints 0.200. A value
// equal to its target still counts as ok.
void report(const char *what, double value, double target)
{
    std::printf("%-28s %8.2f ms  target %5.1f ms  ratio %.3f %s\n", what, value, target,
        value / target, value <= target ? "ok" : "OVER");
}

// Draws frame n of the test video. The caller owns the packet and must release it.
KaloAVPacket *picture(int n)
{
    // The descriptor fetched below is a local copy, but its plane pointers lead into the packet,
    // so the loop writes the real pixels. Rows are addressed by stride, which may be wider than
    // the picture.
    KaloAVPacket *p = KaloAVPacketCreateVideo(kSide, kSide);
    KaloAVPacketDescriptor d {};
    KaloAVPacketGetDescriptor(p, &d);
    // A moving gradient, so that every frame has something to encode.
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            d.planes[0][y * d.strides[0] + x] = uint8_t((x + y + 4 * n) & 0xff);
    // Stamped as a camera stamps: the encoder's rate control and keyframe cadence read them.
    p->descriptor.timestampUs = int64_t(n) * 1000000 / kFps;
    return p;
}

// Encode, encrypt, decrypt and decode of single frames, outside the call.
void frameWork(int frames)
{
    kalo::VideoEncoder encoder;
    kalo::VideoDecoder decoder;
    encoder.setBitrate(500);
    encoder.setFrameRate(kFps);
    kalo::AudioEncoder audioEncoder;
    kalo::AudioDecoder audioDecoder;
    // Two managers stand for the two ends of a call. Both get the same key and stream name, one as
    // its own stream and the other as a remote one, so that what the sender seals the receiver can
    // open.
    TovraStreamCryptoManager *sender = tovraStreamCryptoManagerInit();
    TovraStreamCryptoManager *receiver = tovraStreamCryptoManagerInit();
    CFDataRef key = tovraStreamCryptoGenKey(1);
    CFStringRef stream = CFStringCreateWithCString(nullptr, "abcde", kCFStringEncodingUTF8);
    tovraStreamCryptoManagerAddStream(sender, stream, key, TOVRA_STREAM_OWN);
    tovraStreamCryptoManagerAddStream(receiver, stream, key, TOVRA_STREAM_REMOTE);
    std::vector<double> codec, crypto;
    // Where the codec time goes, and keyframes against delta frames.
    std::vector<double> videoEncode, videoDecode, audioWork, keyframes, deltaFrames, codecCpu;
    int undecoded = 0;
    std::vector<uint8_t> out;
    // One audio frame of a 440 Hz sine at amplitude 8000, well inside the 16-bit range. The same
    // frame is encoded each time round the loop.
    std::vector<int16_t> tone(kalo::kAudioFrameSamples), decodedTone;
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = int16_t(8000 * std::sin(2 * M_PI * 440 * double(i) / kalo::kAudioSampleRate));
    for (int n = 0; n < frames; ++n) {
        // Drawn before the clocks start, so making the picture is not counted as codec work.
        KaloAVPacket *p = picture(n);
        const double cpu0 = threadMs();
        const auto t0 = Clock::now();
        bool keyframe = false;
        encoder.encode(p, false, out, keyframe);
        const auto encoded = Clock::now();
        KaloAVPacket *decoded = decoder.decode(out.data(), out.size());
        const auto decodedAt = Clock::now();
        std::vector<uint8_t> audio;
        audioEncoder.encode(tone.data(), tone.size(), audio);
        audioDecoder.decode(audio.data(), audio.size(), decodedTone);
        const auto t1 = Clock::now();
        // Counts this thread only: work that a codec hands to threads of its own shows in the
        // wall-clock figures but not here.
        codecCpu.push_back(threadMs() - cpu0);
        videoEncode.push_back(ms(encoded - t0));
        videoDecode.push_back(ms(decodedAt - encoded));
        audioWork.push_back(ms(t1 - decodedAt));
        if (n > 0) // the first frame also opens the codecs: reported on its own
            (keyframe ? keyframes : deltaFrames).push_back(ms(t1 - t0));
        if (!decoded)
            ++undecoded;
        // Borrows the bytes of out without copying or freeing them, so out must stay unchanged
        // until plain is released at the end of this round; the next encode reuses it.
        CFDataRef plain = CFDataCreateWithBytesNoCopy(
            nullptr, out.data(), CFIndex(out.size()), kCFAllocatorNull);
        // The frame number passed to decode must be the one used to encode. It starts at 1 and
        // grows by one per frame, so no number repeats under this key.
        CFDataRef sealed
            = tovraStreamCryptoManagerEncode(sender, plain, stream, uint32_t(n + 1), 0);
        CFDataRef opened = sealed
            ? tovraStreamCryptoManagerDecode(receiver, sealed, stream, uint32_t(n + 1), 0)
            : nullptr;
        const auto t2 = Clock::now();
        codec.push_back(ms(t1 - t0));
        crypto.push_back(ms(t2 - t1));
        // CFRelease must not be given null, and opened is null whenever sealing failed.
        for (CFTypeRef v : { CFTypeRef(plain), CFTypeRef(sealed), CFTypeRef(opened) })
            if (v)
                CFRelease(v);
        KaloAVPacketRelease(decoded);
        KaloAVPacketRelease(p);
    }
    CFRelease(stream);
    CFRelease(key);
    tovraStreamCryptoManagerFree(&sender);
    tovraStreamCryptoManagerFree(&receiver);
    report("codec per frame (median)", percentile(codec, 0.5), kFrameWorkTargetMs);
    report("codec per frame (p95)", percentile(codec, 0.95), kFrameWorkTargetMs);
    std::printf(
        "  of which (median / p95): video encode %.2f / %.2f ms, video decode %.2f / %.2f ms, "
        "audio %.2f / %.2f ms\n",
        percentile(videoEncode, 0.5), percentile(videoEncode, 0.95), percentile(videoDecode, 0.5),
        percentile(videoDecode, 0.95), percentile(audioWork, 0.5), percentile(audioWork, 0.95));
    // percentile with p = 1 is the slowest keyframe. codec.front() is the first frame, kept apart
    // because it also pays for opening the codecs.
    std::printf(
        "  %zu later keyframes (median %.2f ms, slowest %.2f ms), %zu delta frames (median %.2f "
        "ms), first frame %.2f ms, %d not decoded\n",
        keyframes.size(), percentile(keyframes, 0.5), percentile(keyframes, 1), deltaFrames.size(),
        percentile(deltaFrames, 0.5), codec.empty() ? 0 : codec.front(), undecoded);
    std::printf("  processor time of the codec per frame: median %.2f ms, p95 %.2f ms\n",
        percentile(codecCpu, 0.5), percentile(codecCpu, 0.95));
    report("crypto per frame (median)", percentile(crypto, 0.5), kFrameWorkTargetMs);
    report("crypto per frame (p95)", percentile(crypto, 0.95), kFrameWorkTargetMs);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Text that is not a number reads as 0 and is raised to 1, so at least one second, or 10
    // frames, is measured.
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const TestCertificate certificate = makeTestCertificate();
    const QByteArray pem = certificate.certificate.toPem();
    // The relay uses this self-made certificate, so it has to be trusted before the participants
    // join over TLS.
    KaloSetTrustedCertificates(pem.constData(), size_t(pem.size()));
    KaloAVSetDevices("microphone:440;speaker:null");
    const KaloInitRecord record { 3, "5e81b06dc", 0, nullptr, 1, 0 };
    if (KaloInitialize(&record) != KALO_OK || KaloHubInitialize(0, 0, 0) != KALO_OK)
        return 1;
    TestRelay relay(certificate);
    if (!relay.start())
        return 1;
    relay.admitEvent("bench");
    CFDataRef keyData = tovraStreamCryptoGenKey(1);
    // Copies the key bytes, which is why keyData can be released straight afterwards. Both
    // participants get this same call key.
    const QByteArray callKey(
        reinterpret_cast<const char *>(CFDataGetBytePtr(keyData)), int(CFDataGetLength(keyData)));
    CFRelease(keyData);

    // Declared outside the block because the results outlive the call: both participants are
    // destroyed at the closing brace, before frameWork measures and before KaloShutdown.
    std::vector<double> latencies;
    {
        CallParticipant sender("sender", "bench", callKey, CallParticipant::kPushedPictures, "440");
        CallParticipant receiver("receiver", "bench", callKey, "", "");
        sender.join("127.0.0.1", relay.port());
        receiver.join("127.0.0.1", relay.port());
        // Polls every 10 ms, for at most 10 s, until the sender has a source to push into and the
        // receiver has a subscription to the sender's video.
        const auto until = Clock::now() + std::chrono::seconds(10);
        while ((!sender.pushedSource() || receiver.from("sender", 1).subscriptionId.empty())
            && Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        KaloNode *source = sender.pushedSource();
        if (!source) {
            std::fprintf(stderr, "bench_call_media: the call did not start\n");
            return 1;
        }
        // The hub counts frames from 1; each pushed picture makes one frame.
        std::map<uint32_t, Clock::time_point> pushed;
        const auto start = Clock::now();
        const int frames = seconds * kFps;
        for (int n = 0; n < frames; ++n) {
            // Each wake-up is computed from the fixed start, not from the previous frame, so
            // delays do not add up: frame 7 is due at 700 ms however late frame 6 was.
            std::this_thread::sleep_until(start + std::chrono::milliseconds(n * 1000 / kFps));
            KaloAVPacket *p = picture(n);
            // Stamped before the push, so the measured latency includes the push call itself.
            pushed[uint32_t(n + 1)] = Clock::now();
            KaloAVSourcePushPacket(source, p);
            KaloAVPacketRelease(p);
        }
        // Gives the last pictures half a second to arrive before the arrivals are read.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const auto arrivals = receiver.from("sender", 1).arrivals;
        // Matches arrivals to pushes by frame number. A picture that never arrived adds no latency
        // value; it shows only as a gap between the pushed and decoded counts.
        for (const auto &entry : arrivals) {
            const auto it = pushed.find(entry.first);
            if (it != pushed.end())
                latencies.push_back(ms(entry.second - it->second));
        }
        std::printf("pictures pushed %d, decoded %zu; audio frames heard %lld\n", frames,
            latencies.size(), static_cast<long long>(receiver.heard("sender").frames));
    }
    report("frame latency (median)", percentile(latencies, 0.5), kLatencyTargetMs);
    report("frame latency (p95)", percentile(latencies, 0.95), kLatencyTargetMs);
    frameWork(seconds * kFps);
    KaloShutdown();
    return 0;
}
