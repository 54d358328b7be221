#pragma once
// The media codecs: VP8 for video, Opus (48 kHz mono, 20 ms frames) for audio. One object per
// stream and direction; not shared between threads.

#include "platform/kalo/KaloMedia.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kalo {

// A keyframe at least this often (media time), so that a late or damaged receiver recovers.
constexpr int64_t kKeyframeIntervalUs = 3000000;
constexpr int kAudioSampleRate = 48000;
constexpr int kAudioFrameSamples = 960; // 20 ms
// Largest codec frame this layer hands on or accepts.
constexpr size_t kMaxCodecFrame = 1024 * 1024;

class VideoEncoder
{
public:
    VideoEncoder();
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder &) = delete;
    VideoEncoder &operator=(const VideoEncoder &) = delete;

    // kbit/s; applies from the next frame.
    void setBitrate(int kbps);
    void setFrameRate(int fps);
    // Encodes an I420 picture. A keyframe on the first frame, after a size change, when asked,
    // and once kKeyframeIntervalUs of timestamps have passed since the last. out empty: the
    // encoder kept the frame back (rate control).
    bool encode(
        const KaloAVPacket *picture, bool forceKeyframe, std::vector<uint8_t> &out, bool &keyframe);

private:
    struct State;
    std::unique_ptr<State> d;
};

class VideoDecoder
{
public:
    VideoDecoder();
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder &) = delete;
    VideoDecoder &operator=(const VideoDecoder &) = delete;

    // A new I420 picture, or NULL: damaged data, or a delta frame while a keyframe is awaited.
    KaloAVPacket *decode(const uint8_t *data, size_t size);
    // Nothing decodes until the next keyframe (at the start and after damage).
    bool awaitsKeyframe() const;
    void awaitKeyframe();

private:
    KaloAVPacket *decodeFrame(const uint8_t *data, size_t size);
    struct State;
    std::unique_ptr<State> d;
};

class AudioEncoder
{
public:
    AudioEncoder();
    ~AudioEncoder();
    AudioEncoder(const AudioEncoder &) = delete;
    AudioEncoder &operator=(const AudioEncoder &) = delete;

    bool valid() const;
    void setBitrate(int bitsPerSecond);
    // One frame of kAudioFrameSamples mono samples.
    bool encode(const int16_t *samples, size_t count, std::vector<uint8_t> &out);

private:
    struct State;
    std::unique_ptr<State> d;
};

class AudioDecoder
{
public:
    AudioDecoder();
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder &) = delete;
    AudioDecoder &operator=(const AudioDecoder &) = delete;

    bool valid() const;
    // Replaces out with the decoded mono samples; false on damaged data.
    bool decode(const uint8_t *data, size_t size, std::vector<int16_t> &out);
    // A stand-in frame for one that did not arrive.
    bool conceal(std::vector<int16_t> &out);

private:
    struct State;
    std::unique_ptr<State> d;
};

// Gathers 16-bit blocks of any length and channel count into mono 20 ms frames.
class AudioFramer
{
public:
    void push(const int16_t *samples, size_t frames, int channels);
    bool pop(std::vector<int16_t> &frame);

private:
    std::vector<int16_t> m_pending;
};

} // namespace kalo
