/*
 * Builds the header for a recorded memo and takes a received one apart for playback. Both split()
 * and playbackFormat() rest on findChunk(), which walks the chunks by their declared sizes:
 * split() cuts the file at "data", and the part before it is what playbackFormat() searches for
 * "fmt ". Nothing is kept between calls.
 */
#include "ui/front/WaveFile.h"

#include <QtEndian>

namespace WaveFile {

namespace {

constexpr qint64 kFirstChunk = 12; // after "RIFF", the file size and "WAVE"
constexpr qint64 kChunkHeader = 8;

void appendLe32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian<quint32>(value, bytes);
    out.append(bytes, 4);
}

void appendLe16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToLittleEndian<quint16>(value, bytes);
    out.append(bytes, 2);
}

// The caller must have checked that four bytes exist at that offset. The address may be unaligned,
// which qFromLittleEndian() allows.
quint32 le32(const QByteArray &bytes, qint64 at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

quint16 le16(const QByteArray &bytes, qint64 at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

} // namespace

QByteArray header(const QAudioFormat &format, quint32 sampleBytes)
{
    // An unset QAudioFormat number is -1; without the clamp the cast would make it a huge unsigned
    // value.
    const quint32 sampleSize = quint32(qMax(0, format.sampleSize()));
    const quint32 sampleRate = quint32(qMax(0, format.sampleRate()));
    const quint32 channels = quint32(qMax(0, format.channelCount()));

    QByteArray out;
    out.reserve(kHeaderSize);
    out.append(format.byteOrder() == QAudioFormat::LittleEndian ? "RIFF" : "RIFX", 4);
    // 36 is the 44-byte header less the identifier and this size field: 16000 sample bytes give
    // 16036.
    appendLe32(out, sampleBytes + 36);
    out.append("WAVE", 4);
    out.append("fmt ", 4);
    appendLe32(out, 16);
    appendLe16(out, 1);
    appendLe16(out, quint16(channels));
    appendLe32(out, sampleRate);
    // 16 bits at 8000 Hz mono give 16000 bytes per second here and 2 bytes per frame in the next
    // field.
    appendLe32(out, sampleSize * sampleRate * channels / 8);
    appendLe16(out, quint16(sampleSize * channels / 8));
    appendLe16(out, quint16(sampleSize));
    out.append("data", 4);
    appendLe32(out, sampleBytes);
    return out;
}

qint64 findChunk(const QByteArray &bytes, const char *id)
{
    // 64-bit positions: a size near 2^32 must push the walk past the end, not wrap it backwards.
    const qint64 length = bytes.size();
    qint64 position = kFirstChunk;
    while (position + kChunkHeader <= length) {
        // The identifier is compared before the size is read, so a "data" chunk that declares too
        // many bytes is still found. In our own header the walk goes from 12 over 8 + 16 bytes to
        // "data" at 36.
        if (qstrncmp(bytes.constData() + position, id, 4) == 0)
            return position;
        const qint64 next = position + kChunkHeader + qint64(le32(bytes, position + 4));
        if (next > length)
            return -1;
        position = next;
    }
    return -1;
}

bool split(const QByteArray &file, QByteArray *header, QByteArray *samples)
{
    const qint64 data = findChunk(file, "data");
    if (data < 0)
        return false;
    *header = file.left(int(data));
    *samples = file.mid(int(data + kChunkHeader));
    return true;
}

bool playbackFormat(const QByteArray &header, QAudioFormat *format)
{
    const qint64 fmt = findChunk(header, "fmt ");
    if (fmt < 0 || fmt + kFmtChunkSize > header.size())
        return false;
    const quint16 code = le16(header, fmt + 8);
    const int sampleSize = le16(header, fmt + 22);
    format->setSampleRate(int(qMin<quint32>(le32(header, fmt + 12), INT_MAX)));
    format->setChannelCount(le16(header, fmt + 10));
    format->setSampleSize(sampleSize);
    format->setCodec(code == 1 ? QStringLiteral("audio/pcm") : QString());
    format->setByteOrder(
        header.startsWith("RIFF") ? QAudioFormat::LittleEndian : QAudioFormat::BigEndian);
    // WAV keeps 8-bit samples unsigned and 16-bit ones signed.
    format->setSampleType(sampleSize == 8 ? QAudioFormat::UnSignedInt : QAudioFormat::SignedInt);
    return true;
}

} // namespace WaveFile
