/*
 * Hashes the data, joined with the salt when one is given, by feeding the same bytes into a single
 * digest context as many times as rounds says and finalising once. With rounds = 3 the digest
 * covers the joined input written three times in a row; it is not a digest of a digest. The caller
 * owns the returned buffer, and every failure gives null.
 */
#include "crypto/tovra_internal.h"
#include "migrator/lumomigrator.h"

#include <openssl/evp.h>

tovra_byte_buffer *tovra_digest_rounds(const tovra_byte_buffer *data, const tovra_byte_buffer *salt,
    tovra_digest digest, int32_t rounds)
{
    const EVP_MD *md;
    EVP_MD_CTX *ctx;
    tovra_byte_buffer *input = NULL;
    tovra_byte_buffer *output = NULL;
    unsigned int written = 0;
    int32_t i;

    // A non-positive count would yield the digest of empty input, which no caller can want.
    if (data == NULL || rounds <= 0)
        return NULL;
    md = tovra_evp_md(digest.id);
    if (md == NULL)
        return NULL;
    ctx = EVP_MD_CTX_new();
    if (ctx == NULL)
        return NULL;
    if (EVP_DigestInit_ex(ctx, md, NULL) != 1)
        goto fail;
    input = salt != NULL ? tovra_byte_buffer_concat(data, salt) : tovra_byte_buffer_copy(data);
    if (input == NULL)
        goto fail;
    for (i = 0; i < rounds; ++i) {
        if (EVP_DigestUpdate(ctx, input->bytes, input->length) != 1)
            goto fail;
    }
    // The input holds the passphrase.
    tovra_byte_buffer_destroy_zero(&input);
    output = tovra_byte_buffer_create_zeroed((uint32_t)EVP_MD_get_size(md));
    // The reported length must match the buffer sized from the digest, so a partial result is
    // never returned.
    if (output == NULL || EVP_DigestFinal_ex(ctx, output->bytes, &written) != 1
        || written != output->length)
        goto fail;
    EVP_MD_CTX_free(ctx);
    return output;

fail:
    tovra_byte_buffer_destroy_zero(&input);
    tovra_byte_buffer_destroy_zero(&output);
    EVP_MD_CTX_free(ctx);
    return NULL;
}
