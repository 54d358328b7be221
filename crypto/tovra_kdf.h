#pragma once
// Key derivation (bcrypt "$2y$", scrypt, HKDF) and passphrase-sealed blobs:
//   blob = KDF id (1) | salt | serialised cipher result

#include "crypto/tovra_crypto_engine.h"

#ifdef __cplusplus
extern "C" {
#endif

struct tovra_kdf_meta
{
    tovra_kdf kdf;
    tovra_byte_buffer *salt; // owned, optional for HKDF
    tovra_byte_buffer *info; // owned, optional
};

struct tovra_kdf_result
{
    tovra_kdf_meta *meta; // owned
    tovra_byte_buffer *hash; // owned
};

// Takes ownership of salt and info only on success.
tovra_kdf_meta *tovra_kdf_meta_create(
    tovra_kdf kdf, tovra_byte_buffer *salt, tovra_byte_buffer *info);
tovra_kdf_meta *tovra_kdf_meta_copy(const tovra_kdf_meta *meta);
void tovra_kdf_meta_destroy(tovra_kdf_meta **meta);
tovra_byte_buffer *tovra_kdf_meta_serialise(const tovra_kdf_meta *meta);
// Bytes a serialised meta starting at buffer[0] takes; 0 for an unknown id.
uint32_t tovra_kdf_meta_serialised_size(const tovra_byte_buffer *buffer);
tovra_kdf_meta *tovra_kdf_meta_parse(const tovra_byte_buffer *buffer);

// Takes ownership of meta and hash only on success.
tovra_kdf_result *tovra_kdf_result_create(tovra_kdf_meta *meta, tovra_byte_buffer *hash);
tovra_kdf_result *tovra_kdf_result_copy(const tovra_kdf_result *result);
void tovra_kdf_result_destroy(tovra_kdf_result **result); // zeroes the hash

tovra_kdf_result *tovra_default_kdf_random(tovra_kdf kdf, const tovra_byte_buffer *passphrase);
tovra_kdf_result *tovra_default_kdf_with_params(
    const tovra_kdf_meta *meta, const tovra_byte_buffer *passphrase);

// A bcrypt salt of salt_length characters for "$2y$" with the given cost.
tovra_byte_buffer *tovra_bcrypt_salt(uint32_t cost, uint8_t salt_length);
// RFC 5869 with SHA-256/384/512 (digest id 1 to 3); salt and info may be NULL.
tovra_byte_buffer *tovra_hkdf(uint32_t digest_id, const tovra_byte_buffer *input_key,
    const tovra_byte_buffer *salt, const tovra_byte_buffer *info, uint32_t output_length);

tovra_byte_buffer *tovra_seal_with_passphrase(const tovra_crypto_engine *engine, tovra_kdf kdf,
    tovra_cipher cipher, const tovra_byte_buffer *data, const tovra_byte_buffer *passphrase);
// Opens a blob whatever derivation it names (up to scrypt with N = 2^20, 1 GiB): for blobs this
// device stored itself.
tovra_byte_buffer *tovra_open_with_passphrase(const tovra_crypto_engine *engine,
    const tovra_byte_buffer *blob, const tovra_byte_buffer *passphrase);
// For blobs from outside: refused before any derivation unless the blob names kdf_id.
tovra_byte_buffer *tovra_open_with_passphrase_expecting(const tovra_crypto_engine *engine,
    const tovra_byte_buffer *blob, const tovra_byte_buffer *passphrase, uint32_t kdf_id);

#ifdef __cplusplus
}
#endif
