// Streaming file encryption: "<destination>.temp" is written and renamed over nothing but an
// absent destination once the whole operation has succeeded.
//   file = serialised cipher result without ciphertext (id | IV | tag) | ciphertext

#define _GNU_SOURCE
#include "crypto/tovra_crypto_engine.h"
#include "crypto/tovra_internal.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

// Encrypts or decrypts a whole file in blocks, so memory use does not grow with file size. Both
// entry points open a source and temporary file as a pair, run one stream function over them, and
// hand the outcome to pair_finish, which publishes or deletes the temporary file. Encryption
// writes the header twice, because the tag exists only after the last block. Decryption writes
// plaintext before the tag has been checked, so that output must stay under the temporary name
// until the stream function succeeds.
enum { kBlockSize = 4096 };

typedef struct file_pair
{
    char *temp_path;
    FILE *source;
    FILE *temp;
    const char *destination_path;
    const char *source_path;
} file_pair;

// On failure the pair may be partly filled; the caller still passes it to pair_finish, which
// releases whatever was opened. The two path pointers are borrowed and must outlive the pair.
static int pair_open(file_pair *pair, const char *source_path, const char *destination_path)
{
    memset(pair, 0, sizeof *pair);
    if (!source_path || !destination_path)
        return 0;
    pair->source_path = source_path;
    pair->destination_path = destination_path;
    pair->source = fopen(source_path, "rb");
    if (!pair->source)
        return 0;
    // sizeof counts the terminating zero: for "a.bin" this gives 5 + 6 = 11, enough for
    // "a.bin.temp" and its terminator.
    const size_t length = strlen(destination_path) + sizeof ".temp";
    pair->temp_path = malloc(length);
    if (pair->temp_path)
        snprintf(pair->temp_path, length, "%s.temp", destination_path);
    pair->temp = pair->temp_path ? fopen(pair->temp_path, "wb") : NULL;
    return pair->temp != NULL;
}

// Never replaces an existing destination, on any platform.
static int rename_no_replace(const char *from, const char *to)
{
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 1;
    // Only these two errors mean the flag is unsupported; others, such as an existing destination,
    // are final.
    if (errno != EINVAL && errno != ENOSYS)
        return 0;
    // File systems without RENAME_NOREPLACE: link refuses an existing target just the same.
    if (link(from, to) != 0)
        return 0;
    unlink(from);
    return 1;
}

// Must run exactly once after pair_open, whatever that returned. The result is 1 only if the
// stream step, the close and the rename all succeeded.
static int pair_finish(file_pair *pair, int ok)
{
    if (pair->source)
        fclose(pair->source);
    // Closing flushes buffered data, so a full disk may show up only here; it has to come before
    // the rename.
    if (pair->temp && fclose(pair->temp) != 0)
        ok = 0;
    pair->source = pair->temp = NULL;
    if (ok)
        ok = rename_no_replace(pair->temp_path, pair->destination_path);
    if (pair->temp_path) {
        unlink(pair->temp_path); // gone already after a successful rename
        free(pair->temp_path);
    }
    memset(pair, 0, sizeof *pair);
    return ok;
}

static int write_all(FILE *file, const void *bytes, size_t length)
{
    return length == 0 || fwrite(bytes, 1, length, file) == length;
}

static int write_header(
    FILE *file, tovra_cipher cipher, const tovra_byte_buffer *iv, const tovra_byte_buffer *tag)
{
    const uint8_t id = (uint8_t)cipher.id;
    tovra_byte_buffer head = { 1, (uint8_t *)&id };
    // head borrows a stack byte, so it is never destroyed; only the concatenated header is owned
    // here.
    const tovra_byte_buffer *parts[3] = { &head, iv, cipher.authenticated ? tag : NULL };
    tovra_byte_buffer *header = tovra_byte_buffer_concat_many(parts, 3);
    const int ok = header && write_all(file, header->bytes, header->length);
    tovra_byte_buffer_destroy(&header);
    return ok;
}

// Runs the block loop; a read error fails instead of passing for the end of the file.
static int stream_blocks(EVP_CIPHER_CTX *ctx, FILE *in, FILE *out, int encrypt)
{
    unsigned char block[kBlockSize];
    // An update can emit more than it was given, by up to a cipher block held back from the
    // previous call.
    unsigned char output[kBlockSize + EVP_MAX_BLOCK_LENGTH];
    int ok = 1;
    for (;;) {
        const size_t n = fread(block, 1, sizeof block, in);
        int produced = 0;
        if (n > 0) {
            ok = encrypt ? EVP_EncryptUpdate(ctx, output, &produced, block, (int)n) == 1
                         : EVP_DecryptUpdate(ctx, output, &produced, block, (int)n) == 1;
            ok = ok && write_all(out, output, (size_t)produced);
        }
        if (!ok)
            break;
        // A short read ends the loop: 10000 bytes arrive as 4096, 4096 and 1808. A file of exactly
        // 4096 bytes takes a second read that returns 0.
        if (n < sizeof block) {
            ok = !ferror(in);
            break;
        }
    }
    if (ok) {
        int produced = 0;
        // When decrypting in an authenticated mode, this is the call that checks the tag; a
        // mismatch fails the whole operation.
        ok = encrypt ? EVP_EncryptFinal_ex(ctx, output, &produced) == 1
                     : EVP_DecryptFinal_ex(ctx, output, &produced) == 1;
        ok = ok && write_all(out, output, (size_t)produced);
    }
    // One of the two buffers holds plaintext in either direction, so both are wiped on success and
    // failure alike.
    OPENSSL_cleanse(block, sizeof block);
    OPENSSL_cleanse(output, sizeof output);
    return ok;
}

static int encipher_stream(const tovra_cipher_key *key, FILE *in, FILE *out)
{
    const tovra_cipher cipher = key->cipher;
    const EVP_CIPHER *evp = tovra_evp_cipher(cipher.id);
    // OpenSSL reads as many key bytes as the cipher needs without knowing the buffer's size, so
    // the length must match beforehand.
    if (!evp || !key->key || key->key->length != cipher.key_length)
        return 0;
    rewind(out);
    tovra_byte_buffer *iv = tovra_default_random_bytes(cipher.iv_length);
    tovra_byte_buffer *tag
        = cipher.authenticated ? tovra_byte_buffer_create_zeroed(cipher.tag_length) : NULL;
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    // The first header carries a zeroed tag that reserves its space, so the ciphertext starts at
    // its final offset.
    int ok = iv && (!cipher.authenticated || tag) && ctx && write_header(out, cipher, iv, tag)
        && EVP_EncryptInit_ex(ctx, evp, NULL, NULL, NULL) == 1
        && EVP_EncryptInit_ex(ctx, NULL, NULL, key->key->bytes, iv->bytes) == 1
        && stream_blocks(ctx, in, out, 1);
    if (ok && cipher.authenticated)
        ok = EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, cipher.tag_length, tag->bytes) == 1;
    if (ok) {
        // The second header has the same length as the first and overwrites it exactly: with a
        // 12-byte IV and a 16-byte tag, bytes 0 to 28.
        rewind(out);
        ok = write_header(out, cipher, iv, tag) && fflush(out) == 0;
    }
    EVP_CIPHER_CTX_free(ctx);
    tovra_byte_buffer_destroy(&iv);
    tovra_byte_buffer_destroy(&tag);
    return ok;
}

static int decipher_stream(const tovra_cipher_key *key, FILE *in, FILE *out, int only_authenticated)
{
    // Room for the id, an IV and a tag of up to 16 bytes each; a cipher with larger values needs a
    // larger array.
    uint8_t header[1 + 16 + 16];
    tovra_cipher cipher;
    if (fread(header, 1, 1, in) != 1 || !tovra_cipher_by_id(header[0], &cipher))
        return 0;
    // The id comes from the file itself, so a caller that requires authentication has to have
    // other modes refused here.
    if (only_authenticated && !cipher.authenticated)
        return 0;
    const size_t rest = (size_t)cipher.iv_length + cipher.tag_length;
    if (fread(header + 1, 1, rest, in) != rest)
        return 0;
    // A view of the stack array, not to be destroyed; parsed is a separate result that each exit
    // below frees.
    tovra_byte_buffer header_buffer = { (uint32_t)(1 + rest), header };
    tovra_cipher_result *parsed = tovra_cipher_result_parse(&header_buffer);
    // The header alone selects the mode; the key's own cipher id is not consulted.
    if (!parsed || !key->key || key->key->length != cipher.key_length) {
        tovra_cipher_result_destroy(&parsed);
        return 0;
    }
    const EVP_CIPHER *evp = tovra_evp_cipher(cipher.id);
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    int ok = ctx && EVP_DecryptInit_ex(ctx, evp, NULL, NULL, NULL) == 1;
    // The IV length has to be set before the IV is supplied in the next call.
    if (ok && cipher.authenticated)
        ok = EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, cipher.iv_length, NULL) == 1;
    ok = ok && EVP_DecryptInit_ex(ctx, NULL, NULL, key->key->bytes, parsed->iv->bytes) == 1;
    // The expected tag must be in place before stream_blocks reaches its final call, which
    // compares against it.
    if (ok && cipher.authenticated)
        ok = EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, cipher.tag_length, parsed->tag->bytes)
            == 1;
    ok = ok && stream_blocks(ctx, in, out, 0) && fflush(out) == 0;
    EVP_CIPHER_CTX_free(ctx);
    tovra_cipher_result_destroy(&parsed);
    return ok;
}

int tovra_default_cipher_file(
    const tovra_cipher_key *key, const char *source_path, const char *destination_path)
{
    if (!key)
        return 0;
    file_pair pair;
    const int opened = pair_open(&pair, source_path, destination_path);
    // pair_finish runs even when opening failed, and the short circuit keeps the stream function
    // away from null files.
    return pair_finish(&pair, opened && encipher_stream(key, pair.source, pair.temp));
}

int tovra_default_decipher_file(const tovra_cipher_key *key, const char *source_path,
    const char *destination_path, int only_authenticated)
{
    if (!key)
        return 0;
    file_pair pair;
    const int opened = pair_open(&pair, source_path, destination_path);
    return pair_finish(
        &pair, opened && decipher_stream(key, pair.source, pair.temp, only_authenticated));
}
