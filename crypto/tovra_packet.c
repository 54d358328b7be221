/*
 * Builds, parses and decodes signed packets whose payload is encrypted once under a random key,
 * with that key encrypted separately to each recipient node. tovra_packet_encode packs those key
 * exchanges into an encrypted header, puts it beside the encrypted payload, signs the two and adds
 * version, curve id and signature. For reading, tovra_packet_parse_with_lookup verifies the
 * signature before it decrypts the header and looks for this device's exchange.
 * tovra_packet_decode_payload then recovers the payload key with an ephemeral key pair. The two
 * steps share tovra_parsed_packet, whose lookup error and stage decide whether decoding may go on.
 */
#include "crypto/tovra_packet.h"

#include "crypto/tovra_protobuf.h"

#include <stdlib.h>
#include <string.h>

// Bytes that tovra_packet_parse cuts from the end as the signature. The content has no length
// field, so the serialised signature must have exactly this length for its start to be found.
enum { kSignatureFormLength = 143 };

// Generated protobuf-c structs begin with the generic base message, which makes the cast valid for
// the message types used here. NULL is accepted, so a failed unpack needs no test of its own.
static void pb_free(void *message)
{
    if (message)
        protobuf_c_message_free_unpacked((ProtobufCMessage *)message, NULL);
}

// ---- payload ----

tovra_payload *tovra_payload_create(uint64_t ttl, uint64_t bor, tovra_byte_buffer *channel_tag,
    uint16_t content_type, tovra_byte_buffer *body)
{
    if (!channel_tag || !body)
        return NULL;
    tovra_payload *payload = malloc(sizeof *payload);
    if (!payload)
        return NULL;
    payload->metadata.ttl = ttl;
    payload->metadata.bor = bor;
    payload->metadata.channel_tag = channel_tag;
    payload->metadata.content_type = content_type;
    payload->body = body;
    return payload;
}

// Takes over tag and body whether or not it succeeds, so callers can pass in fresh results
// unchecked. If one of them is NULL, create refuses and the other is freed here. The body is
// plaintext and gets zeroed.
static tovra_payload *payload_take(uint64_t ttl, uint64_t bor, tovra_byte_buffer *tag,
    uint16_t content_type, tovra_byte_buffer *body)
{
    tovra_payload *payload = tovra_payload_create(ttl, bor, tag, content_type, body);
    if (!payload) {
        tovra_byte_buffer_destroy(&tag);
        tovra_byte_buffer_destroy_zero(&body);
    }
    return payload;
}

tovra_payload *tovra_payload_copy(const tovra_payload *payload)
{
    if (!payload)
        return NULL;
    return payload_take(payload->metadata.ttl, payload->metadata.bor,
        tovra_byte_buffer_copy(payload->metadata.channel_tag), payload->metadata.content_type,
        tovra_byte_buffer_copy(payload->body));
}

void tovra_payload_destroy(tovra_payload **payload)
{
    if (!payload || !*payload)
        return;
    tovra_byte_buffer_destroy(&(*payload)->metadata.channel_tag);
    tovra_byte_buffer_destroy_zero(&(*payload)->body);
    free(*payload);
    *payload = NULL;
}

tovra_byte_buffer *tovra_payload_serialise(const tovra_payload *payload)
{
    if (!payload || !payload->metadata.channel_tag || !payload->body)
        return NULL;
    // The nested messages are linked by pointer, so ephemerality and meta must stay in scope until
    // tovra_pb_pack has run.
    Tovra__Proto__Payload__Meta__Ephemerality ephemerality
        = TOVRA__PROTO__PAYLOAD__META__EPHEMERALITY__INIT;
    ephemerality.ttl = payload->metadata.ttl;
    // A bor of 0 is written as an absent field and read back as 0, so the two cannot be told apart
    // after a round trip.
    ephemerality.has_bor = payload->metadata.bor != 0;
    ephemerality.bor = payload->metadata.bor;
    Tovra__Proto__Payload__Meta meta = TOVRA__PROTO__PAYLOAD__META__INIT;
    meta.ephemerality_settings = &ephemerality;
    meta.has_channel_tag = 1;
    meta.channel_tag = tovra_pb_binary(payload->metadata.channel_tag);
    meta.has_content_type = 1;
    meta.content_type = payload->metadata.content_type;
    Tovra__Proto__Payload message = TOVRA__PROTO__PAYLOAD__INIT;
    message.metadata = &meta;
    message.body = tovra_pb_binary(payload->body);
    return tovra_pb_pack(&message.base);
}

// The ephemerality settings and the channel tag are required. A missing bor or content type
// becomes 0 instead of failing the parse.
tovra_payload *tovra_payload_parse(const tovra_byte_buffer *buffer)
{
    if (!buffer)
        return NULL;
    Tovra__Proto__Payload *message
        = tovra__proto__payload__unpack(NULL, buffer->length, buffer->bytes);
    tovra_payload *payload = NULL;
    if (message && message->metadata && message->metadata->ephemerality_settings
        && message->metadata->has_channel_tag) {
        const Tovra__Proto__Payload__Meta *meta = message->metadata;
        const Tovra__Proto__Payload__Meta__Ephemerality *e = meta->ephemerality_settings;
        tovra_byte_buffer *tag = tovra_pb_bytes(meta->channel_tag); // empty tag or body fail here
        tovra_byte_buffer *body = tovra_pb_bytes(message->body);
        // The wire field is wider than the 16-bit member, so the upper bits are dropped: 0x12345
        // becomes 0x2345.
        payload = payload_take(e->ttl, e->has_bor ? e->bor : 0, tag,
            meta->has_content_type ? (uint16_t)(meta->content_type & 0xffff) : 0, body);
    }
    // meta and e point into message, so it is freed only after their last use.
    pb_free(message);
    return payload;
}

// ---- key exchanges ----

tovra_key_exchange *tovra_key_exchange_create(
    tovra_byte_buffer *identifier, uint64_t key_id, tovra_cipher_result *exchange_data)
{
    if (!identifier || !exchange_data)
        return NULL;
    tovra_key_exchange *exchange = malloc(sizeof *exchange);
    if (!exchange)
        return NULL;
    // identifier names the recipient's node identity, key_id the ephemeral key pair used for it,
    // and exchange_data holds the encrypted payload key.
    exchange->identifier = identifier;
    exchange->key_id = key_id;
    exchange->exchange_data = exchange_data;
    return exchange;
}

// Owns identifier and data from the call on, even when it fails. That allows calls that may return
// NULL to be nested in its argument list without leaking the other argument.
static tovra_key_exchange *exchange_take(
    tovra_byte_buffer *identifier, uint64_t key_id, tovra_cipher_result *data)
{
    tovra_key_exchange *exchange = tovra_key_exchange_create(identifier, key_id, data);
    if (!exchange) {
        tovra_byte_buffer_destroy(&identifier);
        tovra_cipher_result_destroy(&data);
    }
    return exchange;
}

tovra_key_exchange *tovra_key_exchange_copy(const tovra_key_exchange *exchange)
{
    if (!exchange)
        return NULL;
    return exchange_take(tovra_byte_buffer_copy(exchange->identifier), exchange->key_id,
        tovra_cipher_result_copy(exchange->exchange_data));
}

void tovra_key_exchange_destroy(tovra_key_exchange **exchange)
{
    if (!exchange || !*exchange)
        return;
    tovra_byte_buffer_destroy(&(*exchange)->identifier);
    tovra_cipher_result_destroy(&(*exchange)->exchange_data);
    free(*exchange);
    *exchange = NULL;
}

// Takes sender_key only on success. The slots start as NULL, so a set that is filled halfway can
// be destroyed like a complete one. A count of 0 is valid and leaves exchanges NULL.
static tovra_key_exchange_set *set_new(tovra_ec_key *sender_key, uint32_t count)
{
    tovra_key_exchange_set *set = calloc(1, sizeof *set);
    tovra_key_exchange **exchanges = count ? calloc(count, sizeof *exchanges) : NULL;
    if (!set || (count && !exchanges) || !sender_key) {
        free(set);
        free(exchanges);
        return NULL;
    }
    set->sender_key = sender_key;
    set->count = count;
    set->exchanges = exchanges;
    return set;
}

void tovra_key_exchange_set_destroy(tovra_key_exchange_set **set)
{
    if (!set || !*set)
        return;
    // Slots that were not filled are NULL, which tovra_key_exchange_destroy ignores.
    for (uint32_t i = 0; i < (*set)->count; ++i)
        tovra_key_exchange_destroy(&(*set)->exchanges[i]);
    free((*set)->exchanges);
    tovra_ec_key_destroy(&(*set)->sender_key);
    free(*set);
    *set = NULL;
}

tovra_byte_buffer *tovra_key_exchange_set_serialise(const tovra_key_exchange_set *set)
{
    if (!set || !set->sender_key)
        return NULL;
    // At least one element is requested, because calloc may return NULL for a size of 0 and an
    // empty set would then look like a failed allocation.
    Tovra__Proto__KeyExchangeSet__Exchange *items
        = calloc(set->count ? set->count : 1, sizeof *items);
    Tovra__Proto__KeyExchangeSet__Exchange **pointers
        = calloc(set->count ? set->count : 1, sizeof *pointers);
    tovra_byte_buffer **data = calloc(set->count ? set->count : 1, sizeof *data);
    tovra_byte_buffer *out = NULL;
    int ok = items && pointers && data;
    for (uint32_t i = 0; ok && i < set->count; ++i) {
        const tovra_key_exchange *exchange = set->exchanges[i];
        // The serialised form is kept in data[i] until the message is packed, and is freed after
        // the loop that follows.
        data[i] = exchange ? tovra_cipher_result_serialise(exchange->exchange_data) : NULL;
        ok = data[i] != NULL;
        if (ok) {
            // protobuf-c needs the descriptor that init sets; memory that is merely zeroed is not
            // a valid message.
            tovra__proto__key_exchange_set__exchange__init(&items[i]);
            items[i].identifier = tovra_pb_binary(exchange->identifier);
            items[i].key_id = exchange->key_id;
            items[i].exchange_data = tovra_pb_binary(data[i]);
            pointers[i] = &items[i];
        }
    }
    if (ok) {
        Tovra__Proto__KeyExchangeSet message = TOVRA__PROTO__KEY_EXCHANGE_SET__INIT;
        message.sender_pub = tovra_pb_binary(set->sender_key->public_data);
        message.n_exchanges = set->count;
        message.exchanges = pointers;
        out = tovra_pb_pack(&message.base);
    }
    // Entries behind a failed one are still NULL from calloc, so the full count can be walked. The
    // test on data covers a failed allocation of the array itself.
    for (uint32_t i = 0; data && i < set->count; ++i)
        tovra_byte_buffer_destroy(&data[i]);
    free(data);
    free(pointers);
    free(items);
    return out;
}

// Returns a complete set or NULL: a single exchange that cannot be read discards the others with
// it.
tovra_key_exchange_set *tovra_key_exchange_set_parse(
    const tovra_crypto_engine *engine, const tovra_byte_buffer *buffer)
{
    if (!engine || !buffer)
        return NULL;
    Tovra__Proto__KeyExchangeSet *message
        = tovra__proto__key_exchange_set__unpack(NULL, buffer->length, buffer->bytes);
    tovra_key_exchange_set *set = NULL;
    // n_exchanges is a size_t, and this bound keeps the cast to the 32-bit count below from
    // cutting it.
    if (message && message->n_exchanges <= UINT32_MAX) {
        tovra_byte_buffer *sender = tovra_pb_bytes(message->sender_pub);
        tovra_ec_key *key = sender ? engine->ec_key_import(sender, 0) : NULL;
        tovra_byte_buffer_destroy(&sender);
        set = set_new(key, (uint32_t)message->n_exchanges);
        // The key was not taken over when set_new failed. A NULL key, from an empty or unreadable
        // sender_pub, ends up here as well.
        if (!set)
            tovra_ec_key_destroy(&key);
        for (uint32_t i = 0; set && i < set->count; ++i) {
            const Tovra__Proto__KeyExchangeSet__Exchange *item = message->exchanges[i];
            tovra_byte_buffer *data = tovra_pb_bytes(item->exchange_data);
            // Failed parts arrive as NULL, and exchange_take then frees whatever part did succeed.
            set->exchanges[i] = exchange_take(
                tovra_pb_bytes(item->identifier), item->key_id, tovra_cipher_result_parse(data));
            tovra_byte_buffer_destroy(&data);
            // Destroying the set also clears the pointer, and that ends the loop through its
            // condition.
            if (!set->exchanges[i])
                tovra_key_exchange_set_destroy(&set);
        }
    }
    pb_free(message);
    return set;
}

// ---- packet bytes ----

tovra_packet *tovra_packet_create(
    uint32_t version, tovra_byte_buffer *content, tovra_ecdsa_result *signature)
{
    // These are the versions exchange_kdf can derive a key for, so the range has to change in both
    // places, and in tovra_packet_parse.
    if (version < 2 || version > 4 || !content || !signature)
        return NULL;
    tovra_packet *packet = malloc(sizeof *packet);
    if (!packet)
        return NULL;
    packet->version = version;
    packet->content = content;
    packet->signature = signature;
    return packet;
}

void tovra_packet_destroy(tovra_packet **packet)
{
    if (!packet || !*packet)
        return;
    tovra_byte_buffer_destroy(&(*packet)->content);
    tovra_ecdsa_result_destroy(&(*packet)->signature);
    free(*packet);
    *packet = NULL;
}

tovra_byte_buffer *tovra_packet_serialise(const tovra_packet *packet)
{
    if (!packet || !packet->signature)
        return NULL;
    // Two leading bytes, version and curve id, are followed by the content and then the signature.
    // They are not part of what was signed.
    const uint8_t head[2] = { (uint8_t)packet->version, (uint8_t)packet->signature->curve.id };
    tovra_byte_buffer head_buffer = { 2, (uint8_t *)head };
    tovra_byte_buffer *signature = tovra_ecdsa_result_serialise(packet->signature);
    const tovra_byte_buffer *parts[3] = { &head_buffer, packet->content, signature };
    tovra_byte_buffer *out = signature ? tovra_byte_buffer_concat_many(parts, 3) : NULL;
    tovra_byte_buffer_destroy(&signature);
    return out;
}

// Cuts the packet from both ends, two bytes in front and the signature at the back, and takes what
// lies between as content. It checks form only; the signature is verified in
// tovra_packet_parse_with_lookup.
tovra_packet *tovra_packet_parse(const tovra_byte_buffer *bytes)
{
    if (!bytes || bytes->length < 3)
        return NULL;
    const uint32_t version = bytes->bytes[0];
    if (version < 2 || version > 4)
        return NULL;
    tovra_ec_curve curve;
    // In version 2 the curve id is the low half of the byte, so 0x35 is read as curve 5. Later
    // versions use the whole byte.
    const uint32_t curve_id = version == 2 ? (bytes->bytes[1] & 0x0fu) : bytes->bytes[1];
    // The length must exceed 2 + 143 = 145, so the content has at least one byte and the
    // subtraction below cannot wrap.
    if (!tovra_ec_curve_by_id(curve_id, &curve) || bytes->length <= 2u + kSignatureFormLength)
        return NULL;
    // A packet of 200 bytes has 200 - 2 - 143 = 55 content bytes, and its signature starts at
    // offset 57.
    const uint32_t content_length = bytes->length - 2 - kSignatureFormLength;
    tovra_byte_buffer *form
        = tovra_byte_buffer_copy_section(bytes, 2 + content_length, kSignatureFormLength);
    tovra_ecdsa_result *signature = tovra_ecdsa_result_parse(form);
    tovra_byte_buffer_destroy(&form);
    // The curve is stated twice, in the second byte and inside the signature, and the two must
    // agree. Signatures over digests other than SHA-512 are refused.
    if (!signature || signature->curve.id != curve.id
        || signature->digest.id != TOVRA_DIGEST_SHA512) {
        tovra_ecdsa_result_destroy(&signature);
        return NULL;
    }
    tovra_byte_buffer *content = tovra_byte_buffer_copy_section(bytes, 2, content_length);
    tovra_packet *packet = tovra_packet_create(version, content, signature);
    if (!packet) {
        tovra_byte_buffer_destroy(&content);
        tovra_ecdsa_result_destroy(&signature);
    }
    return packet;
}

// ---- key-exchange KDF ----

// HKDF meta for the exchange with recipient (device id, chain) under the packet version.
static tovra_kdf_meta *exchange_kdf(const tovra_identity_chain *sender_chain,
    const tovra_byte_buffer *recipient_device_id, const tovra_identity_chain *recipient_chain,
    uint32_t version)
{
    // Version 4 selects descriptor 8, which hkdf_hash runs with SHA-512; versions 2 and 3 select
    // 6, which is SHA-256. Both sides must arrive at the same meta or they derive different keys.
    tovra_kdf kdf;
    if (!sender_chain || !recipient_device_id || !recipient_chain || version < 2 || version > 4
        || !tovra_kdf_descriptor(version == 4 ? 8 : 6, &kdf))
        return NULL;
    tovra_byte_buffer *info = NULL;
    if (version == 2) {
        info = tovra_byte_buffer_copy(recipient_device_id);
    } else {
        // The order is fixed as sender root, recipient root, device id. Encoder and decoder both
        // pass the packet's sender first, so the decoder gives its own chain as the recipient.
        const tovra_byte_buffer *parts[3] = { sender_chain->root->signing_key->public_data,
            recipient_chain->root->signing_key->public_data, recipient_device_id };
        info = tovra_byte_buffer_concat_many(parts, 3);
    }
    // There is no salt, so HKDF's rule of salt or info rests on info alone, and a failed copy or
    // concatenation is refused here.
    tovra_kdf_meta *meta = tovra_kdf_meta_create(kdf, NULL, info);
    if (!meta)
        tovra_byte_buffer_destroy(&info);
    return meta;
}

// ---- encode ----

static tovra_key_exchange *exchange_for_node(const tovra_crypto_ctx *ctx,
    const tovra_ec_key *exchange_key, const tovra_byte_buffer *payload_key_bytes,
    const tovra_node *node)
{
    tovra_cipher ctr;
    tovra_cipher_by_id(TOVRA_CIPHER_AES256_CTR, &ctr);
    // The ECDH context takes ownership of its key, while exchange_key is used again for the next
    // recipient, so each context gets its own copy.
    tovra_ec_key *own = tovra_ec_key_copy(exchange_key);
    tovra_ecdh_cipher_ctx *ecdh = tovra_ecdh_cipher_ctx_create(&ctx->engine, own, ctr);
    if (!ecdh)
        tovra_ec_key_destroy(&own);
    // ctx->chain is the sender here; the node supplies the recipient side.
    tovra_kdf_meta *meta
        = exchange_kdf(ctx->chain, node->device_id, node->chain, ctx->packet_version);
    tovra_cipher_result *data = ecdh && meta
        ? tovra_ecdh_cipher_ctx_cipher(ecdh, payload_key_bytes, node->ephemeral_keypair->key, meta)
        : NULL;
    tovra_kdf_meta_destroy(&meta);
    tovra_ecdh_cipher_ctx_destroy(&ecdh);
    if (!data)
        return NULL;
    // The identifier lets the recipient find this entry, and key_id tells it which of its
    // ephemeral key pairs to use.
    return exchange_take(tovra_byte_buffer_copy(node->chain->node->identifier),
        node->ephemeral_keypair->identifier, data);
}

// Encrypts plain under key and returns the serialised result. A NULL plain is passed on as NULL,
// so the steps in tovra_packet_encode can be chained without a test after each one.
static tovra_byte_buffer *serialised_cipher(
    const tovra_crypto_engine *engine, const tovra_byte_buffer *plain, const tovra_cipher_key *key)
{
    tovra_cipher_result *result = plain ? engine->cipher(plain, NULL, key, NULL) : NULL;
    tovra_byte_buffer *bytes = tovra_cipher_result_serialise(result);
    tovra_cipher_result_destroy(&result);
    return bytes;
}

// Encrypts the payload once for all nodes and returns the packet bytes together with the payload
// key. Nothing is returned in part: a failure for one recipient gives NULL for the whole packet.
tovra_encoded_packet *tovra_packet_encode(const tovra_crypto_ctx *ctx, const tovra_payload *payload,
    tovra_node *const *nodes, uint32_t node_count)
{
    if (!ctx || !payload || !nodes || node_count == 0)
        return NULL;
    // The nodes are validated before key material is generated, and one invalid node stops the
    // packet. Validation may record a status in the node's chain.
    for (uint32_t i = 0; i < node_count; ++i)
        if (!nodes[i] || !tovra_node_validate(nodes[i], &ctx->engine))
            return NULL;
    const tovra_crypto_engine *engine = &ctx->engine;
    tovra_cipher_key *payload_key = engine->random_cipher_key(engine->default_cipher);
    // One fresh exchange key serves the whole packet. Its public half travels in the set as
    // sender_key, and the private half is destroyed at the end.
    tovra_ec_key *exchange_key = engine->ec_random_key(engine->default_curve);
    tovra_byte_buffer *key_bytes = tovra_cipher_key_serialise(payload_key);
    tovra_key_exchange_set *set = NULL;
    if (key_bytes && exchange_key) {
        tovra_ec_key *sender_public = tovra_ec_key_copy(exchange_key);
        // Must happen before the copy goes into the set, which is meant to carry the public part
        // alone.
        tovra_ec_key_drop_private(sender_public);
        set = set_new(sender_public, node_count);
        if (!set)
            tovra_ec_key_destroy(&sender_public);
    }
    for (uint32_t i = 0; set && i < node_count; ++i) {
        set->exchanges[i] = exchange_for_node(ctx, exchange_key, key_bytes, nodes[i]);
        // Clears set, which ends the loop and makes the steps below come out as NULL.
        if (!set->exchanges[i])
            tovra_key_exchange_set_destroy(&set);
    }
    tovra_byte_buffer *header_plain = tovra_key_exchange_set_serialise(set);
    // The receiver derives the same header key from the sender's chain, so it can read the set
    // before it has a payload key.
    tovra_byte_buffer *enc_header = serialised_cipher(engine, header_plain, ctx->packet_header_key);
    tovra_byte_buffer *payload_plain = enc_header ? tovra_payload_serialise(payload) : NULL;
    tovra_byte_buffer *enc_payload = serialised_cipher(engine, payload_plain, payload_key);
    tovra_encoded_packet *encoded = NULL;
    if (enc_payload) {
        Tovra__Proto__Packet message = TOVRA__PROTO__PACKET__INIT;
        message.enc_header = tovra_pb_binary(enc_header);
        message.enc_payload = tovra_pb_binary(enc_payload);
        tovra_byte_buffer *content = tovra_pb_pack(&message.base);
        // The signature covers the packed message with both ciphertexts. tovra_packet_parse
        // accepts SHA-512 alone, so the digest for the default curve has to be that one.
        tovra_ecdsa_result *signature = content ? engine->ec_sign(ctx->chain->node->signing_key,
                                            content, tovra_digest_for_curve(engine->default_curve))
                                                : NULL;
        tovra_packet *packet = tovra_packet_create(ctx->packet_version, content, signature);
        // A NULL content or signature also lands here, because create refuses both.
        if (!packet) {
            tovra_byte_buffer_destroy(&content);
            tovra_ecdsa_result_destroy(&signature);
        }
        tovra_byte_buffer *bytes = tovra_packet_serialise(packet);
        tovra_packet_destroy(&packet);
        encoded = bytes ? malloc(sizeof *encoded) : NULL;
        if (encoded) {
            encoded->payload_key = payload_key;
            encoded->packet_bytes = bytes;
            // The key now belongs to encoded. Clearing the local pointer keeps the cleanup below
            // from destroying it.
            payload_key = NULL;
        } else {
            tovra_byte_buffer_destroy(&bytes);
        }
    }
    // Runs on success and failure alike, so the pointers above are NULL until their step has
    // succeeded. The plaintext payload and the raw key bytes are zeroed.
    tovra_byte_buffer_destroy(&enc_payload);
    tovra_byte_buffer_destroy_zero(&payload_plain);
    tovra_byte_buffer_destroy(&enc_header);
    tovra_byte_buffer_destroy(&header_plain);
    tovra_key_exchange_set_destroy(&set);
    tovra_byte_buffer_destroy_zero(&key_bytes);
    tovra_ec_key_destroy(&exchange_key);
    tovra_cipher_key_destroy(&payload_key);
    return encoded;
}

void tovra_encoded_packet_destroy(tovra_encoded_packet **encoded)
{
    if (!encoded || !*encoded)
        return;
    tovra_cipher_key_destroy(&(*encoded)->payload_key);
    tovra_byte_buffer_destroy(&(*encoded)->packet_bytes);
    free(*encoded);
    *encoded = NULL;
}

// ---- parse with lookup ----

static void lookup_fail(tovra_key_exchange_lookup *lookup, uint32_t error, uint32_t stage)
{
    // Also records success, with TOVRA_PACKET_OK. Stage 0 means the signature step was not
    // reached, 2 that it refused the packet, and 1 that it passed.
    lookup->error = error;
    lookup->stage = stage;
}

// Runs once the signature has been verified. It derives the header key from the sender's chain,
// decrypts the exchange set, looks up this device's entry if asked to, and parses the encrypted
// payload without decrypting it.
static void read_content(
    const tovra_crypto_ctx *ctx, tovra_parsed_packet *parsed, int find_own_exchange)
{
    tovra_key_exchange_lookup *lookup = &parsed->lookup;
    const tovra_byte_buffer *content = parsed->packet->content;
    Tovra__Proto__Packet *message
        = tovra__proto__packet__unpack(NULL, content->length, content->bytes);
    tovra_byte_buffer *header_bytes = message ? tovra_pb_bytes(message->enc_header) : NULL;
    tovra_cipher_result *header = tovra_cipher_result_parse(header_bytes);
    tovra_cipher_key *header_key = header
        ? tovra_packet_header_key(&ctx->engine, parsed->sender_chain, header->cipher)
        : NULL;
    tovra_byte_buffer *plain
        = header_key ? ctx->engine.decipher(header, NULL, header_key, 1) : NULL;
    // An earlier failure leaves plain NULL, which the parser refuses, so one test covers each step
    // from unpacking to decryption.
    lookup->set = tovra_key_exchange_set_parse(&ctx->engine, plain);
    if (!lookup->set) {
        lookup_fail(lookup, TOVRA_PACKET_ERROR_HEADER, 1);
    } else if (find_own_exchange) {
        const tovra_byte_buffer *own_id = ctx->chain->node->identifier;
        // The first exchange with the right identifier wins. It is copied because lookup frees
        // own_exchange and the set separately.
        for (uint32_t i = 0; i < lookup->set->count && !lookup->own_exchange; ++i)
            if (tovra_byte_buffer_compare(lookup->set->exchanges[i]->identifier, own_id, NULL))
                lookup->own_exchange = tovra_key_exchange_copy(lookup->set->exchanges[i]);
        // The set stays in lookup, so the caller can still see the exchanges of a packet that is
        // not addressed to this device.
        if (!lookup->own_exchange)
            lookup_fail(lookup, TOVRA_PACKET_ERROR_NO_EXCHANGE, 1);
    }
    // An OK status implies that a set was read, and hence that message is not NULL. This part also
    // runs without an own-exchange search, where own_exchange stays NULL.
    if (lookup->error == TOVRA_PACKET_OK) {
        tovra_byte_buffer *payload_bytes = tovra_pb_bytes(message->enc_payload);
        lookup->enc_payload = tovra_cipher_result_parse(payload_bytes);
        tovra_byte_buffer_destroy(&payload_bytes);
        if (!lookup->enc_payload)
            lookup_fail(lookup, TOVRA_PACKET_ERROR_HEADER, 1);
    }
    tovra_byte_buffer_destroy(&plain);
    tovra_cipher_key_destroy(&header_key);
    tovra_cipher_result_destroy(&header);
    tovra_byte_buffer_destroy(&header_bytes);
    pb_free(message);
}

// Returns a record that the caller must destroy, even for a refused packet; NULL means that its
// allocation failed. The outcome is in lookup.error and lookup.stage.
tovra_parsed_packet *tovra_packet_parse_with_lookup(const tovra_crypto_ctx *ctx,
    const tovra_byte_buffer *bytes, const tovra_identity_chain *sender_chain, int find_own_exchange)
{
    tovra_parsed_packet *parsed = calloc(1, sizeof *parsed);
    if (!parsed)
        return NULL;
    // Set before the first check, so the early returns below already carry the right error.
    lookup_fail(&parsed->lookup, TOVRA_PACKET_ERROR_ARGUMENTS, 0);
    if (!ctx || !sender_chain || !sender_chain->node || !sender_chain->root)
        return parsed;
    parsed->packet = tovra_packet_parse(bytes);
    // The record keeps its own copy, since decoding needs the chain later and the caller may have
    // freed its own by then.
    parsed->sender_chain = tovra_identity_chain_copy(sender_chain);
    if (!parsed->packet || !parsed->sender_chain)
        return parsed;

    const tovra_ec_key *sender_key = parsed->sender_chain->node->signing_key;
    // The curve is compared before verification, so a key is not used with a signature made for
    // another curve.
    if (parsed->packet->signature->curve.id != sender_key->curve.id) {
        lookup_fail(&parsed->lookup, TOVRA_PACKET_ERROR_ARGUMENTS, 2);
        return parsed;
    }
    // The version byte is outside the signed content; a changed version only changes the KDF.
    if (!ctx->engine.ec_verify(parsed->packet->signature, sender_key, parsed->packet->content)) {
        lookup_fail(&parsed->lookup, TOVRA_PACKET_ERROR_SIGNATURE, 2);
        return parsed;
    }
    // read_content changes this status only on failure, so it has to be OK before the call.
    lookup_fail(&parsed->lookup, TOVRA_PACKET_OK, 1);
    read_content(ctx, parsed, find_own_exchange);
    return parsed;
}

void tovra_parsed_packet_destroy(tovra_parsed_packet **parsed)
{
    if (!parsed || !*parsed)
        return;
    tovra_packet_destroy(&(*parsed)->packet);
    tovra_identity_chain_destroy(&(*parsed)->sender_chain);
    tovra_key_exchange_set_destroy(&(*parsed)->lookup.set);
    tovra_key_exchange_destroy(&(*parsed)->lookup.own_exchange);
    tovra_cipher_result_destroy(&(*parsed)->lookup.enc_payload);
    free(*parsed);
    *parsed = NULL;
}

// ---- decode ----

static tovra_cipher_key *open_exchange(const tovra_crypto_ctx *ctx,
    const tovra_parsed_packet *parsed, const tovra_ephemeral_keypair *own_keypair)
{
    // Must be set: tovra_packet_decode_payload checks it before calling this function.
    const tovra_key_exchange *exchange = parsed->lookup.own_exchange;
    tovra_ec_key *own_key = tovra_ec_key_copy(own_keypair->key);
    // The cipher is taken from the received exchange, so the decoder does not depend on the one
    // exchange_for_node currently picks.
    tovra_ecdh_cipher_ctx *ecdh
        = tovra_ecdh_cipher_ctx_create(&ctx->engine, own_key, exchange->exchange_data->cipher);
    if (!ecdh)
        tovra_ec_key_destroy(&own_key);
    // This device as a recipient node: its message protocol id is its device id.
    tovra_kdf_meta *meta = exchange_kdf(parsed->sender_chain, ctx->device_info->message_protocol_id,
        ctx->chain, parsed->packet->version);
    // Mirrors the encoder: own ephemeral private key against the sender's public exchange key,
    // with the same HKDF meta on both sides.
    tovra_byte_buffer *plain = ecdh && meta ? tovra_ecdh_cipher_ctx_decipher(ecdh,
                                   exchange->exchange_data, parsed->lookup.set->sender_key, meta)
                                            : NULL;
    tovra_cipher_key *payload_key = tovra_cipher_key_parse(plain);
    // plain is the serialised payload key, so it is wiped as soon as it has been parsed.
    tovra_byte_buffer_destroy_zero(&plain);
    tovra_kdf_meta_destroy(&meta);
    tovra_ecdh_cipher_ctx_destroy(&ecdh);
    return payload_key;
}

// own_keypair has to be the pair whose identifier equals own_exchange->key_id, because the sender
// encrypted to that one. The result must be destroyed even when it reports an error, and NULL
// means that its allocation failed.
tovra_decoded_payload *tovra_packet_decode_payload(const tovra_crypto_ctx *ctx,
    const tovra_parsed_packet *parsed, const tovra_ephemeral_keypair *own_keypair)
{
    tovra_decoded_payload *decoded = calloc(1, sizeof *decoded);
    if (!decoded)
        return NULL;
    // Stands until the very end, so each early return reports a payload error.
    decoded->error = TOVRA_PACKET_ERROR_PAYLOAD;
    // Demands a verified packet in which this device's exchange was found. A packet parsed without
    // the search has an OK status but no own_exchange, and stops here.
    if (!ctx || !parsed || !own_keypair || !own_keypair->key
        || parsed->lookup.error != TOVRA_PACKET_OK || parsed->lookup.stage != 1
        || !parsed->lookup.own_exchange)
        return decoded;
    tovra_cipher_key *payload_key = open_exchange(ctx, parsed, own_keypair);
    tovra_byte_buffer *plain = payload_key
        ? ctx->engine.decipher(parsed->lookup.enc_payload, NULL, payload_key, 1)
        : NULL;
    tovra_payload *payload = tovra_payload_parse(plain);
    tovra_byte_buffer_destroy_zero(&plain);
    // A missing key, a failed decryption and a malformed payload all end here, and the caller does
    // not get the payload key.
    if (!payload) {
        tovra_cipher_key_destroy(&payload_key);
        return decoded;
    }
    decoded->error = TOVRA_PACKET_OK;
    // Key and payload pass to decoded together, so a caller that sees TOVRA_PACKET_OK has both.
    decoded->payload_key = payload_key;
    decoded->payload = payload;
    return decoded;
}

void tovra_decoded_payload_destroy(tovra_decoded_payload **decoded)
{
    if (!decoded || !*decoded)
        return;
    tovra_cipher_key_destroy(&(*decoded)->payload_key);
    tovra_payload_destroy(&(*decoded)->payload);
    free(*decoded);
    *decoded = NULL;
}
