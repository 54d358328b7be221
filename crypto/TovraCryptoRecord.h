#pragma once
// Owning handle for the crypto library's heap records, and byte conversions for the wrappers.

#include "crypto/tovra_byte_buffer.h"

#include <QByteArray>

#include <memory>

template <typename T, void (*Destroy)(T **)> struct TovraRecordDeleter
{
    void operator()(T *record) const { Destroy(&record); }
};

template <typename T, void (*Destroy)(T **)>
using TovraRecordPtr = std::unique_ptr<T, TovraRecordDeleter<T, Destroy>>;

using TovraBufferPtr = TovraRecordPtr<tovra_byte_buffer, tovra_byte_buffer_destroy>;
using TovraSecretBufferPtr = TovraRecordPtr<tovra_byte_buffer, tovra_byte_buffer_destroy_zero>;

// A new buffer holding the bytes; null for empty input (the library has no empty buffers).
inline tovra_byte_buffer *tovraBufferFrom(const QByteArray &bytes)
{
    return bytes.isEmpty() ? nullptr
                           : tovra_byte_buffer_create(bytes.constData(), uint32_t(bytes.size()));
}

inline QByteArray tovraBytesOf(const tovra_byte_buffer *buffer)
{
    return buffer ? QByteArray(reinterpret_cast<const char *>(buffer->bytes), int(buffer->length))
                  : QByteArray();
}
