// Arbitrary bytes as the sealed records the program keeps or receives: a passphrase-sealed blob
// (bootstrap files, recovery key, storage keys), the root-key record sealed under the recovery
// key, and the records inside them (cipher result, cipher key, KDF header, root keys, storage
// keys). The key derivation is a cheap stand-in here, so every input reaches the cipher and the
// record readers instead of spending a second in scrypt; the input is also sealed whole and
// opened again, so the readers behind the authentication tag see fuzzed plaintext.

#include "FuzzSupport.h"
#include "crypto/tovra_crypto_ctx.h"
#include "crypto/tovra_identity.h"
#include "crypto/tovra_kdf.h"

namespace {

tovra_crypto_engine g_engine; // the default one with the cheap derivation
tovra_byte_buffer *g_passphrase = nullptr;
tovra_cipher_key *g_recoveryKey = nullptr;
tovra_kdf g_sealKdf;

// HKDF-SHA-256 of the passphrase and salt, of the length the header names.
tovra_kdf_result *cheapDerive(const tovra_kdf_meta *meta, const tovra_byte_buffer *passphrase)
{
    if (!meta || !passphrase || meta->kdf.output_length == 0)
        return nullptr;
    tovra_byte_buffer *hash
        = tovra_hkdf(TOVRA_DIGEST_SHA256, passphrase, meta->salt, nullptr, meta->kdf.output_length);
    tovra_kdf_meta *copy = tovra_kdf_meta_copy(meta);
    tovra_kdf_result *result = tovra_kdf_result_create(copy, hash);
    if (!result) {
        tovra_kdf_meta_destroy(&copy);
        tovra_byte_buffer_destroy(&hash);
    }
    return result;
}

tovra_kdf_result *cheapDeriveRandom(tovra_kdf kdf, const tovra_byte_buffer *passphrase)
{
    tovra_byte_buffer *salt = kdf.salt_length ? g_engine.random_bytes(kdf.salt_length) : nullptr;
    tovra_kdf_meta *meta = tovra_kdf_meta_create(kdf, salt, nullptr);
    if (!meta) {
        tovra_byte_buffer_destroy(&salt);
        return nullptr;
    }
    tovra_kdf_result *result = cheapDerive(meta, passphrase);
    tovra_kdf_meta_destroy(&meta);
    return result;
}

void seed(const std::string &dir, const char *name, tovra_byte_buffer *bytes)
{
    if (bytes)
        tovrafuzz::writeSeed(dir, name, bytes->bytes, bytes->length);
    tovra_byte_buffer_destroy(&bytes);
}

void writeSeeds(const std::string &dir)
{
    tovra_byte_buffer *system = tovra_byte_buffer_create("fuzz device", 11);
    tovra_device_info *info = tovra_device_info_generate(&g_engine, system);
    tovra_byte_buffer *rootId = g_engine.random_bytes(32);
    tovra_crypto_ctx_gen_result *gen = tovra_crypto_ctx_generate(&g_engine, info, rootId);
    if (!gen)
        tovrafuzz::broken("no crypto context to seed with");
    seed(
        dir, "sealed-recovery-key", tovra_crypto_ctx_export_sealed_recovery_key(gen, g_passphrase));
    seed(dir, "sealed-storage-keys",
        tovra_crypto_ctx_export_sealed_storage_keys(gen->ctx, g_passphrase));
    seed(dir, "root-keys", tovra_root_keys_serialise(gen->root_keys));
    seed(dir, "storage-keys", tovra_storage_keys_serialise(gen->ctx->storage_keys));
    seed(dir, "recovery-key", tovra_cipher_key_serialise(gen->recovery_key));
    tovra_cipher_result *sealedRoot
        = tovra_root_keys_seal(gen->root_keys, &g_engine, g_recoveryKey);
    seed(dir, "sealed-root-keys", tovra_cipher_result_serialise(sealedRoot));
    tovra_cipher_result_destroy(&sealedRoot);
    tovra_crypto_ctx_gen_result_destroy(&gen);
    tovra_byte_buffer_destroy(&rootId);
    tovra_device_info_destroy(&info);
    tovra_byte_buffer_destroy(&system);
}

template <typename T> void drop(T *record, void (*destroy)(T **))
{
    destroy(&record);
}

tovra_root_keys *readRootKeys(const tovra_byte_buffer *bytes)
{
    return tovra_root_keys_parse(&g_engine, bytes);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    tovra_crypto_engine_default(&g_engine);
    g_engine.kdf_with_params = cheapDerive;
    g_engine.kdf_random = cheapDeriveRandom;
    g_passphrase = tovra_byte_buffer_create("correct horse", 13);
    g_recoveryKey = g_engine.random_cipher_key(g_engine.default_cipher);
    if (!g_passphrase || !g_recoveryKey || !tovra_kdf_by_id(1, &g_sealKdf))
        tovrafuzz::broken("fuzz set-up");
    const std::string dir = tovrafuzz::seedDir();
    if (!dir.empty())
        writeSeeds(dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0 || size > 64 * 1024)
        return 0;
    tovra_byte_buffer *bytes = tovra_byte_buffer_create(data, uint32_t(size));
    if (!bytes)
        return 0;

    // The input as a sealed record.
    tovra_byte_buffer *opened = tovra_open_with_passphrase(&g_engine, bytes, g_passphrase);
    tovra_byte_buffer_destroy_zero(&opened);
    drop(tovra_crypto_ctx_open_sealed_recovery_key(&g_engine, bytes, g_passphrase),
        tovra_cipher_key_destroy);
    drop(tovra_crypto_ctx_open_sealed_storage_keys(&g_engine, bytes, g_passphrase),
        tovra_storage_keys_destroy);
    drop(tovra_root_keys_open(&g_engine, bytes, g_recoveryKey), tovra_root_keys_destroy);

    // The input as one of the records inside.
    drop(tovra_kdf_meta_parse(bytes), tovra_kdf_meta_destroy);
    drop(tovra_cipher_result_parse(bytes), tovra_cipher_result_destroy);
    drop(tovra_cipher_key_parse(bytes), tovra_cipher_key_destroy);
    drop(readRootKeys(bytes), tovra_root_keys_destroy);
    drop(tovra_storage_keys_parse(bytes), tovra_storage_keys_destroy);

    // The input sealed whole, then opened by the readers that own such plaintext.
    tovra_byte_buffer *sealed = tovra_seal_with_passphrase(
        &g_engine, g_sealKdf, g_engine.default_cipher, bytes, g_passphrase);
    if (sealed) {
        tovra_byte_buffer *plain = tovra_open_with_passphrase(&g_engine, sealed, g_passphrase);
        if (!plain || !tovra_byte_buffer_compare(plain, bytes, nullptr))
            tovrafuzz::broken("a sealed blob does not open to what was sealed");
        tovra_byte_buffer_destroy_zero(&plain);
        drop(tovra_crypto_ctx_open_sealed_recovery_key(&g_engine, sealed, g_passphrase),
            tovra_cipher_key_destroy);
        drop(tovra_crypto_ctx_open_sealed_storage_keys(&g_engine, sealed, g_passphrase),
            tovra_storage_keys_destroy);
        tovra_byte_buffer_destroy(&sealed);
    }
    tovra_cipher_result *rootSealed = g_engine.cipher(bytes, nullptr, g_recoveryKey, nullptr);
    tovra_byte_buffer *rootBytes = tovra_cipher_result_serialise(rootSealed);
    if (rootBytes)
        drop(tovra_root_keys_open(&g_engine, rootBytes, g_recoveryKey), tovra_root_keys_destroy);
    tovra_byte_buffer_destroy(&rootBytes);
    tovra_cipher_result_destroy(&rootSealed);

    tovra_byte_buffer_destroy(&bytes);
    return 0;
}
