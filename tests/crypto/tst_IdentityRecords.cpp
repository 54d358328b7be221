/*
 * Checks the C records behind a device's identity: device info, root and storage keys, identities
 * joined in a chain, signed ephemeral key pairs, and nodes that hold a chain and a key pair. The
 * usual pattern is to build a record, serialise it, parse it back and compare, then damage one
 * thing and expect a refusal. Signatures run downwards: the root signs the node identity, which
 * signs the key pair, and node validation needs both links. initTestCase() must run first, because
 * the slots share its engine and root keys. Owned handles free the records, and release() marks
 * where a callee takes one over.
 */
#include "CryptoTestSupport.h"
#include "crypto/tovra.pb-c.h"
#include "crypto/tovra_identity.h"

#include <QtTest>

using CipherKey = Owned<tovra_cipher_key, tovra_cipher_key_destroy>;
using CipherResult = Owned<tovra_cipher_result, tovra_cipher_result_destroy>;
using EcKey = Owned<tovra_ec_key, tovra_ec_key_destroy>;
using DeviceInfo = Owned<tovra_device_info, tovra_device_info_destroy>;
using RootKeys = Owned<tovra_root_keys, tovra_root_keys_destroy>;
using StorageKeys = Owned<tovra_storage_keys, tovra_storage_keys_destroy>;
using Identity = Owned<tovra_identity, tovra_identity_destroy>;
using Chain = Owned<tovra_identity_chain, tovra_identity_chain_destroy>;
using Keypair = Owned<tovra_ephemeral_keypair, tovra_ephemeral_keypair_destroy>;
using Node = Owned<tovra_node, tovra_node_destroy>;

// Frees an unpacked message tree when the scope ends, also when a failed QVERIFY returns early.
// The null allocator has to match the null given to the unpack call, since memory must go back to
// the allocator it came from. The implicit copy would free the same message twice, so build it in
// place with braces.
template <typename T> struct Unpacked
{
    // Null when unpacking failed; the destructor then has nothing to free.
    T *message;
    ~Unpacked()
    {
        if (message)
            protobuf_c_message_free_unpacked(&message->base, nullptr);
    }
};

class tst_IdentityRecords : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void deviceInfo();
    void rootKeysWireForm();
    void rootKeysParseRefusals_data();
    void rootKeysParseRefusals();
    void rootKeysSealAndOpen();
    void storageKeysPerDevice();
    void storageKeysWireForm();
    void identityIdentifierLength();
    void chainValidation();
    void chainWireForm();
    void ephemeralKeypair();
    void nodeValidation();
    void nodeWireForm();

private:
    // The new identity takes over the signing key, which is why a caller's key is copied first
    // while a fresh random one is handed in directly. The identifier has to be 32 bytes, as
    // identityIdentifierLength() shows.
    Identity rootIdentity(tovra_ec_key *key = nullptr) const
    {
        tovra_ec_key *signing
            = key ? tovra_ec_key_copy(key) : m_engine.ec_random_key(m_engine.default_curve);
        return Identity(tovra_identity_create(
            TOVRA_IDENTITY_ROOT, m_engine.random_bytes(32), signing, nullptr));
    }
    // Returns a chain whose node identity is signed by its root, not yet validated. The node has
    // to be generated while the handle still holds the root, because release() empties it.
    // Afterwards the chain owns both identities.
    Chain newChain() const
    {
        Identity root = rootIdentity();
        Identity node(tovra_identity_generate_node(&m_engine, root.get()));
        return Chain(tovra_identity_chain_create(root.release(), node.release()));
    }
    // Packs a RootKeys message by hand, so that a test can produce wire forms the serialiser would
    // not write. A null QByteArray leaves its field out, whereas an empty but non-null one would
    // be written as a present field of length 0.
    QByteArray packRootKeys(uint32_t version, const QByteArray &node, const QByteArray &remote,
        const QByteArray &signature) const
    {
        Tovra__Proto__RootKeys message = TOVRA__PROTO__ROOT_KEYS__INIT;
        message.version = version;
        // The field only borrows the bytes, so the arrays must live until the pack call below.
        // Packing reads through the pointer and does not write, which is what makes the const_cast
        // acceptable. The message must not go to free_unpacked, as it owns none of this memory.
        auto set
            = [](protobuf_c_boolean &has, ProtobufCBinaryData &field, const QByteArray &bytes) {
                  has = !bytes.isNull();
                  field.len = size_t(bytes.size());
                  field.data = reinterpret_cast<uint8_t *>(const_cast<char *>(bytes.constData()));
              };
        set(message.has_node_storage_root, message.node_storage_root, node);
        set(message.has_remote_storage_root, message.remote_storage_root, remote);
        set(message.has_node_signature_root, message.node_signature_root, signature);
        // The pack call has no length argument, so the buffer must already have the full packed
        // size.
        QByteArray out(int(protobuf_c_message_get_packed_size(&message.base)), '\0');
        protobuf_c_message_pack(&message.base, reinterpret_cast<uint8_t *>(out.data()));
        return out;
    }

    // Filled in by initTestCase(); its function pointers are not usable before that.
    tovra_crypto_engine m_engine;
    // One set of root keys for the whole run. The tests only read it, so their order does not
    // matter to it.
    RootKeys m_rootKeys;
};

// Qt Test runs this slot before the other tests and their _data functions, so data rows may
// already read m_rootKeys. If the check fails, the remaining tests are not run. The engine comes
// first because key generation calls through it.
void tst_IdentityRecords::initTestCase()
{
    tovra_crypto_engine_default(&m_engine);
    m_rootKeys.reset(tovra_root_keys_generate(&m_engine));
    QVERIFY(m_rootKeys);
}

// Recomputes the derived fields with Qt's own hashes, so the C code is compared with an
// independent result and not with itself.
void tst_IdentityRecords::deviceInfo()
{
    const QByteArray systemId("machine-1234"), salt(64, 's');
    DeviceInfo info(
        tovra_device_info_derive(&m_engine, toBuffer(salt).get(), toBuffer(systemId).get()));
    QVERIFY(info);
    // SHA-512 over system id followed by salt gives 64 bytes: bytes 0 to 31 become
    // message_protocol_id and bytes 32 to 63 server_communication_id. Swapping the two inputs
    // would change both ids.
    const QByteArray h = QCryptographicHash::hash(systemId + salt, QCryptographicHash::Sha512);
    QCOMPARE(
        toBytes(info->system_hash), QCryptographicHash::hash(systemId, QCryptographicHash::Sha256));
    QCOMPARE(toBytes(info->message_protocol_id), h.left(32));
    QCOMPARE(toBytes(info->server_communication_id), h.mid(32));
    QCOMPARE(toBytes(info->salt), salt);

    DeviceInfo generated(tovra_device_info_generate(&m_engine, toBuffer(systemId).get()));
    QCOMPARE(generated->salt->length, 64u);
    // The system hash leaves out the salt, so it is equal for both records although generate drew
    // a new salt. The protocol id below does depend on the salt and must differ.
    QCOMPARE(toBytes(generated->system_hash), toBytes(info->system_hash));
    QVERIFY(toBytes(generated->message_protocol_id) != toBytes(info->message_protocol_id));
    DeviceInfo copy(tovra_device_info_copy(generated.get()));
    QCOMPARE(toBytes(copy->server_communication_id), toBytes(generated->server_communication_id));
}

void tst_IdentityRecords::rootKeysWireForm()
{
    Buffer wire(tovra_root_keys_serialise(m_rootKeys.get()));
    QVERIFY(wire);
    Unpacked<Tovra__Proto__RootKeys> message { tovra__proto__root_keys__unpack(
        nullptr, wire->length, wire->bytes) };
    QVERIFY(message.message);
    QCOMPARE(message.message->version, 1u);
    QVERIFY(message.message->has_node_storage_root && message.message->has_remote_storage_root
        && message.message->has_node_signature_root);
    // One byte of cipher id, here 0, followed by the 32-byte key.
    QCOMPARE(int(message.message->node_storage_root.len), 33);
    QCOMPARE(int(message.message->node_storage_root.data[0]), 0);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(message.message->node_signature_root.data),
                 int(message.message->node_signature_root.len)),
        toBytes(m_rootKeys->signing_key->private_data));

    // The message carries only the private_data of the signing key, so the parser has to obtain
    // the public half from that same field. Comparing public_data checks this.
    RootKeys parsed(tovra_root_keys_parse(&m_engine, wire.get()));
    QVERIFY(parsed);
    QCOMPARE(
        toBytes(parsed->signing_key->public_data), toBytes(m_rootKeys->signing_key->public_data));
    QCOMPARE(toBytes(parsed->node_storage_root->key), toBytes(m_rootKeys->node_storage_root->key));
    QCOMPARE(
        toBytes(parsed->remote_storage_root->key), toBytes(m_rootKeys->remote_storage_root->key));
}

// Each row changes one thing in an otherwise valid message, so a refusal can be traced to that
// change. The node and remote fields hold serialised cipher keys, the last one the signing key's
// private bytes.
void tst_IdentityRecords::rootKeysParseRefusals_data()
{
    QTest::addColumn<QByteArray>("wire");
    const QByteArray node
        = toBytes(Buffer(tovra_cipher_key_serialise(m_rootKeys->node_storage_root)).get());
    const QByteArray remote
        = toBytes(Buffer(tovra_cipher_key_serialise(m_rootKeys->remote_storage_root)).get());
    const QByteArray der = toBytes(m_rootKeys->signing_key->private_data);
    QTest::newRow("version 2") << packRootKeys(2, node, remote, der);
    QTest::newRow("no signature root") << packRootKeys(1, node, remote, QByteArray());
    QTest::newRow("bad signature root") << packRootKeys(1, node, remote, der.left(20));
    QTest::newRow("no node root") << packRootKeys(1, QByteArray(), remote, der);
    // Only the leading cipher id byte is replaced by 7. The length stays 33, so the refusal comes
    // from the id and not from a size check.
    QTest::newRow("bad remote root")
        << packRootKeys(1, node, QByteArray(1, '\7') + remote.mid(1), der);
    // Every 0xff byte has the varint continuation bit set, so the first field tag never ends and
    // unpacking fails. The explicit length keeps the array at exactly these three bytes.
    QTest::newRow("not protobuf") << QByteArray("\xff\xff\xff", 3);
}

void tst_IdentityRecords::rootKeysParseRefusals()
{
    QFETCH(QByteArray, wire);
    QVERIFY(!RootKeys(tovra_root_keys_parse(&m_engine, toBuffer(wire).get())));
}

void tst_IdentityRecords::rootKeysSealAndOpen()
{
    CipherKey key(m_engine.random_cipher_key(m_engine.default_cipher));
    CipherResult sealed(tovra_root_keys_seal(m_rootKeys.get(), &m_engine, key.get()));
    Buffer bytes(tovra_cipher_result_serialise(sealed.get()));
    RootKeys opened(tovra_root_keys_open(&m_engine, bytes.get(), key.get()));
    QVERIFY(opened);
    QCOMPARE(
        toBytes(opened->signing_key->private_data), toBytes(m_rootKeys->signing_key->private_data));

    // A changed byte and a wrong key must both end in null. Returning a record built from garbled
    // plaintext would give the caller unusable root keys without any sign of failure.
    QVERIFY(!RootKeys(tovra_root_keys_open(
        &m_engine, toBuffer(flipped(toBytes(bytes.get()), 40)).get(), key.get())));
    CipherKey other(m_engine.random_cipher_key(m_engine.default_cipher));
    QVERIFY(!RootKeys(tovra_root_keys_open(&m_engine, bytes.get(), other.get())));
}

// Root keys are common to a user's devices, while storage keys are derived per device. Local
// storage keys must differ between A and B; the remote storage key is the root's own key
// unchanged, so both devices can read the same remote data.
void tst_IdentityRecords::storageKeysPerDevice()
{
    DeviceInfo a(tovra_device_info_generate(&m_engine, toBuffer("device A").get()));
    DeviceInfo b(tovra_device_info_generate(&m_engine, toBuffer("device B").get()));
    StorageKeys ka(tovra_root_keys_to_storage_keys(m_rootKeys.get(), &m_engine, a.get()));
    StorageKeys kb(tovra_root_keys_to_storage_keys(m_rootKeys.get(), &m_engine, b.get()));
    QVERIFY(ka && kb);
    QVERIFY(toBytes(ka->local_storage->key) != toBytes(kb->local_storage->key));
    QCOMPARE(toBytes(ka->remote_storage->key), toBytes(kb->remote_storage->key));
    QCOMPARE(toBytes(ka->remote_storage->key), toBytes(m_rootKeys->remote_storage_root->key));
    // The local key is SHA-256 over the node storage root followed by the system hash. As that
    // hash depends on the system id alone, new device info with another salt but the same id still
    // leads to the same local key, and existing local data stays readable.
    QCOMPARE(toBytes(ka->local_storage->key),
        QCryptographicHash::hash(
            toBytes(m_rootKeys->node_storage_root->key) + toBytes(a->system_hash),
            QCryptographicHash::Sha256));
}

void tst_IdentityRecords::storageKeysWireForm()
{
    DeviceInfo a(tovra_device_info_generate(&m_engine, toBuffer("device A").get()));
    StorageKeys keys(tovra_root_keys_to_storage_keys(m_rootKeys.get(), &m_engine, a.get()));
    Buffer wire(tovra_storage_keys_serialise(keys.get()));
    StorageKeys parsed(tovra_storage_keys_parse(wire.get()));
    QVERIFY(parsed);
    QCOMPARE(toBytes(parsed->local_storage->key), toBytes(keys->local_storage->key));

    // Built by hand because the serialiser writes neither another version nor half a record. Both
    // fields borrow the bytes of one serialised key, so the buffer has to outlive both pack calls.
    Tovra__Proto__StorageKeys message = TOVRA__PROTO__STORAGE_KEYS__INIT;
    message.version = 2;
    Buffer local(tovra_cipher_key_serialise(keys->local_storage));
    message.has_local_storage = message.has_remote_storage = 1;
    message.local_storage = { local->length, local->bytes };
    message.remote_storage = { local->length, local->bytes };
    QByteArray out(int(protobuf_c_message_get_packed_size(&message.base)), '\0');
    protobuf_c_message_pack(&message.base, reinterpret_cast<uint8_t *>(out.data()));
    QVERIFY(!StorageKeys(tovra_storage_keys_parse(toBuffer(out).get())));
    // Back to the accepted version, so that the missing remote key is now the only reason to
    // refuse. The packed form is shorter than before and the array must shrink with it, or stale
    // bytes would trail the message.
    message.version = 1;
    message.has_remote_storage = 0;
    out.resize(int(protobuf_c_message_get_packed_size(&message.base)));
    protobuf_c_message_pack(&message.base, reinterpret_cast<uint8_t *>(out.data()));
    QVERIFY(!StorageKeys(tovra_storage_keys_parse(toBuffer(out).get())));
}

// Identifiers must be exactly 32 bytes, so the loop tries one byte less and one more. The handles
// keep ownership through get() here, since they still have to free what a refused create leaves
// with them.
void tst_IdentityRecords::identityIdentifierLength()
{
    for (int length : { 31, 33 }) {
        EcKey key(m_engine.ec_random_key(m_engine.default_curve));
        Buffer identifier = toBuffer(QByteArray(length, 'i'));
        QVERIFY(!Identity(
            tovra_identity_create(TOVRA_IDENTITY_ROOT, identifier.get(), key.get(), nullptr)));
    }
    EcKey key(m_engine.ec_random_key(m_engine.default_curve));
    Buffer identifier(tovra_byte_buffer_create_zeroed(32)); // not taken when create refuses
    QVERIFY(
        !Identity(tovra_identity_create(TOVRA_IDENTITY_ROOT, identifier.get(), nullptr, nullptr)));
    // On success the identity owns identifier and key. That is why the key is released and the
    // identifier is a fresh buffer without a handle; keeping either in a handle would free it
    // twice.
    Identity ok(tovra_identity_create(
        TOVRA_IDENTITY_ROOT, tovra_byte_buffer_create_zeroed(32), key.release(), nullptr));
    QVERIFY(ok);
    // There is no root to sign with, so generation returns null.
    QVERIFY(!Identity(tovra_identity_generate_node(&m_engine, nullptr)));
}

void tst_IdentityRecords::chainValidation()
{
    Chain chain = newChain();
    QVERIFY(chain);
    QCOMPARE(chain->status, uint32_t(TOVRA_CHAIN_UNCHECKED));
    QCOMPARE(chain->node->type, uint32_t(TOVRA_IDENTITY_NODE));
    QVERIFY(tovra_identity_chain_validate(chain.get(), &m_engine));
    // A node identity generated from a node identity is refused.
    QVERIFY(!Identity(tovra_identity_generate_node(&m_engine, chain->node)));

    // Node key signed by another root.
    Identity strangerRoot = rootIdentity();
    Identity strangerNode(tovra_identity_generate_node(&m_engine, strangerRoot.get()));
    // Both identities are well formed and the node carries a real signature, only from the wrong
    // root. The root is copied because the new chain takes over its members while the first chain
    // still owns its own.
    Chain forged(
        tovra_identity_chain_create(tovra_identity_copy(chain->root), strangerNode.release()));
    QVERIFY(!tovra_identity_chain_validate(forged.get(), &m_engine));
}

void tst_IdentityRecords::chainWireForm()
{
    Chain chain = newChain();
    // A root identity that happens to hold a signature is still written without one.
    chain->root->signature = tovra_ecdsa_result_copy(chain->node->signature);
    Buffer wire(tovra_identity_chain_serialise(chain.get()));
    QVERIFY(wire);
    Unpacked<Tovra__Proto__IdentityChain> message { tovra__proto__identity_chain__unpack(
        nullptr, wire->length, wire->bytes) };
    QVERIFY(message.message && message.message->root && message.message->node);
    QVERIFY(!message.message->root->has_signature);
    QVERIFY(message.message->node->has_signature);
    QCOMPARE(int(message.message->node->signature.len), 143);
    QCOMPARE(int(message.message->node->sig_key.len), 134);
    QCOMPARE(int(message.message->node->type), 1);
    // The root's type is 0, so checking the value alone could not tell a written field from an
    // absent one. The presence flag shows that it was really written.
    QVERIFY(message.message->root->has_type);
    QCOMPARE(int(message.message->root->type), 0);

    Chain parsed(tovra_identity_chain_parse(&m_engine, wire.get()));
    QVERIFY(parsed);
    // A parsed chain starts at status 0, and checking its signature is a separate step. Code that
    // receives a chain has to call validate itself.
    QCOMPARE(parsed->status, 0u);
    QVERIFY(!parsed->root->signature);
    QCOMPARE(toBytes(parsed->node->identifier), toBytes(chain->node->identifier));
    QVERIFY(tovra_identity_chain_validate(parsed.get(), &m_engine));

    // Without the node identity the chain does not parse.
    Tovra__Proto__IdentityChain half = TOVRA__PROTO__IDENTITY_CHAIN__INIT;
    // Borrows the root from the unpacked message, which stays its owner. For that reason half is
    // only packed and never freed as an unpacked message.
    half.root = message.message->root;
    QByteArray out(int(protobuf_c_message_get_packed_size(&half.base)), '\0');
    protobuf_c_message_pack(&half.base, reinterpret_cast<uint8_t *>(out.data()));
    QVERIFY(!Chain(tovra_identity_chain_parse(&m_engine, toBuffer(out).get())));
}

void tst_IdentityRecords::ephemeralKeypair()
{
    Chain chain = newChain();
    // The identifier uses all 64 bits. If any step cut it to 32 bits, it would come back as
    // 0x55667788 and the comparison after parsing would fail.
    Keypair keypair(
        tovra_ephemeral_keypair_generate(&m_engine, 0x1122334455667788ull, chain->node));
    QVERIFY(keypair);
    QVERIFY(tovra_ephemeral_keypair_verify(keypair.get(), &m_engine, chain->node));
    // The node identity signs key pairs, so the root's key must not verify one, although both
    // belong to the same chain.
    QVERIFY(!tovra_ephemeral_keypair_verify(keypair.get(), &m_engine, chain->root));

    // Drops the private key before the pair is sent. The signature has to remain valid without it,
    // which the verification after parsing confirms.
    tovra_ephemeral_keypair_make_public(keypair.get());
    QVERIFY(!keypair->key->private_data);
    Buffer wire(tovra_ephemeral_keypair_serialise(keypair.get()));
    Keypair parsed(tovra_ephemeral_keypair_parse(&m_engine, wire.get()));
    QVERIFY(parsed);
    QCOMPARE(parsed->identifier, 0x1122334455667788ull);
    QVERIFY(tovra_ephemeral_keypair_verify(parsed.get(), &m_engine, chain->node));
}

// Validation needs a valid chain and a key pair signed by the chain's node identity. The test
// takes away one condition at a time: first no pair, then a pair with the wrong signer, then a
// broken chain with a matching pair.
void tst_IdentityRecords::nodeValidation()
{
    Chain chain = newChain();
    Keypair keypair(tovra_ephemeral_keypair_generate(&m_engine, 7, chain->node));
    Node node(tovra_node_create(
        tovra_byte_buffer_create("dev", 3), tovra_identity_chain_copy(chain.get()), nullptr));
    QVERIFY(node);
    QVERIFY(!tovra_node_validate(node.get(), &m_engine)); // no key pair yet
    // The chain's result is stored even though the node as a whole was refused, so a missing key
    // pair does not spoil the chain.
    QCOMPARE(node->chain->status, uint32_t(TOVRA_CHAIN_VALID));
    // With 1 as last argument the node makes its own copy and the handle keeps the pair; with 0,
    // as used further down, the node takes over the released pointer.
    QVERIFY(tovra_node_replace_ephemeral_keypair(node.get(), keypair.get(), 1));
    QVERIFY(tovra_node_validate(node.get(), &m_engine));

    // A key pair signed by the root, not by the node identity, does not validate.
    Keypair wrongSigner(tovra_ephemeral_keypair_generate(&m_engine, 8, chain->root));
    QVERIFY(tovra_node_replace_ephemeral_keypair(node.get(), wrongSigner.release(), 0));
    QVERIFY(!tovra_node_validate(node.get(), &m_engine));

    // A forged chain is marked invalid once, and stays so.
    Identity strangerRoot = rootIdentity();
    Identity strangerNode(tovra_identity_generate_node(&m_engine, strangerRoot.get()));
    // Signed by the stranger node itself, so the pair matches its node identity and the chain
    // alone is at fault. It has to be made before strangerNode is released into the chain.
    Keypair strangerPair(tovra_ephemeral_keypair_generate(&m_engine, 9, strangerNode.get()));
    Node forged(tovra_node_create(tovra_byte_buffer_create("dev", 3),
        tovra_identity_chain_create(tovra_identity_copy(chain->root), strangerNode.release()),
        strangerPair.release()));
    QVERIFY(!tovra_node_validate(forged.get(), &m_engine));
    QCOMPARE(forged->chain->status, uint32_t(TOVRA_CHAIN_INVALID));
    QVERIFY(!tovra_node_validate(forged.get(), &m_engine));
}

void tst_IdentityRecords::nodeWireForm()
{
    Chain chain = newChain();
    Keypair keypair(tovra_ephemeral_keypair_generate(&m_engine, 42, chain->node));
    tovra_ephemeral_keypair_make_public(keypair.get());
    Node node(tovra_node_create(
        tovra_byte_buffer_create("device-id", 9), chain.release(), keypair.release()));
    Buffer wire(tovra_node_serialise(node.get()));
    Node parsed(tovra_node_parse(&m_engine, wire.get()));
    QVERIFY(parsed);
    QCOMPARE(toBytes(parsed->device_id), QByteArray("device-id"));
    QCOMPARE(parsed->ephemeral_keypair->identifier, 42ull);
    QVERIFY(tovra_node_validate(parsed.get(), &m_engine));

    // A null pair removes the current one. A node without a key pair must still serialise, parse
    // and copy, although it would not validate, whereas a chain without its node identity does not
    // even parse.
    QVERIFY(tovra_node_replace_ephemeral_keypair(node.get(), nullptr, 0));
    Buffer noPair(tovra_node_serialise(node.get()));
    Node parsedNoPair(tovra_node_parse(&m_engine, noPair.get()));
    QVERIFY(parsedNoPair && !parsedNoPair->ephemeral_keypair);
    Node copy(tovra_node_copy(parsedNoPair.get()));
    QVERIFY(copy);
}

// The moc include below is needed because a Q_OBJECT class is defined in a .cpp file; without it
// the meta-object code would be missing at link time.
QTEST_GUILESS_MAIN(tst_IdentityRecords)
#include "tst_IdentityRecords.moc"
