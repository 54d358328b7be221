// Arbitrary bytes as a decrypted voice memo from a peer, read as the player reads it: the chunk
// walk must stay inside the bytes, the split must give back exactly the bytes around the "data"
// chunk, and the format must come only from a "fmt " chunk that fits.

#include "FuzzSupport.h"
#include "ui/front/WaveFile.h"

#include <QAudioFormat>
#include <QByteArray>
#include <QtEndian>

namespace {

QByteArray le32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian<quint32>(value, bytes.data());
    return bytes;
}

void writeSeeds(const std::string &dir)
{
    QAudioFormat format;
    format.setSampleRate(8000);
    format.setChannelCount(1);
    format.setSampleSize(16);
    format.setCodec(QStringLiteral("audio/pcm"));
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setSampleType(QAudioFormat::SignedInt);
    const QByteArray memo = WaveFile::header(format, 8) + QByteArray(8, '\0');
    const QByteArray withList
        = QByteArray("RIFF") + le32(0) + "WAVE" + "LIST" + le32(3) + "abc" + memo.mid(12);
    format.setByteOrder(QAudioFormat::BigEndian);
    const QByteArray rifx = WaveFile::header(format, 2) + QByteArray(2, '\1');
    tovrafuzz::writeSeed(dir, "memo", memo.constData(), size_t(memo.size()));
    tovrafuzz::writeSeed(dir, "list", withList.constData(), size_t(withList.size()));
    tovrafuzz::writeSeed(dir, "rifx", rifx.constData(), size_t(rifx.size()));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    const std::string dir = tovrafuzz::seedDir();
    if (!dir.empty())
        writeSeeds(dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const QByteArray file
        = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));

    const qint64 at = WaveFile::findChunk(file, "data");
    if (at >= 0 && (at < 12 || at + 8 > file.size() || !file.mid(int(at), 4).startsWith("data")))
        tovrafuzz::broken("the data chunk found lies outside the bytes or is no data chunk");

    QByteArray header;
    QByteArray samples;
    if (WaveFile::split(file, &header, &samples) != (at >= 0))
        tovrafuzz::broken("split and the chunk walk disagree");
    if (at >= 0 && header + file.mid(int(at), 8) + samples != file)
        tovrafuzz::broken("header, chunk header and samples do not make up the file");

    QAudioFormat format;
    if (WaveFile::playbackFormat(file, &format)) {
        const qint64 fmt = WaveFile::findChunk(file, "fmt ");
        if (fmt < 12 || fmt + WaveFile::kFmtChunkSize > file.size())
            tovrafuzz::broken("a format was read from a fmt chunk that does not fit");
    }
    return 0;
}
