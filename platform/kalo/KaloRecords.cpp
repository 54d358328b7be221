/*
 * Turns a payload into one framed record and cuts such records back out of a byte stream. The
 * reader keeps an unfinished tail between calls and walks it with an offset, so one feed may
 * complete none, one or several records.
 */
#include "platform/kalo/KaloRecords.h"

#include <QtEndian>

namespace kalo {

QByteArray encodeRecord(int id, int channel, const QByteArray &payload)
{
    // A 3-byte payload with id 258 on channel 5 becomes 00 00 00 03 01 02 05 and the payload, 10
    // bytes.
    QByteArray out(kRecordHeaderSize, '\0');
    auto *head = reinterpret_cast<uchar *>(out.data());
    qToBigEndian<quint32>(quint32(payload.size()), head);
    qToBigEndian<quint16>(quint16(id), head + 4);
    head[6] = uchar(channel);
    return out + payload;
}

bool RecordReader::feed(const QByteArray &bytes, std::vector<Record> &out)
{
    if (m_broken)
        return false;
    m_input.append(bytes);
    int offset = 0;
    while (m_input.size() - offset >= kRecordHeaderSize) {
        const auto *head = reinterpret_cast<const uchar *>(m_input.constData() + offset);
        const quint32 length = qFromBigEndian<quint32>(head);
        if (length > m_maxPayload) {
            // Refused before waiting for (or buffering) a payload of that size.
            m_broken = true;
            m_input.clear();
            return false;
        }
        // The loop condition keeps this difference from going negative.
        if (quint32(m_input.size() - offset - kRecordHeaderSize) < length)
            break;
        Record record;
        record.id = qFromBigEndian<quint16>(head + 4);
        record.channel = head[6];
        record.payload = m_input.mid(offset + kRecordHeaderSize, int(length));
        out.push_back(std::move(record));
        offset += kRecordHeaderSize + int(length);
    }
    m_input.remove(0, offset);
    return true;
}

} // namespace kalo
