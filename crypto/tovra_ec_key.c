#include "crypto/tovra_ec_key.h"

#include "crypto/tovra_internal.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/param_build.h>
#include <openssl/x509.h>
#include <stdlib.h>
#include <string.h>

static const char kGroupName[] = "secp521r1";

// ---- records ----

static EVP_PKEY *loaded_part(const tovra_ec_key *key, int private_part);

// Another reference to a loaded part, or NULL when none is loaded yet.
static void *shared_loaded(void *const *slot)
{
    EVP_PKEY *pkey = (EVP_PKEY *)__atomic_load_n(slot, __ATOMIC_ACQUIRE);
    return pkey && EVP_PKEY_up_ref(pkey) == 1 ? pkey : NULL;
}

tovra_ec_key *tovra_ec_key_create(
    tovra_ec_curve curve, tovra_byte_buffer *public_data, tovra_byte_buffer *private_data)
{
    if (!public_data)
        return NULL;
    tovra_ec_key *key = malloc(sizeof *key);
    if (!key)
        return NULL;
    key->curve = curve;
    key->public_data = public_data;
    key->private_data = private_data;
    key->loaded_public = NULL;
    key->loaded_private = NULL;
    return key;
}

tovra_ec_key *tovra_ec_key_copy(const tovra_ec_key *key)
{
    if (!key)
        return NULL;
    tovra_byte_buffer *public_data = tovra_byte_buffer_copy(key->public_data);
    tovra_byte_buffer *private_data
        = key->private_data ? tovra_byte_buffer_copy(key->private_data) : NULL;
    tovra_ec_key *copy = NULL;
    if (!key->private_data || private_data)
        copy = tovra_ec_key_create(key->curve, public_data, private_data);
    if (!copy) {
        tovra_byte_buffer_destroy_zero(&public_data);
        tovra_byte_buffer_destroy_zero(&private_data);
        return NULL;
    }
    // Records are mostly copied from a kept one to be used, for their private part when they have
    // one: that part is loaded now if not yet, in the kept record, where the loaded form lasts.
    if (key->private_data) {
        copy->loaded_private = loaded_part(key, 1);
        copy->loaded_public = shared_loaded(&key->loaded_public);
    } else {
        copy->loaded_public = loaded_part(key, 0);
    }
    return copy;
}

void tovra_ec_key_destroy(tovra_ec_key **key)
{
    if (!key || !*key)
        return;
    tovra_byte_buffer_destroy_zero(&(*key)->public_data);
    tovra_byte_buffer_destroy_zero(&(*key)->private_data);
    EVP_PKEY_free((EVP_PKEY *)(*key)->loaded_public);
    EVP_PKEY_free((EVP_PKEY *)(*key)->loaded_private);
    free(*key);
    *key = NULL;
}

void tovra_ec_key_drop_private(tovra_ec_key *key)
{
    if (!key)
        return;
    tovra_byte_buffer_destroy_zero(&key->private_data);
    EVP_PKEY_free((EVP_PKEY *)key->loaded_private);
    key->loaded_private = NULL;
}

tovra_ecdsa_result *tovra_ecdsa_result_create(
    tovra_ec_curve curve, tovra_digest digest, tovra_byte_buffer *signature)
{
    if (!signature)
        return NULL;
    tovra_ecdsa_result *result = malloc(sizeof *result);
    if (!result)
        return NULL;
    result->curve = curve;
    result->digest = digest;
    result->signature = signature;
    return result;
}

tovra_ecdsa_result *tovra_ecdsa_result_copy(const tovra_ecdsa_result *result)
{
    if (!result)
        return NULL;
    tovra_byte_buffer *signature = tovra_byte_buffer_copy(result->signature);
    tovra_ecdsa_result *copy = tovra_ecdsa_result_create(result->curve, result->digest, signature);
    if (!copy)
        tovra_byte_buffer_destroy(&signature);
    return copy;
}

void tovra_ecdsa_result_destroy(tovra_ecdsa_result **result)
{
    if (!result || !*result)
        return;
    tovra_byte_buffer_destroy(&(*result)->signature);
    free(*result);
    *result = NULL;
}

tovra_byte_buffer *tovra_ecdsa_result_serialise(const tovra_ecdsa_result *result)
{
    if (!result || !result->signature)
        return NULL;
    const uint32_t total = result->curve.signature_length;
    if (total < result->signature->length + 2 || result->curve.id > 15 || result->digest.id > 15)
        return NULL;
    tovra_byte_buffer *out = tovra_byte_buffer_create_zeroed(total);
    if (!out)
        return NULL;
    const uint32_t padding = total - 2 - result->signature->length;
    out->bytes[0] = (uint8_t)((result->curve.id << 4) | result->digest.id);
    out->bytes[1] = (uint8_t)padding;
    memcpy(out->bytes + 2 + padding, result->signature->bytes, result->signature->length);
    return out;
}

// One signature has one byte form: the padding must be zeros, and only a stored record may be
// shorter than the curve's fixed length (the padding left out), never longer.
static tovra_ecdsa_result *parse_signature_form(const tovra_byte_buffer *buffer, int allow_short)
{
    tovra_ec_curve curve;
    tovra_digest digest;
    if (!buffer || buffer->length < 2 || !tovra_ec_curve_by_id(buffer->bytes[0] >> 4, &curve)
        || !tovra_digest_by_id(buffer->bytes[0] & 15, &digest))
        return NULL;
    if (allow_short ? buffer->length > curve.signature_length
                    : buffer->length != curve.signature_length)
        return NULL;
    const uint32_t start = 2u + buffer->bytes[1];
    if (start >= buffer->length)
        return NULL;
    for (uint32_t i = 2; i < start; ++i) {
        if (buffer->bytes[i] != 0)
            return NULL;
    }
    tovra_byte_buffer *signature
        = tovra_byte_buffer_copy_section(buffer, start, buffer->length - start);
    tovra_ecdsa_result *result = tovra_ecdsa_result_create(curve, digest, signature);
    if (!result)
        tovra_byte_buffer_destroy(&signature);
    return result;
}

tovra_ecdsa_result *tovra_ecdsa_result_parse(const tovra_byte_buffer *buffer)
{
    return parse_signature_form(buffer, 0);
}

tovra_ecdsa_result *tovra_ecdsa_result_parse_stored(const tovra_byte_buffer *buffer)
{
    return parse_signature_form(buffer, 1);
}

// ---- OpenSSL key loading ----

static const char *conversion_form(uint8_t first_octet)
{
    switch (first_octet) {
    case 2:
    case 3:
        return OSSL_PKEY_EC_POINT_CONVERSION_FORMAT_COMPRESSED;
    case 6:
    case 7:
        return OSSL_PKEY_EC_POINT_CONVERSION_FORMAT_HYBRID;
    default:
        return OSSL_PKEY_EC_POINT_CONVERSION_FORMAT_UNCOMPRESSED;
    }
}

// Builds a key from point octets (and a private scalar when given) on secp521r1.
static EVP_PKEY *pkey_from_parts(const uint8_t *octets, size_t octets_length, const BIGNUM *scalar)
{
    OSSL_PARAM_BLD *builder = OSSL_PARAM_BLD_new();
    OSSL_PARAM *params = NULL;
    EVP_PKEY_CTX *ctx = NULL;
    EVP_PKEY *pkey = NULL;
    if (!builder || octets_length == 0
        || !OSSL_PARAM_BLD_push_utf8_string(builder, OSSL_PKEY_PARAM_GROUP_NAME, kGroupName, 0)
        || !OSSL_PARAM_BLD_push_octet_string(
            builder, OSSL_PKEY_PARAM_PUB_KEY, octets, octets_length)
        || !OSSL_PARAM_BLD_push_utf8_string(
            builder, OSSL_PKEY_PARAM_EC_POINT_CONVERSION_FORMAT, conversion_form(octets[0]), 0)
        || (scalar && !OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_PRIV_KEY, scalar)))
        goto done;
    params = OSSL_PARAM_BLD_to_param(builder);
    ctx = EVP_PKEY_CTX_new_from_name(NULL, "EC", NULL);
    if (!params || !ctx || EVP_PKEY_fromdata_init(ctx) != 1
        || EVP_PKEY_fromdata(ctx, &pkey, scalar ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, params)
            != 1)
        pkey = NULL;
done:
    EVP_PKEY_CTX_free(ctx);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(builder);
    return pkey;
}

// secp521r1 built once and shared, read only, by every thread: building the group (its Montgomery
// constants, its generator) costs more than checking a point on it.
static EC_GROUP *g_p521;
static CRYPTO_ONCE g_p521_once = CRYPTO_ONCE_STATIC_INIT;

static void build_p521(void)
{
    g_p521 = EC_GROUP_new_by_curve_name(NID_secp521r1);
}

static const EC_GROUP *shared_p521(void)
{
    return CRYPTO_THREAD_run_once(&g_p521_once, build_p521) ? g_p521 : NULL;
}

// A public key on secp521r1 (its generator), made once: a received point is set into a copy of it,
// which copies the curve instead of building it again (a third of the cost of a fresh key).
static EVP_PKEY *g_public_template;
static CRYPTO_ONCE g_template_once = CRYPTO_ONCE_STATIC_INIT;

static void build_public_template(void)
{
    const EC_GROUP *group = shared_p521();
    uint8_t octets[1 + 2 * 66];
    const size_t length = group ? EC_POINT_point2oct(group, EC_GROUP_get0_generator(group),
                              POINT_CONVERSION_UNCOMPRESSED, octets, sizeof octets, NULL)
                                : 0;
    g_public_template = length > 0 ? pkey_from_parts(octets, length, NULL) : NULL;
}

// The point is checked as it is set (in the field, on the curve).
static EVP_PKEY *load_public(const tovra_byte_buffer *public_data)
{
    if (!public_data || public_data->length < 2 || public_data->bytes[0] != TOVRA_CURVE_P521)
        return NULL;
    const uint8_t *octets = public_data->bytes + 1;
    const size_t length = public_data->length - 1;
    if (!CRYPTO_THREAD_run_once(&g_template_once, build_public_template) || !g_public_template)
        return pkey_from_parts(octets, length, NULL);
    EVP_PKEY *pkey = EVP_PKEY_dup(g_public_template);
    if (pkey && EVP_PKEY_set1_encoded_public_key(pkey, octets, length) == 1)
        return pkey;
    EVP_PKEY_free(pkey);
    return NULL;
}

// Reads one DER element at *p (definite lengths only); 0 when it does not fit in end.
static int der_element(
    const uint8_t **p, const uint8_t *end, uint8_t *tag, const uint8_t **content, size_t *length)
{
    if (end - *p < 2)
        return 0;
    *tag = *(*p)++;
    size_t n = *(*p)++;
    if (n & 0x80) {
        const size_t count = n & 0x7f;
        if (count == 0 || count > 2 || (size_t)(end - *p) < count)
            return 0;
        n = 0;
        for (size_t i = 0; i < count; ++i)
            n = (n << 8) | *(*p)++;
    }
    if ((size_t)(end - *p) < n)
        return 0;
    *content = *p;
    *length = n;
    *p += n;
    return 1;
}

// The common SEC 1 form (version 1, scalar, named curve secp521r1, public key) read directly:
// OpenSSL's generic decoder costs more than the P-521 signature itself.
static EVP_PKEY *load_private_sec1(const tovra_byte_buffer *der)
{
    static const uint8_t kOid[] = { 0x06, 0x05, 0x2b, 0x81, 0x04, 0x00, 0x23 };
    const uint8_t *p = der->bytes, *end = der->bytes + der->length;
    const uint8_t *seq, *item, *scalar, *params, *bits;
    size_t seq_length, length, scalar_length, params_length, bits_length;
    uint8_t tag;
    if (!der_element(&p, end, &tag, &seq, &seq_length) || tag != 0x30 || p != end)
        return NULL;
    p = seq;
    end = seq + seq_length;
    if (!der_element(&p, end, &tag, &item, &length) || tag != 0x02 || length != 1 || item[0] != 1
        || !der_element(&p, end, &tag, &scalar, &scalar_length) || tag != 0x04 || scalar_length == 0
        || scalar_length > 66 || !der_element(&p, end, &tag, &params, &params_length) || tag != 0xa0
        || params_length != sizeof kOid || memcmp(params, kOid, sizeof kOid) != 0
        || !der_element(&p, end, &tag, &item, &length) || tag != 0xa1 || p != end)
        return NULL;
    const uint8_t *q = item;
    if (!der_element(&q, item + length, &tag, &bits, &bits_length) || tag != 0x03
        || q != item + length || bits_length < 3 || bits[0] != 0)
        return NULL;
    BIGNUM *d = BN_bin2bn(scalar, (int)scalar_length, NULL);
    EVP_PKEY *pkey = d && !BN_is_zero(d) ? pkey_from_parts(bits + 1, bits_length - 1, d) : NULL;
    BN_clear_free(d);
    return pkey;
}

static EVP_PKEY *load_private(const tovra_byte_buffer *private_data)
{
    if (!private_data)
        return NULL;
    EVP_PKEY *pkey = load_private_sec1(private_data);
    if (pkey)
        return pkey;
    const unsigned char *p = private_data->bytes;
    return d2i_PrivateKey(EVP_PKEY_EC, NULL, &p, (long)private_data->length);
}

// A new reference to one part of the record as an OpenSSL key, loaded once for the record and its
// copies. Two threads may load it at once: the first to store it wins, the other uses its own.
static EVP_PKEY *loaded_part(const tovra_ec_key *key, int private_part)
{
    void **slot = (void **)(private_part ? &key->loaded_private : &key->loaded_public);
    EVP_PKEY *pkey = (EVP_PKEY *)shared_loaded(slot);
    if (pkey)
        return pkey;
    pkey = private_part ? load_private(key->private_data) : load_public(key->public_data);
    if (!pkey || EVP_PKEY_up_ref(pkey) != 1)
        return pkey;
    void *expected = NULL;
    if (!__atomic_compare_exchange_n(slot, &expected, pkey, 0, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
        EVP_PKEY_free(pkey); // the reference meant for the record
    return pkey;
}

// A public point as received: in the field, on the curve, not at infinity, its form (and, for the
// hybrid form, y's parity) consistent. Such octets are the ones OpenSSL would write back for the
// point in the same form, so they are kept as they came.
static tovra_ec_key *import_public(const tovra_byte_buffer *public_data)
{
    if (!public_data || public_data->length < 3 || public_data->bytes[0] != TOVRA_CURVE_P521)
        return NULL;
    const EC_GROUP *group = shared_p521();
    EC_POINT *point = group ? EC_POINT_new(group) : NULL;
    BN_CTX *bn_ctx = point ? BN_CTX_new() : NULL;
    const int valid = bn_ctx
        && EC_POINT_oct2point(group, point, public_data->bytes + 1, public_data->length - 1, bn_ctx)
            == 1
        && !EC_POINT_is_at_infinity(group, point);
    BN_CTX_free(bn_ctx);
    EC_POINT_free(point);
    tovra_ec_curve curve;
    tovra_byte_buffer *copy = valid && tovra_ec_curve_by_id(TOVRA_CURVE_P521, &curve)
        ? tovra_byte_buffer_copy(public_data)
        : NULL;
    tovra_ec_key *key = copy ? tovra_ec_key_create(curve, copy, NULL) : NULL;
    if (!key)
        tovra_byte_buffer_destroy(&copy);
    return key;
}

// Writes the record's forms afresh from an OpenSSL key after checking curve and point.
static tovra_ec_key *key_from_pkey(EVP_PKEY *pkey, int with_private)
{
    char group[32] = { 0 };
    uint8_t octets[1 + 2 * 66 + 1];
    size_t octets_length = 0;
    if (!pkey || EVP_PKEY_get_base_id(pkey) != EVP_PKEY_EC
        || EVP_PKEY_get_utf8_string_param(
               pkey, OSSL_PKEY_PARAM_GROUP_NAME, group, sizeof group, NULL)
            != 1
        || strcmp(group, kGroupName) != 0)
        return NULL;
    octets[0] = TOVRA_CURVE_P521;
    if (EVP_PKEY_get_octet_string_param(
            pkey, OSSL_PKEY_PARAM_PUB_KEY, octets + 1, sizeof octets - 1, &octets_length)
            != 1
        || octets_length < 2) // a single zero octet is the point at infinity
        return NULL;
    tovra_byte_buffer *public_data = tovra_byte_buffer_create(octets, (uint32_t)octets_length + 1);
    tovra_byte_buffer *private_data = NULL;
    if (with_private) {
        unsigned char *der = NULL;
        const int der_length = i2d_PrivateKey(pkey, &der);
        if (der_length > 0)
            private_data = tovra_byte_buffer_create(der, (uint32_t)der_length);
        if (der)
            OPENSSL_clear_free(der, der_length > 0 ? (size_t)der_length : 0);
    }
    tovra_ec_curve curve;
    tovra_ec_curve_by_id(TOVRA_CURVE_P521, &curve);
    tovra_ec_key *key = NULL;
    if (public_data && (!with_private || private_data))
        key = tovra_ec_key_create(curve, public_data, private_data);
    if (!key) {
        tovra_byte_buffer_destroy_zero(&public_data);
        tovra_byte_buffer_destroy_zero(&private_data);
    }
    return key;
}

// ---- engine operations ----

tovra_ec_key *tovra_default_ec_random_key(tovra_ec_curve curve)
{
    if (curve.id != TOVRA_CURVE_P521)
        return NULL;
    EVP_PKEY *pkey = EVP_EC_gen(kGroupName); // named-curve encoding is the default
    tovra_ec_key *key = key_from_pkey(pkey, 1);
    EVP_PKEY_free(pkey);
    if (key)
        key->curve = curve;
    return key;
}

// A private DER carries its public point itself: it must be the one the scalar gives, or the
// record would show another key's public data beside this key's scalar.
static int keypair_consistent(EVP_PKEY *pkey)
{
    EVP_PKEY_CTX *ctx = pkey ? EVP_PKEY_CTX_new_from_pkey(NULL, pkey, NULL) : NULL;
    const int ok = ctx && EVP_PKEY_private_check(ctx) == 1 && EVP_PKEY_pairwise_check(ctx) == 1;
    EVP_PKEY_CTX_free(ctx);
    return ok;
}

tovra_ec_key *tovra_default_ec_key_import(const tovra_byte_buffer *buffer, int is_private)
{
    if (!buffer)
        return NULL;
    if (!is_private)
        return import_public(buffer);
    EVP_PKEY *pkey = load_private(buffer);
    if (pkey && is_private && !keypair_consistent(pkey)) {
        EVP_PKEY_free(pkey);
        return NULL;
    }
    tovra_ec_key *key = key_from_pkey(pkey, is_private);
    EVP_PKEY_free(pkey);
    return key;
}

tovra_ec_key *tovra_ec_key_import_private_scalar(tovra_ec_curve curve, const char *scalar_hex)
{
    if (curve.id != TOVRA_CURVE_P521 || !scalar_hex)
        return NULL;
    BIGNUM *scalar = NULL;
    EC_GROUP *group = EC_GROUP_new_by_curve_name(NID_secp521r1);
    EC_POINT *point = group ? EC_POINT_new(group) : NULL;
    BN_CTX *bn_ctx = BN_CTX_new();
    EVP_PKEY *pkey = NULL;
    uint8_t octets[1 + 2 * 66];
    const int parsed = BN_hex2bn(&scalar, scalar_hex);
    if (parsed > 0 && (size_t)parsed == strlen(scalar_hex) && point && bn_ctx && !BN_is_zero(scalar)
        && !BN_is_negative(scalar) && BN_cmp(scalar, EC_GROUP_get0_order(group)) < 0
        && EC_POINT_mul(group, point, scalar, NULL, NULL, bn_ctx) == 1) {
        const size_t length = EC_POINT_point2oct(
            group, point, POINT_CONVERSION_UNCOMPRESSED, octets, sizeof octets, bn_ctx);
        if (length > 0)
            pkey = pkey_from_parts(octets, length, scalar);
    }
    tovra_ec_key *key = key_from_pkey(pkey, 1);
    EVP_PKEY_free(pkey);
    BN_CTX_free(bn_ctx);
    EC_POINT_free(point);
    EC_GROUP_free(group);
    BN_clear_free(scalar);
    return key;
}

tovra_ecdsa_result *tovra_default_ec_sign(
    const tovra_ec_key *key, const tovra_byte_buffer *data, tovra_digest digest)
{
    const EVP_MD *md = tovra_evp_md(digest.id);
    if (!key || !key->private_data || !data || !md)
        return NULL;
    EVP_PKEY *pkey = loaded_part(key, 1);
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    tovra_byte_buffer *signature = NULL;
    size_t length = 0;
    if (pkey && ctx && EVP_DigestSignInit(ctx, NULL, md, NULL, pkey) == 1
        && EVP_DigestSign(ctx, NULL, &length, data->bytes, data->length) == 1 && length > 0
        && length <= TOVRA_BUFFER_MAX_LENGTH) {
        signature = tovra_byte_buffer_create_empty((uint32_t)length);
        if (signature
            && EVP_DigestSign(ctx, signature->bytes, &length, data->bytes, data->length) == 1
            && length > 0 && length <= signature->length)
            signature->length = (uint32_t)length;
        else
            tovra_byte_buffer_destroy(&signature);
    }
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(pkey);
    tovra_ecdsa_result *result = tovra_ecdsa_result_create(key->curve, digest, signature);
    if (!result)
        tovra_byte_buffer_destroy(&signature);
    return result;
}

int tovra_default_ec_verify(
    const tovra_ecdsa_result *signature, const tovra_ec_key *key, const tovra_byte_buffer *data)
{
    if (!signature || !signature->signature || !key || !data)
        return 0;
    const EVP_MD *md = tovra_evp_md(signature->digest.id);
    EVP_PKEY *pkey = md ? loaded_part(key, 0) : NULL;
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    const int ok = pkey && ctx && EVP_DigestVerifyInit(ctx, NULL, md, NULL, pkey) == 1
        && EVP_DigestVerify(ctx, signature->signature->bytes, signature->signature->length,
               data->bytes, data->length)
            == 1;
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(pkey);
    return ok;
}

// The peer is mostly a message's one-time key, whose record lives on with the kept message: it is
// loaded for this agreement only (a loaded key weighs a few kilobytes), unless already loaded.
static EVP_PKEY *agreement_peer(const tovra_ec_key *peer_key)
{
    EVP_PKEY *pkey = (EVP_PKEY *)shared_loaded((void *const *)&peer_key->loaded_public);
    return pkey ? pkey : load_public(peer_key->public_data);
}

tovra_byte_buffer *tovra_default_ecdh_shared_secret(
    const tovra_ec_key *own_key, const tovra_ec_key *peer_key)
{
    if (!own_key || !own_key->private_data || !own_key->public_data || !peer_key
        || !peer_key->public_data)
        return NULL;
    EVP_PKEY *own = loaded_part(own_key, 1);
    EVP_PKEY *peer = agreement_peer(peer_key);
    EVP_PKEY_CTX *ctx = own ? EVP_PKEY_CTX_new(own, NULL) : NULL;
    // The peer point is checked in range, on the curve and not at infinity. Keys are only ever on
    // secp521r1, whose cofactor is 1: such a point has the group's prime order, and the full
    // check's multiplication by that order (as costly as the agreement) would add nothing.
    EVP_PKEY_CTX *check = peer ? EVP_PKEY_CTX_new_from_pkey(NULL, peer, NULL) : NULL;
    const int peer_valid = check && EVP_PKEY_public_check_quick(check) == 1;
    EVP_PKEY_CTX_free(check);
    tovra_byte_buffer *secret = NULL;
    size_t length = 0;
    if (ctx && peer_valid && EVP_PKEY_derive_init(ctx) == 1
        && EVP_PKEY_derive_set_peer_ex(ctx, peer, 0) == 1
        && EVP_PKEY_derive(ctx, NULL, &length) == 1 && length > 0
        && length <= TOVRA_BUFFER_MAX_LENGTH) {
        secret = tovra_byte_buffer_create_zeroed((uint32_t)length);
        if (!secret || EVP_PKEY_derive(ctx, secret->bytes, &length) != 1 || length == 0
            || length > secret->length)
            tovra_byte_buffer_destroy_zero(&secret);
        else
            secret->length = (uint32_t)length;
    }
    EVP_PKEY_CTX_free(ctx);
    EVP_PKEY_free(peer);
    EVP_PKEY_free(own);
    return secret;
}

// ---- ECDH cipher context ----

tovra_ecdh_cipher_ctx *tovra_ecdh_cipher_ctx_create(
    const tovra_crypto_engine *engine, tovra_ec_key *own_key, tovra_cipher cipher)
{
    if (!engine || !own_key || !own_key->private_data)
        return NULL;
    tovra_ecdh_cipher_ctx *ctx = malloc(sizeof *ctx);
    if (!ctx)
        return NULL;
    ctx->engine = *engine;
    ctx->key = own_key;
    ctx->cipher = cipher;
    return ctx;
}

tovra_ecdh_cipher_ctx *tovra_ecdh_cipher_ctx_create_random(
    const tovra_crypto_engine *engine, tovra_ec_curve curve, tovra_cipher cipher)
{
    if (!engine)
        return NULL;
    tovra_ec_key *key = engine->ec_random_key(curve);
    tovra_ecdh_cipher_ctx *ctx = tovra_ecdh_cipher_ctx_create(engine, key, cipher);
    if (!ctx)
        tovra_ec_key_destroy(&key);
    return ctx;
}

tovra_ecdh_cipher_ctx *tovra_ecdh_cipher_ctx_copy(const tovra_ecdh_cipher_ctx *ctx)
{
    if (!ctx)
        return NULL;
    tovra_ec_key *key = tovra_ec_key_copy(ctx->key);
    tovra_ecdh_cipher_ctx *copy = tovra_ecdh_cipher_ctx_create(&ctx->engine, key, ctx->cipher);
    if (!copy)
        tovra_ec_key_destroy(&key);
    return copy;
}

void tovra_ecdh_cipher_ctx_destroy(tovra_ecdh_cipher_ctx **ctx)
{
    if (!ctx || !*ctx)
        return;
    tovra_ec_key_destroy(&(*ctx)->key);
    free(*ctx);
    *ctx = NULL;
}

tovra_cipher_key *tovra_ecdh_cipher_ctx_derive_key(
    const tovra_ecdh_cipher_ctx *ctx, const tovra_ec_key *peer_key, const tovra_kdf_meta *meta)
{
    if (!ctx || !peer_key || !meta || meta->kdf.algorithm != TOVRA_KDF_HKDF)
        return NULL;
    tovra_kdf_meta adjusted = *meta; // borrows salt and info
    adjusted.kdf.output_length = ctx->cipher.key_length;
    tovra_byte_buffer *shared = ctx->engine.ecdh_shared_secret(ctx->key, peer_key);
    tovra_kdf_result *derived = shared ? ctx->engine.kdf_with_params(&adjusted, shared) : NULL;
    tovra_byte_buffer *bytes = derived ? tovra_byte_buffer_copy(derived->hash) : NULL;
    tovra_cipher_key *key = tovra_cipher_key_create(ctx->cipher, bytes);
    if (!key)
        tovra_byte_buffer_destroy_zero(&bytes);
    tovra_kdf_result_destroy(&derived);
    tovra_byte_buffer_destroy_zero(&shared);
    return key;
}

tovra_cipher_result *tovra_ecdh_cipher_ctx_cipher(const tovra_ecdh_cipher_ctx *ctx,
    const tovra_byte_buffer *plaintext, const tovra_ec_key *peer_key, const tovra_kdf_meta *meta)
{
    if (!ctx || !plaintext)
        return NULL;
    tovra_cipher_key *key = tovra_ecdh_cipher_ctx_derive_key(ctx, peer_key, meta);
    tovra_cipher_result *result = key ? ctx->engine.cipher(plaintext, NULL, key, NULL) : NULL;
    tovra_cipher_key_destroy(&key);
    return result;
}

tovra_byte_buffer *tovra_ecdh_cipher_ctx_decipher(const tovra_ecdh_cipher_ctx *ctx,
    const tovra_cipher_result *result, const tovra_ec_key *peer_key, const tovra_kdf_meta *meta)
{
    if (!ctx || !result || result->cipher.id != ctx->cipher.id)
        return NULL;
    tovra_cipher_key *key = tovra_ecdh_cipher_ctx_derive_key(ctx, peer_key, meta);
    tovra_byte_buffer *plaintext = key ? ctx->engine.decipher(result, NULL, key, 0) : NULL;
    tovra_cipher_key_destroy(&key);
    return plaintext;
}
