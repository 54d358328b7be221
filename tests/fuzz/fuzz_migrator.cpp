// Arbitrary bytes as the older client's contact-list blob and root signing key blob, read by
// lumomigrator: once as the blob itself (so mostly garbage after the unauthenticated CTR layer),
// and once enciphered under the migrator's data key, so that the contact reader (JSON) and the
// DER key reader see the fuzzed plaintext. Contacts that come out must be complete and copyable.

#include "FuzzSupport.h"
#include "crypto/tovra_crypto_engine.h"
#include "crypto/tovra_ec_key.h"
#include "crypto/tovra_typed_array.h"
#include "migrator/lumomigrator.h"

#include <cstring>

namespace {

// Used for the set-up and for enciphering. The migrator calls below do not take it.
tovra_crypto_engine g_engine;
tovra_legacy_migrator *g_migrator = nullptr;
tovra_cipher_key *g_dataKey = nullptr; // the same derivation as the migrator's, restated

tovra_byte_buffer *bufferOf(const char *text)
{
    return tovra_byte_buffer_create(text, uint32_t(std::strlen(text)));
}

// IV | 16 filler bytes | AES-256-CTR of plain under the data key: what the older client wrote.
tovra_byte_buffer *blobOf(const tovra_byte_buffer *plain)
{
    // The IV is cut from the header itself, so the one used to encipher is the one a reader finds
    // at the front. The header is the same every time, so an input gives the same blob on each
    // run.
    tovra_byte_buffer *header = tovra_byte_buffer_create_zeroed(TOVRA_LEGACY_BLOB_HEADER_LENGTH);
    tovra_byte_buffer *iv = tovra_byte_buffer_copy_section(header, 0, TOVRA_LEGACY_BLOB_IV_LENGTH);
    tovra_cipher_result *sealed = g_engine.cipher(plain, nullptr, g_dataKey, iv);
    // Without ciphertext the blob is null, which the caller treats as a broken harness and not as
    // a rejected input.
    tovra_byte_buffer *blob = sealed && sealed->ciphertext
        ? tovra_byte_buffer_concat(header, sealed->ciphertext)
        : nullptr;
    tovra_cipher_result_destroy(&sealed);
    tovra_byte_buffer_destroy(&iv);
    tovra_byte_buffer_destroy(&header);
    return blob;
}

// Takes over the array and destroys it. Null means the blob was refused, which is allowed.
void checkContacts(tovra_typed_array *contacts)
{
    if (!contacts)
        return;
    const uint32_t count = tovra_typed_array_count(contacts);
    for (uint32_t i = 0; i < count; ++i) {
        // Each fetched contact is destroyed on its own and the array again after the loop, so the
        // fetch has to hand out a copy. That also runs the copying code on every decoded contact.
        auto *contact
            = static_cast<tovra_legacy_contact *>(tovra_typed_array_fetch_item(contacts, i, 1));
        // Only the presence of id and alias is required. The other fields are not looked at.
        if (!contact || !contact->id || !contact->alias)
            tovrafuzz::broken("a decoded contact lacks its id or alias");
        tovra_legacy_contact_destroy(&contact);
    }
    tovra_typed_array_destroy(&contacts, 1);
}

// Runs both readers over the same blob, which stays with the caller. Either may refuse it; only
// what they do return is checked.
void readBoth(const tovra_byte_buffer *blob)
{
    checkContacts(tovra_legacy_migrator_decode_contacts(g_migrator, blob));
    tovra_ec_key *key = tovra_legacy_migrator_decode_root_sig_key(g_migrator, blob);
    if (key && !key->private_data)
        tovrafuzz::broken("a root signing key without its private part");
    tovra_ec_key_destroy(&key);
}

// Complete contacts mixed with entries of the wrong type, an empty or absent id, escaped
// characters, and flags given as a boolean or a fraction, so that mutation starts close to the
// reader's edge cases.
const char kContacts[] = R"({ "version": 3, "userArray": [
  { "userID": "u-1001", "userAlias": "ada", "userName": "Ada Lovelace", "isHidden": 0, "isStarred": 1 },
  "not an object",
  { "userID": "u-1002", "userAlias": "r\u00e9mi", "userName": "", "isHidden": 1, "isStarred": 0 },
  42, { "userID": "", "userAlias": "nobody" }, { "userAlias": "no id" },
  { "userID": "u-1003", "userAlias": "grace \"amazing\"", "isHidden": true, "isStarred": 2.5 } ] })";

void writeSeeds(const std::string &dir)
{
    // The size leaves out the literal's NUL. Both seeds are plaintext and not blobs, since the
    // target enciphers its input itself.
    tovrafuzz::writeSeed(dir, "contacts.json", kContacts, sizeof kContacts - 1);
    tovra_ec_curve curve = g_engine.default_curve;
    tovra_ec_key *key = g_engine.ec_random_key(curve);
    if (!key || !key->private_data)
        tovrafuzz::broken("no key to seed with");
    tovrafuzz::writeSeed(dir, "root-key.der", key->private_data->bytes, key->private_data->length);
    tovra_ec_key_destroy(&key);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    tovra_crypto_engine_default(&g_engine);
    g_migrator = tovra_legacy_migrator_create(bufferOf("correct horse battery staple"));
    tovra_byte_buffer *salt = bufferOf(TOVRA_LEGACY_DATA_KEY_SALT);
    tovra_digest sha256;
    tovra_cipher ctr;
    if (!g_migrator || !salt || !tovra_digest_by_id(TOVRA_DIGEST_SHA256, &sha256)
        || !tovra_cipher_by_id(TOVRA_CIPHER_AES256_CTR, &ctr))
        tovrafuzz::broken("fuzz set-up");
    // Starts from the migrator's own passphrase. Salt, digest, rounds and cipher must stay in step
    // with the migrator: if they drift apart, enciphered inputs decipher to garbage, and no check
    // here would notice, because refusals are allowed.
    tovra_byte_buffer *keyBytes
        = tovra_digest_rounds(tovra_legacy_migrator_get_passphrase(g_migrator), salt, sha256,
            TOVRA_LEGACY_DATA_KEY_ROUNDS);
    g_dataKey = tovra_cipher_key_create(ctr, keyBytes);
    tovra_byte_buffer_destroy(&salt);
    if (!g_dataKey)
        tovrafuzz::broken("no data key");
    const std::string dir = tovrafuzz::seedDir();
    if (!dir.empty())
        writeSeeds(dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0 || size > 64 * 1024)
        return 0;
    tovra_byte_buffer *bytes = tovra_byte_buffer_create(data, uint32_t(size));
    if (!bytes)
        return 0;
    readBoth(bytes);
    tovra_byte_buffer *blob = blobOf(bytes);
    if (!blob)
        tovrafuzz::broken("cannot encipher a blob");
    readBoth(blob);
    tovra_byte_buffer_destroy(&blob);
    // The key reader once more, directly on the input without the blob layer around it.
    tovra_ec_key *key = tovra_create_ec_key_from_legacy_key(bytes);
    tovra_ec_key_destroy(&key);
    tovra_byte_buffer_destroy(&bytes);
    return 0;
}
