/*
 * Follows a crypto context through its life: generated for a device and a root identifier,
 * exported in sealed form, and restored from the recovery key, a passphrase or the root keys. The
 * first tests call the C functions and share the engine, device and generated result that
 * initTestCase makes; they only read that result, so a test that needs a changed key or blob works
 * on a copy. The recovery key opens the sealed root keys, and a passphrase opens the sealed
 * recovery key, so a restore walks that path backwards. The wrapper tests generate contexts of
 * their own and compare the Qt classes with the same rules.
 */
#include "CryptoTestSupport.h"
#include "crypto/TovraBase32.h"
#include "crypto/TovraCryptoContext.h"
#include "crypto/TovraCryptoUtils.h"
#include "crypto/tovra_kdf.h"

#include <QtTest>

using Gen = Owned<tovra_crypto_ctx_gen_result, tovra_crypto_ctx_gen_result_destroy>;
using Ctx = Owned<tovra_crypto_ctx, tovra_crypto_ctx_destroy>;
using DeviceInfo = Owned<tovra_device_info, tovra_device_info_destroy>;
using CipherKey = Owned<tovra_cipher_key, tovra_cipher_key_destroy>;
using CipherResult = Owned<tovra_cipher_result, tovra_cipher_result_destroy>;
using Keypair = Owned<tovra_ephemeral_keypair, tovra_ephemeral_keypair_destroy>;
using StorageKeys = Owned<tovra_storage_keys, tovra_storage_keys_destroy>;
using EcKey = Owned<tovra_ec_key, tovra_ec_key_destroy>;

class tst_CryptoContext : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void generate();
    void rootIdentifierMustBe32Bytes();
    void generateWithSigningKey();
    void restoreTwiceFromRecoveryKey();
    void restoreRefusals_data();
    void restoreRefusals();
    void restoreFromPassphrase();
    void sealedStorageKeys();
    void storageKeysAcrossDevices();
    void ephemeralKeyPair();
    void wrapperGenerateAndRestore();
    void wrapperSealingAndHashing();
    void wrapperDigestsEmptyData_data();
    void wrapperDigestsEmptyData();
    void wrapperRefusesEmptyPlaintext_data();
    void wrapperRefusesEmptyPlaintext();

private:
    // Needs m_engine to be filled in first. The caller owns the record returned; the buffer with
    // the system id is freed as soon as the call is done.
    DeviceInfo device(const QByteArray &systemId) const
    {
        return DeviceInfo(tovra_device_info_generate(&m_engine, toBuffer(systemId).get()));
    }
    // A plain record of functions and defaults, handed by address to the C calls. It is declared
    // ahead of the handles, so it is still there when they are destroyed.
    tovra_crypto_engine m_engine;
    Buffer m_rootId;
    DeviceInfo m_device;
    Gen m_gen;
};

void tst_CryptoContext::initTestCase()
{
    // The engine comes first because the root identifier, the device and the context are all made
    // through it.
    tovra_crypto_engine_default(&m_engine);
    m_rootId.reset(m_engine.random_bytes(32));
    m_device = device("system A");
    m_gen.reset(tovra_crypto_ctx_generate(&m_engine, m_device.get(), m_rootId.get()));
    // When this fails Qt Test runs none of the tests, so they can use m_gen without checking it
    // for null.
    QVERIFY(m_gen);
}

void tst_CryptoContext::generate()
{
    // Borrowed from m_gen, which frees it; putting it in a Ctx handle would free it twice.
    const tovra_crypto_ctx *ctx = m_gen->ctx;
    QCOMPARE(ctx->packet_version, 4u);
    // The status stored in the chain and a fresh validation are two separate checks, as the first
    // is only a recorded value.
    QCOMPARE(ctx->chain->status, uint32_t(TOVRA_CHAIN_VALID));
    QVERIFY(tovra_identity_chain_validate(ctx->chain, &m_engine));
    QCOMPARE(toBytes(ctx->chain->root->identifier), toBytes(m_rootId.get()));
    QCOMPARE(toBytes(ctx->chain->root->signing_key->public_data),
        toBytes(m_gen->root_keys->signing_key->public_data));
    // The packet header key is not random: it is the SHA-256 of the root identifier followed by
    // the node identifier. Anyone who knows both can compute it, and swapping the two gives a
    // different key.
    QCOMPARE(toBytes(ctx->packet_header_key->key),
        QCryptographicHash::hash(
            toBytes(ctx->chain->root->identifier) + toBytes(ctx->chain->node->identifier),
            QCryptographicHash::Sha256));
    QCOMPARE(ctx->packet_header_key->cipher.id, 0u);
    QCOMPARE(m_gen->recovery_key->key->length, 32u);

    Ctx copy(tovra_crypto_ctx_copy(ctx));
    QCOMPARE(toBytes(copy->packet_header_key->key), toBytes(ctx->packet_header_key->key));
    Gen genCopy(tovra_crypto_ctx_gen_result_copy(m_gen.get()));
    QCOMPARE(toBytes(genCopy->recovery_key->key), toBytes(m_gen->recovery_key->key));

    // Sealed with the original and opened with the copy, which shows that the copy carries working
    // storage keys and not just equal header bytes.
    CipherResult local(tovra_crypto_ctx_cipher_local(ctx, toBuffer("local").get()));
    QCOMPARE(toBytes(Buffer(tovra_crypto_ctx_decipher_local(copy.get(), local.get())).get()),
        QByteArray("local"));
    // Local and remote storage have different keys, so data sealed for one does not open as the
    // other.
    QVERIFY(!Buffer(tovra_crypto_ctx_decipher_remote(ctx, local.get())));
}

void tst_CryptoContext::rootIdentifierMustBe32Bytes()
{
    // One byte less and one byte more than 32 are both refused: the identifier is neither padded
    // nor cut. A missing device is refused as well.
    QVERIFY(!Gen(
        tovra_crypto_ctx_generate(&m_engine, m_device.get(), toBuffer(QByteArray(31, 'r')).get())));
    QVERIFY(!Gen(
        tovra_crypto_ctx_generate(&m_engine, m_device.get(), toBuffer(QByteArray(33, 'r')).get())));
    QVERIFY(!Gen(tovra_crypto_ctx_generate(&m_engine, nullptr, m_rootId.get())));
}

void tst_CryptoContext::generateWithSigningKey()
{
    // The handle still owns the key after the call and its bytes are compared below, so the result
    // must hold a copy.
    EcKey key(m_engine.ec_random_key(m_engine.default_curve));
    Gen gen(tovra_crypto_ctx_generate_with_signing_key(
        &m_engine, m_device.get(), key.get(), m_rootId.get()));
    QVERIFY(gen);
    QCOMPARE(toBytes(gen->root_keys->signing_key->private_data), toBytes(key->private_data));
    QCOMPARE(toBytes(gen->ctx->chain->root->signing_key->public_data), toBytes(key->public_data));
}

void tst_CryptoContext::restoreTwiceFromRecoveryKey()
{
    Buffer sealed(tovra_crypto_ctx_export_sealed_root_keys(m_gen.get()));
    QVERIFY(sealed);
    QCOMPARE(int(sealed->bytes[0]), 0); // a serialised GCM cipher result
    // The inputs are only lent, and the same sealed blob serves two restores in a row; restoring
    // does not use it up.
    Gen first(tovra_crypto_ctx_restore_from_recovery_key(
        &m_engine, m_device.get(), sealed.get(), m_gen->recovery_key, m_rootId.get()));
    Gen second(tovra_crypto_ctx_restore_from_recovery_key(
        &m_engine, m_device.get(), sealed.get(), m_gen->recovery_key, m_rootId.get()));
    QVERIFY(first && second);
    // What belongs to the root comes back the same each time: identifier, root signing key,
    // storage keys and recovery key. The local storage key is among them only because both
    // restores run on the device that made it.
    for (const Gen *gen : { &first, &second }) {
        const tovra_crypto_ctx *ctx = (*gen)->ctx;
        QCOMPARE(
            toBytes(ctx->chain->root->identifier), toBytes(m_gen->ctx->chain->root->identifier));
        QCOMPARE(toBytes(ctx->chain->root->signing_key->public_data),
            toBytes(m_gen->ctx->chain->root->signing_key->public_data));
        QCOMPARE(toBytes(ctx->storage_keys->local_storage->key),
            toBytes(m_gen->ctx->storage_keys->local_storage->key));
        QCOMPARE(toBytes(ctx->storage_keys->remote_storage->key),
            toBytes(m_gen->ctx->storage_keys->remote_storage->key));
        QCOMPARE(toBytes((*gen)->recovery_key->key), toBytes(m_gen->recovery_key->key));
    }
    // Each restore adds a new node with its own identifier and signing key under the old root, so
    // two restores on one device are two different nodes.
    QVERIFY(toBytes(first->ctx->chain->node->identifier)
        != toBytes(second->ctx->chain->node->identifier));
    QVERIFY(toBytes(first->ctx->chain->node->signing_key->public_data)
        != toBytes(second->ctx->chain->node->signing_key->public_data));
}

void tst_CryptoContext::restoreRefusals_data()
{
    // An index of -1 leaves the blob as it is. In a GCM result byte 0 is the id, 1 to 12 the IV,
    // 13 to 28 the tag and the rest ciphertext, so 20 hits the tag and 100 the ciphertext.
    QTest::addColumn<int>("flipIndex");
    QTest::addColumn<int>("recoveryCipher");
    QTest::addColumn<bool>("otherKey");
    QTest::newRow("tampered ciphertext") << 100 << 0 << false;
    QTest::newRow("tampered tag") << 20 << 0 << false;
    QTest::newRow("recovery key of cipher 1") << -1 << 1 << false;
    QTest::newRow("wrong recovery key") << -1 << 0 << true;
}

void tst_CryptoContext::restoreRefusals()
{
    QFETCH(int, flipIndex);
    QFETCH(int, recoveryCipher);
    QFETCH(bool, otherKey);
    QByteArray sealed
        = toBytes(Buffer(tovra_crypto_ctx_export_sealed_root_keys(m_gen.get())).get());
    if (flipIndex >= 0)
        sealed = flipped(sealed, flipIndex);
    // The key must be a copy, since the next step rewrites its cipher in place and m_gen is shared
    // with the other tests.
    CipherKey recovery(otherKey ? m_engine.random_cipher_key(m_engine.default_cipher)
                                : tovra_cipher_key_copy(m_gen->recovery_key));
    // Changes only the cipher the key claims to be for; the 32 key bytes stay. With id 1 the right
    // bytes are refused all the same.
    tovra_cipher_by_id(uint32_t(recoveryCipher), &recovery->cipher);
    QVERIFY(!Gen(tovra_crypto_ctx_restore_from_recovery_key(
        &m_engine, m_device.get(), toBuffer(sealed).get(), recovery.get(), m_rootId.get())));
}

void tst_CryptoContext::restoreFromPassphrase()
{
    Buffer passphrase = toBuffer("long pass phrase");
    Buffer sealedRecovery(
        tovra_crypto_ctx_export_sealed_recovery_key(m_gen.get(), passphrase.get()));
    QVERIFY(sealedRecovery);
    // 17 bytes stand ahead of a GCM result of 1 + 12 + 16 bytes of header and 33 bytes of data,
    // the serialised recovery key. That makes 79 bytes in all.
    QCOMPARE(sealedRecovery->length, 1u + 16 + 1 + 12 + 16 + 33);
    Buffer sealedRoots(tovra_crypto_ctx_export_sealed_root_keys(m_gen.get()));
    // Two steps in one call: the passphrase opens the recovery key, and that key opens the root
    // keys. Both blobs are therefore needed, and the recovery key comes back as part of the
    // result.
    Gen restored(tovra_crypto_ctx_restore_from_passphrase(&m_engine, m_device.get(),
        sealedRecovery.get(), passphrase.get(), sealedRoots.get(), m_rootId.get()));
    QVERIFY(restored);
    QCOMPARE(toBytes(restored->recovery_key->key), toBytes(m_gen->recovery_key->key));
    QCOMPARE(toBytes(restored->ctx->storage_keys->local_storage->key),
        toBytes(m_gen->ctx->storage_keys->local_storage->key));
    // Only the last letter of the passphrase differs.
    QVERIFY(!Gen(
        tovra_crypto_ctx_restore_from_passphrase(&m_engine, m_device.get(), sealedRecovery.get(),
            toBuffer("long pass phrasf").get(), sealedRoots.get(), m_rootId.get())));

    // The sealed recovery key comes from outside on a new device: a blob that names a dearer
    // derivation than the one recovery keys are sealed with is refused, even with the passphrase.
    tovra_kdf dearer;
    QVERIFY(tovra_kdf_by_id(2, &dearer));
    Buffer recoveryBytes(tovra_cipher_key_serialise(m_gen->recovery_key));
    // Sealed with the right passphrase and the real recovery key, so the derivation it names is
    // the only thing left to refuse.
    Buffer dearerBlob(tovra_seal_with_passphrase(
        &m_engine, dearer, m_engine.default_cipher, recoveryBytes.get(), passphrase.get()));
    // Without this check a failed seal would pass a null blob on, and the refusals below would
    // prove nothing.
    QVERIFY(dearerBlob);
    using RecoveryKey = Owned<tovra_cipher_key, tovra_cipher_key_destroy>;
    // The limit holds both for opening the recovery key directly and for the whole restore.
    QVERIFY(!RecoveryKey(
        tovra_crypto_ctx_open_sealed_recovery_key(&m_engine, dearerBlob.get(), passphrase.get())));
    QVERIFY(!Gen(tovra_crypto_ctx_restore_from_passphrase(&m_engine, m_device.get(),
        dearerBlob.get(), passphrase.get(), sealedRoots.get(), m_rootId.get())));
}

void tst_CryptoContext::sealedStorageKeys()
{
    Buffer passphrase = toBuffer("storage phrase");
    Buffer sealed(tovra_crypto_ctx_export_sealed_storage_keys(m_gen->ctx, passphrase.get()));
    // Opening takes the engine, the blob and the passphrase but no context, so the storage keys
    // can be read before any context has been restored.
    StorageKeys opened(
        tovra_crypto_ctx_open_sealed_storage_keys(&m_engine, sealed.get(), passphrase.get()));
    QVERIFY(opened);
    QCOMPARE(
        toBytes(opened->local_storage->key), toBytes(m_gen->ctx->storage_keys->local_storage->key));
}

void tst_CryptoContext::storageKeysAcrossDevices()
{
    DeviceInfo other = device("system B");
    // The same root keys and root identifier on a second device: only the device differs between
    // the two contexts.
    Gen onB(tovra_crypto_ctx_generate_from_root_keys(
        &m_engine, other.get(), m_gen->root_keys, m_rootId.get()));
    QVERIFY(onB);
    CipherResult local(tovra_crypto_ctx_cipher_local(m_gen->ctx, toBuffer("local data").get()));
    CipherResult remote(tovra_crypto_ctx_cipher_remote(m_gen->ctx, toBuffer("remote data").get()));
    // The local storage key depends on the device as well as on the root keys, so data sealed
    // locally on A stays closed on B. The remote key is the same on both, which lets devices under
    // one root read each other's remote data.
    QVERIFY(!Buffer(tovra_crypto_ctx_decipher_local(onB->ctx, local.get())));
    QCOMPARE(toBytes(Buffer(tovra_crypto_ctx_decipher_remote(onB->ctx, remote.get())).get()),
        QByteArray("remote data"));
}

void tst_CryptoContext::ephemeralKeyPair()
{
    Keypair keypair(tovra_crypto_ctx_generate_ephemeral_keypair(m_gen->ctx, 77));
    QVERIFY(keypair);
    QCOMPARE(keypair->identifier, 77ull);
    // The pair is checked against the node of the context that made it, not against the root.
    QVERIFY(tovra_ephemeral_keypair_verify(keypair.get(), &m_engine, m_gen->ctx->chain->node));
}

void tst_CryptoContext::wrapperGenerateAndRestore()
{
    const QString userName = QStringLiteral("erin@example.com");
    // 64 hex digits are the 32 bytes a root identifier must have. Generating takes this text,
    // while restoring takes the user name and must arrive at the same identifier.
    const QString rootHex = deviceLinkHashText(userName);
    QCOMPARE(rootHex.size(), 64);
    TovraCryptoContextGenResult generated(
        std::make_unique<TovraCryptoDeviceInfo>(QStringLiteral("erin-pc"), QByteArray()), rootHex);
    QVERIFY(generated.isValid());
    // A reference into generated, which has to outlive every use of it.
    const TovraCryptoContext &context = *generated.context();
    QCOMPARE(context.value().size(), 32);
    QCOMPARE(context.identityChain().rootIdentifier(), rootHex);
    QCOMPARE(context.identityChain().nodeKey().signature().size(), 143);
    QCOMPARE(context.identityChain().rootKey().publicKey().size(), 134);
    // The system hash is the SHA-256 of the device name alone; the salt has no part in it.
    QCOMPARE(context.deviceInfo().systemHash(),
        QCryptographicHash::hash("erin-pc", QCryptographicHash::Sha256));

    // Recovery key as base32 text, the way a person types it back.
    const QString recoveryText
        = QString::fromLatin1(base32Encode(generated.serialisedRecoveryKey()));
    // The salt is handed back in so that the restore describes the same device as before.
    const QByteArray deviceSalt = context.deviceInfo().salt();
    TovraCryptoContextGenResult restored(
        std::make_unique<TovraCryptoDeviceInfo>(QStringLiteral("erin-pc"), deviceSalt),
        generated.sealedRootKeys(), recoveryText, userName);
    QVERIFY(restored.isValid());
    // The root keys come back byte for byte, while the node is a new one, as with the C functions.
    QCOMPARE(restored.serialisedRootKeys(), generated.serialisedRootKeys());
    QCOMPARE(restored.context()->identityChain().rootIdentifier(), rootHex);
    QVERIFY(restored.context()->identityChain().nodeIdentifier()
        != context.identityChain().nodeIdentifier());
    // Id, IV, tag and one byte of ciphertext: the sealed form is 29 bytes longer than the text.
    QCOMPARE(cipherWithLocalStorageKey(context, QStringLiteral("x")).size(), 1 + 12 + 16 + 1);

    // The user name is the right one here; it is the recovery text that is cut. Ten characters
    // decode to 6 bytes, while a serialised key has 33 and needs 53 characters.
    TovraCryptoContextGenResult wrongUser(
        std::make_unique<TovraCryptoDeviceInfo>(QStringLiteral("erin-pc"), deviceSalt),
        generated.sealedRootKeys(), recoveryText.left(10), userName);
    QVERIFY(!wrongUser.isValid());

    // Passphrase restore through the wrapper, with the library's own export.
    Buffer passphrase = toBuffer(QStringLiteral("pässphrase").toUtf8());
    Buffer sealedRecovery(
        tovra_crypto_ctx_export_sealed_recovery_key(generated.record(), passphrase.get()));
    // The argument types choose the constructor: a sealed recovery key as bytes with a passphrase
    // here, the recovery key as text above.
    TovraCryptoContextGenResult byPassphrase(
        std::make_unique<TovraCryptoDeviceInfo>(QStringLiteral("erin-pc"), deviceSalt),
        generated.sealedRootKeys(), toBytes(sealedRecovery.get()), userName,
        QStringLiteral("pässphrase"));
    QVERIFY(byPassphrase.isValid());
    QCOMPARE(byPassphrase.serialisedRecoveryKey(), generated.serialisedRecoveryKey());

    // From root keys (the device-link path) and with a given signing key.
    TovraCryptoContextGenResult fromRoots(
        std::make_unique<TovraCryptoDeviceInfo>(QStringLiteral("erin-laptop"), QByteArray()),
        generated.record()->root_keys, userName);
    QVERIFY(fromRoots.isValid());
    // A different device name still leads to the same root identifier, since that comes from the
    // user name.
    QCOMPARE(fromRoots.context()->identityChain().rootIdentifier(), rootHex);
    const TovraCryptoECKey key(m_engine.ec_random_key(m_engine.default_curve));
    TovraCryptoContextGenResult withKey(
        std::make_unique<TovraCryptoDeviceInfo>(QStringLiteral("erin-pc"), QByteArray()), rootHex,
        key);
    QCOMPARE(withKey.context()->identityChain().rootKey().publicKey(), key.publicKey());
    // 62 hex digits are 31 bytes, one short of a root identifier.
    TovraCryptoContextGenResult badRoot(
        std::make_unique<TovraCryptoDeviceInfo>(QStringLiteral("erin-pc"), QByteArray()),
        rootHex.left(62));
    QVERIFY(!badRoot.isValid());

    std::unique_ptr<TovraCryptoECKey> ephemeral = generateEphemeralKeyPair(context, 0xfffffffeu);
    QVERIFY(ephemeral);
    // The identifier goes in as an unsigned number and comes out as a signed one with the same
    // bits, so 0xfffffffe reads as -2.
    QCOMPARE(ephemeral->identifier(), qint32(0xfffffffe));
    QCOMPARE(ephemeral->signature().size(), 143);
    QCOMPARE(ephemeral->privateKey().isEmpty(), false);
}

void tst_CryptoContext::wrapperSealingAndHashing()
{
    // Rounds rule: n rounds are one digest over n copies, not a chain of digests.
    QCOMPARE(digestRounds("data", 2, "salt", TOVRA_DIGEST_SHA256),
        QCryptographicHash::hash("datasaltdatasalt", QCryptographicHash::Sha256));
    QCOMPARE(digestRounds("data", 1, "salt", TOVRA_DIGEST_SHA256),
        QCryptographicHash::hash("datasalt", QCryptographicHash::Sha256));
    // Zero rounds would leave nothing to digest, so the result is empty and not the digest of no
    // data.
    QVERIFY(digestRounds("data", 0, "salt", TOVRA_DIGEST_SHA256).isEmpty());
    QCOMPARE(hashTextHex(QStringLiteral("abc"), 1, QByteArray()),
        QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    const QString deviceHash = deviceIdentifierHash(QStringLiteral("device-42"));
    QCOMPARE(deviceHash.size(), 64);
    QCOMPARE(deviceHash, deviceIdentifierHash(QStringLiteral("device-42")));
    // Spells out the rule: the identifier and a fixed salt, ten copies in a row, under one
    // SHA-256. Another salt or round count would give every device a new hash, so values already
    // stored would no longer match.
    QCOMPARE(deviceHash,
        QString::fromLatin1(QCryptographicHash::hash(
            QByteArray("device-42Qm4r!5tN@Gbk2Lc9jvu6Wpz1%Xd0sKa").repeated(10),
            QCryptographicHash::Sha256)
                                .toHex()));
    QVERIFY(deviceHash != deviceLinkHashText(QStringLiteral("device-42")));
    // An empty identifier gives an empty result; hashing the salt alone would give all nameless
    // devices the same hash.
    QVERIFY(deviceIdentifierHash(QString()).isEmpty());

    QCOMPARE(hexToBytes(QStringLiteral("AB01")), QByteArray::fromHex("ab01"));
    QCOMPARE(bytesToHex(QByteArray::fromHex("ab01")), QStringLiteral("ab01"));
    QCOMPARE(randomBytes(16).size(), 16);
    QCOMPARE(randomCipherKey().size(), 33);
    // A cipher key in the wrapper is the serialised form, one id byte and 32 key bytes. The id put
    // in front is 0, for GCM, and a raw key of any other length gives an empty result.
    QCOMPARE(rawKeyToCipherKey(QByteArray(32, 'k')), QByteArray(1, '\0') + QByteArray(32, 'k'));
    QVERIFY(rawKeyToCipherKey(QByteArray(31, 'k')).isEmpty());

    const QByteArray key = randomCipherKey();
    const QByteArray sealed = cipherWithKey("payload", key);
    QCOMPARE(decipherWithKey(sealed, key), QByteArray("payload"));
    // The last byte is ciphertext, since the tag stands ahead of it, and the tag check catches the
    // change.
    QVERIFY(decipherWithKey(flipped(sealed, sealed.size() - 1), key).isEmpty());
    // A well-formed key with the id of CTR is refused: this call seals only with an authenticated
    // cipher.
    QVERIFY(cipherWithKey("payload", QByteArray(1, '\1') + QByteArray(32, 'k')).isNull());
    QVERIFY(cipherWithKey(QByteArray(), key).isNull());
    QVERIFY(decipherWithKey("short", key).isEmpty());

    const TovraCryptoDeviceInfo device(QStringLiteral("my-device"), QByteArray());
    // The system key is the system hash with the GCM id in front, so the device name alone is
    // enough to compute it.
    QCOMPARE(device.systemKey(), QByteArray(1, '\0') + device.systemHash());
    const TovraCryptoSealed text = sealTextForDevice(QStringLiteral("secret text"), device);
    // Two layers: the system key opens the outer one and the key returned beside the data opens
    // the inner one. Neither key is enough alone, and they must be used in this order.
    QCOMPARE(decipherWithKey(decipherWithKey(text.cipherData, device.systemKey()), text.key),
        QByteArray("secret text"));

    TovraCryptoContextGenResult generated(
        std::make_unique<TovraCryptoDeviceInfo>(QStringLiteral("my-device"), QByteArray()),
        deviceLinkHashText(QStringLiteral("frank")));
    const TovraCryptoSealed storage = sealStorageKeysForDevice(*generated.context());
    // The storage keys are sealed in the same two layers, and the bytes inside can be parsed back
    // into a key set.
    const TovraCryptoStorageKeys keys(decipherWithKey(
        decipherWithKey(storage.cipherData, generated.context()->deviceInfo().systemKey()),
        storage.key));
    QVERIFY(keys.isValid());
    QCOMPARE(keys.remoteKey().size(), 33);
    // Sealing through the context and opening with the unpacked key shows that both hold the same
    // remote key.
    QCOMPARE(decipherWithKey(cipherWithRemoteStorageKey(*generated.context(), QByteArray("r")),
                 keys.remoteKey()),
        QByteArray("r"));
    QVERIFY(cipherWithRemoteStorageKey(*generated.context(), QByteArray()).isEmpty());
}

void tst_CryptoContext::wrapperDigestsEmptyData_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("rounds");
    QTest::addColumn<QByteArray>("salt");
    QTest::addColumn<QByteArray>("input"); // what the one digest runs over
    QTest::newRow("empty data, no salt") << QByteArray() << 1 << QByteArray() << QByteArray();
    // Three copies of nothing are still nothing, so the round count makes no difference without a
    // salt.
    QTest::newRow("empty data, 3 rounds") << QByteArray() << 3 << QByteArray() << QByteArray();
    // With empty data each round adds just the salt, so two rounds digest saltsalt.
    QTest::newRow("empty data, salted")
        << QByteArray() << 2 << QByteArray("salt") << QByteArray("saltsalt");
}

void tst_CryptoContext::wrapperDigestsEmptyData()
{
    QFETCH(QByteArray, data);
    QFETCH(int, rounds);
    QFETCH(QByteArray, salt);
    QFETCH(QByteArray, input);
    QString error;
    QCOMPARE(digestRounds(data, rounds, salt, TOVRA_DIGEST_SHA256, &error),
        QCryptographicHash::hash(input, QCryptographicHash::Sha256));
    // Success leaves the error text empty, so a caller can tell a digest of empty data from a
    // failure.
    QVERIFY(error.isEmpty());

    // Failures say why instead of passing for a digest.
    QVERIFY(digestRounds(data, 0, salt, TOVRA_DIGEST_SHA256, &error).isEmpty());
    QVERIFY(!error.isEmpty());
    // Cleared so that the next failure has to set its own text and cannot pass on the old one.
    error.clear();
    // No digest has the id 0xffff, so this fails on the digest while the rounds are valid.
    QVERIFY(digestRounds(data, rounds, salt, 0xffffu, &error).isEmpty());
    QVERIFY(!error.isEmpty());
}

void tst_CryptoContext::wrapperRefusesEmptyPlaintext_data()
{
    // The number picks the call in the switch of the test, so rows and cases must stay in step; 6
    // is handled by the default branch.
    QTest::addColumn<int>("call");
    QTest::newRow("cipherWithKey") << 0;
    QTest::newRow("cipherWithLocalStorageKey bytes") << 1;
    QTest::newRow("cipherWithLocalStorageKey text") << 2;
    QTest::newRow("cipherWithRemoteStorageKey bytes") << 3;
    QTest::newRow("cipherWithRemoteStorageKey text") << 4;
    QTest::newRow("sealForDevice") << 5;
    QTest::newRow("sealTextForDevice") << 6;
}

void tst_CryptoContext::wrapperRefusesEmptyPlaintext()
{
    QFETCH(int, call);
    TovraCryptoContextGenResult generated(
        std::make_unique<TovraCryptoDeviceInfo>(QStringLiteral("my-device"), QByteArray()),
        deviceLinkHashText(QStringLiteral("gina")));
    QVERIFY(generated.isValid());
    const TovraCryptoContext &context = *generated.context();
    const TovraCryptoDeviceInfo &device = context.deviceInfo();
    const QByteArray key = randomCipherKey();

    // The same call with one byte works; with none it fails and names the reason.
    auto run = [&](const QByteArray &data, QString *error) -> QByteArray {
        switch (call) {
        case 0:
            return cipherWithKey(data, key, error);
        case 1:
            return cipherWithLocalStorageKey(context, data, error);
        case 2:
            // An empty byte array becomes an empty QString, so the text overloads meet the same
            // case as the byte ones.
            return cipherWithLocalStorageKey(context, QString::fromUtf8(data), error);
        case 3:
            return cipherWithRemoteStorageKey(context, data, error);
        case 4:
            return cipherWithRemoteStorageKey(context, QString::fromUtf8(data), error);
        case 5:
            // Only the cipher data is looked at; the key that comes with it is dropped, as nothing
            // is opened here.
            return sealForDevice(data, device, error).cipherData;
        default:
            return sealTextForDevice(QString::fromUtf8(data), device, error).cipherData;
        }
    };
    QString error;
    // The call that works comes first: it shows that the arguments are good and leaves error
    // empty, so the text checked at the end must come from the empty input.
    QVERIFY(!run(QByteArray("x"), &error).isEmpty());
    QVERIFY(error.isEmpty());
    QVERIFY(run(QByteArray(), &error).isEmpty());
    QVERIFY2(error.contains(QLatin1String("empty")), qPrintable(error));
}

QTEST_GUILESS_MAIN(tst_CryptoContext)
#include "tst_CryptoContext.moc"
