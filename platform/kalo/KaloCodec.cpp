// VP8 through libvpx, Opus through libopus.

#include "platform/kalo/KaloCodec.h"

#include <algorithm>
#include <cstring>
#include <libyuv.h>
#include <opus/opus.h>
#include <vpx/vp8cx.h>
#include <vpx/vp8dx.h>
#include <vpx/vpx_decoder.h>
#include <vpx/vpx_encoder.h>

namespace kalo {

// ---- VP8 ----

// Fixed realtime speed, the fastest the encoder has.
constexpr int kEncoderSpeed = -16;

// Owns the libvpx context and all that must outlast a single encode call: the size it was opened
// for, the wanted rates and the timeline. A size change reopens the codec through start, while the
// timeline fields carry on, so stamps keep rising across the change.
struct VideoEncoder::State
{
    vpx_codec_ctx_t codec {};
    vpx_codec_enc_cfg_t config {};
    bool open = false;
    int width = 0, height = 0;
    int fps = 10;
    int kbps = 500;
    // Set by setBitrate and used up in encode, so libvpx is only touched on the encoding path.
    bool reconfigure = false;
    // Stamp of the last keyframe that really came out, not of the last one asked for. A keyframe
    // that is due but whose encode fails therefore stays due.
    int64_t lastKeyUs = 0;
    // Stamp given to the last picture; -1 until the first one, which marks the start of the
    // timeline.
    int64_t lastPts = -1;
    int64_t stampedPts = 0; // the last picture's own stamp
    int64_t unstamped = 0; // pictures since, counted at the frame rate

    // Does nothing unless a codec is open, so start and the destructor can both call it at any
    // time.
    void close()
    {
        if (open)
            vpx_codec_destroy(&codec);
        open = false;
    }

    // Opens a fresh encoder for this size. If it fails, open stays false and the next encode call
    // tries again.
    bool start(int w, int h)
    {
        close();
        // Fills the whole structure with defaults, so the assignments below must come after it.
        if (vpx_codec_enc_config_default(vpx_codec_vp8_cx(), &config, 0) != VPX_CODEC_OK)
            return false;
        config.g_w = unsigned(w);
        config.g_h = unsigned(h);
        config.g_timebase = { 1, 1000000 }; // timestamps in µs
        config.rc_target_bitrate = unsigned(kbps);
        config.rc_end_usage = VPX_CBR;
        // Zero turns the encoder's own frame dropping off.
        config.rc_dropframe_thresh = 0;
        // No lookahead: the packet for a picture comes out of the same call that put the picture
        // in.
        config.g_lag_in_frames = 0;
        config.g_error_resilient = VPX_ERROR_RESILIENT_DEFAULT;
        config.g_threads = 1;
        // Keyframes only where this class asks for them.
        config.kf_mode = VPX_KF_DISABLED;
        if (vpx_codec_enc_init(&codec, vpx_codec_vp8_cx(), &config, 0) != VPX_CODEC_OK)
            return false;
        // A negative value fixes the speed. A positive one lets the encoder slow down until it
        // fills part of the frame interval (its slowest search at 10 fps), which keeps a call's
        // media threads busy for nothing; the fastest search costs little picture quality.
        vpx_codec_control(&codec, VP8E_SET_CPUUSED, kEncoderSpeed);
        open = true;
        width = w;
        height = h;
        return true;
    }
};

VideoEncoder::VideoEncoder()
    : d(new State)
{ }

VideoEncoder::~VideoEncoder()
{
    d->close();
}

void VideoEncoder::setBitrate(int kbps)
{
    // Held between 16 and 20000 kbit/s. Before the first picture only the stored number matters,
    // as start reads it.
    d->kbps = std::max(16, std::min(kbps, 20000));
    d->reconfigure = true;
}

void VideoEncoder::setFrameRate(int fps)
{
    // Never below 1, because encode divides by it. It sets the frame duration and the step for
    // pictures without a usable stamp.
    d->fps = std::max(1, std::min(fps, 120));
}

bool VideoEncoder::encode(
    const KaloAVPacket *picture, bool forceKeyframe, std::vector<uint8_t> &out, bool &keyframe)
{
    out.clear();
    keyframe = false;
    if (!picture || picture->descriptor.kind != 1 || picture->pixels != KALO_PIXELS_I420)
        return false;
    const auto &p = picture->descriptor;
    bool key = forceKeyframe;
    // libvpx is opened for one size, so the first picture and each change of size go through
    // start.
    if (!d->open || p.width != d->width || p.height != d->height) {
        if (!d->start(p.width, p.height))
            return false;
        key = true;
        // start has just read kbps, so a bitrate change still waiting is already in force.
        d->reconfigure = false;
    } else if (d->reconfigure) {
        d->config.rc_target_bitrate = unsigned(d->kbps);
        vpx_codec_enc_config_set(&d->codec, &d->config);
        d->reconfigure = false;
    }
    // A picture not stamped later than the last (a source without clock) counts one frame
    // interval on from the last real stamp: rate control and the keyframe cadence read
    // durations from the stamps.
    int64_t pts;
    if (d->lastPts < 0 || p.timestampUs > d->lastPts) {
        pts = std::max<int64_t>(p.timestampUs, 0);
        d->stampedPts = pts;
        d->unstamped = 0;
    } else {
        ++d->unstamped;
        // At 10 fps after a real stamp of 5000000, unstamped pictures get 5100000, 5200000 and so
        // on. If the rate then rises, the sum can fall behind: at 30 fps the second one would be
        // 5066666, so lastPts + 1 gives 5100001 instead. libvpx needs stamps that strictly
        // increase.
        pts = std::max(d->stampedPts + d->unstamped * 1000000 / d->fps, d->lastPts + 1);
    }
    if (d->lastPts < 0 || pts - d->lastKeyUs >= kKeyframeIntervalUs)
        key = true;
    d->lastPts = pts;

    vpx_image_t image;
    // Wrapping fills in the image description and copies no pixels. It assumes planes packed one
    // after the other, so the loop below puts in the packet's own pointers and strides.
    if (!vpx_img_wrap(
            &image, VPX_IMG_FMT_I420, unsigned(p.width), unsigned(p.height), 1, p.planes[0]))
        return false;
    for (int i = 0; i < 3; ++i) {
        image.planes[i] = p.planes[i];
        image.stride[i] = p.strides[i];
    }
    const auto duration = static_cast<unsigned long>(1000000 / d->fps);
    if (vpx_codec_encode(
            &d->codec, &image, pts, duration, key ? VPX_EFLAG_FORCE_KF : 0, VPX_DL_REALTIME)
        != VPX_CODEC_OK)
        return false;
    vpx_codec_iter_t iterator = nullptr;
    while (const vpx_codec_cx_pkt_t *packet = vpx_codec_get_cx_data(&d->codec, &iterator)) {
        // The encoder can also hand out packets that are not picture data, such as statistics.
        if (packet->kind != VPX_CODEC_CX_FRAME_PKT)
            continue;
        const auto *bytes = static_cast<const uint8_t *>(packet->data.frame.buf);
        out.insert(out.end(), bytes, bytes + packet->data.frame.sz);
        // Goes by what the encoder produced, since it may make a keyframe without being asked.
        if (packet->data.frame.flags & VPX_FRAME_IS_KEY) {
            keyframe = true;
            d->lastKeyUs = pts;
        }
    }
    // A larger frame is reported as failed, although out still holds its bytes.
    return out.size() <= kMaxCodecFrame;
}

struct VideoDecoder::State
{
    vpx_codec_ctx_t codec {};
    bool open = false;
    // True until a keyframe has decoded; delta frames only make sense on top of one.
    bool awaitKey = true;
};

VideoDecoder::VideoDecoder()
    : d(new State)
{
    // If this fails, decode returns null for all input and a keyframe stays awaited.
    d->open = vpx_codec_dec_init(&d->codec, vpx_codec_vp8_dx(), nullptr, 0) == VPX_CODEC_OK;
}

VideoDecoder::~VideoDecoder()
{
    if (d->open)
        vpx_codec_destroy(&d->codec);
}

bool VideoDecoder::awaitsKeyframe() const
{
    return d->awaitKey;
}

void VideoDecoder::awaitKeyframe()
{
    // The codec itself is left alone; decodeFrame just turns delta frames away until a keyframe
    // comes.
    d->awaitKey = true;
}

KaloAVPacket *VideoDecoder::decode(const uint8_t *data, size_t size)
{
    // Whatever fails leaves the picture unknown: wait for the next keyframe.
    KaloAVPacket *picture = decodeFrame(data, size);
    if (!picture)
        d->awaitKey = true;
    return picture;
}

KaloAVPacket *VideoDecoder::decodeFrame(const uint8_t *data, size_t size)
{
    if (!d->open || !data || size == 0 || size > kMaxCodecFrame)
        return nullptr;
    vpx_codec_stream_info_t info {};
    info.sz = sizeof info;
    // Reads only the frame header. A failed peek is no verdict once a keyframe has decoded: the
    // data still goes to the decoder, which judges it.
    if (vpx_codec_peek_stream_info(vpx_codec_vp8_dx(), data, unsigned(size), &info)
        != VPX_CODEC_OK) {
        if (d->awaitKey)
            return nullptr; // a delta frame cannot start a picture
    } else if (info.is_kf
        && (info.w == 0 || info.h == 0 || info.w > unsigned(kMaxVideoSide)
            || info.h > unsigned(kMaxVideoSide))) {
        // Refused before decoding, so the codec never sets up buffers for a picture of that size.
        return nullptr;
    }
    if (d->awaitKey && !info.is_kf)
        return nullptr;
    if (vpx_codec_decode(&d->codec, data, unsigned(size), nullptr, 0) != VPX_CODEC_OK) {
        d->awaitKey = true;
        return nullptr;
    }
    vpx_codec_iter_t iterator = nullptr;
    // The image belongs to the codec and lasts only until its next call, so the pixels are copied
    // into a packet below.
    vpx_image_t *image = vpx_codec_get_frame(&d->codec, &iterator);
    if (!image || image->fmt != VPX_IMG_FMT_I420) {
        d->awaitKey = true;
        return nullptr;
    }
    int corrupt = 0;
    if (vpx_codec_control(&d->codec, VP8D_GET_FRAME_CORRUPTED, &corrupt) == VPX_CODEC_OK
        && corrupt) {
        d->awaitKey = true;
        return nullptr;
    }
    d->awaitKey = false;
    KaloAVPacket *picture = newVideoPacket(int(image->d_w), int(image->d_h), KALO_PIXELS_I420);
    if (!picture)
        return nullptr;
    auto &o = picture->descriptor;
    libyuv::I420Copy(image->planes[0], image->stride[0], image->planes[1], image->stride[1],
        image->planes[2], image->stride[2], o.planes[0], o.strides[0], o.planes[1], o.strides[1],
        o.planes[2], o.strides[2], o.width, o.height);
    return picture;
}

// ---- Opus ----

struct AudioEncoder::State
{
    OpusEncoder *encoder = nullptr;
};

AudioEncoder::AudioEncoder()
    : d(new State)
{
    int error = 0;
    // One channel, tuned for speech. On failure the pointer stays null, which valid reports and
    // the other methods check.
    d->encoder = opus_encoder_create(kAudioSampleRate, 1, OPUS_APPLICATION_VOIP, &error);
    if (error != OPUS_OK)
        d->encoder = nullptr;
}

AudioEncoder::~AudioEncoder()
{
    if (d->encoder)
        opus_encoder_destroy(d->encoder);
}

bool AudioEncoder::valid() const
{
    return d->encoder != nullptr;
}

void AudioEncoder::setBitrate(int bitsPerSecond)
{
    // Takes bits per second, unlike the video side's kbit/s, and holds them between 6000 and
    // 510000.
    if (d->encoder)
        opus_encoder_ctl(
            d->encoder, OPUS_SET_BITRATE(std::max(6000, std::min(bitsPerSecond, 510000))));
}

bool AudioEncoder::encode(const int16_t *samples, size_t count, std::vector<uint8_t> &out)
{
    out.clear();
    // Opus takes only certain frame lengths; this class uses just the 20 ms one, 960 samples.
    if (!d->encoder || !samples || count != size_t(kAudioFrameSamples))
        return false;
    // Room for the largest packet, the same 1500 bytes that AudioDecoder::decode accepts; cut to
    // the real length afterwards.
    out.resize(1500);
    const int n = opus_encode(d->encoder, samples, kAudioFrameSamples, out.data(), 1500);
    if (n < 0) {
        out.clear();
        return false;
    }
    out.resize(size_t(n));
    return true;
}

struct AudioDecoder::State
{
    OpusDecoder *decoder = nullptr;
};

AudioDecoder::AudioDecoder()
    : d(new State)
{
    int error = 0;
    d->decoder = opus_decoder_create(kAudioSampleRate, 1, &error);
    if (error != OPUS_OK)
        d->decoder = nullptr;
}

AudioDecoder::~AudioDecoder()
{
    if (d->decoder)
        opus_decoder_destroy(d->decoder);
}

bool AudioDecoder::valid() const
{
    return d->decoder != nullptr;
}

namespace {
constexpr int kMaxOpusSamples = 5760; // 120 ms, the longest an Opus packet holds
}

bool AudioDecoder::decode(const uint8_t *data, size_t size, std::vector<int16_t> &out)
{
    out.clear();
    if (!d->decoder || !data || size == 0 || size > 1500)
        return false;
    out.resize(kMaxOpusSamples);
    // Returns samples per channel, which for mono is the whole length: a 20 ms packet gives 960,
    // and out shrinks to that.
    const int n = opus_decode(d->decoder, data, opus_int32(size), out.data(), kMaxOpusSamples, 0);
    if (n <= 0) {
        out.clear();
        return false;
    }
    out.resize(size_t(n));
    return true;
}

bool AudioDecoder::conceal(std::vector<int16_t> &out)
{
    out.clear();
    if (!d->decoder)
        return false;
    out.resize(kAudioFrameSamples);
    // Null data makes Opus continue the sound from its decoder state. Call it in the lost frame's
    // place, before decoding the next one, with the length that is missing.
    const int n = opus_decode(d->decoder, nullptr, 0, out.data(), kAudioFrameSamples, 0);
    if (n <= 0) {
        out.clear();
        return false;
    }
    out.resize(size_t(n));
    return true;
}

// Averages the channels of each frame: stereo 1000 and -500 become 250. With 47000 samples
// pending, a block of 1920 makes 48920, and the oldest 920 are dropped.
void AudioFramer::push(const int16_t *samples, size_t frames, int channels)
{
    if (!samples || channels < 1)
        return;
    for (size_t i = 0; i < frames; ++i) {
        int sum = 0;
        for (int c = 0; c < channels; ++c)
            sum += samples[i * size_t(channels) + size_t(c)];
        m_pending.push_back(int16_t(sum / channels));
    }
    // A stalled reader keeps at most a second.
    if (m_pending.size() > size_t(kAudioSampleRate))
        m_pending.erase(m_pending.begin(), m_pending.end() - kAudioSampleRate);
}

// Hands out one frame a call, so a reader loops until false. From 2000 pending samples come two
// frames, and 80 wait for the next push. On false, frame is left as it was.
bool AudioFramer::pop(std::vector<int16_t> &frame)
{
    if (m_pending.size() < size_t(kAudioFrameSamples))
        return false;
    frame.assign(m_pending.begin(), m_pending.begin() + kAudioFrameSamples);
    m_pending.erase(m_pending.begin(), m_pending.begin() + kAudioFrameSamples);
    return true;
}

} // namespace kalo
