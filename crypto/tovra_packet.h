#pragma once
// End-to-end packets: a payload enciphered once with a fresh payload key, the payload key
// enciphered per recipient node by ECDH against its signed ephemeral key, the list of those key
// exchanges enciphered with the sender's packet header key, all signed by the sender's node key.
//   packet bytes = version (1) | curve id (1) | serialised "packet" message | signature (143)

#include "crypto/tovra_crypto_ctx.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    TOVRA_PACKET_OK = 0,
    TOVRA_PACKET_ERROR_ARGUMENTS = 1, // also: the signature's curve is not the sender's
    TOVRA_PACKET_ERROR_NO_EXCHANGE = 2,
    TOVRA_PACKET_ERROR_HEADER = 3,
    TOVRA_PACKET_ERROR_PAYLOAD = 4,
    TOVRA_PACKET_ERROR_SIGNATURE = 5,
};

typedef struct tovra_payload_meta
{
    uint64_t ttl;
    uint64_t bor; // burn-on-read; 0 is not written
    tovra_byte_buffer *channel_tag; // owned, required
    uint16_t content_type;
} tovra_payload_meta;

typedef struct tovra_payload
{
    tovra_payload_meta metadata;
    tovra_byte_buffer *body; // owned
} tovra_payload;

typedef struct tovra_key_exchange
{
    tovra_byte_buffer *identifier; // the recipient node identity's identifier
    uint64_t key_id; // the recipient ephemeral key pair's identifier
    tovra_cipher_result *exchange_data;
} tovra_key_exchange;

typedef struct tovra_key_exchange_set
{
    tovra_ec_key *sender_key; // public
    uint32_t count;
    tovra_key_exchange **exchanges; // count owned entries
} tovra_key_exchange_set;

typedef struct tovra_packet
{
    uint32_t version; // 2 to 4
    tovra_byte_buffer *content;
    tovra_ecdsa_result *signature;
} tovra_packet;

typedef struct tovra_key_exchange_lookup
{
    uint32_t error;
    uint32_t stage;
    tovra_key_exchange_set *set;
    tovra_key_exchange *own_exchange; // NULL unless looked up and found
    tovra_cipher_result *enc_payload;
} tovra_key_exchange_lookup;

typedef struct tovra_parsed_packet
{
    tovra_packet *packet;
    tovra_identity_chain *sender_chain;
    tovra_key_exchange_lookup lookup;
} tovra_parsed_packet;

typedef struct tovra_decoded_payload
{
    uint32_t error;
    tovra_cipher_key *payload_key;
    tovra_payload *payload;
} tovra_decoded_payload;

typedef struct tovra_encoded_packet
{
    tovra_cipher_key *payload_key;
    tovra_byte_buffer *packet_bytes;
} tovra_encoded_packet;

// Takes ownership of channel_tag and body only on success.
tovra_payload *tovra_payload_create(uint64_t ttl, uint64_t bor, tovra_byte_buffer *channel_tag,
    uint16_t content_type, tovra_byte_buffer *body);
tovra_payload *tovra_payload_copy(const tovra_payload *payload);
void tovra_payload_destroy(tovra_payload **payload);
tovra_byte_buffer *tovra_payload_serialise(const tovra_payload *payload);
tovra_payload *tovra_payload_parse(const tovra_byte_buffer *buffer);

tovra_key_exchange *tovra_key_exchange_create(
    tovra_byte_buffer *identifier, uint64_t key_id, tovra_cipher_result *exchange_data);
tovra_key_exchange *tovra_key_exchange_copy(const tovra_key_exchange *exchange);
void tovra_key_exchange_destroy(tovra_key_exchange **exchange);

void tovra_key_exchange_set_destroy(tovra_key_exchange_set **set);
tovra_byte_buffer *tovra_key_exchange_set_serialise(const tovra_key_exchange_set *set);
tovra_key_exchange_set *tovra_key_exchange_set_parse(
    const tovra_crypto_engine *engine, const tovra_byte_buffer *buffer);

tovra_packet *tovra_packet_create(
    uint32_t version, tovra_byte_buffer *content, tovra_ecdsa_result *signature);
void tovra_packet_destroy(tovra_packet **packet);
tovra_byte_buffer *tovra_packet_serialise(const tovra_packet *packet);
tovra_packet *tovra_packet_parse(const tovra_byte_buffer *bytes);

// nodes are validated in place (their chain status is recorded).
tovra_encoded_packet *tovra_packet_encode(const tovra_crypto_ctx *ctx, const tovra_payload *payload,
    tovra_node *const *nodes, uint32_t node_count);
void tovra_encoded_packet_destroy(tovra_encoded_packet **encoded);

// Always returns a record (NULL only when out of memory); its lookup carries error and stage.
// Bytes that do not parse as a packet count as a missing argument (error 1, stage 0).
tovra_parsed_packet *tovra_packet_parse_with_lookup(const tovra_crypto_ctx *ctx,
    const tovra_byte_buffer *bytes, const tovra_identity_chain *sender_chain,
    int find_own_exchange);
void tovra_parsed_packet_destroy(tovra_parsed_packet **parsed);

// The caller picks the key pair whose identifier is the own exchange's key id.
tovra_decoded_payload *tovra_packet_decode_payload(const tovra_crypto_ctx *ctx,
    const tovra_parsed_packet *parsed, const tovra_ephemeral_keypair *own_keypair);
void tovra_decoded_payload_destroy(tovra_decoded_payload **decoded);

#ifdef __cplusplus
}
#endif
