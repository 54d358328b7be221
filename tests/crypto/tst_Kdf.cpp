/*
 * Tests key derivation and passphrase sealing: HKDF and scrypt against published vectors, bcrypt
 * by the shape of its output, and the parameter record that names a derivation and its salt.
 * Sealing puts that record in front of the encrypted data, so opening can repeat the derivation
 * from the blob and the passphrase. sealAndOpen() stores its blob in m_blob, and the refusal tests
 * alter copies of it. They therefore depend on Qt Test running slots in declaration order, and
 * running one of them alone leaves them without a blob.
 */
#include "CryptoTestSupport.h"
#include "crypto/tovra_kdf.h"

#include <QtTest>

using KdfMeta = Owned<tovra_kdf_meta, tovra_kdf_meta_destroy>;
using KdfResult = Owned<tovra_kdf_result, tovra_kdf_result_destroy>;

class tst_Kdf : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { tovra_crypto_engine_default(&m_engine); }
    void hkdfRfc5869_data();
    void hkdfRfc5869();
    void hkdfLimits();
    void hkdfThroughMeta();
    void metaInvariants();
    void metaSerialisation_data();
    void metaSerialisation();
    void scryptKnownAnswer();
    void bcryptFormat();
    void sealAndOpen();
    void openRefusals_data();
    void openRefusals();
    void sealRefusals();
    void openExpectingDerivation_data();
    void openExpectingDerivation();

private:
    // Returns a copy, so a test can change costs or lengths without touching the descriptor that
    // others get. The lookup's result is not checked; pass known ids only.
    static tovra_kdf descriptor(uint32_t id)
    {
        tovra_kdf kdf;
        tovra_kdf_descriptor(id, &kdf);
        return kdf;
    }
    tovra_crypto_engine m_engine;
    QByteArray m_blob; // sealed by sealAndOpen(), tampered with by openRefusals()
};

void tst_Kdf::hkdfRfc5869_data()
{
    QTest::addColumn<QByteArray>("ikm");
    QTest::addColumn<QByteArray>("salt");
    QTest::addColumn<QByteArray>("info");
    QTest::addColumn<QByteArray>("okm");
    // The upper bound is excluded: range(0, 13) gives the 13 bytes 0x00 to 0x0c, and range(0xf0,
    // 0xfa) gives ten.
    auto range = [](int from, int to) {
        QByteArray bytes;
        for (int i = from; i < to; ++i)
            bytes.append(char(i));
        return bytes;
    };
    QTest::newRow("A.1 basic") << QByteArray(22, '\x0b') << range(0, 13) << range(0xf0, 0xfa)
                               << QByteArray::fromHex("3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a"
                                                      "5a4c5db02d56ecc4c5bf34007208d5b887185865");
    QTest::newRow("A.2 long inputs")
        << range(0, 0x50) << range(0x60, 0xb0) << range(0xb0, 0x100)
        << QByteArray::fromHex(
               "b11e398dc80327a1c8e7f78c596a49344f012eda2d4efad8a050cc4c19afa97c59045a99cac7827271c"
               "b41c65e590e09da3275600c2f09b8367793a9aca3db71cc30c58179ec3e87c14c01d5c1f3434f1d87");
    QTest::newRow("A.3 no salt, no info")
        << QByteArray(22, '\x0b') << QByteArray() << QByteArray()
        << QByteArray::fromHex("8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d2"
                               "01395faa4b61a96c8");
}

void tst_Kdf::hkdfRfc5869()
{
    QFETCH(QByteArray, ikm);
    QFETCH(QByteArray, salt);
    QFETCH(QByteArray, info);
    QFETCH(QByteArray, okm);
    // Empty test data becomes a null pointer, which is how callers leave out salt or info. RFC
    // 5869 treats a missing salt as a block of zeros as long as the hash, and row A.3 depends on
    // that.
    Buffer saltBuffer = salt.isEmpty() ? Buffer() : toBuffer(salt);
    Buffer infoBuffer = info.isEmpty() ? Buffer() : toBuffer(info);
    Buffer out(tovra_hkdf(TOVRA_DIGEST_SHA256, toBuffer(ikm).get(), saltBuffer.get(),
        infoBuffer.get(), uint32_t(okm.size())));
    QCOMPARE(toBytes(out.get()), okm);
}

// Probes both sides of each limit, so that an off-by-one shows up: info may have 1024 bytes but
// not 1025, and digest id 4 is refused.
void tst_Kdf::hkdfLimits()
{
    Buffer ikm = toBuffer("key");
    QVERIFY(Buffer(tovra_hkdf(1, ikm.get(), nullptr, toBuffer(QByteArray(1024, 'i')).get(), 32)));
    QVERIFY(!Buffer(tovra_hkdf(1, ikm.get(), nullptr, toBuffer(QByteArray(1025, 'i')).get(), 32)));
    QVERIFY(!Buffer(tovra_hkdf(4, ikm.get(), nullptr, nullptr, 32)));
    // HKDF numbers its output blocks with one byte, so there are at most 255. With the 32-byte
    // digest that makes 8160 bytes; 8161 must be refused and not cut short.
    QVERIFY(Buffer(tovra_hkdf(1, ikm.get(), nullptr, nullptr, 255 * 32)));
    QVERIFY(!Buffer(tovra_hkdf(1, ikm.get(), nullptr, nullptr, 255 * 32 + 1)));
    // SHA-512 output is a prefix-stable stream: a shorter request is a prefix of a longer one.
    Buffer longer(tovra_hkdf(3, ikm.get(), nullptr, nullptr, 100));
    Buffer shorter(tovra_hkdf(3, ikm.get(), nullptr, nullptr, 70));
    QCOMPARE(toBytes(longer.get()).left(70), toBytes(shorter.get()));
}

void tst_Kdf::hkdfThroughMeta()
{
    // Descriptor 6 is HKDF-SHA-256 with 32 bytes of output.
    Buffer info = toBuffer("context");
    KdfMeta meta(tovra_kdf_meta_create(descriptor(6), nullptr, tovra_byte_buffer_copy(info.get())));
    QVERIFY(meta);
    Buffer ikm = toBuffer("input key material");
    KdfResult result(m_engine.kdf_with_params(meta.get(), ikm.get()));
    QVERIFY(result);
    // The direct call uses the same digest, info and length, so equal results show that the
    // parameter record passes all of them on without altering any.
    Buffer direct(tovra_hkdf(1, ikm.get(), nullptr, info.get(), 32));
    QCOMPARE(toBytes(result->hash), toBytes(direct.get()));
    QCOMPARE(toBytes(result->meta->info), QByteArray("context"));
}

// Shows which inputs a record needs. Descriptor 1 needs a salt of at least 16 bytes, so 15 or none
// is refused; descriptor 8 takes info without salt but not neither. The 15-byte buffer stays with
// its temporary handle because a refused create does not take it.
void tst_Kdf::metaInvariants()
{
    QVERIFY(!KdfMeta(
        tovra_kdf_meta_create(descriptor(1), toBuffer(QByteArray(15, 's')).get(), nullptr)));
    QVERIFY(!KdfMeta(tovra_kdf_meta_create(descriptor(1), nullptr, nullptr)));
    QVERIFY(!KdfMeta(tovra_kdf_meta_create(descriptor(8), nullptr, nullptr)));
    KdfMeta infoOnly(
        tovra_kdf_meta_create(descriptor(8), nullptr, tovra_byte_buffer_create("i", 1)));
    QVERIFY(infoOnly);
    QVERIFY(!Buffer(tovra_kdf_meta_serialise(infoOnly.get()))); // HKDF without salt
    KdfMeta copy(tovra_kdf_meta_copy(infoOnly.get()));
    QVERIFY(copy && !copy->salt && copy->info);
}

// The byte form is the derivation id followed by the salt, with no length field, so the id alone
// decides how many bytes belong to it. Extra bytes are therefore allowed, and too few are refused.
void tst_Kdf::metaSerialisation_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ok");
    QTest::newRow("scrypt 1") << QByteArray(1, '\1') + QByteArray(16, 's') << true;
    QTest::newRow("scrypt 4, trailing bytes") << QByteArray(1, '\4') + QByteArray(20, 's') << true;
    QTest::newRow("bcrypt") << QByteArray(1, '\5') + QByteArray(22, 'a') << true;
    QTest::newRow("short salt") << QByteArray(1, '\1') + QByteArray(15, 's') << false;
    // Refused in spite of the salt that follows: the HKDF ids have no byte form, matching the
    // serialiser's refusal in metaInvariants().
    QTest::newRow("hkdf 6") << QByteArray(1, '\6') + QByteArray(32, 's') << false;
    QTest::newRow("hkdf 8") << QByteArray(1, '\x08') + QByteArray(64, 's') << false;
    QTest::newRow("one byte") << QByteArray(1, '\1') << false;
}

void tst_Kdf::metaSerialisation()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ok);
    Buffer buffer = toBuffer(bytes);
    KdfMeta meta(tovra_kdf_meta_parse(buffer.get()));
    QCOMPARE(bool(meta), ok);
    if (!ok)
        return;
    // One id byte plus the salt, for example 1 + 16 = 17 for id 1 and 1 + 22 = 23 for bcrypt. In a
    // sealed blob the encrypted part starts at this offset. Serialising again must give back just
    // these bytes, without the trailing ones.
    const uint32_t size = tovra_kdf_meta_serialised_size(buffer.get());
    QCOMPARE(size, meta->kdf.salt_length + 1u);
    QCOMPARE(toBytes(Buffer(tovra_kdf_meta_serialise(meta.get())).get()), bytes.left(int(size)));
}

void tst_Kdf::scryptKnownAnswer()
{
    // RFC 7914 section 12, third vector (N = 16384, r = 8, p = 1), through a descriptor by value.
    tovra_kdf kdf = descriptor(1);
    // N is stored as its exponent, 2^14 = 16384. The salt length has to be lowered as well,
    // because "SodiumChloride" has 14 bytes and the descriptor's own minimum of 16 would refuse
    // it. The vector's r and p are left to the descriptor.
    kdf.cost.scrypt.log2_n = 14;
    kdf.salt_length = 14;
    kdf.output_length = 64;
    KdfMeta meta(
        tovra_kdf_meta_create(kdf, tovra_byte_buffer_create("SodiumChloride", 14), nullptr));
    QVERIFY(meta);
    KdfResult result(m_engine.kdf_with_params(meta.get(), toBuffer("pleaseletmein").get()));
    QVERIFY(result);
    QCOMPARE(toBytes(result->hash),
        QByteArray::fromHex("7023bdcb3afd7348461c06cd81fd38ebfda8fbba904f8e3ea9b543f6545da1f2"
                            "d5432955613f0fcf62d49705242a9af9e61e85dc0d651e40dfcf017b45575887"));
}

void tst_Kdf::bcryptFormat()
{
    // One run at the real cost of 15: slow by design.
    Buffer passphrase = toBuffer("correct horse");
    // The engine draws the salt here, so the hash differs from run to run and only its structure
    // can be compared.
    KdfResult result(m_engine.kdf_random(descriptor(5), passphrase.get()));
    QVERIFY(result);
    const QByteArray salt = toBytes(result->meta->salt);
    QCOMPARE(salt.size(), 22);
    const QByteArray hash = toBytes(result->hash);
    QCOMPARE(hash.size(), 60);
    // The 60 characters are 7 for "$2y$15$", 22 for the salt and 31 for the hash itself, which is
    // why the pattern below expects 53 after the prefix.
    QVERIFY(hash.startsWith("$2y$15$" + salt));
    QVERIFY(QRegularExpression(QStringLiteral("^\\$2y\\$15\\$[./A-Za-z0-9]{53}$"))
                .match(QString::fromLatin1(hash))
                .hasMatch());

    // The id and the other fields have to agree. Here a bcrypt descriptor claims id 4, one of the
    // scrypt ids, and no result may come out.
    tovra_kdf wrongId = descriptor(5);
    wrongId.id = 4;
    KdfMeta meta(
        tovra_kdf_meta_create(wrongId, tovra_byte_buffer_copy(result->meta->salt), nullptr));
    QVERIFY(!KdfResult(m_engine.kdf_with_params(meta.get(), passphrase.get())));
}

void tst_Kdf::sealAndOpen()
{
    tovra_cipher gcm = m_engine.default_cipher;
    Buffer data = toBuffer("recovery key bytes");
    Buffer passphrase = toBuffer("pass phrase");
    Buffer blob(
        tovra_seal_with_passphrase(&m_engine, descriptor(1), gcm, data.get(), passphrase.get()));
    QVERIFY(blob);
    const QByteArray bytes = toBytes(blob.get());
    // In order of the sum: derivation id, 16-byte salt, cipher id, 12-byte IV and 16-byte tag,
    // then as many bytes as the data has. For these 18 bytes that makes 64. Offsets 0 and 17 below
    // are the two ids.
    QCOMPARE(bytes.size(), 1 + 16 + 1 + 12 + 16 + data->length);
    QCOMPARE(bytes.at(0), '\1');
    QCOMPARE(bytes.at(17), '\0');
    QCOMPARE(
        toBytes(Buffer(tovra_open_with_passphrase(&m_engine, blob.get(), passphrase.get())).get()),
        QByteArray("recovery key bytes"));
    // Stored only after the round trip has passed, so later tests start from a blob known to open.
    m_blob = bytes;
}

// Every row but the first uses the right passphrase, so the damage alone must cause the refusal.
// The salt row decrypts with a different derived key, and 17 bytes hold the parameters with no
// encrypted data behind them.
void tst_Kdf::openRefusals_data()
{
    QTest::addColumn<QByteArray>("blob");
    QTest::addColumn<QByteArray>("passphrase");
    const QByteArray blob = m_blob;
    QTest::newRow("wrong passphrase") << blob << QByteArray("pass phrasE");
    QTest::newRow("ciphertext bit") << flipped(blob, blob.size() - 1) << QByteArray("pass phrase");
    QTest::newRow("salt bit") << flipped(blob, 3) << QByteArray("pass phrase");
    QTest::newRow("meta only, 17 bytes") << blob.left(17) << QByteArray("pass phrase");
    QTest::newRow("unknown kdf id")
        << QByteArray(1, '\x09') + blob.mid(1) << QByteArray("pass phrase");
}

void tst_Kdf::openRefusals()
{
    QFETCH(QByteArray, blob);
    QFETCH(QByteArray, passphrase);
    // Guards against a run in which sealAndOpen() stored nothing: opening an empty blob would fail
    // too, and rows would pass without testing anything.
    QVERIFY(!blob.isEmpty());
    QVERIFY(!Buffer(
        tovra_open_with_passphrase(&m_engine, toBuffer(blob).get(), toBuffer(passphrase).get())));
}

namespace {
// A global, because the engine's hook is a plain C function pointer with no place for context.
// Each row has to reset it before use.
int g_derivations = 0;
tovra_kdf_result *countingKdf(const tovra_kdf_meta *meta, const tovra_byte_buffer *passphrase)
{
    ++g_derivations;
    return tovra_default_kdf_with_params(meta, passphrase);
}
} // namespace

// The blob is untrusted input and names its own derivation, so it could demand a very costly one.
// Here the caller states the id it accepts, and a differing blob has to be refused.
void tst_Kdf::openExpectingDerivation_data()
{
    QTest::addColumn<QByteArray>("blob");
    QTest::addColumn<uint32_t>("expected");
    QTest::addColumn<bool>("opens");
    const QByteArray blob = m_blob;
    QTest::newRow("named derivation") << blob << 1u << true;
    QTest::newRow("blob asks for scrypt 2^20")
        << QByteArray(1, '\x04') + blob.mid(1) << 1u << false;
    QTest::newRow("blob asks for bcrypt") << QByteArray(1, '\x05') + blob.mid(1) << 1u << false;
    QTest::newRow("caller expects another") << blob << 2u << false;
    // Blob and caller agree on 9 here, yet it must fail: agreement is not enough when the id
    // itself is unknown.
    QTest::newRow("unknown kdf id") << QByteArray(1, '\x09') + blob.mid(1) << 9u << false;
}

void tst_Kdf::openExpectingDerivation()
{
    QFETCH(QByteArray, blob);
    QFETCH(uint32_t, expected);
    QFETCH(bool, opens);
    // Works on a copy, so the counting hook does not stay behind in the engine the other tests
    // use.
    tovra_crypto_engine counting = m_engine;
    counting.kdf_with_params = countingKdf;
    g_derivations = 0;
    Buffer plain(tovra_open_with_passphrase_expecting(
        &counting, toBuffer(blob).get(), toBuffer("pass phrase").get(), expected));
    QCOMPARE(bool(plain), opens);
    // A blob that names another derivation is refused before any passphrase work.
    QCOMPARE(g_derivations, opens ? 1 : 0);
    if (opens)
        QCOMPARE(toBytes(plain.get()), QByteArray("recovery key bytes"));
}

// Sealing needs a cipher that authenticates. Counter mode has no tag, so a wrong passphrase would
// produce garbage instead of an error.
void tst_Kdf::sealRefusals()
{
    tovra_cipher ctr;
    tovra_cipher_by_id(1, &ctr);
    Buffer data = toBuffer("d"), passphrase = toBuffer("p");
    QVERIFY(!Buffer(
        tovra_seal_with_passphrase(&m_engine, descriptor(1), ctr, data.get(), passphrase.get())));
    // Descriptors 5 and 6 are bcrypt and HKDF. One yields a 60-character text and not a raw key,
    // the other is fast by design and so gives a passphrase little protection against guessing.
    QVERIFY(!Buffer(tovra_seal_with_passphrase(
        &m_engine, descriptor(5), m_engine.default_cipher, data.get(), passphrase.get())));
    QVERIFY(!Buffer(tovra_seal_with_passphrase(
        &m_engine, descriptor(6), m_engine.default_cipher, data.get(), passphrase.get())));
}

QTEST_GUILESS_MAIN(tst_Kdf)
#include "tst_Kdf.moc"
