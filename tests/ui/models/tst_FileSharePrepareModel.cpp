// Files dropped for upload: admission against the administrator's limit, previews of generated
// pictures, the dialog's choices with the file-name filter, the hand-over of accepted entries and
// the rows and roles announced for each.

#include "core/api/EnvironmentMgr.h"
#include "core/runtime/TovraRuntime.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "support/ExifPicture.h"
#include "support/TovraTestHosts.h"
#include "ui/models/FileSharePrepareModel.h"
#include "ui/models/TovraImageProvider.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using Roles = FileSharePrepareModel;
using Tester = QAbstractItemModelTester;

namespace {

// Encodes a one-colour picture in memory, so that a case has to state only size and format. If the
// encoder fails, the result is an empty array and not half a picture; previews() checks for that
// before using the bytes, so a missing image plugin shows up there and not as a wrong preview.
QByteArray encoded(int width, int height, const char *format)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(QColor(40, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // save() writes through a device that is already open, and the buffer passes what it gets
    // straight into bytes.
    buffer.open(QIODevice::WriteOnly);
    return picture.save(&buffer, format) ? bytes : QByteArray();
}

// A one-pixel GIF (Qt reads GIFs but does not write them).
const QByteArray kGif = QByteArray::fromHex("47494638396101000100800000ffffff00000021f90401000000"
                                            "002c00000000010001000002024401003b");

// Turns recorded dataChanged signals into strings of the form "row:role,role", so that a test can
// compare a whole sequence at once. A change of comments in row 1 reads "1:259". Only the top-left
// index is used, so a signal spanning several rows would show just its first one.
QStringList announcements(const QSignalSpy &spy)
{
    QStringList out;
    for (const QList<QVariant> &args : spy) {
        // In Qt an empty role list means that any role may have changed. It would come out as "1:"
        // and so fail against an expected "1:259".
        QStringList roles;
        for (int role : args.at(2).value<QVector<int>>())
            roles << QString::number(role);
        out << QString::number(args.at(0).value<QModelIndex>().row()) + QLatin1Char(':')
                + roles.join(QLatin1Char(','));
    }
    return out;
}

} // namespace

// The test functions share one started runtime and one directory of files, but each builds its own
// model, so rows and spies do not carry over. The upload limit does carry over, because it lives
// in the runtime, and so do files, which a later write() under the same name replaces. A function
// ending in _data supplies the cases for the function named without that ending.
class tst_FileSharePrepareModel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void roleTableAndNamedLookUp();
    void previews_data();
    void previews();
    void eachAdmissionGetsAFreshPreviewId();
    void sizeLimit_data();
    void sizeLimit();
    void emptyDropAdmitsNothing();
    void updateDataAnnouncesItsRowAndRole();
    void updateDataIgnoresOtherRolesAndRows_data();
    void updateDataIgnoresOtherRolesAndRows();
    void bidiControlsDropped_data();
    void bidiControlsDropped();
    void acceptedHandsOverOnce();
    void clearFilesResets();
    void pictureStoreOwnedByTheEngine();

private:
    QUrl write(const QString &name, const QByteArray &bytes);
    QUrl sized(const QString &name, qint64 bytes);
    // Works only between runtimeInit() and runtimeShutdown(), as the manager belongs to the
    // runtime. The argument is a QVariant so that a test can also pass a value that is absent, not
    // just a number.
    void setLimit(const QVariant &asSent) { runtimeEnvironmentMgr()->setMaxUploadSize(asSent); }

    // Both directories are deleted with the test object, which is after cleanupTestCase() has shut
    // down the runtime working in the first one.
    QTemporaryDir m_runtimeRoot;
    QTemporaryDir m_files;
};

// Runs once before the tests; if a check fails here, Qt Test skips them all. The test mode for
// standard paths and the host's hooks are set before runtimeInit(), so that they are in place
// while the runtime starts.
void tst_FileSharePrepareModel::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_runtimeRoot.isValid() && m_files.isValid());
    // The runtime only for its environment manager, which holds the upload limit.
    TovraTestRuntimeHost &runtime = TovraTestHosts::shared().runtime;
    // The factories may all return null, since the tests drive the model and the limit and call
    // none of these services.
    runtime.on_setProductType = [](int) {};
    runtime.on_createSwitchboardService = [] { return nullptr; };
    runtime.on_createMessageService = [] { return nullptr; };
    runtime.on_createTaskService = [] { return nullptr; };
    runtime.on_createShredderService = [](int) { return nullptr; };
    runtime.on_createFriendFinderService = [] { return nullptr; };
    runtime.on_createFileTransferService = [] { return nullptr; };
    runtime.on_createDirSearchService = [] { return nullptr; };
    runtime.on_createDatabaseService = [] { return nullptr; };
    runtime.on_createSecureRoomMgr = [] { return nullptr; };
    runtime.on_createOneToOneMgr = [] { return nullptr; };
    runtime.on_createKeyVerificationMgr = [] { return nullptr; };
    runtime.on_createAudioVideoControlMgr = [] { return nullptr; };
    // Static, so that the argument array and the text it points into stay valid after this
    // function returns. The array holds a pointer into the byte array's buffer, so the byte array
    // must not be changed afterwards.
    static QByteArray program("tst_FileSharePrepareModel");
    static char *argv[] = { program.data(), nullptr };
    runtimeInit(1, argv, 3, QStringLiteral("Tovra, LLC"), QStringLiteral("TovraLumo"),
        QStringLiteral("https://127.0.0.1/133/src"), QString(), true, 0, m_runtimeRoot.path(), 1);
    QVERIFY(runtimeStarted());
    QVERIFY(runtimeEnvironmentMgr());
}

// The runtime goes down while the host's hooks are still set; only then are the hooks reset. The
// other order would leave the shutdown running against an emptied host.
void tst_FileSharePrepareModel::cleanupTestCase()
{
    runtimeShutdown();
    TovraTestHosts::shared().reset();
}

// Qt Test calls this before each test function and again before each data row. An invalid QVariant
// means no limit, so the limit of 1000 from one sizeLimit() row cannot refuse the files of the
// next test.
void tst_FileSharePrepareModel::init()
{
    setLimit(QVariant());
}

// Returns the file's URL, or an empty one if the file could not be opened or was written only in
// part. An existing file of that name is truncated first. The QFile closes on return, so the
// caller finds the full content on disk.
QUrl tst_FileSharePrepareModel::write(const QString &name, const QByteArray &bytes)
{
    QFile file(m_files.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QUrl();
    return QUrl::fromLocalFile(file.fileName());
}

// The content is built in memory and its length passes through an int, so this suits sizes of a
// few kilobytes, as used here, and not files beyond the range of int.
QUrl tst_FileSharePrepareModel::sized(const QString &name, qint64 bytes)
{
    return write(name, QByteArray(int(bytes), 'x'));
}

// The numbers are spelled out and not taken from the enum, so that inserting or reordering a role
// fails here. They start one above Qt::UserRole, which is 256.
void tst_FileSharePrepareModel::roleTableAndNamedLookUp()
{
    const QHash<int, QByteArray> expected = {
        { 257, "fileName" },
        { 258, "newFileNameFile" },
        { 259, "comments" },
        { 260, "image" },
        { 261, "convo" },
        { 262, "accepted" },
    };
    FileSharePrepareModel model;
    // The tester listens to the model's signals and checks them against its rows, for instance
    // that an announced insertion really changes the row count. It reports a breach as a failure
    // of the running test.
    Tester tester(&model, Tester::FailureReportingMode::QtTest);
    QCOMPARE(model.roleNames(), expected);

    // The name holds a literal "%20" and a "#", which the URL must carry escaped as "%2520" and
    // "%23". Decoding too little would show "%2520", decoding twice would turn "%20" into a blank,
    // and a raw "#" would cut the name off as a fragment.
    const QUrl url = write(QStringLiteral("my notes%20 #1.txt"), "plain words");
    QVERIFY(model.addFile({ url }));
    model.updateData(0, QStringLiteral("comments"), QStringLiteral("see this"));
    model.updateData(0, QStringLiteral("convo"), QStringLiteral("vg-1"));
    // The file name part of the URL, fully decoded.
    QCOMPARE(
        model.get(0, QStringLiteral("fileName")).toString(), QStringLiteral("my notes%20 #1.txt"));
    QCOMPARE(model.get(0, QStringLiteral("newFileNameFile")).toString(), QString());
    QCOMPARE(model.get(0, QStringLiteral("comments")).toString(), QStringLiteral("see this"));
    QCOMPARE(model.get(0, QStringLiteral("image")).toString(), QStringLiteral("_default"));
    QCOMPARE(model.get(0, QStringLiteral("convo")).toString(), QStringLiteral("vg-1"));
    QCOMPARE(model.get(0, QStringLiteral("accepted")), QVariant(false));
    // Look-up by name and look-up by role number must agree for each role, whatever the value.
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QCOMPARE(model.get(0, QString::fromLatin1(it.value())), model.index(0).data(it.key()));

    // An unknown name, a row past the end and a negative row each give an invalid QVariant, which
    // differs from the valid but empty string of an unset field.
    QVERIFY(!model.get(0, QStringLiteral("bogus")).isValid());
    QVERIFY(!model.get(1, QStringLiteral("fileName")).isValid());
    QVERIFY(!model.get(-1, QStringLiteral("fileName")).isValid());
    // 263 and 256 are the numbers just outside the table on either side.
    QVERIFY(!model.index(0).data(263).isValid());
    QVERIFY(!model.index(0).data(256).isValid());
    QCOMPARE(model.property("count").toInt(), 1);
}

// Each row gives a file, the type it must be recognised as, and the image id that must follow. A
// preview size is compared only in the "fresh" rows; the others carry an empty QSize as a filler.
void tst_FileSharePrepareModel::previews_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("mime");
    QTest::addColumn<QString>("id"); // "fresh": a new number
    QTest::addColumn<QSize>("preview");

    const QString fresh = QStringLiteral("fresh");
    // The height goes to 100 and the width follows in proportion: 4000 x 1000 becomes 400 x 100.
    QTest::newRow("wide picture: two height steps")
        << "wide.png" << encoded(4000, 1000, "PNG") << "image/png" << fresh << QSize(400, 100);
    // At 100 high this would be 600 wide, over the bound of 500. The width is then set to 500 and
    // the height follows: 1000 * 500 / 6000 = 83.
    QTest::newRow("too wide after the steps: full size to 500 wide")
        << "wider.png" << encoded(6000, 1000, "PNG") << "image/png" << fresh << QSize(500, 83);
    // Small pictures are enlarged too: 50 x 10 becomes 500 x 100. The width bound is inclusive, so
    // the result stays as it is.
    QTest::newRow("exactly 500 wide after the steps is kept")
        << "small.bmp" << encoded(50, 10, "BMP") << "image/bmp" << fresh << QSize(500, 100);
    QTest::newRow("jpeg") << "photo.jpg" << encoded(300, 200, "JPEG") << "image/jpeg" << fresh
                          << QSize(150, 100);
    // Stored 200 x 300 sideways; shown 300 x 200, as the plain one above.
    QTest::newRow("jpeg turned by its EXIF data")
        << "portrait.jpg"
        << tovratest::jpegWithOrientation(tovratest::redLeftBlueRight(200, 300), 6) << "image/jpeg"
        << fresh << QSize(150, 100);
    // The single pixel grows to the same height of 100 as any other picture.
    QTest::newRow("gif") << "dot.gif" << kGif << "image/gif" << fresh << QSize(100, 100);
    // The type comes out as image/png although the content cannot be decoded, so a picture type
    // alone must not lead to a numbered preview.
    QTest::newRow("png that is no picture")
        << "fake.png" << QByteArray("not a picture at all") << "image/png"
        << "_default" << QSize();
    // The reverse case: Qt can write this picture, but its type is not among those that get a
    // preview.
    QTest::newRow("picture of a type without preview")
        << "frame.ppm" << encoded(40, 40, "PPM") << "image/x-portable-pixmap"
        << "_default" << QSize();
    QTest::newRow("pdf") << "paper.pdf" << QByteArray("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
                         << "application/pdf"
                         << "application_pdf" << QSize();
    QTest::newRow("text") << "notes.txt" << QByteArray("plain words") << "text/plain"
                          << "_default" << QSize();
}

// Admits one file into a new model and checks the entry directly, then the image role against the
// model's picture store.
void tst_FileSharePrepareModel::previews()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, mime);
    QFETCH(QString, id);
    QFETCH(QSize, preview);
    // Stops a row whose picture could not be encoded, which would otherwise look like a fault in
    // the preview.
    QVERIFY(!bytes.isEmpty());

    FileSharePrepareModel model;
    Tester tester(&model, Tester::FailureReportingMode::QtTest);
    const QUrl url = write(name, bytes);
    QVERIFY(model.addFile({ url }));
    QCOMPARE(model.count(), 1);
    const FileSharePrepareItem &entry = model.entryAt(0);
    QCOMPARE(entry.url, url);
    QCOMPARE(entry.mimeType.name(), mime);
    QVERIFY(!entry.accepted);
    QCOMPARE(entry.duration, qint64(0));
    QVERIFY(entry.newFileNameFile.isEmpty() && entry.comments.isEmpty() && entry.convo.isEmpty());

    const QString image = model.index(0).data(Roles::ImageRole).toString();
    TovraImageProvider *store = model.imageProvider();
    QVERIFY(store);
    // A fresh id is checked only for being a number with a picture stored under it, since its
    // value is up to the model. The stored picture has to be the scaled one, not the original.
    if (id == QLatin1String("fresh")) {
        bool number = false;
        image.toUInt(&number);
        QVERIFY2(number, qPrintable(image));
        QVERIFY(store->hasImage(image));
        QCOMPARE(store->image(image).size(), preview);
    } else {
        QCOMPARE(image, id);
        // The PDF icon is stored once under its id; the default needs no entry of its own.
        QCOMPARE(store->hasImage(QStringLiteral("application_pdf")),
            id == QLatin1String("application_pdf"));
    }
}

// Admits the same file twice in one drop and once more in a second drop. Duplicates are not
// merged, and a shared id would let one entry's picture stand for another's.
void tst_FileSharePrepareModel::eachAdmissionGetsAFreshPreviewId()
{
    FileSharePrepareModel model;
    Tester tester(&model, Tester::FailureReportingMode::QtTest);
    const QUrl url = write(QStringLiteral("again.png"), encoded(20, 10, "PNG"));
    QVERIFY(model.addFile({ url, url }));
    QVERIFY(model.addFile({ url }));
    QCOMPARE(model.count(), 3);
    QSet<QString> ids;
    for (int row = 0; row < model.count(); ++row) {
        const QString id = model.entryAt(row).image;
        QVERIFY(model.imageProvider()->hasImage(id));
        ids.insert(id);
    }
    // A set drops equal ids, so three rows with three set members means that no id was used twice.
    QCOMPARE(ids.size(), 3);
    QCOMPARE(model.imageProvider()->defaultImagePath(), FileSharePrepareModel::kDefaultImagePath);
}

// The limit is a QVariant because it may be absent. All files of a row go in as one drop, and that
// drop is admitted or refused as a whole.
void tst_FileSharePrepareModel::sizeLimit_data()
{
    QTest::addColumn<QVariant>("limit"); // as the server sent it
    QTest::addColumn<QList<qint64>>("sizes");
    QTest::addColumn<bool>("admitted");

    QTest::newRow("exactly the limit") << QVariant(1000) << QList<qint64> { 1000 } << true;
    // The file that is too large stands between two small ones, so neither those before it nor
    // those after it may slip in.
    QTest::newRow("one byte more refuses the whole drop")
        << QVariant(1000) << QList<qint64> { 10, 1001, 20 } << false;
    // 2000 admits 2048 bytes, that is 2 * 1024. The limit of 1000 above is not stretched in this
    // way: by plain scaling it would become 1024 and let the 1001 bytes through.
    QTest::newRow("read in bytes of 1024: limit")
        << QVariant(2000) << QList<qint64> { 2048 } << true;
    QTest::newRow("read in bytes of 1024: one more")
        << QVariant(2000) << QList<qint64> { 2049 } << false;
    QTest::newRow("no limit") << QVariant() << QList<qint64> { 5000, 6000 } << true;
    QTest::newRow("zero is no limit") << QVariant(0) << QList<qint64> { 5000 } << true;
    QTest::newRow("negative is no limit") << QVariant(-1) << QList<qint64> { 5000 } << true;
}

void tst_FileSharePrepareModel::sizeLimit()
{
    QFETCH(QVariant, limit);
    QFETCH(QList<qint64>, sizes);
    QFETCH(bool, admitted);

    FileSharePrepareModel model;
    Tester tester(&model, Tester::FailureReportingMode::QtTest);
    // One entry is admitted before the limit is set, so a refused drop can be told apart from a
    // cleared list, and an accepted one has to be appended after row 0.
    QVERIFY(model.addFile({ sized(QStringLiteral("earlier.bin"), 1) }));
    setLimit(limit);
    QList<QUrl> urls;
    for (int i = 0; i < sizes.size(); ++i)
        urls << sized(QStringLiteral("file%1.bin").arg(i), sizes.at(i));
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy counted(&model, &FileSharePrepareModel::countChanged);

    QCOMPARE(model.addFile(urls), admitted);
    if (!admitted) {
        QCOMPARE(model.count(), 1); // the list as it was
        QCOMPARE(inserted.count(), 0);
        QCOMPARE(counted.count(), 0);
        return;
    }
    QCOMPARE(model.count(), 1 + sizes.size());
    // The whole drop is one insertion and one count change. With one row already there, n files
    // take rows 1 to n, so the last row announced equals the number of files.
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.at(0).at(1).toInt(), 1);
    QCOMPARE(inserted.at(0).at(2).toInt(), sizes.size());
    QCOMPARE(counted.count(), 1);
    for (int i = 0; i < sizes.size(); ++i)
        QCOMPARE(model.entryAt(1 + i).url, urls.at(i));
}

// An empty drop counts as success, even under the smallest limit, but must stay silent: announcing
// an insertion of no rows would give views an invalid range.
void tst_FileSharePrepareModel::emptyDropAdmitsNothing()
{
    FileSharePrepareModel model;
    Tester tester(&model, Tester::FailureReportingMode::QtTest);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy counted(&model, &FileSharePrepareModel::countChanged);
    setLimit(1);
    QVERIFY(model.addFile({}));
    QCOMPARE(model.count(), 0);
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(counted.count(), 0);
}

// Two rows are edited in turn, so a change announced for the wrong row or role shows up in the
// list of strings.
void tst_FileSharePrepareModel::updateDataAnnouncesItsRowAndRole()
{
    FileSharePrepareModel model;
    Tester tester(&model, Tester::FailureReportingMode::QtTest);
    QVERIFY(
        model.addFile({ sized(QStringLiteral("a.bin"), 3), sized(QStringLiteral("b.bin"), 4) }));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    model.updateData(1, QStringLiteral("newFileNameFile"), QStringLiteral("report.bin"));
    model.updateData(1, QStringLiteral("comments"), QStringLiteral("for you"));
    model.updateData(0, QStringLiteral("convo"), QStringLiteral("vg-7"));
    model.updateData(1, QStringLiteral("accepted"), true);
    // One signal for each call, in call order, naming just the role that was set.
    QCOMPARE(announcements(changed), (QStringList { "1:258", "1:259", "0:261", "1:262" }));
    QCOMPARE(
        model.index(1).data(Roles::NewFileNameFileRole).toString(), QStringLiteral("report.bin"));
    QCOMPARE(model.index(1).data(Roles::CommentsRole).toString(), QStringLiteral("for you"));
    QCOMPARE(model.index(0).data(Roles::ConvoRole).toString(), QStringLiteral("vg-7"));
    QVERIFY(model.index(1).data(Roles::AcceptedRole).toBool());
    QVERIFY(!model.index(0).data(Roles::AcceptedRole).toBool());

    // The same values again change nothing and say nothing; a second name replaces the first.
    changed.clear();
    model.updateData(1, QStringLiteral("comments"), QStringLiteral("for you"));
    model.updateData(0, QStringLiteral("convo"), QStringLiteral("vg-7"));
    QCOMPARE(changed.count(), 0);
    model.updateData(1, QStringLiteral("newFileNameFile"), QStringLiteral("final.bin"));
    QCOMPARE(
        model.index(1).data(Roles::NewFileNameFileRole).toString(), QStringLiteral("final.bin"));
    QCOMPARE(announcements(changed), QStringList { "1:258" });
}

// Only the four fields the dialog sets can be written. The file name and the preview id are
// readable roles but fixed at admission.
void tst_FileSharePrepareModel::updateDataIgnoresOtherRolesAndRows_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("role");
    QTest::newRow("fileName") << 0 << "fileName";
    QTest::newRow("image") << 0 << "image";
    // The entry does have a member of this name, yet it is no role.
    QTest::newRow("unknown role") << 0 << "duration";
    QTest::newRow("role names are exact") << 0 << "Comments";
    QTest::newRow("row past the end") << 1 << "comments";
    QTest::newRow("negative row") << -1 << "comments";
}

// The model holds one row, so row 1 is the first one past the end. Neither dataChanged nor a
// hand-over may follow.
void tst_FileSharePrepareModel::updateDataIgnoresOtherRolesAndRows()
{
    QFETCH(int, row);
    QFETCH(QString, role);
    FileSharePrepareModel model;
    Tester tester(&model, Tester::FailureReportingMode::QtTest);
    QVERIFY(model.addFile({ write(QStringLiteral("kept.png"), encoded(10, 10, "PNG")) }));
    // A copy on purpose: a reference would compare the entry with itself after the call.
    const FileSharePrepareItem before = model.entryAt(0);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy accepted(&model, &FileSharePrepareModel::uploadAccepted);

    model.updateData(row, role, QStringLiteral("changed"));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(accepted.count(), 0);
    const FileSharePrepareItem &after = model.entryAt(0);
    QCOMPARE(after.url, before.url);
    QCOMPARE(after.image, before.image);
    QCOMPARE(after.comments, before.comments);
    QCOMPARE(after.newFileNameFile, before.newFileNameFile);
    QCOMPARE(model.count(), 1);
}

// The controls form two ranges, U+202A to U+202E and U+2066 to U+2069, and the loop makes one row
// for each of the nine.
void tst_FileSharePrepareModel::bidiControlsDropped_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("filtered");

    // With U+202E in the gap the text after it is displayed backwards, so "photo", the control and
    // "gnp.exe" look like "photoexe.png". Without it the true ending is visible.
    const QString base = QStringLiteral("photo%1gnp.exe");
    const QList<ushort> controls { 0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x2066, 0x2067, 0x2068,
        0x2069 };
    for (ushort code : controls) {
        QTest::addRow("U+%04X", code) << base.arg(QChar(code)) << QStringLiteral("photognp.exe");
    }
    QTest::newRow("several, repeated")
        << QString::fromUtf16(u"\u2067a\u202Eb\u202E\u2069c.txt") << QStringLiteral("abc.txt");
    // Neighbours of the two ranges and the direction marks are ordinary characters.
    QTest::newRow("neighbours kept")
        << QString::fromUtf16(u"a\u2029\u202F\u2065\u206A\u200E\u200F.txt")
        << QString::fromUtf16(u"a\u2029\u202F\u2065\u206A\u200E\u200F.txt");
    QTest::newRow("right-to-left letters kept") << QString::fromUtf16(
        u"\u05E9\u05DC\u05D5\u05DD.pdf") << QString::fromUtf16(u"\u05E9\u05DC\u05D5\u05DD.pdf");
    QTest::newRow("only controls") << QString::fromUtf16(u"\u202E\u2066") << QString();
}

// Checks the filter on its own and then through the model, so that both the function and its use
// in updateData() are covered.
void tst_FileSharePrepareModel::bidiControlsDropped()
{
    QFETCH(QString, name);
    QFETCH(QString, filtered);
    QCOMPARE(FileSharePrepareModel::filterIllegalCharacters(name), filtered);

    // The name the dialog sets reaches the upload without them.
    FileSharePrepareModel model;
    Tester tester(&model, Tester::FailureReportingMode::QtTest);
    QVERIFY(model.addFile({ sized(QStringLiteral("drop.bin"), 2) }));
    QSignalSpy accepted(&model, &FileSharePrepareModel::uploadAccepted);
    model.updateData(0, QStringLiteral("newFileNameFile"), name);
    model.updateData(0, QStringLiteral("accepted"), true);
    // Holds for the row made only of controls too: the name becomes empty and the entry is still
    // handed over.
    QCOMPARE(accepted.count(), 1);
    QCOMPARE(accepted.at(0).at(0).value<FileSharePrepareItem>().newFileNameFile, filtered);
}

// uploadAccepted follows the step from not accepted to accepted, not each call that sets the value
// to true. The entry under test is in row 1, so handing over the first row by mistake would be
// noticed.
void tst_FileSharePrepareModel::acceptedHandsOverOnce()
{
    FileSharePrepareModel model;
    Tester tester(&model, Tester::FailureReportingMode::QtTest);
    const QUrl url = write(QStringLiteral("shot.png"), encoded(40, 20, "PNG"));
    QVERIFY(model.addFile({ sized(QStringLiteral("other.bin"), 2), url }));
    QSignalSpy accepted(&model, &FileSharePrepareModel::uploadAccepted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // Not accepted yet: nothing to hand over.
    model.updateData(1, QStringLiteral("accepted"), false);
    QCOMPARE(accepted.count(), 0);
    QCOMPARE(changed.count(), 0);

    // The dialog's order: name, conversation, then accept.
    model.updateData(1, QStringLiteral("comments"), QStringLiteral("look"));
    model.updateData(1, QStringLiteral("newFileNameFile"), QStringLiteral("screen.png"));
    model.updateData(1, QStringLiteral("convo"), QStringLiteral("vg-42"));
    model.updateData(1, QStringLiteral("accepted"), true);
    // The signal carries the whole entry as it stands at that moment, which is why the name,
    // comment and conversation have to be set before accepting.
    QCOMPARE(accepted.count(), 1);
    const auto item = accepted.at(0).at(0).value<FileSharePrepareItem>();
    QCOMPARE(item.url, url);
    QCOMPARE(item.newFileNameFile, QStringLiteral("screen.png"));
    QCOMPARE(item.comments, QStringLiteral("look"));
    QCOMPARE(item.convo, QStringLiteral("vg-42"));
    QCOMPARE(item.mimeType.name(), QStringLiteral("image/png"));
    QCOMPARE(item.image, model.entryAt(1).image);
    QVERIFY(item.accepted);
    QCOMPARE(item.duration, qint64(0));

    // Accepting again must not upload again; the entry stays in the list.
    model.updateData(1, QStringLiteral("accepted"), true);
    QCOMPARE(accepted.count(), 1);
    QCOMPARE(model.count(), 2);

    // Taken back and accepted anew: a new hand-over.
    changed.clear();
    model.updateData(1, QStringLiteral("accepted"), false);
    QCOMPARE(accepted.count(), 1);
    QCOMPARE(announcements(changed), QStringList { "1:262" });
    // The value may arrive as text; QVariant converts "true" to a boolean.
    model.updateData(1, QStringLiteral("accepted"), QStringLiteral("true"));
    QCOMPARE(accepted.count(), 2);
}

// Clearing a filled list is one model reset and one count change; clearing an empty one says
// nothing.
void tst_FileSharePrepareModel::clearFilesResets()
{
    FileSharePrepareModel model;
    Tester tester(&model, Tester::FailureReportingMode::QtTest);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy counted(&model, &FileSharePrepareModel::countChanged);
    model.clearFiles(); // nothing to clear
    QCOMPARE(reset.count(), 0);
    QCOMPARE(counted.count(), 0);

    QVERIFY(
        model.addFile({ sized(QStringLiteral("a.bin"), 1), sized(QStringLiteral("b.bin"), 1) }));
    // Drops the count change caused by addFile(), so that the next check sees only the one from
    // clearFiles().
    counted.clear();
    model.clearFiles();
    QCOMPARE(reset.count(), 1);
    QCOMPARE(counted.count(), 1);
    QCOMPARE(model.count(), 0);
    QVERIFY(!model.get(0, QStringLiteral("fileName")).isValid());

    // The next drop starts at row 0.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QVERIFY(model.addFile({ sized(QStringLiteral("c.bin"), 1) }));
    QCOMPARE(inserted.at(0).at(1).toInt(), 0);
    QCOMPARE(model.get(0, QStringLiteral("fileName")).toString(), QStringLiteral("c.bin"));
}

// Publishing hands the store to the QML engine, which owns its image providers. The model must
// therefore notice when the store is gone and keep admitting files.
void tst_FileSharePrepareModel::pictureStoreOwnedByTheEngine()
{
    FileSharePrepareModel model;
    TovraImageProvider *store = model.imageProvider();
    auto engine = std::make_unique<QQmlEngine>();
    model.publishImageProvider(engine.get());
    // The engine returns the base class, so the store is cast to the same pointer type for the
    // comparison.
    QCOMPARE(engine->imageProvider(QStringLiteral("filePrepareImgServer")),
        static_cast<QQmlImageProviderBase *>(store));
    QVERIFY(model.addFile({ write(QStringLiteral("seen.png"), encoded(8, 4, "PNG")) }));
    QVERIFY(store->hasImage(model.entryAt(0).image));

    // The engine deletes the store with itself; the model goes on without previews.
    engine.reset();
    // From here on the local pointer store dangles and must not be used; the model itself reports
    // null.
    QVERIFY(!model.imageProvider());
    QVERIFY(model.addFile({ write(QStringLiteral("late.png"), encoded(8, 4, "PNG")),
        write(QStringLiteral("late.pdf"), QByteArray("%PDF-1.4\n")) }));
    QCOMPARE(model.count(), 3);
    // A picture still gets an id of its own although there is no store left to hold its preview.
    QVERIFY(model.entryAt(1).image != QLatin1String("_default"));
    QCOMPARE(model.entryAt(2).image, QStringLiteral("application_pdf"));
}

// Sets up a GUI application when Qt GUI is linked in, unlike the guiless variant. The moc file is
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(tst_FileSharePrepareModel)
#include "tst_FileSharePrepareModel.moc"
