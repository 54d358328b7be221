/*
 * Builds, copies, frees, signs, checks and serialises a device's key material and identity
 * records. Root keys and device information combine into storage keys; separately, a root identity
 * signs a node identity's public key, the node identity signs an ephemeral public key, and
 * validating a node checks both signatures. The public create functions take over their arguments
 * only on success, while the static take helpers also free them on failure, so possibly failed
 * results can be passed straight in. Outgoing protobuf messages borrow memory from the objects, so
 * packing comes before those buffers are freed.
 */
#include "crypto/tovra_identity.h"

#include "crypto/tovra_protobuf.h"

#include <stdlib.h>
#include <string.h>

// Enforced in tovra_identity_create, so generated, copied and parsed identities all pass through
// the same length check.
enum { kIdentifierLength = 32 };

// ---- protobuf helpers ----

tovra_byte_buffer *tovra_pb_pack(const ProtobufCMessage *message)
{
    const size_t size = protobuf_c_message_get_packed_size(message);
    // The limit has to be checked before the cast to uint32_t. With a 64-bit size_t, a size of
    // 4294967312 would be cut to 16 while the pack call still wrote the full length.
    if (size == 0 || size > TOVRA_BUFFER_MAX_LENGTH)
        return NULL;
    tovra_byte_buffer *buffer = tovra_byte_buffer_create_empty((uint32_t)size);
    // A different count means the buffer does not hold the measured message, so it is discarded.
    // The return below relies on the destroy call resetting buffer to NULL.
    if (buffer && protobuf_c_message_pack(message, buffer->bytes) != size)
        tovra_byte_buffer_destroy_zero(&buffer);
    return buffer;
}

// Turns a parsed bytes field into a byte buffer owned by the caller. An empty field gives NULL
// just as a missing one does, so the parsers treat both as absent. Callers free the message while
// still using the buffer.
tovra_byte_buffer *tovra_pb_bytes(ProtobufCBinaryData data)
{
    if (!data.data || data.len == 0 || data.len > TOVRA_BUFFER_MAX_LENGTH)
        return NULL;
    return tovra_byte_buffer_create(data.data, (uint32_t)data.len);
}

// Wraps a buffer without copying it, so the buffer must outlive the packing of the message that
// holds the result. A NULL buffer becomes an empty field.
ProtobufCBinaryData tovra_pb_binary(const tovra_byte_buffer *buffer)
{
    ProtobufCBinaryData data = { 0, NULL };
    if (buffer) {
        data.len = buffer->length;
        data.data = buffer->bytes;
    }
    return data;
}

// Takes void * so that each generated message type can be passed without a cast. The NULL
// allocator matches the NULL given to the unpack calls; changing one means changing the other.
static void pb_free(void *message)
{
    if (message)
        protobuf_c_message_free_unpacked((ProtobufCMessage *)message, NULL);
}

// ---- device information ----

tovra_device_info *tovra_device_info_create(tovra_byte_buffer *salt, tovra_byte_buffer *system_hash,
    tovra_byte_buffer *message_protocol_id, tovra_byte_buffer *server_communication_id)
{
    if (!salt || !system_hash || !message_protocol_id || !server_communication_id)
        return NULL;
    tovra_device_info *info = malloc(sizeof *info);
    if (!info)
        return NULL;
    info->salt = salt;
    info->system_hash = system_hash;
    info->message_protocol_id = message_protocol_id;
    info->server_communication_id = server_communication_id;
    return info;
}

// Resets the array entries only, not the structure fields they were read from, so a caller holding
// such a structure must free it or stop using it afterwards.
static void destroy_info_parts(tovra_byte_buffer *parts[4])
{
    for (int i = 0; i < 4; ++i)
        tovra_byte_buffer_destroy_zero(&parts[i]);
}

tovra_device_info *tovra_device_info_copy(const tovra_device_info *info)
{
    if (!info)
        return NULL;
    // The four copies are not checked one by one: a failed one is NULL, which makes the create
    // call refuse the set, and the remaining copies are then released together.
    tovra_byte_buffer *parts[4]
        = { tovra_byte_buffer_copy(info->salt), tovra_byte_buffer_copy(info->system_hash),
              tovra_byte_buffer_copy(info->message_protocol_id),
              tovra_byte_buffer_copy(info->server_communication_id) };
    tovra_device_info *copy = tovra_device_info_create(parts[0], parts[1], parts[2], parts[3]);
    if (!copy)
        destroy_info_parts(parts);
    return copy;
}

void tovra_device_info_destroy(tovra_device_info **info)
{
    if (!info || !*info)
        return;
    tovra_byte_buffer *parts[4] = { (*info)->salt, (*info)->system_hash,
        (*info)->message_protocol_id, (*info)->server_communication_id };
    destroy_info_parts(parts);
    free(*info);
    *info = NULL;
}

// Computes the device information from a salt and an identifier, so the same pair gives the same
// values again. Both inputs stay with the caller; the salt is copied into the result.
tovra_device_info *tovra_device_info_derive(const tovra_crypto_engine *engine,
    const tovra_byte_buffer *salt, const tovra_byte_buffer *system_identifier)
{
    if (!engine || !salt || !system_identifier)
        return NULL;
    tovra_digest sha256, sha512;
    tovra_digest_by_id(TOVRA_DIGEST_SHA256, &sha256);
    tovra_digest_by_id(TOVRA_DIGEST_SHA512, &sha512);
    // One SHA-512 digest supplies two identifiers. Of its 64 bytes, 0 to 31 become
    // message_protocol_id and 32 to 63 become server_communication_id, so both change when the
    // salt changes.
    tovra_byte_buffer *h = engine->digest(system_identifier, salt, sha512);
    // system_hash is computed without the salt. It therefore stays the same for a given system
    // identifier when a new salt is drawn, and so does the local storage key that
    // tovra_root_keys_to_storage_keys derives from it.
    tovra_byte_buffer *parts[4]
        = { tovra_byte_buffer_copy(salt), engine->digest(system_identifier, NULL, sha256),
              tovra_byte_buffer_copy_section(h, 0, 32), tovra_byte_buffer_copy_section(h, 32, 32) };
    tovra_byte_buffer_destroy_zero(&h);
    tovra_device_info *info = tovra_device_info_create(parts[0], parts[1], parts[2], parts[3]);
    if (!info)
        destroy_info_parts(parts);
    return info;
}

// Draws a fresh 64-byte salt and leaves the rest to the derive function, which also rejects a
// failed salt or a NULL identifier. Two calls for one device differ in everything but system_hash.
tovra_device_info *tovra_device_info_generate(
    const tovra_crypto_engine *engine, const tovra_byte_buffer *system_identifier)
{
    if (!engine)
        return NULL;
    tovra_byte_buffer *salt = engine->random_bytes(64);
    tovra_device_info *info = tovra_device_info_derive(engine, salt, system_identifier);
    // The result holds its own copy of the salt, so this one can go whether or not the derivation
    // worked.
    tovra_byte_buffer_destroy_zero(&salt);
    return info;
}

// ---- root keys ----

tovra_root_keys *tovra_root_keys_create(tovra_ec_key *signing_key,
    tovra_cipher_key *node_storage_root, tovra_cipher_key *remote_storage_root)
{
    if (!signing_key || !node_storage_root || !remote_storage_root)
        return NULL;
    tovra_root_keys *keys = malloc(sizeof *keys);
    if (!keys)
        return NULL;
    keys->signing_key = signing_key;
    keys->node_storage_root = node_storage_root;
    keys->remote_storage_root = remote_storage_root;
    return keys;
}

// Consumes its arguments in either outcome. If one of the three is NULL, the other two are
// destroyed, which lets callers nest fallible calls as arguments without leaking.
static tovra_root_keys *root_keys_take(
    tovra_ec_key *signing_key, tovra_cipher_key *node, tovra_cipher_key *remote)
{
    tovra_root_keys *keys = tovra_root_keys_create(signing_key, node, remote);
    if (!keys) {
        tovra_ec_key_destroy(&signing_key);
        tovra_cipher_key_destroy(&node);
        tovra_cipher_key_destroy(&remote);
    }
    return keys;
}

tovra_root_keys *tovra_root_keys_copy(const tovra_root_keys *keys)
{
    if (!keys)
        return NULL;
    return root_keys_take(tovra_ec_key_copy(keys->signing_key),
        tovra_cipher_key_copy(keys->node_storage_root),
        tovra_cipher_key_copy(keys->remote_storage_root));
}

void tovra_root_keys_destroy(tovra_root_keys **keys)
{
    if (!keys || !*keys)
        return;
    tovra_ec_key_destroy(&(*keys)->signing_key);
    tovra_cipher_key_destroy(&(*keys)->node_storage_root);
    tovra_cipher_key_destroy(&(*keys)->remote_storage_root);
    free(*keys);
    *keys = NULL;
}

// Makes three independent random keys using the engine's default curve and cipher. If one of them
// fails, the take helper releases the others.
tovra_root_keys *tovra_root_keys_generate(const tovra_crypto_engine *engine)
{
    if (!engine)
        return NULL;
    return root_keys_take(engine->ec_random_key(engine->default_curve),
        engine->random_cipher_key(engine->default_cipher),
        engine->random_cipher_key(engine->default_cipher));
}

// Produces an unencrypted encoding that includes private key bytes, so the caller has to wipe the
// result; tovra_root_keys_seal does so after encrypting it. A signing key without its private half
// is refused, because the root keys could not be restored from it.
tovra_byte_buffer *tovra_root_keys_serialise(const tovra_root_keys *keys)
{
    if (!keys || !keys->signing_key || !keys->signing_key->private_data)
        return NULL;
    // The two storage roots are written as serialised cipher keys, while the signing key goes in
    // as its bare private bytes. The parser mirrors this difference.
    tovra_byte_buffer *node = tovra_cipher_key_serialise(keys->node_storage_root);
    tovra_byte_buffer *remote = tovra_cipher_key_serialise(keys->remote_storage_root);
    tovra_byte_buffer *out = NULL;
    if (node && remote) {
        Tovra__Proto__RootKeys message = TOVRA__PROTO__ROOT_KEYS__INIT;
        message.version = 1;
        message.has_node_storage_root = message.has_remote_storage_root = 1;
        message.has_node_signature_root = 1;
        message.node_storage_root = tovra_pb_binary(node);
        message.remote_storage_root = tovra_pb_binary(remote);
        message.node_signature_root = tovra_pb_binary(keys->signing_key->private_data);
        out = tovra_pb_pack(&message.base);
    }
    // The message only points into these buffers, so they can be wiped only after packing. This
    // also runs when just one of them was created.
    tovra_byte_buffer_destroy_zero(&node);
    tovra_byte_buffer_destroy_zero(&remote);
    return out;
}

// Combines the presence flag and the size check, so a missing, empty or oversized field gives
// NULL, which the take helpers then turn into a failed parse.
static tovra_cipher_key *parse_key_field(protobuf_c_boolean has, ProtobufCBinaryData data)
{
    if (!has || !data.data || data.len == 0 || data.len > TOVRA_BUFFER_MAX_LENGTH)
        return NULL;
    // A stack view onto the message's own memory. It owns nothing, must not be destroyed, and is
    // valid only until the message is freed.
    tovra_byte_buffer view = { (uint32_t)data.len, data.data };
    return tovra_cipher_key_parse(&view);
}

// Rebuilds root keys from the plain encoding. All three keys are required; there is no partial
// result.
tovra_root_keys *tovra_root_keys_parse(
    const tovra_crypto_engine *engine, const tovra_byte_buffer *buffer)
{
    if (!engine || !buffer)
        return NULL;
    Tovra__Proto__RootKeys *message
        = tovra__proto__root_keys__unpack(NULL, buffer->length, buffer->bytes);
    tovra_root_keys *keys = NULL;
    // Versions up to 1 are accepted and 2 or higher gives NULL, so raising the version written by
    // the serialiser requires a change here as well.
    if (message && message->version <= 1 && message->has_node_storage_root
        && message->has_remote_storage_root) {
        tovra_cipher_key *node = parse_key_field(1, message->node_storage_root);
        tovra_cipher_key *remote = parse_key_field(1, message->remote_storage_root);
        tovra_ec_key *signing = NULL;
        // The signing key is imported only once both storage keys have parsed. If the condition
        // fails, signing stays NULL, and the take helper below frees whatever was parsed and
        // returns NULL.
        if (node && remote && message->has_node_signature_root
            && message->node_signature_root.len > 0
            && message->node_signature_root.len <= TOVRA_BUFFER_MAX_LENGTH) {
            tovra_byte_buffer view
                = { (uint32_t)message->node_signature_root.len, message->node_signature_root.data };
            // The second argument is 1 here because the bytes are the private key. Imports of
            // public keys in this file pass 0.
            signing = engine->ec_key_import(&view, 1);
        }
        keys = root_keys_take(signing, node, remote);
    }
    pb_free(message);
    return keys;
}

// Serialises and encrypts in one step so that the plain encoding does not leave this function. It
// is wiped even if encryption fails. NULL keys are caught by the serialiser.
tovra_cipher_result *tovra_root_keys_seal(
    const tovra_root_keys *keys, const tovra_crypto_engine *engine, const tovra_cipher_key *key)
{
    if (!engine || !key)
        return NULL;
    tovra_byte_buffer *plain = tovra_root_keys_serialise(keys);
    tovra_cipher_result *sealed = plain ? engine->cipher(plain, NULL, key, NULL) : NULL;
    tovra_byte_buffer_destroy_zero(&plain);
    return sealed;
}

// Reverses tovra_root_keys_seal. Each step runs only if the one before gave a result, so a
// malformed container, a failed decryption and an unreadable message all end as NULL, and the
// caller cannot tell them apart.
tovra_root_keys *tovra_root_keys_open(
    const tovra_crypto_engine *engine, const tovra_byte_buffer *sealed, const tovra_cipher_key *key)
{
    if (!engine || !sealed || !key)
        return NULL;
    tovra_cipher_result *result = tovra_cipher_result_parse(sealed);
    tovra_byte_buffer *plain = result ? engine->decipher(result, NULL, key, 1) : NULL;
    tovra_root_keys *keys = plain ? tovra_root_keys_parse(engine, plain) : NULL;
    tovra_byte_buffer_destroy_zero(&plain);
    tovra_cipher_result_destroy(&result);
    return keys;
}

// Derives the keys for storing data on one device. The local key depends on both the root key and
// the device, while the remote key is a plain copy and so is the same wherever the same root keys
// are used.
tovra_storage_keys *tovra_root_keys_to_storage_keys(
    const tovra_root_keys *keys, const tovra_crypto_engine *engine, const tovra_device_info *info)
{
    if (!keys || !engine || !info || !keys->node_storage_root)
        return NULL;
    tovra_digest sha256;
    tovra_digest_by_id(TOVRA_DIGEST_SHA256, &sha256);
    // Binding the local key to the system hash keeps it different on every device.
    tovra_byte_buffer *local_bytes
        = engine->digest(keys->node_storage_root->key, info->system_hash, sha256);
    // The SHA-256 digest gives a 32-byte key, used with the root's cipher. On success the new key
    // owns local_bytes; only on failure does the buffer still have to be wiped here.
    tovra_cipher_key *local = tovra_cipher_key_create(keys->node_storage_root->cipher, local_bytes);
    if (!local)
        tovra_byte_buffer_destroy_zero(&local_bytes);
    tovra_cipher_key *remote = tovra_cipher_key_copy(keys->remote_storage_root);
    // A NULL local or remote key is left for this call to reject, after which the one that does
    // exist is destroyed.
    tovra_storage_keys *storage = tovra_storage_keys_create(local, remote);
    if (!storage) {
        tovra_cipher_key_destroy(&local);
        tovra_cipher_key_destroy(&remote);
    }
    return storage;
}

// ---- storage keys ----

tovra_storage_keys *tovra_storage_keys_create(
    tovra_cipher_key *local_storage, tovra_cipher_key *remote_storage)
{
    if (!local_storage || !remote_storage)
        return NULL;
    tovra_storage_keys *keys = malloc(sizeof *keys);
    if (!keys)
        return NULL;
    keys->local_storage = local_storage;
    keys->remote_storage = remote_storage;
    return keys;
}

// Like root_keys_take, consumes both keys in either outcome, so one failed copy or parse does not
// leak the other.
static tovra_storage_keys *storage_keys_take(tovra_cipher_key *local, tovra_cipher_key *remote)
{
    tovra_storage_keys *keys = tovra_storage_keys_create(local, remote);
    if (!keys) {
        tovra_cipher_key_destroy(&local);
        tovra_cipher_key_destroy(&remote);
    }
    return keys;
}

tovra_storage_keys *tovra_storage_keys_copy(const tovra_storage_keys *keys)
{
    if (!keys)
        return NULL;
    return storage_keys_take(
        tovra_cipher_key_copy(keys->local_storage), tovra_cipher_key_copy(keys->remote_storage));
}

void tovra_storage_keys_destroy(tovra_storage_keys **keys)
{
    if (!keys || !*keys)
        return;
    tovra_cipher_key_destroy(&(*keys)->local_storage);
    tovra_cipher_key_destroy(&(*keys)->remote_storage);
    free(*keys);
    *keys = NULL;
}

// Writes both keys unencrypted, so the result needs the same care as the keys themselves. NULL is
// returned if either key cannot be serialised.
tovra_byte_buffer *tovra_storage_keys_serialise(const tovra_storage_keys *keys)
{
    if (!keys)
        return NULL;
    tovra_byte_buffer *local = tovra_cipher_key_serialise(keys->local_storage);
    tovra_byte_buffer *remote = tovra_cipher_key_serialise(keys->remote_storage);
    tovra_byte_buffer *out = NULL;
    if (local && remote) {
        Tovra__Proto__StorageKeys message = TOVRA__PROTO__STORAGE_KEYS__INIT;
        message.version = 1;
        message.has_local_storage = message.has_remote_storage = 1;
        message.local_storage = tovra_pb_binary(local);
        message.remote_storage = tovra_pb_binary(remote);
        out = tovra_pb_pack(&message.base);
    }
    tovra_byte_buffer_destroy_zero(&local);
    tovra_byte_buffer_destroy_zero(&remote);
    return out;
}

// Accepts versions 0 and 1. A missing or unreadable field becomes a NULL key, which makes
// storage_keys_take drop its partner and return NULL.
tovra_storage_keys *tovra_storage_keys_parse(const tovra_byte_buffer *buffer)
{
    if (!buffer)
        return NULL;
    Tovra__Proto__StorageKeys *message
        = tovra__proto__storage_keys__unpack(NULL, buffer->length, buffer->bytes);
    tovra_storage_keys *keys = NULL;
    if (message && message->version < 2)
        keys
            = storage_keys_take(parse_key_field(message->has_local_storage, message->local_storage),
                parse_key_field(message->has_remote_storage, message->remote_storage));
    pb_free(message);
    return keys;
}

// ---- identities ----

tovra_identity *tovra_identity_create(uint32_t type, tovra_byte_buffer *identifier,
    tovra_ec_key *signing_key, tovra_ecdsa_result *signature)
{
    if (!identifier || identifier->length != kIdentifierLength || !signing_key)
        return NULL;
    tovra_identity *identity = malloc(sizeof *identity);
    if (!identity)
        return NULL;
    identity->type = type;
    identity->identifier = identifier;
    identity->signing_key = signing_key;
    identity->signature = signature;
    return identity;
}

static tovra_identity *identity_take(
    uint32_t type, tovra_byte_buffer *identifier, tovra_ec_key *key, tovra_ecdsa_result *signature)
{
    tovra_identity *identity = tovra_identity_create(type, identifier, key, signature);
    if (!identity) {
        tovra_byte_buffer_destroy(&identifier);
        tovra_ec_key_destroy(&key);
        tovra_ecdsa_result_destroy(&signature);
    }
    return identity;
}

tovra_identity *tovra_identity_copy(const tovra_identity *identity)
{
    if (!identity)
        return NULL;
    // A NULL copy has two meanings: there was no signature, or copying failed. They are separated
    // here because tovra_identity_create accepts NULL and would otherwise return a copy that had
    // silently lost its signature.
    tovra_ecdsa_result *signature = tovra_ecdsa_result_copy(identity->signature);
    if (identity->signature && !signature)
        return NULL;
    return identity_take(identity->type, tovra_byte_buffer_copy(identity->identifier),
        tovra_ec_key_copy(identity->signing_key), signature);
}

void tovra_identity_destroy(tovra_identity **identity)
{
    if (!identity || !*identity)
        return;
    tovra_byte_buffer_destroy(&(*identity)->identifier);
    tovra_ec_key_destroy(&(*identity)->signing_key);
    tovra_ecdsa_result_destroy(&(*identity)->signature);
    free(*identity);
    *identity = NULL;
}

// Signs with SHA-512 and needs the private half of the key, so an identity read back from
// protobuf, which carries only a public key, gets NULL here.
tovra_ecdsa_result *tovra_identity_sign(const tovra_identity *identity,
    const tovra_crypto_engine *engine, const tovra_byte_buffer *data)
{
    if (!identity || !engine || !identity->signing_key || !identity->signing_key->private_data)
        return NULL;
    tovra_digest sha512;
    tovra_digest_by_id(TOVRA_DIGEST_SHA512, &sha512);
    return engine->ec_sign(identity->signing_key, data, sha512);
}

// Creates a node identity endorsed by the root. The root must be of root type and still hold its
// private key.
tovra_identity *tovra_identity_generate_node(
    const tovra_crypto_engine *engine, const tovra_identity *root)
{
    if (!engine || !root || root->type != TOVRA_IDENTITY_ROOT)
        return NULL;
    tovra_ec_key *key = engine->ec_random_key(engine->default_curve);
    // Only the new public key is signed, not the identifier or the type.
    // tovra_identity_chain_validate verifies exactly these bytes, so both places must change
    // together.
    tovra_ecdsa_result *signature
        = key ? tovra_identity_sign(root, engine, key->public_data) : NULL;
    tovra_byte_buffer *identifier = signature ? engine->random_bytes(kIdentifierLength) : NULL;
    // A missing signature has to stop here, since creating the identity would accept it. A failed
    // identifier needs no check: identity_take rejects NULL and frees the key and signature.
    if (!signature) {
        tovra_ec_key_destroy(&key);
        return NULL;
    }
    return identity_take(TOVRA_IDENTITY_NODE, identifier, key, signature);
}

// Fills a message that borrows the identity's buffers and stores the serialised signature in
// owned_signature. The caller must keep both until packing is done and then free the signature,
// also after a 0 return. Only the public key is written.
int tovra_identity_to_protobuf(const tovra_identity *identity, Tovra__Proto__Identity *message,
    tovra_byte_buffer **owned_signature)
{
    // This exit leaves *owned_signature untouched, so callers must set it to NULL beforehand if
    // they free it unconditionally.
    if (!identity || !message || !owned_signature || !identity->signing_key)
        return 0;
    tovra__proto__identity__init(message);
    *owned_signature = NULL;
    message->has_type = 1;
    message->type = identity->type == TOVRA_IDENTITY_NODE
        ? TOVRA__PROTO__IDENTITY__TYPE__IDENTITY_TYPE_NODE
        : TOVRA__PROTO__IDENTITY__TYPE__IDENTITY_TYPE_ROOT;
    message->has_identifier = 1;
    message->identifier = tovra_pb_binary(identity->identifier);
    message->has_sig_key = 1;
    message->sig_key = tovra_pb_binary(identity->signing_key->public_data);
    // Only a node identity carries the root's signature over its key.
    if (identity->type == TOVRA_IDENTITY_NODE && identity->signature) {
        *owned_signature = tovra_ecdsa_result_serialise(identity->signature);
        // Failing is better than continuing, because a node written without its signature would no
        // longer pass chain validation when read back.
        if (!*owned_signature)
            return 0;
        message->has_signature = 1;
        message->signature = tovra_pb_binary(*owned_signature);
    }
    return 1;
}

// Rebuilds an identity with a public key only. It checks the form and not the signature, which is
// left to chain validation.
tovra_identity *tovra_identity_from_protobuf(
    const tovra_crypto_engine *engine, const Tovra__Proto__Identity *message)
{
    if (!engine || !message || !message->has_identifier || !message->has_sig_key
        || !message->has_type)
        return NULL;
    tovra_byte_buffer *sig_key = tovra_pb_bytes(message->sig_key);
    tovra_ec_key *key = sig_key ? engine->ec_key_import(sig_key, 0) : NULL;
    tovra_byte_buffer_destroy(&sig_key);
    tovra_ecdsa_result *signature = NULL;
    // A signature that is present but unreadable rejects the whole identity instead of being
    // dropped. If the key import failed, this block is skipped and identity_take turns the NULL
    // key into a NULL result.
    if (key && message->has_signature) {
        tovra_byte_buffer *bytes = tovra_pb_bytes(message->signature);
        signature = tovra_ecdsa_result_parse(bytes);
        tovra_byte_buffer_destroy(&bytes);
        if (!signature) {
            tovra_ec_key_destroy(&key);
            return NULL;
        }
    }
    // Any value other than the node type is read as root, the same mapping that
    // tovra_identity_to_protobuf uses when writing.
    const uint32_t type = message->type == TOVRA__PROTO__IDENTITY__TYPE__IDENTITY_TYPE_NODE
        ? TOVRA_IDENTITY_NODE
        : TOVRA_IDENTITY_ROOT;
    return identity_take(type, tovra_pb_bytes(message->identifier), key, signature);
}

// ---- identity chains ----

tovra_identity_chain *tovra_identity_chain_create(tovra_identity *root, tovra_identity *node)
{
    if (!root || !node)
        return NULL;
    tovra_identity_chain *chain = malloc(sizeof *chain);
    if (!chain)
        return NULL;
    // New and parsed chains start unchecked; tovra_node_validate later replaces this with the
    // outcome of the signature check.
    chain->status = TOVRA_CHAIN_UNCHECKED;
    chain->root = root;
    chain->node = node;
    return chain;
}

static tovra_identity_chain *chain_take(tovra_identity *root, tovra_identity *node)
{
    tovra_identity_chain *chain = tovra_identity_chain_create(root, node);
    if (!chain) {
        tovra_identity_destroy(&root);
        tovra_identity_destroy(&node);
    }
    return chain;
}

tovra_identity_chain *tovra_identity_chain_copy(const tovra_identity_chain *chain)
{
    if (!chain)
        return NULL;
    tovra_identity_chain *copy
        = chain_take(tovra_identity_copy(chain->root), tovra_identity_copy(chain->node));
    // The copy holds the same identities, so it inherits the earlier verdict and is not verified
    // again. The status is not serialised, so a chain sent through protobuf starts unchecked.
    if (copy)
        copy->status = chain->status;
    return copy;
}

void tovra_identity_chain_destroy(tovra_identity_chain **chain)
{
    if (!chain || !*chain)
        return;
    tovra_identity_destroy(&(*chain)->root);
    tovra_identity_destroy(&(*chain)->node);
    free(*chain);
    *chain = NULL;
}

// Reports whether the root's key signed the node's public key; a node without a signature gives 0.
// It does not touch the status field, which tovra_node_validate maintains.
int tovra_identity_chain_validate(
    const tovra_identity_chain *chain, const tovra_crypto_engine *engine)
{
    if (!chain || !engine || !chain->root || !chain->node || !chain->node->signature)
        return 0;
    return engine->ec_verify(
        chain->node->signature, chain->root->signing_key, chain->node->signing_key->public_data);
}

tovra_byte_buffer *tovra_identity_chain_serialise(const tovra_identity_chain *chain)
{
    if (!chain)
        return NULL;
    Tovra__Proto__Identity root, node;
    tovra_byte_buffer *root_signature = NULL, *node_signature = NULL;
    tovra_byte_buffer *out = NULL;
    // The message structs are uninitialised until these calls fill them. If the root fails, node
    // is not filled, but then neither is read, and the NULL signature pointers can still go to the
    // destroy calls.
    if (tovra_identity_to_protobuf(chain->root, &root, &root_signature)
        && tovra_identity_to_protobuf(chain->node, &node, &node_signature)) {
        Tovra__Proto__IdentityChain message = TOVRA__PROTO__IDENTITY_CHAIN__INIT;
        message.root = &root;
        message.node = &node;
        out = tovra_pb_pack(&message.base);
    }
    tovra_byte_buffer_destroy(&root_signature);
    tovra_byte_buffer_destroy(&node_signature);
    return out;
}

// Also handles a NULL message, which is why tovra_identity_chain_parse can pass on a failed unpack
// unchecked.
tovra_identity_chain *tovra_identity_chain_from_protobuf(
    const tovra_crypto_engine *engine, const Tovra__Proto__IdentityChain *message)
{
    if (!message || !message->root || !message->node)
        return NULL;
    tovra_identity *root = tovra_identity_from_protobuf(engine, message->root);
    // The node is not parsed once the root has failed, so testing node alone covers both cases;
    // destroying a NULL root does nothing.
    tovra_identity *node = root ? tovra_identity_from_protobuf(engine, message->node) : NULL;
    if (!node) {
        tovra_identity_destroy(&root);
        return NULL;
    }
    return chain_take(root, node);
}

tovra_identity_chain *tovra_identity_chain_parse(
    const tovra_crypto_engine *engine, const tovra_byte_buffer *buffer)
{
    if (!engine || !buffer)
        return NULL;
    Tovra__Proto__IdentityChain *message
        = tovra__proto__identity_chain__unpack(NULL, buffer->length, buffer->bytes);
    tovra_identity_chain *chain = tovra_identity_chain_from_protobuf(engine, message);
    pb_free(message);
    return chain;
}

// ---- ephemeral key pairs ----

tovra_ephemeral_keypair *tovra_ephemeral_keypair_create(
    uint64_t identifier, tovra_ec_key *key, tovra_ecdsa_result *signature)
{
    if (!key)
        return NULL;
    tovra_ephemeral_keypair *keypair = malloc(sizeof *keypair);
    if (!keypair)
        return NULL;
    keypair->identifier = identifier;
    keypair->key = key;
    keypair->signature = signature;
    return keypair;
}

static tovra_ephemeral_keypair *keypair_take(
    uint64_t identifier, tovra_ec_key *key, tovra_ecdsa_result *signature)
{
    tovra_ephemeral_keypair *keypair = tovra_ephemeral_keypair_create(identifier, key, signature);
    if (!keypair) {
        tovra_ec_key_destroy(&key);
        tovra_ecdsa_result_destroy(&signature);
    }
    return keypair;
}

tovra_ephemeral_keypair *tovra_ephemeral_keypair_copy(const tovra_ephemeral_keypair *keypair)
{
    if (!keypair)
        return NULL;
    // As with identities, a failed copy must be told apart from a signature that was absent from
    // the start.
    tovra_ecdsa_result *signature = tovra_ecdsa_result_copy(keypair->signature);
    if (keypair->signature && !signature)
        return NULL;
    return keypair_take(keypair->identifier, tovra_ec_key_copy(keypair->key), signature);
}

void tovra_ephemeral_keypair_destroy(tovra_ephemeral_keypair **keypair)
{
    if (!keypair || !*keypair)
        return;
    tovra_ec_key_destroy(&(*keypair)->key);
    tovra_ecdsa_result_destroy(&(*keypair)->signature);
    free(*keypair);
    *keypair = NULL;
}

// Creates a random key pair whose public key is signed by the given identity, which needs its
// private key. The signature does not cover the identifier, which is simply stored.
tovra_ephemeral_keypair *tovra_ephemeral_keypair_generate(
    const tovra_crypto_engine *engine, uint64_t identifier, const tovra_identity *identity)
{
    if (!engine || !identity)
        return NULL;
    tovra_ec_key *key = engine->ec_random_key(engine->default_curve);
    tovra_ecdsa_result *signature
        = key ? tovra_identity_sign(identity, engine, key->public_data) : NULL;
    if (!signature) {
        tovra_ec_key_destroy(&key);
        return NULL;
    }
    return keypair_take(identifier, key, signature);
}

// Removes the private half in place, while the identifier, public key and signature stay, so the
// pair can still be verified and serialised.
void tovra_ephemeral_keypair_make_public(tovra_ephemeral_keypair *keypair)
{
    if (keypair)
        tovra_ec_key_drop_private(keypair->key);
}

// Checks the signature against the identity that issued the pair. An unsigned pair gives 0.
int tovra_ephemeral_keypair_verify(const tovra_ephemeral_keypair *keypair,
    const tovra_crypto_engine *engine, const tovra_identity *identity)
{
    if (!keypair || !engine || !identity || !keypair->signature || !keypair->key)
        return 0;
    return engine->ec_verify(keypair->signature, identity->signing_key, keypair->key->public_data);
}

static int keypair_to_protobuf(const tovra_ephemeral_keypair *keypair,
    Tovra__Proto__EphemeralKeypair *message, tovra_byte_buffer **owned_signature)
{
    // Initialising before the checks means callers can free *owned_signature after either outcome,
    // even for a NULL pair.
    tovra__proto__ephemeral_keypair__init(message);
    *owned_signature = NULL;
    if (!keypair || !keypair->key)
        return 0;
    message->has_identifier = 1;
    message->identifier = keypair->identifier;
    message->has_ec_key = 1;
    // Only the public half is written, so serialising and parsing a pair does not preserve its
    // private key.
    message->ec_key = tovra_pb_binary(keypair->key->public_data);
    if (keypair->signature) {
        *owned_signature = tovra_ecdsa_result_serialise(keypair->signature);
        if (!*owned_signature)
            return 0;
        message->has_key_signature = 1;
        message->key_signature = tovra_pb_binary(*owned_signature);
    }
    return 1;
}

// Expects a non-NULL engine, which both callers check first. A NULL message is allowed and covers
// a failed unpack.
static tovra_ephemeral_keypair *keypair_from_protobuf(
    const tovra_crypto_engine *engine, const Tovra__Proto__EphemeralKeypair *message)
{
    if (!message || !message->has_ec_key || !message->has_identifier)
        return NULL;
    tovra_byte_buffer *bytes = tovra_pb_bytes(message->ec_key);
    tovra_ec_key *key = bytes ? engine->ec_key_import(bytes, 0) : NULL;
    tovra_byte_buffer_destroy(&bytes);
    tovra_ecdsa_result *signature = NULL;
    if (key && message->has_key_signature) {
        bytes = tovra_pb_bytes(message->key_signature);
        signature = tovra_ecdsa_result_parse(bytes);
        tovra_byte_buffer_destroy(&bytes);
        // An unreadable signature rejects the pair through the key: destroying it is relied on to
        // reset the pointer, and keypair_take then refuses the NULL key. Without this, the pair
        // would come back as merely unsigned.
        if (!signature)
            tovra_ec_key_destroy(&key);
    }
    return keypair_take(message->identifier, key, signature);
}

tovra_byte_buffer *tovra_ephemeral_keypair_serialise(const tovra_ephemeral_keypair *keypair)
{
    Tovra__Proto__EphemeralKeypair message;
    tovra_byte_buffer *signature = NULL;
    tovra_byte_buffer *out
        = keypair_to_protobuf(keypair, &message, &signature) ? tovra_pb_pack(&message.base) : NULL;
    tovra_byte_buffer_destroy(&signature);
    return out;
}

tovra_ephemeral_keypair *tovra_ephemeral_keypair_parse(
    const tovra_crypto_engine *engine, const tovra_byte_buffer *buffer)
{
    if (!engine || !buffer)
        return NULL;
    Tovra__Proto__EphemeralKeypair *message
        = tovra__proto__ephemeral_keypair__unpack(NULL, buffer->length, buffer->bytes);
    tovra_ephemeral_keypair *keypair = keypair_from_protobuf(engine, message);
    pb_free(message);
    return keypair;
}

// ---- nodes ----

tovra_node *tovra_node_create(
    tovra_byte_buffer *device_id, tovra_identity_chain *chain, tovra_ephemeral_keypair *keypair)
{
    if (!device_id || !chain)
        return NULL;
    tovra_node *node = malloc(sizeof *node);
    if (!node)
        return NULL;
    node->device_id = device_id;
    node->chain = chain;
    node->ephemeral_keypair = keypair;
    return node;
}

static tovra_node *node_take(
    tovra_byte_buffer *device_id, tovra_identity_chain *chain, tovra_ephemeral_keypair *keypair)
{
    tovra_node *node = tovra_node_create(device_id, chain, keypair);
    if (!node) {
        tovra_byte_buffer_destroy(&device_id);
        tovra_identity_chain_destroy(&chain);
        tovra_ephemeral_keypair_destroy(&keypair);
    }
    return node;
}

tovra_node *tovra_node_copy(const tovra_node *node)
{
    if (!node)
        return NULL;
    // Copied and checked first, because tovra_node_create accepts a NULL pair and would hide a
    // failed copy.
    tovra_ephemeral_keypair *keypair = tovra_ephemeral_keypair_copy(node->ephemeral_keypair);
    if (node->ephemeral_keypair && !keypair)
        return NULL;
    return node_take(
        tovra_byte_buffer_copy(node->device_id), tovra_identity_chain_copy(node->chain), keypair);
}

void tovra_node_destroy(tovra_node **node)
{
    if (!node || !*node)
        return;
    tovra_byte_buffer_destroy(&(*node)->device_id);
    tovra_identity_chain_destroy(&(*node)->chain);
    tovra_ephemeral_keypair_destroy(&(*node)->ephemeral_keypair);
    free(*node);
    *node = NULL;
}

// With copy set, the caller keeps its pair; without it, the node takes ownership when 1 is
// returned. A NULL pair removes the current one and counts as success.
int tovra_node_replace_ephemeral_keypair(
    tovra_node *node, tovra_ephemeral_keypair *keypair, int copy)
{
    if (!node)
        return 0;
    // The copy is made before the old pair is destroyed, so a failure leaves the node unchanged,
    // and the node's own pair may be passed when copy is set.
    tovra_ephemeral_keypair *stored = copy ? tovra_ephemeral_keypair_copy(keypair) : keypair;
    if (copy && keypair && !stored)
        return 0;
    tovra_ephemeral_keypair_destroy(&node->ephemeral_keypair);
    node->ephemeral_keypair = stored;
    return 1;
}

// Returns nonzero only if the chain is valid and the ephemeral pair is signed by the chain's node
// identity. The node is not const because the chain verdict is stored in it.
int tovra_node_validate(tovra_node *node, const tovra_crypto_engine *engine)
{
    if (!node || !engine || !node->chain)
        return 0;
    // The chain is verified once and the verdict reused. For a correctly signed chain without an
    // ephemeral pair, the first call sets the status to valid but returns 0; after a pair is
    // added, the next call skips the chain and checks only the pair. Code that alters a chain's
    // identities must reset the status.
    if (node->chain->status == TOVRA_CHAIN_UNCHECKED)
        node->chain->status = tovra_identity_chain_validate(node->chain, engine)
            ? TOVRA_CHAIN_VALID
            : TOVRA_CHAIN_INVALID;
    if (node->chain->status == TOVRA_CHAIN_INVALID || !node->ephemeral_keypair)
        return 0;
    return tovra_ephemeral_keypair_verify(node->ephemeral_keypair, engine, node->chain->node);
}

tovra_byte_buffer *tovra_node_serialise(const tovra_node *node)
{
    if (!node || !node->device_id || !node->chain)
        return NULL;
    Tovra__Proto__Identity root, node_identity;
    Tovra__Proto__EphemeralKeypair keypair;
    // One slot per possible signature. The slots start as NULL because a step may fail or be
    // skipped before writing its own, and the loop at the end frees all three regardless.
    tovra_byte_buffer *owned[3] = { NULL, NULL, NULL };
    tovra_byte_buffer *out = NULL;
    int ok = tovra_identity_to_protobuf(node->chain->root, &root, &owned[0])
        && tovra_identity_to_protobuf(node->chain->node, &node_identity, &owned[1]);
    // The pair is optional, so its absence is no error, but a pair that cannot be converted fails
    // the whole node.
    if (ok && node->ephemeral_keypair)
        ok = keypair_to_protobuf(node->ephemeral_keypair, &keypair, &owned[2]);
    if (ok) {
        Tovra__Proto__IdentityChain chain = TOVRA__PROTO__IDENTITY_CHAIN__INIT;
        chain.root = &root;
        chain.node = &node_identity;
        Tovra__Proto__Node message = TOVRA__PROTO__NODE__INIT;
        message.has_devid = 1;
        message.devid = tovra_pb_binary(node->device_id);
        message.id_chain = &chain;
        // keypair is initialised only when the node has a pair, so its address must not be used
        // otherwise; NULL leaves the field out.
        message.ephemeral_keypair = node->ephemeral_keypair ? &keypair : NULL;
        out = tovra_pb_pack(&message.base);
    }
    for (int i = 0; i < 3; ++i)
        tovra_byte_buffer_destroy(&owned[i]);
    return out;
}

// Rebuilds a node from its encoding without verifying signatures. The chain comes back unchecked,
// so tovra_node_validate has to run before the identities are relied on.
tovra_node *tovra_node_parse(const tovra_crypto_engine *engine, const tovra_byte_buffer *buffer)
{
    if (!engine || !buffer)
        return NULL;
    Tovra__Proto__Node *message = tovra__proto__node__unpack(NULL, buffer->length, buffer->bytes);
    tovra_node *node = NULL;
    if (message && message->has_devid && message->id_chain) {
        tovra_ephemeral_keypair *keypair = NULL;
        int ok = 1;
        // A pair that is absent is accepted, but one that is present and malformed rejects the
        // node, so the caller is not handed a node that merely seems to lack a pair.
        if (message->ephemeral_keypair) {
            keypair = keypair_from_protobuf(engine, message->ephemeral_keypair);
            ok = keypair != NULL;
        }
        // An empty device identifier or an unreadable chain arrives at node_take as NULL, and it
        // then frees the other parts, including the pair parsed above.
        if (ok)
            node = node_take(tovra_pb_bytes(message->devid),
                tovra_identity_chain_from_protobuf(engine, message->id_chain), keypair);
    }
    pb_free(message);
    return node;
}
