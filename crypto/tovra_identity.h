/*
 * Holds the long-lived keys and identities, and the packet code reads them from both ends. A chain
 * pairs a root identity with a node identity: the node's signing key signs packet content, its
 * identifier addresses a key exchange, and from packet version 3 on both root public keys enter
 * the key derivation. An ephemeral key pair is what a sender encrypts a payload key to. The
 * records own what they point to, so a part handed to a successful create is freed through its
 * record and must not be freed by the caller as well.
 */
#pragma once
// Long-lived key material and identities: device information, root and storage keys,
// identities and their chains, signed ephemeral key pairs and nodes, with their protobuf forms
// (package "tovra.proto").

#include "crypto/tovra_ec_key.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    TOVRA_IDENTITY_ROOT = 0,
    TOVRA_IDENTITY_NODE = 1,
};

// Zero is the unchecked state. The check is recorded by tovra_node_validate, which takes a
// writable node; tovra_identity_chain_validate takes a const chain and reports through its return
// value instead.
enum {
    TOVRA_CHAIN_UNCHECKED = 0,
    TOVRA_CHAIN_VALID = 1,
    TOVRA_CHAIN_INVALID = 2,
};

typedef struct tovra_device_info
{
    tovra_byte_buffer *salt; // 64 bytes
    tovra_byte_buffer *system_hash; // 32 bytes
    // Stands in for the device id when this device opens a packet. It must equal the device_id in
    // the sender's tovra_node for this device, because both sides feed that value to HKDF and a
    // difference gives another key.
    tovra_byte_buffer *message_protocol_id; // 32 bytes
    tovra_byte_buffer *server_communication_id; // 32 bytes
} tovra_device_info;

typedef struct tovra_root_keys
{
    tovra_ec_key *signing_key; // with private part
    tovra_cipher_key *node_storage_root;
    tovra_cipher_key *remote_storage_root;
} tovra_root_keys;

typedef struct tovra_storage_keys
{
    tovra_cipher_key *local_storage;
    tovra_cipher_key *remote_storage;
} tovra_storage_keys;

typedef struct tovra_identity
{
    uint32_t type;
    // Copied into a key exchange to name its recipient. The receiver finds its own entry by
    // comparing this value in its node identity with the entries of the set.
    tovra_byte_buffer *identifier; // exactly 32 bytes
    // In the node identity of a sender's chain, this key's curve must match the curve of the
    // packet signature, or the packet is refused before verification.
    tovra_ec_key *signing_key;
    tovra_ecdsa_result *signature; // may be NULL
} tovra_identity;

typedef struct tovra_identity_chain
{
    uint32_t status;
    // The root public keys of sender and recipient are mixed into the exchange derivation for
    // versions 3 and 4, which ties the derived key to both of them.
    tovra_identity *root;
    tovra_identity *node;
} tovra_identity_chain;

// The sender encrypts the payload key to this pair and sends the identifier along as key_id. The
// recipient has to decode with the pair that carries the same identifier.
typedef struct tovra_ephemeral_keypair
{
    uint64_t identifier;
    tovra_ec_key *key;
    tovra_ecdsa_result *signature; // may be NULL
} tovra_ephemeral_keypair;

typedef struct tovra_node
{
    // For packet version 2 this is the whole HKDF info; for versions 3 and 4 it is the last part,
    // behind the two root public keys.
    tovra_byte_buffer *device_id;
    tovra_identity_chain *chain;
    // Needed in a node that is to receive packets, since exchange_for_node reads both the key and
    // the identifier from it.
    tovra_ephemeral_keypair *ephemeral_keypair; // may be NULL
} tovra_node;

// Every create takes ownership of its parts, and only on success.

tovra_device_info *tovra_device_info_create(tovra_byte_buffer *salt, tovra_byte_buffer *system_hash,
    tovra_byte_buffer *message_protocol_id, tovra_byte_buffer *server_communication_id);
tovra_device_info *tovra_device_info_copy(const tovra_device_info *info);
void tovra_device_info_destroy(tovra_device_info **info);
tovra_device_info *tovra_device_info_derive(const tovra_crypto_engine *engine,
    const tovra_byte_buffer *salt, const tovra_byte_buffer *system_identifier);
tovra_device_info *tovra_device_info_generate(
    const tovra_crypto_engine *engine, const tovra_byte_buffer *system_identifier);

tovra_root_keys *tovra_root_keys_create(tovra_ec_key *signing_key,
    tovra_cipher_key *node_storage_root, tovra_cipher_key *remote_storage_root);
tovra_root_keys *tovra_root_keys_copy(const tovra_root_keys *keys);
void tovra_root_keys_destroy(tovra_root_keys **keys);
tovra_root_keys *tovra_root_keys_generate(const tovra_crypto_engine *engine);
tovra_byte_buffer *tovra_root_keys_serialise(const tovra_root_keys *keys);
tovra_root_keys *tovra_root_keys_parse(
    const tovra_crypto_engine *engine, const tovra_byte_buffer *buffer);
tovra_cipher_result *tovra_root_keys_seal(
    const tovra_root_keys *keys, const tovra_crypto_engine *engine, const tovra_cipher_key *key);
tovra_root_keys *tovra_root_keys_open(const tovra_crypto_engine *engine,
    const tovra_byte_buffer *sealed, const tovra_cipher_key *key);
tovra_storage_keys *tovra_root_keys_to_storage_keys(
    const tovra_root_keys *keys, const tovra_crypto_engine *engine, const tovra_device_info *info);

tovra_storage_keys *tovra_storage_keys_create(
    tovra_cipher_key *local_storage, tovra_cipher_key *remote_storage);
tovra_storage_keys *tovra_storage_keys_copy(const tovra_storage_keys *keys);
void tovra_storage_keys_destroy(tovra_storage_keys **keys);
tovra_byte_buffer *tovra_storage_keys_serialise(const tovra_storage_keys *keys);
tovra_storage_keys *tovra_storage_keys_parse(const tovra_byte_buffer *buffer);

tovra_identity *tovra_identity_create(uint32_t type, tovra_byte_buffer *identifier,
    tovra_ec_key *signing_key, tovra_ecdsa_result *signature);
tovra_identity *tovra_identity_copy(const tovra_identity *identity);
void tovra_identity_destroy(tovra_identity **identity);
tovra_ecdsa_result *tovra_identity_sign(const tovra_identity *identity,
    const tovra_crypto_engine *engine, const tovra_byte_buffer *data);
tovra_identity *tovra_identity_generate_node(
    const tovra_crypto_engine *engine, const tovra_identity *root);

tovra_identity_chain *tovra_identity_chain_create(tovra_identity *root, tovra_identity *node);
// tovra_packet_parse_with_lookup stores such a copy and destroys it separately from the caller's
// chain, so the copy must not share parts with its source.
tovra_identity_chain *tovra_identity_chain_copy(const tovra_identity_chain *chain);
void tovra_identity_chain_destroy(tovra_identity_chain **chain);
int tovra_identity_chain_validate(
    const tovra_identity_chain *chain, const tovra_crypto_engine *engine);
tovra_byte_buffer *tovra_identity_chain_serialise(const tovra_identity_chain *chain);
tovra_identity_chain *tovra_identity_chain_parse(
    const tovra_crypto_engine *engine, const tovra_byte_buffer *buffer);

tovra_ephemeral_keypair *tovra_ephemeral_keypair_create(
    uint64_t identifier, tovra_ec_key *key, tovra_ecdsa_result *signature);
tovra_ephemeral_keypair *tovra_ephemeral_keypair_copy(const tovra_ephemeral_keypair *keypair);
void tovra_ephemeral_keypair_destroy(tovra_ephemeral_keypair **keypair);
tovra_ephemeral_keypair *tovra_ephemeral_keypair_generate(
    const tovra_crypto_engine *engine, uint64_t identifier, const tovra_identity *identity);
void tovra_ephemeral_keypair_make_public(tovra_ephemeral_keypair *keypair);
int tovra_ephemeral_keypair_verify(const tovra_ephemeral_keypair *keypair,
    const tovra_crypto_engine *engine, const tovra_identity *identity);
tovra_byte_buffer *tovra_ephemeral_keypair_serialise(const tovra_ephemeral_keypair *keypair);
tovra_ephemeral_keypair *tovra_ephemeral_keypair_parse(
    const tovra_crypto_engine *engine, const tovra_byte_buffer *buffer);

tovra_node *tovra_node_create(
    tovra_byte_buffer *device_id, tovra_identity_chain *chain, tovra_ephemeral_keypair *keypair);
tovra_node *tovra_node_copy(const tovra_node *node);
void tovra_node_destroy(tovra_node **node);
// Destroys the old pair; stores keypair itself, or a copy of it when copy is set.
int tovra_node_replace_ephemeral_keypair(
    tovra_node *node, tovra_ephemeral_keypair *keypair, int copy);
// Validates the chain once (status 1 or 2), then the ephemeral key pair against the node identity.
int tovra_node_validate(tovra_node *node, const tovra_crypto_engine *engine);
tovra_byte_buffer *tovra_node_serialise(const tovra_node *node);
tovra_node *tovra_node_parse(const tovra_crypto_engine *engine, const tovra_byte_buffer *buffer);

#ifdef __cplusplus
}
#endif
