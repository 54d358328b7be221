/*
 * Exercises elliptic-curve keys on P-521: making and importing them, signing and verifying, the
 * byte forms of signatures, the shared secret, and the cipher context built on that secret.
 * initTestCase fills the engine and makes one random key, which the later tests use as the good
 * party and change only through copies. A published key and signature tie the results to outside
 * values, while fresh random keys act as the peer or the wrong signer. A refusal shows up as a
 * null result or a failed verification.
 */
#include "CryptoTestSupport.h"
#include "crypto/tovra_ec_key.h"

#include <QtTest>

#include <atomic>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/obj_mac.h>
#include <thread>
#include <vector>

using EcKey = Owned<tovra_ec_key, tovra_ec_key_destroy>;
using Signature = Owned<tovra_ecdsa_result, tovra_ecdsa_result_destroy>;
using EcdhCtx = Owned<tovra_ecdh_cipher_ctx, tovra_ecdh_cipher_ctx_destroy>;
using KdfMeta = Owned<tovra_kdf_meta, tovra_kdf_meta_destroy>;
using CipherResult = Owned<tovra_cipher_result, tovra_cipher_result_destroy>;
using CipherKey = Owned<tovra_cipher_key, tovra_cipher_key_destroy>;

namespace {
// RFC 6979 A.2.7: the P-521 key and the deterministic SHA-512 signature of "sample".
const char kRfcScalar[] = "0FAD06DAA62BA3B25D2FB40133DA757205DE67F5BB0018FEE8C86E1B68C7E75CAA896EB3"
                          "2F1F47C70855836A6D16FCC1466F6D8FBEC67DB89EC0C08B0E996B83538";
// Layout of public key bytes: index 0 is the curve byte, 1 the point form, 2 to 67 x and 68 to 133
// y, so 1 + 1 + 66 + 66 = 134 bytes. The tests cut and patch by these offsets.
const QByteArray kRfcPublic
    = QByteArray::fromHex("0004"
                          "01894550d0785932e00eaa23b694f213f8c3121f86dc97a04e5a7167db4e5bcd371123d4"
                          "6e45db6b5d5370a7f20fb633155d38ffa16d2bd761dcac474b9a2f5023a4"
                          "00493101c962cd4d2fddf782285e64584139c2f91b47f87ff82354d6630f746a28a0db25"
                          "741b5b34a828008b22acc23f924faafbd4d33f81ea66956dfeaa2bfdfcf5");
// 30 81 87 opens a sequence of 135 bytes, 02 42 an integer r of 66 bytes and 02 41 an integer s of
// 65: 2 + 66 + 2 + 65 = 135, and 138 with the sequence header.
const QByteArray kRfcSignatureDer
    = QByteArray::fromHex("308187024200c328fafcbd79dd77850370c46325d987cb525569fb63c5d3bc53950e6d4c"
                          "5f174e25a1ee9017b5d450606add152b534931d7d4e8455cc91f9b15bf05ec36e377fa"
                          "0241617cce7cf5064806c467f678d3b4080d6f1cc50af26ca209417308281b68af282623"
                          "eaa63e5b5c0723d8b8c37ff0777b1a20f8ccb1dccc43997f1ee0e44da4a67a");
// A complete DER element: tag 06, length 5, five bytes of identifier. It is searched for in one
// key and pasted into a hand-built one, so tag and length belong to it.
const QByteArray kSecp521r1Oid = QByteArray::fromHex("06052b81040023");
}

// Qt Test runs the private slots in the order declared, initTestCase first, and calls a _data slot
// before its test to supply the rows. If initTestCase fails the tests are not run, so they use
// m_key without checking it again.
class tst_EcKey : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void generatedKeyForms();
    void publicImport_data();
    void publicImport();
    void compressedFormIsKept();
    void publicImportFromSeveralThreads();
    void privateImportAndScalar();
    void knownSignatureVerifies();
    void signVerifyAndTamper();
    void verifyKeysAreNotConfused();
    void oneRecordFromSeveralThreads();
    void signatureForm();
    void signatureParse_data();
    void signatureParse();
    void sharedSecret();
    void sharedSecretNeedsAPointOfTheCurve_data();
    void sharedSecretNeedsAPointOfTheCurve();
    void ecdhCipherContext();

private:
    // Builds the HKDF settings that both ends of an agreement must share. The info text goes into
    // the derivation, so different texts lead to different keys.
    KdfMeta hkdfMeta(const QByteArray &info) const
    {
        tovra_kdf kdf;
        tovra_kdf_descriptor(8, &kdf);
        return KdfMeta(tovra_kdf_meta_create(
            kdf, nullptr, tovra_byte_buffer_create(info.constData(), uint32_t(info.size()))));
    }
    // Has no value until initTestCase fills it. It carries the calls under test together with the
    // default curve and cipher.
    tovra_crypto_engine m_engine;
    tovra_digest m_sha512;
    // Shared by the tests, and used both to make the rows of signatureParse and to verify them. A
    // test that needs a key without its private part drops it from a copy, as a change here would
    // reach the tests that follow.
    EcKey m_key;
};

void tst_EcKey::initTestCase()
{
    tovra_crypto_engine_default(&m_engine);
    tovra_digest_by_id(TOVRA_DIGEST_SHA512, &m_sha512);
    // The engine must be filled by now: it supplies both the call and the curve.
    m_key.reset(m_engine.ec_random_key(m_engine.default_curve));
    QVERIFY(m_key);
}

void tst_EcKey::generatedKeyForms()
{
    QCOMPARE(m_key->public_data->length, 134u);
    QCOMPARE(int(m_key->public_data->bytes[0]), 0);
    QCOMPARE(int(m_key->public_data->bytes[1]), 4); // uncompressed point
    const QByteArray der = toBytes(m_key->private_data);
    QCOMPARE(der.at(0), '\x30');
    QVERIFY(der.contains(kSecp521r1Oid)); // the curve is named, not spelled out
    // A curve with id 1 must give null, not a key on the default curve.
    tovra_ec_curve other { 1, 143 };
    QVERIFY(!EcKey(m_engine.ec_random_key(other)));
    EcKey copy(tovra_ec_key_copy(m_key.get()));
    QCOMPARE(toBytes(copy->private_data), der);
}

void tst_EcKey::publicImport_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ok");
    QTest::newRow("rfc key") << kRfcPublic << true;
    // The point is still good here; the leading byte alone must cause the refusal.
    QTest::newRow("curve byte 1") << QByteArray(1, '\1') + kRfcPublic.mid(1) << false;
    // In the standard point encoding a lone zero byte means the point at infinity; here it follows
    // curve byte 0.
    QTest::newRow("point at infinity") << QByteArray(2, '\0') << false;
    // Alters the last byte of y and leaves x. Length and form byte are still right, so it takes
    // the curve equation to notice.
    QTest::newRow("not on the curve") << flipped(kRfcPublic, 133) << false;
    QTest::newRow("truncated") << kRfcPublic.chopped(1) << false;
    QTest::newRow("curve byte only") << QByteArray(1, '\0') << false;
    QTest::newRow("trailing byte") << kRfcPublic + QByteArray(1, '\0') << false;
    // The hybrid form names y's parity (y of the rfc key is odd): the named one must be the true
    // one.
    const QByteArray xy = kRfcPublic.mid(2);
    QTest::newRow("hybrid") << QByteArray::fromHex("0007") + xy << true;
    QTest::newRow("hybrid, wrong parity") << QByteArray::fromHex("0006") + xy << false;
    // Form 3 would name the odd y of the rfc key. Form 2 with the same x names p - y, which is on
    // the curve too, so these 1 + 1 + 66 = 68 bytes are a valid key.
    QTest::newRow("compressed, the other y") << QByteArray::fromHex("0002") + xy.left(66) << true;
    // x equal to the field's prime 2^521 - 1.
    const QByteArray prime = QByteArray(1, '\1') + QByteArray(65, '\xff');
    // 01 and 65 bytes of ff make 1 + 520 = 521 one bits. Reduced modulo the prime this x would
    // pass for 0, so it must be refused for its range.
    QTest::newRow("x out of the field")
        << QByteArray::fromHex("0004") + prime + xy.mid(66) << false;
    QTest::newRow("unknown form byte") << QByteArray::fromHex("0005") + xy << false;
}

void tst_EcKey::publicImport()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ok);
    // The last argument tells the kind of input: 0 for public point bytes, 1 for a private key in
    // DER.
    EcKey key(m_engine.ec_key_import(toBuffer(bytes).get(), 0));
    QCOMPARE(bool(key), ok);
    if (ok) {
        // Accepted bytes are kept as they came; a compressed or hybrid point is not rewritten as
        // an uncompressed one.
        QCOMPARE(toBytes(key->public_data), bytes);
        QVERIFY(!key->private_data);
    }
}

void tst_EcKey::compressedFormIsKept()
{
    const QByteArray full = toBytes(m_key->public_data);
    // The compressed form replaces y with its parity. The prime is odd, so y and p - y differ in
    // their lowest bit, which is in byte 133: odd gives form 3, even gives form 2.
    const bool oddY = (quint8(full.at(133)) & 1) != 0;
    const QByteArray compressed
        = QByteArray(1, '\0') + QByteArray(1, oddY ? '\3' : '\2') + full.mid(2, 66);
    EcKey key(m_engine.ec_key_import(toBuffer(compressed).get(), 0));
    QVERIFY(key);
    QCOMPARE(toBytes(key->public_data), compressed);
    // Same point: a signature by the generated key verifies with the compressed import.
    Buffer data = toBuffer("same point");
    Signature signature(m_engine.ec_sign(m_key.get(), data.get(), m_sha512));
    QVERIFY(m_engine.ec_verify(signature.get(), key.get(), data.get()));
}

// The curve that public points are checked on is shared by every thread.
void tst_EcKey::publicImportFromSeveralThreads()
{
    const QByteArray good = kRfcPublic;
    const QByteArray bad = flipped(kRfcPublic, 133);
    // The workers count mismatches because QVERIFY would merely return from the lambda. In the
    // test body, a failed check before the joins would destroy running threads and end the
    // program.
    std::atomic<int> wrong { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 100; ++i) {
                EcKey key(m_engine.ec_key_import(toBuffer(good).get(), 0));
                EcKey none(m_engine.ec_key_import(toBuffer(bad).get(), 0));
                // The null test comes first, so public_data is not read from a failed import.
                if (!key || toBytes(key->public_data) != good || none)
                    ++wrong;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    QCOMPARE(wrong.load(), 0);
}

// Covers a DER round trip, a DER without its public part, two DERs patched to contradict the
// rules, and bare hex scalars. The two patches replace bytes one for one, so the DER lengths stay
// right and the refusal has to come from the contents.
void tst_EcKey::privateImportAndScalar()
{
    EcKey imported(m_engine.ec_key_import(m_key->private_data, 1));
    QVERIFY(imported);
    QCOMPARE(toBytes(imported->public_data), toBytes(m_key->public_data));
    QCOMPARE(toBytes(imported->private_data), toBytes(m_key->private_data));
    // Byte 0 is the sequence tag, so this input no longer starts as a DER key.
    QVERIFY(!EcKey(
        m_engine.ec_key_import(toBuffer(flipped(toBytes(m_key->private_data), 0)).get(), 1)));

    // Without the optional public key the DER takes the generic path and the point is computed.
    const QByteArray der = toBytes(m_key->private_data);
    // Finds the octet string with the scalar: tag 04, length 42 hex, which is 66. Taking 68 bytes
    // from here gets the whole element, and the scalar itself starts at scalarAt + 2.
    const int scalarAt = der.indexOf(QByteArray::fromHex("0442"));
    // Version 1, the scalar, then the curve under tag a0: 3 + 68 + 2 + 7 = 80 bytes. That is below
    // 128, so one length byte is enough in the sequence header.
    const QByteArray inner = QByteArray::fromHex("020101") + der.mid(scalarAt, 68)
        + QByteArray::fromHex("a007") + kSecp521r1Oid;
    const QByteArray noPublic
        = QByteArray::fromHex("30") + QByteArray(1, char(inner.size())) + inner;
    EcKey computed(m_engine.ec_key_import(toBuffer(noPublic).get(), 1));
    QVERIFY(computed);
    QCOMPARE(toBytes(computed->public_data), toBytes(m_key->public_data));

    // The scalar of one key beside the public point of another: refused, not shown as either.
    EcKey other(m_engine.ec_random_key(m_engine.default_curve));
    const QByteArray otherPoint = toBytes(other->public_data).mid(1);
    QCOMPARE(otherPoint.size(), 133);
    // The DER must end with the point without its curve byte. This makes sure that the cut of 133
    // bytes below swaps the point and nothing else.
    QVERIFY(der.endsWith(toBytes(m_key->public_data).mid(1)));
    const QByteArray mixed = der.left(der.size() - 133) + otherPoint;
    QVERIFY(!EcKey(m_engine.ec_key_import(toBuffer(mixed).get(), 1)));
    // A scalar at or past the group order names the same point as its residue: one form only.
    EC_GROUP *group = EC_GROUP_new_by_curve_name(NID_secp521r1);
    QByteArray order(66, '\0');
    QVERIFY(group);
    // The order belongs to the group, so it is copied out before the group is freed. Its 521 bits
    // take 66 bytes, and BN_bn2binpad returns that width, or -1 if the number does not fit.
    QCOMPARE(BN_bn2binpad(
                 EC_GROUP_get0_order(group), reinterpret_cast<unsigned char *>(order.data()), 66),
        66);
    EC_GROUP_free(group);
    QCOMPARE(order.size(), 66);
    const QByteArray atOrder = der.left(scalarAt + 2) + order + der.mid(scalarAt + 2 + 66);
    QVERIFY(!EcKey(m_engine.ec_key_import(toBuffer(atOrder).get(), 1)));

    // A copy, because its id is changed below and the engine's default must stay as it is for
    // later tests.
    tovra_ec_curve curve = m_engine.default_curve;
    EcKey fromScalar(tovra_ec_key_import_private_scalar(curve, kRfcScalar));
    QVERIFY(fromScalar);
    QCOMPARE(toBytes(fromScalar->public_data), kRfcPublic);
    // Zero would give the point at infinity, so it is no private key.
    QVERIFY(!EcKey(tovra_ec_key_import_private_scalar(curve, "0")));
    QVERIFY(!EcKey(tovra_ec_key_import_private_scalar(curve, "xyz")));
    curve.id = 1;
    QVERIFY(!EcKey(tovra_ec_key_import_private_scalar(curve, kRfcScalar)));
}

void tst_EcKey::knownSignatureVerifies()
{
    EcKey key(m_engine.ec_key_import(toBuffer(kRfcPublic).get(), 0));
    Signature signature(tovra_ecdsa_result_create(m_engine.default_curve, m_sha512,
        tovra_byte_buffer_create(kRfcSignatureDer.constData(), uint32_t(kRfcSignatureDer.size()))));
    Buffer sample = toBuffer("sample");
    QVERIFY(m_engine.ec_verify(signature.get(), key.get(), sample.get()));
    QVERIFY(!m_engine.ec_verify(signature.get(), key.get(), toBuffer("samplf").get()));
    // The digest is taken from the signature record: with this one field changed, the same key,
    // data and signature bytes must fail.
    signature->digest.id = TOVRA_DIGEST_SHA256;
    QVERIFY(!m_engine.ec_verify(signature.get(), key.get(), sample.get()));
}

void tst_EcKey::signVerifyAndTamper()
{
    Buffer data = toBuffer("signed data");
    Signature signature(m_engine.ec_sign(m_key.get(), data.get(), m_sha512));
    QVERIFY(signature);
    // r and s are below a 521-bit order, so each takes 66 bytes at most: 3 + 2 * (2 + 66) = 139.
    // The 3 is the tag and a two-byte length, needed since 136 is over 127.
    QVERIFY(signature->signature->length <= 139);
    QVERIFY(m_engine.ec_verify(signature.get(), m_key.get(), data.get()));
    EcKey other(m_engine.ec_random_key(m_engine.default_curve));
    QVERIFY(!m_engine.ec_verify(signature.get(), other.get(), data.get()));
    // The last byte belongs to s, so the DER stays well formed and the signature must fail on its
    // value.
    signature->signature->bytes[signature->signature->length - 1] ^= 1;
    QVERIFY(!m_engine.ec_verify(signature.get(), m_key.get(), data.get()));

    // Signing needs the private part, so a copy without it must give null.
    EcKey publicOnly(tovra_ec_key_copy(m_key.get()));
    tovra_ec_key_drop_private(publicOnly.get());
    QVERIFY(!Signature(m_engine.ec_sign(publicOnly.get(), data.get(), m_sha512)));
}

// Several keys checked in turns: each verifies its own signature only, also once compressed.
void tst_EcKey::verifyKeysAreNotConfused()
{
    Buffer data = toBuffer("turns");
    std::vector<EcKey> keys;
    std::vector<Signature> signatures;
    for (int i = 0; i < 11; ++i) {
        keys.emplace_back(m_engine.ec_random_key(m_engine.default_curve));
        signatures.emplace_back(m_engine.ec_sign(keys.back().get(), data.get(), m_sha512));
        QVERIFY(keys.back() && signatures.back());
    }
    // A round visits all 11 keys, so a key is met again after ten others were used. The
    // neighbour's signature must fail; the remainder pairs key 10 with signature 0.
    for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < keys.size(); ++i) {
            const tovra_ec_key *key = keys[i].get();
            QVERIFY(m_engine.ec_verify(signatures[i].get(), key, data.get()));
            QVERIFY(!m_engine.ec_verify(signatures[(i + 1) % keys.size()].get(), key, data.get()));
        }
    }
    const QByteArray full = toBytes(keys[0]->public_data);
    const QByteArray compressed = QByteArray(1, '\0')
        + QByteArray(1, (quint8(full.at(133)) & 1) ? '\3' : '\2') + full.mid(2, 66);
    // The record's bytes now differ from those of keys[0], but it is the same point, so the
    // answers must be the same.
    EcKey small(m_engine.ec_key_import(toBuffer(compressed).get(), 0));
    QVERIFY(small);
    QVERIFY(m_engine.ec_verify(signatures[0].get(), small.get(), data.get()));
    QVERIFY(!m_engine.ec_verify(signatures[1].get(), small.get(), data.get()));
}

// A record is used by several threads at once and copied while they do; a copy keeps working once
// its original is gone, and dropping a copy's private part leaves the original's.
void tst_EcKey::oneRecordFromSeveralThreads()
{
    Buffer data = toBuffer("threads");
    EcKey peer(m_engine.ec_random_key(m_engine.default_curve));
    Signature signature(m_engine.ec_sign(m_key.get(), data.get(), m_sha512));
    Signature foreign(m_engine.ec_sign(peer.get(), data.get(), m_sha512));
    // The expected secret is computed once, before the threads start. toBytes runs before the
    // temporary Buffer is freed at the end of the statement.
    const QByteArray secret
        = toBytes(Buffer(m_engine.ecdh_shared_secret(m_key.get(), peer.get())).get());
    QVERIFY(signature && foreign && !secret.isEmpty());
    for (int round = 0; round < 3; ++round) {
        // Built from the bytes: nothing of it is loaded yet when the threads start.
        EcKey record(tovra_ec_key_create(m_key->curve, tovra_byte_buffer_copy(m_key->public_data),
            tovra_byte_buffer_copy(m_key->private_data)));
        QVERIFY(record);
        std::atomic<int> wrong { 0 };
        // Sized before the threads start and written one slot per thread, so it needs no lock.
        // Growing it meanwhile could move the slots.
        std::vector<EcKey> copies(4);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            // t is captured by value because the loop goes on changing it. The rest is shared by
            // reference and stays alive until the joins.
            threads.emplace_back([&, t] {
                // Pass 0 uses the record and then copies it, pass 1 uses the record while other
                // threads may be copying it, and pass 2 uses this thread's copy, which pass 0 must
                // have made.
                for (int i = 0; i < 3; ++i) {
                    const tovra_ec_key *key = i == 2 ? copies[size_t(t)].get() : record.get();
                    if (!m_engine.ec_verify(signature.get(), key, data.get())
                        || m_engine.ec_verify(foreign.get(), key, data.get())
                        || toBytes(Buffer(m_engine.ecdh_shared_secret(key, peer.get())).get())
                            != secret)
                        ++wrong;
                    if (i == 0)
                        copies[size_t(t)].reset(tovra_ec_key_copy(record.get()));
                }
            });
        }
        for (std::thread &thread : threads)
            thread.join();
        QCOMPARE(wrong.load(), 0);
        // The threads are joined, so the record is no longer in use. After this, copies[0] without
        // its private part can still verify but not agree on a secret, and copies[1] must still do
        // so.
        record.reset();
        tovra_ec_key_drop_private(copies[0].get());
        QVERIFY(!Buffer(m_engine.ecdh_shared_secret(copies[0].get(), peer.get())));
        QVERIFY(m_engine.ec_verify(signature.get(), copies[0].get(), data.get()));
        QCOMPARE(toBytes(Buffer(m_engine.ecdh_shared_secret(copies[1].get(), peer.get())).get()),
            secret);
    }
}

void tst_EcKey::signatureForm()
{
    for (int i = 0; i < 8; ++i) { // DER lengths vary with leading zeros of r and s
        Buffer data = toBuffer(QByteArray::number(i));
        Signature signature(m_engine.ec_sign(m_key.get(), data.get(), m_sha512));
        Buffer form(tovra_ecdsa_result_serialise(signature.get()));
        // One byte for curve and digest, one for the padding length, then zero padding and the
        // DER, which share 141 bytes. A DER of 138 bytes gets padding 3, one of 139 gets 2.
        QCOMPARE(form->length, 143u);
        // The upper four bits are the curve id and the lower four the digest id, so 03 is curve 0
        // with digest 3.
        QCOMPARE(int(form->bytes[0]), 0x03);
        const uint32_t padding = form->bytes[1];
        QCOMPARE(padding, 141 - signature->signature->length);
        QCOMPARE(toBytes(form.get()).mid(2, int(padding)), QByteArray(int(padding), '\0'));
        Signature parsed(tovra_ecdsa_result_parse(form.get()));
        QCOMPARE(parsed->curve.id, 0u);
        QCOMPARE(parsed->digest.id, 3u);
        QCOMPARE(toBytes(parsed->signature), toBytes(signature->signature));
        QVERIFY(m_engine.ec_verify(parsed.get(), m_key.get(), data.get()));
    }
    // A DER signature that does not fit the fixed form is refused.
    Signature tooLong(tovra_ecdsa_result_create(
        m_engine.default_curve, m_sha512, tovra_byte_buffer_create_zeroed(142)));
    // 142 bytes would need a padding of 141 - 142, which is below zero.
    QVERIFY(!Buffer(tovra_ecdsa_result_serialise(tooLong.get())));
}

void tst_EcKey::signatureParse_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The outcome of tovra_ecdsa_result_parse, which wants the full 143 bytes. The next column is
    // for tovra_ecdsa_result_parse_stored, which also takes shorter padding.
    QTest::addColumn<bool>("received");
    QTest::addColumn<bool>("stored");
    QTest::newRow("short padding") << QByteArray::fromHex("0300aabb") << false << true;
    QTest::newRow("unknown curve") << QByteArray::fromHex("1300aabb") << false << false;
    QTest::newRow("unknown digest") << QByteArray::fromHex("0400aabb") << false << false;
    // Padding 2 uses up both bytes after the header and leaves nothing for a signature.
    QTest::newRow("padding past end") << QByteArray::fromHex("0302aabb") << false << false;
    QTest::newRow("one byte") << QByteArray::fromHex("03") << false << false;

    // The same signature in other byte forms: only the fixed form is taken from outside.
    Buffer data = toBuffer("one form");
    Signature signature(m_engine.ec_sign(m_key.get(), data.get(), m_sha512));
    const QByteArray form = toBytes(Buffer(tovra_ecdsa_result_serialise(signature.get())).get());
    const int padding = quint8(form.at(1));
    // The rows below need at least two padding bytes; with one, the first and the last would be
    // the same byte.
    QVERIFY(padding >= 2 && form.size() == 143);
    const QByteArray der = form.mid(2 + padding);
    QTest::newRow("fixed form") << form << true << true;
    QByteArray dirty = form;
    dirty[2] = '\x01';
    QTest::newRow("non-zero first padding byte") << dirty << false << false;
    dirty = form;
    // Padding starts at index 2, so it ends at 1 + padding: a padding of 3 covers 2, 3 and 4.
    dirty[1 + padding] = '\x80';
    QTest::newRow("non-zero last padding byte") << dirty << false << false;
    // Count and padding shrink together, so the input agrees with itself and is merely one byte
    // short of 143.
    const QByteArray shorter
        = form.left(1) + QByteArray(1, char(padding - 1)) + QByteArray(padding - 1, '\0') + der;
    QTest::newRow("one padding byte left out") << shorter << false << true;
    const QByteArray noPadding = form.left(1) + QByteArray(1, '\0') + der;
    QTest::newRow("no padding") << noPadding << false << true;
    const QByteArray longer
        = form.left(1) + QByteArray(1, char(padding + 1)) + QByteArray(padding + 1, '\0') + der;
    // Count and padding agree here too, but at 144 bytes both parsers must refuse.
    QTest::newRow("one padding byte too many") << longer << false << false;
    QTest::newRow("trailing byte") << form + QByteArray(1, '\0') << false << false;
}

void tst_EcKey::signatureParse()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, received);
    QFETCH(bool, stored);
    QCOMPARE(bool(Signature(tovra_ecdsa_result_parse(toBuffer(bytes).get()))), received);
    Signature fromStore(tovra_ecdsa_result_parse_stored(toBuffer(bytes).get()));
    QCOMPARE(bool(fromStore), stored);
    if (fromStore && bytes.size() > 4) { // a real signature: every accepted form verifies alike
        QCOMPARE(Buffer(tovra_ecdsa_result_serialise(fromStore.get()))->length, 143u);
        // Works because the _data slot signed with the same m_key; the text must match the one
        // signed there.
        QVERIFY(m_engine.ec_verify(fromStore.get(), m_key.get(), toBuffer("one form").get()));
    }
}

void tst_EcKey::sharedSecret()
{
    EcKey other(m_engine.ec_random_key(m_engine.default_curve));
    Buffer ab(m_engine.ecdh_shared_secret(m_key.get(), other.get()));
    Buffer ba(m_engine.ecdh_shared_secret(other.get(), m_key.get()));
    QVERIFY(ab);
    // An x coordinate of 521 bits needs 66 bytes, as 65 * 8 = 520 is one short. Leading zeros are
    // kept, so the length does not vary.
    QCOMPARE(ab->length, 66u);
    QCOMPARE(toBytes(ab.get()), toBytes(ba.get()));
    EcKey publicOnly(tovra_ec_key_copy(m_key.get()));
    tovra_ec_key_drop_private(publicOnly.get());
    QVERIFY(!Buffer(m_engine.ecdh_shared_secret(publicOnly.get(), other.get())));
}

void tst_EcKey::sharedSecretNeedsAPointOfTheCurve_data()
{
    QTest::addColumn<QByteArray>("peer");
    QByteArray pastTheField = kRfcPublic;
    pastTheField.replace(2, 66, QByteArray(1, '\x01') + QByteArray(65, '\xff')); // x = p
    QTest::newRow("not on the curve") << flipped(kRfcPublic, 133);
    QTest::newRow("point at infinity") << QByteArray(2, '\0');
    QTest::newRow("x not below p") << pastTheField;
    // The record made from this still has the curve of m_key in its curve field, so the refusal
    // must come from the byte before the point.
    QTest::newRow("another curve") << QByteArray(1, '\1') + kRfcPublic.mid(1);
}

// A peer record made without the import's checks is checked all the same before the agreement.
void tst_EcKey::sharedSecretNeedsAPointOfTheCurve()
{
    QFETCH(QByteArray, peer);
    // Creation accepts even these bad points, which leaves the refusal to the agreement. release()
    // gives the buffer up to the record.
    EcKey record(tovra_ec_key_create(m_key->curve, toBuffer(peer).release(), nullptr));
    QVERIFY(record);
    QVERIFY(!Buffer(m_engine.ecdh_shared_secret(m_key.get(), record.get())));
    // The control: a record made the same way from a good point works, so the refusal above is due
    // to the point.
    EcKey genuine(tovra_ec_key_create(m_key->curve, toBuffer(kRfcPublic).release(), nullptr));
    QVERIFY(Buffer(m_engine.ecdh_shared_secret(m_key.get(), genuine.get())));
}

void tst_EcKey::ecdhCipherContext()
{
    const tovra_cipher gcm = m_engine.default_cipher;
    EcdhCtx alice(tovra_ecdh_cipher_ctx_create_random(&m_engine, m_engine.default_curve, gcm));
    EcdhCtx bob(tovra_ecdh_cipher_ctx_create_random(&m_engine, m_engine.default_curve, gcm));
    QVERIFY(alice && bob);
    // These stand for what the two sides exchange. The private part is dropped from copies, so the
    // contexts keep theirs.
    EcKey alicePublic(tovra_ec_key_copy(alice->key)), bobPublic(tovra_ec_key_copy(bob->key));
    tovra_ec_key_drop_private(alicePublic.get());
    tovra_ec_key_drop_private(bobPublic.get());
    KdfMeta meta = hkdfMeta("shared info");

    // Descriptor 8 asks for 64 bytes; the derived key is cut to the cipher's 32.
    CipherKey key(tovra_ecdh_cipher_ctx_derive_key(alice.get(), bobPublic.get(), meta.get()));
    QCOMPARE(key->key->length, 32u);

    // Alice's private key with Bob's public key gives the same secret as the reverse, so Bob opens
    // this with his own context, Alice's public key and the same settings.
    CipherResult sealed(tovra_ecdh_cipher_ctx_cipher(
        alice.get(), toBuffer("root keys").get(), bobPublic.get(), meta.get()));
    QVERIFY(sealed);
    Buffer opened(
        tovra_ecdh_cipher_ctx_decipher(bob.get(), sealed.get(), alicePublic.get(), meta.get()));
    QCOMPARE(toBytes(opened.get()), QByteArray("root keys"));

    KdfMeta otherInfo = hkdfMeta("other info");
    // Other info gives another key, and the GCM tag then fails, so the result is null and not
    // wrong bytes.
    QVERIFY(!Buffer(tovra_ecdh_cipher_ctx_decipher(
        bob.get(), sealed.get(), alicePublic.get(), otherInfo.get())));
    tovra_kdf scrypt;
    tovra_kdf_descriptor(1, &scrypt);
    KdfMeta notHkdf(tovra_kdf_meta_create(scrypt, tovra_byte_buffer_create_zeroed(16), nullptr));
    QVERIFY(
        !CipherKey(tovra_ecdh_cipher_ctx_derive_key(alice.get(), bobPublic.get(), notHkdf.get())));

    // Opening through the copy shows that it has bob's private key. This must come before the id
    // is changed, after which the same call has to fail.
    EcdhCtx copy(tovra_ecdh_cipher_ctx_copy(bob.get()));
    QCOMPARE(toBytes(Buffer(tovra_ecdh_cipher_ctx_decipher(
                                copy.get(), sealed.get(), alicePublic.get(), meta.get()))
                         .get()),
        QByteArray("root keys"));
    copy->cipher.id = 1; // the result's cipher must be the context's
    QVERIFY(!Buffer(
        tovra_ecdh_cipher_ctx_decipher(copy.get(), sealed.get(), alicePublic.get(), meta.get())));
}

// The class is declared in a source file, so its generated moc code has to be included here, after
// the class.
QTEST_GUILESS_MAIN(tst_EcKey)
#include "tst_EcKey.moc"
