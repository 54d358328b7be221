// Arbitrary bytes as received codec frames: the first byte picks how the rest is cut into frames,
// the second whether they go to the video or the audio decoder. Whatever decodes must describe
// itself consistently and stay within the layer's bounds.

#include "platform/kalo/KaloCodec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t step = 1 + size_t(data[0]) * 16;
    const bool video = data[1] & 1;
    data += 2;
    size -= 2;

    kalo::VideoDecoder videoDecoder;
    kalo::AudioDecoder audioDecoder;
    std::vector<int16_t> samples;
    for (size_t at = 0; at < size; at += step) {
        const size_t n = std::min(step, size - at);
        if (video) {
            KaloAVPacket *picture = videoDecoder.decode(data + at, n);
            if (!picture)
                continue;
            const auto &d = picture->descriptor;
            const size_t cw = size_t(d.width + 1) / 2, ch = size_t(d.height + 1) / 2;
            if (d.width < 1 || d.height < 1 || d.width > kalo::kMaxVideoSide
                || d.height > kalo::kMaxVideoSide
                || picture->data.size() != size_t(d.width) * d.height + 2 * cw * ch
                || videoDecoder.awaitsKeyframe())
                abort();
            KaloAVPacketRelease(picture);
        } else if (audioDecoder.decode(data + at, n, samples)) {
            if (samples.empty() || samples.size() > 5760)
                abort();
        }
    }
    return 0;
}
