#pragma once
// Fixed descriptor tables: ciphers, digests, curves and key-derivation functions.
// Descriptors are small values passed by copy; a lookup fills *out and returns 1, or returns 0.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    TOVRA_CIPHER_AES256_GCM = 0,
    TOVRA_CIPHER_AES256_CTR = 1,
};

typedef struct tovra_cipher
{
    uint32_t id;
    uint8_t key_length;
    uint8_t iv_length;
    uint8_t tag_length; // 0 when not authenticated
    uint8_t authenticated;
} tovra_cipher;

enum {
    TOVRA_DIGEST_SHA256 = 1,
    TOVRA_DIGEST_SHA384 = 2,
    TOVRA_DIGEST_SHA512 = 3,
};

typedef struct tovra_digest
{
    uint32_t type; // always 0
    uint32_t id;
    uint32_t size;
} tovra_digest;

enum { TOVRA_CURVE_P521 = 0 };

typedef struct tovra_ec_curve
{
    uint32_t id;
    uint8_t signature_length;
} tovra_ec_curve;

enum {
    TOVRA_KDF_BCRYPT = 0,
    TOVRA_KDF_SCRYPT = 1,
    TOVRA_KDF_HKDF = 2,
};

typedef struct tovra_kdf
{
    uint32_t algorithm;
    uint32_t id;
    uint8_t salt_length; // bcrypt: characters
    uint8_t output_length;
    uint8_t reserved[2];
    union {
        uint32_t bcrypt_cost;
        struct
        {
            uint8_t p;
            uint8_t r;
            uint16_t log2_n;
        } scrypt;
    } cost;
} tovra_kdf;

int tovra_cipher_by_id(uint32_t id, tovra_cipher *out);
int tovra_digest_by_id(uint32_t id, tovra_digest *out);
tovra_digest tovra_digest_for_cipher(tovra_cipher cipher); // SHA-256
tovra_digest tovra_digest_for_curve(tovra_ec_curve curve); // SHA-512
int tovra_ec_curve_by_id(uint32_t id, tovra_ec_curve *out);
// Ids 1 to 5 only: the ones a serialised KDF meta may carry.
int tovra_kdf_by_id(uint32_t id, tovra_kdf *out);
// The whole table, ids 1 to 8 (6 to 8 are HKDF and are used by value).
int tovra_kdf_descriptor(uint32_t id, tovra_kdf *out);

#ifdef __cplusplus
}
#endif
