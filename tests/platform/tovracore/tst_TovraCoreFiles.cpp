/*
 * Exercises the library's GCM encryption on byte buffers and on files, and its SHA-512 file hash.
 * Each test gets a fresh temporary directory: init notes the live-value snapshot before creating
 * it, and cleanup deletes it and compares the snapshot again, so a test that leaves the snapshot
 * different fails. Keys, buffers and paths go into the library through short-lived wrappers, and
 * results come back through takeBytes and takeText. The file tests use the buffer calls as a
 * cross-check, and expected hashes come from Qt's own SHA-512.
 */
#include "TovraCoreTestSupport.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Attachment encryption: buffers and files round-trip under either key form, a wrong key or a
// changed byte opens nothing, and failures never leave a partial or replaced file behind.
class tst_TovraCoreFiles : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void buffersRoundTripUnderEitherKeyForm_data();
    void buffersRoundTripUnderEitherKeyForm();
    void buffersRefuseWrongKeyTamperAndEmpty();
    void filesRoundTripAndMatchTheBufferForm();
    void fileFailuresLeaveDestinationsAlone();
    void fileHash();

private:
    // Valid only between init and cleanup. Tests can reuse names such as "plain" and "out" because
    // the directory is new each time.
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Replaces existing content, since WriteOnly alone truncates. A short write counts as failure.
    static bool write(const QString &path, const QByteArray &content);
    // A file that cannot be opened and an empty file both give an empty array, so callers compare
    // against non-empty content.
    static QByteArray read(const QString &path);

    std::unique_ptr<QTemporaryDir> m_dir;
    LiveValues m_liveAtStart;
};

namespace {

// 32 bytes counting from 0x00 to 0x1f. Its hex form is 64 characters, which is how the two key
// forms differ in length.
const QByteArray kRawKey
    = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");

} // namespace

void tst_TovraCoreFiles::init()
{
    m_liveAtStart = liveValues();
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

// Runs after the test's local wrappers have gone out of scope, so what they held no longer counts
// in the comparison.
void tst_TovraCoreFiles::cleanup()
{
    m_dir.reset();
    QCOMPARE(liveValues(), m_liveAtStart);
}

bool tst_TovraCoreFiles::write(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray tst_TovraCoreFiles::read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void tst_TovraCoreFiles::buffersRoundTripUnderEitherKeyForm_data()
{
    QTest::addColumn<QByteArray>("encodeKey");
    QTest::addColumn<QByteArray>("decodeKey");
    // Encoding under one form and decoding under the other proves that both name the same key; the
    // last row also shows that the case of the hex digits does not matter.
    QTest::newRow("raw, raw") << kRawKey << kRawKey;
    QTest::newRow("hex, raw") << kRawKey.toHex() << kRawKey;
    QTest::newRow("raw, upper-case hex") << kRawKey << kRawKey.toHex().toUpper();
}

void tst_TovraCoreFiles::buffersRoundTripUnderEitherKeyForm()
{
    QFETCH(QByteArray, encodeKey);
    QFETCH(QByteArray, decodeKey);
    // The literal macro keeps the zero byte and what follows it, 21 bytes in all, so a call that
    // stopped at a terminator would fail the comparison.
    const QByteArray plain = QByteArrayLiteral("a picture's bytes \x00\x01\x02");
    // The wrapper temporaries live until the end of the full expression, so the pointers from
    // get() stay valid for the whole call.
    const QByteArray cipher
        = takeBytes(encodePlainTextGCM(cfData(plain).get(), cfData(encodeKey).get()));
    QVERIFY(!cipher.isEmpty());
    QVERIFY(!cipher.contains(plain));
    QCOMPARE(takeBytes(decodeCipherTextGCM(cfData(cipher).get(), cfData(decodeKey).get())), plain);
}

void tst_TovraCoreFiles::buffersRefuseWrongKeyTamperAndEmpty()
{
    const QByteArray plain = QByteArrayLiteral("secret");
    auto key = cfData(kRawKey);
    const QByteArray cipher = takeBytes(encodePlainTextGCM(cfData(plain).get(), key.get()));
    QByteArray otherKey = kRawKey;
    // Turns the first key byte from 0x00 into 0x01: a single wrong bit must be enough for refusal.
    otherKey[0] = char(otherKey[0] ^ 1);
    QVERIFY(!decodeCipherTextGCM(cfData(cipher).get(), cfData(otherKey).get()));
    QByteArray changed = cipher;
    changed[changed.size() - 1] = char(changed[changed.size() - 1] ^ 0x80);
    QVERIFY(!decodeCipherTextGCM(cfData(changed).get(), key.get()));
    // Input cut to four bytes must be refused, not read past its end.
    QVERIFY(!decodeCipherTextGCM(cfData(cipher.left(4)).get(), key.get()));
    QVERIFY(!encodePlainTextGCM(nullptr, key.get()));
    // Five bytes match neither the raw nor the hex key length, and a null key is refused just like
    // a malformed one.
    QVERIFY(!encodePlainTextGCM(cfData(plain).get(), cfData(QByteArrayLiteral("short")).get()));
    QVERIFY(!encodePlainTextGCM(cfData(plain).get(), nullptr));
}

void tst_TovraCoreFiles::filesRoundTripAndMatchTheBufferForm()
{
    // 300003 bytes, with a tail that differs from the filler, so a lost or misplaced end shows up.
    const QByteArray plain = QByteArray(300000, 'x') + QByteArrayLiteral("end");
    QVERIFY(write(path("plain"), plain));
    auto key = cfData(kRawKey);
    QVERIFY(encodePlainFileGCM(
        key.get(), cfString(path("plain")).get(), cfString(path("cipher")).get()));
    const QByteArray cipher = read(path("cipher"));
    QVERIFY(cipher.size() > plain.size());
    // The file holds the buffer form, so either call opens what the other wrote.
    QCOMPARE(takeBytes(decodeCipherTextGCM(cfData(cipher).get(), key.get())), plain);
    QVERIFY(decodeCipherFileGCM(
        key.get(), cfString(path("cipher")).get(), cfString(path("out")).get()));
    QCOMPARE(read(path("out")), plain);
}

// Encryption refuses an existing destination, while decryption replaces one, but only once the
// cipher file has opened.
void tst_TovraCoreFiles::fileFailuresLeaveDestinationsAlone()
{
    auto key = cfData(kRawKey);
    QVERIFY(write(path("plain"), QByteArrayLiteral("new content")));
    // An existing cipher file is never replaced.
    QVERIFY(write(path("cipher"), QByteArrayLiteral("earlier")));
    QVERIFY(!encodePlainFileGCM(
        key.get(), cfString(path("plain")).get(), cfString(path("cipher")).get()));
    QCOMPARE(read(path("cipher")), QByteArrayLiteral("earlier"));
    // A missing source writes nothing.
    QVERIFY(!encodePlainFileGCM(
        key.get(), cfString(path("missing")).get(), cfString(path("c2")).get()));
    QVERIFY(!QFile::exists(path("c2")));

    // A cipher file that does not open leaves the plain destination as it was.
    QVERIFY(
        encodePlainFileGCM(key.get(), cfString(path("plain")).get(), cfString(path("c3")).get()));
    QByteArray changed = read(path("c3"));
    changed[changed.size() - 1] = char(changed[changed.size() - 1] ^ 1);
    // The damaged copy goes to its own file because c3 must stay intact for the wrong-key and
    // right-key steps below.
    QVERIFY(write(path("c4"), changed));
    // Known content in the destination reveals both a replaced file and one truncated before the
    // failure.
    QVERIFY(write(path("out"), QByteArrayLiteral("kept")));
    QVERIFY(
        !decodeCipherFileGCM(key.get(), cfString(path("c4")).get(), cfString(path("out")).get()));
    QCOMPARE(read(path("out")), QByteArrayLiteral("kept"));
    QByteArray otherKey = kRawKey;
    otherKey[5] = char(otherKey[5] ^ 1);
    QVERIFY(!decodeCipherFileGCM(
        cfData(otherKey).get(), cfString(path("c3")).get(), cfString(path("out")).get()));
    QCOMPARE(read(path("out")), QByteArrayLiteral("kept"));
    // The right key replaces it.
    QVERIFY(
        decodeCipherFileGCM(key.get(), cfString(path("c3")).get(), cfString(path("out")).get()));
    QCOMPARE(read(path("out")), QByteArrayLiteral("new content"));
}

void tst_TovraCoreFiles::fileHash()
{
    const QByteArray content = QByteArrayLiteral("hash me");
    QVERIFY(write(path("f"), content));
    QCOMPARE(takeText(getFileHashHexSHA512(cfString(path("f")).get())),
        QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha512).toHex()));
    // An empty file has a hash of its own, that of zero bytes, whereas a missing file or a null
    // path gives a null result.
    QVERIFY(write(path("empty"), QByteArray()));
    QCOMPARE(takeText(getFileHashHexSHA512(cfString(path("empty")).get())),
        QString::fromLatin1(
            QCryptographicHash::hash(QByteArray(), QCryptographicHash::Sha512).toHex()));
    QVERIFY(!getFileHashHexSHA512(cfString(path("missing")).get()));
    QVERIFY(!getFileHashHexSHA512(nullptr));
}

QTEST_APPLESS_MAIN(tst_TovraCoreFiles)
#include "tst_TovraCoreFiles.moc"
