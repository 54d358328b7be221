// The screen-share chooser's providers. Run under a virtual X server with two screens (see
// CMakeLists.txt); the cases that need the second screen skip without it.

#include "calls/AppCaptureImageProvider.h"
#include "calls/ScreenCaptureImageProvider.h"
#include "support/TimeScale.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// One desktop to report. A width or height of 0 makes a record without pixels.
struct FakeDesktop
{
    int identifier;
    int width;
    int height;
    QRgb colour;
};

// Records as the library lays them out, from a list; counts the calls the provider makes.
class FakeDesktops : public DesktopEnumerator
{
public:
    // Lives in the test, because the provider owns the enumerator and the counts are read after
    // the hand-over.
    struct Log
    {
        int enumerations = 0;
        int releases = 0;
    };

    // A non-zero error makes every enumeration fail with that code, whatever the list holds.
    FakeDesktops(QList<FakeDesktop> desktops, Log *log, int error = 0)
        : m_desktops(std::move(desktops))
        , m_log(log)
        , m_error(error)
    { }

    int enumerate(KaloAVDesktopRecord **records, int *count) override
    {
        // Counted before the error check, so failed calls are included. On failure *records and
        // *count are not written.
        ++m_log->enumerations;
        if (m_error)
            return m_error;
        // One element more than the list has, so data() points at a real record even for an empty
        // list and release() has a pointer to compare.
        m_records.assign(size_t(m_desktops.size()) + 1, KaloAVDesktopRecord {});
        m_pixels.clear();
        for (int i = 0; i < m_desktops.size(); ++i) {
            const FakeDesktop &d = m_desktops.at(i);
            KaloAVDesktopRecord &r = m_records[size_t(i)];
            r.identifier = d.identifier;
            r.width = d.width;
            r.height = d.height;
            if (d.width > 0 && d.height > 0) {
                // One 32-bit value per pixel and no padding between rows. When m_pixels grows, the
                // inner vectors are moved and keep their buffers, so the pointers in earlier
                // records stay valid.
                m_pixels.emplace_back(size_t(d.width) * size_t(d.height), d.colour);
                r.pixels = reinterpret_cast<uint8_t *>(m_pixels.back().data());
            }
        }
        *records = m_records.data();
        *count = m_desktops.size();
        return 0;
    }

    void release(KaloAVDesktopRecord **records, int *count) override
    {
        // The provider must hand back the very pointer and count it was given. QCOMPARE returns
        // from this function on a mismatch, so such a release is not counted either.
        QCOMPARE(*records, m_records.data());
        QCOMPARE(*count, m_desktops.size());
        ++m_log->releases;
        // What the library does: the buffers are gone after this.
        for (auto &pixels : m_pixels)
            std::fill(pixels.begin(), pixels.end(), 0u);
        *records = nullptr;
        *count = 0;
    }

private:
    QList<FakeDesktop> m_desktops;
    Log *m_log;
    int m_error;
    std::vector<KaloAVDesktopRecord> m_records;
    std::vector<std::vector<quint32>> m_pixels;
};

// The default requestedSize is an invalid QSize, which asks for the thumbnail as it was built.
QImage requested(QQuickImageProvider &provider, const QString &id, QSize *size,
    const QSize &requestedSize = QSize())
{
    return provider.requestImage(id, size, requestedSize);
}

} // namespace

class tst_ScreenCaptureImageProvider : public QObject
{
    Q_OBJECT

private slots:
    void refreshAnnouncesClearAndFill();
    void failedEnumerationLeavesNothing();
    void thumbnailPerScreenFitsTheBox_data();
    void thumbnailPerScreenFitsTheBox();
    void screensWithoutRecordGetNothing();
    void recordWithoutPictureShiftsLaterEntries();
    void requestImageByIndex_data();
    void requestImageByIndex();
    void realScreens();
    void appProviderStaysEmpty();
};

void tst_ScreenCaptureImageProvider::refreshAnnouncesClearAndFill()
{
    FakeDesktops::Log log;
    ScreenCaptureImageProvider provider(std::make_unique<FakeDesktops>(
        QList<FakeDesktop> { { 7, 800, 600, qRgb(200, 0, 0) } }, &log));
    QCOMPARE(provider.numImages(), 0);

    QList<int> countsSeen;
    // The count is read while the signal is being delivered, so the list shows the state at each
    // announcement: 0 after the clear, 1 after the fill.
    connect(&provider, &ScreenCaptureImageProvider::numImagesChanged, this,
        [&] { countsSeen << provider.numImages(); });
    provider.refresh();
    QCOMPARE(countsSeen, QList<int>({ 0, 1 }));
    QCOMPARE(log.enumerations, 1);
    QCOMPARE(log.releases, 1);

    // A second refresh starts from nothing again rather than adding to the old list.
    countsSeen.clear();
    provider.refresh();
    QCOMPARE(countsSeen, QList<int>({ 0, 1 }));
    QCOMPARE(log.releases, 2);
}

void tst_ScreenCaptureImageProvider::failedEnumerationLeavesNothing()
{
    // A provider whose enumeration works is checked first, so the empty result further down can be
    // put down to the error.
    FakeDesktops::Log failingLog;
    FakeDesktops::Log goodLog;
    ScreenCaptureImageProvider filled(std::make_unique<FakeDesktops>(
        QList<FakeDesktop> { { 1, 640, 480, qRgb(0, 0, 255) } }, &goodLog));
    filled.refresh();
    QCOMPARE(filled.numImages(), 1);

    ScreenCaptureImageProvider provider(
        std::make_unique<FakeDesktops>(QList<FakeDesktop> {}, &failingLog, 5));
    QSignalSpy changed(&provider, &ScreenCaptureImageProvider::numImagesChanged);
    // Must come before refresh(). The test fails if this exact message is not printed.
    QTest::ignoreMessage(QtDebugMsg, "KaloAVScreenEnumerate returned error: 5");
    provider.refresh();
    // Only the clear is announced, as no fill follows it.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(provider.numImages(), 0);
    // A failed enumeration handed out no records, so there is nothing to release.
    QCOMPARE(failingLog.releases, 0);
    // Arbitrary start values: they show that a refused index leaves the caller's id and size
    // unwritten.
    quint64 id = 99;
    QVERIFY(!provider.desktopId(0, &id));
    QCOMPARE(id, quint64(99));
    QSize size(3, 4);
    QVERIFY(requested(provider, QStringLiteral("0"), &size).isNull());
    QCOMPARE(size, QSize(3, 4));
}

void tst_ScreenCaptureImageProvider::thumbnailPerScreenFitsTheBox_data()
{
    QTest::addColumn<QSize>("desktop");
    QTest::addColumn<QSize>("thumbnail");
    // The box is 250x150 and fractions are cut off. 1920x1080 at width 250 is 140.6 high, so 140;
    // 600x800 at height 150 is 112.5 wide, so 112.
    QTest::newRow("wide: touches the width") << QSize(1920, 1080) << QSize(250, 140);
    QTest::newRow("tall: touches the height") << QSize(600, 800) << QSize(112, 150);
    QTest::newRow("the box's own ratio") << QSize(1000, 600) << QSize(250, 150);
    // Small desktops are enlarged as well: 100x30 times 2.5 is 250x75.
    QTest::newRow("small: grown to the box") << QSize(100, 30) << QSize(250, 75);
}

void tst_ScreenCaptureImageProvider::thumbnailPerScreenFitsTheBox()
{
    QFETCH(QSize, desktop);
    QFETCH(QSize, thumbnail);
    // Records are matched with the real screens by position, so the list is built to the number of
    // screens this run has.
    const QList<QScreen *> screens = QGuiApplication::screens();
    QVERIFY(!screens.isEmpty());

    // Every screen a record; the last one has the size under test, the others their own.
    QList<FakeDesktop> desktops;
    for (int i = 0; i < screens.size(); ++i) {
        // The other screens' 400x300 fits the box as 200x150, the size expected for them below.
        const QSize s = i == screens.size() - 1 ? desktop : QSize(400, 300);
        // Ids start at 10 and every entry has its own colour, so an index returned as an id, or
        // two entries swapped, would be noticed.
        desktops.append({ 10 + i, s.width(), s.height(), qRgb(20 * i, 100, 255 - 20 * i) });
    }
    FakeDesktops::Log log;
    ScreenCaptureImageProvider provider(std::make_unique<FakeDesktops>(desktops, &log));
    provider.refresh();
    QCOMPARE(provider.numImages(), screens.size());

    for (int i = 0; i < screens.size(); ++i) {
        QSize size;
        const QImage image = requested(provider, QString::number(i), &size);
        QVERIFY(!image.isNull());
        // The size reported through the pointer has to agree with the picture returned.
        QCOMPARE(size, image.size());
        QCOMPARE(image.size(), i == screens.size() - 1 ? thumbnail : QSize(200, 150));
        // Thumbnails own their pixels: the library's buffers are gone after the release.
        QCOMPARE(image.pixel(image.width() / 2, image.height() / 2), desktops.at(i).colour);
        quint64 id = 0;
        QVERIFY(provider.desktopId(i, &id));
        QCOMPARE(id, quint64(10 + i));
    }
    // The valid indexes end one below the number of screens. A null id pointer is accepted for an
    // index that is refused.
    QVERIFY(!provider.desktopId(screens.size(), nullptr));
    QVERIFY(!provider.desktopId(-1, nullptr));
}

void tst_ScreenCaptureImageProvider::screensWithoutRecordGetNothing()
{
    const int screens = QGuiApplication::screens().size();
    if (screens < 2)
        QSKIP("needs two screens (run under the two-screen virtual X server)");
    FakeDesktops::Log log;
    // More records than screens: the surplus is no screen of ours.
    QList<FakeDesktop> many;
    // Two records too many: with two screens there are four records, and two images are expected.
    for (int i = 0; i < screens + 2; ++i)
        many.append({ i + 1, 320, 240, qRgb(i, i, i) });
    ScreenCaptureImageProvider surplus(std::make_unique<FakeDesktops>(many, &log));
    surplus.refresh();
    QCOMPARE(surplus.numImages(), screens);

    ScreenCaptureImageProvider fewer(std::make_unique<FakeDesktops>(
        QList<FakeDesktop> { { 1, 320, 240, qRgb(1, 2, 3) } }, &log));
    // The reverse case: the second screen has no record, so index 1 has neither an id nor a
    // picture.
    fewer.refresh();
    QCOMPARE(fewer.numImages(), 1);
    QVERIFY(!fewer.desktopId(1, nullptr));
    QSize size;
    QVERIFY(requested(fewer, QStringLiteral("1"), &size).isNull());

    ScreenCaptureImageProvider none(std::make_unique<FakeDesktops>(QList<FakeDesktop> {}, &log));
    none.refresh();
    QCOMPARE(none.numImages(), 0);
    // The three providers share one log. The third had an empty list, and a successful enumeration
    // is released even then.
    QCOMPARE(log.releases, 3);
}

void tst_ScreenCaptureImageProvider::recordWithoutPictureShiftsLaterEntries()
{
    if (QGuiApplication::screens().size() < 2)
        QSKIP("needs two screens (run under the two-screen virtual X server)");
    FakeDesktops::Log log;
    // The first record is 0x0 and so has no pixels. The second belongs to the second screen, which
    // is why one screen is not enough for this case.
    ScreenCaptureImageProvider provider(std::make_unique<FakeDesktops>(
        QList<FakeDesktop> { { 1, 0, 0, 0 }, { 2, 500, 300, qRgb(0, 255, 0) } }, &log));
    provider.refresh();
    QCOMPARE(provider.numImages(), 1);
    // The entry that moved down keeps its own desktop id, so sharing index 0 shares screen 2.
    quint64 id = 0;
    QVERIFY(provider.desktopId(0, &id));
    QCOMPARE(id, quint64(2));
    QSize size;
    QCOMPARE(requested(provider, QStringLiteral("0"), &size).pixel(10, 10), qRgb(0, 255, 0));
}

void tst_ScreenCaptureImageProvider::requestImageByIndex_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QSize>("requestedSize");
    QTest::addColumn<QSize>("expected"); // invalid: a null image
    // An invalid size stands for "no image" and is what expected.isValid() tests.
    const QSize none(-1, -1);
    QTest::newRow("first, as built") << QStringLiteral("0") << QSize() << QSize(250, 150);
    // 400x200 fits the box as 250x125, so the height tells this entry from the first one.
    QTest::newRow("second, as built") << QStringLiteral("1") << QSize() << QSize(250, 125);
    // The 250x150 thumbnail is stretched to 40x90 instead of being fitted into it.
    QTest::newRow("scaled exactly, ratio ignored")
        << QStringLiteral("0") << QSize(40, 90) << QSize(40, 90);
    QTest::newRow("past the end") << QStringLiteral("2") << QSize() << none;
    QTest::newRow("negative") << QStringLiteral("-1") << QSize() << none;
    QTest::newRow("not a number") << QStringLiteral("first") << QSize() << none;
    // Would be index 1 if the prefix were understood; ids are plain decimal numbers.
    QTest::newRow("not decimal") << QStringLiteral("0x1") << QSize() << none;
    QTest::newRow("fraction") << QStringLiteral("0.5") << QSize() << none;
    QTest::newRow("empty") << QString() << QSize() << none;
}

void tst_ScreenCaptureImageProvider::requestImageByIndex()
{
    QFETCH(QString, id);
    QFETCH(QSize, requestedSize);
    QFETCH(QSize, expected);
    FakeDesktops::Log log;
    // Index 1 needs a second screen; with one screen only the first record is matched.
    ScreenCaptureImageProvider provider(std::make_unique<FakeDesktops>(
        QList<FakeDesktop> { { 1, 1000, 600, qRgb(9, 9, 9) }, { 2, 400, 200, qRgb(8, 8, 8) } },
        &log));
    provider.refresh();
    // Only this row depends on the second screen. The refused ids are refused with one image as
    // well.
    if (provider.numImages() < 2 && id == QLatin1String("1"))
        QSKIP("needs two screens (run under the two-screen virtual X server)");

    // A size no thumbnail has, so that a write to it on failure would be noticed.
    QSize size(7, 7);
    const QImage image = requested(provider, id, &size, requestedSize);
    if (!expected.isValid()) {
        QVERIFY(image.isNull());
        QCOMPARE(size, QSize(7, 7));
        return;
    }
    // In the 40x90 row the image is 40x90, while size still says 250x150.
    QCOMPARE(image.size(), expected);
    // size is the thumbnail's own, whatever was asked for.
    QCOMPARE(size, id == QLatin1String("0") ? QSize(250, 150) : QSize(250, 125));
}

void tst_ScreenCaptureImageProvider::realScreens()
{
    // The library's own pictures of the real screens: record i is screen i, so thumbnail i has
    // screen i's shape and shows what screen i shows, and the desktop ids follow the screens.
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs a real display (run under the two-screen virtual X server)");
    const QList<QColor> colours = { QColor(220, 30, 30), QColor(30, 200, 60) };
    std::vector<std::unique_ptr<QQuickWindow>> windows;
    // There are two colours, so a third screen would get no window and only its shape and id are
    // checked.
    for (int i = 0; i < qMin(screens.size(), colours.size()); ++i) {
        auto window = std::make_unique<QQuickWindow>();
        window->setScreen(screens.at(i));
        window->setFlags(Qt::FramelessWindowHint);
        window->setColor(colours.at(i));
        window->setGeometry(screens.at(i)->geometry());
        // Set up before show(), so that a frame swapped during the wait for exposure is not
        // missed.
        QSignalSpy swapped(window.get(), &QQuickWindow::frameSwapped);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // An exposed window need not have drawn yet, and the capture would then miss its colour.
        // The count is looked at first because wait() returns only for a further signal.
        QVERIFY(swapped.count() > 0 || swapped.wait(tovratest::scaledMs(5000)));
        // Kept until the end of the test: a window destroyed here would be gone from the screen
        // before the capture.
        windows.push_back(std::move(window));
    }

    // Built without a fake, so the pictures come from the real screens.
    ScreenCaptureImageProvider provider;
    provider.refresh();
    QCOMPARE(provider.numImages(), screens.size());
    QList<quint64> ids;
    for (int i = 0; i < screens.size(); ++i) {
        QSize size;
        const QImage image = requested(provider, QString::number(i), &size);
        QVERIFY(!image.isNull());
        // The same fit as in the table above: a 1280x720 screen gives 250x140.
        const QSize expected
            = screens.at(i)->geometry().size().scaled(250, 150, Qt::KeepAspectRatio);
        QCOMPARE(image.size(), expected);
        if (i < colours.size())
            QCOMPARE(QColor(image.pixel(image.width() / 2, image.height() / 2)), colours.at(i));
        quint64 id = 0;
        QVERIFY(provider.desktopId(i, &id));
        ids << id;
    }
    // The set drops duplicates, so equal sizes mean that no two screens share an id.
    QCOMPARE(QSet<quint64>(ids.begin(), ids.end()).size(), ids.size());
    // Comes last, so that a single screen is still checked in full before the skip is reported.
    if (screens.size() < 2)
        QSKIP("only one screen: the second screen's thumbnail is untested");
}

void tst_ScreenCaptureImageProvider::appProviderStaysEmpty()
{
    AppCaptureImageProvider provider;
    QSignalSpy changed(&provider, &AppCaptureImageProvider::numImagesChanged);
    // The refresh is announced once even though the list was empty before and stays so.
    provider.refresh();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(provider.numImages(), 0);
    // Every index is outside an empty list, and each gives id 0 and an empty name instead of
    // failing.
    for (int i : { -1, 0, 1, 1000 }) {
        QCOMPARE(provider.id(i), qulonglong(0));
        QCOMPARE(provider.name(i), QString());
    }
    // As with the screen provider, a refused image leaves the caller's size as it was.
    QSize size(5, 5);
    QVERIFY(provider.requestImage(QStringLiteral("0"), &size, QSize()).isNull());
    QCOMPARE(size, QSize(5, 5));
}

QTEST_MAIN(tst_ScreenCaptureImageProvider)
#include "tst_ScreenCaptureImageProvider.moc"
