#pragma once
// Byte buffers: the one record in which key material, ciphertext and serialised records travel.
// Plain C interface; failure is a null return (or 0 from an int-returning call).

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Largest accepted length; no buffer of length 0 is ever created.
#define TOVRA_BUFFER_MAX_LENGTH 0x7ffffff7u

typedef struct tovra_byte_buffer
{
    uint32_t length;
    uint8_t *bytes; // points behind the header, in the same allocation
} tovra_byte_buffer;

// Compares length bytes; returns 0 when equal (CRYPTO_memcmp fits).
typedef int (*tovra_compare_fn)(const void *first, const void *second, size_t length);

tovra_byte_buffer *tovra_byte_buffer_create(const void *bytes, uint32_t length);
tovra_byte_buffer *tovra_byte_buffer_create_empty(uint32_t length);
tovra_byte_buffer *tovra_byte_buffer_create_zeroed(uint32_t length);
tovra_byte_buffer *tovra_byte_buffer_copy(const tovra_byte_buffer *buffer);
tovra_byte_buffer *tovra_byte_buffer_copy_section(
    const tovra_byte_buffer *buffer, uint32_t start, uint32_t length);
int tovra_byte_buffer_overwrite_section(
    tovra_byte_buffer *buffer, const void *source, uint32_t start, uint32_t length);
tovra_byte_buffer *tovra_byte_buffer_concat(
    const tovra_byte_buffer *first, const tovra_byte_buffer *second);
tovra_byte_buffer *tovra_byte_buffer_concat_many(
    const tovra_byte_buffer *const *parts, uint8_t count);
// 1 when both exist, have the same length and compare equal.
int tovra_byte_buffer_compare(
    const tovra_byte_buffer *first, const tovra_byte_buffer *second, tovra_compare_fn compare);
// The one zero-length buffer, read-only: an input for the operations that only read their data
// (digest, HMAC, sign, verify), so that an empty file or text can be hashed, MACed and signed.
// Nothing creates or copies it; the destroy calls leave it alone.
const tovra_byte_buffer *tovra_byte_buffer_empty(void);
void tovra_byte_buffer_destroy(tovra_byte_buffer **buffer);
// Overwrites the contents with zero before freeing: use for every piece of key material.
void tovra_byte_buffer_destroy_zero(tovra_byte_buffer **buffer);

// Text forms. Encoded text is followed in memory by a NUL that its length does not count.
tovra_byte_buffer *tovra_base64_encode(const tovra_byte_buffer *buffer);
tovra_byte_buffer *tovra_base64_decode(const tovra_byte_buffer *text);
tovra_byte_buffer *tovra_hex_encode(const tovra_byte_buffer *buffer);
tovra_byte_buffer *tovra_hex_decode(const tovra_byte_buffer *text);

#ifdef __cplusplus
}
#endif
