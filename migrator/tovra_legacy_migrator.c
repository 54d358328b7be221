/*
 * Turns enciphered legacy blobs into a contact list and a root signature key, using secrets
 * derived from one passphrase. A migrator owns the passphrase and caches two values made from it
 * on first use, the mask hash and the data key. Both decode functions first make sure that the
 * data key exists, then decipher the blob, hand the plaintext to the JSON or EC key reader and
 * wipe it. The caching writes to the migrator without a lock, so threads that share one must take
 * turns.
 */
#include "migrator/lumomigrator.h"

#include <cjson/cJSON.h>
#include <math.h>
#include <openssl/crypto.h>
#include <stdlib.h>
#include <string.h>

// sizeof counts the terminating zero of the salt text, hence the minus one. A salt edited to
// another length stops the build here.
_Static_assert(sizeof(TOVRA_LEGACY_MASK_HASH_SALT) - 1 == TOVRA_LEGACY_MASK_HASH_SALT_LENGTH,
    "mask-hash salt length");
_Static_assert(sizeof(TOVRA_LEGACY_DATA_KEY_SALT) - 1 == TOVRA_LEGACY_DATA_KEY_SALT_LENGTH,
    "data-key salt length");

// String characters without the terminator; null for a null or empty string.
static tovra_byte_buffer *buffer_from_string(const char *text)
{
    if (text == NULL)
        return NULL;
    return tovra_byte_buffer_create(text, (uint32_t)strnlen(text, TOVRA_BUFFER_MAX_LENGTH));
}

// New zero-filled allocation of length + 1 bytes holding the buffer's bytes.
static char *string_from_buffer(const tovra_byte_buffer *buffer)
{
    char *text;

    if (buffer == NULL || buffer->length >= TOVRA_BUFFER_MAX_LENGTH)
        return NULL;
    // calloc leaves the extra last byte zero, which terminates the text for cJSON_Parse although
    // the buffer itself carries no terminator.
    text = calloc((size_t)buffer->length + 1, 1);
    if (text != NULL)
        memcpy(text, buffer->bytes, buffer->length);
    return text;
}

static void wipe_and_free_string(char *text, size_t length)
{
    if (text == NULL)
        return;
    // A plain memset just before free may be optimised away; OPENSSL_cleanse is not.
    OPENSSL_cleanse(text, length);
    free(text);
}

// cJSON frees its string copies without wiping; the tree holds deciphered legacy data.
static void wipe_json_strings(cJSON *node)
{
    // The loop follows siblings and the recursion follows children, so the stack depth grows with
    // the nesting of the JSON and not with the number of items.
    for (; node != NULL; node = node->next) {
        if (node->valuestring != NULL)
            OPENSSL_cleanse(node->valuestring, strlen(node->valuestring));
        if (node->string != NULL)
            OPENSSL_cleanse(node->string, strlen(node->string));
        wipe_json_strings(node->child);
    }
}

// Runs SHA-256 over passphrase and salt through tovra_digest_rounds. The salt buffer is temporary,
// and the caller owns the result.
static tovra_byte_buffer *derive(
    const tovra_byte_buffer *passphrase, const char *salt_text, int32_t rounds)
{
    tovra_byte_buffer *salt;
    tovra_byte_buffer *result;
    tovra_digest sha256;

    if (!tovra_digest_by_id(TOVRA_DIGEST_SHA256, &sha256))
        return NULL;
    salt = buffer_from_string(salt_text);
    if (salt == NULL)
        return NULL;
    result = tovra_digest_rounds(passphrase, salt, sha256, rounds);
    tovra_byte_buffer_destroy(&salt);
    return result;
}

// Returns 1 once the data key is ready, deriving it on the first call only. After a failure
// data_key is still null, so the next call tries again.
static int ensure_data_key(tovra_legacy_migrator *migrator)
{
    tovra_byte_buffer *key_bytes;
    tovra_cipher ctr;

    if (migrator->data_key != NULL)
        return 1;
    if (!tovra_cipher_by_id(TOVRA_CIPHER_AES256_CTR, &ctr))
        return 0;
    key_bytes
        = derive(migrator->passphrase, TOVRA_LEGACY_DATA_KEY_SALT, TOVRA_LEGACY_DATA_KEY_ROUNDS);
    if (key_bytes == NULL)
        return 0;
    migrator->data_key = tovra_cipher_key_create(ctr, key_bytes);
    if (migrator->data_key == NULL) {
        // The key bytes are wiped here only when no key was made; on success they are left to the
        // key object.
        tovra_byte_buffer_destroy_zero(&key_bytes);
        return 0;
    }
    return 1;
}

// Takes over the passphrase on success. After a null return it still belongs to the caller, which
// is why the copy function wipes its duplicate in that case.
tovra_legacy_migrator *tovra_legacy_migrator_create(tovra_byte_buffer *passphrase)
{
    tovra_legacy_migrator *migrator;

    if (passphrase == NULL)
        return NULL;
    migrator = malloc(sizeof *migrator);
    if (migrator == NULL)
        return NULL;
    migrator->passphrase = passphrase;
    migrator->mask_hash = NULL;
    migrator->data_key = NULL;
    return migrator;
}

// Only the passphrase is copied. The mask hash and data key start out null in the copy and are
// derived again when first needed.
tovra_legacy_migrator *tovra_legacy_migrator_copy(const tovra_legacy_migrator *migrator)
{
    tovra_byte_buffer *passphrase;
    tovra_legacy_migrator *copy;

    if (migrator == NULL)
        return NULL;
    passphrase = tovra_byte_buffer_copy(migrator->passphrase);
    if (passphrase == NULL)
        return NULL;
    copy = tovra_legacy_migrator_create(passphrase);
    if (copy == NULL)
        tovra_byte_buffer_destroy_zero(&passphrase);
    return copy;
}

void tovra_legacy_migrator_destroy(tovra_legacy_migrator **migrator)
{
    if (migrator == NULL || *migrator == NULL)
        return;
    tovra_byte_buffer_destroy_zero(&(*migrator)->passphrase);
    tovra_byte_buffer_destroy_zero(&(*migrator)->mask_hash);
    tovra_cipher_key_destroy(&(*migrator)->data_key);
    free(*migrator);
    *migrator = NULL;
}

const tovra_byte_buffer *tovra_legacy_migrator_get_passphrase(const tovra_legacy_migrator *migrator)
{
    return migrator != NULL ? migrator->passphrase : NULL;
}

// The result belongs to the migrator: callers must not free it or use it after the migrator is
// destroyed. Null means that the derivation failed, and a later call tries it again.
const tovra_byte_buffer *tovra_legacy_migrator_get_mask_hash(tovra_legacy_migrator *migrator)
{
    if (migrator == NULL)
        return NULL;
    if (migrator->mask_hash == NULL)
        migrator->mask_hash = derive(
            migrator->passphrase, TOVRA_LEGACY_MASK_HASH_SALT, TOVRA_LEGACY_MASK_HASH_ROUNDS);
    return migrator->mask_hash;
}

static void *contact_copy_item(const void *item)
{
    return tovra_legacy_contact_copy(item);
}

// Works through a local typed pointer, because the address of a void pointer is not the address of
// a contact pointer. The slot is cleared afterwards.
static void contact_destroy_item(void **item)
{
    tovra_legacy_contact *contact;

    if (item == NULL)
        return;
    contact = *item;
    tovra_legacy_contact_destroy(&contact);
    *item = NULL;
}

enum member_state { MEMBER_ABSENT, MEMBER_PRESENT, MEMBER_FAILED };

// A non-empty string member as a buffer; absent, non-string and empty members count as absent.
static enum member_state string_member(
    const cJSON *object, const char *name, tovra_byte_buffer **out)
{
    const cJSON *item = cJSON_GetObjectItemCaseSensitive(object, name);

    *out = NULL;
    // cJSON_IsString is false for a null item, so a missing member ends here too.
    if (!cJSON_IsString(item) || item->valuestring == NULL || item->valuestring[0] == '\0')
        return MEMBER_ABSENT;
    *out = buffer_from_string(item->valuestring);
    return *out != NULL ? MEMBER_PRESENT : MEMBER_FAILED;
}

// True only for a number whose integer part is non-zero; JSON true/false, strings and a missing
// member all count as false.
static uint8_t flag_member(const cJSON *object, const char *name)
{
    const cJSON *item = cJSON_GetObjectItemCaseSensitive(object, name);
    // The values 1, 2.7 and -1 give 1, while 0, 0.9 and -0.5 give 0.
    return cJSON_IsNumber(item) && fabs(item->valuedouble) >= 1.0 ? 1 : 0;
}

static tovra_legacy_contact *contact_from_json(const cJSON *element)
{
    tovra_byte_buffer *id = NULL;
    tovra_byte_buffer *alias = NULL;
    tovra_byte_buffer *name = NULL;
    tovra_legacy_contact *contact = NULL;

    if (!cJSON_IsObject(element))
        return NULL;
    // A name that exists but could not be copied skips the element rather than losing the name.
    if (string_member(element, "userID", &id) == MEMBER_PRESENT
        && string_member(element, "userAlias", &alias) == MEMBER_PRESENT
        && string_member(element, "userName", &name) != MEMBER_FAILED)
        contact = tovra_legacy_contact_create(
            id, alias, name, flag_member(element, "isHidden"), flag_member(element, "isStarred"));
    // The chain above stops at the first member that does not qualify, so some of these may still
    // be null. Once a contact exists it owns the buffers, and they must not be freed here.
    if (contact == NULL) {
        tovra_byte_buffer_destroy(&id);
        tovra_byte_buffer_destroy(&alias);
        tovra_byte_buffer_destroy(&name);
    }
    return contact;
}

// Works in two passes, since the number of usable elements is known only after reading them. With
// five elements of which two are skipped, working gets five slots, stored ends at 3 and result has
// slots 0 to 2. A missing userArray, or one that is not an array, gives null.
static tovra_typed_array *contacts_from_json(const cJSON *root)
{
    const cJSON *users = cJSON_GetObjectItemCaseSensitive(root, "userArray");
    const cJSON *element;
    tovra_typed_array *working;
    tovra_typed_array *result;
    uint32_t stored = 0;
    uint32_t i;

    if (!cJSON_IsArray(users))
        return NULL;
    working = tovra_typed_array_create((uint32_t)cJSON_GetArraySize(users),
        TOVRA_LEGACY_CONTACT_ITEM_TYPE, contact_copy_item, contact_destroy_item);
    if (working == NULL)
        return NULL;
    cJSON_ArrayForEach(element, users)
    {
        tovra_legacy_contact *contact = contact_from_json(element);
        if (contact == NULL)
            continue;
        if (!tovra_typed_array_set_item(working, stored, contact, 0)) {
            tovra_legacy_contact_destroy(&contact);
            continue;
        }
        // Advances only after a successful store, so a skipped element leaves no gap in working.
        ++stored;
    }
    // The result holds exactly the contacts made, in order, with no empty slots.
    result = tovra_typed_array_create(
        stored, TOVRA_LEGACY_CONTACT_ITEM_TYPE, contact_copy_item, contact_destroy_item);
    // While this loop runs both arrays refer to the same contacts. A failed store therefore drops
    // only the result array and leaves the contacts to working, and the null check in the loop
    // condition ends the loop.
    for (i = 0; result != NULL && i < stored; ++i) {
        if (!tovra_typed_array_set_item(result, i, tovra_typed_array_fetch_item(working, i, 0), 0))
            tovra_typed_array_destroy(&result, 0);
    }
    // Without a result the contacts have no other owner.
    tovra_typed_array_destroy(&working, result == NULL);
    return result;
}

tovra_typed_array *tovra_legacy_migrator_decode_contacts(
    tovra_legacy_migrator *migrator, const tovra_byte_buffer *contact_blob)
{
    tovra_byte_buffer *plaintext;
    tovra_typed_array *contacts = NULL;
    size_t text_length;
    char *text;
    cJSON *root;

    if (migrator == NULL || contact_blob == NULL || !ensure_data_key(migrator))
        return NULL;
    plaintext = tovra_legacy_decipher_aes_ctr(contact_blob, migrator->data_key);
    if (plaintext == NULL)
        return NULL;
    // Saved before the plaintext is destroyed, because the final wipe has to cover the whole
    // allocation; strlen would stop early at an embedded zero byte.
    text_length = plaintext->length;
    text = string_from_buffer(plaintext);
    tovra_byte_buffer_destroy_zero(&plaintext);
    if (text == NULL)
        return NULL;
    root = cJSON_Parse(text);
    if (root != NULL) {
        contacts = contacts_from_json(root);
        // Must come before cJSON_Delete, which frees the nodes that this walk reads.
        wipe_json_strings(root);
        cJSON_Delete(root);
    }
    wipe_and_free_string(text, text_length);
    return contacts;
}

// The caller owns the returned key. Null covers a failed derivation, a blob that does not decipher
// and a plaintext refused as a key, without telling them apart.
tovra_ec_key *tovra_legacy_migrator_decode_root_sig_key(
    tovra_legacy_migrator *migrator, const tovra_byte_buffer *key_blob)
{
    tovra_byte_buffer *plaintext;
    tovra_ec_key *key;

    if (migrator == NULL || key_blob == NULL || !ensure_data_key(migrator))
        return NULL;
    plaintext = tovra_legacy_decipher_aes_ctr(key_blob, migrator->data_key);
    if (plaintext == NULL)
        return NULL;
    key = tovra_create_ec_key_from_legacy_key(plaintext);
    tovra_byte_buffer_destroy_zero(&plaintext);
    return key;
}
