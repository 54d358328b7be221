// Real cameras, microphones, speakers and screens through Qt.

#include "platform/kalo/KaloQtDevices.h"

#include "platform/kalo/KaloWorkerThread.h"

#include <QAbstractVideoSurface>
#include <QAudioDeviceInfo>
#include <QAudioInput>
#include <QAudioOutput>
#include <QCamera>
#include <QCameraInfo>
#include <QCameraViewfinderSettings>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIODevice>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QVideoFrame>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <functional>
#include <libyuv.h>
#include <mutex>

using namespace kalo;

namespace {

// ---- The device thread ----

// Qt's audio and camera objects are made, run and deleted on this thread, which has an event
// loop for their timers and for the frames the camera backend posts.
WorkerThread &deviceThread()
{
    // Made on first use, by whichever thread gets here first, and then shared by every microphone,
    // speaker and camera in this file.
    static WorkerThread instance(QStringLiteral("KaloDevices"));
    return instance;
}

// A Qt object made on the device thread, deleted there when its node goes.
template <typename T> struct DeviceObject
{
    // Filled in by the task that makes the object, so it is null until that has run. It goes back
    // to null by itself when the object is deleted, also when its Qt parent deletes it.
    QPointer<T> object;
};

// The task captures the holder, not the raw pointer, so the pointer is read on the device thread
// at the time of deletion. If the object was never made or is already gone, it deletes null, which
// does nothing.
template <typename T> void deleteOnDeviceThread(const std::shared_ptr<DeviceObject<T>> &holder)
{
    deviceThread().run([holder](QObject *) { delete holder->object.data(); });
}

bool haveApplication()
{
    return QCoreApplication::instance() != nullptr;
}

// ---- Audio devices ----

// "PortAudio:<name>1" → the Qt device of that name; "default" → Qt's default device when it has
// a name, else the first named one. Nameless devices (Qt lists one without a sound server) never.
QAudioDeviceInfo audioDevice(const std::string &device, QAudio::Mode mode)
{
    if (!haveApplication())
        return {};
    const QList<QAudioDeviceInfo> all = QAudioDeviceInfo::availableDevices(mode);
    if (device.empty() || device == "default") {
        const QAudioDeviceInfo preferred = mode == QAudio::AudioInput
            ? QAudioDeviceInfo::defaultInputDevice()
            : QAudioDeviceInfo::defaultOutputDevice();
        if (!preferred.isNull() && !preferred.deviceName().isEmpty())
            return preferred;
        for (const QAudioDeviceInfo &info : all) {
            if (!info.deviceName().isEmpty())
                return info;
        }
        return {};
    }
    // For example "PortAudio:USB Mic1" is looked up as "USB Mic"; a name without that wrapping is
    // compared as it stands.
    const QString name = QString::fromStdString(audioDeviceName(device));
    if (name.isEmpty())
        return {};
    for (const QAudioDeviceInfo &info : all) {
        if (info.deviceName() == name)
            return info;
    }
    // A named device that is not there gives a null info, not the default device, so callers can
    // report it as missing instead of quietly using another one.
    return {};
}

// The one sample layout for both directions. The microphone's reader and FeedDevice::readData cast
// the bytes to int16_t, so size and type must stay in step with them. The create functions ask
// isFormatSupported() with this same format before a device is opened.
QAudioFormat pcmFormat(int sampleRate, int channels)
{
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(channels);
    format.setSampleSize(16);
    format.setCodec(QStringLiteral("audio/pcm"));
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setSampleType(QAudioFormat::SignedInt);
    return format;
}

// Samples between a Qt audio object and a node; at most a second waits, the oldest go first.
class SampleFeed
{
public:
    // Capacity counts single samples, not frames: 48000 Hz in stereo gives 96000, which is one
    // second.
    explicit SampleFeed(size_t capacity)
        : m_capacity(capacity)
    { }
    void append(const int16_t *samples, size_t count)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        // Appends first and trims afterwards. With a capacity of 96000, 95000 waiting and 4000
        // arriving, the size reaches 99000 and the oldest 3000 go. A single append larger than the
        // capacity keeps only its newest part.
        m_samples.insert(m_samples.end(), samples, samples + count);
        if (m_samples.size() > m_capacity)
            m_samples.erase(m_samples.begin(),
                m_samples.begin() + std::ptrdiff_t(m_samples.size() - m_capacity));
    }
    // Exactly count samples, or nothing.
    bool take(int16_t *out, size_t count)
    {
        // When too little waits, the feed is left untouched, so a partial block stays for the next
        // call and no block goes out with a gap.
        std::lock_guard<std::mutex> guard(m_mutex);
        if (m_samples.size() < count)
            return false;
        std::copy_n(m_samples.begin(), count, out);
        m_samples.erase(m_samples.begin(), m_samples.begin() + std::ptrdiff_t(count));
        return true;
    }
    // Up to count samples; how many.
    size_t takeSome(int16_t *out, size_t count)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        // May be 0. Nothing is written past n, so the caller has to fill the rest of out itself.
        const size_t n = std::min(count, m_samples.size());
        std::copy_n(m_samples.begin(), n, out);
        m_samples.erase(m_samples.begin(), m_samples.begin() + std::ptrdiff_t(n));
        return n;
    }
    void clear()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_samples.clear();
    }

private:
    // Guards m_samples, which is filled and emptied from different threads. The capacity is fixed
    // at construction and needs no lock.
    std::mutex m_mutex;
    std::deque<int16_t> m_samples;
    size_t m_capacity;
};

// An audio source in two halves. On the device thread Qt's readyRead moves bytes into the feed;
// tick() cuts the feed into packets of blockSize frames and forwards them. The halves share only
// the feed and the object holder, both through shared pointers, so the device side never touches
// the node itself.
class MicrophoneNode : public KaloNode
{
public:
    MicrophoneNode(const QAudioDeviceInfo &device, int sampleRate, int channels, int blockSize)
        : KaloNode("AudioIn")
        , m_feed(std::make_shared<SampleFeed>(size_t(sampleRate) * channels))
        , m_input(std::make_shared<InputObjects>())
        , m_sampleRate(sampleRate)
        , m_channels(channels)
        , m_blockSize(blockSize)
    {
        // Time of one block in microseconds: 960 frames at 48000 Hz give 20000.
        periodUs = 1e6 * blockSize / sampleRate;
        const QAudioFormat format = pcmFormat(sampleRate, channels);
        // The task and the signal handler get these copies rather than this, so a late signal
        // still writes into a feed that exists while the node is being destroyed.
        auto feed = m_feed;
        auto holder = m_input;
        deviceThread().run([device, format, feed, holder](QObject *worker) {
            auto *input = new QAudioInput(device, format, worker);
            holder->input = input;
            QIODevice *io = input->start();
            if (!io)
                return; // a device that does not open stays silent
            holder->stream = io;
            // A tenth of a second at most per signal: a device without a pace of its own (ALSA's
            // null device) has "everything" ready.
            const qint64 chunk = qint64(format.bytesForDuration(100000)) & ~qint64(1);
            // With input as the context object the connection ends when input is deleted, so the
            // handler cannot run on a stream whose input is gone. For 48000 Hz stereo, chunk is
            // 19200 bytes.
            QObject::connect(io, &QIODevice::readyRead, input, [io, feed, chunk] {
                QByteArray bytes(int(chunk), Qt::Uninitialized);
                const qint64 got = io->read(bytes.data(), chunk);
                // read() gives -1 on an error and 0 when nothing waits; neither reaches the feed.
                if (got > 0)
                    feed->append(reinterpret_cast<const int16_t *>(bytes.constData()),
                        size_t(got) / sizeof(int16_t));
            });
        });
    }
    ~MicrophoneNode() override
    {
        deviceThread().run([holder = m_input](QObject *) {
            delete holder->input.data();
            // Qt's ALSA input never frees the stream it made for reading; other back ends free
            // theirs with the input, which leaves the pointer null.
            delete holder->stream.data();
        });
    }

    void tick() override
    {
        if (!active || paused || !audioDevicesRunning()) {
            m_feed->clear(); // nothing recorded meanwhile comes out late
            return;
        }
        // Catches up a little when the device ran ahead of the scene's clock.
        for (int round = 0; round < 4; ++round) {
            // Made before the feed is asked, because take() writes straight into the packet's
            // buffer. When the feed is short the packet is released unused and the tick ends. One
            // tick forwards at most four blocks.
            KaloAVPacket *packet = newAudioPacket(m_sampleRate, m_channels, m_blockSize);
            if (!packet)
                return;
            auto *samples = reinterpret_cast<int16_t *>(packet->data.data());
            // Samples over all channels: 960 frames in stereo are 1920.
            const size_t count = size_t(m_blockSize) * m_channels;
            if (!m_feed->take(samples, count)) {
                KaloAVPacketRelease(packet);
                return;
            }
            auto &d = packet->descriptor;
            d.level = peakLevel(samples, count);
            // Derived from the number of blocks sent, not from a clock, so it advances evenly and
            // stands still during a pause. At 48000 Hz with 960 frames, block 3 gets 3 * 960 *
            // 1000000 / 48000 = 60000. The 64-bit m_blocks comes first so that the whole product
            // is computed in 64 bits.
            d.timestampUs = m_blocks * m_blockSize * 1000000 / m_sampleRate;
            d.value = uint32_t(m_blocks);
            ++m_blocks;
            forward(packet);
            KaloAVPacketRelease(packet);
        }
    }

    // A source has no input; packets sent to it are ignored.
    void receive(KaloAVPacket *) override { }

private:
    std::shared_ptr<SampleFeed> m_feed;
    struct InputObjects
    {
        QPointer<QAudioInput> input;
        QPointer<QIODevice> stream;
    };
    std::shared_ptr<InputObjects> m_input;
    int m_sampleRate, m_channels, m_blockSize;
    // Not reset by a pause, so block numbers and timestamps go on where they stopped.
    int64_t m_blocks = 0;
};

// What the output pulls: the waiting samples, then silence, so that it keeps its pace.
class FeedDevice : public QIODevice
{
public:
    FeedDevice(std::shared_ptr<SampleFeed> feed, std::shared_ptr<std::atomic<int64_t>> consumed,
        QObject *parent)
        : QIODevice(parent)
        , m_feed(std::move(feed))
        , m_consumed(std::move(consumed))
    { }
    bool isSequential() const override { return true; }
    // Reports data even when the feed is empty, since readData() can always supply silence. An
    // output that saw 0 here could take the stream for dry and stop pulling.
    qint64 bytesAvailable() const override { return 4096 + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // Whole samples only: a request of 4096 bytes becomes 2048 samples, and an odd last byte
        // is left out of the returned size.
        const size_t count = size_t(maxSize) / sizeof(int16_t);
        auto *samples = reinterpret_cast<int16_t *>(data);
        const size_t got = m_feed->takeSome(samples, count);
        // Counts real samples, not the silence after them: with 2048 asked and 1500 waiting, the
        // counter grows by 1500 and 548 zeros follow.
        m_consumed->fetch_add(int64_t(got));
        std::fill(samples + got, samples + count, int16_t(0));
        return qint64(count * sizeof(int16_t));
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    std::shared_ptr<SampleFeed> m_feed;
    std::shared_ptr<std::atomic<int64_t>> m_consumed;
};

// play() only queues samples; the Qt output pulls them through a FeedDevice at the pace of the
// device. The feed and the counter are shared with that FeedDevice, so they stay valid until both
// the speaker and the Qt objects are gone.
class QtSpeaker : public qtdevices::Speaker
{
public:
    QtSpeaker(const QAudioDeviceInfo &device, int sampleRate, int channels)
        : m_feed(std::make_shared<SampleFeed>(size_t(sampleRate) * channels))
        , m_consumed(std::make_shared<std::atomic<int64_t>>(0))
        , m_output(std::make_shared<DeviceObject<QAudioOutput>>())
    {
        const QAudioFormat format = pcmFormat(sampleRate, channels);
        auto feed = m_feed;
        auto consumed = m_consumed;
        auto holder = m_output;
        deviceThread().run([device, format, feed, consumed, holder](QObject *worker) {
            auto *output = new QAudioOutput(device, format, worker);
            holder->object = output;
            // A child of the output, so deleting the output on the device thread deletes it too.
            auto *source = new FeedDevice(feed, consumed, output);
            // The output reads from the device it is given but does not open it, so this has to
            // come before start().
            source->open(QIODevice::ReadOnly);
            output->start(source);
        });
    }
    ~QtSpeaker() override { deleteOnDeviceThread(m_output); }

    // When more than a second is waiting the oldest samples are dropped, so a slow device costs
    // sound rather than an ever longer delay.
    void play(const int16_t *samples, size_t count) override { m_feed->append(samples, count); }
    // Samples over all channels that the output has pulled, not frames. The last of them may still
    // sit in the output's buffer, not yet heard.
    int64_t consumed() const override { return m_consumed->load(); }

private:
    std::shared_ptr<SampleFeed> m_feed;
    std::shared_ptr<std::atomic<int64_t>> m_consumed;
    std::shared_ptr<DeviceObject<QAudioOutput>> m_output;
};

// ---- Cameras ----

// The newest picture, handed from the camera's thread to the node.
class PictureFeed
{
public:
    ~PictureFeed()
    {
        // No lock is needed: the feed is held by shared pointers, and the last holder is the one
        // running this.
        if (m_latest)
            KaloAVPacketRelease(m_latest);
    }
    void put(KaloAVPacket *packet)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        // Takes over the caller's reference. After the swap, packet is the former picture, which
        // is released here if the node never took it.
        std::swap(m_latest, packet);
        if (packet)
            KaloAVPacketRelease(packet);
    }
    KaloAVPacket *take()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        // The reference passes to the caller. The slot is then empty until the next frame, so no
        // picture is handed out twice.
        KaloAVPacket *packet = m_latest;
        m_latest = nullptr;
        return packet;
    }

private:
    std::mutex m_mutex;
    KaloAVPacket *m_latest = nullptr;
};

// A frame of the camera in I420 at its own size; NULL for a format we do not read.
KaloAVPacket *framePicture(const QVideoFrame &frame)
{
    const int w = frame.width(), h = frame.height();
    KaloAVPacket *packet = newVideoPacket(w, h, KALO_PIXELS_I420);
    if (!packet)
        return nullptr;
    auto &d = packet->descriptor;
    // libyuv returns 0 on success, so starting from -1 lets an unknown format and a failed
    // conversion leave through the same release below.
    int result = -1;
    switch (frame.pixelFormat()) {
    case QVideoFrame::Format_YUV420P:
    case QVideoFrame::Format_YV12: {
        // YV12 stores V before U. Exchanging planes 1 and 2 puts U into d.planes[1] in both cases;
        // without it the two colour channels would be swapped.
        const bool swapped = frame.pixelFormat() == QVideoFrame::Format_YV12;
        result = libyuv::I420Copy(frame.bits(0), frame.bytesPerLine(0), frame.bits(swapped ? 2 : 1),
            frame.bytesPerLine(swapped ? 2 : 1), frame.bits(swapped ? 1 : 2),
            frame.bytesPerLine(swapped ? 1 : 2), d.planes[0], d.strides[0], d.planes[1],
            d.strides[1], d.planes[2], d.strides[2], w, h);
        break;
    }
    case QVideoFrame::Format_NV12:
        result = libyuv::NV12ToI420(frame.bits(0), frame.bytesPerLine(0), frame.bits(1),
            frame.bytesPerLine(1), d.planes[0], d.strides[0], d.planes[1], d.strides[1],
            d.planes[2], d.strides[2], w, h);
        break;
    // Like NV12, a luma plane and one plane of interleaved chroma, but with V first, hence its own
    // converter.
    case QVideoFrame::Format_NV21:
        result = libyuv::NV21ToI420(frame.bits(0), frame.bytesPerLine(0), frame.bits(1),
            frame.bytesPerLine(1), d.planes[0], d.strides[0], d.planes[1], d.strides[1],
            d.planes[2], d.strides[2], w, h);
        break;
    // This format and UYVY pack luma and chroma into a single plane, so only plane 0 is read.
    case QVideoFrame::Format_YUYV:
        result = libyuv::YUY2ToI420(frame.bits(0), frame.bytesPerLine(0), d.planes[0], d.strides[0],
            d.planes[1], d.strides[1], d.planes[2], d.strides[2], w, h);
        break;
    case QVideoFrame::Format_UYVY:
        result = libyuv::UYVYToI420(frame.bits(0), frame.bytesPerLine(0), d.planes[0], d.strides[0],
            d.planes[1], d.strides[1], d.planes[2], d.strides[2], w, h);
        break;
    case QVideoFrame::Format_RGB32:
    case QVideoFrame::Format_ARGB32:
        // Qt's 0xAARRGGBB words are libyuv's ARGB in memory on a little-endian machine.
        result = libyuv::ARGBToI420(frame.bits(0), frame.bytesPerLine(0), d.planes[0], d.strides[0],
            d.planes[1], d.strides[1], d.planes[2], d.strides[2], w, h);
        break;
    default:
        break;
    }
    if (result != 0) {
        KaloAVPacketRelease(packet);
        return nullptr;
    }
    return packet;
}

// The centred part of picture in the aspect of width × height, scaled to that size.
KaloAVPacket *fitPicture(KaloAVPacket *picture, int width, int height)
{
    const auto &s = picture->descriptor;
    // Nothing to crop or scale, so the same packet goes back with one more reference. The caller
    // can then release the picture and the result separately in either case.
    if (s.width == width && s.height == height) {
        retainPacket(picture);
        return picture;
    }
    // The larger dimension is cut, comparing the aspects by 64-bit cross products. 1280x720 to
    // 640x640: 819200 > 460800, so the width becomes 720. 640x480 to 1280x720: 460800 < 614400, so
    // the height becomes 360.
    int cw = s.width, ch = s.height;
    if (int64_t(cw) * height > int64_t(ch) * width)
        cw = int(int64_t(ch) * width / height);
    else
        ch = int(int64_t(cw) * height / width);
    // I420 chroma has half the resolution, so the crop is kept even. The minimum of 2 keeps an
    // extreme aspect from rounding a side down to nothing.
    cw = std::max(2, cw & ~1);
    ch = std::max(2, ch & ~1);
    // Even offsets keep chroma aligned with luma, because the chroma planes start at x / 2 and y /
    // 2. For the 720 wide cut out of 1280, x is 280 and the chroma offset 140.
    const int x = ((s.width - cw) / 2) & ~1, y = ((s.height - ch) / 2) & ~1;
    KaloAVPacket *out = newVideoPacket(width, height, KALO_PIXELS_I420);
    if (!out)
        return nullptr;
    auto &o = out->descriptor;
    libyuv::I420Scale(s.planes[0] + size_t(y) * s.strides[0] + x, s.strides[0],
        s.planes[1] + size_t(y / 2) * s.strides[1] + x / 2, s.strides[1],
        s.planes[2] + size_t(y / 2) * s.strides[2] + x / 2, s.strides[2], cw, ch, o.planes[0],
        o.strides[0], o.planes[1], o.strides[1], o.planes[2], o.strides[2], width, height,
        libyuv::kFilterBilinear);
    return out;
}

// The sink of Qt's camera pipeline. present() maps a frame, converts it to I420, crops and scales
// it to the node's size and puts it into the feed, so the node only has to take a finished
// picture.
class CameraSurface : public QAbstractVideoSurface
{
public:
    CameraSurface(std::shared_ptr<PictureFeed> feed, int width, int height, QObject *parent)
        : QAbstractVideoSurface(parent)
        , m_feed(std::move(feed))
        , m_width(width)
        , m_height(height)
    { }

    QList<QVideoFrame::PixelFormat> supportedPixelFormats(
        QAbstractVideoBuffer::HandleType type) const override
    {
        // framePicture() reads pixels through bits(), so only frames in ordinary memory are
        // offered, not textures or other handles.
        if (type != QAbstractVideoBuffer::NoHandle)
            return {};
        // Keep in step with the switch in framePicture(): a format listed here without a case
        // there would be accepted and each of its frames dropped.
        return { QVideoFrame::Format_YUV420P, QVideoFrame::Format_YV12, QVideoFrame::Format_NV12,
            QVideoFrame::Format_NV21, QVideoFrame::Format_YUYV, QVideoFrame::Format_UYVY,
            QVideoFrame::Format_RGB32, QVideoFrame::Format_ARGB32 };
    }

    bool present(const QVideoFrame &frame) override
    {
        // map() changes the frame object, and the argument is const. The copy shares the same
        // buffer, so no pixels are copied.
        QVideoFrame mapped(frame);
        if (!mapped.map(QAbstractVideoBuffer::ReadOnly))
            return true; // one lost frame; the next may map
        KaloAVPacket *picture = framePicture(mapped);
        // Safe only after the conversion, which has copied the pixels into the packet.
        mapped.unmap();
        if (!picture)
            return true;
        KaloAVPacket *fitted = fitPicture(picture, m_width, m_height);
        // Drops this function's own reference; fitted has its own, even when it is the same
        // packet. put() then takes that one over.
        KaloAVPacketRelease(picture);
        if (fitted)
            m_feed->put(fitted);
        return true;
    }

private:
    std::shared_ptr<PictureFeed> m_feed;
    int m_width, m_height;
};

// A camera runs on the device thread at its own rate and leaves its newest picture in the feed;
// the node collects it when its base class asks. Frames that come faster than that replace each
// other.
class CameraNode : public KaloCameraNode
{
public:
    CameraNode(const QCameraInfo &info, int width, int height, int fps)
        : KaloCameraNode(fps)
        , m_feed(std::make_shared<PictureFeed>())
        , m_camera(std::make_shared<DeviceObject<QCamera>>())
    {
        auto feed = m_feed;
        auto holder = m_camera;
        deviceThread().run([info, feed, holder, width, height](QObject *worker) {
            auto *camera = new QCamera(info, worker);
            holder->object = camera;
            // Parented to the camera, so it goes when the camera is deleted; its shared pointer
            // keeps the feed alive until then.
            camera->setViewfinder(new CameraSurface(feed, width, height, camera));
            QCameraViewfinderSettings settings;
            // Only a request: frames that arrive in another size are fitted by the surface.
            settings.setResolution(width, height);
            camera->setViewfinderSettings(settings);
            camera->start();
        });
    }
    ~CameraNode() override { deleteOnDeviceThread(m_camera); }

protected:
    // Null when no new frame has come since the last call.
    KaloAVPacket *nextPicture() override { return m_feed->take(); }
    // Empties the slot, so the next nextPicture() can only give a frame that came after this call.
    void skipPicture() override
    {
        if (KaloAVPacket *stale = m_feed->take())
            KaloAVPacketRelease(stale);
    }

private:
    std::shared_ptr<PictureFeed> m_feed;
    std::shared_ptr<DeviceObject<QCamera>> m_camera;
};

// ---- Screens ----

bool onGuiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// GUI thread only. The screen's picture with our excluded window blanked out; null without one.
QImage grabScreen(int index, int32_t excludedWindow)
{
    // A plain QCoreApplication has no screens, so the cast guards the QGuiApplication calls below.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return {};
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (index < 0 || index >= screens.size())
        return {};
    QScreen *screen = screens.at(index);
    const QRect area = screen->geometry();
    // Window 0 is the screen's root; the area picks this screen's part of a shared root.
    QImage image = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                       .toImage()
                       .convertToFormat(QImage::Format_RGB32);
    // With 0x7FFFFFFF as the id no window is looked for and the picture stays as grabbed.
    if (image.isNull() || excludedWindow == 0x7FFFFFFF)
        return image;
    for (QWindow *window : QGuiApplication::allWindows()) {
        // Only windows that have their native window can carry the id; none is created here.
        if (!window->handle() || !window->isVisible() || WId(excludedWindow) != window->winId())
            continue;
        // Window positions count from the whole desktop's origin, the image from this screen's
        // corner. On a screen that starts at x = 1920, a window at x = 2000 is painted at 80. The
        // frame includes the title bar and borders.
        const QRect frame = window->frameGeometry().translated(-area.topLeft());
        QPainter painter(&image);
        painter.fillRect(frame, Qt::black);
    }
    return image;
}

// Shared by a capture node and the grab it has posted to the GUI thread; the mutex guards the
// fields below. latest is null until the first grab succeeds.
struct ScreenFeed
{
    std::mutex mutex;
    QImage latest;
    bool pending = false;
    int index = 0;
    int32_t excludedWindow = 0x7FFFFFFF;
};

// Posts a grab to the GUI thread unless one is on its way; never waits for it.
void requestGrab(const std::shared_ptr<ScreenFeed> &feed)
{
    QCoreApplication *app = QCoreApplication::instance();
    {
        std::lock_guard<std::mutex> guard(feed->mutex);
        // At most one grab is queued per feed, so a busy GUI thread does not collect a backlog of
        // them.
        if (feed->pending || !app)
            return;
        feed->pending = true;
    }
    // A queued grab must not keep the feed of a deleted node alive; when lock() finds it gone, the
    // grab is skipped.
    std::weak_ptr<ScreenFeed> weak = feed;
    QMetaObject::invokeMethod(
        app,
        [weak] {
            const auto f = weak.lock();
            if (!f)
                return;
            int index;
            int32_t excluded;
            {
                std::lock_guard<std::mutex> guard(f->mutex);
                index = f->index;
                excluded = f->excludedWindow;
            }
            // Grabbed without the lock, so a pull() meanwhile does not wait for the screen.
            const QImage image = grabScreen(index, excluded);
            std::lock_guard<std::mutex> guard(f->mutex);
            // A failed grab keeps the former picture. pending is cleared either way, or no further
            // grab would ever be posted.
            if (!image.isNull())
                f->latest = image;
            f->pending = false;
        },
        Qt::QueuedConnection);
}

// Driven by pull(): each call returns the result of an earlier grab and asks for the next, so the
// picture trails the screen a little but the caller never waits for the GUI thread.
class ScreenCaptureNode : public KaloNode
{
public:
    ScreenCaptureNode(int index, int32_t excludedWindow)
        : KaloNode("ScreenCapture")
        , m_feed(std::make_shared<ScreenFeed>())
    {
        // Both are set before the first grab is posted, which reads them on the GUI thread.
        m_feed->index = index;
        m_feed->excludedWindow = excludedWindow;
        requestGrab(m_feed);
    }

    // The last picture grabbed (NULL before the first), and the next grab posted.
    KaloAVPacket *pull() override
    {
        if (!active || paused)
            return nullptr;
        requestGrab(m_feed);
        QImage image;
        {
            std::lock_guard<std::mutex> guard(m_feed->mutex);
            // QImage shares its pixels, so this copy is cheap under the lock, and a later grab
            // replaces latest without touching the copy read below.
            image = m_feed->latest;
        }
        if (image.isNull())
            return nullptr;
        KaloAVPacket *packet = newVideoPacket(image.width(), image.height(), KALO_PIXELS_RGB32);
        if (!packet)
            return nullptr;
        const auto &d = packet->descriptor;
        // Copied by rows because packet and image may have different strides; an RGB32 pixel takes
        // 4 bytes.
        for (int row = 0; row < image.height(); ++row)
            std::memcpy(d.planes[0] + size_t(row) * d.strides[0], image.constScanLine(row),
                size_t(image.width()) * 4);
        return packet;
    }

    void receive(KaloAVPacket *) override { }

private:
    std::shared_ptr<ScreenFeed> m_feed;
};

// The last pictures of every screen, for enumerations made off the GUI thread.
struct DesktopCache
{
    std::mutex mutex;
    std::vector<qtdevices::DesktopPicture> pictures;
    // True from the posting of a grab until its pictures are stored, so only one is queued at a
    // time.
    bool pending = false;
};

DesktopCache &desktopCache()
{
    static DesktopCache cache;
    return cache;
}

// GUI thread only, as grabScreen() is. The order is that of QGuiApplication::screens(), so entry i
// belongs to screen id i + 1 of createScreenCapture().
std::vector<qtdevices::DesktopPicture> grabDesktops()
{
    std::vector<qtdevices::DesktopPicture> out;
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return out;
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i) {
        qtdevices::DesktopPicture picture;
        picture.name = screens.at(i)->name().toStdString();
        const QImage image = grabScreen(i, 0x7FFFFFFF);
        // A screen that could not be grabbed keeps its entry, with a name but no pixels, so the
        // later ones do not shift.
        if (!image.isNull()) {
            picture.width = image.width();
            picture.height = image.height();
            picture.pixels.resize(size_t(picture.width) * picture.height);
            for (int row = 0; row < picture.height; ++row)
                std::memcpy(picture.pixels.data() + size_t(row) * picture.width,
                    image.constScanLine(row), size_t(picture.width) * 4);
        }
        out.push_back(std::move(picture));
    }
    return out;
}

} // namespace

namespace kalo {
namespace qtdevices {

std::vector<CameraEntry> cameras()
{
    std::vector<CameraEntry> out;
    if (!haveApplication())
        return out;
    // The device name comes first, as it is what createCamera() compares; the description is text
    // for people.
    for (const QCameraInfo &info : QCameraInfo::availableCameras())
        out.push_back({ info.deviceName().toStdString(), info.description().toStdString() });
    return out;
}

KaloNode *createCamera(const std::string &name, int width, int height, int fps)
{
    if (!haveApplication()) {
        fail(KALO_ERROR_NOT_FOUND);
        return nullptr;
    }
    for (const QCameraInfo &info : QCameraInfo::availableCameras()) {
        // An empty name takes the first camera listed.
        if (name.empty() || info.deviceName().toStdString() == name) {
            auto *node = new (std::nothrow) CameraNode(info, width, height, fps);
            if (!node)
                fail(KALO_ERROR_NO_MEMORY);
            return node;
        }
    }
    fail(KALO_ERROR_NOT_FOUND);
    return nullptr;
}

KaloNode *createMicrophone(const std::string &device, int sampleRate, int channels, int blockSize)
{
    const QAudioDeviceInfo info = audioDevice(device, QAudio::AudioInput);
    if (info.isNull()) {
        fail(KALO_ERROR_NOT_FOUND);
        return nullptr;
    }
    // Checked here, with a different error from a missing device, because a node whose device
    // fails to open afterwards just stays silent.
    if (!info.isFormatSupported(pcmFormat(sampleRate, channels))) {
        fail(KALO_ERROR_ARGUMENT);
        return nullptr;
    }
    auto *node = new (std::nothrow) MicrophoneNode(info, sampleRate, channels, blockSize);
    if (!node)
        fail(KALO_ERROR_NO_MEMORY);
    return node;
}

std::shared_ptr<Speaker> openSpeaker(const std::string &device, int sampleRate, int channels)
{
    const QAudioDeviceInfo info = audioDevice(device, QAudio::AudioOutput);
    // Unlike createMicrophone(), this sets no last error; null stands for both a missing device
    // and an unsupported format.
    if (info.isNull() || !info.isFormatSupported(pcmFormat(sampleRate, channels)))
        return nullptr;
    return std::make_shared<QtSpeaker>(info, sampleRate, channels);
}

int screenCount()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return 0;
    return QGuiApplication::screens().size();
}

KaloNode *createScreenCapture(int screenId, int32_t excludedWindow)
{
    // Ids start at 1: with two screens 1 and 2 pass and become indexes 0 and 1. Without a GUI
    // application the count is 0, so every id is refused.
    if (screenId < 1 || screenId > screenCount()) {
        fail(KALO_ERROR_NOT_FOUND);
        return nullptr;
    }
    auto *node = new (std::nothrow) ScreenCaptureNode(screenId - 1, excludedWindow);
    if (!node)
        fail(KALO_ERROR_NO_MEMORY);
    return node;
}

// On the GUI thread the screens are grabbed at once. On another thread the call returns the cached
// pictures and posts a grab to refresh them for later calls, so it does not wait for the GUI
// thread.
std::vector<DesktopPicture> desktops()
{
    DesktopCache &cache = desktopCache();
    if (onGuiThread()) {
        // Grabbed before taking the lock, so callers on other threads are not held up meanwhile.
        std::vector<DesktopPicture> pictures = grabDesktops();
        std::lock_guard<std::mutex> guard(cache.mutex);
        cache.pictures = pictures;
        return pictures;
    }
    QCoreApplication *app = QCoreApplication::instance();
    std::lock_guard<std::mutex> guard(cache.mutex);
    if (app && !cache.pending) {
        cache.pending = true;
        QMetaObject::invokeMethod(
            app,
            [] {
                std::vector<DesktopPicture> pictures = grabDesktops();
                DesktopCache &c = desktopCache();
                std::lock_guard<std::mutex> guard(c.mutex);
                c.pictures = std::move(pictures);
                c.pending = false;
            },
            Qt::QueuedConnection);
    }
    // What the cache holds now, usually without the grab just posted: a first call off the GUI
    // thread can come back empty, and a later one gets its pictures.
    return cache.pictures;
}

} // namespace qtdevices
} // namespace kalo
