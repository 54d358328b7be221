/*
 * Turns a monitor's callbacks into plain records that stay valid after the packet is gone.
 * callback() fills a MonitorItem according to the kind, appends it under the lock and then calls
 * onItem; the readers return copies taken under the same lock, so a test can poll from its own
 * thread. closeColour() and hexColour() serve to compare and print the middle pixels.
 */
#pragma once
// What a "PacketMonitor" node saw, collected from the scene's thread for the tests to wait on.

#include "platform/kalo/Kalo.h"

#include <QString>
#include <QVector>

#include <functional>
#include <libyuv.h>
#include <mutex>
#include <vector>

// What the fields mean depends on kind. For an audio format width is the sample rate and height
// the channel count, so 48000 Hz mono reads as 48000 by 1. For an event, value is the event's
// code.
struct MonitorItem
{
    int kind = 0;
    uint32_t value = 0;
    int width = 0;
    int height = 0;
    int64_t timestampUs = 0;
    int level = 0;
    size_t size = 0;
    uint32_t centre = 0; // video: the middle pixel as 0xAARRGGBB
    std::vector<int16_t> samples; // audio
};

class TestMonitor
{
public:
    static void callback(void *data, uint32_t value, void *userData, int kind)
    {
        auto *self = static_cast<TestMonitor *>(userData);
        MonitorItem item;
        item.kind = kind;
        item.value = value;
        if (kind == KALO_AV_KIND_FORMAT) {
            KaloVideoFormatInfo video {};
            KaloAudioFormatInfo audio {};
            if (KaloAVFormatGetVideoFormatInfo(data, &video) == KALO_OK) {
                item.width = video.width;
                item.height = video.height;
            } else if (KaloAVFormatGetAudioFormatInfo(data, &audio) == KALO_OK) {
                item.width = audio.sampleRate;
                item.height = audio.channels;
            }
        } else if (kind == KALO_AV_KIND_DATA) {
            auto *packet = static_cast<KaloAVPacket *>(data);
            KaloAVPacketDescriptor d {};
            KaloAVPacketGetDescriptor(packet, &d);
            uint8_t *bytes = nullptr;
            KaloAVPacketGetBuffer(packet, 0, &bytes, &item.size);
            item.width = d.width;
            item.height = d.height;
            item.timestampUs = d.timestampUs;
            item.level = d.level;
            // Audio is copied as 16-bit samples, two bytes each: 1024 bytes give 512 samples.
            if (d.kind == 1)
                item.centre = centreOf(d);
            else
                item.samples.assign(reinterpret_cast<const int16_t *>(bytes),
                    reinterpret_cast<const int16_t *>(bytes) + item.size / 2);
        }
        std::lock_guard<std::mutex> guard(self->m_lock);
        self->m_items.append(item);
        // The item is already in the list here. The handler must not call items(), frames(),
        // events() or clear(), as std::mutex cannot be locked twice by one thread.
        if (self->onItem)
            self->onItem(item);
    }

    static uint32_t centreOf(const KaloAVPacketDescriptor &d)
    {
        // Rounded down to even, since in I420 a block of 2 by 2 pixels shares one chroma sample.
        // For 360 by 270 this gives x = 180, y = 134 and the chroma sample at 90, 67.
        const int x = (d.width / 2) & ~1, y = (d.height / 2) & ~1;
        if (!d.planes[1]) // RGB32
            return *reinterpret_cast<const uint32_t *>(d.planes[0] + y * d.strides[0] + 4 * x);
        // Room for that one block: two rows of two pixels, 8 bytes a row. The top left pixel is
        // returned.
        uint32_t out[4];
        libyuv::I420ToARGB(d.planes[0] + y * d.strides[0] + x, d.strides[0],
            d.planes[1] + (y / 2) * d.strides[1] + x / 2, d.strides[1],
            d.planes[2] + (y / 2) * d.strides[2] + x / 2, d.strides[2],
            reinterpret_cast<uint8_t *>(out), 8, 2, 2);
        return out[0];
    }

    QVector<MonitorItem> items() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_items;
    }
    QVector<MonitorItem> items(int kind) const
    {
        QVector<MonitorItem> out;
        for (const auto &item : items())
            if (item.kind == kind)
                out.append(item);
        return out;
    }
    int frames() const { return items(KALO_AV_KIND_DATA).size(); }
    QVector<int> events() const
    {
        QVector<int> out;
        for (const auto &item : items(KALO_AV_KIND_EVENT))
            out.append(int(item.value));
        return out;
    }
    void clear()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_items.clear();
    }

    // Called on the scene's thread under the collector's lock.
    std::function<void(const MonitorItem &)> onItem;

private:
    mutable std::mutex m_lock;
    QVector<MonitorItem> m_items;
};

// Within tolerance per channel.
inline bool closeColour(uint32_t a, uint32_t b, int tolerance)
{
    // Blue, green and red; alpha is ignored. A difference equal to tolerance still passes.
    for (int shift : { 0, 8, 16 }) {
        if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > tolerance)
            return false;
    }
    return true;
}

inline QString hexColour(uint32_t c)
{
    // Alpha is masked off and leading zeros are kept: 0xff0000ff gives "0000ff".
    return QString::number(c & 0xffffff, 16).rightJustified(6, '0');
}
