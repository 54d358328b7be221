/*
 * Sends one encrypted packet from a sender to three devices and checks who can read it. Encoding
 * encrypts the payload once and adds an exchange per recipient, from which that device recovers
 * the payload key; the sender signs the content. Receiving takes two steps: the parse checks the
 * form and signature and looks for the device's own exchange, then decoding uses that exchange
 * with the private ephemeral key. initTestCase() makes the devices and m_packet, and the other
 * tests only read them or alter copies.
 */
#include "CryptoTestSupport.h"
#include "crypto/tovra.pb-c.h"
#include "crypto/tovra_packet.h"

#include <QtTest>

using Gen = Owned<tovra_crypto_ctx_gen_result, tovra_crypto_ctx_gen_result_destroy>;
using DeviceInfo = Owned<tovra_device_info, tovra_device_info_destroy>;
using Keypair = Owned<tovra_ephemeral_keypair, tovra_ephemeral_keypair_destroy>;
using Node = Owned<tovra_node, tovra_node_destroy>;
using Payload = Owned<tovra_payload, tovra_payload_destroy>;
using Encoded = Owned<tovra_encoded_packet, tovra_encoded_packet_destroy>;
using Parsed = Owned<tovra_parsed_packet, tovra_parsed_packet_destroy>;
using Decoded = Owned<tovra_decoded_payload, tovra_decoded_payload_destroy>;

namespace {
// The same key pair exists twice: complete in keypair, and without its private half inside node.
// Encoding needs only node, decoding needs keypair.
struct Device
{
    Gen gen;
    Keypair keypair; // with private part, kept by the device
    Node node; // what a sender knows of the device
};
}

class tst_Packet : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void eachRecipientDecodes();
    void outsiderHasNoExchange();
    void lookupWithoutOwnExchange();
    void tamperedPackets_data();
    void tamperedPackets();
    void versionByteIsNotSigned();
    void wrongKeyPairFailsToDecode();
    void burnOnReadZeroIsLeftOut();
    void encodeRefusesUnsignedKeyPair();

private:
    // Generates a full device from fresh random keys, so two devices with the same name would
    // still differ. keyId becomes the identifier by which a recipient's exchange can be
    // recognised.
    Device makeDevice(const QByteArray &systemId, uint64_t keyId) const
    {
        Device device;
        DeviceInfo info(tovra_device_info_generate(&m_engine, toBuffer(systemId).get()));
        Buffer rootId(m_engine.random_bytes(32));
        device.gen.reset(tovra_crypto_ctx_generate(&m_engine, info.get(), rootId.get()));
        device.keypair.reset(tovra_crypto_ctx_generate_ephemeral_keypair(device.gen->ctx, keyId));
        // The copy must come before the private half is dropped, or the device would lose the key
        // it decodes with. The node takes over the copy, so no handle frees it.
        tovra_ephemeral_keypair *published = tovra_ephemeral_keypair_copy(device.keypair.get());
        tovra_ephemeral_keypair_make_public(published);
        device.node.reset(tovra_node_create(
            tovra_byte_buffer_copy(device.gen->ctx->device_info->message_protocol_id),
            tovra_identity_chain_copy(device.gen->ctx->chain), published));
        return device;
    }
    // The sender's chain is passed in because the packet's signature is checked against it. With
    // findOwn false the exchange search is left out.
    Parsed parse(const Device &device, const QByteArray &bytes, bool findOwn) const
    {
        return Parsed(tovra_packet_parse_with_lookup(
            device.gen->ctx, toBuffer(bytes).get(), m_sender.gen->ctx->chain, findOwn));
    }
    Payload payload(uint64_t bor) const
    {
        return Payload(tovra_payload_create(3600, bor, tovra_byte_buffer_create("room-7", 6),
            0x1234, tovra_byte_buffer_create("hello, three devices", 20)));
    }

    tovra_crypto_engine m_engine;
    Device m_sender;
    std::vector<Device> m_recipients;
    QByteArray m_packet;
};

// Key ids 100 to 102 keep the recipients apart. The packet is made once and its recipients are
// fixed, so tests that need another payload or recipient list encode their own.
void tst_Packet::initTestCase()
{
    tovra_crypto_engine_default(&m_engine);
    m_sender = makeDevice("sender", 1);
    for (int i = 0; i < 3; ++i)
        m_recipients.push_back(makeDevice("recipient " + QByteArray::number(i), 100 + uint64_t(i)));
    tovra_node *nodes[3]
        = { m_recipients[0].node.get(), m_recipients[1].node.get(), m_recipients[2].node.get() };
    Payload p = payload(30);
    Encoded encoded(tovra_packet_encode(m_sender.gen->ctx, p.get(), nodes, 3));
    QVERIFY(encoded);
    QCOMPARE(encoded->payload_key->cipher.id, 0u);
    m_packet = toBytes(encoded->packet_bytes);
}

void tst_Packet::eachRecipientDecodes()
{
    QCOMPARE(m_packet.at(0), '\4');
    QCOMPARE(m_packet.at(1), '\0');
    // The last 143 bytes are the signature, so the content runs from offset 2, behind the version
    // and curve bytes, up to here. The first signature byte names its digest.
    QCOMPARE(m_packet.at(m_packet.size() - 143), '\x03'); // P-521 with SHA-512
    for (const Device &recipient : m_recipients) {
        Parsed parsed = parse(recipient, m_packet, true);
        // Results come as a pair. Error 0 with stage 1 is success, 1 with 0 means bad form or
        // arguments, 5 with 2 a signature that does not verify, and 2 with 1 that no exchange is
        // meant for this device.
        QCOMPARE(parsed->lookup.error, 0u);
        QCOMPARE(parsed->lookup.stage, 1u);
        QCOMPARE(parsed->lookup.set->count, 3u);
        QVERIFY(parsed->lookup.own_exchange);
        // All three exchanges are visible to every recipient, so this confirms that the search
        // picked the one made for this device's key pair.
        QCOMPARE(parsed->lookup.own_exchange->key_id, recipient.keypair->identifier);
        QCOMPARE(parsed->lookup.own_exchange->exchange_data->cipher.id, 1u); // exchanges use CTR
        Decoded decoded(
            tovra_packet_decode_payload(recipient.gen->ctx, parsed.get(), recipient.keypair.get()));
        QCOMPARE(decoded->error, 0u);
        QCOMPARE(toBytes(decoded->payload->body), QByteArray("hello, three devices"));
        QCOMPARE(toBytes(decoded->payload->metadata.channel_tag), QByteArray("room-7"));
        QCOMPARE(decoded->payload->metadata.ttl, 3600ull);
        QCOMPARE(decoded->payload->metadata.bor, 30ull);
        QCOMPARE(int(decoded->payload->metadata.content_type), 0x1234);
    }
}

// The outsider is a complete, valid device that the sender did not address. It can parse the
// packet, but decoding gives error 4 and hands out neither a payload nor a key.
void tst_Packet::outsiderHasNoExchange()
{
    Device outsider = makeDevice("outsider", 5);
    Parsed parsed = parse(outsider, m_packet, true);
    QCOMPARE(parsed->lookup.error, 2u);
    QCOMPARE(parsed->lookup.stage, 1u);
    Decoded decoded(
        tovra_packet_decode_payload(outsider.gen->ctx, parsed.get(), outsider.keypair.get()));
    QCOMPARE(decoded->error, 4u);
    QVERIFY(!decoded->payload && !decoded->payload_key);
}

// Not asking for the own exchange is no lookup error, but the result cannot be decoded, even by a
// real recipient. Code that wants the payload must ask for the search.
void tst_Packet::lookupWithoutOwnExchange()
{
    const Device &recipient = m_recipients[1];
    Parsed parsed = parse(recipient, m_packet, false);
    QCOMPARE(parsed->lookup.error, 0u);
    QCOMPARE(parsed->lookup.stage, 1u);
    QVERIFY(!parsed->lookup.own_exchange);
    Decoded decoded(
        tovra_packet_decode_payload(recipient.gen->ctx, parsed.get(), recipient.keypair.get()));
    QCOMPARE(decoded->error, 4u);

    // Without a sender chain there is nothing to check the signature against, so the call stops at
    // stage 0.
    Parsed noArguments(
        tovra_packet_parse_with_lookup(recipient.gen->ctx, toBuffer(m_packet).get(), nullptr, 1));
    QCOMPARE(noArguments->lookup.error, 1u);
    QCOMPARE(noArguments->lookup.stage, 0u);
}

void tst_Packet::tamperedPackets_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<uint32_t>("error");
    QTest::addColumn<uint32_t>("stage");
    const QByteArray p = m_packet;
    // Separates signed content from signature. Changes on either side of it give error 5, while
    // changes that break the form are caught earlier with error 1.
    const int contentEnd = p.size() - 143;
    QTest::newRow("first content byte") << flipped(p, 2) << 5u << 2u;
    QTest::newRow("middle content byte") << flipped(p, contentEnd / 2) << 5u << 2u;
    QTest::newRow("last content byte") << flipped(p, contentEnd - 1) << 5u << 2u;
    QTest::newRow("signature byte") << flipped(p, p.size() - 1) << 5u << 2u;
    QTest::newRow("unknown curve byte") << flipped(p, 1, 0x01) << 1u << 0u;
    // Flipping this bit turns version 4 into 6. Version 3 would not do here, since it is still
    // accepted, as versionByteIsNotSigned() shows.
    QTest::newRow("unknown version") << flipped(p, 0, 0x02) << 1u << 0u;
    QTest::newRow("signature form digest") << flipped(p, contentEnd, 0x01) << 1u << 0u;
    // 145 bytes are the 2 leading bytes plus the 143 of the signature, which leaves no content at
    // all.
    QTest::newRow("too short") << p.left(145) << 1u << 0u;
    // The padding of the signature form is not signed: a set bit there is a second form.
    QTest::newRow("signature padding byte") << flipped(p, contentEnd + 2) << 1u << 0u;
}

void tst_Packet::tamperedPackets()
{
    QFETCH(QByteArray, bytes);
    QFETCH(uint32_t, error);
    QFETCH(uint32_t, stage);
    Parsed parsed = parse(m_recipients[0], bytes, true);
    QCOMPARE(parsed->lookup.error, error);
    QCOMPARE(parsed->lookup.stage, stage);
    Decoded decoded(tovra_packet_decode_payload(
        m_recipients[0].gen->ctx, parsed.get(), m_recipients[0].keypair.get()));
    // Checked for every row: a failed lookup must block decoding, even though the device and its
    // key pair are the right ones.
    QCOMPARE(decoded->error, 4u);
}

void tst_Packet::versionByteIsNotSigned()
{
    QByteArray v3 = m_packet;
    // Writing detaches the array from m_packet, so the shared packet stays as it was.
    v3[0] = '\3';
    Parsed parsed = parse(m_recipients[2], v3, true);
    QCOMPARE(parsed->lookup.error, 0u); // signature and header still pass
    Decoded decoded(tovra_packet_decode_payload(
        m_recipients[2].gen->ctx, parsed.get(), m_recipients[2].keypair.get()));
    QCOMPARE(decoded->error, 4u); // the version-3 KDF derives another key
}

// The lookup succeeds, so the key pair given to the decoder is the only thing wrong. First it
// belongs to another recipient, then it is the right pair without its private half.
void tst_Packet::wrongKeyPairFailsToDecode()
{
    const Device &recipient = m_recipients[0];
    Parsed parsed = parse(recipient, m_packet, true);
    Decoded withOther(tovra_packet_decode_payload(
        recipient.gen->ctx, parsed.get(), m_recipients[1].keypair.get()));
    QCOMPARE(withOther->error, 4u);
    Decoded withPublicOnly(tovra_packet_decode_payload(
        recipient.gen->ctx, parsed.get(), recipient.node->ephemeral_keypair));
    QCOMPARE(withPublicOnly->error, 4u);

    // A different sender chain does not verify the signature.
    Parsed wrongSender(tovra_packet_parse_with_lookup(
        recipient.gen->ctx, toBuffer(m_packet).get(), m_recipients[1].gen->ctx->chain, 1));
    QCOMPARE(wrongSender->lookup.error, 5u);
    QCOMPARE(wrongSender->lookup.stage, 2u);
}

// A payload with bor 0 must omit the field on the wire, and the parser must turn the missing field
// back into 0. The second half sends such a payload through a whole packet.
void tst_Packet::burnOnReadZeroIsLeftOut()
{
    Payload p = payload(0);
    Buffer wire(tovra_payload_serialise(p.get()));
    Tovra__Proto__Payload *message
        = tovra__proto__payload__unpack(nullptr, wire->length, wire->bytes);
    QVERIFY(message);
    QVERIFY(!message->metadata->ephemerality_settings->has_bor);
    QVERIFY(message->metadata->has_content_type);
    protobuf_c_message_free_unpacked(&message->base, nullptr);
    Payload back(tovra_payload_parse(wire.get()));
    QCOMPARE(back->metadata.bor, 0ull);

    tovra_node *nodes[1] = { m_recipients[0].node.get() };
    Encoded encoded(tovra_packet_encode(m_sender.gen->ctx, p.get(), nodes, 1));
    Parsed parsed = parse(m_recipients[0], toBytes(encoded->packet_bytes), true);
    Decoded decoded(tovra_packet_decode_payload(
        m_recipients[0].gen->ctx, parsed.get(), m_recipients[0].keypair.get()));
    QCOMPARE(decoded->error, 0u);
    QCOMPARE(decoded->payload->metadata.bor, 0ull);
    // The decoded key equals the one the sender used, so both sides can refer to the payload by
    // the same key.
    QCOMPARE(toBytes(decoded->payload_key->key), toBytes(encoded->payload_key->key));
}

void tst_Packet::encodeRefusesUnsignedKeyPair()
{
    Device stranger = makeDevice("stranger", 9);
    Node forged(tovra_node_copy(m_recipients[0].node.get()));
    // A key pair signed by another identity than the node's own.
    tovra_ephemeral_keypair *foreign
        = tovra_ephemeral_keypair_copy(stranger.node->ephemeral_keypair);
    // The 0 hands the copied pair over to the node. The node's chain stays genuine, so the pair's
    // signature is the only thing that does not fit.
    QVERIFY(tovra_node_replace_ephemeral_keypair(forged.get(), foreign, 0));
    // The bad node comes second, so checking just the first would not be enough. One bad recipient
    // makes the whole call fail, and the good one gets no packet either.
    tovra_node *nodes[2] = { m_recipients[1].node.get(), forged.get() };
    Payload p = payload(0);
    QVERIFY(!Encoded(tovra_packet_encode(m_sender.gen->ctx, p.get(), nodes, 2)));
    // The array is still filled, but a count of 0 means no recipients, and that is refused too.
    QVERIFY(!Encoded(tovra_packet_encode(m_sender.gen->ctx, p.get(), nodes, 0)));
}

QTEST_GUILESS_MAIN(tst_Packet)
#include "tst_Packet.moc"
