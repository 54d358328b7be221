// The in-memory picture store: ids with a reload tail, the default picture, which files a
// request may read from disk, replacing and keeping pictures, and several threads at once.

#include "core/runtime/TovraDirectories.h"
#include "ui/models/TovraImageProvider.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Stores pictures in a TovraImageProvider by id or by file path and checks what requestImage(),
// image(), hasImage() and imageGeneration() answer. Each test builds its own provider, so pictures
// and counts do not carry over; what the tests share is the folder on disk. initTestCase() has to
// run first, because it sets up the data folders under m_root, and dataFile() writes there the PNG
// files that the provider is then asked to read. m_outside holds a file that must not be served.
// Fallback pictures differ from stored ones in colour or size, so samePicture() can tell which one
// came back.
QImage filled(QColor colour, int width = 4, int height = 3)
{
    QImage image(width, height, QImage::Format_ARGB32);
    // A new QImage has uninitialised pixels, so without the fill two pictures of the same colour
    // and size could compare unequal.
    image.fill(colour);
    return image;
}

// Both sides are converted to ARGB32 because a picture read back from a PNG may have another pixel
// format than the one it was saved from. Two null pictures count as equal; a null and a non-null
// one do not.
bool samePicture(const QImage &a, const QImage &b)
{
    return a.isNull() == b.isNull() && a.size() == b.size()
        && a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// QtTest calls each _data slot to build the rows for the slot of the same name, then runs that
// slot once per row. The two temporary folders live as long as the test object, so files written
// by one test are still there for the next.
class tst_TovraImageProvider : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void reloadTailIsStripped_data();
    void reloadTailIsStripped();
    void unknownIdGetsDefault();
    void unknownIdWithoutDefault();
    void storeReplacesAndFromFileKeeps();
    void defaultImagePath_data();
    void defaultImagePath();

    void readsFilesInsideDataFolderOnce();
    void fileThatIsNoPngIsKeptNull();
    void refusedPaths_data();
    void refusedPaths();

    void threadsAtOnce();

private:
    QString dataFile(const QString &name, const QImage &image);

    QTemporaryDir m_root;
    QTemporaryDir m_outside;
};

void tst_TovraImageProvider::initTestCase()
{
    QVERIFY(m_root.isValid() && m_outside.isValid());
    runtimeSetupDirectories(m_root.path());
}

void tst_TovraImageProvider::cleanupTestCase()
{
    // The sibling folder made by refusedPaths_data() lies beside m_root, not in it, so
    // QTemporaryDir does not remove it.
    QDir(m_root.path() + QStringLiteral("-sibling")).removeRecursively();
}

// Writes a PNG into the attachments folder, replacing a file of the same name, and returns its
// absolute path. A failed save gives an empty string, which callers must check, since a QVERIFY in
// here could not end their test.
QString tst_TovraImageProvider::dataFile(const QString &name, const QImage &image)
{
    const QString path = runtimeAttachmentsRootDir().absoluteFilePath(name);
    return image.save(path, "PNG") ? path : QString();
}

void tst_TovraImageProvider::reloadTailIsStripped_data()
{
    QTest::addColumn<QString>("requested");
    QTest::addColumn<bool>("stored"); // false: the default picture comes back
    QTest::newRow("plain id") << "alice_profile" << true;
    QTest::newRow("tail of one character") << "alice_profile?x" << true;
    QTest::newRow("empty tail") << "alice_profile?" << true;
    // The id ends at the first question mark. Cutting at the last one would leave
    // "alice_profile?a", which is not stored.
    QTest::newRow("second question mark") << "alice_profile?a?b" << true;
    QTest::newRow("tail that looks like a path") << "alice_profile?/etc/x.png" << true;
    // Nothing stands before the question mark, so the id is empty and the fallback comes back. The
    // next row leaves "alice_prof", which must not match the longer stored id.
    QTest::newRow("only a tail") << "?alice_profile" << false;
    QTest::newRow("prefix of the id") << "alice_prof?ile" << false;
}

void tst_TovraImageProvider::reloadTailIsStripped()
{
    QFETCH(QString, requested);
    QFETCH(bool, stored);
    TovraImageProvider provider;
    const QImage picture = filled(Qt::red);
    const QImage fallback = filled(Qt::gray, 1, 1);
    provider.addImage(QStringLiteral("alice_profile"), picture);
    provider.addImage(QStringLiteral("_default"), fallback);
    // The odd starting size makes a write to the out-parameter visible; a default QSize could hide
    // one.
    QSize size(-7, -7);
    const QImage answer = provider.requestImage(requested, &size, QSize(100, 100));
    QVERIFY(samePicture(answer, stored ? picture : fallback));
    // Pictures come at their stored size; the out-parameter is not touched.
    QCOMPARE(size, QSize(-7, -7));
}

void tst_TovraImageProvider::unknownIdGetsDefault()
{
    TovraImageProvider provider;
    const QString path = dataFile(QStringLiteral("generic.png"), filled(Qt::blue, 2, 2));
    QVERIFY(!path.isEmpty());
    // The default is given as a file path here, not stored under "_default" as in the other tests,
    // so this covers loading it from disk.
    provider.setDefaultImage(path);
    QSize size;
    QVERIFY(samePicture(
        provider.requestImage(QStringLiteral("no-such-id"), &size, {}), filled(Qt::blue, 2, 2)));
    QVERIFY(samePicture(provider.image(QStringLiteral("no-such-id")), filled(Qt::blue, 2, 2)));
    // Answering with the default stores nothing under the unknown id.
    QVERIFY(!provider.hasImage(QStringLiteral("no-such-id")));
}

void tst_TovraImageProvider::unknownIdWithoutDefault()
{
    TovraImageProvider provider;
    QSize size;
    // The expected warning has to be registered before the call that logs it; QtTest fails the
    // test if the message does not come.
    QTest::ignoreMessage(QtWarningMsg, "default image in the image provider does not exist");
    QVERIFY(provider.requestImage(QStringLiteral("no-such-id?r"), &size, {}).isNull());
    QVERIFY(provider.image(QStringLiteral("no-such-id")).isNull());
}

void tst_TovraImageProvider::storeReplacesAndFromFileKeeps()
{
    TovraImageProvider provider;
    const QString id = QStringLiteral("network_pic");
    // Generation 0 means that nothing has been stored under the id. Storing raises it by one, so
    // this test walks through 0, 1, 1, 2.
    QCOMPARE(provider.imageGeneration(id), quint64(0));

    const QString first = dataFile(QStringLiteral("first.png"), filled(Qt::green));
    const QString second = dataFile(QStringLiteral("second.png"), filled(Qt::yellow));
    QVERIFY(!first.isEmpty() && !second.isEmpty());
    provider.addImageFromFile(id, first);
    QVERIFY(samePicture(provider.image(id), filled(Qt::green)));
    QCOMPARE(provider.imageGeneration(id), quint64(1));

    // The id is already taken, so the yellow file is ignored: the picture stays green and the
    // generation stays 1. Contrast addImage() below, which replaces the picture and counts up to
    // 2.
    provider.addImageFromFile(id, second);
    QVERIFY(samePicture(provider.image(id), filled(Qt::green)));
    QCOMPARE(provider.imageGeneration(id), quint64(1));

    provider.addImage(id, filled(Qt::cyan));
    QVERIFY(samePicture(provider.image(id), filled(Qt::cyan)));
    QCOMPARE(provider.imageGeneration(id), quint64(2));
    // Generations are counted per id; two stores under "network_pic" leave "other" at 0.
    QCOMPARE(provider.imageGeneration(QStringLiteral("other")), quint64(0));

    // A file that cannot be read still takes the id, with a null picture.
    const QString missing = QStringLiteral("invite_42");
    provider.addImageFromFile(missing, m_root.filePath(QStringLiteral("absent.png")));
    QVERIFY(provider.hasImage(missing));
    QVERIFY(provider.image(missing).isNull());
}

void tst_TovraImageProvider::defaultImagePath_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("kept");
    QTest::newRow("resource url") << "qrc:/images/mimeicons/FILE_icon_100x100.png"
                                  << ":/images/mimeicons/FILE_icon_100x100.png";
    // With "qrc:" at the start, both occurrences become ":". In the last row the path starts with
    // "/", so the same text further in is left alone.
    QTest::newRow("resource url naming it twice") << "qrc:/a/qrc:/b.png"
                                                  << ":/a/:/b.png";
    QTest::newRow("resource path") << ":/images/x.png"
                                   << ":/images/x.png";
    QTest::newRow("qrc not at the start stays") << "/data/qrc:/x.png"
                                                << "/data/qrc:/x.png";
}

void tst_TovraImageProvider::defaultImagePath()
{
    QFETCH(QString, given);
    QFETCH(QString, kept);
    TovraImageProvider provider;
    provider.setDefaultImage(given);
    QCOMPARE(provider.defaultImagePath(), kept);
    // Nothing loads from these paths: the default picture is there, null.
    QVERIFY(provider.hasImage(QStringLiteral("_default")));
    // An unknown id is answered with the default, and that is the null picture here.
    QVERIFY(provider.image(QStringLiteral("anything")).isNull());
}

void tst_TovraImageProvider::readsFilesInsideDataFolderOnce()
{
    TovraImageProvider provider;
    const QString path = dataFile(QStringLiteral("upload.png"), filled(Qt::magenta));
    QVERIFY(!path.isEmpty());
    QSize size;
    QVERIFY(samePicture(
        provider.requestImage(path + QStringLiteral("?1"), &size, {}), filled(Qt::magenta)));
    // The picture is kept under the path without its "?1" tail, which is why the later requests
    // with no tail and with "?2" find the same entry.
    QVERIFY(provider.hasImage(path));

    // Served from memory afterwards, even once the file has changed or gone.
    QVERIFY(!dataFile(QStringLiteral("upload.png"), filled(Qt::black)).isEmpty());
    // The file is black by now, so a magenta answer can only come from memory.
    QVERIFY(samePicture(provider.requestImage(path, &size, {}), filled(Qt::magenta)));
    QVERIFY(QFile::remove(path));
    QVERIFY(samePicture(
        provider.requestImage(path + QStringLiteral("?2"), &size, {}), filled(Qt::magenta)));
}

// A readable path with unreadable content is kept as a null picture, and later requests get that
// null, not the grey default. Refused paths behave the other way round: they get the default and
// are not stored.
void tst_TovraImageProvider::fileThatIsNoPngIsKeptNull()
{
    TovraImageProvider provider;
    provider.addImage(QStringLiteral("_default"), filled(Qt::gray));
    const QString path = runtimeAttachmentsRootDir().absoluteFilePath(QStringLiteral("notes.png"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("plain text, not a picture");
    // Closing flushes the text to disk before the provider opens the file.
    file.close();
    QSize size;
    QVERIFY(provider.requestImage(path, &size, {}).isNull());
    QVERIFY(provider.hasImage(path));
}

void tst_TovraImageProvider::refusedPaths_data()
{
    QTest::addColumn<QString>("path");
    const QImage picture = filled(Qt::darkRed);
    const QString outside = m_outside.filePath(QStringLiteral("secret.png"));
    QVERIFY(picture.save(outside, "PNG"));
    QTest::newRow("file outside the data folder") << outside;

    // Two steps up from the attachments folder must reach the parent that both temporary folders
    // share. The existence check below fails if the folder layout changes, so the row cannot pass
    // merely because the path leads nowhere.
    const QString climbing = runtimeAttachmentsRootDir().absolutePath() + QStringLiteral("/../../")
        + QFileInfo(m_outside.path()).fileName() + QStringLiteral("/secret.png");
    QVERIFY(QFile::exists(climbing));
    QTest::newRow("climbing out with ..") << climbing;

    const QString link = runtimeAttachmentsRootDir().absoluteFilePath(QStringLiteral("link.png"));
    // QFile::link() does not overwrite, so a leftover link would make it fail.
    QFile::remove(link);
    QVERIFY(QFile::link(outside, link));
    QTest::newRow("link inside pointing outside") << link;

    // A folder beside the data folder whose name merely begins like it.
    const QString sibling = m_root.path() + QStringLiteral("-sibling");
    QVERIFY(QDir().mkpath(sibling));
    QVERIFY(picture.save(sibling + QStringLiteral("/x.png"), "PNG"));
    QTest::newRow("sibling with the same prefix") << sibling + QStringLiteral("/x.png");

    QTest::newRow("relative path") << QDir::current().relativeFilePath(outside);
}

// The existence check comes first so that a refusal is due to where the file lies, not to its
// absence. The 1x1 fallback cannot be confused with the 4x3 picture in the files.
void tst_TovraImageProvider::refusedPaths()
{
    QFETCH(QString, path);
    QVERIFY(QFile::exists(path));
    TovraImageProvider provider;
    const QImage fallback = filled(Qt::gray, 1, 1);
    provider.addImage(QStringLiteral("_default"), fallback);
    QSize size;
    QVERIFY(samePicture(provider.requestImage(path, &size, {}), fallback));
    QVERIFY(!provider.hasImage(path));
    QVERIFY(!TovraImageProvider::isReadablePath(path));
}

void tst_TovraImageProvider::threadsAtOnce()
{
    // Writers replace pictures while readers ask for them and for files: every answer must be
    // one whole picture that was stored under that id, never a torn or foreign one.
    TovraImageProvider provider;
    const QString file = dataFile(QStringLiteral("shared.png"), filled(Qt::darkGreen));
    QVERIFY(!file.isEmpty());
    provider.addImage(QStringLiteral("_default"), filled(Qt::gray, 1, 1));
    constexpr int kThreads = 4;
    constexpr int kRounds = 400;
    // Worker threads count mismatches here instead of using QCOMPARE, which would only return from
    // the lambda; the main thread checks the total after joining.
    std::atomic<int> wrong { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const QString own = QStringLiteral("pic-%1").arg(t);
            const QString other = QStringLiteral("pic-%1").arg((t + 1) % kThreads);
            for (int round = 0; round < kRounds; ++round) {
                // Width tells the writer thread, height the round modulo 5.
                provider.addImage(own, filled(Qt::blue, t + 1, round % 5 + 1));
                QSize size;
                const QImage mine = provider.requestImage(own + QStringLiteral("?r"), &size, {});
                // Only thread t writes "pic-t", so it must read back its own width: thread 2
                // stores and expects width 3.
                if (mine.width() != t + 1)
                    ++wrong;
                const QImage theirs = provider.requestImage(other, &size, {});
                // The neighbour may not have stored yet, in which case the 1-wide default is
                // right. For thread 1 the accepted widths are 1 and 3; for thread 3 the neighbour
                // is "pic-0", whose width is 1 as well.
                if (theirs.width() != 1 && theirs.width() != (t + 1) % kThreads + 1)
                    ++wrong;
                const QImage shared = provider.requestImage(file, &size, {});
                if (!samePicture(shared, filled(Qt::darkGreen)))
                    ++wrong;
                // The answers vary with timing and are dropped; the calls are here to read the
                // store while others write to it.
                provider.hasImage(other);
                provider.imageGeneration(other);
            }
        });
    }
    // Joining comes before the checks, and before the provider and counter that the lambdas hold
    // by reference go out of scope.
    for (std::thread &thread : threads)
        thread.join();
    QCOMPARE(wrong.load(), 0);
    // Each thread stored 400 pictures under its id, so a lower generation would mean a lost
    // update.
    for (int t = 0; t < kThreads; ++t)
        QCOMPARE(provider.imageGeneration(QStringLiteral("pic-%1").arg(t)), quint64(kRounds));
    // The four threads ask for the file 1600 times in all, yet it is stored once, even when
    // several ask before it is loaded.
    QCOMPARE(provider.imageGeneration(file), quint64(1));
}

QTEST_GUILESS_MAIN(tst_TovraImageProvider)
#include "tst_TovraImageProvider.moc"
