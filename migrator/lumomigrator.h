#pragma once
// lumomigrator: reads an older client generation's passphrase-protected contact list and root
// signing key so that an account can be carried over. Plain C interface, no global state.
//
// Every pointer argument may be null; a missing required argument, like any other failure, gives
// a null result and no effect. Arguments stay the caller's unless a function says it takes them
// over; results are new objects owned by the caller unless marked borrowed. A migrator fills its
// caches without locking, so one migrator must not be used from two threads at once.

#include "crypto/tovra_byte_buffer.h"
#include "crypto/tovra_cipher.h"
#include "crypto/tovra_descriptors.h"
#include "crypto/tovra_typed_array.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct tovra_ec_key tovra_ec_key; // crypto library EC key record

#if defined(LUMOMIGRATOR_BUILDING)
#define LUMOMIGRATOR_EXPORT __attribute__((visibility("default")))
#else
#define LUMOMIGRATOR_EXPORT
#endif

// Salts and round counts of the two passphrase derivations (SHA-256 digest rounds). They are part
// of the legacy data format: changing any of them makes existing legacy data unreadable.
#define TOVRA_LEGACY_MASK_HASH_SALT "TovraLumo/legacy-migrator/mask-hash/salt:7Qm2vX9pK4tR"
#define TOVRA_LEGACY_MASK_HASH_SALT_LENGTH 53
#define TOVRA_LEGACY_MASK_HASH_ROUNDS 17937
#define TOVRA_LEGACY_DATA_KEY_SALT "TovraLumo/legacy-migrator/data-key/salt:c8Hn3Wz5Lb"
#define TOVRA_LEGACY_DATA_KEY_SALT_LENGTH 50
#define TOVRA_LEGACY_DATA_KEY_ROUNDS 15932

// Legacy blob: [16-byte IV][16 ignored bytes][AES-256-CTR ciphertext, at least 1 byte].
#define TOVRA_LEGACY_BLOB_IV_LENGTH 16
#define TOVRA_LEGACY_BLOB_HEADER_LENGTH 32

// Item type of the contact list's typed array.
#define TOVRA_LEGACY_CONTACT_ITEM_TYPE 0

// Field order and widths are read by position downstream; do not reorder.
typedef struct tovra_legacy_migrator
{
    tovra_byte_buffer *passphrase; // owned; exactly the buffer handed to create
    tovra_byte_buffer *mask_hash; // owned; 32 bytes, derived on first request, else null
    tovra_cipher_key *data_key; // owned; AES-256-CTR, derived on first need, else null
} tovra_legacy_migrator;

// Field order and widths are read by position downstream; do not reorder.
typedef struct tovra_legacy_contact
{
    tovra_byte_buffer *id; // "userID", required
    tovra_byte_buffer *alias; // "userAlias", required
    tovra_byte_buffer *name; // "userName", may be null
    uint8_t hidden; // "isHidden"
    uint8_t starred; // "isStarred", the byte directly after hidden
} tovra_legacy_contact;

// Takes the passphrase over on success (and wipes it on destroy).
LUMOMIGRATOR_EXPORT tovra_legacy_migrator *tovra_legacy_migrator_create(
    tovra_byte_buffer *passphrase);
// Copies the passphrase only; the copy derives its own mask hash and data key.
LUMOMIGRATOR_EXPORT tovra_legacy_migrator *tovra_legacy_migrator_copy(
    const tovra_legacy_migrator *migrator);
// Wipes and releases everything, then clears *migrator.
LUMOMIGRATOR_EXPORT void tovra_legacy_migrator_destroy(tovra_legacy_migrator **migrator);
// Borrowed.
LUMOMIGRATOR_EXPORT const tovra_byte_buffer *tovra_legacy_migrator_get_passphrase(
    const tovra_legacy_migrator *migrator);
// Borrowed; derived on the first call and kept. Null when the derivation fails (retried next call).
LUMOMIGRATOR_EXPORT const tovra_byte_buffer *tovra_legacy_migrator_get_mask_hash(
    tovra_legacy_migrator *migrator);
// Typed array of tovra_legacy_contact (item type 0); release it with
// tovra_typed_array_destroy(&array, 1). Elements without a usable id or alias are skipped.
LUMOMIGRATOR_EXPORT tovra_typed_array *tovra_legacy_migrator_decode_contacts(
    tovra_legacy_migrator *migrator, const tovra_byte_buffer *contact_blob);
// The root signing key: private key on NIST P-521.
LUMOMIGRATOR_EXPORT tovra_ec_key *tovra_legacy_migrator_decode_root_sig_key(
    tovra_legacy_migrator *migrator, const tovra_byte_buffer *key_blob);

// Takes the three buffers over on success; name may be null.
LUMOMIGRATOR_EXPORT tovra_legacy_contact *tovra_legacy_contact_create(tovra_byte_buffer *id,
    tovra_byte_buffer *alias, tovra_byte_buffer *name, uint8_t hidden, uint8_t starred);
LUMOMIGRATOR_EXPORT tovra_legacy_contact *tovra_legacy_contact_copy(
    const tovra_legacy_contact *contact);
LUMOMIGRATOR_EXPORT void tovra_legacy_contact_destroy(tovra_legacy_contact **contact);

// Deciphers a legacy blob with an AES-256-CTR key. CTR has no integrity check: a wrong key gives
// a plaintext of the right length and wrong content.
LUMOMIGRATOR_EXPORT tovra_byte_buffer *tovra_legacy_decipher_aes_ctr(
    const tovra_byte_buffer *blob, const tovra_cipher_key *key);
// One digest over rounds back-to-back copies of (data || salt); not a chain of digests.
// Fails for rounds <= 0 and for a digest id other than SHA-256, SHA-384 or SHA-512.
LUMOMIGRATOR_EXPORT tovra_byte_buffer *tovra_digest_rounds(const tovra_byte_buffer *data,
    const tovra_byte_buffer *salt, tovra_digest digest, int32_t rounds);
// Re-imports a DER EC private key on P-521 (named or explicit parameters) as a named-curve key.
LUMOMIGRATOR_EXPORT tovra_ec_key *tovra_create_ec_key_from_legacy_key(
    const tovra_byte_buffer *der_private_key);

#ifdef __cplusplus
}
#endif
