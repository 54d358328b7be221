#pragma once
// Cipher keys and cipher results with their serialised forms:
//   key:       cipher id (1) | key (32)
//   result id 0: 0 | IV (12) | tag (16) | ciphertext (rest, may be absent)
//   result id 1: 1 | IV (16) | ciphertext (rest, may be absent)

#include "crypto/tovra_byte_buffer.h"
#include "crypto/tovra_descriptors.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct tovra_cipher_key
{
    tovra_cipher cipher;
    tovra_byte_buffer *key; // owned, cipher.key_length bytes
} tovra_cipher_key;

typedef struct tovra_cipher_result
{
    tovra_cipher cipher;
    tovra_byte_buffer *iv; // owned, required
    tovra_byte_buffer *ciphertext; // owned, may be NULL
    tovra_byte_buffer *tag; // owned, present exactly when authenticated
} tovra_cipher_result;

// Takes ownership of key only on success.
tovra_cipher_key *tovra_cipher_key_create(tovra_cipher cipher, tovra_byte_buffer *key);
tovra_cipher_key *tovra_cipher_key_copy(const tovra_cipher_key *key);
void tovra_cipher_key_destroy(tovra_cipher_key **key); // zeroes the key bytes
tovra_byte_buffer *tovra_cipher_key_serialise(const tovra_cipher_key *key);
tovra_cipher_key *tovra_cipher_key_parse(const tovra_byte_buffer *buffer);

// Takes ownership of iv, ciphertext and tag only on success.
tovra_cipher_result *tovra_cipher_result_create(tovra_cipher cipher, tovra_byte_buffer *iv,
    tovra_byte_buffer *ciphertext, tovra_byte_buffer *tag);
tovra_cipher_result *tovra_cipher_result_copy(const tovra_cipher_result *result);
void tovra_cipher_result_destroy(tovra_cipher_result **result);
int tovra_cipher_result_is_valid(const tovra_cipher_result *result);
tovra_byte_buffer *tovra_cipher_result_serialise(const tovra_cipher_result *result);
tovra_cipher_result *tovra_cipher_result_parse(const tovra_byte_buffer *buffer);

#ifdef __cplusplus
}
#endif
