/*
 * Runs the cleaner against real files in a temporary runtime root and checks what each pass
 * deletes, what it leaves and when a pass is refused. Time is injected through two callables, a
 * millisecond counter for the throttle and a date for judging file age. Both read the test's local
 * variables by reference, so changing a variable moves time for a cleaner that already exists. The
 * folders come from the runtime's own functions, which initTestCase must first point at the
 * temporary root.
 */
#include "app/TemporaryFilesCleaner.h"
#include "core/runtime/TovraDirectories.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class tst_TemporaryFilesCleaner : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void startupSweepOnceAndByAge();
    void previewsThrottledUnlessForced();
    void throttle_data();
    void throttle();

private:
    static void touch(const QDir &dir, const QString &name);
    static bool exists(const QDir &dir, const QString &name) { return dir.exists(name); }

    QTemporaryDir m_root;
};

void tst_TemporaryFilesCleaner::initTestCase()
{
    // Set before the runtime folders are made, so that standard locations resolve to Qt's test
    // paths instead of the user's own.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_root.isValid());
    runtimeSetupDirectories(m_root.path());
}

void tst_TemporaryFilesCleaner::touch(const QDir &dir, const QString &name)
{
    QFile file(dir.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

void tst_TemporaryFilesCleaner::startupSweepOnceAndByAge()
{
    const QDir temp = runtimeAttachmentsRootDir();
    const QDir verify = runtimeVerifyDir();
    const QDir attachments = runtimeAttachmentFilesDir();
    touch(temp, QStringLiteral("work.bin"));
    touch(verify, QStringLiteral("user.mp4"));
    touch(attachments, QStringLiteral("guid_tmp"));
    touch(attachments, QStringLiteral("guid"));

    // Seconds added to the real date: the files keep their fresh timestamps and the cleaner's idea
    // of now moves ahead instead.
    qint64 ageShift = 0;
    qint64 elapsed = 0;
    TemporaryFilesCleaner cleaner(
        [&] { return elapsed; }, [&] { return QDateTime::currentDateTime().addSecs(ageShift); });

    // A file made a moment ago may belong to the run that is starting: it stays.
    cleaner.clean(true);
    QVERIFY(exists(temp, QStringLiteral("work.bin")));
    QVERIFY(exists(attachments, QStringLiteral("guid_tmp")));

    // The sweep ran already: older files are left for the next start.
    ageShift = 10;
    // Forced, because elapsed is still 0 and the throttle would otherwise refuse the pass and hide
    // what is being tested.
    cleaner.clean(true);
    QVERIFY(exists(temp, QStringLiteral("work.bin")));

    // A new object stands for a program restart: the sweep is remembered per cleaner, and ten
    // seconds of age is now enough.
    TemporaryFilesCleaner nextStart(
        [&] { return elapsed; }, [&] { return QDateTime::currentDateTime().addSecs(ageShift); });
    nextStart.clean(false);
    QVERIFY(!exists(temp, QStringLiteral("work.bin")));
    QVERIFY(!exists(verify, QStringLiteral("user.mp4")));
    QVERIFY(!exists(attachments, QStringLiteral("guid_tmp")));
    // A finished attachment and the runtime's folders stay.
    QVERIFY(exists(attachments, QStringLiteral("guid")));
    QVERIFY(verify.exists());
    QVERIFY(attachments.exists());
}

void tst_TemporaryFilesCleaner::previewsThrottledUnlessForced()
{
    QDir preview = runtimePreviewDir();
    touch(preview, QStringLiteral("Preview_a.png"));
    touch(preview, QStringLiteral("thumb.png"));
    QVERIFY(preview.mkpath(QStringLiteral("Preview_dir/inner")));

    qint64 ageShift = 59 * 60;
    qint64 elapsed = 1000;
    TemporaryFilesCleaner cleaner(
        [&] { return elapsed; }, [&] { return QDateTime::currentDateTime().addSecs(ageShift); });

    // The pass runs, as none came before, but a preview aged 59 minutes is still too young to go.
    QVERIFY(cleaner.clean(false));
    QVERIFY(exists(preview, QStringLiteral("Preview_a.png")));

    ageShift = 61 * 60;
    elapsed += 30000;
    // Now the preview is old enough at 61 minutes, but only 30000 ms have passed since the pass at
    // 1000, so nothing is touched.
    QVERIFY(!cleaner.clean(false));
    QVERIFY(exists(preview, QStringLiteral("Preview_a.png")));

    QVERIFY(cleaner.clean(true));
    QVERIFY(!exists(preview, QStringLiteral("Preview_a.png")));
    QVERIFY(!exists(preview, QStringLiteral("Preview_dir")));
    // Just as old as the deleted entries: the name decides, not age alone.
    QVERIFY(exists(preview, QStringLiteral("thumb.png")));
}

void tst_TemporaryFilesCleaner::throttle_data()
{
    QTest::addColumn<qint64>("lastRunMs");
    QTest::addColumn<qint64>("nowMs");
    QTest::addColumn<bool>("force");
    QTest::addColumn<bool>("due");
    QTest::newRow("never ran") << qint64(-1) << qint64(0) << false << true;
    QTest::newRow("30 s later") << qint64(0) << qint64(30000) << false << false;
    // The limit is exclusive: 60000 ms after the last pass is still too soon, 60001 is due.
    QTest::newRow("exactly a minute later") << qint64(0) << qint64(60000) << false << false;
    QTest::newRow("a minute and a millisecond") << qint64(0) << qint64(60001) << false << true;
    QTest::newRow("forced at once") << qint64(0) << qint64(1) << true << true;
}

void tst_TemporaryFilesCleaner::throttle()
{
    QFETCH(qint64, lastRunMs);
    QFETCH(qint64, nowMs);
    QFETCH(bool, force);
    QFETCH(bool, due);
    // The forced pass below records this value as the last run; -1 skips that pass and leaves the
    // cleaner unused.
    qint64 elapsed = lastRunMs;
    TemporaryFilesCleaner cleaner([&] { return elapsed; });
    if (lastRunMs >= 0)
        QVERIFY(cleaner.clean(true));
    // Asked before clean(), which would record a new run; the second check also shows that asking
    // did not use up the turn.
    QCOMPARE(cleaner.isDue(force, nowMs), due);
    elapsed = nowMs;
    QCOMPARE(cleaner.clean(force), due);
}

QTEST_GUILESS_MAIN(tst_TemporaryFilesCleaner)
#include "tst_TemporaryFilesCleaner.moc"
