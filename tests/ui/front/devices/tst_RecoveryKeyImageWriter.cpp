// The recovery key picture on disk: PNG whatever the chosen name, owner-only, replaced whole or
// not at all.

#include "ui/front/devices/RecoveryKeyImageWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtTest>

// Writes a small drawn picture with writePng, then reads the file back for its signature,
// permissions, pixels and neighbours in the folder. fileNameFor is tested apart, on URLs alone,
// without touching the disk. Each test that writes has a QTemporaryDir of its own, so the tests
// share no files and do not depend on their order.
class tst_RecoveryKeyImageWriter : public QObject
{
    Q_OBJECT
private slots:
    void fileNameFromChosenUrl_data();
    void fileNameFromChosenUrl();
    void writesOwnerOnlyPng_data();
    void writesOwnerOnlyPng();
    void replacesAnExistingFileOwnerOnly();
    void failureLeavesNothing();
};

namespace {
// Draws a checkerboard of 5-pixel squares on white: at (10,10) the sum 2+2 is even and gives
// white, at (15,10) 3+2 is odd and gives black. Each call gives the same pixels, so a test can
// compare a file with a fresh panel().
QImage panel()
{
    QImage image(67, 112, QImage::Format_ARGB32);
    image.fill(Qt::white);
    for (int y = 10; y < 40; ++y)
        for (int x = 10; x < 40; ++x)
            image.setPixel(x, y, ((x / 5 + y / 5) % 2) ? 0xff000000 : 0xffffffff);
    return image;
}

// The mode bits of owner, group and others (the "user" bits repeat the owner's for us).
QFileDevice::Permissions ownerGroupOther(const QString &path)
{
    // A file of mode 0600 that we own reports the owner's read and write bits and the same two
    // again as "user" bits. Unmasked, it would not equal the owner-only value the tests expect.
    return QFileInfo(path).permissions()
        & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}
} // namespace

void tst_RecoveryKeyImageWriter::fileNameFromChosenUrl_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("name");
    QTest::newRow("no suffix") << QUrl(QStringLiteral("file:///home/u/key")) << "/home/u/key.png";
    QTest::newRow("png") << QUrl(QStringLiteral("file:///home/u/key.png")) << "/home/u/key.png";
    QTest::newRow("other suffix kept")
        << QUrl(QStringLiteral("file:///home/u/key.jpg")) << "/home/u/key.jpg";
    // The result is a local path and not a URL, so "%20" has to come out as a blank.
    QTest::newRow("blank in the name")
        << QUrl(QStringLiteral("file:///home/u/my%20key")) << "/home/u/my key.png";
    // Only the last part of the path counts for the suffix. Looking for a dot in the whole path
    // would take "v/key" for one and leave out ".png".
    QTest::newRow("dot in the folder only")
        << QUrl(QStringLiteral("file:///home/u.v/key")) << "/home/u.v/key.png";
    // An empty name stands for "no usable file"; failureLeavesNothing checks that writePng refuses
    // it.
    QTest::newRow("not a file") << QUrl(QStringLiteral("https://example.invalid/key")) << "";
    QTest::newRow("a folder") << QUrl(QStringLiteral("file:///home/u/")) << "";
    QTest::newRow("empty") << QUrl() << "";
}

void tst_RecoveryKeyImageWriter::fileNameFromChosenUrl()
{
    QFETCH(QUrl, url);
    QFETCH(QString, name);
    QCOMPARE(RecoveryKeyImageWriter::fileNameFor(url), name);
}

void tst_RecoveryKeyImageWriter::writesOwnerOnlyPng_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("png") << "key.png";
    QTest::newRow("jpg suffix") << "key.jpg";
    QTest::newRow("no suffix") << "key";
}

void tst_RecoveryKeyImageWriter::writesOwnerOnlyPng()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(name);
    QVERIFY(RecoveryKeyImageWriter::writePng(QVariant::fromValue(panel()), path));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // These eight bytes are the PNG signature. With the names "key.jpg" and "key" they show that
    // the contents do not follow the suffix.
    QCOMPARE(file.read(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
    file.close();
    QCOMPARE(ownerGroupOther(path), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The format is named because the suffix of "key.jpg" would point the reader at another one.
    QImageReader reader(path, QByteArrayLiteral("png"));
    const QImage back = reader.read();
    // QImage compares unequal when the pixel formats differ, and a decoded PNG need not come back
    // as ARGB32. PNG loses nothing, so the pixels must match exactly.
    QCOMPARE(back.convertToFormat(QImage::Format_ARGB32), panel());
    // The only file there: no temporary or second copy of the key stays behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { name });
}

void tst_RecoveryKeyImageWriter::replacesAnExistingFileOwnerOnly()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("key.png"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old contents");
    old.close();
    // Group and others may read the old file, so the check below fails if the new one takes over
    // its permissions.
    QVERIFY(old.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
        | QFileDevice::ReadGroup | QFileDevice::ReadOther));

    QVERIFY(RecoveryKeyImageWriter::writePng(QVariant::fromValue(panel()), path));
    QCOMPARE(ownerGroupOther(path), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(QImage(path, "png").convertToFormat(QImage::Format_ARGB32), panel());
}

void tst_RecoveryKeyImageWriter::failureLeavesNothing()
{
    QTemporaryDir dir;
    // A folder that is not there, no picture, no name.
    QVERIFY(!RecoveryKeyImageWriter::writePng(
        QVariant::fromValue(panel()), dir.filePath(QStringLiteral("missing/key.png"))));
    QVERIFY(!RecoveryKeyImageWriter::writePng(QVariant(), dir.filePath(QStringLiteral("a.png"))));
    QVERIFY(!RecoveryKeyImageWriter::writePng(QVariant::fromValue(panel()), QString()));
    // Folders and hidden entries are listed too, so neither a created "missing" folder nor a
    // leftover dot file would go unnoticed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList());
}

QTEST_GUILESS_MAIN(tst_RecoveryKeyImageWriter)
#include "tst_RecoveryKeyImageWriter.moc"
