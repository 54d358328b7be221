/*
 * Lets callers run cryptography through a replaceable table of functions instead of calling
 * OpenSSL directly. The usual path is to obtain a key, encrypt into a result that carries its own
 * cipher descriptor, IV and tag, and later decrypt that result with the same key. Signatures
 * likewise carry their digest. The default functions are also declared on their own.
 */
#pragma once
// The engine: one record of function pointers through which every primitive is reached.
// It owns nothing and holds no state; copy it freely. Every operation returns a new record owned
// by the caller, or NULL / 0 on failure, and never takes ownership of its arguments.

#include "crypto/tovra_cipher.h"

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

// Names alone are enough here, since the table only passes pointers to these records.
typedef struct tovra_ec_key tovra_ec_key;
typedef struct tovra_ecdsa_result tovra_ecdsa_result;
typedef struct tovra_kdf_meta tovra_kdf_meta;
typedef struct tovra_kdf_result tovra_kdf_result;

// A copy is complete in itself: tovra_ecdh_cipher_ctx_create, for example, stores the whole record
// by value. A replacement function must keep the same ownership rules, because callers release
// what they get back.
typedef struct tovra_crypto_engine
{
    tovra_ec_curve default_curve;
    tovra_cipher default_cipher;

    tovra_byte_buffer *(*random_bytes)(int32_t length);
    tovra_cipher_key *(*random_cipher_key)(tovra_cipher cipher);
    // In the default, a NULL iv asks for a random one, and additional_data is accepted only with
    // an authenticated cipher.
    tovra_cipher_result *(*cipher)(const tovra_byte_buffer *plaintext,
        const tovra_byte_buffer *additional_data, const tovra_cipher_key *key,
        const tovra_byte_buffer *iv);
    // The additional data must equal what was given at encryption, or the tag check fails. A
    // nonzero only_authenticated refuses ciphers without a tag, such as CTR.
    tovra_byte_buffer *(*decipher)(const tovra_cipher_result *result,
        const tovra_byte_buffer *additional_data, const tovra_cipher_key *key,
        int only_authenticated);
    int (*cipher_file)(
        const tovra_cipher_key *key, const char *source_path, const char *destination_path);
    int (*decipher_file)(const tovra_cipher_key *key, const char *source_path,
        const char *destination_path, int only_authenticated);
    tovra_byte_buffer *(*digest)(
        const tovra_byte_buffer *data, const tovra_byte_buffer *salt, tovra_digest digest);
    tovra_byte_buffer *(*digest_file)(FILE *file, tovra_digest digest);
    tovra_ec_key *(*ec_random_key)(tovra_ec_curve curve);
    // In the default, a private buffer is a DER key whose public point must match its scalar,
    // while a public one is a curve id byte followed by the encoded point.
    tovra_ec_key *(*ec_key_import)(const tovra_byte_buffer *buffer, int is_private);
    tovra_ecdsa_result *(*ec_sign)(
        const tovra_ec_key *key, const tovra_byte_buffer *data, tovra_digest digest);
    // Takes no digest argument, because the signature record names the one it was made with.
    int (*ec_verify)(const tovra_ecdsa_result *signature, const tovra_ec_key *key,
        const tovra_byte_buffer *data);
    // The own key must hold its private part. The output is raw agreement material, which
    // tovra_ecdh_cipher_ctx_derive_key passes through HKDF before using it as a key.
    tovra_byte_buffer *(*ecdh_shared_secret)(
        const tovra_ec_key *own_key, const tovra_ec_key *peer_key);
    tovra_byte_buffer *(*hmac)(
        const tovra_byte_buffer *data, const tovra_byte_buffer *key, tovra_digest digest);
    int (*hmac_verify)(const tovra_byte_buffer *data, const tovra_byte_buffer *key,
        tovra_digest digest, const tovra_byte_buffer *expected);
    tovra_kdf_result *(*kdf_random)(tovra_kdf kdf, const tovra_byte_buffer *passphrase);
    // The meta carries the parameters, so they can be adjusted for one call:
    // tovra_ecdh_cipher_ctx_derive_key passes a copy whose output length is the cipher's key
    // length.
    tovra_kdf_result *(*kdf_with_params)(
        const tovra_kdf_meta *meta, const tovra_byte_buffer *passphrase);
} tovra_crypto_engine;

// Fills *engine with the OpenSSL-backed operations, curve P-521 and cipher AES-256-GCM.
void tovra_crypto_engine_default(tovra_crypto_engine *engine);

// The default operations, callable without an engine record (used inside the library).
tovra_byte_buffer *tovra_default_random_bytes(int32_t length);
tovra_cipher_key *tovra_default_random_cipher_key(tovra_cipher cipher);
tovra_cipher_result *tovra_default_cipher(const tovra_byte_buffer *plaintext,
    const tovra_byte_buffer *additional_data, const tovra_cipher_key *key,
    const tovra_byte_buffer *iv);
tovra_byte_buffer *tovra_default_decipher(const tovra_cipher_result *result,
    const tovra_byte_buffer *additional_data, const tovra_cipher_key *key, int only_authenticated);
tovra_byte_buffer *tovra_default_digest(
    const tovra_byte_buffer *data, const tovra_byte_buffer *salt, tovra_digest digest);
tovra_byte_buffer *tovra_default_digest_file(FILE *file, tovra_digest digest);
tovra_byte_buffer *tovra_default_hmac(
    const tovra_byte_buffer *data, const tovra_byte_buffer *key, tovra_digest digest);
int tovra_default_hmac_verify(const tovra_byte_buffer *data, const tovra_byte_buffer *key,
    tovra_digest digest, const tovra_byte_buffer *expected);
int tovra_default_cipher_file(
    const tovra_cipher_key *key, const char *source_path, const char *destination_path);
int tovra_default_decipher_file(const tovra_cipher_key *key, const char *source_path,
    const char *destination_path, int only_authenticated);

#ifdef __cplusplus
}
#endif
