/*
 * Implements the default engine operations on OpenSSL: random bytes, AES encryption and
 * decryption, digests and HMAC. Numeric ids are first turned into OpenSSL method objects, and an
 * unknown id ends the operation. The operations check their input, allocate, run OpenSSL and then
 * release their working objects on one shared path, so a failure part way leaves nothing behind
 * for the caller. The last function puts these operations into an engine record together with the
 * file, elliptic-curve and key-derivation ones.
 */
#include "crypto/tovra_crypto_engine.h"

#include "crypto/tovra_ec_key.h"
#include "crypto/tovra_internal.h"
#include "crypto/tovra_kdf.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

// The returned method object belongs to OpenSSL and must not be freed. NULL marks an id that is
// not listed, so callers test it before touching the cipher.
const EVP_CIPHER *tovra_evp_cipher(uint32_t cipher_id)
{
    switch (cipher_id) {
    case TOVRA_CIPHER_AES256_GCM:
        return EVP_aes_256_gcm();
    case TOVRA_CIPHER_AES256_CTR:
        return EVP_aes_256_ctr();
    default:
        return NULL;
    }
}

// Same contract as tovra_evp_cipher. Callers must test for NULL before asking for the digest size,
// which they use to allocate the output.
const EVP_MD *tovra_evp_md(uint32_t digest_id)
{
    switch (digest_id) {
    case TOVRA_DIGEST_SHA256:
        return EVP_sha256();
    case TOVRA_DIGEST_SHA384:
        return EVP_sha384();
    case TOVRA_DIGEST_SHA512:
        return EVP_sha512();
    default:
        return NULL;
    }
}

tovra_byte_buffer *tovra_default_random_bytes(int32_t length)
{
    // Must come before the cast to unsigned, where -1 would turn into a request for 4294967295
    // bytes.
    if (length <= 0)
        return NULL;
    tovra_byte_buffer *buffer = tovra_byte_buffer_create_empty((uint32_t)length);
    // Only a return of 1 means the bytes were filled. The return below relies on the destroy call
    // resetting the pointer through its address.
    if (buffer && RAND_bytes(buffer->bytes, length) != 1)
        tovra_byte_buffer_destroy_zero(&buffer);
    return buffer;
}

tovra_cipher_key *tovra_default_random_cipher_key(tovra_cipher cipher)
{
    tovra_byte_buffer *bytes = tovra_default_random_bytes(cipher.key_length);
    tovra_cipher_key *key = tovra_cipher_key_create(cipher, bytes);
    // The key owns the bytes only once it has been created; until then they must be released here.
    if (!key)
        tovra_byte_buffer_destroy_zero(&bytes);
    return key;
}

tovra_cipher_result *tovra_default_cipher(const tovra_byte_buffer *plaintext,
    const tovra_byte_buffer *additional_data, const tovra_cipher_key *key,
    const tovra_byte_buffer *iv)
{
    // A zero-length plaintext is refused before any work: its result would hold a zero-length
    // ciphertext, and deciphering it could only give the buffer nothing may create.
    if (!plaintext || plaintext->length == 0 || !key || !key->key)
        return NULL;
    // The key's own descriptor selects the algorithm and all lengths, so the caller cannot pass a
    // cipher that disagrees with the key.
    const tovra_cipher cipher = key->cipher;
    const EVP_CIPHER *evp = tovra_evp_cipher(cipher.id);
    // Additional data is protected only by the tag, so it is refused for CTR, which has none. The
    // key length is checked because EVP reads the key through a bare pointer.
    if (!evp || (additional_data && !cipher.authenticated) || key->key->length != cipher.key_length)
        return NULL;
    // A given IV of the wrong length would fail the result's invariant; refuse it before EVP reads
    // it.
    if (iv && iv->length != cipher.iv_length)
        return NULL;

    // Without a given IV a fresh random one is drawn and travels in the result. A caller who
    // supplies one for GCM must never repeat it under the same key, as that breaks both secrecy
    // and authentication.
    tovra_byte_buffer *iv_copy
        = iv ? tovra_byte_buffer_copy(iv) : tovra_default_random_bytes(cipher.iv_length);
    // Added in 64 bits so that the sum cannot wrap before the limit is tested. Both modes report a
    // block size of 1, so 100 bytes of plaintext get a capacity of 101.
    const uint64_t capacity
        = (uint64_t)plaintext->length + (uint64_t)EVP_CIPHER_get_block_size(evp);
    tovra_byte_buffer *out = capacity <= TOVRA_BUFFER_MAX_LENGTH
        ? tovra_byte_buffer_create_empty((uint32_t)capacity)
        : NULL;
    tovra_byte_buffer *tag
        = cipher.authenticated ? tovra_byte_buffer_create_zeroed(cipher.tag_length) : NULL;
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    tovra_cipher_result *result = NULL;
    int produced = 0, final_length = 0;
    if (!iv_copy || !out || (cipher.authenticated && !tag) || !ctx)
        goto done;
    // The cipher is set first, then key and IV. The IV length is left at OpenSSL's default, which
    // matches the descriptors: 12 for GCM and 16 for CTR.
    if (EVP_EncryptInit_ex(ctx, evp, NULL, NULL, NULL) != 1
        || EVP_EncryptInit_ex(ctx, NULL, NULL, key->key->bytes, iv_copy->bytes) != 1)
        goto done;
    if (additional_data) {
        int ignored = 0;
        // A NULL output tells OpenSSL that this is additional data; it has to go in before any
        // plaintext.
        if (EVP_EncryptUpdate(
                ctx, NULL, &ignored, additional_data->bytes, (int)additional_data->length)
            != 1)
            goto done;
    }
    if (EVP_EncryptUpdate(ctx, out->bytes, &produced, plaintext->bytes, (int)plaintext->length) != 1
        || EVP_EncryptFinal_ex(ctx, out->bytes + produced, &final_length) != 1)
        goto done;
    // Drops the spare capacity: 100 bytes of plaintext leave a length of 100, not 101.
    out->length = (uint32_t)(produced + final_length);
    // The tag exists only after the final step has run.
    if (cipher.authenticated
        && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, cipher.tag_length, tag->bytes) != 1)
        goto done;
    result = tovra_cipher_result_create(cipher, iv_copy, out, tag);
done:
    EVP_CIPHER_CTX_free(ctx);
    // On success the result owns the three buffers; without one they are still ours to release.
    if (!result) {
        tovra_byte_buffer_destroy(&iv_copy);
        tovra_byte_buffer_destroy_zero(&out);
        tovra_byte_buffer_destroy(&tag);
    }
    return result;
}

tovra_byte_buffer *tovra_default_decipher(const tovra_cipher_result *result,
    const tovra_byte_buffer *additional_data, const tovra_cipher_key *key, int only_authenticated)
{
    if (!result || !result->ciphertext || !result->iv || !key || !key->key)
        return NULL;
    const tovra_cipher cipher = result->cipher;
    const EVP_CIPHER *evp = tovra_evp_cipher(cipher.id);
    // The cipher ids are compared as well as the lengths: GCM and CTR keys are both 32 bytes, so
    // length alone would let a key serve the wrong mode.
    if (!evp || (only_authenticated && !cipher.authenticated)
        || (additional_data && !cipher.authenticated) || key->cipher.id != cipher.id
        || key->key->length != cipher.key_length || result->iv->length != cipher.iv_length)
        return NULL;
    if (cipher.authenticated && (!result->tag || result->tag->length != cipher.tag_length))
        return NULL;

    tovra_byte_buffer *out = tovra_byte_buffer_create_empty(result->ciphertext->length);
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    int ok = 0, produced = 0, final_length = 0;
    if (!out || !ctx || EVP_DecryptInit_ex(ctx, evp, NULL, NULL, NULL) != 1)
        goto done;
    // The IV length must be set before the IV itself is handed over in the next call.
    if (cipher.authenticated
        && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, cipher.iv_length, NULL) != 1)
        goto done;
    if (EVP_DecryptInit_ex(ctx, NULL, NULL, key->key->bytes, result->iv->bytes) != 1)
        goto done;
    // The expected tag must be in place before the final step, which compares it.
    if (cipher.authenticated
        && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, cipher.tag_length, result->tag->bytes)
            != 1)
        goto done;
    if (additional_data) {
        int ignored = 0;
        if (EVP_DecryptUpdate(
                ctx, NULL, &ignored, additional_data->bytes, (int)additional_data->length)
            != 1)
            goto done;
    }
    if (EVP_DecryptUpdate(
            ctx, out->bytes, &produced, result->ciphertext->bytes, (int)result->ciphertext->length)
        != 1)
        goto done;
    // Both modes are stream modes: the final step only checks the tag and writes nothing.
    if (EVP_DecryptFinal_ex(ctx, out->bytes + produced, &final_length) != 1)
        goto done;
    // An empty output counts as failure, in line with the refusal to encrypt an empty plaintext.
    if (produced + final_length <= 0)
        goto done;
    out->length = (uint32_t)(produced + final_length);
    ok = 1;
done:
    EVP_CIPHER_CTX_free(ctx);
    // With GCM the buffer already holds decrypted bytes before the tag has been checked, so on
    // failure it must never reach the caller.
    if (!ok)
        tovra_byte_buffer_destroy_zero(&out);
    return out;
}

tovra_byte_buffer *tovra_default_digest(
    const tovra_byte_buffer *data, const tovra_byte_buffer *salt, tovra_digest digest)
{
    const EVP_MD *md = tovra_evp_md(digest.id);
    if (!data || !md)
        return NULL;
    tovra_byte_buffer *out = tovra_byte_buffer_create_empty((uint32_t)EVP_MD_get_size(md));
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    unsigned int length = 0;
    // The salt is hashed after the data, and NULL means none: data "ab" with salt "c" gives the
    // digest of "abc".
    int ok = out && ctx && EVP_DigestInit_ex(ctx, md, NULL) == 1
        && EVP_DigestUpdate(ctx, data->bytes, data->length) == 1
        && (!salt || EVP_DigestUpdate(ctx, salt->bytes, salt->length) == 1)
        && EVP_DigestFinal_ex(ctx, out->bytes, &length) == 1 && length == out->length;
    EVP_MD_CTX_free(ctx);
    if (!ok)
        tovra_byte_buffer_destroy(&out);
    return out;
}

tovra_byte_buffer *tovra_default_digest_file(FILE *file, tovra_digest digest)
{
    const EVP_MD *md = tovra_evp_md(digest.id);
    if (!file || !md)
        return NULL;
    tovra_byte_buffer *out = tovra_byte_buffer_create_empty((uint32_t)EVP_MD_get_size(md));
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    int ok = out && ctx && EVP_DigestInit_ex(ctx, md, NULL) == 1;
    unsigned char block[4096];
    // Reads from the current position and neither rewinds nor closes the file. A file of 5000
    // bytes takes reads of 4096 and 904; one of exactly 4096 needs a second, empty read to end the
    // loop.
    while (ok) {
        const size_t n = fread(block, 1, sizeof block, file);
        if (n > 0 && EVP_DigestUpdate(ctx, block, n) != 1)
            ok = 0;
        if (n < sizeof block) {
            // A short read means either end of file or an error; without this test a failed read
            // would yield the digest of a truncated file.
            if (ferror(file))
                ok = 0;
            break;
        }
    }
    unsigned int length = 0;
    ok = ok && EVP_DigestFinal_ex(ctx, out->bytes, &length) == 1 && length == out->length;
    EVP_MD_CTX_free(ctx);
    if (!ok)
        tovra_byte_buffer_destroy(&out);
    return out;
}

tovra_byte_buffer *tovra_default_hmac(
    const tovra_byte_buffer *data, const tovra_byte_buffer *key, tovra_digest digest)
{
    const EVP_MD *md = tovra_evp_md(digest.id);
    if (!data || !key || !md)
        return NULL;
    EVP_PKEY *pkey = EVP_PKEY_new_raw_private_key(EVP_PKEY_HMAC, NULL, key->bytes, key->length);
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    tovra_byte_buffer *mac = tovra_byte_buffer_create_empty((uint32_t)EVP_MD_get_size(md));
    // Goes in as the room available and comes back as the bytes written; with SHA-256 both must be
    // 32.
    size_t length = mac ? mac->length : 0;
    int ok = pkey && ctx && mac && EVP_DigestSignInit(ctx, NULL, md, NULL, pkey) == 1
        && EVP_DigestSign(ctx, mac->bytes, &length, data->bytes, data->length) == 1
        && length == mac->length;
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(pkey);
    if (!ok)
        tovra_byte_buffer_destroy_zero(&mac);
    return mac;
}

int tovra_default_hmac_verify(const tovra_byte_buffer *data, const tovra_byte_buffer *key,
    tovra_digest digest, const tovra_byte_buffer *expected)
{
    if (!expected)
        return 0;
    tovra_byte_buffer *mac = tovra_default_hmac(data, key, digest);
    // CRYPTO_memcmp takes the same time wherever the first difference lies, so timing does not
    // reveal how much of a guessed code matches.
    const int equal = tovra_byte_buffer_compare(mac, expected, CRYPTO_memcmp);
    tovra_byte_buffer_destroy_zero(&mac);
    return equal;
}

void tovra_crypto_engine_default(tovra_crypto_engine *engine)
{
    if (!engine)
        return;
    // The results of both lookups can be ignored, because these ids are in the descriptor tables
    // and the output pointers are not null.
    tovra_ec_curve_by_id(TOVRA_CURVE_P521, &engine->default_curve);
    tovra_cipher_by_id(TOVRA_CIPHER_AES256_GCM, &engine->default_cipher);
    engine->random_bytes = tovra_default_random_bytes;
    engine->random_cipher_key = tovra_default_random_cipher_key;
    engine->cipher = tovra_default_cipher;
    engine->decipher = tovra_default_decipher;
    engine->cipher_file = tovra_default_cipher_file;
    engine->decipher_file = tovra_default_decipher_file;
    engine->digest = tovra_default_digest;
    engine->digest_file = tovra_default_digest_file;
    engine->ec_random_key = tovra_default_ec_random_key;
    engine->ec_key_import = tovra_default_ec_key_import;
    engine->ec_sign = tovra_default_ec_sign;
    engine->ec_verify = tovra_default_ec_verify;
    engine->ecdh_shared_secret = tovra_default_ecdh_shared_secret;
    engine->hmac = tovra_default_hmac;
    engine->hmac_verify = tovra_default_hmac_verify;
    engine->kdf_random = tovra_default_kdf_random;
    engine->kdf_with_params = tovra_default_kdf_with_params;
}
