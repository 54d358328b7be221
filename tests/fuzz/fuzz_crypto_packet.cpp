// Arbitrary bytes as an end-to-end packet and its parts, read the way a recipient reads them:
// the packet frame, the packet with its signature check and key exchange lookup (and the payload
// when that lookup finds the recipient), the key exchange set, the payload, and the identity
// records a packet names. Whatever reads must write again, and the written form must read back.

#include "FuzzSupport.h"
#include "crypto/tovra_crypto_ctx.h"
#include "crypto/tovra_identity.h"
#include "crypto/tovra_packet.h"

namespace {

// One side of the exchange. makeDevice fills it once and both devices stay in use for every input,
// so nothing that runs per input may change or free what they point to.
struct Device
{
    tovra_crypto_ctx_gen_result *gen = nullptr;
    tovra_ephemeral_keypair *keypair = nullptr; // with its private part
    tovra_node *node = nullptr; // what a sender knows of the device
};

// Passed by address to the generators and to most readers below, so it has to be filled before
// makeDevice runs.
tovra_crypto_engine g_engine;
Device g_sender;
Device g_recipient;

// The length leaves out the terminating NUL: "room-7" gives 6 bytes.
tovra_byte_buffer *bufferOf(const char *text)
{
    return tovra_byte_buffer_create(text, uint32_t(std::string(text).size()));
}

Device makeDevice(const char *systemId, uint64_t keyId)
{
    Device device;
    tovra_byte_buffer *system = bufferOf(systemId);
    tovra_device_info *info = tovra_device_info_generate(&g_engine, system);
    tovra_byte_buffer *rootId = g_engine.random_bytes(32);
    device.gen = tovra_crypto_ctx_generate(&g_engine, info, rootId);
    if (!device.gen)
        tovrafuzz::broken("no crypto context");
    device.keypair = tovra_crypto_ctx_generate_ephemeral_keypair(device.gen->ctx, keyId);
    // Work on a copy, because making a key pair public changes the record it is given. The
    // original must keep its private part, which the recipient needs to decode a payload.
    tovra_ephemeral_keypair *published = tovra_ephemeral_keypair_copy(device.keypair);
    tovra_ephemeral_keypair_make_public(published);
    // The protocol id and chain are copied so that the context keeps its own, while the published
    // key pair is handed over and not destroyed below.
    device.node = tovra_node_create(
        tovra_byte_buffer_copy(device.gen->ctx->device_info->message_protocol_id),
        tovra_identity_chain_copy(device.gen->ctx->chain), published);
    tovra_byte_buffer_destroy(&rootId);
    tovra_device_info_destroy(&info);
    tovra_byte_buffer_destroy(&system);
    return device;
}

// Takes over the buffer and destroys it, written or not, so callers can pass a serialiser's result
// directly. A null buffer just leaves that seed out.
void seed(const std::string &dir, const char *name, tovra_byte_buffer *bytes)
{
    if (bytes)
        tovrafuzz::writeSeed(dir, name, bytes->bytes, bytes->length);
    tovra_byte_buffer_destroy(&bytes);
}

void writeSeeds(const std::string &dir)
{
    tovra_payload *payload
        = tovra_payload_create(3600, 30, bufferOf("room-7"), 0x1234, bufferOf("hello, fuzzer"));
    tovra_node *nodes[1] = { g_recipient.node };
    tovra_encoded_packet *encoded = tovra_packet_encode(g_sender.gen->ctx, payload, nodes, 1);
    if (!encoded)
        tovrafuzz::broken("no packet to seed with");
    // seed destroys what it gets, and the encoded packet still owns these bytes: the next call
    // parses them and tovra_encoded_packet_destroy releases them.
    seed(dir, "packet", tovra_byte_buffer_copy(encoded->packet_bytes));
    tovra_parsed_packet *parsed = tovra_packet_parse_with_lookup(
        g_recipient.gen->ctx, encoded->packet_bytes, g_sender.gen->ctx->chain, 1);
    // The parts are seeded only where the lookup produced them; a missing one costs a seed, not
    // the run.
    if (parsed && parsed->lookup.set)
        seed(dir, "exchange-set", tovra_key_exchange_set_serialise(parsed->lookup.set));
    if (parsed && parsed->packet)
        seed(dir, "packet-content", tovra_byte_buffer_copy(parsed->packet->content));
    seed(dir, "payload", tovra_payload_serialise(payload));
    seed(dir, "chain", tovra_identity_chain_serialise(g_sender.gen->ctx->chain));
    seed(dir, "node", tovra_node_serialise(g_recipient.node));
    seed(dir, "keypair", tovra_ephemeral_keypair_serialise(g_recipient.keypair));
    tovra_parsed_packet_destroy(&parsed);
    tovra_encoded_packet_destroy(&encoded);
    tovra_payload_destroy(&payload);
}

// parse(write(x)) must give x again, byte for byte once written.
template <typename T>
void rewrite(T *record, tovra_byte_buffer *(*write)(const T *),
    T *(*read)(const tovra_byte_buffer *), void (*destroy)(T **))
{
    // Null means the reader turned the bytes down, which is a fine outcome for arbitrary input.
    // Only an accepted record is held to the round trip.
    if (!record)
        return;
    tovra_byte_buffer *once = write(record);
    if (!once)
        tovrafuzz::broken("a record that was read cannot be written");
    T *again = read(once);
    // A failed second read leaves twice null, so one check covers both a refusal and a difference.
    // The comparison is with the first written form and not with the input, so a reader may accept
    // a layout that the writer would not produce.
    tovra_byte_buffer *twice = again ? write(again) : nullptr;
    if (!twice || !tovra_byte_buffer_compare(once, twice, nullptr))
        tovrafuzz::broken("a written record does not read back the same");
    tovra_byte_buffer_destroy(&twice);
    destroy(&again);
    tovra_byte_buffer_destroy(&once);
    // The record belongs to this function, which is why the callers pass the parse result straight
    // in.
    destroy(&record);
}

// Binds the engine, giving the one-argument signature that rewrite expects. The packet and payload
// parsers have that shape already and are passed as they are.
tovra_key_exchange_set *readSet(const tovra_byte_buffer *bytes)
{
    return tovra_key_exchange_set_parse(&g_engine, bytes);
}
tovra_identity_chain *readChain(const tovra_byte_buffer *bytes)
{
    return tovra_identity_chain_parse(&g_engine, bytes);
}
tovra_node *readNode(const tovra_byte_buffer *bytes)
{
    return tovra_node_parse(&g_engine, bytes);
}
tovra_ephemeral_keypair *readKeypair(const tovra_byte_buffer *bytes)
{
    return tovra_ephemeral_keypair_parse(&g_engine, bytes);
}

} // namespace

// The order matters: the engine first, then the devices generated with it, then the seeds, which
// need both devices.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    tovra_crypto_engine_default(&g_engine);
    g_sender = makeDevice("fuzz sender", 1);
    g_recipient = makeDevice("fuzz recipient", 100);
    const std::string dir = tovrafuzz::seedDir();
    if (!dir.empty())
        writeSeeds(dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Exactly 65536 bytes are still read and 65537 are not, which also keeps the cast to uint32_t
    // exact.
    if (size == 0 || size > 64 * 1024)
        return 0;
    tovra_byte_buffer *bytes = tovra_byte_buffer_create(data, uint32_t(size));
    if (!bytes)
        return 0;

    rewrite(tovra_packet_parse(bytes), tovra_packet_serialise, tovra_packet_parse,
        tovra_packet_destroy);
    rewrite(tovra_payload_parse(bytes), tovra_payload_serialise, tovra_payload_parse,
        tovra_payload_destroy);
    rewrite(
        readSet(bytes), tovra_key_exchange_set_serialise, readSet, tovra_key_exchange_set_destroy);
    rewrite(
        readChain(bytes), tovra_identity_chain_serialise, readChain, tovra_identity_chain_destroy);
    rewrite(readNode(bytes), tovra_node_serialise, readNode, tovra_node_destroy);
    rewrite(readKeypair(bytes), tovra_ephemeral_keypair_serialise, readKeypair,
        tovra_ephemeral_keypair_destroy);

    tovra_parsed_packet *parsed
        = tovra_packet_parse_with_lookup(g_recipient.gen->ctx, bytes, g_sender.gen->ctx->chain, 1);
    // Bad bytes are reported through lookup.error in a record that exists all the same, so a null
    // record counts as a failure even for garbage.
    if (!parsed)
        tovrafuzz::broken("no lookup record");
    // Only a packet that found this recipient's key gets here. The decoded result is not checked:
    // a payload that fails to decode is no failure.
    if (parsed->lookup.error == TOVRA_PACKET_OK) {
        tovra_decoded_payload *decoded
            = tovra_packet_decode_payload(g_recipient.gen->ctx, parsed, g_recipient.keypair);
        tovra_decoded_payload_destroy(&decoded);
    }
    tovra_parsed_packet_destroy(&parsed);
    tovra_byte_buffer_destroy(&bytes);
    return 0;
}
