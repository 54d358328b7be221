// Attachment encryption: a file or a buffer encrypted under a file key opens only with that key and
// only unchanged; a refused file never reaches (or replaces) the target.

#include "transfer/TovraAttachmentCrypto.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Draws each byte from 0 to 255, zero included, so the data also covers embedded null bytes. The
// same helper supplies both plaintexts and 32-byte keys.
QByteArray randomBytes(int n)
{
    QByteArray bytes(n, '\0');
    for (char &c : bytes)
        c = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// True only if the file opened and every byte was accepted. Truncating means an existing file is
// replaced, and the local QFile closes on return, so a following readFile sees the whole contents.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size();
}

// An unreadable file and an empty one both come back as an empty array, so the callers compare the
// result with known non-empty contents.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class tst_TovraAttachmentCrypto : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function and again before each data row, so no row sees
    // another row's files or key.
    void init();
    void fileOpensWithItsKeyInEitherForm();
    void bytesAndFilesShareOneFormat();
    void refusedFileLeavesTargetAlone_data();
    void refusedFileLeavesTargetAlone();
    void nothingToEncryptWritesNothing();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }

    // Assigning a new directory in init() destroys the previous one, which removes its files.
    // path() dereferences this pointer, so it may be used only after init().
    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_key;
};

void tst_TovraAttachmentCrypto::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_key = randomBytes(32);
}

void tst_TovraAttachmentCrypto::fileOpensWithItsKeyInEitherForm()
{
    // Larger than the library's block and not a multiple of it.
    const QByteArray plain = randomBytes(3 * 4096 + 77);
    QVERIFY(writeFile(path("plain"), plain));
    // The returned digest is the lowercase hex SHA-512 of the complete cipher file, header
    // included, not of the plaintext.
    const QString digest = encryptFileGCM(m_key, path("plain"), path("cipher"));
    const QByteArray cipher = readFile(path("cipher"));
    QCOMPARE(digest,
        QString::fromLatin1(QCryptographicHash::hash(cipher, QCryptographicHash::Sha512).toHex()));
    QVERIFY(!cipher.contains(plain.left(64)));
    // Here 12365 plain bytes must give a cipher file of 12394 bytes; the ciphertext itself is
    // exactly as long as the plaintext.
    QCOMPARE(cipher.size(), plain.size() + 29); // id, IV and tag before the ciphertext

    QVERIFY(decryptFileGCM(m_key, path("cipher"), path("out-raw")));
    QCOMPARE(readFile(path("out-raw")), plain);
    // The hex form a file message carries opens it too.
    QVERIFY(decryptFileGCM(m_key.toHex(), path("cipher"), path("out-hex")));
    QCOMPARE(readFile(path("out-hex")), plain);
    // The in-memory reader must accept the same file as the file reader.
    QByteArray inMemory;
    QVERIFY(decryptFileToBytesGCM(m_key, path("cipher"), inMemory));
    QCOMPARE(inMemory, plain);
    // A successful decryption replaces what the user's chosen target held.
    QVERIFY(writeFile(path("existing"), "older contents"));
    QVERIFY(decryptFileGCM(m_key, path("cipher"), path("existing")));
    QCOMPARE(readFile(path("existing")), plain);
    // Encrypting again never overwrites a cipher file.
    QVERIFY(encryptFileGCM(m_key, path("plain"), path("cipher")).isEmpty());
    QCOMPARE(readFile(path("cipher")), cipher);
}

void tst_TovraAttachmentCrypto::bytesAndFilesShareOneFormat()
{
    const QByteArray memo = randomBytes(10000);
    // Written from a buffer but read back below through the file function, so a difference between
    // the two layouts would show up here.
    const QString digest = encryptBytesToFileGCM(m_key, memo, path("memo"));
    QCOMPARE(digest,
        QString::fromLatin1(
            QCryptographicHash::hash(readFile(path("memo")), QCryptographicHash::Sha512).toHex()));
    QVERIFY(decryptFileGCM(m_key, path("memo"), path("memo.wav")));
    QCOMPARE(readFile(path("memo.wav")), memo);
}

// Each row names one change that the test applies to the cipher file or to the key before it tries
// to decrypt. The two key rows leave the file intact.
void tst_TovraAttachmentCrypto::refusedFileLeavesTargetAlone_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("byte flipped in the ciphertext") << "flip";
    QTest::newRow("tag changed") << "tag";
    QTest::newRow("cut short") << "cut";
    QTest::newRow("other key") << "key";
    QTest::newRow("key of the wrong length") << "short-key";
    QTest::newRow("no cipher file") << "missing";
    QTest::newRow("empty cipher file") << "empty";
}

void tst_TovraAttachmentCrypto::refusedFileLeavesTargetAlone()
{
    QFETCH(QString, change);
    QVERIFY(writeFile(path("plain"), randomBytes(5000)));
    QVERIFY(!encryptFileGCM(m_key, path("plain"), path("cipher")).isEmpty());
    QByteArray cipher = readFile(path("cipher"));
    QByteArray key = m_key;
    // The file is 5000 + 29 = 5029 bytes long, so the flip hits index 4929, far inside the
    // ciphertext, while index 20 lies in the 29-byte header. XOR with a non-zero mask always
    // changes the byte. The short key has 31 bytes.
    if (change == "flip")
        cipher[cipher.size() - 100] = char(cipher.at(cipher.size() - 100) ^ 0x20);
    else if (change == "tag")
        cipher[20] = char(cipher.at(20) ^ 0x01);
    else if (change == "cut")
        cipher.chop(1);
    else if (change == "key")
        key = randomBytes(32);
    else if (change == "short-key")
        key.chop(1);
    else if (change == "empty")
        cipher.clear();
    // Only this row ends without a cipher file, which is why the final count expects 2 files
    // (plain and target) here and 3 in the other rows.
    if (change == "missing")
        QVERIFY(QFile::remove(path("cipher")));
    else
        QVERIFY(writeFile(path("cipher"), cipher));

    // Refusal is tried against a target that exists and one that doesn't, since a failed call must
    // neither replace the first nor create the second.
    QVERIFY(writeFile(path("target"), "the user's file"));
    QVERIFY(!decryptFileGCM(key, path("cipher"), path("target")));
    QCOMPARE(readFile(path("target")), QByteArray("the user's file"));
    QVERIFY(!decryptFileGCM(key, path("cipher"), path("new-target")));
    QVERIFY(!QFile::exists(path("new-target")));
    // Starts non-empty so that the check below proves the refused call cleared the buffer rather
    // than just leaving it alone.
    QByteArray bytes("stale");
    QVERIFY(!decryptFileToBytesGCM(key, path("cipher"), bytes));
    QVERIFY(bytes.isEmpty());
    // Nothing half-written is left beside the target.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files).size(), change == "missing" ? 2 : 3);
}

// Failure to encrypt is reported as an empty digest, whether the cause is an empty buffer, an
// absent source or an unusable key.
void tst_TovraAttachmentCrypto::nothingToEncryptWritesNothing()
{
    QVERIFY(encryptBytesToFileGCM(m_key, QByteArray(), path("memo")).isEmpty());
    QVERIFY(!QFile::exists(path("memo")));
    QVERIFY(encryptFileGCM(m_key, path("absent"), path("cipher")).isEmpty());
    QVERIFY(!QFile::exists(path("cipher")));
    // The text is not empty, so the 16-byte key is the only reason left for the refusal.
    QVERIFY(encryptBytesToFileGCM(QByteArray(16, 'k'), "words", path("memo")).isEmpty());
}

QTEST_GUILESS_MAIN(tst_TovraAttachmentCrypto)
#include "tst_TovraAttachmentCrypto.moc"
