// Arbitrary bytes as a record stream, read whole and read in pieces whose sizes the input picks.
// Both must give the same records and the same verdict, and the records written again must be
// exactly the bytes they were read from.

#include "platform/kalo/KaloRecords.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
constexpr uint32_t kBound = 4096;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const unsigned step = 1 + data[0] % 13;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), int(size - 1));

    kalo::RecordReader whole(kBound);
    std::vector<kalo::Record> wholeRecords;
    const bool wholeOk = whole.feed(bytes, wholeRecords);

    kalo::RecordReader pieces(kBound);
    std::vector<kalo::Record> pieceRecords;
    bool piecesOk = true;
    for (int at = 0; at < bytes.size() && piecesOk; at += int(step))
        piecesOk = pieces.feed(bytes.mid(at, int(step)), pieceRecords);

    if (wholeOk != piecesOk || wholeRecords.size() != pieceRecords.size())
        abort();
    QByteArray again;
    for (size_t i = 0; i < wholeRecords.size(); ++i) {
        const kalo::Record &a = wholeRecords[i];
        const kalo::Record &b = pieceRecords[i];
        if (a.id != b.id || a.channel != b.channel || a.payload != b.payload
            || uint32_t(a.payload.size()) > kBound)
            abort();
        again += kalo::encodeRecord(a.id, a.channel, a.payload);
    }
    if (!bytes.startsWith(again))
        abort();
    if (wholeOk && again.size() + whole.buffered() != bytes.size())
        abort();
    return 0;
}
