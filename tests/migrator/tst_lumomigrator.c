// lumomigrator against fixtures made by the openssl command line (make_fixtures.sh): digest
// rounds, the two derivations, deciphering, the contact list and the root signing key.
#include "check.h"
#include "crypto/tovra_cipher.h"
#include "crypto/tovra_ec_key.h"
#include "migrator/lumomigrator.h"

#include <openssl/evp.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

// Exercises the legacy migrator and the helpers beneath it, from passphrase to mask hash, data
// key, deciphered bytes and finally contacts or an EC key. Expected constants and the digest table
// come from vectors.h, whole blobs from files in FIXTURE_DIR, and small contact documents are
// enciphered on the spot by legacy_blob(). Each test sets check_context before its checks, builds
// its own migrators and buffers, and releases them itself, so the tests share only the failure
// count that main() turns into the exit status. Ownership matters throughout: several create
// functions take over the buffers they are given, and those must not be destroyed again.
struct digest_vector
{
    const char *name;
    uint32_t digest_id;
    // The vectors need at least 1 here; test_digest_rounds() expects 0 and -1 to give no result.
    int32_t rounds;
    const char *data;
    // NULL means no salt and is handed on as a NULL buffer.
    const char *salt;
    // Two hex digits per byte, as hex_buffer() reads them.
    const char *expected_hex;
};
#include "vectors.h"

// The consumer reads contacts by position.
_Static_assert(offsetof(tovra_legacy_contact, id) == 0, "id first");
// With 8-byte pointers the expected offsets are 0, 8, 16, 24 and 25 for id, alias, name, hidden
// and starred. Reordering the struct or widening a flag stops the build here.
_Static_assert(offsetof(tovra_legacy_contact, alias) == sizeof(void *), "alias second");
_Static_assert(offsetof(tovra_legacy_contact, name) == 2 * sizeof(void *), "name third");
_Static_assert(offsetof(tovra_legacy_contact, hidden) == 3 * sizeof(void *), "hidden fourth");
_Static_assert(offsetof(tovra_legacy_contact, starred) == 3 * sizeof(void *) + 1,
    "starred right after hidden");
// sizeof does not evaluate its operand, so the null pointer is never followed.
_Static_assert(sizeof(((tovra_legacy_contact *)0)->hidden) == 1, "8-bit flag");
// One pointer-sized slot comes before mask_hash, and data_key follows it directly.
_Static_assert(offsetof(tovra_legacy_migrator, mask_hash) == sizeof(void *), "migrator order");
_Static_assert(offsetof(tovra_legacy_migrator, data_key) == 2 * sizeof(void *), "migrator order");

// ---- helpers -------------------------------------------------------------------------------

static tovra_byte_buffer *text_buffer(const char *text)
{
    // strlen() leaves out the terminator, so "abc" becomes a buffer of 3 bytes.
    return tovra_byte_buffer_create(text, (uint32_t)strlen(text));
}

// Turns each pair of digits into one byte, so "0aff" gives 0x0a and 0xff. The caller owns the
// result.
static tovra_byte_buffer *hex_buffer(const char *hex)
{
    size_t n = strlen(hex) / 2;
    uint8_t *bytes = malloc(n);
    tovra_byte_buffer *b;
    for (size_t i = 0; i < n; ++i) {
        // Reset for each pair, because sscanf() leaves v untouched when the pair does not start
        // with a hex number.
        unsigned v = 0;
        sscanf(hex + 2 * i, "%2x", &v);
        bytes[i] = (uint8_t)v;
    }
    // The scratch array is freed on the next line, so this relies on the new buffer keeping its
    // own copy. read_fixture() relies on the same with a stack array.
    b = tovra_byte_buffer_create(bytes, (uint32_t)n);
    free(bytes);
    return b;
}

// A NULL buffer compares as unequal instead of crashing, so the result of a failed call can go
// straight into CHECK. The length is compared first, which keeps memcmp() from reading past the
// shorter side.
static int buffer_equals(const tovra_byte_buffer *b, const void *bytes, size_t length)
{
    return b != NULL && b->length == length && memcmp(b->bytes, bytes, length) == 0;
}

static int buffer_equals_text(const tovra_byte_buffer *b, const char *text)
{
    return buffer_equals(b, text, strlen(text));
}

// Two NULL buffers count as different, so a failed call can never match an expected value that is
// missing too.
static int buffers_equal(const tovra_byte_buffer *a, const tovra_byte_buffer *b)
{
    return a != NULL && b != NULL && buffer_equals(a, b->bytes, b->length);
}

// Reads the whole file with a single fread(), so a fixture has to fit the 8192 bytes of data. The
// caller destroys the buffer.
static tovra_byte_buffer *read_fixture(const char *name)
{
    char path[4096];
    uint8_t data[8192];
    size_t n;
    FILE *f;

    snprintf(path, sizeof path, "%s/%s", FIXTURE_DIR, name);
    f = fopen(path, "rb");
    if (f == NULL) {
        fprintf(stderr, "missing fixture %s\n", path);
        // Ends the whole run with status 2, distinct from the 1 of failed checks, because the
        // callers use the buffer without testing it for NULL.
        exit(2);
    }
    n = fread(data, 1, sizeof data, f);
    fclose(f);
    return tovra_byte_buffer_create(data, (uint32_t)n);
}

static tovra_cipher_key *key_from_hex(uint32_t cipher_id, const char *hex)
{
    tovra_cipher cipher;
    tovra_byte_buffer *bytes = hex_buffer(hex);
    tovra_cipher_key *key;
    tovra_cipher_by_id(cipher_id, &cipher);
    key = tovra_cipher_key_create(cipher, bytes);
    // On success the key has taken the bytes over and tovra_cipher_key_destroy() releases them;
    // only after a failed creation are they still ours.
    if (key == NULL)
        tovra_byte_buffer_destroy(&bytes);
    return key;
}

// The migrator takes the passphrase buffer over, so nothing is left to release here except the
// migrator.
static tovra_legacy_migrator *migrator_for(const char *passphrase)
{
    return tovra_legacy_migrator_create(text_buffer(passphrase));
}

// Legacy blob of text enciphered by OpenSSL EVP directly (not through the crypto library).
static tovra_byte_buffer *legacy_blob(const char *text, const char *key_hex)
{
    // The first 16 bytes are the initial counter block for CTR. The other 16 are filler that
    // deciphering ignores; the 12 bytes not listed are zero.
    static const uint8_t header[32] = { 0x10, 0x32, 0x54, 0x76, 0x98, 0xba, 0xdc, 0xfe, 0x01, 0x23,
        0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0xde, 0xad, 0xbe, 0xef };
    size_t length = strlen(text);
    tovra_byte_buffer *key = hex_buffer(key_hex);
    // The layout is the 32-byte header followed by the ciphertext, which in CTR is as long as the
    // text: 10 characters give a blob of 42 bytes.
    tovra_byte_buffer *blob = tovra_byte_buffer_create_zeroed((uint32_t)(32 + length));
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    int out = 0;

    memcpy(blob->bytes, header, sizeof header);
    // EVP reads 32 key bytes for AES-256, so key_hex must hold 64 digits. From header it takes
    // only the 16 bytes of the IV.
    EVP_EncryptInit_ex(ctx, EVP_aes_256_ctr(), NULL, key->bytes, header);
    // CTR works as a stream cipher without padding, so this one call puts out every byte and no
    // final call is needed.
    EVP_EncryptUpdate(ctx, blob->bytes + 32, &out, (const uint8_t *)text, (int)length);
    if ((size_t)out != length)
        blob->length = 0; // makes the caller's checks fail loudly
    EVP_CIPHER_CTX_free(ctx);
    tovra_byte_buffer_destroy(&key);
    return blob;
}

// The last argument 0 asks for the stored pointer, not a copy. The contact still belongs to the
// array: don't destroy it, and don't use it once the array is gone. An index outside the array
// gives NULL.
static tovra_legacy_contact *contact_at(const tovra_typed_array *array, uint32_t index)
{
    return tovra_typed_array_fetch_item(array, index, 0);
}

// ---- digest rounds -------------------------------------------------------------------------

static void test_digest_rounds(void)
{
    tovra_byte_buffer *data = text_buffer("abc");
    tovra_digest sha256;
    tovra_digest bad = { 0, 4, 32 };

    for (size_t i = 0; i < sizeof kDigestVectors / sizeof kDigestVectors[0]; ++i) {
        const struct digest_vector *v = &kDigestVectors[i];
        tovra_byte_buffer *d = text_buffer(v->data);
        // Kept NULL when the vector has no salt, so the unsalted path is tested and not the one
        // for an empty salt.
        tovra_byte_buffer *salt = v->salt != NULL ? text_buffer(v->salt) : NULL;
        tovra_byte_buffer *expected = hex_buffer(v->expected_hex);
        tovra_digest digest;
        tovra_byte_buffer *result;

        check_context = v->name;
        CHECK(tovra_digest_by_id(v->digest_id, &digest));
        // The inputs stay ours: all four buffers are destroyed separately below.
        result = tovra_digest_rounds(d, salt, digest, v->rounds);
        CHECK(buffers_equal(result, expected));
        tovra_byte_buffer_destroy(&result);
        tovra_byte_buffer_destroy(&d);
        tovra_byte_buffer_destroy(&salt);
        tovra_byte_buffer_destroy(&expected);
    }

    check_context = "digest rounds failures";
    tovra_digest_by_id(TOVRA_DIGEST_SHA256, &sha256);
    CHECK(tovra_digest_rounds(NULL, data, sha256, 1) == NULL);
    // 0 is the boundary, and -1 would turn into a huge count if it were treated as unsigned.
    CHECK(tovra_digest_rounds(data, NULL, sha256, 0) == NULL);
    CHECK(tovra_digest_rounds(data, NULL, sha256, -1) == NULL);
    CHECK(tovra_digest_rounds(data, NULL, bad, 1) == NULL);
    // The second try with the same descriptor: an id of 0 must be refused as well as the values it
    // started with.
    bad.id = 0;
    CHECK(tovra_digest_rounds(data, NULL, bad, 1) == NULL);
    tovra_byte_buffer_destroy(&data);
}

// ---- migrator lifecycle and mask hash ------------------------------------------------------

static void test_migrator_lifecycle(void)
{
    tovra_byte_buffer *passphrase = text_buffer(kPassphrase);
    tovra_byte_buffer *expected = hex_buffer(kMaskHashHex);
    // From here on m owns passphrase. The local pointer is kept only to compare addresses and
    // contents, and is therefore not destroyed at the end.
    tovra_legacy_migrator *m = tovra_legacy_migrator_create(passphrase);
    tovra_legacy_migrator *copy;
    tovra_legacy_migrator *none = NULL;
    const tovra_byte_buffer *hash;

    check_context = "migrator lifecycle";
    CHECK(tovra_legacy_migrator_create(NULL) == NULL);
    CHECK(tovra_legacy_migrator_copy(NULL) == NULL);
    CHECK(tovra_legacy_migrator_get_passphrase(NULL) == NULL);
    CHECK(tovra_legacy_migrator_get_mask_hash(NULL) == NULL);
    // expected serves here only as some non-null buffer; the call has to fail on the missing
    // migrator.
    CHECK(tovra_legacy_migrator_decode_contacts(NULL, expected) == NULL);
    CHECK(tovra_legacy_migrator_decode_contacts(m, NULL) == NULL);
    CHECK(tovra_legacy_migrator_decode_root_sig_key(m, NULL) == NULL);
    // Destroy functions take the address of the caller's pointer, so both a NULL address and the
    // address of a NULL pointer have to be accepted.
    tovra_legacy_migrator_destroy(NULL);
    tovra_legacy_migrator_destroy(&none);

    CHECK(m != NULL);
    CHECK(tovra_legacy_migrator_get_passphrase(m) == passphrase); // taken over, not copied
    // Creation derives nothing; each value is computed at its first use.
    CHECK(m->mask_hash == NULL && m->data_key == NULL);

    // The hash is owned by the migrator and lives as long as it does, so the caller must not
    // destroy it.
    hash = tovra_legacy_migrator_get_mask_hash(m);
    CHECK(buffers_equal(hash, expected));
    CHECK(tovra_legacy_migrator_get_mask_hash(m) == hash); // kept
    CHECK(m->data_key == NULL); // derived only when a blob needs it

    copy = tovra_legacy_migrator_copy(m);
    CHECK(copy != NULL && copy->passphrase != passphrase
        && buffers_equal(copy->passphrase, passphrase));
    // Only the passphrase is copied. m already holds its mask hash at this point, yet the copy
    // starts without one and derives its own.
    CHECK(copy->mask_hash == NULL && copy->data_key == NULL);
    // Separate buffers are what allow both migrators to be destroyed below without releasing one
    // hash twice.
    CHECK(tovra_legacy_migrator_get_mask_hash(copy) != hash);
    CHECK(buffers_equal(tovra_legacy_migrator_get_mask_hash(copy), expected));

    tovra_legacy_migrator_destroy(&copy);
    // Releases the passphrase and the mask hash too, so passphrase and hash dangle from here on.
    tovra_legacy_migrator_destroy(&m);
    CHECK(m == NULL && copy == NULL);
    tovra_byte_buffer_destroy(&expected);
}

// ---- deciphering ---------------------------------------------------------------------------

static void test_decipher(void)
{
    // Both keys hold the same key bytes, so when gcm is refused below only its cipher can be the
    // reason.
    tovra_cipher_key *ctr = key_from_hex(TOVRA_CIPHER_AES256_CTR, kDataKeyHex);
    tovra_cipher_key *gcm = key_from_hex(TOVRA_CIPHER_AES256_GCM, kDataKeyHex);
    tovra_byte_buffer *json = read_fixture("contacts.json");
    tovra_byte_buffer *blob = read_fixture("contacts.blob");
    tovra_byte_buffer *refill = read_fixture("contacts_refill.blob");
    tovra_byte_buffer *one = read_fixture("one_byte.blob");
    // one_byte.blob has 33 bytes: the 32-byte header and one byte of ciphertext. Cutting it to 32
    // leaves a bare header, and 31 is shorter than the header itself.
    tovra_byte_buffer *short32 = tovra_byte_buffer_copy_section(one, 0, 32);
    tovra_byte_buffer *short31 = tovra_byte_buffer_copy_section(one, 0, 31);
    tovra_byte_buffer *plain;

    check_context = "decipher";
    plain = tovra_legacy_decipher_aes_ctr(blob, ctr);
    CHECK(buffers_equal(plain, json));
    tovra_byte_buffer_destroy(&plain);

    // Bytes 16-31 play no part.
    CHECK(!buffers_equal(blob, refill));
    plain = tovra_legacy_decipher_aes_ctr(refill, ctr);
    CHECK(buffers_equal(plain, json));
    tovra_byte_buffer_destroy(&plain);

    plain = tovra_legacy_decipher_aes_ctr(one, ctr);
    CHECK(buffer_equals_text(plain, "Z"));
    tovra_byte_buffer_destroy(&plain);

    // A blob without ciphertext is refused instead of giving an empty buffer.
    CHECK(tovra_legacy_decipher_aes_ctr(short32, ctr) == NULL);
    // Here an unsigned length minus 32 would wrap around to a huge value, so the length has to be
    // tested before subtracting.
    CHECK(tovra_legacy_decipher_aes_ctr(short31, ctr) == NULL);
    CHECK(tovra_legacy_decipher_aes_ctr(blob, gcm) == NULL);
    CHECK(tovra_legacy_decipher_aes_ctr(NULL, ctr) == NULL);
    CHECK(tovra_legacy_decipher_aes_ctr(blob, NULL) == NULL);

    tovra_cipher_key_destroy(&ctr);
    tovra_cipher_key_destroy(&gcm);
    tovra_byte_buffer_destroy(&json);
    tovra_byte_buffer_destroy(&blob);
    tovra_byte_buffer_destroy(&refill);
    tovra_byte_buffer_destroy(&one);
    tovra_byte_buffer_destroy(&short32);
    tovra_byte_buffer_destroy(&short31);
}

// ---- contacts ------------------------------------------------------------------------------

static void check_fixture_contacts(const tovra_typed_array *contacts)
{
    // Shared by the first decode, the deep copy and the repeated decodes, so all of them are held
    // to the same contents. The caller sets check_context to tell them apart.
    const tovra_legacy_contact *c;

    CHECK(contacts != NULL && tovra_typed_array_count(contacts) == 3);
    // The checks below follow the fetched pointers without testing them, and a failed CHECK does
    // not stop the function.
    if (contacts == NULL || tovra_typed_array_count(contacts) != 3)
        return;
    CHECK(contacts->item_type == 0);

    c = contact_at(contacts, 0);
    CHECK(buffer_equals_text(c->id, "u-1001"));
    CHECK(buffer_equals_text(c->alias, "ada"));
    CHECK(buffer_equals_text(c->name, "Ada Lovelace"));
    CHECK(c->hidden == 0 && c->starred == 1);

    c = contact_at(contacts, 1); // after a skipped string element; escape resolved, empty name
    CHECK(buffer_equals_text(c->id, "u-1002"));
    // The accented letter takes two bytes in UTF-8, so these four characters make 5 bytes.
    CHECK(buffer_equals(c->alias, "r\xc3\xa9mi", 5));
    // An empty userName in the JSON becomes a NULL name, not an empty buffer.
    CHECK(c->name == NULL);
    CHECK(c->hidden == 1 && c->starred == 0);

    c = contact_at(contacts, 2); // after a number and two elements without a usable id
    CHECK(buffer_equals_text(c->id, "u-1003"));
    CHECK(buffer_equals_text(c->alias, "grace \"amazing\""));
    CHECK(c->name == NULL);
    CHECK(c->hidden == 0 && c->starred == 1); // JSON true is not a number; 2.5 is
}

static void test_decode_contacts_fixture(void)
{
    tovra_legacy_migrator *m = migrator_for(kPassphrase);
    tovra_legacy_migrator *other = migrator_for(kOtherPassphrase);
    tovra_byte_buffer *blob = read_fixture("contacts.blob");
    tovra_byte_buffer *other_blob = read_fixture("contacts_other_key.blob");
    tovra_byte_buffer *expected_key = hex_buffer(kDataKeyHex);
    tovra_typed_array *contacts;
    tovra_typed_array *copy;
    const tovra_cipher_key *key;

    check_context = "contacts fixture";
    contacts = tovra_legacy_migrator_decode_contacts(m, blob);
    check_fixture_contacts(contacts);
    // Remembered to show further down that a second decode reuses the very same key object.
    key = m->data_key;
    CHECK(key != NULL && key->cipher.id == TOVRA_CIPHER_AES256_CTR
        && buffers_equal(key->key, expected_key));

    // The array's functions deep-copy and release contacts.
    copy = tovra_typed_array_copy(contacts, 1);
    check_context = "contacts deep copy";
    check_fixture_contacts(copy);
    // Different addresses prove that the contacts themselves were copied, not just the slots.
    CHECK(copy != NULL && contact_at(copy, 0) != contact_at(contacts, 0));
    // The flag 1 releases the contacts along with the array. Each array owns its own set, so both
    // are destroyed this way.
    tovra_typed_array_destroy(&copy, 1);
    tovra_typed_array_destroy(&contacts, 1);

    check_context = "contacts data key kept";
    contacts = tovra_legacy_migrator_decode_contacts(m, blob);
    CHECK(m->data_key == key);
    check_fixture_contacts(contacts);
    tovra_typed_array_destroy(&contacts, 1);

    // CTR cannot tell a wrong key; the JSON parse must.
    check_context = "contacts wrong passphrase";
    CHECK(tovra_legacy_migrator_decode_contacts(m, other_blob) == NULL);
    CHECK(tovra_legacy_migrator_decode_contacts(other, blob) == NULL);
    // The matching pair decodes to the same contacts, so the two refusals above come from the key
    // and not from a damaged fixture.
    contacts = tovra_legacy_migrator_decode_contacts(other, other_blob);
    check_fixture_contacts(contacts);
    tovra_typed_array_destroy(&contacts, 1);

    tovra_legacy_migrator_destroy(&m);
    tovra_legacy_migrator_destroy(&other);
    tovra_byte_buffer_destroy(&blob);
    tovra_byte_buffer_destroy(&other_blob);
    tovra_byte_buffer_destroy(&expected_key);
}

// Whole documents: count of contacts, or -1 for no result at all.
static const struct
{
    // Doubles as check_context, so a failed check names its row.
    const char *name;
    const char *json;
    int count;
} kDocuments[] = {
    { "empty userArray", "{\"userArray\": []}", 0 },
    { "userArray missing", "{\"users\": []}", -1 },
    { "userArray an object", "{\"userArray\": {\"userID\": \"a\", \"userAlias\": \"b\"}}", -1 },
    { "userArray a string", "{\"userArray\": \"[]\"}", -1 },
    { "member name is case-sensitive", "{\"UserArray\": []}", -1 },
    { "root is an array", "[{\"userArray\": []}]", -1 },
    { "not JSON", "userArray", -1 },
    { "truncated JSON", "{\"userArray\": [{\"userID\": \"a\", \"userAlias\": \"b\"}", -1 },
    { "every element skipped", "{\"userArray\": [1, \"x\", null, [], {\"userID\": \"a\"}]}", 0 },
    { "two usable",
        "{\"userArray\": [{\"userID\": \"a\", \"userAlias\": \"b\"}, 7,"
        " {\"userID\": \"c\", \"userAlias\": \"d\"}]}",
        2 },
};

// Tells apart the two outcomes without contacts: a readable document with nothing usable gives an
// array of count 0, while a document of the wrong shape gives NULL.
static void test_contact_documents(void)
{
    tovra_legacy_migrator *m = migrator_for(kPassphrase);

    for (size_t i = 0; i < sizeof kDocuments / sizeof kDocuments[0]; ++i) {
        // Works only while kDataKeyHex is the key that kPassphrase leads to; if vectors.h changes
        // one, the other has to follow.
        tovra_byte_buffer *blob = legacy_blob(kDocuments[i].json, kDataKeyHex);
        tovra_typed_array *contacts = tovra_legacy_migrator_decode_contacts(m, blob);

        check_context = kDocuments[i].name;
        if (kDocuments[i].count < 0) {
            CHECK(contacts == NULL);
        } else {
            CHECK(contacts != NULL
                && tovra_typed_array_count(contacts) == (uint32_t)kDocuments[i].count);
            // Skipped elements must leave no gaps. The row "two usable" has three elements, and
            // its two contacts are expected in slots 0 and 1.
            for (int k = 0; contacts != NULL && k < kDocuments[i].count; ++k)
                CHECK(contact_at(contacts, (uint32_t)k) != NULL);
        }
        // contacts is NULL for the rows with -1, which the destroy function accepts.
        tovra_typed_array_destroy(&contacts, 1);
        tovra_byte_buffer_destroy(&blob);
    }
    tovra_legacy_migrator_destroy(&m);
}

// One element each: skipped (usable 0), or the contact it gives.
static const struct
{
    const char *name;
    // Raw JSON of one element, placed between the brackets of a userArray.
    const char *element;
    // 0 or 1, compared directly with the count of the decoded array.
    int usable;
    const char *user_name; // NULL: no name
    // Numbers lose their fraction before the test against zero: 0.5 gives 0, while 2.5 and -1 give
    // 1. JSON booleans and strings give 0. The result is exactly 0 or 1, so isStarred 1e3 expects
    // 1 and not 232, the low byte of 1000.
    uint8_t hidden;
    uint8_t starred;
} kElements[] = {
    { "plain", "{\"userID\":\"i\",\"userAlias\":\"a\",\"userName\":\"n\"}", 1, "n", 0, 0 },
    { "empty userID", "{\"userID\":\"\",\"userAlias\":\"a\"}", 0, NULL, 0, 0 },
    { "numeric userID", "{\"userID\":5,\"userAlias\":\"a\"}", 0, NULL, 0, 0 },
    { "missing userAlias", "{\"userID\":\"i\"}", 0, NULL, 0, 0 },
    { "empty userAlias", "{\"userID\":\"i\",\"userAlias\":\"\"}", 0, NULL, 0, 0 },
    { "wrong-case userID", "{\"userid\":\"i\",\"userAlias\":\"a\"}", 0, NULL, 0, 0 },
    { "empty userName", "{\"userID\":\"i\",\"userAlias\":\"a\",\"userName\":\"\"}", 1, NULL, 0, 0 },
    { "numeric userName", "{\"userID\":\"i\",\"userAlias\":\"a\",\"userName\":3}", 1, NULL, 0, 0 },
    { "isHidden 1", "{\"userID\":\"i\",\"userAlias\":\"a\",\"isHidden\":1}", 1, NULL, 1, 0 },
    { "isHidden 2.5", "{\"userID\":\"i\",\"userAlias\":\"a\",\"isHidden\":2.5}", 1, NULL, 1, 0 },
    { "isHidden 0.5", "{\"userID\":\"i\",\"userAlias\":\"a\",\"isHidden\":0.5}", 1, NULL, 0, 0 },
    { "isHidden -1", "{\"userID\":\"i\",\"userAlias\":\"a\",\"isHidden\":-1}", 1, NULL, 1, 0 },
    { "isHidden 0", "{\"userID\":\"i\",\"userAlias\":\"a\",\"isHidden\":0}", 1, NULL, 0, 0 },
    { "isHidden true", "{\"userID\":\"i\",\"userAlias\":\"a\",\"isHidden\":true}", 1, NULL, 0, 0 },
    { "isHidden \"1\"", "{\"userID\":\"i\",\"userAlias\":\"a\",\"isHidden\":\"1\"}", 1, NULL, 0,
        0 },
    { "isStarred 3", "{\"userID\":\"i\",\"userAlias\":\"a\",\"isStarred\":3}", 1, NULL, 0, 1 },
    { "isStarred 1e3", "{\"userID\":\"i\",\"userAlias\":\"a\",\"isStarred\":1e3}", 1, NULL, 0, 1 },
    { "isStarred false", "{\"userID\":\"i\",\"userAlias\":\"a\",\"isStarred\":false}", 1, NULL, 0,
        0 },
};

// Decodes each element in a document of its own, so a failure points at one rule. An unusable
// element still gives an array, with count 0.
static void test_contact_elements(void)
{
    tovra_legacy_migrator *m = migrator_for(kPassphrase);

    for (size_t i = 0; i < sizeof kElements / sizeof kElements[0]; ++i) {
        // Has to hold the longest element plus the wrapping; snprintf() would cut a longer one,
        // and the broken JSON would then fail for the wrong reason.
        char json[512];
        tovra_byte_buffer *blob;
        tovra_typed_array *contacts;
        const tovra_legacy_contact *c;

        snprintf(json, sizeof json, "{\"userArray\":[%s]}", kElements[i].element);
        blob = legacy_blob(json, kDataKeyHex);
        contacts = tovra_legacy_migrator_decode_contacts(m, blob);
        check_context = kElements[i].name;
        CHECK(contacts != NULL);
        // The count of a NULL array is 0, so this line does no harm after the check above has
        // failed.
        CHECK(tovra_typed_array_count(contacts) == (uint32_t)kElements[i].usable);
        // NULL when the element was skipped, since index 0 lies outside an empty array.
        c = contact_at(contacts, 0);
        if (kElements[i].usable && c != NULL) {
            CHECK(buffer_equals_text(c->id, "i") && buffer_equals_text(c->alias, "a"));
            if (kElements[i].user_name != NULL)
                CHECK(buffer_equals_text(c->name, kElements[i].user_name));
            else
                CHECK(c->name == NULL);
            CHECK(c->hidden == kElements[i].hidden);
            CHECK(c->starred == kElements[i].starred);
        }
        tovra_typed_array_destroy(&contacts, 1);
        tovra_byte_buffer_destroy(&blob);
    }
    tovra_legacy_migrator_destroy(&m);
}

static void test_contact_records(void)
{
    tovra_byte_buffer *id = text_buffer("id");
    tovra_byte_buffer *alias = text_buffer("alias");
    tovra_legacy_contact *c;
    tovra_legacy_contact *copy;
    tovra_legacy_contact *none = NULL;

    check_context = "contact records";
    // A refused call must leave its arguments alone: alias here and id on the next line are used
    // again for the real contact below.
    CHECK(tovra_legacy_contact_create(NULL, alias, NULL, 0, 0) == NULL);
    CHECK(tovra_legacy_contact_create(id, NULL, NULL, 0, 0) == NULL);
    CHECK(tovra_legacy_contact_copy(NULL) == NULL);
    tovra_legacy_contact_destroy(NULL);
    tovra_legacy_contact_destroy(&none);

    c = tovra_legacy_contact_create(id, alias, NULL, 1, 1); // takes id and alias over
    CHECK(c != NULL && c->id == id && c->alias == alias && c->name == NULL);
    // The copy needs its own buffers, because destroying it must not touch those of c, which is
    // copied once more afterwards.
    copy = tovra_legacy_contact_copy(c);
    CHECK(copy != NULL && copy->id != id && buffers_equal(copy->id, id)
        && buffers_equal(copy->alias, alias) && copy->name == NULL && copy->hidden == 1
        && copy->starred == 1);
    tovra_legacy_contact_destroy(&copy);
    CHECK(copy == NULL);

    // Puts the name straight into the record, which then owns it and releases it with c. The
    // second copy covers a contact whose name is set.
    c->name = text_buffer("name");
    copy = tovra_legacy_contact_copy(c);
    CHECK(copy != NULL && copy->name != c->name && buffers_equal(copy->name, c->name));
    tovra_legacy_contact_destroy(&copy);
    tovra_legacy_contact_destroy(&c);
    CHECK(c == NULL);
}

// ---- root signing key ----------------------------------------------------------------------

static void test_root_sig_key(void)
{
    static const struct
    {
        // File name of the fixture, also used as check_context.
        const char *blob;
        int valid;
    } cases[] = {
        { "p521_named.blob", 1 },
        { "p521_explicit.blob", 1 }, // explicit P-521 parameters become the named curve
        { "p256_named.blob", 0 },
        { "p256_explicit.blob", 0 }, // other curves are refused, not relabelled
        { "contacts.blob", 0 }, // deciphers fine, but is no DER key
    };
    tovra_legacy_migrator *m = migrator_for(kPassphrase);
    tovra_legacy_migrator *other = migrator_for(kOtherPassphrase);
    tovra_byte_buffer *expected_private = read_fixture("p521_expected.der");
    tovra_byte_buffer *spki = read_fixture("p521_public.der");
    // The public key file ends with the uncompressed point. For P-521 that is one format byte and
    // two coordinates of 66 bytes (521 bits rounded up), 133 bytes in all.
    tovra_byte_buffer *point = tovra_byte_buffer_copy_section(spki, spki->length - 133, 133);
    tovra_byte_buffer *zero = tovra_byte_buffer_create_zeroed(1);
    // public_data is expected to hold one zero byte ahead of the point, so 134 bytes.
    tovra_byte_buffer *expected_public = tovra_byte_buffer_concat(zero, point);
    tovra_byte_buffer *der;
    tovra_ec_key *key;

    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        tovra_byte_buffer *blob = read_fixture(cases[i].blob);

        check_context = cases[i].blob;
        key = tovra_legacy_migrator_decode_root_sig_key(m, blob);
        if (cases[i].valid) {
            CHECK(key != NULL);
            // Repeating the NULL test in each check lets a failed decode be reported without
            // following the pointer.
            CHECK(key != NULL && key->curve.id == TOVRA_CURVE_P521);
            CHECK(key != NULL && buffers_equal(key->private_data, expected_private));
            CHECK(key != NULL && buffers_equal(key->public_data, expected_public));
        } else {
            CHECK(key == NULL);
        }
        tovra_ec_key_destroy(&key);
        tovra_byte_buffer_destroy(&blob);
    }

    check_context = "root key, wrong passphrase";
    // Despite the variable's name this is an enciphered blob; the plain DER file is read only for
    // the conversion checks below.
    der = read_fixture("p521_named.blob");
    CHECK(tovra_legacy_migrator_decode_root_sig_key(other, der) == NULL);
    tovra_byte_buffer_destroy(&der);

    check_context = "legacy key conversion";
    CHECK(tovra_create_ec_key_from_legacy_key(NULL) == NULL);
    der = read_fixture("p521_explicit.der");
    // Skips the deciphering and hands over plain DER, which tests the conversion by itself. The
    // explicit parameters must yield the same private key as the named curve.
    key = tovra_create_ec_key_from_legacy_key(der);
    CHECK(key != NULL && buffers_equal(key->private_data, expected_private));
    tovra_ec_key_destroy(&key);
    // A truncated key does not decode.
    der->length -= 10;
    // Only the length field was lowered and the bytes are still in memory, so the decoder has to
    // go by length to notice the cut.
    CHECK(tovra_create_ec_key_from_legacy_key(der) == NULL);
    tovra_byte_buffer_destroy(&der);

    tovra_legacy_migrator_destroy(&m);
    tovra_legacy_migrator_destroy(&other);
    tovra_byte_buffer_destroy(&expected_private);
    tovra_byte_buffer_destroy(&spki);
    tovra_byte_buffer_destroy(&point);
    tovra_byte_buffer_destroy(&zero);
    tovra_byte_buffer_destroy(&expected_public);
}

// The order is free, since no test leaves anything behind for the next except failures already
// counted.
int main(void)
{
    test_digest_rounds();
    test_migrator_lifecycle();
    test_decipher();
    test_decode_contacts_fixture();
    test_contact_documents();
    test_contact_elements();
    test_contact_records();
    test_root_sig_key();
    return check_result();
}
