#include "crypto/tovra_crypto_engine.h"
#include "migrator/lumomigrator.h"

#include <openssl/ec.h>
#include <openssl/obj_mac.h>

tovra_byte_buffer *tovra_legacy_decipher_aes_ctr(
    const tovra_byte_buffer *blob, const tovra_cipher_key *key)
{
    tovra_byte_buffer *iv;
    tovra_byte_buffer *ciphertext = NULL;
    tovra_cipher_result *result;
    tovra_byte_buffer *plaintext;
    tovra_crypto_engine engine;
    tovra_cipher ctr;

    if (blob == NULL || key == NULL || blob->length < TOVRA_LEGACY_BLOB_HEADER_LENGTH
        || key->cipher.id != TOVRA_CIPHER_AES256_CTR
        || !tovra_cipher_by_id(TOVRA_CIPHER_AES256_CTR, &ctr))
        return NULL;
    iv = tovra_byte_buffer_copy_section(blob, 0, TOVRA_LEGACY_BLOB_IV_LENGTH);
    // A blob of exactly the header length has no ciphertext; the decipher step refuses it.
    if (blob->length > TOVRA_LEGACY_BLOB_HEADER_LENGTH) {
        ciphertext = tovra_byte_buffer_copy_section(
            blob, TOVRA_LEGACY_BLOB_HEADER_LENGTH, blob->length - TOVRA_LEGACY_BLOB_HEADER_LENGTH);
        if (ciphertext == NULL) {
            tovra_byte_buffer_destroy(&iv);
            return NULL;
        }
    }
    result = tovra_cipher_result_create(ctr, iv, ciphertext, NULL);
    if (result == NULL) {
        tovra_byte_buffer_destroy(&iv);
        tovra_byte_buffer_destroy(&ciphertext);
        return NULL;
    }
    tovra_crypto_engine_default(&engine);
    plaintext = engine.decipher(result, NULL, key, 0);
    tovra_cipher_result_destroy(&result);
    return plaintext;
}

// The legacy key arrives through the EC_KEY interface, which OpenSSL 3 marks deprecated.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

// Re-encodes a P-521 key, named or with explicit parameters, as named-curve DER (wiped by the
// caller). A key on any other curve is refused rather than relabelled as P-521.
static tovra_byte_buffer *named_p521_der(EC_KEY *key)
{
    const EC_GROUP *group = EC_KEY_get0_group(key);
    EC_GROUP *p521 = EC_GROUP_new_by_curve_name(NID_secp521r1);
    tovra_byte_buffer *der = NULL;
    unsigned char *cursor;
    int length;

    if (group == NULL || p521 == NULL || EC_GROUP_cmp(group, p521, NULL) != 0)
        goto done;
    // Same curve: name the key's own group (it belongs to the key, hence the cast) so explicit
    // parameters encode as the named curve. Renaming keeps the group's points compatible.
    EC_GROUP_set_curve_name((EC_GROUP *)group, NID_secp521r1);
    if (EC_KEY_check_key(key) != 1)
        goto done;
    EC_KEY_set_asn1_flag(key, OPENSSL_EC_NAMED_CURVE);
    length = i2d_ECPrivateKey(key, NULL);
    if (length <= 0)
        goto done;
    der = tovra_byte_buffer_create_zeroed((uint32_t)length);
    if (der == NULL)
        goto done;
    cursor = der->bytes;
    if (i2d_ECPrivateKey(key, &cursor) != length)
        tovra_byte_buffer_destroy_zero(&der);
done:
    EC_GROUP_free(p521);
    return der;
}

tovra_ec_key *tovra_create_ec_key_from_legacy_key(const tovra_byte_buffer *der_private_key)
{
    const unsigned char *cursor;
    tovra_byte_buffer *der;
    tovra_crypto_engine engine;
    tovra_ec_key *result;
    EC_KEY *key;

    if (der_private_key == NULL)
        return NULL;
    cursor = der_private_key->bytes;
    key = d2i_ECPrivateKey(NULL, &cursor, (long)der_private_key->length);
    if (key == NULL)
        return NULL;
    der = named_p521_der(key);
    EC_KEY_free(key);
    if (der == NULL)
        return NULL;
    tovra_crypto_engine_default(&engine);
    result = engine.ec_key_import(der, 1);
    tovra_byte_buffer_destroy_zero(&der);
    return result;
}

#pragma GCC diagnostic pop
