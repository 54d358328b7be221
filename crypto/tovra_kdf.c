/*
 * Derives keys with bcrypt, scrypt or HKDF, and seals data under a key derived from a passphrase.
 * A meta holds the algorithm descriptor with its salt and info; tovra_default_kdf_random makes one
 * with a fresh salt, tovra_default_kdf_with_params runs it, and the result pairs the hash with a
 * copy of the meta so that the derivation can be repeated. Sealing writes the serialised meta in
 * front of the cipher result, and opening reads it back to derive the same key. The create
 * functions take ownership only on success, so the failure paths here destroy the parts
 * themselves.
 */
#include "crypto/tovra_kdf.h"

#include "crypto/tovra_internal.h"

#include <crypt.h>
#include <libscrypt.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <stdlib.h>
#include <string.h>

// Bcrypt and scrypt need a salt of exactly the descriptor's length, because the serialised form
// stores no length and the reader cuts the salt by that number. HKDF needs at least one of salt
// and info; the packet code, for instance, passes info alone. An unknown algorithm is refused.
static int meta_invariant(
    tovra_kdf kdf, const tovra_byte_buffer *salt, const tovra_byte_buffer *info)
{
    switch (kdf.algorithm) {
    case TOVRA_KDF_BCRYPT:
    case TOVRA_KDF_SCRYPT:
        return salt && salt->length == kdf.salt_length;
    case TOVRA_KDF_HKDF:
        return salt || info;
    default:
        return 0;
    }
}

tovra_kdf_meta *tovra_kdf_meta_create(
    tovra_kdf kdf, tovra_byte_buffer *salt, tovra_byte_buffer *info)
{
    if (!meta_invariant(kdf, salt, info))
        return NULL;
    tovra_kdf_meta *meta = malloc(sizeof *meta);
    if (!meta)
        return NULL;
    meta->kdf = kdf;
    meta->salt = salt;
    meta->info = info;
    return meta;
}

tovra_kdf_meta *tovra_kdf_meta_copy(const tovra_kdf_meta *meta)
{
    if (!meta)
        return NULL;
    tovra_byte_buffer *salt = meta->salt ? tovra_byte_buffer_copy(meta->salt) : NULL;
    tovra_byte_buffer *info = meta->info ? tovra_byte_buffer_copy(meta->info) : NULL;
    tovra_kdf_meta *copy = NULL;
    // NULL is right only where the source part is NULL too. Without this test, an HKDF meta whose
    // info failed to copy would still pass the invariant through its salt, and the copy would
    // derive a different key.
    if ((!meta->salt || salt) && (!meta->info || info))
        copy = tovra_kdf_meta_create(meta->kdf, salt, info);
    if (!copy) {
        tovra_byte_buffer_destroy_zero(&salt);
        tovra_byte_buffer_destroy(&info);
    }
    return copy;
}

void tovra_kdf_meta_destroy(tovra_kdf_meta **meta)
{
    if (!meta || !*meta)
        return;
    tovra_byte_buffer_destroy_zero(&(*meta)->salt);
    tovra_byte_buffer_destroy(&(*meta)->info);
    free(*meta);
    *meta = NULL;
}

// The id must fit one byte, so ids above 255 are refused, as is a meta without a salt. info is not
// written, and a parsed meta comes back without it.
tovra_byte_buffer *tovra_kdf_meta_serialise(const tovra_kdf_meta *meta)
{
    if (!meta || !meta->salt || meta->kdf.id > 0xff)
        return NULL;
    const uint8_t id = (uint8_t)meta->kdf.id;
    // Borrows the local id byte, so head must not be destroyed or outlive this call.
    tovra_byte_buffer head = { 1, (uint8_t *)&id };
    return tovra_byte_buffer_concat(&head, meta->salt);
}

// Looks at the id byte alone, so a non-zero result does not show that the salt is present; the
// caller still has to compare it with the length. A descriptor with a 16-byte salt gives 17.
uint32_t tovra_kdf_meta_serialised_size(const tovra_byte_buffer *buffer)
{
    tovra_kdf kdf;
    if (!buffer || buffer->length < 1 || !tovra_kdf_by_id(buffer->bytes[0], &kdf))
        return 0;
    return kdf.salt_length + 1u;
}

tovra_kdf_meta *tovra_kdf_meta_parse(const tovra_byte_buffer *buffer)
{
    tovra_kdf kdf;
    if (!buffer || buffer->length < 2 || !tovra_kdf_by_id(buffer->bytes[0], &kdf))
        return NULL;
    // Bounds the section copied next. Longer input is accepted and the rest ignored, which lets
    // tovra_open_with_passphrase hand in a whole blob.
    if (buffer->length < kdf.salt_length + 1u)
        return NULL;
    tovra_byte_buffer *salt = tovra_byte_buffer_copy_section(buffer, 1, kdf.salt_length);
    // If the salt copy failed, both salt and info are NULL here and create refuses them for each
    // algorithm.
    tovra_kdf_meta *meta = tovra_kdf_meta_create(kdf, salt, NULL);
    if (!meta)
        tovra_byte_buffer_destroy(&salt);
    return meta;
}

tovra_kdf_result *tovra_kdf_result_create(tovra_kdf_meta *meta, tovra_byte_buffer *hash)
{
    if (!meta || !hash)
        return NULL;
    tovra_kdf_result *result = malloc(sizeof *result);
    if (!result)
        return NULL;
    result->meta = meta;
    result->hash = hash;
    return result;
}

tovra_kdf_result *tovra_kdf_result_copy(const tovra_kdf_result *result)
{
    if (!result)
        return NULL;
    tovra_kdf_meta *meta = tovra_kdf_meta_copy(result->meta);
    tovra_byte_buffer *hash = tovra_byte_buffer_copy(result->hash);
    // Create refuses a NULL meta or hash, so this one call also catches a failed copy of either
    // part.
    tovra_kdf_result *copy = tovra_kdf_result_create(meta, hash);
    if (!copy) {
        tovra_kdf_meta_destroy(&meta);
        tovra_byte_buffer_destroy_zero(&hash);
    }
    return copy;
}

void tovra_kdf_result_destroy(tovra_kdf_result **result)
{
    if (!result || !*result)
        return;
    tovra_byte_buffer_destroy_zero(&(*result)->hash);
    tovra_kdf_meta_destroy(&(*result)->meta);
    free(*result);
    *result = NULL;
}

// A copy of the passphrase with a NUL behind it, for the C-string interfaces.
static char *passphrase_text(const tovra_byte_buffer *passphrase)
{
    // The extra zeroed byte is the terminator: a passphrase of 8 bytes gets 9. The caller must
    // wipe and free the text.
    char *text = calloc((size_t)passphrase->length + 1, 1);
    if (text)
        memcpy(text, passphrase->bytes, passphrase->length);
    return text;
}

// Hashes with the setting string that crypt expects, the prefix followed by the salt characters.
// The prefix fixes the cost at 15, which means 2^15 rounds, so descriptors other than id 5 are
// refused rather than hashed at the wrong cost.
static tovra_byte_buffer *bcrypt_hash(
    const tovra_kdf_meta *meta, const tovra_byte_buffer *passphrase)
{
    static const char kPrefix[] = "$2y$15$";
    if (meta->kdf.algorithm != TOVRA_KDF_BCRYPT || meta->kdf.id != 5 || !meta->salt)
        return NULL;
    char setting[64] = { 0 };
    // Leaves room for the terminating zero. The prefix counts 7 characters, so a salt of 56 gives
    // 63 and passes, while 57 gives 64 and is refused.
    if (sizeof kPrefix - 1 + meta->salt->length >= sizeof setting)
        return NULL;
    memcpy(setting, kPrefix, sizeof kPrefix - 1);
    memcpy(setting + sizeof kPrefix - 1, meta->salt->bytes, meta->salt->length);

    char *phrase = passphrase_text(passphrase);
    // The libxcrypt work area is tens of kilobytes, too large to put on the stack lightly, and it
    // has to be zeroed before its first use.
    struct crypt_data *data = calloc(1, sizeof *data);
    tovra_byte_buffer *hash = NULL;
    if (phrase && data) {
        const char *out = crypt_rn(phrase, setting, data, (int)sizeof *data);
        // libxcrypt marks failure with a NULL or a text starting with '*'.
        if (out && out[0] != '*') {
            char output[64] = { 0 };
            // out points into data, so the text must be copied before data is wiped below. Copying
            // at most 63 bytes keeps the last zero of output in place.
            strncpy(output, out, sizeof output - 1);
            hash = tovra_byte_buffer_create(output, (uint32_t)strlen(output));
            OPENSSL_cleanse(output, sizeof output);
        }
    }
    if (phrase) {
        OPENSSL_cleanse(phrase, passphrase->length);
        free(phrase);
    }
    if (data) {
        OPENSSL_cleanse(data, sizeof *data);
        free(data);
    }
    return hash;
}

// Lets libxcrypt encode 16 random bytes in bcrypt's own alphabet and returns the salt characters
// alone. The cost shows up only in the prefix that is cut off, and bcrypt_hash puts its own prefix
// back.
tovra_byte_buffer *tovra_bcrypt_salt(uint32_t cost, uint8_t salt_length)
{
    tovra_byte_buffer *random = tovra_default_random_bytes(16);
    // Room for the 7 prefix characters, the salt and a terminating zero: a salt of 22 characters
    // needs 30 bytes.
    char *setting = calloc((size_t)salt_length + 8, 1);
    tovra_byte_buffer *salt = NULL;
    if (random && setting
        && crypt_gensalt_rn("$2y$", cost, (const char *)random->bytes, (int)random->length, setting,
            salt_length + 8)) {
        const size_t length = strlen(setting);
        // The prefix "$2y$", two cost digits and "$" take 7 characters, so the salt starts at
        // index 7. A text no longer than that has no salt in it, and the result stays NULL.
        if (length > 7)
            salt = tovra_byte_buffer_create(setting + 7, (uint32_t)(length - 7));
    }
    tovra_byte_buffer_destroy_zero(&random);
    free(setting);
    return salt;
}

static tovra_byte_buffer *scrypt_hash(
    const tovra_kdf_meta *meta, const tovra_byte_buffer *passphrase)
{
    // The limit on log2_n keeps the 64-bit shift below defined. A log2_n of 20 gives N = 1048576.
    const tovra_kdf kdf = meta->kdf;
    if (kdf.algorithm != TOVRA_KDF_SCRYPT || !meta->salt || kdf.output_length == 0
        || kdf.cost.scrypt.log2_n >= 64)
        return NULL;
    // scrypt writes straight into this buffer. On failure the destroy call has to leave hash NULL,
    // since hash is returned right after it.
    tovra_byte_buffer *hash = tovra_byte_buffer_create_zeroed(kdf.output_length);
    if (hash
        && libscrypt_scrypt(passphrase->bytes, passphrase->length, meta->salt->bytes,
               meta->salt->length, (uint64_t)1 << kdf.cost.scrypt.log2_n, kdf.cost.scrypt.r,
               kdf.cost.scrypt.p, hash->bytes, hash->length)
            != 0)
        tovra_byte_buffer_destroy_zero(&hash);
    return hash;
}

// The digest follows from the descriptor id, not from a field of its own, so a new HKDF descriptor
// needs a case here or it yields NULL.
static tovra_byte_buffer *hkdf_hash(const tovra_kdf_meta *meta, const tovra_byte_buffer *passphrase)
{
    if (meta->kdf.algorithm != TOVRA_KDF_HKDF)
        return NULL;
    uint32_t digest_id;
    switch (meta->kdf.id) {
    case 6:
        digest_id = TOVRA_DIGEST_SHA256;
        break;
    case 7:
        digest_id = TOVRA_DIGEST_SHA384;
        break;
    case 8:
        digest_id = TOVRA_DIGEST_SHA512;
        break;
    default:
        return NULL;
    }
    return tovra_hkdf(digest_id, passphrase, meta->salt, meta->info, meta->kdf.output_length);
}

tovra_kdf_result *tovra_default_kdf_with_params(
    const tovra_kdf_meta *meta, const tovra_byte_buffer *passphrase)
{
    if (!meta || !passphrase)
        return NULL;
    tovra_byte_buffer *hash = NULL;
    switch (meta->kdf.algorithm) {
    case TOVRA_KDF_BCRYPT:
        hash = bcrypt_hash(meta, passphrase);
        break;
    case TOVRA_KDF_SCRYPT:
        hash = scrypt_hash(meta, passphrase);
        break;
    case TOVRA_KDF_HKDF:
        hash = hkdf_hash(meta, passphrase);
        break;
    default:
        return NULL;
    }
    // The result gets its own copy, so the caller keeps meta and may destroy it at once, as
    // tovra_default_kdf_random does. A failed hash skips the copy, and create then refuses the two
    // NULLs.
    tovra_kdf_meta *copy = hash ? tovra_kdf_meta_copy(meta) : NULL;
    tovra_kdf_result *result = tovra_kdf_result_create(copy, hash);
    if (!result) {
        tovra_kdf_meta_destroy(&copy);
        tovra_byte_buffer_destroy_zero(&hash);
    }
    return result;
}

tovra_kdf_result *tovra_default_kdf_random(tovra_kdf kdf, const tovra_byte_buffer *passphrase)
{
    if (!passphrase)
        return NULL;
    // Bcrypt salts must be text in bcrypt's alphabet, while scrypt and HKDF take raw random bytes.
    tovra_byte_buffer *salt = kdf.algorithm == TOVRA_KDF_BCRYPT
        ? tovra_bcrypt_salt(kdf.cost.bcrypt_cost, kdf.salt_length)
        : tovra_default_random_bytes(kdf.salt_length);
    tovra_kdf_meta *meta = tovra_kdf_meta_create(kdf, salt, NULL);
    if (!meta) {
        tovra_byte_buffer_destroy(&salt);
        return NULL;
    }
    tovra_kdf_result *result = tovra_default_kdf_with_params(meta, passphrase);
    // meta owns the salt by now, and the result holds a separate copy, so nothing else needs
    // freeing.
    tovra_kdf_meta_destroy(&meta);
    return result;
}

// One HMAC over up to three parts; the key may be empty.
static int hmac_parts(EVP_MAC *mac, const char *digest_name, const uint8_t *key, size_t key_length,
    const uint8_t *parts[3], const size_t lengths[3], uint8_t *out, size_t out_size)
{
    // EVP_MAC_init reads a NULL key as no key given, so an empty key has to be a real pointer with
    // length 0.
    static const uint8_t kEmpty = 0;
    EVP_MAC_CTX *ctx = EVP_MAC_CTX_new(mac);
    OSSL_PARAM params[2] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, (char *)digest_name, 0),
        OSSL_PARAM_construct_end(),
    };
    size_t written = 0;
    int ok = ctx && EVP_MAC_init(ctx, key_length ? key : &kEmpty, key_length, params) == 1;
    // Empty parts are skipped. The first expand round depends on this, because its previous block
    // does not exist yet.
    for (int i = 0; ok && i < 3; ++i)
        if (parts[i] && lengths[i])
            ok = EVP_MAC_update(ctx, parts[i], lengths[i]) == 1;
    ok = ok && EVP_MAC_final(ctx, out, &written, out_size) == 1 && written == out_size;
    EVP_MAC_CTX_free(ctx);
    return ok;
}

// HKDF in its two steps: extract condenses the input key into prk, then expand chains HMAC blocks
// keyed with prk until output_length bytes are filled. info is limited to 1024 bytes and an output
// length of 0 is refused.
tovra_byte_buffer *tovra_hkdf(uint32_t digest_id, const tovra_byte_buffer *input_key,
    const tovra_byte_buffer *salt, const tovra_byte_buffer *info, uint32_t output_length)
{
    const EVP_MD *md = tovra_evp_md(digest_id);
    if (!input_key || !md || (info && info->length > 1024) || output_length == 0)
        return NULL;
    const size_t hash_size = (size_t)EVP_MD_get_size(md);
    // Rounds up to whole blocks: 42 bytes with SHA-256 give (42 + 31) / 32 = 2.
    const uint32_t blocks = (uint32_t)((output_length + hash_size - 1) / hash_size);
    // The round number is fed in as a single byte, so 255 blocks is the limit, which is 8160 bytes
    // for SHA-256.
    if (blocks > 255)
        return NULL;
    const char *digest_name = EVP_MD_get0_name(md);
    EVP_MAC *mac = EVP_MAC_fetch(NULL, "HMAC", NULL);
    tovra_byte_buffer *out = tovra_byte_buffer_create_zeroed(output_length);
    // Sized for SHA-512, the largest of the supported digests. The contents are unset until the
    // first HMAC fills them.
    uint8_t prk[64], block[64];
    int ok = mac && out;

    const uint8_t *extract_parts[3] = { input_key->bytes, NULL, NULL };
    const size_t extract_lengths[3] = { input_key->length, 0, 0 };
    // A missing salt becomes an empty HMAC key. HMAC pads its key with zeros, so this equals the
    // standard's default salt of hash_size zero bytes.
    ok = ok
        && hmac_parts(mac, digest_name, salt ? salt->bytes : NULL, salt ? salt->length : 0,
            extract_parts, extract_lengths, prk, hash_size);
    // Zero keeps the still unset block out of the first round; later rounds feed in the whole
    // previous block.
    size_t previous = 0;
    for (uint32_t i = 1; ok && i <= blocks; ++i) {
        const uint8_t counter = (uint8_t)i;
        const uint8_t *parts[3] = { block, info ? info->bytes : NULL, &counter };
        const size_t lengths[3] = { previous, info ? info->length : 0, 1 };
        // block is both input and output. That works because hmac_parts has consumed its parts
        // before the final step writes.
        ok = hmac_parts(mac, digest_name, prk, hash_size, parts, lengths, block, hash_size);
        if (ok) {
            const size_t offset = (size_t)(i - 1) * hash_size;
            // The last block may be cut short: for 42 bytes with SHA-256, round 2 starts at offset
            // 32 and takes 10.
            const size_t take
                = output_length - offset < hash_size ? output_length - offset : hash_size;
            memcpy(out->bytes + offset, block, take);
            previous = hash_size;
        }
    }
    OPENSSL_cleanse(prk, sizeof prk);
    OPENSSL_cleanse(block, sizeof block);
    EVP_MAC_free(mac);
    if (!ok)
        tovra_byte_buffer_destroy_zero(&out);
    return out;
}

// Accepts scrypt with an authenticated cipher, and the derived hash is used as the key unchanged,
// so its length must equal the key length. Each step gets NULL when an earlier one failed, and the
// cleanup at the end runs on both paths.
tovra_byte_buffer *tovra_seal_with_passphrase(const tovra_crypto_engine *engine, tovra_kdf kdf,
    tovra_cipher cipher, const tovra_byte_buffer *data, const tovra_byte_buffer *passphrase)
{
    if (!engine || !data || !passphrase || kdf.algorithm != TOVRA_KDF_SCRYPT
        || !cipher.authenticated || kdf.output_length != cipher.key_length)
        return NULL;
    tovra_kdf_result *derived = engine->kdf_random(kdf, passphrase);
    tovra_byte_buffer *key_bytes = derived ? tovra_byte_buffer_copy(derived->hash) : NULL;
    tovra_cipher_key *key = tovra_cipher_key_create(cipher, key_bytes);
    // A created key owns key_bytes; when create failed they are still held here and must be wiped.
    if (!key)
        tovra_byte_buffer_destroy_zero(&key_bytes);
    tovra_cipher_result *sealed = key ? engine->cipher(data, NULL, key, NULL) : NULL;
    tovra_byte_buffer *meta = derived ? tovra_kdf_meta_serialise(derived->meta) : NULL;
    tovra_byte_buffer *body = tovra_cipher_result_serialise(sealed);
    tovra_byte_buffer *blob = meta && body ? tovra_byte_buffer_concat(meta, body) : NULL;
    tovra_byte_buffer_destroy(&meta);
    tovra_byte_buffer_destroy(&body);
    tovra_cipher_result_destroy(&sealed);
    tovra_cipher_key_destroy(&key);
    tovra_kdf_result_destroy(&derived);
    return blob;
}

tovra_byte_buffer *tovra_open_with_passphrase_expecting(const tovra_crypto_engine *engine,
    const tovra_byte_buffer *blob, const tovra_byte_buffer *passphrase, uint32_t kdf_id)
{
    // The blob's first byte names its derivation, and nothing is authenticated before the
    // derivation has run: outside bytes must not choose what it costs.
    if (!blob || blob->length == 0 || blob->bytes[0] != kdf_id)
        return NULL;
    return tovra_open_with_passphrase(engine, blob, passphrase);
}

tovra_byte_buffer *tovra_open_with_passphrase(const tovra_crypto_engine *engine,
    const tovra_byte_buffer *blob, const tovra_byte_buffer *passphrase)
{
    if (!engine || !blob || !passphrase)
        return NULL;
    // The blob has no length fields, so the id byte alone tells where the salt ends. A blob that
    // stops at that point has no cipher result and is refused.
    const uint32_t meta_size = tovra_kdf_meta_serialised_size(blob);
    if (meta_size == 0 || blob->length <= meta_size)
        return NULL;
    tovra_kdf_meta *meta = tovra_kdf_meta_parse(blob);
    tovra_byte_buffer *rest
        = tovra_byte_buffer_copy_section(blob, meta_size, blob->length - meta_size);
    tovra_cipher_result *sealed = tovra_cipher_result_parse(rest);
    // The cipher result is parsed before this, so a malformed blob is refused without paying for
    // the derivation.
    tovra_kdf_result *derived = meta && sealed ? engine->kdf_with_params(meta, passphrase) : NULL;
    tovra_byte_buffer *key_bytes = derived ? tovra_byte_buffer_copy(derived->hash) : NULL;
    // The cipher comes from the blob, as only the KDF id and the cipher result say how it was
    // sealed.
    tovra_cipher_key *key = sealed ? tovra_cipher_key_create(sealed->cipher, key_bytes) : NULL;
    if (!key)
        tovra_byte_buffer_destroy_zero(&key_bytes);
    tovra_byte_buffer *data = key ? engine->decipher(sealed, NULL, key, 1) : NULL;
    tovra_cipher_key_destroy(&key);
    tovra_kdf_result_destroy(&derived);
    tovra_cipher_result_destroy(&sealed);
    tovra_byte_buffer_destroy(&rest);
    tovra_kdf_meta_destroy(&meta);
    return data;
}
