/*
 * Groups what a device needs for its cryptography into one context, and what generating or
 * restoring it also yields into a second record. Secrets come in layers: a passphrase opens the
 * sealed recovery key, the recovery key opens the sealed root keys, and a context is restored from
 * those. Storage keys have a seal of their own under a passphrase.
 */
#pragma once
// A device's crypto context: device information, identity chain, storage keys and the packet
// header key; and the ways to generate, restore and export one.

#include "crypto/tovra_identity.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct tovra_crypto_ctx
{
    // Held by value, so the context keeps its own function pointers and needs no engine record to
    // outlive it.
    tovra_crypto_engine engine;
    tovra_device_info *device_info;
    tovra_identity_chain *chain;
    tovra_storage_keys *storage_keys;
    // Computed from the identifiers in the chain, so replacing the chain in a live context would
    // leave this key stale.
    tovra_cipher_key *packet_header_key; // derived at creation
    uint32_t packet_version; // 4 at creation
} tovra_crypto_ctx;

// The recovery key and root keys stand beside the context because the context has no field for
// them. Once this record is gone, the context alone cannot supply what the two root-level exports
// take.
typedef struct tovra_crypto_ctx_gen_result
{
    tovra_crypto_ctx *ctx;
    tovra_cipher_key *recovery_key;
    tovra_root_keys *root_keys;
} tovra_crypto_ctx_gen_result;

// Takes ownership of the three records only on success.
tovra_crypto_ctx *tovra_crypto_ctx_create(const tovra_crypto_engine *engine,
    tovra_device_info *device_info, tovra_identity_chain *chain, tovra_storage_keys *storage_keys);
tovra_crypto_ctx *tovra_crypto_ctx_copy(const tovra_crypto_ctx *ctx);
void tovra_crypto_ctx_destroy(tovra_crypto_ctx **ctx);
// SHA-256 of the root identifier followed by the node identifier, as a key of the cipher.
tovra_cipher_key *tovra_packet_header_key(
    const tovra_crypto_engine *engine, const tovra_identity_chain *chain, tovra_cipher cipher);

tovra_cipher_result *tovra_crypto_ctx_cipher_local(
    const tovra_crypto_ctx *ctx, const tovra_byte_buffer *data);
tovra_cipher_result *tovra_crypto_ctx_cipher_remote(
    const tovra_crypto_ctx *ctx, const tovra_byte_buffer *data);
tovra_byte_buffer *tovra_crypto_ctx_decipher_local(
    const tovra_crypto_ctx *ctx, const tovra_cipher_result *result);
tovra_byte_buffer *tovra_crypto_ctx_decipher_remote(
    const tovra_crypto_ctx *ctx, const tovra_cipher_result *result);
tovra_ephemeral_keypair *tovra_crypto_ctx_generate_ephemeral_keypair(
    const tovra_crypto_ctx *ctx, uint64_t identifier);

// The device information is const here, unlike in tovra_crypto_ctx_create, which takes over a
// mutable record.
tovra_crypto_ctx_gen_result *tovra_crypto_ctx_generate(const tovra_crypto_engine *engine,
    const tovra_device_info *device_info, const tovra_byte_buffer *root_identifier);
tovra_crypto_ctx_gen_result *tovra_crypto_ctx_generate_with_signing_key(
    const tovra_crypto_engine *engine, const tovra_device_info *device_info,
    const tovra_ec_key *signing_key, const tovra_byte_buffer *root_identifier);
tovra_crypto_ctx_gen_result *tovra_crypto_ctx_generate_from_root_keys(
    const tovra_crypto_engine *engine, const tovra_device_info *device_info,
    const tovra_root_keys *root_keys, const tovra_byte_buffer *root_identifier);
tovra_crypto_ctx_gen_result *tovra_crypto_ctx_restore_from_recovery_key(
    const tovra_crypto_engine *engine, const tovra_device_info *device_info,
    const tovra_byte_buffer *sealed_root_keys, const tovra_cipher_key *recovery_key,
    const tovra_byte_buffer *root_identifier);
// Takes the inputs of tovra_crypto_ctx_open_sealed_recovery_key and
// tovra_crypto_ctx_restore_from_recovery_key together, so the caller needs no recovery key in
// hand.
tovra_crypto_ctx_gen_result *tovra_crypto_ctx_restore_from_passphrase(
    const tovra_crypto_engine *engine, const tovra_device_info *device_info,
    const tovra_byte_buffer *sealed_recovery_key, const tovra_byte_buffer *passphrase,
    const tovra_byte_buffer *sealed_root_keys, const tovra_byte_buffer *root_identifier);

// Needs no passphrase, since the record passed in already carries the recovery key.
tovra_byte_buffer *tovra_crypto_ctx_export_sealed_root_keys(const tovra_crypto_ctx_gen_result *gen);
tovra_byte_buffer *tovra_crypto_ctx_export_sealed_recovery_key(
    const tovra_crypto_ctx_gen_result *gen, const tovra_byte_buffer *passphrase);
tovra_cipher_key *tovra_crypto_ctx_open_sealed_recovery_key(const tovra_crypto_engine *engine,
    const tovra_byte_buffer *sealed, const tovra_byte_buffer *passphrase);
// Works from a plain context, which holds the storage keys itself; no generation result is needed.
tovra_byte_buffer *tovra_crypto_ctx_export_sealed_storage_keys(
    const tovra_crypto_ctx *ctx, const tovra_byte_buffer *passphrase);
tovra_storage_keys *tovra_crypto_ctx_open_sealed_storage_keys(const tovra_crypto_engine *engine,
    const tovra_byte_buffer *sealed, const tovra_byte_buffer *passphrase);

tovra_crypto_ctx_gen_result *tovra_crypto_ctx_gen_result_copy(
    const tovra_crypto_ctx_gen_result *gen);
void tovra_crypto_ctx_gen_result_destroy(tovra_crypto_ctx_gen_result **gen);

#ifdef __cplusplus
}
#endif
