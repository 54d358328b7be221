#pragma once
// Owning handles and QByteArray conversions for the crypto tests.

#include "crypto/tovra_byte_buffer.h"

#include <QByteArray>

#include <memory>

template <typename T, void (*Destroy)(T **)> struct RecordDeleter
{
    void operator()(T *record) const { Destroy(&record); }
};
template <typename T, void (*Destroy)(T **)>
using Owned = std::unique_ptr<T, RecordDeleter<T, Destroy>>;

using Buffer = Owned<tovra_byte_buffer, tovra_byte_buffer_destroy>;

inline Buffer toBuffer(const QByteArray &bytes)
{
    return Buffer(tovra_byte_buffer_create(bytes.constData(), uint32_t(bytes.size())));
}

inline QByteArray toBytes(const tovra_byte_buffer *buffer)
{
    return buffer ? QByteArray(reinterpret_cast<const char *>(buffer->bytes), int(buffer->length))
                  : QByteArray();
}

// A copy of bytes with one bit flipped at index.
inline QByteArray flipped(QByteArray bytes, int index, char mask = 0x01)
{
    bytes[index] = char(bytes[index] ^ mask);
    return bytes;
}
