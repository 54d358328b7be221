/*
 * Checks the crypto engine, a table of function pointers, against published vectors, Qt's own
 * hashes and inputs it must refuse. One engine is filled before the first test and shared by them
 * all, while keys, buffers and results belong to the single test that made them and are released
 * by owning wrappers. Cipher ids 0 and 1 select AES-256 in GCM and CTR mode; digest ids 1, 2 and 3
 * select SHA-256, SHA-384 and SHA-512. A refusal arrives as a null result or a false return, which
 * is why so many checks are plain negations.
 */
#include "CryptoTestSupport.h"
#include "crypto/tovra_crypto_engine.h"
#include "crypto/tovra_ec_key.h"

#include <QMessageAuthenticationCode>
#include <QTemporaryDir>
#include <QtTest>

using CipherKey = Owned<tovra_cipher_key, tovra_cipher_key_destroy>;
using CipherResult = Owned<tovra_cipher_result, tovra_cipher_result_destroy>;
using EcKey = Owned<tovra_ec_key, tovra_ec_key_destroy>;
using Signature = Owned<tovra_ecdsa_result, tovra_ecdsa_result_destroy>;

// QtTest discovers tests through the private slots, so a new test runs only if it is declared
// there. A slot ending in _data supplies the rows for the slot of the same name without that
// ending, which then runs once per row.
class tst_CryptoEngine : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls this once before the other slots; without it they would call through unset
    // function pointers.
    void initTestCase() { tovra_crypto_engine_default(&m_engine); }
    void defaults();
    void randomBytes();
    void knownAnswerCipher_data();
    void knownAnswerCipher();
    void roundTripAndTamper_data();
    void roundTripAndTamper();
    void cipherRefusals();
    void decipherRefusals();
    void digest_data();
    void digest();
    void digestFile();
    void hmac_data();
    void hmac();
    void zeroLengthInputs();

private:
    // Builds a key record from fixed bytes, so that a test can choose both the mode and the key.
    // The cipher lookup result is not checked here, so pass only ids 0 or 1; the returned wrapper
    // destroys the record.
    CipherKey key(uint32_t cipherId, const QByteArray &bytes) const
    {
        tovra_cipher cipher;
        tovra_cipher_by_id(cipherId, &cipher);
        return CipherKey(tovra_cipher_key_create(
            cipher, tovra_byte_buffer_create(bytes.constData(), uint32_t(bytes.size()))));
    }
    // Filled by initTestCase and only read after that, so no test depends on what another one did.
    tovra_crypto_engine m_engine;
};

void tst_CryptoEngine::defaults()
{
    QCOMPARE(m_engine.default_curve.id, 0u);
    QCOMPARE(int(m_engine.default_curve.signature_length), 143);
    // The default is the GCM cipher, the same id 0 that the known-answer rows use.
    QCOMPARE(m_engine.default_cipher.id, 0u);
    // All seventeen operations are filled in.
    const auto *ops = reinterpret_cast<void *const *>(&m_engine.random_bytes);
    // Walks the operations as one run of pointers that starts at random_bytes, so it relies on
    // that member coming first and on the others following it without a gap. An operation added to
    // the engine needs the count raised here. The failure message is the position counted from 1:
    // an unset random_bytes reports "1".
    for (int i = 0; i < 17; ++i)
        QVERIFY2(ops[i], qPrintable(QString::number(i + 1)));
}

void tst_CryptoEngine::randomBytes()
{
    // Zero and negative lengths both give null rather than an empty buffer.
    QVERIFY(!Buffer(m_engine.random_bytes(0)));
    QVERIFY(!Buffer(m_engine.random_bytes(-1)));
    // Two 32-byte draws agree by chance once in 2^256, so equal buffers would mean the generator
    // repeats itself.
    Buffer a(m_engine.random_bytes(32)), b(m_engine.random_bytes(32));
    QCOMPARE(a->length, 32u);
    QVERIFY(!tovra_byte_buffer_compare(a.get(), b.get(), nullptr));
    CipherKey k(m_engine.random_cipher_key(m_engine.default_cipher));
    QCOMPARE(k->key->length, 32u);
}

// An empty additional data column means none is passed, and an empty tag column means the mode
// produces none, as in the CTR row.
void tst_CryptoEngine::knownAnswerCipher_data()
{
    QTest::addColumn<uint32_t>("cipherId");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("iv");
    QTest::addColumn<QByteArray>("aad");
    QTest::addColumn<QByteArray>("plaintext");
    QTest::addColumn<QByteArray>("ciphertext");
    QTest::addColumn<QByteArray>("tag");
    // NIST GCM test vectors, case 16 (AES-256, 96-bit IV, with additional data).
    QTest::newRow("gcm tc16")
        << 0u
        << QByteArray::fromHex("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308")
        << QByteArray::fromHex("cafebabefacedbaddecaf888")
        << QByteArray::fromHex("feedfacedeadbeeffeedfacedeadbeefabaddad2")
        << QByteArray::fromHex("d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3"
                               "c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b39")
        << QByteArray::fromHex("522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb"
                               "08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662")
        << QByteArray::fromHex("76fc6ece0f4e1768cddf8853bb2d551b");
    // NIST GCM test vectors, case 14 (AES-256, zero key, one zero block, no additional data).
    QTest::newRow("gcm tc14") << 0u << QByteArray(32, '\0') << QByteArray(12, '\0') << QByteArray()
                              << QByteArray(16, '\0')
                              << QByteArray::fromHex("cea7403d4d606b6e074ec5d3baf39d18")
                              << QByteArray::fromHex("d0d1c8a799996bf0265b98b5d48ab919");
    // SP 800-38A F.5.5 CTR-AES256, first block.
    QTest::newRow("ctr sp800-38a")
        << 1u
        << QByteArray::fromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4")
        << QByteArray::fromHex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff") << QByteArray()
        << QByteArray::fromHex("6bc1bee22e409f96e93d7e117393172a")
        << QByteArray::fromHex("601ec313775789a5b7a7f504bbf3d228") << QByteArray();
}

// Supplying the vector's IV makes the output repeatable, so ciphertext and tag can be compared
// byte for byte. The same result is then serialised and deciphered again to tie all three
// operations to one vector.
void tst_CryptoEngine::knownAnswerCipher()
{
    QFETCH(uint32_t, cipherId);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, iv);
    QFETCH(QByteArray, aad);
    QFETCH(QByteArray, plaintext);
    QFETCH(QByteArray, ciphertext);
    QFETCH(QByteArray, tag);
    CipherKey k = this->key(cipherId, key);
    // A row without additional data must pass a null pointer, not a zero-length buffer.
    Buffer aadBuffer = aad.isEmpty() ? Buffer() : toBuffer(aad);
    // The buffers made inside the call live until the end of the full statement, so their raw
    // pointers stay valid while the engine runs. The result has to hold its own copy of the IV,
    // because it is read after those temporaries are gone.
    CipherResult result(
        m_engine.cipher(toBuffer(plaintext).get(), aadBuffer.get(), k.get(), toBuffer(iv).get()));
    QVERIFY(result);
    QCOMPARE(toBytes(result->iv), iv);
    QCOMPARE(toBytes(result->ciphertext), ciphertext);
    QCOMPARE(toBytes(result->tag), tag);
    Buffer serialised(tovra_cipher_result_serialise(result.get()));
    // Fixes the serialised layout: one byte of cipher id, then IV, tag and ciphertext, with no
    // length fields. Test case 14 gives 1 + 12 + 16 + 16 = 45 bytes; the CTR row has a 16-byte IV
    // and no tag, so 1 + 16 + 0 + 16 = 33.
    QCOMPARE(toBytes(serialised.get()), QByteArray(1, char(cipherId)) + iv + tag + ciphertext);
    // The last argument is 0 because the CTR row has no tag and would be refused with 1.
    Buffer back(m_engine.decipher(result.get(), aadBuffer.get(), k.get(), 0));
    QCOMPARE(toBytes(back.get()), plaintext);
}

// Each value names the one thing that the test changes; "noaad" matches none of the named branches
// and so reaches the final else.
void tst_CryptoEngine::roundTripAndTamper_data()
{
    QTest::addColumn<QString>("part");
    QTest::newRow("ciphertext") << "ciphertext";
    QTest::newRow("tag") << "tag";
    QTest::newRow("iv") << "iv";
    QTest::newRow("additional data") << "aad";
    QTest::newRow("missing additional data") << "noaad";
}

// Enciphers one byte, proves that it deciphers, then changes a single part and expects a refusal.
void tst_CryptoEngine::roundTripAndTamper()
{
    QFETCH(QString, part);
    CipherKey k(m_engine.random_cipher_key(m_engine.default_cipher));
    Buffer aad = toBuffer("header");
    // With a null IV the engine makes its own, 12 bytes long for GCM. GCM adds no padding, so one
    // byte of text gives one byte of ciphertext.
    CipherResult result(m_engine.cipher(toBuffer("x").get(), aad.get(), k.get(), nullptr));
    QCOMPARE(result->ciphertext->length, 1u);
    QCOMPARE(result->iv->length, 12u);
    QCOMPARE(result->tag->length, 16u);
    // The untouched result must open first; otherwise the refusal at the end could have some cause
    // other than the change.
    QCOMPARE(toBytes(Buffer(m_engine.decipher(result.get(), aad.get(), k.get(), 1)).get()),
        QByteArray("x"));

    // Same length as "header" and one bit away from it, since 'r' is 0x72 and 's' is 0x73, so a
    // length check alone would not notice.
    Buffer otherAad = toBuffer("heades");
    const tovra_byte_buffer *useAad = aad.get();
    // Each branch flips a single bit. For the tag it is the top bit of the last byte, which a
    // comparison that stops short of 16 bytes would miss.
    if (part == QLatin1String("ciphertext"))
        result->ciphertext->bytes[0] ^= 1;
    else if (part == QLatin1String("tag"))
        result->tag->bytes[15] ^= 0x80;
    else if (part == QLatin1String("iv"))
        result->iv->bytes[0] ^= 1;
    else if (part == QLatin1String("aad"))
        useAad = otherAad.get();
    else
        useAad = nullptr;
    QVERIFY(!Buffer(m_engine.decipher(result.get(), useAad, k.get(), 1)));
}

void tst_CryptoEngine::cipherRefusals()
{
    // CTR has no tag to cover additional data, so the engine refuses the pair instead of dropping
    // the data silently.
    CipherKey ctrKey = key(1, QByteArray(32, 'k'));
    Buffer data = toBuffer("data"), aad = toBuffer("aad");
    QVERIFY(!CipherResult(m_engine.cipher(data.get(), aad.get(), ctrKey.get(), nullptr)));
    // GCM takes a 12-byte IV here, and the 16 bytes that would suit CTR are refused.
    CipherKey gcmKey = key(0, QByteArray(32, 'k'));
    QVERIFY(!CipherResult(
        m_engine.cipher(data.get(), nullptr, gcmKey.get(), toBuffer(QByteArray(16, 'i')).get())));
    gcmKey->key->length = 31; // a key record that breaks its own invariant
    QVERIFY(!CipherResult(m_engine.cipher(data.get(), nullptr, gcmKey.get(), nullptr)));
    // The length is put back so that the next refusal can come only from the unknown cipher id.
    gcmKey->key->length = 32;
    gcmKey->cipher.id = 7;
    QVERIFY(!CipherResult(m_engine.cipher(data.get(), nullptr, gcmKey.get(), nullptr)));
}

void tst_CryptoEngine::decipherRefusals()
{
    CipherKey ctrKey = key(1, QByteArray(32, 'k'));
    CipherResult ctr(m_engine.cipher(toBuffer("data").get(), nullptr, ctrKey.get(), nullptr));
    // A CTR result has a null tag, and the checks below depend on that.
    QVERIFY(ctr && !ctr->tag);
    // With the flag at 0 the same result opens, so the refusals that follow come from the changed
    // argument.
    QCOMPARE(toBytes(Buffer(m_engine.decipher(ctr.get(), nullptr, ctrKey.get(), 0)).get()),
        QByteArray("data"));
    QVERIFY(!Buffer(m_engine.decipher(ctr.get(), nullptr, ctrKey.get(), 1))); // only-authenticated
    QVERIFY(!Buffer(m_engine.decipher(ctr.get(), toBuffer("a").get(), ctrKey.get(), 0)));
    // The key bytes equal those of ctrKey; only the cipher id differs, and that alone must stop
    // the call.
    CipherKey gcmKey = key(0, QByteArray(32, 'k'));
    QVERIFY(!Buffer(m_engine.decipher(ctr.get(), nullptr, gcmKey.get(), 0))); // key cipher differs

    CipherResult gcm(m_engine.cipher(toBuffer("data").get(), nullptr, gcmKey.get(), nullptr));
    // Destroying through the field's address also sets it to null, so the result keeps its IV and
    // tag but has no ciphertext, and its own destruction later does not meet a stale pointer.
    tovra_byte_buffer_destroy(&gcm->ciphertext);
    QVERIFY(!Buffer(m_engine.decipher(gcm.get(), nullptr, gcmKey.get(), 1)));
}

void tst_CryptoEngine::digest_data()
{
    QTest::addColumn<uint32_t>("id");
    QTest::addColumn<QByteArray>("expected");
    // FIPS 180-4 examples for "abc".
    QTest::newRow("sha256")
        << 1u
        << QByteArray::fromHex("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    QTest::newRow("sha384") << 2u
                            << QByteArray::fromHex(
                                   "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5be"
                                   "d8086072ba1e7cc2358baeca134c825a7");
    QTest::newRow("sha512")
        << 3u
        << QByteArray::fromHex("ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a219"
                               "2992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
}

void tst_CryptoEngine::digest()
{
    QFETCH(uint32_t, id);
    QFETCH(QByteArray, expected);
    tovra_digest d;
    QVERIFY(tovra_digest_by_id(id, &d));
    // A null salt means that the data is hashed alone.
    QCOMPARE(toBytes(Buffer(m_engine.digest(toBuffer("abc").get(), nullptr, d)).get()), expected);
    // The salt is appended to the data.
    QCOMPARE(toBytes(Buffer(m_engine.digest(toBuffer("a").get(), toBuffer("bc").get(), d)).get()),
        expected);
    // Only the id changes and the other fields stay those of a valid digest, so the refusal rests
    // on the id.
    d.id = 4;
    QVERIFY(!Buffer(m_engine.digest(toBuffer("abc").get(), nullptr, d)));
}

// The content is 4096 * 2 + 17 = 8209 bytes, of which 8204 remain after the seek. That is two runs
// of 4096 and a tail of 12, so a reader working in such blocks must also handle a short last one.
void tst_CryptoEngine::digestFile()
{
    QTemporaryFile file;
    QVERIFY(file.open());
    QByteArray content;
    for (int i = 0; i < 4096 * 2 + 17; ++i)
        content.append(char(i * 7));
    file.write(content);
    // Without the flush, bytes could still sit in Qt's buffer and be missing for the second handle
    // opened below.
    file.flush();
    FILE *f = fopen(QFile::encodeName(file.fileName()).constData(), "rb");
    QVERIFY(f);
    fseek(f, 5, SEEK_SET); // reads from the current position
    tovra_digest sha256;
    tovra_digest_by_id(1, &sha256);
    // The engine reads from the handle but must leave it open, since the test closes it
    // afterwards.
    Buffer digest(m_engine.digest_file(f, sha256));
    fclose(f);
    QCOMPARE(toBytes(digest.get()),
        QCryptographicHash::hash(content.mid(5), QCryptographicHash::Sha256));
}

void tst_CryptoEngine::hmac_data()
{
    QTest::addColumn<uint32_t>("id");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("mac");
    // RFC 4231 test cases 1 and 2.
    QTest::newRow("4231 tc1 sha256")
        << 1u << QByteArray(20, '\x0b') << QByteArray("Hi There")
        << QByteArray::fromHex("b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
    QTest::newRow("4231 tc2 sha256")
        << 1u << QByteArray("Jefe") << QByteArray("what do ya want for nothing?")
        << QByteArray::fromHex("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    QTest::newRow("4231 tc2 sha384")
        << 2u << QByteArray("Jefe") << QByteArray("what do ya want for nothing?")
        << QByteArray::fromHex("af45d2e376484031617f78d2b58a6b1b9c7ef464f5a01b47e42ec3736322445e8e2"
                               "240ca5e69e2c78b3239ecfab21649");
    QTest::newRow("4231 tc2 sha512")
        << 3u << QByteArray("Jefe") << QByteArray("what do ya want for nothing?")
        << QByteArray::fromHex("164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea250554975"
                               "8bf75c05a994a6d034f65f8f0e6fdcaeab1a34d4a6b4b636e070a38bce737");
}

void tst_CryptoEngine::hmac()
{
    QFETCH(uint32_t, id);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, mac);
    tovra_digest d;
    tovra_digest_by_id(id, &d);
    Buffer k = toBuffer(key), msg = toBuffer(data);
    QCOMPARE(toBytes(Buffer(m_engine.hmac(msg.get(), k.get(), d)).get()), mac);
    QVERIFY(m_engine.hmac_verify(msg.get(), k.get(), d, toBuffer(mac).get()));
    // A MAC short of its last byte is refused even though the remaining bytes match, so
    // verification has to compare lengths too.
    QVERIFY(!m_engine.hmac_verify(msg.get(), k.get(), d, toBuffer(mac.chopped(1)).get()));
    QVERIFY(!m_engine.hmac_verify(msg.get(), k.get(), d, toBuffer(flipped(mac, 3)).get()));
}

void tst_CryptoEngine::zeroLengthInputs()
{
    // An empty file or text is hashed, MACed and signed; encrypting nothing is refused up front.
    const tovra_byte_buffer *empty = tovra_byte_buffer_empty();
    QVERIFY(empty && empty->length == 0);
    tovra_digest sha256, sha512;
    QVERIFY(tovra_digest_by_id(1, &sha256) && tovra_digest_by_id(3, &sha512));
    QCOMPARE(toBytes(Buffer(m_engine.digest(empty, nullptr, sha256)).get()),
        QByteArray::fromHex("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    // With no data, only the appended salt is left, so the result equals the plain hash of "abc".
    QCOMPARE(toBytes(Buffer(m_engine.digest(empty, toBuffer("abc").get(), sha256)).get()),
        QCryptographicHash::hash("abc", QCryptographicHash::Sha256));
    Buffer macKey = toBuffer("key");
    // Qt computes the expected MAC, which keeps it independent of the engine.
    const QByteArray mac
        = QMessageAuthenticationCode::hash(QByteArray(), "key", QCryptographicHash::Sha256);
    QCOMPARE(toBytes(Buffer(m_engine.hmac(empty, macKey.get(), sha256)).get()), mac);
    QVERIFY(m_engine.hmac_verify(empty, macKey.get(), sha256, toBuffer(mac).get()));

    EcKey signer(m_engine.ec_random_key(m_engine.default_curve));
    Signature signature(m_engine.ec_sign(signer.get(), empty, sha512));
    QVERIFY(signature);
    QVERIFY(m_engine.ec_verify(signature.get(), signer.get(), empty));
    // Shows that the signature is bound to the empty message and does not verify for other data.
    QVERIFY(!m_engine.ec_verify(signature.get(), signer.get(), toBuffer("x").get()));

    CipherKey gcmKey = key(0, QByteArray(32, 'k'));
    QVERIFY(!CipherResult(m_engine.cipher(empty, nullptr, gcmKey.get(), nullptr)));
    CipherKey ctrKey = key(1, QByteArray(32, 'k'));
    QVERIFY(!CipherResult(m_engine.cipher(empty, nullptr, ctrKey.get(), nullptr)));

    // The shared empty buffer is never freed, whichever destroy reaches it.
    tovra_byte_buffer *alias = const_cast<tovra_byte_buffer *>(empty);
    // Each destroy nulls only the caller's pointer. The length read after both of them shows that
    // the shared buffer survived.
    tovra_byte_buffer_destroy(&alias);
    QVERIFY(!alias);
    alias = const_cast<tovra_byte_buffer *>(empty);
    tovra_byte_buffer_destroy_zero(&alias);
    QVERIFY(!alias);
    QCOMPARE(tovra_byte_buffer_empty()->length, 0u);

    // An empty file enciphers to its header alone and deciphers to an empty file.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString plainPath = dir.filePath(QStringLiteral("empty")),
                  sealedPath = dir.filePath(QStringLiteral("sealed")),
                  openedPath = dir.filePath(QStringLiteral("opened"));
    // Opening for writing and closing again is enough to create a file of zero length.
    QFile plainFile(plainPath);
    QVERIFY(plainFile.open(QIODevice::WriteOnly));
    plainFile.close();
    QVERIFY(m_engine.cipher_file(gcmKey.get(), QFile::encodeName(plainPath).constData(),
        QFile::encodeName(sealedPath).constData()));
    // The header is 1 byte of cipher id, 12 of IV and 16 of tag, 29 bytes in all. Unlike the
    // in-memory cipher call, the file call accepts empty input.
    QCOMPARE(QFileInfo(sealedPath).size(), qint64(1 + 12 + 16));
    QVERIFY(m_engine.decipher_file(gcmKey.get(), QFile::encodeName(sealedPath).constData(),
        QFile::encodeName(openedPath).constData(), 1));
    // QFileInfo reports size 0 for a missing file as well, so existence has to be checked
    // separately.
    QVERIFY(QFileInfo::exists(openedPath));
    QCOMPARE(QFileInfo(openedPath).size(), qint64(0));
}

// Runs the tests without a GUI application object. The moc output is included below because the
// Q_OBJECT class is defined in a source file, not a header.
QTEST_GUILESS_MAIN(tst_CryptoEngine)
#include "tst_CryptoEngine.moc"
