/*
 * Creates, copies, cuts, joins, compares and frees length-counted byte buffers, and converts them
 * to and from Base64 and hex. New buffers come out of buffer_alloc, which applies the length
 * limits and the trailing NUL for the calls above it. A buffer handed back belongs to the caller,
 * who passes its address to one of the two destroy calls so that the pointer is cleared as well.
 * The static zero-length buffer is the exception: it is shared and is not freed.
 */
#include "crypto/tovra_byte_buffer.h"

#include <openssl/crypto.h>
#include <stdlib.h>
#include <string.h>

// Header and bytes share one allocation; one spare byte keeps text results NUL-terminated.
static tovra_byte_buffer *buffer_alloc(uint32_t length)
{
    // Refusing 0 here means that copying or encoding the static empty buffer gives null, not a
    // second zero-length record.
    if (length == 0 || length > TOVRA_BUFFER_MAX_LENGTH)
        return NULL;
    // For length 5 this asks for the header plus 6 bytes. The limit checked above keeps the sum
    // from wrapping even where size_t has 32 bits.
    tovra_byte_buffer *buffer = malloc(sizeof(tovra_byte_buffer) + (size_t)length + 1);
    if (!buffer)
        return NULL;
    buffer->length = length;
    buffer->bytes = (uint8_t *)(buffer + 1);
    buffer->bytes[length] = 0;
    return buffer;
}

tovra_byte_buffer *tovra_byte_buffer_create(const void *bytes, uint32_t length)
{
    if (!bytes)
        return NULL;
    tovra_byte_buffer *buffer = buffer_alloc(length);
    if (buffer)
        memcpy(buffer->bytes, bytes, length);
    return buffer;
}

// The contents are left unset apart from the closing NUL, so the caller must write all length
// bytes before reading them.
tovra_byte_buffer *tovra_byte_buffer_create_empty(uint32_t length)
{
    return buffer_alloc(length);
}

tovra_byte_buffer *tovra_byte_buffer_create_zeroed(uint32_t length)
{
    tovra_byte_buffer *buffer = buffer_alloc(length);
    if (buffer)
        memset(buffer->bytes, 0, length);
    return buffer;
}

tovra_byte_buffer *tovra_byte_buffer_copy(const tovra_byte_buffer *buffer)
{
    if (!buffer || !buffer->bytes)
        return NULL;
    return tovra_byte_buffer_create(buffer->bytes, buffer->length);
}

// Shared range check for reading and overwriting a section. An empty section counts as invalid,
// and so does a start at or behind the end of the data.
static int section_ok(const tovra_byte_buffer *buffer, uint32_t start, uint32_t length)
{
    if (!buffer || !buffer->bytes || length == 0)
        return 0;
    if (start >= TOVRA_BUFFER_MAX_LENGTH || length >= TOVRA_BUFFER_MAX_LENGTH)
        return 0;
    // With a buffer of 10 bytes, start 4 and length 6 end at 10 and pass, while start 4 and length
    // 7 end at 11 and fail.
    const uint64_t end = (uint64_t)start + length;
    return end <= TOVRA_BUFFER_MAX_LENGTH && end <= buffer->length;
}

tovra_byte_buffer *tovra_byte_buffer_copy_section(
    const tovra_byte_buffer *buffer, uint32_t start, uint32_t length)
{
    if (!section_ok(buffer, start, length))
        return NULL;
    return tovra_byte_buffer_create(buffer->bytes + start, length);
}

// Replaces bytes in place and cannot grow the buffer: a range that runs past its length changes
// nothing and returns 0.
int tovra_byte_buffer_overwrite_section(
    tovra_byte_buffer *buffer, const void *source, uint32_t start, uint32_t length)
{
    if (!source || !section_ok(buffer, start, length))
        return 0;
    // memmove, because source may point into this same buffer and overlap the target range.
    memmove(buffer->bytes + start, source, length);
    return 1;
}

tovra_byte_buffer *tovra_byte_buffer_concat(
    const tovra_byte_buffer *first, const tovra_byte_buffer *second)
{
    if (!first || !second || !first->bytes || !second->bytes)
        return NULL;
    if (first->length > TOVRA_BUFFER_MAX_LENGTH || second->length > TOVRA_BUFFER_MAX_LENGTH)
        return NULL;
    // Summed in 64 bits so the limit is tested on the true total before it is narrowed for the
    // allocation. One side may be the empty buffer, but two empty ones give a total of 0 and so
    // null.
    const uint64_t total = (uint64_t)first->length + second->length;
    if (total > TOVRA_BUFFER_MAX_LENGTH)
        return NULL;
    tovra_byte_buffer *result = buffer_alloc((uint32_t)total);
    if (!result)
        return NULL;
    memcpy(result->bytes, first->bytes, first->length);
    memcpy(result->bytes + first->length, second->bytes, second->length);
    return result;
}

// Joins in two passes, first adding up the lengths, then copying. Null entries are skipped, so a
// caller can leave an optional field as a null slot: lengths 1, 12, null and 20 give 33 bytes,
// written at offsets 0, 1 and 13. If the parts add up to nothing, the result is null.
tovra_byte_buffer *tovra_byte_buffer_concat_many(
    const tovra_byte_buffer *const *parts, uint8_t count)
{
    if (!parts || count == 0)
        return NULL;
    uint64_t total = 0;
    for (unsigned i = 0; i < count; ++i) {
        if (!parts[i])
            continue;
        if (!parts[i]->bytes || parts[i]->length > TOVRA_BUFFER_MAX_LENGTH)
            return NULL;
        total += parts[i]->length;
        if (total > TOVRA_BUFFER_MAX_LENGTH)
            return NULL;
    }
    tovra_byte_buffer *result = buffer_alloc((uint32_t)total);
    if (!result)
        return NULL;
    uint32_t offset = 0;
    for (unsigned i = 0; i < count; ++i) {
        if (!parts[i])
            continue;
        memcpy(result->bytes + offset, parts[i]->bytes, parts[i]->length);
        offset += parts[i]->length;
    }
    return result;
}

int tovra_byte_buffer_compare(
    const tovra_byte_buffer *first, const tovra_byte_buffer *second, tovra_compare_fn compare)
{
    if (!first || !second || first->length != second->length)
        return 0;
    // The callback follows memcmp's convention, where 0 means equal, so its result is turned round
    // into 1 for equal. It is called only with equal lengths.
    if (compare)
        return compare(first->bytes, second->bytes, first->length) == 0;
    return memcmp(first->bytes, second->bytes, first->length) == 0;
}

static uint8_t kNoBytes[1];
// Its bytes pointer is not null, so it passes the null checks of the calls that merely read their
// input.
static const tovra_byte_buffer kEmptyBuffer = { 0, kNoBytes };

const tovra_byte_buffer *tovra_byte_buffer_empty(void)
{
    return &kEmptyBuffer;
}

void tovra_byte_buffer_destroy(tovra_byte_buffer **buffer)
{
    if (!buffer || !*buffer)
        return;
    if (*buffer != &kEmptyBuffer)
        free(*buffer);
    *buffer = NULL;
}

// Wipes only the bytes that length covers, so code that shortens a buffer must make sure nothing
// sensitive is left behind the new end.
void tovra_byte_buffer_destroy_zero(tovra_byte_buffer **buffer)
{
    if (!buffer || !*buffer)
        return;
    if (*buffer == &kEmptyBuffer) {
        *buffer = NULL;
        return;
    }
    // OPENSSL_cleanse is used because a plain memset just before free may be optimised away.
    OPENSSL_cleanse((*buffer)->bytes, (*buffer)->length);
    free(*buffer);
    *buffer = NULL;
}

static const char kBase64Alphabet[]
    = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

tovra_byte_buffer *tovra_base64_encode(const tovra_byte_buffer *buffer)
{
    if (!buffer || !buffer->bytes)
        return NULL;
    // Each started group of 3 bytes becomes 4 characters: 4 bytes give 4 * (6 / 3) = 8.
    const uint64_t out_length = 4 * (((uint64_t)buffer->length + 2) / 3);
    if (out_length > TOVRA_BUFFER_MAX_LENGTH)
        return NULL;
    tovra_byte_buffer *text = buffer_alloc((uint32_t)out_length);
    if (!text)
        return NULL;
    const uint8_t *in = buffer->bytes;
    uint8_t *out = text->bytes;
    uint32_t i = 0;
    for (; i + 2 < buffer->length; i += 3) {
        const uint32_t v = ((uint32_t)in[i] << 16) | ((uint32_t)in[i + 1] << 8) | in[i + 2];
        *out++ = (uint8_t)kBase64Alphabet[(v >> 18) & 63];
        *out++ = (uint8_t)kBase64Alphabet[(v >> 12) & 63];
        *out++ = (uint8_t)kBase64Alphabet[(v >> 6) & 63];
        *out++ = (uint8_t)kBase64Alphabet[v & 63];
    }
    const uint32_t rest = buffer->length - i;
    if (rest) {
        // One or two bytes are left over; the missing low bits stay 0 and '=' fills the group. The
        // single byte 0x4D gives the indexes 19 and 16, hence "TQ==".
        uint32_t v = (uint32_t)in[i] << 16;
        if (rest == 2)
            v |= (uint32_t)in[i + 1] << 8;
        *out++ = (uint8_t)kBase64Alphabet[(v >> 18) & 63];
        *out++ = (uint8_t)kBase64Alphabet[(v >> 12) & 63];
        *out++ = rest == 2 ? (uint8_t)kBase64Alphabet[(v >> 6) & 63] : '=';
        *out++ = '=';
    }
    return text;
}

static int base64_value(uint8_t c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Counts up to the first NUL, if there is one, so text whose stored length includes its terminator
// decodes the same as text without it.
static uint32_t text_length(const tovra_byte_buffer *text)
{
    const void *nul = memchr(text->bytes, 0, text->length);
    return nul ? (uint32_t)((const uint8_t *)nul - text->bytes) : text->length;
}

// Skips white space and fails on any other character outside the alphabet. Padding is optional,
// since the bit count alone decides when a byte is complete.
tovra_byte_buffer *tovra_base64_decode(const tovra_byte_buffer *text)
{
    if (!text || !text->bytes)
        return NULL;
    const uint32_t n = text_length(text);
    // n bytes is more than enough, as 4 characters yield at most 3 bytes. Starting from zeroes
    // keeps the unused tail clear after the length is shortened.
    tovra_byte_buffer *out = tovra_byte_buffer_create_zeroed(n);
    if (!out)
        return NULL;
    uint32_t produced = 0, accumulated = 0, bits = 0, group_position = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t c = text->bytes[i];
        if (c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ')
            continue;
        if (c == '=') {
            // A lone '=' as the second character of a group cannot end valid text.
            if (group_position == 1 && !(i + 1 < n && text->bytes[i + 1] == '='))
                goto fail;
            continue;
        }
        const int v = base64_value(c);
        if (v < 0)
            goto fail;
        group_position = (group_position + 1) & 3;
        accumulated = (accumulated << 6) | (uint32_t)v;
        bits += 6;
        // A byte is written once 8 bits are there, and the remainder is kept. For "TQ", 19 * 64 +
        // 16 = 1232 holds 12 bits; shifted right by 4 it gives 77, or 0x4D, and the 4 bits left
        // over are dropped at the end.
        if (bits >= 8) {
            bits -= 8;
            out->bytes[produced++] = (uint8_t)(accumulated >> bits);
            accumulated &= (1u << bits) - 1;
        }
    }
    if (produced == 0)
        goto fail; // never hand out a buffer of length 0
    out->length = produced;
    out->bytes[produced] = 0;
    return out;
fail:
    // length is still n on every path to this label, so the wipe covers all bytes decoded so far.
    tovra_byte_buffer_destroy_zero(&out);
    return NULL;
}

tovra_byte_buffer *tovra_hex_encode(const tovra_byte_buffer *buffer)
{
    static const char digits[] = "0123456789abcdef";
    // Half the maximum is the largest input whose doubled length still fits, and the test also
    // keeps the doubling from wrapping.
    if (!buffer || !buffer->bytes || buffer->length > TOVRA_BUFFER_MAX_LENGTH / 2)
        return NULL;
    tovra_byte_buffer *text = buffer_alloc(buffer->length * 2);
    if (!text)
        return NULL;
    for (uint32_t i = 0; i < buffer->length; ++i) {
        text->bytes[2 * i] = (uint8_t)digits[buffer->bytes[i] >> 4];
        text->bytes[2 * i + 1] = (uint8_t)digits[buffer->bytes[i] & 15];
    }
    return text;
}

static int hex_value(uint8_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Turns each two characters into one byte and drops an odd last one. "4f" gives 79, "4g" gives 4,
// "g4" gives 0 and "abc" gives the single byte 0xab. Bad digits therefore do not cause a null
// result; a caller that needs strict hex must check the text beforehand.
tovra_byte_buffer *tovra_hex_decode(const tovra_byte_buffer *text)
{
    if (!text || !text->bytes)
        return NULL;
    const uint32_t n = text_length(text);
    if (n < 2)
        return NULL;
    tovra_byte_buffer *out = buffer_alloc(n / 2);
    if (!out)
        return NULL;
    for (uint32_t i = 0; i < n / 2; ++i) {
        // Lenient on purpose: a bad pair keeps its valid leading digit, else 0.
        const int high = hex_value(text->bytes[2 * i]);
        const int low = hex_value(text->bytes[2 * i + 1]);
        if (high < 0)
            out->bytes[i] = 0;
        else if (low < 0)
            out->bytes[i] = (uint8_t)high;
        else
            out->bytes[i] = (uint8_t)(high * 16 + low);
    }
    return out;
}
