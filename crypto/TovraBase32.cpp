/*
 * Turns bytes into base32 text and back, 5 bytes or 8 characters at a time through one 40-bit
 * group. A short last group is filled up with zero bits, and only the characters or bytes that its
 * real input covers are kept. Both directions use the same alphabet, whose reverse table is built
 * at compile time.
 */
#include "crypto/TovraBase32.h"

#include <array>

namespace {

constexpr char kAlphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";

constexpr std::array<quint8, 256> makeReverseTable()
{
    std::array<quint8, 256> table {};
    for (int i = 0; i < 32; ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = quint8(i);
    return table;
}

constexpr std::array<quint8, 256> kReverse = makeReverseTable();

} // namespace

QByteArray base32Encode(const QByteArray &bytes)
{
    const int n = bytes.size();
    if (n == 0)
        return QByteArray();
    QByteArray text(int((qint64(n) * 8 + 4) / 5), Qt::Uninitialized);
    int out = 0;
    for (int start = 0; start < n; start += 5) {
        const int r = qMin(5, n - start);
        quint64 group = 0;
        for (int i = 0; i < 5; ++i)
            group = (group << 8) | (i < r ? quint8(bytes[start + i]) : 0u);
        // One byte left keeps (8 + 4) / 5 = 2 characters, so 6 bytes fill 8 + 2 = 10, the size
        // reserved above.
        const int keep = (8 * r + 4) / 5;
        for (int i = 0; i < keep; ++i)
            text[out++] = kAlphabet[(group >> (35 - 5 * i)) & 31];
    }
    return text;
}

QByteArray base32Decode(const QByteArray &text)
{
    const int m = text.size();
    if (m == 0)
        return QByteArray();
    QByteArray bytes(int(qint64(m) * 5 / 8), '\0');
    int out = 0;
    for (int start = 0; start < m; start += 8) {
        const int r = qMin(8, m - start);
        quint64 group = 0;
        for (int i = 0; i < 8; ++i)
            group = (group << 5) | (i < r ? kReverse[quint8(text[start + i])] : 0u);
        // Two characters carry 10 bits, so 10 / 8 = 1 byte is kept and the 2 spare bits are
        // dropped.
        const int keep = 5 * r / 8;
        for (int i = 0; i < keep; ++i)
            bytes[out++] = char((group >> (32 - 8 * i)) & 0xff);
    }
    return bytes;
}
