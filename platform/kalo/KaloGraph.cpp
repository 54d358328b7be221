// Scenes and the node types of the capture chains: camera, microphone, plain source, screen
// capture, puller, crop, converter, resizer and monitor.

#include "platform/kalo/KaloGraph.h"

#include "platform/kalo/KaloQtDevices.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <libyuv.h>
#include <pthread.h>

using namespace kalo;
using Clock = std::chrono::steady_clock;

namespace {

// One lock shared by the nodes that have no scene, taken through lockNode. It is recursive, so a
// call that already holds it can lock again on the same thread.
std::recursive_mutex gLooseLock;

bool isI420Name(const char *colorSpace)
{
    return colorSpace && pixelsOfSubtype(colorSpace) == KALO_PIXELS_I420;
}

// Carries over the per-packet marks only. Size, strides and plane pointers stay as the new packet
// set them, since they describe its own buffer.
void copyStamp(const KaloAVPacket *from, KaloAVPacket *to)
{
    to->descriptor.timestampUs = from->descriptor.timestampUs;
    to->descriptor.flags = from->descriptor.flags;
    to->descriptor.value = from->descriptor.value;
    to->descriptor.level = from->descriptor.level;
}

// The size has to match exactly, and the bytes are copied out, so the caller's pointer needs no
// particular alignment. On failure out is left as it was.
bool readInt(const void *value, size_t size, int32_t &out)
{
    if (!value || size != sizeof(int32_t))
        return false;
    std::memcpy(&out, value, sizeof out);
    return true;
}

// ---- Sources ----

// A synthetic camera: its colour with a walking bar.
class SyntheticCamera : public KaloCameraNode
{
public:
    SyntheticCamera(const DeviceList::Camera &camera, int width, int height, int fps)
        : KaloCameraNode(fps)
        , m_width(width)
        , m_height(height)
    {
        // The colour in I420 through the same conversion the rest of the layer uses.
        const uint32_t argb = 0xff000000u | (uint32_t(camera.colour.r) << 16)
            | (uint32_t(camera.colour.g) << 8) | camera.colour.b;
        // A 2x2 block is the smallest picture that yields one whole chroma sample. Its rows are 8
        // bytes apart (two pixels of 4 bytes), and since the four pixels are equal, y[0], u[0] and
        // v[0] stand for the entire picture.
        uint32_t block[4] = { argb, argb, argb, argb };
        uint8_t y[4], u[1], v[1];
        libyuv::ARGBToI420(reinterpret_cast<const uint8_t *>(block), 8, y, 2, u, 1, v, 1, 2, 2);
        m_y = y[0];
        m_u = u[0];
        m_v = v[0];
    }

protected:
    // Hands a new packet to KaloCameraNode::tick, which stamps, forwards and releases it. The
    // fills treat the planes as tightly packed, with m_width bytes per luma row and cw per chroma
    // row; cw and ch round up so that odd sizes keep their last column and row.
    KaloAVPacket *nextPicture() override
    {
        KaloAVPacket *packet = newVideoPacket(m_width, m_height, KALO_PIXELS_I420);
        if (!packet)
            return nullptr;
        auto &d = packet->descriptor;
        const int cw = (m_width + 1) / 2, ch = (m_height + 1) / 2;
        std::memset(d.planes[0], m_y, size_t(m_width) * m_height);
        std::memset(d.planes[1], m_u, size_t(cw) * ch);
        std::memset(d.planes[2], m_v, size_t(cw) * ch);
        // A white bar walking along the bottom eighth, so that frames differ.
        const int barHeight = std::max(2, m_height / 8) & ~1;
        const int barWidth = std::min(8, m_width);
        // The bar moves 8 pixels per tick and wraps before it would leave the picture. With a
        // width of 640 the modulus is 633: tick 79 gives 632, the last position, and tick 80 gives
        // 640 % 633 = 7, made even as 6. Even positions let the chroma columns start at exactly x0
        // / 2.
        const int x0 = int((ticks * 8) % std::max(1, m_width - barWidth + 1)) & ~1;
        for (int row = m_height - barHeight; row < m_height; ++row)
            std::memset(
                d.planes[0] + size_t(row) * m_width + x0, 235, std::min(barWidth, m_width - x0));
        // The same bar in the half-size chroma planes. 128 is neutral chroma, without which the
        // bar would keep the tint of the background. cn is cut at cw so that a row does not run
        // into the next one.
        for (int row = (m_height - barHeight) / 2; row < ch; ++row) {
            const int cx = x0 / 2, cn = std::min((barWidth + 1) / 2, cw - cx);
            std::memset(d.planes[1] + size_t(row) * cw + cx, 128, cn);
            std::memset(d.planes[2] + size_t(row) * cw + cx, 128, cn);
        }
        return packet;
    }

private:
    int m_width, m_height;
    uint8_t m_y = 0, m_u = 128, m_v = 128;
};

// Plays a device's tone as 16-bit PCM, one block per tick. Everything in a block follows from the
// tick number, so no phase or time is kept between ticks.
class MicrophoneNode : public KaloNode
{
public:
    MicrophoneNode(
        const DeviceList::Microphone &microphone, int sampleRate, int channels, int blockSize)
        : KaloNode("AudioIn")
        , m_microphone(microphone)
        , m_sampleRate(sampleRate)
        , m_channels(channels)
        , m_blockSize(blockSize)
    {
        // The time one block lasts, so that ticks keep pace with the samples: 480 samples at 48000
        // Hz give 10000 us. The 1e6 makes this a floating-point division, so uneven ratios keep
        // their fraction.
        periodUs = 1e6 * blockSize / sampleRate;
    }

    void tick() override
    {
        // runScene counts the tick even when nothing is sent, so after a pause the timestamps go
        // on with a gap instead of resuming where they stopped.
        if (!active || paused || !audioDevicesRunning())
            return;
        KaloAVPacket *packet = newAudioPacket(m_sampleRate, m_channels, m_blockSize);
        if (!packet)
            return;
        auto *samples = reinterpret_cast<int16_t *>(packet->data.data());
        // Full scale for int16_t. The cast below relies on the device's amplitude being at most 1.
        const double amplitude = m_microphone.amplitude * 32767.0;
        const double step = 2 * M_PI * m_microphone.frequency / m_sampleRate;
        const int64_t first = ticks * m_blockSize;
        for (int i = 0; i < m_blockSize; ++i) {
            // Phase from the sample number, so blocks join without a step.
            const double phase = std::fmod(double(first + i) * step, 2 * M_PI);
            const auto s = int16_t(std::lround(amplitude * std::sin(phase)));
            // Samples are interleaved and each channel gets the same value.
            for (int c = 0; c < m_channels; ++c)
                samples[i * m_channels + c] = s;
        }
        auto &d = packet->descriptor;
        d.level = peakLevel(samples, size_t(m_blockSize) * m_channels);
        // Time of the block's first sample, computed in integers from the sample count so that no
        // error builds up: tick 100 with blocks of 480 at 48000 Hz is sample 48000, or 1000000 us.
        d.timestampUs = first * 1000000 / m_sampleRate;
        d.value = uint32_t(ticks);
        forward(packet);
        KaloAVPacketRelease(packet);
    }

    void receive(KaloAVPacket *) override { }

private:
    DeviceList::Microphone m_microphone;
    int m_sampleRate, m_channels, m_blockSize;
};

// Has no clock and makes nothing itself: packets enter through KaloAVSourcePushPacket, which
// forwards them to the targets. Once a format is set, only its type is compared with what is
// pushed.
class PlainSourceNode : public KaloNode
{
public:
    PlainSourceNode()
        : KaloNode("Source")
    { }
    void receive(KaloAVPacket *) override { }
    KaloAVFormat format;
    bool hasFormat = false;
};

// Delivers a picture only when a node downstream asks through pull(), as PullerNode does on its
// tick. It leaves the time stamp to the puller.
class ScreenCaptureNode : public KaloNode
{
public:
    explicit ScreenCaptureNode(const DeviceList::Screen &screen)
        : KaloNode("ScreenCapture")
        , m_screen(screen)
    { }

    // The caller owns the returned packet and must release it. Null means there is no picture now,
    // either because the node is stopped or because no packet could be made.
    KaloAVPacket *pull() override
    {
        if (!active || paused)
            return nullptr;
        KaloAVPacket *packet = newVideoPacket(m_screen.width, m_screen.height, KALO_PIXELS_RGB32);
        if (!packet)
            return nullptr;
        const uint32_t pixel = 0xff000000u | (uint32_t(m_screen.colour.r) << 16)
            | (uint32_t(m_screen.colour.g) << 8) | m_screen.colour.b;
        auto *p = reinterpret_cast<uint32_t *>(packet->data.data());
        // Fills the buffer as one run of pixels, which relies on RGB32 rows following each other
        // without padding.
        std::fill(p, p + size_t(m_screen.width) * m_screen.height, pixel);
        return packet;
    }

    void receive(KaloAVPacket *) override { }

private:
    DeviceList::Screen m_screen;
};

// ---- Filters ----

class PullerNode : public KaloNode
{
public:
    explicit PullerNode(int periodMs)
        : KaloNode("Puller")
    {
        periodUs = periodMs * 1000.0;
    }
    ~PullerNode() override { drop(); }

    void tick() override
    {
        if (paused)
            return;
        KaloAVPacket *packet = input ? input->pull() : nullptr;
        // The held picture again, as a copy: others may still hold it with its own stamp.
        if (!packet && m_held)
            packet = copyOf(m_held);
        if (!packet)
            return;
        // Stamps come from this node's own tick count, replacing those of the source, so the
        // output is evenly spaced even when a picture is repeated.
        packet->descriptor.timestampUs = int64_t(std::llround(ticks * periodUs));
        packet->descriptor.value = uint32_t(ticks);
        forward(packet);
        KaloAVPacketRelease(packet);
    }

    void receive(KaloAVPacket *packet) override
    {
        if (paused)
            return;
        drop();
        // The sender releases its packet once forward returns, so keeping it past this call takes
        // a reference of its own. drop() gives that reference back.
        retainPacket(packet);
        m_held = packet;
    }

    void receiveEvent(int event) override
    {
        // When the source pauses, the held picture goes too; otherwise tick would keep repeating
        // the last one for as long as the pause lasts.
        if (event == KALO_AV_EVENT_PAUSED)
            drop();
        forwardEvent(event);
    }

    int setProperty(const std::string &name, const void *value, size_t size) override
    {
        if (name == "period") {
            int32_t ms;
            if (!readInt(value, size, ms) || ms < 1 || ms > 60000)
                return KALO_ERROR_ARGUMENT;
            periodUs = ms * 1000.0;
            // runScene works out the due time as start + ticks * period, so all three change
            // together. With the old count kept, going from 40 ms to 100 ms at tick 1000 would put
            // the next tick 100 s after the start when only 40 s have passed. Time stamps begin at
            // 0 again as well.
            ticks = 0;
            start = Clock::now();
            return KALO_OK;
        }
        return KaloNode::setProperty(name, value, size);
    }

private:
    // Copies field by field, so the reference count of the original is not taken over. The caller
    // releases the copy.
    static KaloAVPacket *copyOf(const KaloAVPacket *original)
    {
        auto *copy = new (std::nothrow) KaloAVPacket;
        if (!copy)
            return nullptr;
        copy->descriptor = original->descriptor;
        copy->pixels = original->pixels;
        copy->sampleRate = original->sampleRate;
        copy->channels = original->channels;
        copy->data = original->data;
        // The copied plane pointers still point into the original's buffer. Each is moved to the
        // same offset in the copy's own data; null planes, as in pictures with a single plane,
        // stay null.
        for (int i = 0; i < 3; ++i) {
            if (original->descriptor.planes[i])
                copy->descriptor.planes[i]
                    = copy->data.data() + (original->descriptor.planes[i] - original->data.data());
        }
        return copy;
    }
    void drop()
    {
        if (m_held)
            KaloAVPacketRelease(m_held);
        m_held = nullptr;
    }
    // The last pushed packet, with one reference owned by this node, or null.
    KaloAVPacket *m_held = nullptr;
};

// Cuts a centred window out of each picture. A side that is already smaller than the limit is
// kept, so nothing is enlarged or padded.
class CropNode : public KaloNode
{
public:
    CropNode(int width, int height)
        : KaloNode("Crop")
        , m_width(width)
        , m_height(height)
    { }

    void receive(KaloAVPacket *packet) override
    {
        if (paused)
            return;
        const auto &d = packet->descriptor;
        const int w = std::min(d.width, m_width), h = std::min(d.height, m_height);
        // Audio and pictures that already fit go on as the same packet, without a copy.
        if (d.kind != 1 || (w == d.width && h == d.height)) {
            forward(packet);
            return;
        }
        // Even offsets keep the chroma samples aligned with their luma.
        const int x = ((d.width - w) / 2) & ~1, y = ((d.height - h) / 2) & ~1;
        KaloAVPacket *out = newVideoPacket(w, h, packet->pixels);
        if (!out)
            return;
        auto &o = out->descriptor;
        // RGB32 has one plane with 4 bytes per pixel, hence 4 * x. Any other packet is handled as
        // I420, whose chroma planes take half the offset in both directions.
        if (packet->pixels == KALO_PIXELS_RGB32) {
            libyuv::ARGBCopy(d.planes[0] + size_t(y) * d.strides[0] + 4 * x, d.strides[0],
                o.planes[0], o.strides[0], w, h);
        } else {
            libyuv::I420Copy(d.planes[0] + size_t(y) * d.strides[0] + x, d.strides[0],
                d.planes[1] + size_t(y / 2) * d.strides[1] + x / 2, d.strides[1],
                d.planes[2] + size_t(y / 2) * d.strides[2] + x / 2, d.strides[2], o.planes[0],
                o.strides[0], o.planes[1], o.strides[1], o.planes[2], o.strides[2], w, h);
        }
        copyStamp(packet, out);
        forward(out);
        KaloAVPacketRelease(out);
    }

    int setProperty(const std::string &name, const void *value, size_t size) override
    {
        if (name == "width" || name == "height") {
            int32_t v;
            if (!readInt(value, size, v) || v < 1 || v > kMaxVideoSide)
                return KALO_ERROR_ARGUMENT;
            (name == "width" ? m_width : m_height) = v;
            return KALO_OK;
        }
        return KaloNode::setProperty(name, value, size);
    }

private:
    int m_width, m_height;
};

// Converter and resizer: the output format's pixels, and a fixed size or a bound.
class ConvertNode : public KaloNode
{
public:
    ConvertNode(
        const char *nodeType, int pixels, int width, int height, int maxWidth, int maxHeight)
        : KaloNode(nodeType)
        , m_pixels(pixels)
        , m_width(width)
        , m_height(height)
        , m_maxWidth(maxWidth)
        , m_maxHeight(maxHeight)
    { }

    // Settles the output size, then leaves scaling and pixel conversion to convertPicture. Audio
    // passes through unchanged.
    void receive(KaloAVPacket *packet) override
    {
        if (paused)
            return;
        const auto &d = packet->descriptor;
        if (d.kind != 1) {
            forward(packet);
            return;
        }
        // The fixed size counts only when both sides are set; with either one at 0 the picture
        // keeps its own size.
        int w = m_width > 0 && m_height > 0 ? m_width : d.width;
        int h = m_width > 0 && m_height > 0 ? m_height : d.height;
        if (m_maxWidth > 0 && m_maxHeight > 0 && (w > m_maxWidth || h > m_maxHeight)) {
            // The smaller of the two ratios makes both sides fit and keeps the proportions. Sides
            // are rounded down to even numbers, at least 2: 1366x768 in a bound of 683x683 gives f
            // = 0.5, so 683 becomes 682 and 384 stays.
            const double f = std::min(double(m_maxWidth) / w, double(m_maxHeight) / h);
            w = std::max(2, int(w * f) & ~1);
            h = std::max(2, int(h * f) & ~1);
        }
        KaloAVPacket *out = convertPicture(packet, w, h, m_pixels);
        if (!out)
            return;
        // The result may be the incoming packet itself when nothing had to change. convertPicture
        // returns a reference in that case too, so the release below is right for both.
        forward(out);
        KaloAVPacketRelease(out);
    }

    int setProperty(const std::string &name, const void *value, size_t size) override
    {
        if (name == "maxWidth" || name == "maxHeight") {
            int32_t v;
            if (!readInt(value, size, v) || v < 2 || v > kMaxVideoSide)
                return KALO_ERROR_ARGUMENT;
            (name == "maxWidth" ? m_maxWidth : m_maxHeight) = v;
            return KALO_OK;
        }
        return KaloNode::setProperty(name, value, size);
    }

private:
    int m_pixels, m_width, m_height, m_maxWidth, m_maxHeight;
};

// Shows passing packets and events to a callback and sends them on unchanged. The callback sees
// each one before the nodes further down do.
class MonitorNode : public KaloNode
{
public:
    MonitorNode(KaloAVMonitorCallback callback, void *userData)
        : KaloNode("PacketMonitor")
        , m_callback(callback)
        , m_userData(userData)
    { }

    void receive(KaloAVPacket *packet) override
    {
        if (paused)
            return;
        const auto &d = packet->descriptor;
        if (m_callback) {
            // Only the fields that matter for the packet's kind are compared, so a new format is
            // announced when the size, pixels, rate or channels change and not with each packet.
            const bool changed = d.kind != m_format.type
                || (d.kind == 1
                    && (d.width != m_format.width || d.height != m_format.height
                        || packet->pixels != m_pixels))
                || (d.kind == 2
                    && (packet->sampleRate != m_format.sampleRate
                        || packet->channels != m_format.channels));
            if (changed) {
                // Starts from an empty format so that no picture fields linger in an audio format,
                // or the other way round.
                m_format = KaloAVFormat();
                m_format.type = d.kind;
                m_pixels = packet->pixels;
                if (d.kind == 1) {
                    m_format.subtype = packet->pixels == KALO_PIXELS_RGB32 ? "RGB32" : "YUV420P";
                    m_format.width = d.width;
                    m_format.height = d.height;
                } else {
                    m_format.subtype = "PCM";
                    m_format.sampleRate = packet->sampleRate;
                    m_format.channels = packet->channels;
                    m_format.bitsPerSample = 16;
                }
                // The format comes before the packet it describes. The pointer leads to this
                // node's own record, which the next change overwrites, so a callback that needs it
                // later must copy it.
                m_callback(&m_format, 0, m_userData, KALO_AV_KIND_FORMAT);
            }
            m_callback(packet, d.value, m_userData, KALO_AV_KIND_DATA);
        }
        forward(packet);
    }

    void receiveEvent(int event) override
    {
        if (m_callback)
            m_callback(nullptr, uint32_t(event), m_userData, KALO_AV_KIND_EVENT);
        forwardEvent(event);
    }

private:
    KaloAVMonitorCallback m_callback;
    void *m_userData;
    KaloAVFormat m_format;
    // Pixel layout of the last announced picture, kept as a number because m_format holds only its
    // name.
    int m_pixels = KALO_PIXELS_NONE;
};

// ---- Scene thread ----

void runScene(KaloScene *scene)
{
    pthread_setname_np(pthread_self(), "KaloScene");
    std::unique_lock<std::recursive_mutex> lock(scene->mutex);
    while (!scene->stopping) {
        KaloNode *next = nullptr;
        Clock::time_point due;
        for (KaloNode *node : scene->nodes) {
            if (node->periodUs <= 0)
                continue;
            // Counted from the start rather than from the previous tick, so rounding does not add
            // up: at 30 fps the period is 33333.33 us, yet tick 3 falls at 100000 us.
            const auto at = node->start
                + std::chrono::microseconds(int64_t(std::llround(node->ticks * node->periodUs)));
            if (!next || at < due) {
                next = node;
                due = at;
            }
        }
        if (!next) {
            scene->wake.wait(lock);
            continue;
        }
        const auto now = Clock::now();
        if (now < due) {
            // A wake-up may mean a new node, a new period or the end, so the search is done again
            // instead of ticking the node chosen before.
            scene->wake.wait_until(lock, due);
            continue;
        }
        // Far behind (a stalled machine): go on from now instead of catching up in a burst.
        if (now - due > std::chrono::seconds(1))
            next->start += now - due;
        scenePass(scene, [next] {
            next->tick();
            // The count goes up after tick() returns, so the node must still exist here even if a
            // callback removed it. KaloSceneRemoveNode puts it on the retired list for this while
            // depth is above zero.
            ++next->ticks;
        });
    }
}

// Cuts the links on both sides. Links are bare pointers that hold no reference, so a node has to
// be cut loose before it is released, or its neighbours would point at freed memory.
void disconnect(KaloNode *node)
{
    if (node->input) {
        auto &t = node->input->targets;
        t.erase(std::remove(t.begin(), t.end(), node), t.end());
        node->input = nullptr;
    }
    for (KaloNode *target : node->targets)
        target->input = nullptr;
    node->targets.clear();
}

// The caller holds the scene's mutex. The scene takes its own reference here, and a timed node is
// due at once because its count is 0 and its start is now; the worker is woken to notice it.
void addToScene(KaloScene *scene, KaloNode *node)
{
    retainNode(node);
    scene->nodes.push_back(node);
    node->scene = scene;
    node->start = Clock::now();
    node->ticks = 0;
    scene->wake.notify_all();
}

// Reports a failed allocation, which nothrow new returns as null, and passes the pointer through
// as the base type.
template <typename Node> KaloNode *made(Node *node)
{
    if (!node)
        fail(KALO_ERROR_NO_MEMORY);
    return node;
}

KaloNode *refused(int code)
{
    fail(code);
    return nullptr;
}

} // namespace

// ---- Node base ----

int KaloNode::setProperty(const std::string &, const void *, size_t)
{
    return KALO_ERROR_NOT_FOUND;
}

// Targets only borrow the packet for the duration of the call; one that keeps it must retain it,
// as PullerNode does. The caller still holds its reference afterwards.
void KaloNode::forward(KaloAVPacket *packet)
{
    const auto copy = targets; // a callback may change the links
    for (KaloNode *target : copy)
        target->receive(packet);
}

void KaloNode::forwardEvent(int event)
{
    const auto copy = targets;
    for (KaloNode *target : copy)
        target->receiveEvent(event);
}

KaloCameraNode::KaloCameraNode(int fps)
    : KaloNode("Camera")
{
    periodUs = 1e6 / fps;
}

// Common frame step for cameras: the derived class supplies the picture, and this sets time and
// number, sends it on and releases it. At 30 fps tick 30 is stamped 1000000 us.
void KaloCameraNode::tick()
{
    if (!active || paused) {
        skipPicture();
        return;
    }
    KaloAVPacket *packet = nextPicture();
    if (!packet)
        return;
    auto &d = packet->descriptor;
    d.timestampUs = int64_t(std::llround(ticks * periodUs));
    d.value = uint32_t(ticks);
    forward(packet);
    KaloAVPacketRelease(packet);
}

int KaloCameraNode::setProperty(const std::string &name, const void *value, size_t size)
{
    if (name == "mute") {
        if (!value || size != 1)
            return KALO_ERROR_ARGUMENT;
        // Muting is the same as pausing, so the nodes downstream receive the paused event and a
        // puller lets go of its last picture.
        setPaused(*static_cast<const uint8_t *>(value) != 0);
        return KALO_OK;
    }
    return KaloNode::setProperty(name, value, size);
}

void KaloNode::setPaused(bool pause)
{
    // Setting the state it already has sends nothing, so targets see paused and resumed events in
    // turn, without repeats.
    if (paused == pause)
        return;
    paused = pause;
    forwardEvent(pause ? KALO_AV_EVENT_PAUSED : KALO_AV_EVENT_RESUMED);
}

namespace kalo {

void retainNode(KaloNode *node)
{
    node->references.fetch_add(1);
}

void releaseNode(KaloNode *node)
{
    // fetch_sub returns the count from before, so 1 means this was the last reference.
    if (node->references.fetch_sub(1) == 1)
        delete node;
}

// Locks the mutex of the node's scene, or the shared one if it has none. The lock is released when
// the returned object goes out of scope, so callers must keep it in a variable.
std::unique_lock<std::recursive_mutex> lockNode(KaloNode *node)
{
    KaloScene *scene = node->scene.load();
    return std::unique_lock<std::recursive_mutex>(scene ? scene->mutex : gLooseLock);
}

void releaseRetired(KaloScene *scene)
{
    std::vector<KaloNode *> retired;
    // Takes the list out of the scene first, so the loop does not walk a vector that a node's
    // destruction could change.
    retired.swap(scene->retired);
    for (KaloNode *node : retired)
        releaseNode(node);
}

// Returns a packet the caller must release, or null on failure or for anything but a picture. A
// size of 0 or less keeps the source's size, and KALO_PIXELS_NONE keeps its pixels. For 1280x720
// RGB32 to 640x360 I420 it first scales to 640x360 RGB32, then converts that.
KaloAVPacket *convertPicture(KaloAVPacket *source, int width, int height, int pixels)
{
    const auto &d = source->descriptor;
    if (d.kind != 1)
        return nullptr;
    if (width <= 0 || height <= 0) {
        width = d.width;
        height = d.height;
    }
    if (pixels == KALO_PIXELS_NONE)
        pixels = source->pixels;
    if (width > kMaxVideoSide || height > kMaxVideoSide)
        return nullptr;
    if (width == d.width && height == d.height && pixels == source->pixels) {
        // Nothing to do: the same packet goes back with one more reference, so the caller releases
        // it just like a new one.
        retainPacket(source);
        return source;
    }
    // Scaling happens in the source's pixels, then one conversion.
    KaloAVPacket *scaled = source;
    // With this extra reference, scaled is owned from here on whether it is the source or a new
    // packet, and one release at the end covers both.
    retainPacket(source);
    if (width != d.width || height != d.height) {
        scaled = newVideoPacket(width, height, source->pixels);
        if (!scaled) {
            KaloAVPacketRelease(source);
            return nullptr;
        }
        auto &s = scaled->descriptor;
        if (source->pixels == KALO_PIXELS_RGB32)
            libyuv::ARGBScale(d.planes[0], d.strides[0], d.width, d.height, s.planes[0],
                s.strides[0], width, height, libyuv::kFilterBilinear);
        else
            libyuv::I420Scale(d.planes[0], d.strides[0], d.planes[1], d.strides[1], d.planes[2],
                d.strides[2], d.width, d.height, s.planes[0], s.strides[0], s.planes[1],
                s.strides[1], s.planes[2], s.strides[2], width, height, libyuv::kFilterBilinear);
        copyStamp(source, scaled);
        KaloAVPacketRelease(source);
    }
    if (pixels == scaled->pixels)
        return scaled;
    KaloAVPacket *out = newVideoPacket(width, height, pixels);
    if (out) {
        const auto &s = scaled->descriptor;
        auto &o = out->descriptor;
        // Only two layouts are handled and the two differ at this point, so the wanted one also
        // tells which one the scaled picture has.
        if (pixels == KALO_PIXELS_RGB32)
            libyuv::I420ToARGB(s.planes[0], s.strides[0], s.planes[1], s.strides[1], s.planes[2],
                s.strides[2], o.planes[0], o.strides[0], width, height);
        else
            libyuv::ARGBToI420(s.planes[0], s.strides[0], o.planes[0], o.strides[0], o.planes[1],
                o.strides[1], o.planes[2], o.strides[2], width, height);
        copyStamp(scaled, out);
    }
    KaloAVPacketRelease(scaled);
    return out;
}

} // namespace kalo

// ---- Scenes ----

KaloScene *KaloSceneCreate(void)
{
    auto *scene = new (std::nothrow) KaloScene;
    if (!scene) {
        fail(KALO_ERROR_NO_MEMORY);
        return nullptr;
    }
    try {
        // Starting a thread can throw when the system has no more to give. The scene is fully
        // built by then, since the worker uses it at once.
        scene->worker = std::thread(runScene, scene);
    } catch (...) {
        delete scene;
        fail(KALO_ERROR_NO_MEMORY);
        return nullptr;
    }
    return scene;
}

int KaloSceneDestroy(KaloScene *scene)
{
    if (!scene)
        return fail(KALO_ERROR_ARGUMENT);
    // A thread cannot join itself, so a callback running on the worker is turned away instead of
    // hanging.
    if (scene->worker.get_id() == std::this_thread::get_id())
        return fail(KALO_ERROR_STATE); // from its own callback
    {
        std::lock_guard<std::recursive_mutex> guard(scene->mutex);
        // Set under the mutex, so it cannot slip in between the worker's check and its wait, where
        // the wake-up would be lost. The block ends before the join because the worker needs the
        // mutex to leave its loop.
        scene->stopping = true;
        scene->wake.notify_all();
    }
    if (scene->worker.joinable())
        scene->worker.join();
    std::vector<KaloNode *> nodes;
    {
        std::lock_guard<std::recursive_mutex> guard(scene->mutex);
        for (KaloNode *node : scene->nodes) {
            disconnect(node);
            node->scene = nullptr;
        }
        // The nodes are moved out and released after the mutex is unlocked, and the guard is gone
        // before the scene that contains the mutex is deleted.
        nodes.swap(scene->nodes);
        releaseRetired(scene);
    }
    for (KaloNode *node : nodes)
        releaseNode(node);
    delete scene;
    return KALO_OK;
}

int KaloSceneAddNode(KaloScene *scene, KaloNode *node)
{
    if (!scene || !node)
        return fail(KALO_ERROR_ARGUMENT);
    std::lock_guard<std::recursive_mutex> guard(scene->mutex);
    // A node belongs to one scene at a time; adding it again, even to the same scene, is refused.
    if (node->scene.load())
        return fail(KALO_ERROR_STATE);
    addToScene(scene, node);
    scene->last = node;
    return KALO_OK;
}

// Builds a chain in call order: appending a camera, a crop and a monitor links camera to crop to
// monitor. The first node of a scene is only added.
int KaloSceneAppendNode(KaloScene *scene, KaloNode *node, int flags)
{
    if (!scene || !node || flags != 0)
        return fail(KALO_ERROR_ARGUMENT);
    std::lock_guard<std::recursive_mutex> guard(scene->mutex);
    // Read before the call below, which makes the new node the last one. That call locks the mutex
    // again, which works because it is recursive.
    KaloNode *previous = scene->last;
    const int result = KaloSceneAddNode(scene, node);
    if (result != KALO_OK || !previous)
        return result;
    return KaloSceneConnectNodes(scene, node, previous);
}

// The neighbours are not joined up: taking the crop out of camera, crop, monitor leaves the
// monitor without input.
int KaloSceneRemoveNode(KaloScene *scene, KaloNode *node)
{
    if (!scene || !node)
        return fail(KALO_ERROR_ARGUMENT);
    std::lock_guard<std::recursive_mutex> guard(scene->mutex);
    const auto it = std::find(scene->nodes.begin(), scene->nodes.end(), node);
    if (it == scene->nodes.end())
        return fail(KALO_ERROR_NOT_FOUND);
    scene->nodes.erase(it);
    disconnect(node);
    node->scene = nullptr;
    if (scene->last == node)
        scene->last = scene->nodes.empty() ? nullptr : scene->nodes.back();
    // Inside a pass, code further up the call stack may still be using the node, so the scene's
    // reference is kept on the retired list until releaseRetired runs.
    if (scene->depth > 0)
        scene->retired.push_back(node);
    else
        releaseNode(node);
    return KALO_OK;
}

// A node has one input but can have many targets. Connecting a target that already has another
// input moves it to the new source. The source must be in this scene, while a target without a
// scene is added.
int KaloSceneConnectNodes(KaloScene *scene, KaloNode *target, KaloNode *source)
{
    if (!scene || !target || !source || target == source)
        return fail(KALO_ERROR_ARGUMENT);
    std::lock_guard<std::recursive_mutex> guard(scene->mutex);
    if (source->scene.load() != scene)
        return fail(KALO_ERROR_NOT_FOUND);
    KaloScene *targetScene = target->scene.load();
    if (targetScene && targetScene != scene)
        return fail(KALO_ERROR_STATE);
    // Walks up from the source through the inputs. If the target is found there, as when linking
    // the monitor back to the camera of its own chain, packets would go round without end.
    for (KaloNode *up = source; up; up = up->input) {
        if (up == target)
            return fail(KALO_ERROR_ARGUMENT); // would close a loop
    }
    if (!targetScene)
        addToScene(scene, target); // e.g. a publishing node made outside the scene
    // Already linked this way: a second entry in targets would deliver each packet twice.
    if (target->input == source)
        return KALO_OK;
    if (target->input) {
        auto &t = target->input->targets;
        t.erase(std::remove(t.begin(), t.end(), target), t.end());
    }
    target->input = source;
    source->targets.push_back(target);
    return KALO_OK;
}

// ---- Nodes ----

KaloNode *KaloNodeCreate(const char *type, int flags, const void *const *properties)
{
    Properties p;
    if (!type || flags != 0 || !readProperties(properties, p))
        return refused(KALO_ERROR_ARGUMENT);
    const std::string t = type;
    int32_t a = 0, b = 0;
    if (t == "Crop") {
        if (!propertyInt(p, "width", a) || !propertyInt(p, "height", b) || a < 1 || b < 1
            || a > kMaxVideoSide || b > kMaxVideoSide)
            return refused(KALO_ERROR_ARGUMENT);
        return made(new (std::nothrow) CropNode(a, b));
    }
    if (t == "VideoConverter" || t == "VideoResizer") {
        KaloAVFormat *format = nullptr;
        if (!propertyValue(p, "outputFormat", format) || !format || format->type != 1)
            return refused(KALO_ERROR_ARGUMENT);
        // A format without a subtype means I420 here.
        const int pixels
            = format->subtype.empty() ? KALO_PIXELS_I420 : pixelsOfSubtype(format->subtype);
        if (t == "VideoConverter")
            return made(new (std::nothrow)
                    ConvertNode("VideoConverter", pixels, format->width, format->height, 0, 0));
        if (!propertyInt(p, "maxWidth", a) || !propertyInt(p, "maxHeight", b) || a < 2 || b < 2
            || a > kMaxVideoSide || b > kMaxVideoSide)
            return refused(KALO_ERROR_ARGUMENT);
        // The resizer takes only the pixels from outputFormat. Its fixed size is 0x0, so the width
        // and height given there have no effect and the bound alone decides.
        return made(new (std::nothrow) ConvertNode("VideoResizer", pixels, 0, 0, a, b));
    }
    if (t == "PacketMonitor") {
        KaloAVMonitorCallback callback = nullptr;
        void *userData = nullptr;
        if (!propertyValue(p, "callback", callback) || !callback)
            return refused(KALO_ERROR_ARGUMENT);
        propertyValue(p, "userData", userData);
        return made(new (std::nothrow) MonitorNode(callback, userData));
    }
    if (t == "Puller") {
        if (!propertyInt(p, "period", a) || a < 1 || a > 60000)
            return refused(KALO_ERROR_ARGUMENT);
        return made(new (std::nothrow) PullerNode(a));
    }
    if (t == "ScreenCapture") {
        // Windows are not offered here; screens are numbered from 1.
        if (p.count("windowID"))
            return refused(KALO_ERROR_NOT_FOUND);
        if (!propertyInt(p, "screenID", a))
            return refused(KALO_ERROR_NOT_FOUND);
        if (realDevices()) {
            int32_t excluded = 0x7FFFFFFF;
            propertyInt(p, "excludedWindowID", excluded);
            return qtdevices::createScreenCapture(a, excluded);
        }
        const DeviceList list = devices();
        if (a < 1 || size_t(a) > list.screens.size())
            return refused(KALO_ERROR_NOT_FOUND);
        // ID 1 is the first entry, index 0; the check above keeps a - 1 within the list.
        return made(new (std::nothrow) ScreenCaptureNode(list.screens[size_t(a) - 1]));
    }
    return refused(KALO_ERROR_NOT_FOUND);
}

// Gives up the caller's reference only. A node that is in a scene lives on through the scene's
// own.
int KaloNodeRelease(KaloNode *node)
{
    if (!node)
        return fail(KALO_ERROR_ARGUMENT);
    releaseNode(node);
    return KALO_OK;
}

int KaloNodePause(KaloNode *node)
{
    if (!node)
        return fail(KALO_ERROR_ARGUMENT);
    auto lock = lockNode(node);
    node->setPaused(true);
    return KALO_OK;
}

int KaloNodeUnpause(KaloNode *node)
{
    if (!node)
        return fail(KALO_ERROR_ARGUMENT);
    auto lock = lockNode(node);
    node->setPaused(false);
    return KALO_OK;
}

int KaloNodeSetProperty(KaloNode *node, const char *name, const void *value, size_t size)
{
    if (!node || !name)
        return fail(KALO_ERROR_ARGUMENT);
    auto lock = lockNode(node);
    const int result = node->setProperty(name, value, size);
    // The worker may be asleep until the old due time; waking it makes it work the time out again.
    if (KaloScene *scene = node->scene.load())
        scene->wake.notify_all(); // a new period
    return result == KALO_OK ? KALO_OK : fail(result);
}

// Event 0 switches the node on and 1 switches it off. Unlike a pause, this sends no event
// downstream, so a puller fed by the node goes on repeating its held picture.
int KaloNodeRaiseEvent(KaloNode *node, int event, int)
{
    if (!node || (event != 0 && event != 1))
        return fail(KALO_ERROR_ARGUMENT);
    auto lock = lockNode(node);
    node->active = event == 0;
    return KALO_OK;
}

KaloNode *KaloAVCameraCreate(
    const char *name, const char *colorSpace, int width, int height, int fps)
{
    if (!isI420Name(colorSpace) || width < 2 || height < 2 || width > kMaxVideoSide
        || height > kMaxVideoSide || fps < 1 || fps > 120)
        return refused(KALO_ERROR_ARGUMENT);
    if (realDevices())
        return qtdevices::createCamera(name ? name : "", width, height, fps);
    const DeviceList list = devices();
    for (const auto &camera : list.cameras) {
        // A null or empty name takes the first camera in the list; otherwise the name must match
        // exactly.
        if (!name || !*name || camera.name == name)
            return made(new (std::nothrow) SyntheticCamera(camera, width, height, fps));
    }
    return refused(KALO_ERROR_NOT_FOUND);
}

KaloNode *KaloAVAudioInCreate(const char *device, int sampleRate, int channels, int blockSize)
{
    // A block is at least 16 samples and at most one second long, which also keeps the node's
    // period above zero.
    if (sampleRate < 8000 || sampleRate > 192000 || channels < 1 || channels > 2 || blockSize < 16
        || blockSize > sampleRate)
        return refused(KALO_ERROR_ARGUMENT);
    if (realDevices())
        return qtdevices::createMicrophone(device ? device : "", sampleRate, channels, blockSize);
    DeviceList::Microphone microphone;
    if (!findMicrophone(device ? device : "", microphone))
        return refused(KALO_ERROR_NOT_FOUND);
    return made(new (std::nothrow) MicrophoneNode(microphone, sampleRate, channels, blockSize));
}

KaloNode *KaloAVSourceCreate(void)
{
    return made(new (std::nothrow) PlainSourceNode);
}

// The cast gives null both for a null source and for another type of node, so one check covers
// both.
int KaloAVSourceSetFormat(KaloNode *source, const KaloAVFormat *format)
{
    auto *plain = dynamic_cast<PlainSourceNode *>(source);
    if (!plain || !format)
        return fail(KALO_ERROR_ARGUMENT);
    auto lock = lockNode(source);
    plain->format = *format;
    plain->hasFormat = true;
    return KALO_OK;
}

// Delivers on the caller's thread, with the scene locked, and returns after the targets have had
// the packet. The caller keeps its reference.
int KaloAVSourcePushPacket(KaloNode *source, KaloAVPacket *packet)
{
    auto *plain = dynamic_cast<PlainSourceNode *>(source);
    if (!plain || !packet)
        return fail(KALO_ERROR_ARGUMENT);
    auto lock = lockNode(source);
    if (plain->hasFormat && plain->format.type != packet->descriptor.kind)
        return fail(KALO_ERROR_ARGUMENT);
    // A stopped source, or one outside a scene, drops the packet and still reports success, so a
    // producer can keep pushing during a pause.
    if (plain->paused || !plain->active)
        return KALO_OK;
    if (KaloScene *scene = plain->scene.load())
        scenePass(scene, [plain, packet] { plain->forward(packet); });
    return KALO_OK;
}
