#pragma once
// Library-internal bridge between the records and their protobuf-c messages.

#include "crypto/tovra.pb-c.h"
#include "crypto/tovra_identity.h"

tovra_byte_buffer *tovra_pb_pack(const ProtobufCMessage *message);
tovra_byte_buffer *tovra_pb_bytes(ProtobufCBinaryData data); // NULL for empty data
ProtobufCBinaryData tovra_pb_binary(const tovra_byte_buffer *buffer);

// Fills *message; buffers it points into are returned through *owned[0..1] (free after packing).
int tovra_identity_to_protobuf(const tovra_identity *identity, Tovra__Proto__Identity *message,
    tovra_byte_buffer **owned_signature);
tovra_identity *tovra_identity_from_protobuf(
    const tovra_crypto_engine *engine, const Tovra__Proto__Identity *message);
tovra_identity_chain *tovra_identity_chain_from_protobuf(
    const tovra_crypto_engine *engine, const Tovra__Proto__IdentityChain *message);
