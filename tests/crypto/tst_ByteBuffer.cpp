/*
 * Checks the C byte buffers and what is built on them: base64, hex, the descriptor tables, and the
 * byte layout of cipher keys and cipher results. A refused call returns null, so most checks wrap
 * the returned pointer in an owning handle and test that handle, which also frees a result that
 * should not have come. Ownership is part of what is tested: a key or result takes over the
 * buffers it is created from when creation succeeds and leaves them with the caller when it fails.
 * Each test builds its own data, so the slots can run in any order.
 */
#include "CryptoTestSupport.h"
#include "crypto/tovra_cipher.h"

#include <QtTest>

using CipherKey = Owned<tovra_cipher_key, tovra_cipher_key_destroy>;
using CipherResult = Owned<tovra_cipher_result, tovra_cipher_result_destroy>;

class tst_ByteBuffer : public QObject
{
    Q_OBJECT
private slots:
    void lengthLimits();
    void sections();
    void concatenation();
    void compare();
    // Qt Test pairs a slot with its _data slot by name and runs it once for each row; the column
    // names must match those in QFETCH.
    void base64Encode_data();
    void base64Encode();
    void base64Decode_data();
    void base64Decode();
    void hex_data();
    void hex();
    void descriptorTables();
    void cipherKeyLayout();
    void cipherKeyParse_data();
    void cipherKeyParse();
    void cipherResultInvariants();
    void cipherResultLayout_data();
    void cipherResultLayout();
};

void tst_ByteBuffer::lengthLimits()
{
    // Lengths run from 1 to 0x7ffffff7. Zero and the first value above the cap both give null, so
    // an empty buffer cannot be made and callers must treat empty input as its own case.
    QVERIFY(!Buffer(tovra_byte_buffer_create_empty(0)));
    QVERIFY(!Buffer(tovra_byte_buffer_create_empty(0x7ffffff8u)));
    QVERIFY(!Buffer(tovra_byte_buffer_create_zeroed(0xffffffffu)));
    QVERIFY(!Buffer(tovra_byte_buffer_create("x", 0)));
    // The largest length is accepted (address space permitting; the allocation is lazy).
    Buffer largest(tovra_byte_buffer_create_empty(TOVRA_BUFFER_MAX_LENGTH));
    if (largest)
        QCOMPARE(largest->length, 0x7ffffff7u);
    Buffer zeroed(tovra_byte_buffer_create_zeroed(5));
    QCOMPARE(toBytes(zeroed.get()), QByteArray(5, '\0'));

    // A raw pointer, because destroy_zero takes its address and sets it to null; an owning handle
    // would release it through the other destroy function.
    tovra_byte_buffer *owned = tovra_byte_buffer_create("secret", 6);
    tovra_byte_buffer_destroy_zero(&owned);
    QVERIFY(owned == nullptr);
    tovra_byte_buffer_destroy_zero(&owned); // null is accepted
}

void tst_ByteBuffer::sections()
{
    Buffer data = toBuffer("0123456789");
    // The arguments are offset and length: 2 and 3 pick the bytes at 2, 3 and 4.
    QCOMPARE(
        toBytes(Buffer(tovra_byte_buffer_copy_section(data.get(), 2, 3)).get()), QByteArray("234"));
    QCOMPARE(toBytes(Buffer(tovra_byte_buffer_copy_section(data.get(), 0, 10)).get()),
        QByteArray("0123456789"));
    // A section that runs over the end is refused, not shortened: 8 + 3 is 11 and the buffer holds
    // 10.
    QVERIFY(!Buffer(tovra_byte_buffer_copy_section(data.get(), 8, 3)));
    QVERIFY(!Buffer(tovra_byte_buffer_copy_section(data.get(), 2, 0)));
    // The sum of offset and length passes 32 bits here and would wrap round to 0x10.
    QVERIFY(!Buffer(tovra_byte_buffer_copy_section(data.get(), 0xfffffff0u, 0x20)));

    // Offset 8 plus length 2 ends exactly at 10, which still fits; the 3 bytes tried next would
    // end at 11. An overwrite does not grow the buffer.
    QVERIFY(tovra_byte_buffer_overwrite_section(data.get(), "ab", 8, 2));
    QCOMPARE(toBytes(data.get()), QByteArray("01234567ab"));
    QVERIFY(!tovra_byte_buffer_overwrite_section(data.get(), "abc", 8, 3));
    QCOMPARE(toBytes(data.get()), QByteArray("01234567ab"));
}

void tst_ByteBuffer::concatenation()
{
    Buffer a = toBuffer("ab"), b = toBuffer("cde");
    QCOMPARE(
        toBytes(Buffer(tovra_byte_buffer_concat(a.get(), b.get())).get()), QByteArray("abcde"));
    // Joining two buffers needs both of them, whereas concat_many skips null entries.
    QVERIFY(!Buffer(tovra_byte_buffer_concat(a.get(), nullptr)));

    // Lengths that add up beyond the cap are refused before anything is allocated.
    uint8_t byte = 0;
    // Records on the stack that claim 1 GiB each but point at a single byte, so a copy would read
    // far past it. The two lengths add up to 0x80000000, just over the cap of 0x7ffffff7. They
    // must not go into an owning handle, since neither they nor their byte came from the library.
    tovra_byte_buffer huge1 { 0x40000000u, &byte }, huge2 { 0x40000000u, &byte };
    QVERIFY(!Buffer(tovra_byte_buffer_concat(&huge1, &huge2)));
    const tovra_byte_buffer *hugeParts[] = { &huge1, &huge2 };
    QVERIFY(!Buffer(tovra_byte_buffer_concat_many(hugeParts, 2)));

    // Null entries add nothing and the same buffer may appear twice: ab, cde and ab again.
    const tovra_byte_buffer *parts[] = { nullptr, a.get(), nullptr, b.get(), a.get() };
    QCOMPARE(toBytes(Buffer(tovra_byte_buffer_concat_many(parts, 5)).get()), QByteArray("abcdeab"));
    // With nothing but nulls, or a count of 0, the total length is 0, and as there is no empty
    // buffer the result is null.
    const tovra_byte_buffer *nulls[] = { nullptr, nullptr };
    QVERIFY(!Buffer(tovra_byte_buffer_concat_many(nulls, 2)));
    QVERIFY(!Buffer(tovra_byte_buffer_concat_many(parts, 0)));
}

// Has the signature and the result convention of memcmp, where 0 means equal. It shows which part
// of a comparison is left to the function passed in and which is decided without it.
static int alwaysEqual(const void *, const void *, size_t)
{
    return 0;
}

void tst_ByteBuffer::compare()
{
    Buffer a = toBuffer("abc"), b = toBuffer("abc"), c = toBuffer("abd"), d = toBuffer("ab");
    // Without a function of the caller's own, the contents are compared by the built-in default.
    QVERIFY(tovra_byte_buffer_compare(a.get(), b.get(), nullptr));
    QVERIFY(!tovra_byte_buffer_compare(a.get(), c.get(), nullptr));
    QVERIFY(!tovra_byte_buffer_compare(a.get(), d.get(), alwaysEqual)); // lengths differ
    // At equal lengths the given function has the last word, so abc and abd pass as equal.
    QVERIFY(tovra_byte_buffer_compare(a.get(), c.get(), alwaysEqual));
    QVERIFY(!tovra_byte_buffer_compare(a.get(), nullptr, nullptr));
}

void tst_ByteBuffer::base64Encode_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("text");
    // RFC 4648 section 10 vectors.
    QTest::newRow("f") << QByteArray("f") << QByteArray("Zg==");
    QTest::newRow("fo") << QByteArray("fo") << QByteArray("Zm8=");
    QTest::newRow("foo") << QByteArray("foo") << QByteArray("Zm9v");
    QTest::newRow("foobar") << QByteArray("foobar") << QByteArray("Zm9vYmFy");
    // Reaches the last two characters of the alphabet: fb ff splits into 62 (+), 63 (/) and 60
    // (8), and one pad fills the group.
    QTest::newRow("high bytes") << QByteArray::fromHex("fbff") << QByteArray("+/8=");
}

void tst_ByteBuffer::base64Encode()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, text);
    // The unnamed input buffer lives until the end of this statement, so the encoder can read it
    // and nothing has to free it by hand.
    Buffer encoded(tovra_base64_encode(toBuffer(data).get()));
    QCOMPARE(toBytes(encoded.get()), text);
    // A zero byte follows the text and is not counted in length, so the bytes can also be read as
    // a C string.
    QCOMPARE(encoded->bytes[encoded->length], uint8_t(0));
    QCOMPARE(toBytes(Buffer(tovra_base64_decode(encoded.get())).get()), data);
}

void tst_ByteBuffer::base64Decode_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("padded") << QByteArray("Zg==") << true << QByteArray("f");
    QTest::newRow("one pad then end") << QByteArray("Zg=") << true << QByteArray("f");
    // One character holds 6 bits, too few for a byte, so a pad in second place ends the text with
    // nothing decoded. That is a failure, not an empty result.
    QTest::newRow("lone pad as second char") << QByteArray("Z=") << false << QByteArray();
    QTest::newRow("whitespace skipped") << QByteArray(" Zm\r\n9v\t") << true << QByteArray("foo");
    // The length 7 is given because the literal holds a NUL, at which the plain constructor would
    // stop. The characters after the NUL would be refused if they were read.
    QTest::newRow("stops at NUL") << QByteArray("Zm9v\0!!", 7) << true << QByteArray("foo");
    // The minus sign belongs to the URL-safe alphabet, which is not accepted here.
    QTest::newRow("bad character") << QByteArray("Zm-v") << false << QByteArray();
    QTest::newRow("high byte") << QByteArray("Zm\x80v") << false << QByteArray();
    QTest::newRow("no whole byte") << QByteArray("Z") << false << QByteArray();
    QTest::newRow("only padding") << QByteArray("====") << false << QByteArray();
}

void tst_ByteBuffer::base64Decode()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, ok);
    QFETCH(QByteArray, data);
    Buffer decoded(tovra_base64_decode(toBuffer(text).get()));
    QCOMPARE(bool(decoded), ok);
    // For a refused text the handle is null, which toBytes turns into the empty array the row
    // expects.
    QCOMPARE(toBytes(decoded.get()), data);
}

void tst_ByteBuffer::hex_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("upper") << QByteArray("AB01") << QByteArray::fromHex("ab01");
    QTest::newRow("odd tail ignored") << QByteArray("ab0") << QByteArray::fromHex("ab");
    // Each pair is read up to its first bad digit: in az only a counts, so the byte is 0x0a and
    // not 0xa0.
    QTest::newRow("bad low digit keeps the high one")
        << QByteArray("az") << QByteArray::fromHex("0a");
    // A pair without a valid digit gives 0 and decoding goes on, so bad hex is not reported to the
    // caller.
    QTest::newRow("no valid digit") << QByteArray("zz12") << QByteArray::fromHex("0012");
    QTest::newRow("too short") << QByteArray("a") << QByteArray();
}

void tst_ByteBuffer::hex()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, data);
    QCOMPARE(toBytes(Buffer(tovra_hex_decode(toBuffer(text).get())).get()), data);

    // Upper case is accepted on input, but the encoder writes lower case.
    Buffer encoded(tovra_hex_encode(toBuffer(QByteArray::fromHex("ab01")).get()));
    QCOMPARE(toBytes(encoded.get()), QByteArray("ab01"));
    QCOMPARE(encoded->bytes[4], uint8_t(0));
}

void tst_ByteBuffer::descriptorTables()
{
    // The sizes are pinned because a new field or other padding would move the bytes that the
    // scrypt check below reads by offset.
    QCOMPARE(sizeof(tovra_cipher), size_t(8));
    QCOMPARE(sizeof(tovra_digest), size_t(12));
    QCOMPARE(sizeof(tovra_ec_curve), size_t(8));
    QCOMPARE(sizeof(tovra_kdf), size_t(16));
    tovra_cipher gcm, ctr, none;
    QVERIFY(tovra_cipher_by_id(0, &gcm) && tovra_cipher_by_id(1, &ctr));
    // An unknown id is reported by the return value, so the descriptor must not be used before
    // that is checked.
    QVERIFY(!tovra_cipher_by_id(2, &none));
    QCOMPARE(int(gcm.key_length), 32);
    QCOMPARE(int(gcm.iv_length), 12);
    QCOMPARE(int(gcm.tag_length), 16);
    QCOMPARE(int(ctr.iv_length), 16);
    QCOMPARE(int(ctr.tag_length), 0);
    QVERIFY(gcm.authenticated && !ctr.authenticated);

    tovra_digest digest;
    // Digest ids start at 1, unlike those of ciphers and curves; 0 and 4 lie just outside the
    // range.
    QVERIFY(!tovra_digest_by_id(0, &digest) && !tovra_digest_by_id(4, &digest));
    QVERIFY(tovra_digest_by_id(2, &digest));
    QCOMPARE(digest.size, 48u);
    QCOMPARE(tovra_digest_for_curve(tovra_ec_curve { 0, 143 }).id, 3u);
    QCOMPARE(tovra_digest_for_cipher(ctr).id, 1u);
    tovra_ec_curve curve;
    QVERIFY(tovra_ec_curve_by_id(0, &curve) && !tovra_ec_curve_by_id(1, &curve));
    QCOMPARE(int(curve.signature_length), 143);

    tovra_kdf kdf;
    // Id 6 has a descriptor but the lookup by id refuses it, so the two functions do not accept
    // the same set and cannot be swapped.
    QVERIFY(!tovra_kdf_by_id(6, &kdf) && tovra_kdf_descriptor(6, &kdf));
    QVERIFY(tovra_kdf_by_id(1, &kdf));
    const auto *raw = reinterpret_cast<const uint8_t *>(&kdf);
    QCOMPARE(int(raw[12]), 1); // p
    QCOMPARE(int(raw[13]), 8); // r
    // N is 2 to the power 17, or 131072. With r = 8, scrypt works on 128 * 131072 * 8 bytes, which
    // is 128 MiB for one derivation.
    QCOMPARE(int(kdf.cost.scrypt.log2_n), 17);
}

void tst_ByteBuffer::cipherKeyLayout()
{
    tovra_cipher gcm;
    tovra_cipher_by_id(0, &gcm);
    const QByteArray raw
        = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    // 31 bytes are one short of what the cipher needs. After the refusal the temporary handle
    // still frees them.
    QVERIFY(!CipherKey(tovra_cipher_key_create(gcm, toBuffer(raw.left(31)).get()))); // not taken
    // Kept as a raw pointer because the key takes it over on success; an owning handle would free
    // the same buffer a second time.
    tovra_byte_buffer *bytes = tovra_byte_buffer_create(raw.constData(), 32);
    CipherKey key(tovra_cipher_key_create(gcm, bytes));
    QVERIFY(key);
    Buffer serialised(tovra_cipher_key_serialise(key.get()));
    // The serialised form is one byte for the cipher id followed by the raw key, 33 bytes in all.
    QCOMPARE(toBytes(serialised.get()), QByteArray(1, '\0') + raw);
    CipherKey copy(tovra_cipher_key_copy(key.get()));
    QCOMPARE(toBytes(copy->key), raw);
}

void tst_ByteBuffer::cipherKeyParse_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ok");
    const QByteArray key(32, 'k');
    QTest::newRow("gcm") << QByteArray(1, '\0') + key << true;
    QTest::newRow("ctr") << QByteArray(1, '\1') + key << true;
    // Parsing takes the id and 32 bytes and leaves the rest, so serialising the key again need not
    // give back the input.
    QTest::newRow("trailing byte ignored") << QByteArray(1, '\0') + key + "x" << true;
    QTest::newRow("short") << QByteArray(1, '\0') + key.left(31) << false;
    QTest::newRow("unknown id") << QByteArray(1, '\2') + key << false;
    QTest::newRow("one byte") << QByteArray(1, '\0') << false;
}

void tst_ByteBuffer::cipherKeyParse()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ok);
    CipherKey key(tovra_cipher_key_parse(toBuffer(bytes).get()));
    QCOMPARE(bool(key), ok);
    if (ok) {
        QCOMPARE(key->cipher.id, uint32_t(bytes[0]));
        // Bounded to 32 bytes because one accepted row carries an extra byte that must not end up
        // in the key.
        QCOMPARE(toBytes(key->key), bytes.mid(1, 32));
    }
}

void tst_ByteBuffer::cipherResultInvariants()
{
    tovra_cipher gcm, ctr;
    tovra_cipher_by_id(0, &gcm);
    tovra_cipher_by_id(1, &ctr);
    Buffer iv12 = toBuffer(QByteArray(12, 'i')), iv16 = toBuffer(QByteArray(16, 'i'));
    Buffer tag = toBuffer(QByteArray(16, 't')), shortTag = toBuffer(QByteArray(15, 't'));
    // GCM needs a 12-byte IV and a 16-byte tag; CTR needs a 16-byte IV and takes no tag. Each of
    // these calls breaks one of those rules. They pass get() because a refused call leaves the
    // parts with their handles, which is why the same IV and tag can be used again.
    QVERIFY(!CipherResult(tovra_cipher_result_create(gcm, iv12.get(), nullptr, nullptr)));
    QVERIFY(!CipherResult(tovra_cipher_result_create(gcm, iv12.get(), nullptr, shortTag.get())));
    QVERIFY(!CipherResult(tovra_cipher_result_create(gcm, iv16.get(), nullptr, tag.get())));
    QVERIFY(!CipherResult(tovra_cipher_result_create(ctr, iv16.get(), nullptr, tag.get())));
    QVERIFY(!CipherResult(tovra_cipher_result_create(ctr, nullptr, nullptr, nullptr)));

    // This call succeeds and the result takes over both parts, so the handles give them up with
    // release().
    CipherResult headerOnly(
        tovra_cipher_result_create(gcm, iv12.release(), nullptr, tag.release()));
    QVERIFY(headerOnly);
    // A result without ciphertext can be created, copied and freed, but it does not count as
    // valid. Code that gets a non-null result must still ask is_valid before it touches the
    // ciphertext.
    QVERIFY(!tovra_cipher_result_is_valid(headerOnly.get()));
    CipherResult copy(tovra_cipher_result_copy(headerOnly.get()));
    QVERIFY(copy && !copy->ciphertext);
}

void tst_ByteBuffer::cipherResultLayout_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("hasCiphertext");
    const QByteArray iv12(12, 'i'), iv16(16, 'j'), tag(16, 't');
    // The order is id, IV, tag, ciphertext, with the tag ahead of the data. The header is 1 + 12 +
    // 16 = 29 bytes for GCM and 1 + 16 = 17 for CTR, so a GCM input of 28 bytes is refused.
    QTest::newRow("gcm") << QByteArray(1, '\0') + iv12 + tag + "cipher" << true << true;
    QTest::newRow("gcm 29 bytes, no ciphertext")
        << QByteArray(1, '\0') + iv12 + tag << true << false;
    QTest::newRow("gcm 28 bytes") << QByteArray(1, '\0') + iv12 + tag.left(15) << false << false;
    QTest::newRow("ctr") << QByteArray(1, '\1') + iv16 + "cipher" << true << true;
    QTest::newRow("ctr 17 bytes") << QByteArray(1, '\1') + iv16 << true << false;
    QTest::newRow("unknown id") << QByteArray(1, '\5') + iv16 + tag << false << false;
}

void tst_ByteBuffer::cipherResultLayout()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ok);
    QFETCH(bool, hasCiphertext);
    CipherResult result(tovra_cipher_result_parse(toBuffer(bytes).get()));
    QCOMPARE(bool(result), ok);
    // A refused input has no record, and the checks below would follow a null pointer.
    if (!ok)
        return;
    QCOMPARE(bool(result->ciphertext), hasCiphertext);
    QCOMPARE(bool(tovra_cipher_result_is_valid(result.get())), hasCiphertext);
    // Serialising gives back the exact input, also when there is only a header.
    QCOMPARE(toBytes(Buffer(tovra_cipher_result_serialise(result.get())).get()), bytes);
}

QTEST_GUILESS_MAIN(tst_ByteBuffer)
#include "tst_ByteBuffer.moc"
