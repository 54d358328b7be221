/*
 * Builds, copies, frees and serialises two records: a cipher key, and the result of enciphering
 * with its IV, tag and ciphertext. The create calls check the field lengths against the cipher
 * descriptor, and the copy and parse calls go through them, so those checks hold for their records
 * too. Serialised forms begin with the cipher id, from which parsing looks up the field lengths.
 * Since create takes ownership only when it succeeds, copy and parse free their pieces themselves
 * when it fails.
 */
#include "crypto/tovra_cipher.h"

#include <stdlib.h>

/* The buffer is adopted, not copied. After success the caller must not free it; after a null
   return it is still the caller's. */
tovra_cipher_key *tovra_cipher_key_create(tovra_cipher cipher, tovra_byte_buffer *key)
{
    if (!key || key->length != cipher.key_length)
        return NULL;
    tovra_cipher_key *record = malloc(sizeof *record);
    if (!record)
        return NULL;
    record->cipher = cipher;
    record->key = key;
    return record;
}

tovra_cipher_key *tovra_cipher_key_copy(const tovra_cipher_key *key)
{
    if (!key)
        return NULL;
    tovra_byte_buffer *bytes = tovra_byte_buffer_copy(key->key);
    /* A failed byte copy arrives here as null and is refused by create, so one check below covers
       both failures. */
    tovra_cipher_key *copy = tovra_cipher_key_create(key->cipher, bytes);
    if (!copy)
        tovra_byte_buffer_destroy_zero(&bytes);
    return copy;
}

void tovra_cipher_key_destroy(tovra_cipher_key **key)
{
    if (!key || !*key)
        return;
    tovra_byte_buffer_destroy_zero(&(*key)->key);
    free(*key);
    *key = NULL;
}

tovra_byte_buffer *tovra_cipher_key_serialise(const tovra_cipher_key *key)
{
    if (!key || !key->key)
        return NULL;
    const uint8_t id = (uint8_t)key->cipher.id;
    /* A one-byte buffer on the stack that borrows id. It is only read by the join and must not be
       passed to a destroy call. */
    tovra_byte_buffer head = { 1, (uint8_t *)&id };
    return tovra_byte_buffer_concat(&head, key->key);
}

tovra_cipher_key *tovra_cipher_key_parse(const tovra_byte_buffer *buffer)
{
    tovra_cipher cipher;
    if (!buffer || buffer->length < 2 || !tovra_cipher_by_id(buffer->bytes[0], &cipher))
        return NULL;
    /* Only a shortfall is refused; bytes behind the key are ignored. A 32-byte key needs at least
       33 bytes in all. */
    if (buffer->length - 1 < cipher.key_length)
        return NULL;
    tovra_byte_buffer *bytes = tovra_byte_buffer_copy_section(buffer, 1, cipher.key_length);
    tovra_cipher_key *key = tovra_cipher_key_create(cipher, bytes);
    if (!key)
        tovra_byte_buffer_destroy_zero(&bytes);
    return key;
}

tovra_cipher_result *tovra_cipher_result_create(tovra_cipher cipher, tovra_byte_buffer *iv,
    tovra_byte_buffer *ciphertext, tovra_byte_buffer *tag)
{
    if (!iv || iv->length != cipher.iv_length)
        return NULL;
    /* An authenticated cipher must come with a tag of the exact length, and any other cipher must
       come with none. A null ciphertext is let through. */
    if (cipher.authenticated ? (!tag || tag->length != cipher.tag_length) : tag != NULL)
        return NULL;
    tovra_cipher_result *result = malloc(sizeof *result);
    if (!result)
        return NULL;
    result->cipher = cipher;
    result->iv = iv;
    result->ciphertext = ciphertext;
    result->tag = tag;
    return result;
}

tovra_cipher_result *tovra_cipher_result_copy(const tovra_cipher_result *result)
{
    if (!result || !result->iv)
        return NULL;
    tovra_byte_buffer *iv = tovra_byte_buffer_copy(result->iv);
    tovra_byte_buffer *ciphertext = NULL, *tag = NULL;
    if (result->ciphertext)
        ciphertext = tovra_byte_buffer_copy(result->ciphertext);
    if (result->tag)
        tag = tovra_byte_buffer_copy(result->tag);
    tovra_cipher_result *copy = NULL;
    /* A part that exists in the source but failed to copy must stop the copy; otherwise a lost
       ciphertext would pass for one that was absent. */
    if ((!result->ciphertext || ciphertext) && (!result->tag || tag))
        copy = tovra_cipher_result_create(result->cipher, iv, ciphertext, tag);
    if (!copy) {
        tovra_byte_buffer_destroy(&iv);
        tovra_byte_buffer_destroy(&ciphertext);
        tovra_byte_buffer_destroy(&tag);
    }
    return copy;
}

void tovra_cipher_result_destroy(tovra_cipher_result **result)
{
    if (!result || !*result)
        return;
    tovra_byte_buffer_destroy(&(*result)->iv);
    tovra_byte_buffer_destroy(&(*result)->ciphertext);
    tovra_byte_buffer_destroy(&(*result)->tag);
    free(*result);
    *result = NULL;
}

/* Stricter than create, serialise and parse, which all accept a record without ciphertext. */
int tovra_cipher_result_is_valid(const tovra_cipher_result *result)
{
    return result && result->ciphertext && (!result->cipher.authenticated || result->tag);
}

tovra_byte_buffer *tovra_cipher_result_serialise(const tovra_cipher_result *result)
{
    if (!result || !result->iv || (result->cipher.authenticated && !result->tag))
        return NULL;
    const uint8_t id = (uint8_t)result->cipher.id;
    tovra_byte_buffer head = { 1, (uint8_t *)&id };
    /* The tag goes before the ciphertext so that the fields of known length come first and the
       ciphertext can run to the end. Null slots are skipped by the join, so a record without
       ciphertext is written as its header alone. */
    const tovra_byte_buffer *parts[4] = { &head, result->iv,
        result->cipher.authenticated ? result->tag : NULL, result->ciphertext };
    return tovra_byte_buffer_concat_many(parts, 4);
}

tovra_cipher_result *tovra_cipher_result_parse(const tovra_byte_buffer *buffer)
{
    tovra_cipher cipher;
    if (!buffer || buffer->length < 1 || !tovra_cipher_by_id(buffer->bytes[0], &cipher))
        return NULL;
    /* For id 0 this is 1 + 12 + 16 = 29, so a buffer of 28 bytes is refused, 29 parses without
       ciphertext, and 40 leaves 11 bytes of it. */
    const uint32_t header = 1u + cipher.iv_length + cipher.tag_length;
    if (buffer->length < header)
        return NULL;
    tovra_byte_buffer *iv = tovra_byte_buffer_copy_section(buffer, 1, cipher.iv_length);
    tovra_byte_buffer *tag = NULL, *ciphertext = NULL;
    if (cipher.authenticated)
        tag = tovra_byte_buffer_copy_section(buffer, 1u + cipher.iv_length, cipher.tag_length);
    if (buffer->length > header)
        ciphertext = tovra_byte_buffer_copy_section(buffer, header, buffer->length - header);
    tovra_cipher_result *result = NULL;
    /* A null ciphertext is accepted only when the buffer ends with the header; with more bytes
       present it means that the copy failed. */
    if (iv && (!cipher.authenticated || tag) && (buffer->length == header || ciphertext))
        result = tovra_cipher_result_create(cipher, iv, ciphertext, tag);
    if (!result) {
        tovra_byte_buffer_destroy(&iv);
        tovra_byte_buffer_destroy(&tag);
        tovra_byte_buffer_destroy(&ciphertext);
    }
    return result;
}
