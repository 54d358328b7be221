#pragma once
// The media hub's records, shared by the layer and the test relay. Control records travel on
// channel 1, media frames on channel 2 of a hub connection; all numbers big-endian.
//
// Control payloads (texts: 16-bit length, bytes):
//   Hello(token)  Publish(request u32, kind u8)  Published(request u32, status u8, stream id)
//   Subscribe(request u32, kind u8, key)  Subscribed(request u32, status u8, stream id)
//   Unpublish(key)  Unsubscribe(key)  KeyframeRequest(key)  StreamState(key, state u8)
// A frame: the clear header (stream key, 5 bytes; kind u8; counter u32; flags u8), then the
// sender's packet as its encrypt callback left it. Inside that packet, once decrypted, an inner
// header (magic u32, codec frame length u32) precedes the codec frame.

#include <QByteArray>

#include <cstdint>
#include <string>

namespace kalo::hubwire {

constexpr int kControlChannel = 1;
constexpr int kMediaChannel = 2;
enum ControlId {
    Hello = 1,
    Publish = 2,
    Published = 3,
    Subscribe = 4,
    Subscribed = 5,
    Unpublish = 6,
    Unsubscribe = 7,
    KeyframeRequest = 8,
    StreamState = 9
};
constexpr int kFrameId = 1;
constexpr int kKeySize = 5;
constexpr int kFrameHeaderSize = kKeySize + 1 + 4 + 1;
constexpr uint32_t kInnerMagic = 0x4b4c4d31;
constexpr int kInnerHeaderSize = 8;
constexpr int kMaxText = 512;
enum { StatusOk = 0, StatusRefused = 1 };

class Writer
{
public:
    Writer &u8(int v)
    {
        m_bytes.append(char(uint8_t(v)));
        return *this;
    }
    Writer &u32(uint32_t v)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            m_bytes.append(char(uint8_t(v >> shift)));
        return *this;
    }
    Writer &text(const std::string &v)
    {
        const size_t n = v.size() > size_t(kMaxText) ? size_t(kMaxText) : v.size();
        m_bytes.append(char(uint8_t(n >> 8))).append(char(uint8_t(n)));
        m_bytes.append(v.data(), int(n));
        return *this;
    }
    Writer &raw(const QByteArray &v)
    {
        m_bytes.append(v);
        return *this;
    }
    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// Reads within the payload's bounds; once a read runs past the end every later one fails.
class Reader
{
public:
    explicit Reader(const QByteArray &bytes)
        : m_bytes(bytes)
    { }
    uint8_t u8()
    {
        if (!need(1))
            return 0;
        return uint8_t(m_bytes[m_pos++]);
    }
    uint32_t u32()
    {
        if (!need(4))
            return 0;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = (v << 8) | uint8_t(m_bytes[m_pos++]);
        return v;
    }
    std::string text()
    {
        if (!need(2))
            return {};
        const int n = (uint8_t(m_bytes[m_pos]) << 8) | uint8_t(m_bytes[m_pos + 1]);
        m_pos += 2;
        if (n > kMaxText || !need(n))
            return fault();
        std::string v(m_bytes.constData() + m_pos, size_t(n));
        m_pos += n;
        return v;
    }
    // True when every read stayed inside and nothing is left over.
    bool complete() const { return m_ok && m_pos == m_bytes.size(); }

private:
    bool need(int n)
    {
        if (!m_ok || n < 0 || m_bytes.size() - m_pos < n) {
            m_ok = false;
            return false;
        }
        return true;
    }
    std::string fault()
    {
        m_ok = false;
        return {};
    }
    const QByteArray m_bytes; // shared, not copied
    int m_pos = 0;
    bool m_ok = true;
};

struct FrameHeader
{
    std::string key;
    int kind = 0; // 1 video, 2 audio
    uint32_t counter = 0;
    int flags = 0;
};

inline QByteArray encodeFrameHeader(const FrameHeader &header)
{
    QByteArray key = QByteArray::fromStdString(header.key).left(kKeySize);
    key.append(QByteArray(kKeySize - key.size(), '\0'));
    Writer w;
    w.raw(key).u8(header.kind).u32(header.counter).u8(header.flags);
    return w.bytes();
}

// False for a payload shorter than the header or of an unknown kind.
inline bool parseFrameHeader(const QByteArray &payload, FrameHeader &out)
{
    if (payload.size() < kFrameHeaderSize)
        return false;
    out.key.assign(payload.constData(), kKeySize);
    Reader r(payload.mid(kKeySize, kFrameHeaderSize - kKeySize));
    out.kind = r.u8();
    out.counter = r.u32();
    out.flags = r.u8();
    return out.kind == 1 || out.kind == 2;
}

} // namespace kalo::hubwire
