#pragma once
// The transport's records on the wire: payload length (32-bit), packet id (16-bit) and channel
// (8-bit), all big-endian, then the payload. Kept apart from the sockets so that the reader can
// be tested and fuzzed on its own.

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace kalo {

constexpr int kRecordHeaderSize = 7;
// The link's own channel, never handed to the layer's users: a probe asks the peer for a sign of
// life, which it answers with a probe reply at once. Every peer of the transport (the relay and
// its hub included) answers probes; neither record carries a payload.
constexpr int kLinkChannel = 255;
constexpr int kLinkProbe = 1;
constexpr int kLinkProbeReply = 2;

struct Record
{
    int id = 0;
    int channel = 0;
    QByteArray payload;
};

QByteArray encodeRecord(int id, int channel, const QByteArray &payload);

// Collects records from a byte stream that arrives in pieces of any size.
class RecordReader
{
public:
    explicit RecordReader(uint32_t maxPayload)
        : m_maxPayload(maxPayload)
    { }

    // Appends the records completed by bytes to out. False once a header announces more than
    // the bound: the stream is then unusable and the reader keeps refusing.
    bool feed(const QByteArray &bytes, std::vector<Record> &out);
    int buffered() const { return m_input.size(); }

private:
    uint32_t m_maxPayload;
    QByteArray m_input;
    bool m_broken = false;
};

} // namespace kalo
