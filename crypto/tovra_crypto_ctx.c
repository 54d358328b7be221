/*
 * Builds and manages the crypto context, which joins an engine, device info, an identity chain,
 * storage keys and a packet header key. Generating and restoring both lead to
 * tovra_crypto_ctx_generate_from_root_keys, which makes the identities, validates the chain and
 * derives the storage keys. The generation result adds the recovery key and the root keys to the
 * context, and the export calls seal these for a later restore. On that way back a passphrase
 * opens the recovery key, and the recovery key opens the root keys. Helpers named with "take" own
 * their arguments whether they succeed or fail.
 */
#include "crypto/tovra_crypto_ctx.h"

#include <stdlib.h>

// kPacketVersion is stamped on each newly created context. kSealKdfId selects the derivation for
// sealing under a passphrase, and opening a recovery key insists on the same one, so changing it
// would shut out recovery keys sealed before.
enum { kPacketVersion = 4, kSealKdfId = 1 };

// Derives the key from the root and node identifiers alone, with the digest that belongs to the
// cipher. The same chain and cipher therefore give the same key again, and it need not be stored.
// A digest whose length differs from the cipher's key length is refused by
// tovra_cipher_key_create.
tovra_cipher_key *tovra_packet_header_key(
    const tovra_crypto_engine *engine, const tovra_identity_chain *chain, tovra_cipher cipher)
{
    if (!engine || !chain || !chain->root || !chain->node)
        return NULL;
    tovra_byte_buffer *bytes = engine->digest(
        chain->root->identifier, chain->node->identifier, tovra_digest_for_cipher(cipher));
    tovra_cipher_key *key = tovra_cipher_key_create(cipher, bytes);
    if (!key)
        tovra_byte_buffer_destroy_zero(&bytes);
    return key;
}

// Takes over device_info, chain and storage_keys only on success; after a null return they still
// belong to the caller. ctx_take is the variant that frees them.
tovra_crypto_ctx *tovra_crypto_ctx_create(const tovra_crypto_engine *engine,
    tovra_device_info *device_info, tovra_identity_chain *chain, tovra_storage_keys *storage_keys)
{
    if (!engine || !device_info || !chain || !storage_keys)
        return NULL;
    tovra_cipher_key *header_key = tovra_packet_header_key(engine, chain, engine->default_cipher);
    // The allocation is tried only once the header key exists, so the branch below handles either
    // failure.
    tovra_crypto_ctx *ctx = header_key ? malloc(sizeof *ctx) : NULL;
    if (!ctx) {
        tovra_cipher_key_destroy(&header_key);
        return NULL;
    }
    // The engine struct is copied by value, so the context does not depend on the caller's engine
    // variable staying alive.
    ctx->engine = *engine;
    ctx->device_info = device_info;
    ctx->chain = chain;
    ctx->storage_keys = storage_keys;
    ctx->packet_header_key = header_key;
    ctx->packet_version = kPacketVersion;
    return ctx;
}

// Lets callers pass freshly made copies straight in as arguments. If one of them came out null,
// tovra_crypto_ctx_create refuses the set and the others are freed here.
static tovra_crypto_ctx *ctx_take(const tovra_crypto_engine *engine, tovra_device_info *info,
    tovra_identity_chain *chain, tovra_storage_keys *storage)
{
    tovra_crypto_ctx *ctx = tovra_crypto_ctx_create(engine, info, chain, storage);
    if (!ctx) {
        tovra_device_info_destroy(&info);
        tovra_identity_chain_destroy(&chain);
        tovra_storage_keys_destroy(&storage);
    }
    return ctx;
}

// Copies the owned parts and lets creation derive the header key anew from the copied chain.
tovra_crypto_ctx *tovra_crypto_ctx_copy(const tovra_crypto_ctx *ctx)
{
    if (!ctx)
        return NULL;
    tovra_crypto_ctx *copy = ctx_take(&ctx->engine, tovra_device_info_copy(ctx->device_info),
        tovra_identity_chain_copy(ctx->chain), tovra_storage_keys_copy(ctx->storage_keys));
    // Creation has stamped the current version, so a source that carries another one must have it
    // put back.
    if (copy)
        copy->packet_version = ctx->packet_version;
    return copy;
}

void tovra_crypto_ctx_destroy(tovra_crypto_ctx **ctx)
{
    if (!ctx || !*ctx)
        return;
    tovra_device_info_destroy(&(*ctx)->device_info);
    tovra_identity_chain_destroy(&(*ctx)->chain);
    tovra_storage_keys_destroy(&(*ctx)->storage_keys);
    tovra_cipher_key_destroy(&(*ctx)->packet_header_key);
    free(*ctx);
    *ctx = NULL;
}

// Common path for the local and remote storage keys. A null key or null data ends here, before the
// engine is called.
static tovra_cipher_result *cipher_with(
    const tovra_crypto_ctx *ctx, const tovra_cipher_key *key, const tovra_byte_buffer *data)
{
    if (!ctx || !key || !data)
        return NULL;
    return ctx->engine.cipher(data, NULL, key, NULL);
}

static tovra_byte_buffer *decipher_with(
    const tovra_crypto_ctx *ctx, const tovra_cipher_key *key, const tovra_cipher_result *result)
{
    if (!ctx || !key || !result)
        return NULL;
    return ctx->engine.decipher(result, NULL, key, 1);
}

tovra_cipher_result *tovra_crypto_ctx_cipher_local(
    const tovra_crypto_ctx *ctx, const tovra_byte_buffer *data)
{
    // ctx is tested here because storage_keys is read from it before the helper's own null check
    // could run.
    return ctx ? cipher_with(ctx, ctx->storage_keys->local_storage, data) : NULL;
}

tovra_cipher_result *tovra_crypto_ctx_cipher_remote(
    const tovra_crypto_ctx *ctx, const tovra_byte_buffer *data)
{
    return ctx ? cipher_with(ctx, ctx->storage_keys->remote_storage, data) : NULL;
}

// Must be given what tovra_crypto_ctx_cipher_local produced, since local and remote data are
// enciphered under separate key fields.
tovra_byte_buffer *tovra_crypto_ctx_decipher_local(
    const tovra_crypto_ctx *ctx, const tovra_cipher_result *result)
{
    return ctx ? decipher_with(ctx, ctx->storage_keys->local_storage, result) : NULL;
}

tovra_byte_buffer *tovra_crypto_ctx_decipher_remote(
    const tovra_crypto_ctx *ctx, const tovra_cipher_result *result)
{
    return ctx ? decipher_with(ctx, ctx->storage_keys->remote_storage, result) : NULL;
}

tovra_ephemeral_keypair *tovra_crypto_ctx_generate_ephemeral_keypair(
    const tovra_crypto_ctx *ctx, uint64_t identifier)
{
    if (!ctx)
        return NULL;
    return tovra_ephemeral_keypair_generate(&ctx->engine, identifier, ctx->chain->node);
}

// Owns all three arguments from the call on: they end up in the result or are destroyed together.
// A caller can thus pass the outcome of several fallible calls without checking each one.
static tovra_crypto_ctx_gen_result *gen_take(
    tovra_crypto_ctx *ctx, tovra_cipher_key *recovery, tovra_root_keys *root_keys)
{
    tovra_crypto_ctx_gen_result *gen = NULL;
    if (ctx && recovery && root_keys)
        gen = malloc(sizeof *gen);
    if (!gen) {
        tovra_crypto_ctx_destroy(&ctx);
        tovra_cipher_key_destroy(&recovery);
        tovra_root_keys_destroy(&root_keys);
        return NULL;
    }
    gen->ctx = ctx;
    gen->recovery_key = recovery;
    gen->root_keys = root_keys;
    return gen;
}

// Central builder for new and restored contexts. The inputs are copied or only read, so the caller
// still owns them and must free its root keys afterwards. The root identity takes its signing key
// from root_keys and the given 32-byte identifier, while the node identity is generated anew on
// each call. Building twice from the same root keys therefore keeps the root's signing key but
// makes another node.
tovra_crypto_ctx_gen_result *tovra_crypto_ctx_generate_from_root_keys(
    const tovra_crypto_engine *engine, const tovra_device_info *device_info,
    const tovra_root_keys *root_keys, const tovra_byte_buffer *root_identifier)
{
    if (!engine || !device_info || !root_keys || !root_identifier || root_identifier->length != 32)
        return NULL;
    tovra_byte_buffer *identifier = tovra_byte_buffer_copy(root_identifier);
    tovra_ec_key *signing_key = tovra_ec_key_copy(root_keys->signing_key);
    tovra_identity *root
        = tovra_identity_create(TOVRA_IDENTITY_ROOT, identifier, signing_key, NULL);
    // Without a root identity, the two copies have not been taken over and are freed here.
    if (!root) {
        tovra_byte_buffer_destroy(&identifier);
        tovra_ec_key_destroy(&signing_key);
        return NULL;
    }
    tovra_identity *node = tovra_identity_generate_node(engine, root);
    tovra_identity_chain *chain = tovra_identity_chain_create(root, node);
    // Once the chain exists it holds root and node, so the later failure paths destroy the chain
    // and not the identities.
    if (!chain) {
        tovra_identity_destroy(&root);
        tovra_identity_destroy(&node);
        return NULL;
    }
    tovra_crypto_ctx *ctx = NULL;
    // The chain is marked valid only after validation has passed, and a context is not built
    // around a chain that fails it.
    if (tovra_identity_chain_validate(chain, engine)) {
        chain->status = TOVRA_CHAIN_VALID;
        // The storage keys are derived from the root keys together with the device info. From this
        // call on ctx_take owns the chain, which is why the null check below returns without
        // freeing anything.
        ctx = ctx_take(engine, tovra_device_info_copy(device_info), chain,
            tovra_root_keys_to_storage_keys(root_keys, engine, device_info));
    } else {
        tovra_identity_chain_destroy(&chain);
    }
    if (!ctx)
        return NULL;
    // Every build gets a random recovery key here, even a restore, which swaps it afterwards. If
    // the key or the copy of the root keys fails, gen_take destroys the context too.
    return gen_take(
        ctx, engine->random_cipher_key(engine->default_cipher), tovra_root_keys_copy(root_keys));
}

// Generates a full set of root keys and replaces just the signing key with a copy of the caller's,
// so the other root keys are new on each call.
tovra_crypto_ctx_gen_result *tovra_crypto_ctx_generate_with_signing_key(
    const tovra_crypto_engine *engine, const tovra_device_info *device_info,
    const tovra_ec_key *signing_key, const tovra_byte_buffer *root_identifier)
{
    if (!engine || !signing_key)
        return NULL;
    tovra_root_keys *keys = tovra_root_keys_generate(engine);
    tovra_ec_key *copy = keys ? tovra_ec_key_copy(signing_key) : NULL;
    tovra_crypto_ctx_gen_result *gen = NULL;
    // The generated signing key is given up only when its replacement is in hand. If the copy
    // failed, gen stays null and the untouched set is destroyed below.
    if (copy) {
        tovra_ec_key_destroy(&keys->signing_key);
        keys->signing_key = copy;
        gen = tovra_crypto_ctx_generate_from_root_keys(engine, device_info, keys, root_identifier);
    }
    tovra_root_keys_destroy(&keys);
    return gen;
}

tovra_crypto_ctx_gen_result *tovra_crypto_ctx_generate(const tovra_crypto_engine *engine,
    const tovra_device_info *device_info, const tovra_byte_buffer *root_identifier)
{
    tovra_root_keys *keys = tovra_root_keys_generate(engine);
    tovra_crypto_ctx_gen_result *gen = keys
        ? tovra_crypto_ctx_generate_from_root_keys(engine, device_info, keys, root_identifier)
        : NULL;
    // The builder made its own copies, so this set is released whether or not it succeeded.
    tovra_root_keys_destroy(&keys);
    return gen;
}

// Opens the sealed root keys with the recovery key and builds a context from them for this device.
// The caller keeps its recovery key, as the result receives a copy.
tovra_crypto_ctx_gen_result *tovra_crypto_ctx_restore_from_recovery_key(
    const tovra_crypto_engine *engine, const tovra_device_info *device_info,
    const tovra_byte_buffer *sealed_root_keys, const tovra_cipher_key *recovery_key,
    const tovra_byte_buffer *root_identifier)
{
    if (!engine || !recovery_key)
        return NULL;
    tovra_root_keys *keys = tovra_root_keys_open(engine, sealed_root_keys, recovery_key);
    tovra_crypto_ctx_gen_result *gen = keys
        ? tovra_crypto_ctx_generate_from_root_keys(engine, device_info, keys, root_identifier)
        : NULL;
    tovra_root_keys_destroy(&keys);
    tovra_cipher_key *copy = gen ? tovra_cipher_key_copy(recovery_key) : NULL;
    // Without the copy the whole result is dropped. Otherwise it would keep the builder's random
    // recovery key, and root keys exported from it could not be opened with the key used for this
    // restore.
    if (gen && !copy) {
        tovra_crypto_ctx_gen_result_destroy(&gen);
    } else if (gen) {
        // The restored device keeps the recovery key it was restored with.
        tovra_cipher_key_destroy(&gen->recovery_key);
        gen->recovery_key = copy;
    }
    return gen;
}

// Restores in two steps: the passphrase opens the recovery key, which then opens the root keys.
// The opened recovery key is temporary and is destroyed here, the result having its own copy. A
// wrong passphrase ends at the first step with null.
tovra_crypto_ctx_gen_result *tovra_crypto_ctx_restore_from_passphrase(
    const tovra_crypto_engine *engine, const tovra_device_info *device_info,
    const tovra_byte_buffer *sealed_recovery_key, const tovra_byte_buffer *passphrase,
    const tovra_byte_buffer *sealed_root_keys, const tovra_byte_buffer *root_identifier)
{
    tovra_cipher_key *recovery
        = tovra_crypto_ctx_open_sealed_recovery_key(engine, sealed_recovery_key, passphrase);
    tovra_crypto_ctx_gen_result *gen = recovery ? tovra_crypto_ctx_restore_from_recovery_key(engine,
                                           device_info, sealed_root_keys, recovery, root_identifier)
                                                : NULL;
    tovra_cipher_key_destroy(&recovery);
    return gen;
}

// Produces the sealed_root_keys input of the two restore calls. It is sealed under the recovery
// key in this same result, so the two must be kept as a pair.
tovra_byte_buffer *tovra_crypto_ctx_export_sealed_root_keys(const tovra_crypto_ctx_gen_result *gen)
{
    if (!gen || !gen->ctx)
        return NULL;
    tovra_cipher_result *sealed
        = tovra_root_keys_seal(gen->root_keys, &gen->ctx->engine, gen->recovery_key);
    // A failed seal needs no check of its own: serialising null gives null, and destroying a null
    // pointer does nothing.
    tovra_byte_buffer *bytes = tovra_cipher_result_serialise(sealed);
    tovra_cipher_result_destroy(&sealed);
    return bytes;
}

// Shared by both passphrase exports. A null plain, left by a failed serialisation, is refused
// here, so the exports pass it on unchecked.
static tovra_byte_buffer *seal_bytes(const tovra_crypto_engine *engine,
    const tovra_byte_buffer *plain, const tovra_byte_buffer *passphrase)
{
    tovra_kdf kdf;
    if (!plain || !tovra_kdf_by_id(kSealKdfId, &kdf))
        return NULL;
    return tovra_seal_with_passphrase(engine, kdf, engine->default_cipher, plain, passphrase);
}

tovra_byte_buffer *tovra_crypto_ctx_export_sealed_recovery_key(
    const tovra_crypto_ctx_gen_result *gen, const tovra_byte_buffer *passphrase)
{
    if (!gen || !gen->ctx || !passphrase)
        return NULL;
    tovra_byte_buffer *plain = tovra_cipher_key_serialise(gen->recovery_key);
    tovra_byte_buffer *sealed = seal_bytes(&gen->ctx->engine, plain, passphrase);
    // The serialised form holds the bare key bytes, so it is wiped once sealed, also when sealing
    // failed.
    tovra_byte_buffer_destroy_zero(&plain);
    return sealed;
}

tovra_cipher_key *tovra_crypto_ctx_open_sealed_recovery_key(const tovra_crypto_engine *engine,
    const tovra_byte_buffer *sealed, const tovra_byte_buffer *passphrase)
{
    // Restoring on a new device reads this blob from outside: only the derivation it is sealed
    // with.
    tovra_byte_buffer *plain
        = tovra_open_with_passphrase_expecting(engine, sealed, passphrase, kSealKdfId);
    // If the blob did not open, plain is null, and both the parse and the wipe accept that.
    tovra_cipher_key *key = tovra_cipher_key_parse(plain);
    tovra_byte_buffer_destroy_zero(&plain);
    return key;
}

tovra_byte_buffer *tovra_crypto_ctx_export_sealed_storage_keys(
    const tovra_crypto_ctx *ctx, const tovra_byte_buffer *passphrase)
{
    if (!ctx || !passphrase)
        return NULL;
    // The serialised storage keys exist in the clear only between this line and the wipe below.
    tovra_byte_buffer *plain = tovra_storage_keys_serialise(ctx->storage_keys);
    tovra_byte_buffer *sealed = seal_bytes(&ctx->engine, plain, passphrase);
    tovra_byte_buffer_destroy_zero(&plain);
    return sealed;
}

tovra_storage_keys *tovra_crypto_ctx_open_sealed_storage_keys(const tovra_crypto_engine *engine,
    const tovra_byte_buffer *sealed, const tovra_byte_buffer *passphrase)
{
    tovra_byte_buffer *plain = tovra_open_with_passphrase(engine, sealed, passphrase);
    tovra_storage_keys *keys = tovra_storage_keys_parse(plain);
    tovra_byte_buffer_destroy_zero(&plain);
    return keys;
}

// Makes an independent copy with its own context and keys, so either one can be destroyed first.
// If one part cannot be copied, gen_take frees the rest and returns null.
tovra_crypto_ctx_gen_result *tovra_crypto_ctx_gen_result_copy(
    const tovra_crypto_ctx_gen_result *gen)
{
    if (!gen)
        return NULL;
    return gen_take(tovra_crypto_ctx_copy(gen->ctx), tovra_cipher_key_copy(gen->recovery_key),
        tovra_root_keys_copy(gen->root_keys));
}

void tovra_crypto_ctx_gen_result_destroy(tovra_crypto_ctx_gen_result **gen)
{
    if (!gen || !*gen)
        return;
    tovra_crypto_ctx_destroy(&(*gen)->ctx);
    tovra_cipher_key_destroy(&(*gen)->recovery_key);
    tovra_root_keys_destroy(&(*gen)->root_keys);
    free(*gen);
    *gen = NULL;
}
