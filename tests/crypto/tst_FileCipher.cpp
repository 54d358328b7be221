/*
 * Seals files with cipher_file and opens them with decipher_file, in GCM (cipher id 0) and CTR (id
 * 1), inside one temporary directory. The tests prepare a source, make the call and look at what
 * is on disk: sizes, header, contents, and whether a destination or its .temp neighbour was left.
 * An existing destination is refused, so the tests use distinct names or remove the old file
 * first.
 */
#include "CryptoTestSupport.h"
#include "crypto/tovra_crypto_engine.h"

#include <QtTest>

using CipherKey = Owned<tovra_cipher_key, tovra_cipher_key_destroy>;
using CipherResult = Owned<tovra_cipher_result, tovra_cipher_result_destroy>;

class tst_FileCipher : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { tovra_crypto_engine_default(&m_engine); }
    void roundTrip_data();
    void roundTrip();
    void tamperedGcmLeavesNoDestination_data();
    void tamperedGcmLeavesNoDestination();
    void ctrFile();
    void existingDestinationIsKept();
    void readErrorFails();
    void missingSource();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // The engine takes C strings in the platform's file name encoding. constData() of this
    // temporary is valid until the end of the full statement, which is enough for a call but not
    // for storing the pointer.
    static QByteArray local(const QString &path) { return QFile::encodeName(path); }
    static bool write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    // A missing file and an empty one both read as no bytes, so a caller that must tell them apart
    // checks existence too.
    static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    CipherKey key(uint32_t cipherId) const
    {
        tovra_cipher cipher;
        tovra_cipher_by_id(cipherId, &cipher);
        return CipherKey(m_engine.random_cipher_key(cipher));
    }
    // Reproducible bytes: 7, 38, 69 and so on, wrapping at 256, so index 9 gives 286 - 256 = 30.
    // The run repeats after 256 bytes.
    static QByteArray pattern(int size)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            bytes[i] = char((i * 31 + 7) & 0xff);
        return bytes;
    }

    tovra_crypto_engine m_engine;
    QTemporaryDir m_dir;
};

void tst_FileCipher::roundTrip_data()
{
    // The column type must match the rows and QFETCH, hence 0u and 1u below.
    QTest::addColumn<uint32_t>("cipherId");
    QTest::addColumn<int>("size");
    QTest::newRow("gcm empty") << 0u << 0;
    QTest::newRow("gcm 1") << 0u << 1;
    // The sizes sit around 4096: none, less than one block, exactly one with no tail, and several
    // with a rest.
    QTest::newRow("gcm one full block") << 0u << 4096;
    QTest::newRow("gcm blocks and tail") << 0u << 3 * 4096 + 123;
    QTest::newRow("ctr blocks and tail") << 1u << 2 * 4096 + 5;
}

void tst_FileCipher::roundTrip()
{
    QFETCH(uint32_t, cipherId);
    QFETCH(int, size);
    const QByteArray plain = pattern(size);
    // The row's name becomes the file name, as in gcm_1.plain, so rows do not meet each other's
    // files.
    const QString tag
        = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
    const QString source = path(tag + QStringLiteral(".plain")),
                  sealed = path(tag + QStringLiteral(".sealed")),
                  opened = path(tag + QStringLiteral(".opened"));
    QVERIFY(write(source, plain));
    CipherKey k = key(cipherId);
    QVERIFY(m_engine.cipher_file(k.get(), local(source).constData(), local(sealed).constData()));
    QVERIFY(!QFile::exists(sealed + QStringLiteral(".temp")));

    const QByteArray file = read(sealed);
    // GCM puts the id, IV and tag first, 29 bytes; CTR the id and a 16-byte IV, 17 bytes. Neither
    // mode pads, so 3 * 4096 + 123 = 12411 bytes become 12440.
    const int header = cipherId == 0 ? 29 : 17;
    QCOMPARE(file.size(), header + size);
    QCOMPARE(file.at(0), char(cipherId));
    // The file is a serialised cipher result: the one-shot decipher must agree with it.
    if (size > 0) {
        CipherResult result(tovra_cipher_result_parse(toBuffer(file).get()));
        QVERIFY(result);
        QCOMPARE(
            toBytes(Buffer(m_engine.decipher(result.get(), nullptr, k.get(), 0)).get()), plain);
    }
    QVERIFY(
        m_engine.decipher_file(k.get(), local(sealed).constData(), local(opened).constData(), 0));
    QCOMPARE(read(opened), plain);
    // For the empty row the comparison above would also pass with no file at all.
    QVERIFY(QFileInfo::exists(opened));
}

void tst_FileCipher::tamperedGcmLeavesNoDestination_data()
{
    QTest::addColumn<int>("index");
    // Offset 5000 lies beyond the first 4096 bytes, so a good block comes before the damage, while
    // GCM checks its tag at the end. No output from that block may remain.
    QTest::newRow("ciphertext") << 29 + 5000;
    QTest::newRow("tag") << 20;
    QTest::newRow("iv") << 1;
}

void tst_FileCipher::tamperedGcmLeavesNoDestination()
{
    QFETCH(int, index);
    const QString source = path(QStringLiteral("t.plain")),
                  sealed = path(QStringLiteral("t.sealed")),
                  opened = path(QStringLiteral("t.opened"));
    // The rows share these names, and cipher_file would refuse the sealed file left by the row
    // before.
    QFile::remove(sealed);
    QVERIFY(write(source, pattern(9000)));
    CipherKey k = key(0);
    QVERIFY(m_engine.cipher_file(k.get(), local(source).constData(), local(sealed).constData()));
    // read() has finished before write() opens the file and empties it.
    QVERIFY(write(sealed, flipped(read(sealed), index)));
    QVERIFY(
        !m_engine.decipher_file(k.get(), local(sealed).constData(), local(opened).constData(), 1));
    QVERIFY(!QFile::exists(opened));
    QVERIFY(!QFile::exists(opened + QStringLiteral(".temp")));
}

void tst_FileCipher::ctrFile()
{
    const QString source = path(QStringLiteral("c.plain")),
                  sealed = path(QStringLiteral("c.sealed"));
    QVERIFY(write(source, pattern(100)));
    CipherKey k = key(1);
    QVERIFY(m_engine.cipher_file(k.get(), local(source).constData(), local(sealed).constData()));
    // The last argument 1 demands authentication, which CTR cannot give, so this fails; with 0 the
    // same file is opened below.
    QVERIFY(!m_engine.decipher_file(
        k.get(), local(sealed).constData(), local(path(QStringLiteral("c.auth"))).constData(), 1));
    QVERIFY(!QFile::exists(path(QStringLiteral("c.auth"))));
    // No authentication: any 32-byte key yields bytes, and the header alone selects the mode.
    CipherKey other = key(0);
    // The key was made for GCM and is not the one that sealed the file, yet the call succeeds.
    // Wrong bytes of the right length are the only sign.
    QVERIFY(m_engine.decipher_file(other.get(), local(sealed).constData(),
        local(path(QStringLiteral("c.any"))).constData(), 0));
    QCOMPARE(read(path(QStringLiteral("c.any"))).size(), 100);
    QVERIFY(read(path(QStringLiteral("c.any"))) != pattern(100));
}

void tst_FileCipher::existingDestinationIsKept()
{
    const QString source = path(QStringLiteral("e.plain")), dest = path(QStringLiteral("e.dest"));
    QVERIFY(write(source, pattern(10)));
    QVERIFY(write(dest, "keep me"));
    CipherKey k = key(0);
    // A refusal must leave the old content as it was and no .temp file behind.
    QVERIFY(!m_engine.cipher_file(k.get(), local(source).constData(), local(dest).constData()));
    QCOMPARE(read(dest), QByteArray("keep me"));
    QVERIFY(!QFile::exists(dest + QStringLiteral(".temp")));
}

void tst_FileCipher::readErrorFails()
{
    // A directory opens for reading but every read fails: that must not pass for an empty file.
    const QString dir = path(QStringLiteral("adir")), dest = path(QStringLiteral("r.dest"));
    QVERIFY(QDir().mkpath(dir));
    CipherKey k = key(0);
    QVERIFY(!m_engine.cipher_file(k.get(), local(dir).constData(), local(dest).constData()));
    QVERIFY(!QFile::exists(dest));
    QVERIFY(!QFile::exists(dest + QStringLiteral(".temp")));
}

void tst_FileCipher::missingSource()
{
    CipherKey k = key(0);
    QVERIFY(!m_engine.cipher_file(k.get(), local(path(QStringLiteral("nope"))).constData(),
        local(path(QStringLiteral("m.dest"))).constData()));
    // A null source path fails like a missing file. Both calls can name m.dest because neither may
    // create it.
    QVERIFY(
        !m_engine.cipher_file(k.get(), nullptr, local(path(QStringLiteral("m.dest"))).constData()));
    QVERIFY(!QFile::exists(path(QStringLiteral("m.dest.temp"))));
    const QString shortFile = path(QStringLiteral("short"));
    QVERIFY(write(shortFile, QByteArray(10, '\0'))); // id 0 but no room for IV and tag
    // The GCM header takes 29 bytes and this file has 10, so it must be refused for its length.
    QVERIFY(!m_engine.decipher_file(k.get(), local(shortFile).constData(),
        local(path(QStringLiteral("s.dest"))).constData(), 0));
}

QTEST_GUILESS_MAIN(tst_FileCipher)
#include "tst_FileCipher.moc"
