#pragma once
// P-521 keys, ECDSA signatures and ECDH. Forms:
//   public data:  curve id (1) | point in octet form (134 bytes for generated keys)
//   private data: DER ECPrivateKey (SEC 1)
//   signature:    curve id << 4 | digest id (1) | n (1) | n zero bytes | DER (143 bytes in all)
//                 the padding is checked: one signature has exactly one received form

#include "crypto/tovra_crypto_engine.h"
#include "crypto/tovra_kdf.h"

#ifdef __cplusplus
extern "C" {
#endif

struct tovra_ec_key
{
    tovra_ec_curve curve;
    tovra_byte_buffer *public_data; // owned, required
    tovra_byte_buffer *private_data; // owned, may be NULL
    // The parts as OpenSSL keys, built on first use and shared (counted) by copies: building one
    // costs about a tenth of a signature check, and a message's check and agreement use keys that
    // arrive as the same records again and again. Each is set once, atomically, then only read.
    void *loaded_public;
    void *loaded_private;
};

struct tovra_ecdsa_result
{
    tovra_ec_curve curve;
    tovra_digest digest;
    tovra_byte_buffer *signature; // owned DER
};

typedef struct tovra_ecdh_cipher_ctx
{
    tovra_crypto_engine engine;
    tovra_ec_key *key; // owned, with private part
    tovra_cipher cipher;
} tovra_ecdh_cipher_ctx;

// Takes ownership of the buffers only on success.
tovra_ec_key *tovra_ec_key_create(
    tovra_ec_curve curve, tovra_byte_buffer *public_data, tovra_byte_buffer *private_data);
tovra_ec_key *tovra_ec_key_copy(const tovra_ec_key *key);
void tovra_ec_key_destroy(tovra_ec_key **key); // zeroes both parts
// Destroys the private part with zeroing, keeping the public one.
void tovra_ec_key_drop_private(tovra_ec_key *key);
// The scalar as hexadecimal text; nothing in the library calls it.
tovra_ec_key *tovra_ec_key_import_private_scalar(tovra_ec_curve curve, const char *scalar_hex);

tovra_ecdsa_result *tovra_ecdsa_result_create(
    tovra_ec_curve curve, tovra_digest digest, tovra_byte_buffer *signature);
tovra_ecdsa_result *tovra_ecdsa_result_copy(const tovra_ecdsa_result *result);
void tovra_ecdsa_result_destroy(tovra_ecdsa_result **result);
tovra_byte_buffer *tovra_ecdsa_result_serialise(const tovra_ecdsa_result *result);
// Exactly the curve's signature length with zero padding: the form every received signature has.
tovra_ecdsa_result *tovra_ecdsa_result_parse(const tovra_byte_buffer *buffer);
// As above, but also the short form (fewer padding bytes) that records stored on this device may
// hold; never for bytes that arrive from outside.
tovra_ecdsa_result *tovra_ecdsa_result_parse_stored(const tovra_byte_buffer *buffer);

tovra_ec_key *tovra_default_ec_random_key(tovra_ec_curve curve);
tovra_ec_key *tovra_default_ec_key_import(const tovra_byte_buffer *buffer, int is_private);
tovra_ecdsa_result *tovra_default_ec_sign(
    const tovra_ec_key *key, const tovra_byte_buffer *data, tovra_digest digest);
int tovra_default_ec_verify(
    const tovra_ecdsa_result *signature, const tovra_ec_key *key, const tovra_byte_buffer *data);
tovra_byte_buffer *tovra_default_ecdh_shared_secret(
    const tovra_ec_key *own_key, const tovra_ec_key *peer_key);

tovra_ecdh_cipher_ctx *tovra_ecdh_cipher_ctx_create_random(
    const tovra_crypto_engine *engine, tovra_ec_curve curve, tovra_cipher cipher);
// Takes ownership of own_key only on success.
tovra_ecdh_cipher_ctx *tovra_ecdh_cipher_ctx_create(
    const tovra_crypto_engine *engine, tovra_ec_key *own_key, tovra_cipher cipher);
tovra_ecdh_cipher_ctx *tovra_ecdh_cipher_ctx_copy(const tovra_ecdh_cipher_ctx *ctx);
void tovra_ecdh_cipher_ctx_destroy(tovra_ecdh_cipher_ctx **ctx);
// HKDF over the shared secret; the output is always the context cipher's key length.
tovra_cipher_key *tovra_ecdh_cipher_ctx_derive_key(
    const tovra_ecdh_cipher_ctx *ctx, const tovra_ec_key *peer_key, const tovra_kdf_meta *meta);
tovra_cipher_result *tovra_ecdh_cipher_ctx_cipher(const tovra_ecdh_cipher_ctx *ctx,
    const tovra_byte_buffer *plaintext, const tovra_ec_key *peer_key, const tovra_kdf_meta *meta);
tovra_byte_buffer *tovra_ecdh_cipher_ctx_decipher(const tovra_ecdh_cipher_ctx *ctx,
    const tovra_cipher_result *result, const tovra_ec_key *peer_key, const tovra_kdf_meta *meta);

#ifdef __cplusplus
}
#endif
