/*
 * Turns numeric ids into small descriptors that give the lengths and costs other code allocates
 * and checks by. A failed lookup leaves the output untouched, so callers must test the return
 * value before reading it.
 */
#include "crypto/tovra_descriptors.h"

#include <string.h>

int tovra_cipher_by_id(uint32_t id, tovra_cipher *out)
{
    if (!out)
        return 0;
    switch (id) {
    case TOVRA_CIPHER_AES256_GCM:
        *out = (tovra_cipher) { TOVRA_CIPHER_AES256_GCM, 32, 12, 16, 1 };
        return 1;
    case TOVRA_CIPHER_AES256_CTR:
        *out = (tovra_cipher) { TOVRA_CIPHER_AES256_CTR, 32, 16, 0, 0 };
        return 1;
    default:
        return 0;
    }
}

int tovra_digest_by_id(uint32_t id, tovra_digest *out)
{
    if (!out)
        return 0;
    switch (id) {
    case TOVRA_DIGEST_SHA256:
        *out = (tovra_digest) { 0, id, 32 };
        return 1;
    case TOVRA_DIGEST_SHA384:
        *out = (tovra_digest) { 0, id, 48 };
        return 1;
    case TOVRA_DIGEST_SHA512:
        *out = (tovra_digest) { 0, id, 64 };
        return 1;
    default:
        return 0;
    }
}

tovra_digest tovra_digest_for_cipher(tovra_cipher cipher)
{
    (void)cipher;
    return (tovra_digest) { 0, TOVRA_DIGEST_SHA256, 32 };
}

tovra_digest tovra_digest_for_curve(tovra_ec_curve curve)
{
    (void)curve;
    return (tovra_digest) { 0, TOVRA_DIGEST_SHA512, 64 };
}

int tovra_ec_curve_by_id(uint32_t id, tovra_ec_curve *out)
{
    // The length 143 covers a serialised signature with its two leading bytes: a 139-byte
    // signature gets 143 - 2 - 139 = 2 bytes of zero padding.
    if (!out || id != TOVRA_CURVE_P521)
        return 0;
    *out = (tovra_ec_curve) { TOVRA_CURVE_P521, 143 };
    return 1;
}

int tovra_kdf_descriptor(uint32_t id, tovra_kdf *out)
{
    if (!out)
        return 0;
    tovra_kdf kdf;
    // Clears the reserved bytes and the cost union, so HKDF entries, which set no cost, carry
    // zeros there.
    memset(&kdf, 0, sizeof kdf);
    kdf.id = id;
    if (id >= 1 && id <= 4) {
        kdf.algorithm = TOVRA_KDF_SCRYPT;
        kdf.salt_length = 16;
        kdf.output_length = 32;
        kdf.cost.scrypt.p = 1;
        kdf.cost.scrypt.r = 8;
        kdf.cost.scrypt.log2_n = (uint16_t)(16 + id); // 2^17 .. 2^20
    } else if (id == 5) {
        kdf.algorithm = TOVRA_KDF_BCRYPT;
        kdf.salt_length = 22;
        kdf.output_length = 64;
        kdf.cost.bcrypt_cost = 15;
    } else if (id >= 6 && id <= 8) {
        kdf.algorithm = TOVRA_KDF_HKDF;
        // Id 6 gives 16 * (6 - 4) = 32 and id 8 gives 64, which still fits the 8-bit field.
        kdf.salt_length = (uint8_t)(16 * (id - 4)); // 32, 48, 64
        kdf.output_length = kdf.salt_length;
    } else {
        return 0;
    }
    *out = kdf;
    return 1;
}

int tovra_kdf_by_id(uint32_t id, tovra_kdf *out)
{
    // Keeps HKDF ids out of parsed data; a null output is caught by the call below.
    if (id < 1 || id > 5)
        return 0;
    return tovra_kdf_descriptor(id, out);
}
