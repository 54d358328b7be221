// The picture items of attachments, offscreen, over files encrypted by our crypto layer: pictures
// of each type fitted for display, EXIF orientation, animated GIFs, the shared store as a cache,
// thumbnails, a file still downloading, failures that are not cached, sources that are refused,
// the work kept off the GUI thread, and no clear text left in the attachments folder.

#include "core/runtime/TovraDirectories.h"
#include "core/runtime/TovraRuntime.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "support/TovraTestHosts.h"
#include "transfer/TovraAttachmentCrypto.h"
#include "ui/models/AsyncImage.h"
#include "ui/models/AsyncImageLoader.h"
#include "ui/models/ThumbnailAsyncImage.h"
#include "ui/models/TovraImageProvider.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QMutex>
#include <QPainter>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <QtTest>

#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/types.h>
#include <thread>
#include <unistd.h>

namespace {

// Tests compare it exactly, so the placeholder resource must be one solid colour. It also differs
// clearly from the red, blue and green test pictures, so a test can tell it from a loaded picture.
const QColor kPlaceholder(255, 0, 255); // the test resource
const QColor kPdfIcon(0, 128, 0); // the test resource, 100 x 100

// The arguments of one scheduleDownload call. The recorder fills it with a braced list, so the
// fields must stay in the order of that method's parameters.
struct DownloadRequest
{
    QString guid;
    // The key as the item holds it: hex text in UTF-8, not the 32 raw bytes.
    QByteArray key;
    QString target;
    bool showStatus;
    bool openAfter;
};

// The file-transfer service as the items reach it: records the download requests.
class RecordingFileTransfer : public TovraFileTransferApi
{
public:
    // The list is borrowed: it belongs to the test object and must outlive the runtime that uses
    // this service. cleanupTestCase shuts the runtime down while the list still exists.
    explicit RecordingFileTransfer(QList<DownloadRequest> *downloads)
        : m_downloads(downloads)
    { }
    TovraFileTransferService *fileTransferService() override { return nullptr; }
    bool login(const QString &, const QString &, const QString &, const QString &) override
    {
        return false;
    }
    bool logout() override { return false; }
    bool scheduleUpload(
        TovraCore::TovraConvo *, const QString &, const TovraCore::FileInfo &) override
    {
        return false;
    }
    bool scheduleDownload(const QString &guid, const QByteArray &key, const QString &target,
        bool showStatus, bool openAfter) override
    {
        // Recording is all that happens. True tells the item that its request was taken, but no
        // file appears until the test writes one, so a test decides when a download "arrives".
        m_downloads->append({ guid, key, target, showStatus, openAfter });
        return true;
    }
    bool command(int, const QString &) override { return false; }

private:
    QList<DownloadRequest> *m_downloads;
};

// The picture store is not emptied between tests, so a fresh id per file keeps one test's stored
// pictures from answering another's look-ups.
QString newGuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Fills the whole picture with the first colour, then paints the second over the right or lower
// half. With an odd size the second colour gets the extra pixel: a width of 5 splits into 2 and 3.
QImage halves(QSize size, QColor first, QColor second, bool leftRight = true)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(first);
    QPainter painter(&image);
    if (leftRight)
        painter.fillRect(
            size.width() / 2, 0, size.width() - size.width() / 2, size.height(), second);
    else
        painter.fillRect(
            0, size.height() / 2, size.width(), size.height() - size.height() / 2, second);
    return image;
}

// Encodes in memory and returns an empty array when the writer fails, for example for a format
// without a plugin.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // JPEG loses colour detail. High quality keeps the decoded colours within the tolerance of
    // near(); the PNG and BMP pictures come back exactly.
    if (qstrcmp(format, "JPG") == 0)
        writer.setQuality(95);
    return writer.write(image) ? bytes : QByteArray();
}

// The JPEG with the EXIF orientation tag a camera writes. QImageWriter::setTransformation cannot
// be used for this: for JPEG, Qt turns the pixels instead of writing the tag.
QByteArray withExifOrientation(const QByteArray &jpeg, int exifValue)
{
    // The lengths are given explicitly here and below because the data contains zero bytes, at
    // which a plain C string would end.
    QByteArray tiff("MM\x00\x2A\x00\x00\x00\x08", 8); // big-endian, first directory at 8
    tiff.append("\x00\x01", 2); // one entry: Orientation, SHORT, count 1
    tiff.append("\x01\x12\x00\x03\x00\x00\x00\x01", 8);
    // The value field is four bytes wide and a big-endian SHORT sits in its first two. Orientation
    // 6 is therefore written as 00 06, followed by two bytes of padding.
    tiff.append(char(0));
    tiff.append(char(exifValue));
    tiff.append(QByteArray(2 + 4, '\0')); // padding, no next directory
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    // A JPEG segment length counts its own two bytes but not the marker. The payload is 6 + 26 =
    // 32 bytes, so the length is 34, written as 00 22.
    const int length = payload.size() + 2;
    QByteArray segment("\xFF\xE1", 2);
    segment.append(char(length >> 8));
    segment.append(char(length & 0xff));
    // The segment goes directly behind the two-byte start-of-image marker, before whatever
    // segments the encoder wrote. The input must therefore be a complete JPEG that starts with
    // that marker.
    return jpeg.left(2) + segment + payload + jpeg.mid(2);
}

// A looping GIF with one solid frame per colour (at most four). Every pixel code follows a clear
// code, so the code table never grows and the codes stay three bits wide.
QByteArray animatedGif(QSize size, const QVector<QColor> &frames)
{
    QByteArray out("GIF89a");
    // GIF stores its 16-bit numbers with the low byte first, unlike the big-endian EXIF block
    // above.
    auto le16 = [&out](int value) {
        out.append(char(value & 0xff));
        out.append(char((value >> 8) & 0xff));
    };
    le16(size.width());
    le16(size.height());
    out.append(char(0x91)); // a global colour table of four entries
    out.append(char(0));
    out.append(char(0));
    // The header promises four colours, so missing ones are filled with black. Frame f uses entry
    // f, which is why there can be no more than four frames.
    for (int i = 0; i < 4; ++i) {
        const QColor c = i < frames.size() ? frames[i] : QColor(Qt::black);
        out.append(char(c.red()));
        out.append(char(c.green()));
        out.append(char(c.blue()));
    }
    // The loop extension with a repeat count of 0, which means endless. Without it a player may
    // stop after the last frame, and a test waiting for the first one to come back would time out.
    out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    for (int f = 0; f < frames.size(); ++f) {
        // A graphic control block before each frame carries its delay, counted in hundredths of a
        // second.
        out.append("\x21\xF9\x04\x00", 4);
        le16(5); // 50 ms
        out.append(char(0));
        out.append(char(0));
        out.append(char(0x2C));
        le16(0);
        le16(0);
        le16(size.width());
        le16(size.height());
        out.append(char(0));
        // With two bits per colour, codes 0 to 3 are the colours, 4 clears the table and 5 ends
        // the data. Codes therefore start at three bits, the width that put() assumes.
        out.append(char(2)); // minimum code size
        QByteArray data;
        quint32 bits = 0;
        int count = 0;
        // Packs three-bit codes from the low end and moves out each full byte. For frame 1 the
        // codes 4, 1, 4 give 4 + (1 << 3) + (4 << 6) = 268 in nine bits: byte 12 is written and
        // one bit with the value 1 stays behind. Fewer than eight bits are left after each call,
        // so the 32-bit buffer cannot overflow.
        auto put = [&](int code) {
            bits |= quint32(code) << count;
            count += 3;
            while (count >= 8) {
                data.append(char(bits & 0xff));
                bits >>= 8;
                count -= 8;
            }
        };
        for (int p = 0; p < size.width() * size.height(); ++p) {
            put(4);
            put(f);
        }
        put(5);
        // Writes the bits left over after the last full byte. An 8 x 8 frame has 64 * 2 + 1 = 129
        // codes, or 387 bits: 48 full bytes and 3 bits, so 49 bytes in all.
        if (count > 0)
            data.append(char(bits & 0xff));
        // Image data is cut into blocks of at most 255 bytes, each led by its length in one byte.
        // The zero byte after the loop ends the list.
        for (int pos = 0; pos < data.size(); pos += 255) {
            const int n = qMin(255, data.size() - pos);
            out.append(char(n));
            out.append(data.mid(pos, n));
        }
        out.append(char(0));
    }
    out.append(char(0x3B));
    return out;
}

QByteArray randomBytes(int n)
{
    QByteArray bytes(n, '\0');
    for (char &c : bytes)
        c = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// Calls paint() directly on a canvas of the item's size, so no window or scene is needed. The item
// must have been given a size first; fractions are cut off. The canvas starts transparent, so a
// pixel that paint() leaves out cannot pass for the light grey background.
QImage painted(AsyncImage &item)
{
    QImage canvas(int(item.width()), int(item.height()), QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    item.paint(&painter);
    return canvas;
}

// Compares each channel by itself, with the limit included: at the default tolerance 120 matches
// 160 but not 161. It is meant for colours that went through JPEG or scaling.
bool near(QColor a, QColor b, int tolerance = 40)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

// Feeds a named pipe from a thread of its own. A picture job reading the pipe waits until then;
// one left waiting by a failed test is let go when the feeder goes.
class PipeFeeder
{
public:
    // Declare the feeder before the item that reads the pipe. The item is then destroyed first,
    // and the feeder's destructor releases a job that still waits.
    PipeFeeder(QString path, QByteArray bytes)
        : m_path(std::move(path))
        , m_bytes(std::move(bytes))
    { }
    ~PipeFeeder()
    {
        // A feeder thread that was started must be joined, because destroying a joinable
        // std::thread ends the program.
        if (m_thread.joinable()) {
            m_thread.join();
        } else {
            // Opening the write end and closing it again lets a blocked reader go on to an end of
            // file. O_NONBLOCK matters: with no reader the call fails at once, where a plain open
            // would hang the test here.
            const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
        QFile::remove(m_path);
    }
    // Opening a pipe for writing blocks until someone reads it, so this must not happen on the GUI
    // thread. A second call does nothing.
    void feed()
    {
        if (m_thread.joinable())
            return;
        // The thread gets its own copies of the path and the bytes, so it shares no members with
        // the feeder.
        m_thread = std::thread([path = m_path, bytes = m_bytes] {
            QFile pipe(path);
            if (pipe.open(QIODevice::WriteOnly))
                pipe.write(bytes);
        });
    }
    // The feeder owns the thread and removes the pipe from the folder, so there must be just one
    // per pipe.
    PipeFeeder(const PipeFeeder &) = delete;
    PipeFeeder &operator=(const PipeFeeder &) = delete;

private:
    QString m_path;
    QByteArray m_bytes;
    std::thread m_thread;
};

} // namespace

// The tests share one runtime, one picture store, one key and the process-wide loader, all set up
// in initTestCase. Files and stored pictures stay from test to test, and the loader's counters
// keep running, so tests note a counter first and compare the difference. A typical test encrypts
// a picture into the attachments folder, gives an item its file id and key, lets the event loop
// run until the item reports a result, and then checks the item, the store and the recorded
// downloads.
class tst_AsyncImage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void newItemShowsPlaceholder();
    void loadStartsWithSourceAndKey();
    void picturesFitTheBubble_data();
    void picturesFitTheBubble();
    void exifOrientation_data();
    void exifOrientation();
    void animatedGifPlaysFromMemory();
    void storeServesLaterItems();
    void oneJobPerFile();
    void thumbnails_data();
    void thumbnails();
    void documentIconOnlyInThumbnails();
    void missingFileIsRequestedOncePerItem();
    void failuresAreNotCached_data();
    void failuresAreNotCached();
    void refusedSources_data();
    void refusedSources();
    void resourceSourcesAreShownAsTheyAre_data();
    void resourceSourcesAreShownAsTheyAre();
    void workStaysOffTheGuiThread();
    void resultsForGoneItemsAreDropped();
    void resultOfAnEarlierSourceIsDropped();
    // Must stay last. Qt Test runs the slots in the order of declaration, and this one examines
    // the files the others leave behind.
    void noClearTextInAttachmentsFolder();

private:
    QString cipherPath(const QString &guid) const
    {
        return runtimeAttachmentFilesDir().absoluteFilePath(guid);
    }
    // Encrypts plain into the attachments folder under a new file id.
    QString putAttachment(const QByteArray &plain, const QByteArray &key = {});
    // Returns the encrypted form of plain without leaving a file, for tests that send it through a
    // pipe.
    QByteArray cipherBytes(const QByteArray &plain);
    QString makePipe();

    QTemporaryDir m_root;
    // Holds the full picture under the file id and scaled ones under the id with a suffix, such as
    // "_360" for a bubble or "_50" for a thumbnail.
    TovraImageProvider m_store;
    QList<DownloadRequest> m_downloads;
    // The raw bytes go to the encryption calls. Items take the same key as hex text, which is
    // m_keyHex.
    QByteArray m_key;
    QString m_keyHex;
    QList<QByteArray> m_plains; // every clear picture put into the folder
};

void tst_AsyncImage::initTestCase()
{
    // Keeps whatever goes to the standard folders out of the user's real ones.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_root.isValid());
    TovraTestRuntimeHost &runtime = TovraTestHosts::shared().runtime;
    // The factories must be replaced before runtimeInit. The services set to null here are not
    // needed by picture items; file transfer is replaced by the recorder.
    runtime.on_createSwitchboardService = [] { return nullptr; };
    runtime.on_createMessageService = [] { return nullptr; };
    runtime.on_createTaskService = [] { return nullptr; };
    runtime.on_createDirSearchService = [] { return nullptr; };
    runtime.on_createDatabaseService = [] { return nullptr; };
    runtime.on_createShredderService = [](int) { return nullptr; };
    runtime.on_createFriendFinderService = [] { return nullptr; };
    runtime.on_createFileTransferService
        = [this] { return new RecordingFileTransfer(&m_downloads); };
    runtime.on_setProductType = [](int) {};
    // Static, so that the argument pointers stay valid after this method returns.
    static char name[] = "tst_AsyncImage";
    static char *argv[] = { name, nullptr };
    runtimeInit(1, argv, 3, QStringLiteral("Tovra, LLC"), QStringLiteral("TovraLumo"),
        QStringLiteral("https://127.0.0.1:1/api"), QString(), true, 0, m_root.path(), 1);
    QVERIFY(runtimeStarted());
    QVERIFY(runtimeAttachmentFilesDir().exists());
    // The loader is a singleton that outlives the test object, while the store is a member of it.
    // cleanupTestCase therefore has to take the store away again.
    AsyncImageLoader::instance()->setPictureStore(&m_store);
    m_key = randomBytes(32);
    m_keyHex = QString::fromLatin1(m_key.toHex());
    // Many tests recognise the placeholder by its colour, so a missing test resource should stop
    // the run here, not show up as odd failures later.
    QVERIFY(!QImage(AsyncImage::placeholderSource()).isNull());
}

void tst_AsyncImage::cleanupTestCase()
{
    // The order matters: the loader lets go of the store first, then the runtime stops its
    // services, and only then are the host callbacks reset, one of which captures this object.
    AsyncImageLoader::instance()->setPictureStore(nullptr);
    runtimeShutdown();
    TovraTestHosts::shared().reset();
}

void tst_AsyncImage::init()
{
    // Lets each test, and each data row, count its download requests from zero.
    m_downloads.clear();
}

// Uses the shared key unless another is given. An empty result means that encryption failed, so
// callers check the id before they use it. Only pictures that were really written are remembered
// for the final clear-text check.
QString tst_AsyncImage::putAttachment(const QByteArray &plain, const QByteArray &key)
{
    const QString guid = newGuid();
    if (encryptBytesToFileGCM(key.isEmpty() ? m_key : key, plain, cipherPath(guid)).isEmpty())
        return QString();
    m_plains.append(plain);
    return guid;
}

QByteArray tst_AsyncImage::cipherBytes(const QByteArray &plain)
{
    // The file lies outside the attachments folder and is removed again, so a job can get these
    // bytes through the pipe alone.
    const QString path = m_root.filePath(QStringLiteral("outside-") + newGuid());
    if (encryptBytesToFileGCM(m_key, plain, path).isEmpty())
        return QByteArray();
    QFile file(path);
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    file.remove();
    m_plains.append(plain);
    return bytes;
}

// A named pipe under a new file id: a job reading it waits until the test writes.
QString tst_AsyncImage::makePipe()
{
    const QString guid = newGuid();
    // The pipe has the name and place of a normal attachment, so the item treats it as a file that
    // is already there. An empty result means that the pipe could not be made.
    return ::mkfifo(QFile::encodeName(cipherPath(guid)).constData(), 0600) == 0 ? guid : QString();
}

void tst_AsyncImage::newItemShowsPlaceholder()
{
    AsyncImage item;
    QCOMPARE(item.source(), QStringLiteral(":/images/lightbox_loading.png"));
    QCOMPARE(item.status(), 0);
    QVERIFY(!item.loaded());
    QVERIFY(!item.loading());
    QCOMPARE(item.image().size(), QSize(20, 10));

    QSignalSpy heights(&item, &AsyncImage::paintHeightChanged);
    // The paint height is the item's height with the fraction cut off: 30.9 becomes 30. The change
    // of width below must not announce a new height.
    item.setSize(QSizeF(40.7, 30.9));
    QCOMPARE(heights.count(), 1);
    QCOMPARE(item.paintHeight(), 30);
    item.setWidth(50);
    QCOMPARE(heights.count(), 1);

    // Centred on light grey: x = 25 - 10, y = 15 - 5.
    const QImage canvas = painted(item);
    // The 20 x 10 placeholder covers x 15 to 34 and y 10 to 19. Two checks lie on its opposite
    // corners, the next two just outside them.
    QCOMPARE(canvas.pixelColor(15, 10), kPlaceholder);
    QCOMPARE(canvas.pixelColor(34, 19), kPlaceholder);
    QCOMPARE(canvas.pixelColor(14, 10), QColor(Qt::lightGray));
    QCOMPARE(canvas.pixelColor(35, 20), QColor(Qt::lightGray));
    QCOMPARE(canvas.pixelColor(0, 0), QColor(Qt::lightGray));
}

void tst_AsyncImage::loadStartsWithSourceAndKey()
{
    const QString guid = putAttachment(encoded(halves({ 30, 20 }, Qt::red, Qt::blue), "PNG"));
    QVERIFY(!guid.isEmpty());
    AsyncImageLoader *loader = AsyncImageLoader::instance();
    const quint64 jobs = loader->jobsStarted();

    AsyncImage item;
    QSignalSpy loading(&item, &AsyncImage::loadingChanged);
    QSignalSpy loaded(&item, &AsyncImage::loadedChanged);
    item.setSource(guid);
    // A source without a key starts nothing; the job begins once both are known.
    QCOMPARE(loader->jobsStarted(), jobs);
    QVERIFY(!item.loading());

    item.setKey(m_keyHex);
    QCOMPARE(loader->jobsStarted(), jobs + 1);
    QVERIFY(item.loading());
    QCOMPARE(loading.count(), 1);
    // Nothing is decoded before the event loop runs: the setter does not wait for the job.
    QVERIFY(!item.loaded());
    QTRY_VERIFY(item.loaded());
    QCOMPARE(item.status(), 1);
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(item.image().size(), QSize(30, 20));

    QSignalSpy sources(&item, &AsyncImage::sourceChanged);
    QSignalSpy keys(&item, &AsyncImage::keyChanged);
    // Setting the same values again must neither emit a signal nor start another job.
    item.setSource(guid);
    item.setKey(m_keyHex);
    QCOMPARE(sources.count(), 0);
    QCOMPARE(keys.count(), 0);
    QCOMPARE(loader->jobsStarted(), jobs + 1);
}

void tst_AsyncImage::picturesFitTheBubble_data()
{
    // Pictures larger than the 360 x 360 box shrink with their aspect ratio kept, and smaller ones
    // stay as they are. For 1000 x 300 the factor is 0.36, which gives 360 x 108; for 400 x 800 it
    // is 0.45, which gives 180 x 360.
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("shown");
    QTest::newRow("png within the box") << QByteArray("PNG") << QSize(300, 200) << QSize(300, 200);
    QTest::newRow("jpeg twice as wide")
        << QByteArray("JPG") << QSize(2000, 1000) << QSize(360, 180);
    QTest::newRow("wide and low") << QByteArray("PNG") << QSize(1000, 300) << QSize(360, 108);
    QTest::newRow("tall bmp") << QByteArray("BMP") << QSize(400, 800) << QSize(180, 360);
    QTest::newRow("exactly the box") << QByteArray("PNG") << QSize(360, 360) << QSize(360, 360);
}

void tst_AsyncImage::picturesFitTheBubble()
{
    QFETCH(QByteArray, format);
    QFETCH(QSize, size);
    QFETCH(QSize, shown);
    const QColor colour(30, 120, 200);
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    const QString guid = putAttachment(encoded(picture, format.constData()));
    QVERIFY(!guid.isEmpty());

    AsyncImage item;
    item.setSize(QSizeF(400, 400));
    QSignalSpy status(&item, &AsyncImage::statusChanged);
    item.setSource(guid);
    item.setKey(m_keyHex);
    QTRY_COMPARE(item.status(), 1);
    QVERIFY(item.loaded());
    QCOMPARE(status.count(), 1);
    QCOMPARE(item.image().size(), shown);
    // Two entries are stored: the picture in full size under the file id, and the size shown in
    // the bubble under the "_360" name, even when both sizes are the same.
    QCOMPARE(m_store.image(guid).size(), size);
    QCOMPARE(m_store.image(guid + "_360").size(), shown);

    const QImage canvas = painted(item);
    QVERIFY(near(canvas.pixelColor(200, 200), colour));
    // The pixel diagonally outside the centred picture's top left corner. Shown at 360 x 180 in
    // the 400 x 400 item, the picture starts at (20, 110), so this is (19, 109) and must be
    // background.
    const QPoint corner(200 - shown.width() / 2 - 1, 200 - shown.height() / 2 - 1);
    if (corner.x() >= 0 && corner.y() >= 0)
        QCOMPARE(canvas.pixelColor(corner), QColor(Qt::lightGray));
    QCOMPARE(m_downloads.size(), 0);
}

void tst_AsyncImage::exifOrientation_data()
{
    QTest::addColumn<int>("exif");
    QTest::addColumn<int>("orientation"); // as Qt reads the tag
    QTest::newRow("1 normal") << 1 << int(QImageIOHandler::TransformationNone);
    QTest::newRow("2 mirrored") << 2 << int(QImageIOHandler::TransformationMirror);
    QTest::newRow("3 turned 180") << 3 << int(QImageIOHandler::TransformationRotate180);
    QTest::newRow("4 flipped") << 4 << int(QImageIOHandler::TransformationFlip);
    QTest::newRow("5 transposed") << 5 << int(QImageIOHandler::TransformationFlipAndRotate90);
    QTest::newRow("6 turned 90") << 6 << int(QImageIOHandler::TransformationRotate90);
    QTest::newRow("7 transversed") << 7 << int(QImageIOHandler::TransformationMirrorAndRotate90);
    QTest::newRow("8 turned 270") << 8 << int(QImageIOHandler::TransformationRotate270);
}

void tst_AsyncImage::exifOrientation()
{
    QFETCH(int, exif);
    QFETCH(int, orientation);
    // Four colours in its quarters, so that a mirror shows as well as a turn.
    const int w = 200, h = 100;
    QImage stored(w, h, QImage::Format_RGB32);
    {
        // The inner scope ends the painter before the picture is encoded.
        QPainter painter(&stored);
        painter.fillRect(0, 0, w / 2, h / 2, Qt::red);
        painter.fillRect(w / 2, 0, w / 2, h / 2, Qt::blue);
        painter.fillRect(0, h / 2, w / 2, h / 2, Qt::green);
        painter.fillRect(w / 2, h / 2, w / 2, h / 2, Qt::yellow);
    }
    const QByteArray jpeg = withExifOrientation(encoded(stored, "JPG"), exif);
    {
        // Checks the handmade tag with Qt's own reader first, so that a mistake in the test data
        // is not taken for a fault of the item.
        QBuffer check;
        check.setData(jpeg);
        check.open(QIODevice::ReadOnly);
        QImageReader reader(&check, "JPG");
        QCOMPARE(int(reader.transformation()), orientation);
    }
    // The stored pixel the tag's definition shows at (x, y) of the upright picture.
    const auto storedAt = [&](int x, int y) {
        // Example for tag 6: the upright picture is 100 x 200, and its point (25, 50) comes from
        // the stored point (50, 99 - 25) = (50, 74). That lies in the lower left quarter, so green
        // is expected at the upper left.
        switch (exif) {
        case 2:
            return QPoint(w - 1 - x, y);
        case 3:
            return QPoint(w - 1 - x, h - 1 - y);
        case 4:
            return QPoint(x, h - 1 - y);
        case 5:
            return QPoint(y, x);
        case 6:
            return QPoint(y, h - 1 - x);
        case 7:
            return QPoint(w - 1 - y, h - 1 - x);
        case 8:
            return QPoint(w - 1 - y, x);
        default:
            return QPoint(x, y);
        }
    };
    // Tags 5 to 8 include a quarter turn, so width and height change places.
    const QSize upright = exif >= 5 ? QSize(h, w) : QSize(w, h);

    const QString guid = putAttachment(jpeg);
    QVERIFY(!guid.isEmpty());
    AsyncImage item;
    item.setSource(guid);
    item.setKey(m_keyHex);
    QTRY_VERIFY(item.loaded());
    // Both the stored full picture and the item's own must be upright; a later item served from
    // the store would otherwise appear turned.
    for (const QImage &picture : { m_store.image(guid), item.image() }) {
        QCOMPARE(picture.size(), upright);
        // The points are the middles of the four quarters, well away from the colour borders,
        // where JPEG blurs.
        for (const QPoint quarter : { QPoint(1, 1), QPoint(3, 1), QPoint(1, 3), QPoint(3, 3) }) {
            const QPoint at(upright.width() * quarter.x() / 4, upright.height() * quarter.y() / 4);
            const QColor expected = stored.pixelColor(storedAt(at.x(), at.y()));
            QVERIFY2(near(picture.pixelColor(at), expected),
                qPrintable(QStringLiteral("at %1,%2: %3, expected %4")
                               .arg(at.x())
                               .arg(at.y())
                               .arg(picture.pixelColor(at).name(), expected.name())));
        }
    }
}

void tst_AsyncImage::animatedGifPlaysFromMemory()
{
    const QString guid = putAttachment(animatedGif({ 8, 8 }, { Qt::red, Qt::blue }));
    QVERIFY(!guid.isEmpty());
    // On the heap, so that the item can be destroyed below while its movie is still playing.
    auto item = std::make_unique<AsyncImage>();
    item->setSize(QSizeF(16, 16));
    item->setSource(guid);
    item->setKey(m_keyHex);
    QTRY_VERIFY(item->loaded());
    QCOMPARE(item->status(), 1);
    // The first frame is stored; a movie gets no display-size entry.
    QCOMPARE(m_store.image(guid).size(), QSize(8, 8));
    QVERIFY(!m_store.hasImage(guid + "_360"));

    // The movie fills the whole item, and its frames take turns.
    QTRY_COMPARE(painted(*item).pixelColor(0, 0), QColor(Qt::red));
    QTRY_COMPARE(painted(*item).pixelColor(15, 15), QColor(Qt::blue));
    QTRY_COMPARE(painted(*item).pixelColor(0, 0), QColor(Qt::red));
    item.reset();
    // Runs events still queued from the movie now that its item is gone; this must do no harm.
    QCoreApplication::processEvents();
}

void tst_AsyncImage::storeServesLaterItems()
{
    const QString guid = putAttachment(encoded(halves({ 40, 40 }, Qt::green, Qt::red), "PNG"));
    QVERIFY(!guid.isEmpty());
    {
        // The first item is gone before the second one is made, so the picture can only come from
        // the store.
        AsyncImage first;
        first.setSource(guid);
        first.setKey(m_keyHex);
        QTRY_VERIFY(first.loaded());
    }
    const quint64 decryptions = AsyncImageLoader::decryptions();
    const quint64 jobs = AsyncImageLoader::instance()->jobsStarted();
    AsyncImage second;
    QSignalSpy status(&second, &AsyncImage::statusChanged);
    second.setSource(guid);
    second.setKey(m_keyHex);
    // A look-up: ready at once, without a job.
    QVERIFY(second.loaded());
    QCOMPARE(second.status(), 1);
    QCOMPARE(status.count(), 1);
    QCOMPARE(second.image().size(), QSize(40, 40));
    QCOMPARE(AsyncImageLoader::decryptions(), decryptions);
    QCOMPARE(AsyncImageLoader::instance()->jobsStarted(), jobs);
}

void tst_AsyncImage::oneJobPerFile()
{
    const QString guid = putAttachment(encoded(halves({ 720, 200 }, Qt::red, Qt::blue), "PNG"));
    QVERIFY(!guid.isEmpty());
    const quint64 decryptions = AsyncImageLoader::decryptions();
    AsyncImage bubble;
    AsyncImage forwarded;
    ThumbnailAsyncImage thumbnail;
    // All three items ask before the event loop runs, so their requests overlap. The casts give
    // the list one pointer type.
    for (AsyncImage *item :
        { static_cast<AsyncImage *>(&bubble), &forwarded, static_cast<AsyncImage *>(&thumbnail) }) {
        item->setSource(guid);
        item->setKey(m_keyHex);
    }
    QTRY_VERIFY(bubble.loaded() && forwarded.loaded() && thumbnail.loaded());
    // One decryption serves all three, although two display sizes are made from it. The
    // thumbnail's height is 200 * 50 / 720 = 13.9, rounded to 14.
    QCOMPARE(AsyncImageLoader::decryptions(), decryptions + 1);
    QCOMPARE(bubble.image().size(), QSize(360, 100));
    QCOMPARE(forwarded.image().size(), QSize(360, 100));
    QCOMPARE(thumbnail.image().size(), QSize(50, 14));
    QCOMPARE(m_store.image(guid + "_50").size(), QSize(50, 14));
    QCOMPARE(m_store.image(guid + "_360").size(), QSize(360, 100));
}

void tst_AsyncImage::thumbnails_data()
{
    // Thumbnails are scaled to the given width in both directions, unlike bubble pictures, which
    // are not enlarged. A 20 x 10 picture grows by 2.5 to 50 x 25.
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("maxWidth");
    QTest::addColumn<QSize>("shown");
    QTest::newRow("200 wide") << QSize(200, 100) << 50 << QSize(50, 25);
    QTest::newRow("20 wide is enlarged") << QSize(20, 10) << 50 << QSize(50, 25);
    QTest::newRow("exactly the width") << QSize(50, 70) << 50 << QSize(50, 70);
    QTest::newRow("another width") << QSize(200, 100) << 80 << QSize(80, 40);
}

void tst_AsyncImage::thumbnails()
{
    QFETCH(QSize, size);
    QFETCH(int, maxWidth);
    QFETCH(QSize, shown);
    const QString guid = putAttachment(encoded(halves(size, Qt::red, Qt::blue), "PNG"));
    QVERIFY(!guid.isEmpty());
    ThumbnailAsyncImage item;
    QCOMPARE(item.maxWidth(), 50);
    QCOMPARE(item.maxHeight(), 80);
    item.setSource(guid);
    item.setKey(m_keyHex);
    QTRY_VERIFY(item.loaded());
    QSignalSpy widths(&item, &ThumbnailAsyncImage::maxWidthChanged);
    // The width changes after the picture has loaded, so the item has to fit it again and store it
    // under a name with the new width. Setting the default of 50 changes nothing and emits no
    // signal.
    item.setMaxWidth(maxWidth);
    QCOMPARE(widths.count(), maxWidth == 50 ? 0 : 1);
    QTRY_COMPARE(item.image().size(), shown);
    QCOMPARE(m_store.image(QStringLiteral("%1_%2").arg(guid).arg(maxWidth)).size(), shown);
    QCOMPARE(m_store.image(guid).size(), size);
    // maxHeight is layout only: the picture keeps its aspect ratio.
    item.setMaxHeight(10);
    QTRY_COMPARE(item.image().size(), shown);
}

void tst_AsyncImage::documentIconOnlyInThumbnails()
{
    // Only the type of the content matters here: it is recognised as a PDF, and no picture can be
    // decoded from it.
    const QString guid
        = putAttachment(QByteArray("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<<>>\nendobj\n"
                                   "trailer\n<<>>\n%%EOF\n"));
    QVERIFY(!guid.isEmpty());
    ThumbnailAsyncImage thumbnail;
    thumbnail.setSource(guid);
    thumbnail.setKey(m_keyHex);
    QTRY_VERIFY(thumbnail.loaded());
    // The 100 x 100 icon is fitted to the thumbnail width like a picture, but the store gets no
    // entry under the file id, since the icon is not the file's content.
    QCOMPARE(thumbnail.image().size(), QSize(50, 50));
    QCOMPARE(thumbnail.image().pixelColor(25, 25), kPdfIcon);
    QVERIFY(!m_store.hasImage(guid));

    AsyncImage bubble;
    bubble.setSource(guid);
    bubble.setKey(m_keyHex);
    // Status 1 means that the attempt has ended, not that it succeeded; loaded() tells whether
    // there is a picture. A bubble shows no document icon and keeps the placeholder.
    QTRY_COMPARE(bubble.status(), 1);
    QVERIFY(!bubble.loaded());
    QCOMPARE(bubble.image().pixelColor(0, 0), kPlaceholder);
    QVERIFY(!m_store.hasImage(guid + "_360"));
}

void tst_AsyncImage::missingFileIsRequestedOncePerItem()
{
    const QByteArray plain = encoded(halves({ 60, 40 }, Qt::red, Qt::blue), "PNG");
    const QString guid = newGuid();
    AsyncImageLoader *loader = AsyncImageLoader::instance();
    const quint64 jobs = loader->jobsStarted();

    AsyncImage item;
    item.setSize(QSizeF(100, 100));
    item.setSource(guid);
    item.setKey(m_keyHex);
    // No file with this id exists, so the first look fails and leads to a request for the
    // download.
    QTRY_COMPARE(m_downloads.size(), 1);
    const DownloadRequest request = m_downloads.first();
    QCOMPARE(request.guid, guid);
    QCOMPARE(request.key, m_keyHex.toUtf8());
    QCOMPARE(request.target, cipherPath(guid));
    QVERIFY(!request.showStatus);
    QVERIFY(!request.openAfter);
    // A missing file is not a final result: the status stays 0 while the item waits.
    QCOMPARE(item.status(), 0);
    QVERIFY(!item.loaded());
    QCOMPARE(painted(item).pixelColor(50, 50), kPlaceholder);

    // The item keeps looking, but asks once.
    QTRY_VERIFY_WITH_TIMEOUT(loader->jobsStarted() >= jobs + 4, 10000);
    QCOMPARE(m_downloads.size(), 1);
    // Another item showing the file asks for itself.
    AsyncImage other;
    other.setSource(guid);
    other.setKey(m_keyHex);
    QTRY_COMPARE(m_downloads.size(), 2);

    // The download arrives: the next look finds it.
    QVERIFY(!encryptBytesToFileGCM(m_key, plain, cipherPath(guid)).isEmpty());
    m_plains.append(plain);
    QTRY_VERIFY(item.loaded());
    QTRY_VERIFY(other.loaded());
    QCOMPARE(item.status(), 1);
    QCOMPARE(item.image().size(), QSize(60, 40));
    // The 60 x 40 picture is centred in 100 x 100 and covers x 20 to 79, so x = 35 lies in its red
    // left half.
    QCOMPARE(painted(item).pixelColor(35, 50), QColor(Qt::red));
    QCOMPARE(m_downloads.size(), 2);
}

void tst_AsyncImage::failuresAreNotCached_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("wrong key") << "wrong key";
    QTest::newRow("flipped byte") << "flipped byte";
    QTest::newRow("no picture") << "no picture";
    QTest::newRow("broken picture") << "broken picture";
}

void tst_AsyncImage::failuresAreNotCached()
{
    QFETCH(QString, fault);
    const QByteArray png = encoded(halves({ 30, 30 }, Qt::red, Qt::blue), "PNG");
    QString guid;
    QString key = m_keyHex;
    if (fault == "wrong key") {
        guid = putAttachment(png);
        key = QString::fromLatin1(randomBytes(32).toHex());
    } else if (fault == "flipped byte") {
        guid = putAttachment(png);
        QFile file(cipherPath(guid));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        // Changing one bit is enough: GCM authenticates the data, so decryption must fail and not
        // return a slightly wrong picture.
        bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x01);
        QVERIFY(file.seek(0));
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
    } else if (fault == "no picture") {
        guid = putAttachment("plain words, no picture at all");
    } else {
        // Half a PNG decrypts correctly but cannot be decoded, so this row tests the decoder's
        // failure and not the cipher's.
        guid = putAttachment(png.left(png.size() / 2));
    }
    QVERIFY(!guid.isEmpty());

    const quint64 decryptions = AsyncImageLoader::decryptions();
    AsyncImage first;
    QSignalSpy loaded(&first, &AsyncImage::loadedChanged);
    first.setSource(guid);
    first.setKey(key);
    QTRY_COMPARE(first.status(), 1);
    QVERIFY(!first.loaded());
    QCOMPARE(loaded.count(), 0);
    QCOMPARE(first.image().pixelColor(0, 0), kPlaceholder);
    QVERIFY(!m_store.hasImage(guid));
    QVERIFY(!m_store.hasImage(guid + "_360"));
    // The file is there, so a failure to read it must not lead to a new download.
    QCOMPARE(m_downloads.size(), 0);

    // A later item tries again.
    AsyncImage second;
    second.setSource(guid);
    second.setKey(m_keyHex);
    QTRY_COMPARE(second.status(), 1);
    // Each item made its own attempt, and failed ones count too. If the first failure had been
    // remembered, the difference would be 1.
    QCOMPARE(AsyncImageLoader::decryptions(), decryptions + 2);
    // The second item has the right key. That helps only where the file itself is intact, so the
    // other three rows fail again.
    QCOMPARE(second.loaded(), fault == "wrong key");
    QCOMPARE(m_store.hasImage(guid + "_360"), fault == "wrong key");
}

void tst_AsyncImage::refusedSources_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("direct"); // through the slot with the source's path
    const QString victim = m_root.filePath(QStringLiteral("victim"));
    QTest::newRow("parent folder") << "../victim" << false;
    QTest::newRow("back into the folder") << "../attachments/victim" << false;
    QTest::newRow("sub folder") << "sub/victim" << false;
    QTest::newRow("backslash") << "..\\victim" << false;
    QTest::newRow("absolute") << victim << false;
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("dot") << "." << false;
    QTest::newRow("slot with an outside path") << victim << true;
}

void tst_AsyncImage::refusedSources()
{
    QFETCH(QString, source);
    QFETCH(bool, direct);
    const QByteArray png = encoded(halves({ 30, 30 }, Qt::red, Qt::blue), "PNG");
    // Encrypted pictures the sources point at, outside and inside the folder.
    QVERIFY(
        !encryptBytesToFileGCM(m_key, png, m_root.filePath(QStringLiteral("victim"))).isEmpty());
    // Real files under the right key make the test mean something: a source that was let through
    // would decrypt and show a picture, not just fail as missing.
    QVERIFY(!encryptBytesToFileGCM(m_key, png, cipherPath(QStringLiteral("victim"))).isEmpty());
    m_plains.append(png);

    const quint64 decryptions = AsyncImageLoader::decryptions();
    const quint64 jobs = AsyncImageLoader::instance()->jobsStarted();
    AsyncImage item;
    // The key is set first, so that setSource alone would be enough to start a job.
    item.setKey(m_keyHex);
    // This is also a check: Qt Test fails the test if the announced warning does not appear.
    QTest::ignoreMessage(QtWarningMsg, "picture item: source refused, it is no attachment file id");
    if (direct)
        item.loadImage(source, QStringLiteral("victim"), m_keyHex.toUtf8());
    else
        item.setSource(source);
    QCoreApplication::processEvents();
    QVERIFY(!item.loaded());
    QCOMPARE(item.status(), 0);
    QCOMPARE(item.image().pixelColor(0, 0), kPlaceholder);
    // Refusal has to come before any work: no job, no decryption and, below, no download request.
    QCOMPARE(AsyncImageLoader::decryptions(), decryptions);
    QCOMPARE(AsyncImageLoader::instance()->jobsStarted(), jobs);
    QCOMPARE(m_downloads.size(), 0);
}

void tst_AsyncImage::resourceSourcesAreShownAsTheyAre_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("placeholder") << AsyncImage::placeholderSource() << QSize(20, 10)
                                 << kPlaceholder;
    QTest::newRow("qrc url") << "qrc:/images/mimeicons/PDF_icon_100x100.png" << QSize(100, 100)
                             << kPdfIcon;
    QTest::newRow("resource path")
        << ":/images/mimeicons/PDF_icon_100x100.png" << QSize(100, 100) << kPdfIcon;
}

void tst_AsyncImage::resourceSourcesAreShownAsTheyAre()
{
    QFETCH(QString, source);
    QFETCH(QSize, size);
    QFETCH(QColor, colour);
    const QString guid = putAttachment(encoded(halves({ 30, 30 }, Qt::red, Qt::blue), "PNG"));
    QVERIFY(!guid.isEmpty());
    AsyncImage item;
    item.setKey(m_keyHex);
    item.setSource(guid);
    // The item shows an attachment first, so the test also covers replacing a loaded picture by a
    // resource.
    QTRY_VERIFY(item.loaded());

    const quint64 jobs = AsyncImageLoader::instance()->jobsStarted();
    item.setSource(source);
    // Resources are read at once and keep their own size, so there is nothing to wait for and no
    // job to count.
    QCOMPARE(item.image().size(), size);
    QCOMPARE(item.image().pixelColor(5, 5), colour);
    QCOMPARE(AsyncImageLoader::instance()->jobsStarted(), jobs);
    QCOMPARE(m_downloads.size(), 0);
}

void tst_AsyncImage::workStaysOffTheGuiThread()
{
    const QByteArray cipher = cipherBytes(encoded(halves({ 64, 32 }, Qt::red, Qt::blue), "PNG"));
    QVERIFY(!cipher.isEmpty());
    const QString guid = makePipe();
    QVERIFY(!guid.isEmpty());
    PipeFeeder feeder(cipherPath(guid), cipher);

    // The timer runs on the GUI thread, so its ticks prove that the event loop keeps turning while
    // the job is stuck on the empty pipe.
    int ticks = 0;
    QTimer timer;
    timer.setInterval(5);
    connect(&timer, &QTimer::timeout, this, [&ticks] { ++ticks; });
    timer.start();

    AsyncImage item;
    item.setSize(QSizeF(100, 100));
    item.setSource(guid);
    item.setKey(m_keyHex);
    // The job waits on the pipe; the GUI thread goes on and paints the placeholder meanwhile.
    QTRY_VERIFY(ticks >= 5);
    QVERIFY(!item.loaded());
    QCOMPARE(item.status(), 0);
    QCOMPARE(painted(item).pixelColor(50, 50), kPlaceholder);

    feeder.feed();
    QTRY_VERIFY(item.loaded());
    QCOMPARE(item.image().size(), QSize(64, 32));
    // The 64 x 32 picture covers x 18 to 81 of the item, and its colours meet at x = 50; one point
    // is checked on each side.
    QCOMPARE(painted(item).pixelColor(30, 50), QColor(Qt::red));
    QCOMPARE(painted(item).pixelColor(70, 50), QColor(Qt::blue));
}

void tst_AsyncImage::resultsForGoneItemsAreDropped()
{
    const QByteArray cipher = cipherBytes(encoded(halves({ 40, 20 }, Qt::red, Qt::blue), "PNG"));
    const QString guid = makePipe();
    QVERIFY(!guid.isEmpty() && !cipher.isEmpty());
    PipeFeeder feeder(cipherPath(guid), cipher);

    auto item = std::make_unique<AsyncImage>();
    item->setSource(guid);
    item->setKey(m_keyHex);
    // The item goes while its job cannot finish, because the pipe has no data yet. The result then
    // arrives for an object that no longer exists.
    item.reset();
    feeder.feed();
    // Nobody waits any more, yet the picture is kept for the next item.
    QTRY_VERIFY(m_store.hasImage(guid + "_360"));
    AsyncImage next;
    next.setSource(guid);
    next.setKey(m_keyHex);
    // Ready without running the event loop, so it was served from the store.
    QVERIFY(next.loaded());
}

void tst_AsyncImage::resultOfAnEarlierSourceIsDropped()
{
    const QByteArray cipher = cipherBytes(encoded(halves({ 40, 20 }, Qt::red, Qt::red), "PNG"));
    const QString slow = makePipe();
    QVERIFY(!slow.isEmpty() && !cipher.isEmpty());
    PipeFeeder feeder(cipherPath(slow), cipher);
    const QString fast = putAttachment(encoded(halves({ 30, 30 }, Qt::blue, Qt::blue), "PNG"));
    QVERIFY(!fast.isEmpty());

    AsyncImage item;
    item.setKey(m_keyHex);
    item.setSource(slow);
    // The source changes while the first job still waits on its pipe. The second picture can load
    // only if that job does not hold up the others.
    item.setSource(fast);
    QTRY_VERIFY(item.loaded());
    QCOMPARE(item.image().size(), QSize(30, 30));
    feeder.feed();
    // The entry in the store shows that the slow job has finished, so the checks below really see
    // the item after the late result. Size and colour both tell the two pictures apart.
    QTRY_VERIFY(m_store.hasImage(slow + "_360"));
    QCOMPARE(item.image().size(), QSize(30, 30));
    QCOMPARE(item.image().pixelColor(5, 5), QColor(Qt::blue));
}

void tst_AsyncImage::noClearTextInAttachmentsFolder()
{
    const QDir folder = runtimeAttachmentFilesDir();
    // System and hidden entries are included so that nothing left in the folder is missed. The
    // feeders have removed their pipes by now; reading one without a writer would block here.
    const QStringList names = folder.entryList(QDir::Files | QDir::System | QDir::Hidden);
    QVERIFY(!names.isEmpty());
    QVERIFY(!m_plains.isEmpty());
    for (const QString &name : names) {
        // A leftover temporary file is a failure whatever it contains.
        QVERIFY2(!name.contains(QLatin1String("_tmp")), qPrintable(name));
        QFile file(folder.absoluteFilePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The first 16 bytes are enough to recognise a clear file: for a PNG they are the
        // signature and the start of the header chunk. The recorded data must not be empty, since
        // an empty pattern is found in any file.
        for (const QByteArray &plain : qAsConst(m_plains))
            QVERIFY2(!bytes.contains(plain.left(16)), qPrintable(name));
    }
}

QTEST_MAIN(tst_AsyncImage)
#include "tst_AsyncImage.moc"
