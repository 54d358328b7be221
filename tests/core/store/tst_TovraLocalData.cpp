/*
 * Tests the removal of local files and the device identity on real files below a temporary folder,
 * which initTestCase makes the runtime's data location. Removal is covered from small to large:
 * overwriting and unlinking one file, cleaning a folder by name and age, resetting the data
 * folder, and wiping the database. The identity slots check that the stored secret survives a
 * reset and is replaced when damaged. The folder and the store host are shared by the slots, so
 * several of them undo what they set up.
 */
#include "StoreTestSupport.h"
#include "core/runtime/TovraDirectories.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraLocalData.h"
#include "core/store/TovraMachineIdentity.h"
#include "support/hosts/TovraLayerHosts.h"

#include <QDateTime>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace StoreTest;

class tst_TovraLocalData : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void deleteFileOverwritesInPlace_data();
    void deleteFileOverwritesInPlace();
    void deleteMissingFile();
    void cleanDirectoryByAge();
    void cleanDirectoryAgainstClock_data();
    void cleanDirectoryAgainstClock();
    void cleanDirectoryRecordsFailures();
    void resetKeepsOnlyListedFiles();
    void resetKeepsDeviceIdentity();
    void resetKeepsTheVerifyFolderWhenAsked();
    void wipeClosesSessionAndDatabase();
    void userSidIsStablePrivateSecret();
    void deviceName_data();
    void deviceName();

private:
    void writeFile(const QString &path, const QByteArray &bytes);
    QTemporaryDir m_dir;
};

void tst_TovraLocalData::initTestCase()
{
    // Switched on before the directories are set up, so that standard paths looked up from here on
    // lead to Qt's test locations and not to the user's own.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    runtimeSetupDirectories(m_dir.path());
}

// The checks in here return from this helper alone: a failed write marks the running slot as
// failed but does not stop it. The file is closed on return, so the bytes are visible to whatever
// the caller does next.
void tst_TovraLocalData::writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

void tst_TovraLocalData::deleteFileOverwritesInPlace_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("written");
    // Overwriting goes in whole chunks of 16384 bytes. A file of 100 bytes grows to one chunk,
    // 16385 bytes need two and end at 32768, and an empty file gets none.
    QTest::newRow("100 bytes") << 100 << 16384;
    QTest::newRow("one chunk") << 16384 << 16384;
    QTest::newRow("one byte more") << 16385 << 32768;
    QTest::newRow("empty") << 0 << 0;
}

void tst_TovraLocalData::deleteFileOverwritesInPlace()
{
    QFETCH(int, size);
    QFETCH(int, written);
    // The space and the non-ASCII character check that the path reaches the file system unharmed.
    const QString path = m_dir.filePath(QString::fromUtf8("secret \xe6\x96\x87 file.bin"));
    const QString link = m_dir.filePath(QStringLiteral("second-name.bin"));
    const QByteArray original(size, 'S');
    writeFile(path, original);
    // A second name for the same storage shows what was written before the removal.
    QFile::remove(link);
    // link() fails when the new name already exists, so a leftover from an earlier row is removed
    // first.
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);
    QVERIFY(TovraLocalData::deleteFile(path));
    QVERIFY(!QFile::exists(path));
    const QByteArray after = fileBytes(link);
    QCOMPARE(after.size(), written);
    if (size > 0) {
        // A run of 16 'S' bytes would be a piece of the original. Shorter runs are not ruled out,
        // as the overwriting bytes may contain an 'S' by chance; a fill of plain zeros is refused
        // by the next check.
        QVERIFY(!after.contains(QByteArray(16, 'S')));
        QVERIFY(after != QByteArray(written, '\0'));
    }
    QFile::remove(link);
}

void tst_TovraLocalData::deleteMissingFile()
{
    // A file that is already gone counts as deleted, and the attempt must not create it. With the
    // folder itself missing, the result is false.
    QVERIFY(TovraLocalData::deleteFile(m_dir.filePath(QStringLiteral("never-existed"))));
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("never-existed"))));
    QVERIFY(!TovraLocalData::deleteFile(m_dir.filePath(QStringLiteral("no-folder/file"))));
}

void tst_TovraLocalData::cleanDirectoryByAge()
{
    QDir dir(m_dir.filePath(QStringLiteral("clean")));
    QVERIFY(dir.mkpath(QStringLiteral(".")));
    QVERIFY(dir.mkpath(QStringLiteral("sub/inner")));
    writeFile(dir.filePath(QStringLiteral("a.tmp")), "a");
    writeFile(dir.filePath(QStringLiteral("b.keep")), "b");
    writeFile(dir.filePath(QStringLiteral("sub/inner/c")), "c");

    // Entries from just now are younger than an hour.
    TovraLocalData::cleanDirectory(dir, { QStringLiteral("*") }, true, 3600);
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("a.tmp"))));

    // Any age counts as older than -1; the filter and the directory switch still apply.
    TovraLocalData::cleanDirectory(dir, { QStringLiteral("*.tmp") }, false, -1);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("a.tmp"))));
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("b.keep"))));
    TovraLocalData::cleanDirectory(dir, { QStringLiteral("*") }, false, -1);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("b.keep"))));
    QVERIFY(dir.exists(QStringLiteral("sub")));
    TovraLocalData::cleanDirectory(dir, { QStringLiteral("*") }, true, -1);
    // sub still held inner/c, so removing it has to take its contents along.
    QVERIFY(!dir.exists(QStringLiteral("sub")));
}

void tst_TovraLocalData::cleanDirectoryAgainstClock_data()
{
    QTest::addColumn<qint64>("laterBySeconds");
    QTest::addColumn<bool>("includeDirectories");
    QTest::addColumn<bool>("fileRemoved");
    QTest::addColumn<bool>("folderRemoved");
    // The limit is 3600 seconds: 59 minutes are 3540 and stay below it, 61 minutes are 3660 and
    // pass it.
    QTest::newRow("59 minutes old") << qint64(59 * 60) << true << false << false;
    QTest::newRow("61 minutes old") << qint64(61 * 60) << true << true << true;
    QTest::newRow("61 minutes old, files only") << qint64(61 * 60) << false << true << false;
    // The clock stands an hour before the files were made, so their age is about -3600 and does
    // not reach the limit.
    QTest::newRow("a clock in the past") << qint64(-3600) << true << false << false;
}

void tst_TovraLocalData::cleanDirectoryAgainstClock()
{
    QFETCH(qint64, laterBySeconds);
    QFETCH(bool, includeDirectories);
    QFETCH(bool, fileRemoved);
    QFETCH(bool, folderRemoved);
    // A new folder for each row, so that what one row removes cannot affect the next.
    QTemporaryDir temp;
    QDir dir(temp.path());
    writeFile(dir.filePath(QStringLiteral("Preview1.png")), "p");
    writeFile(dir.filePath(QStringLiteral("other.png")), "o");
    QVERIFY(dir.mkpath(QStringLiteral("Preview2/inner")));
    writeFile(dir.filePath(QStringLiteral("Preview2/inner/x")), "x");

    // The preview rule: "Preview*" older than an hour, measured against the given clock.
    const QDateTime now = QDateTime::currentDateTime().addSecs(laterBySeconds);
    // The files are made just now, so shifting the clock by laterBySeconds gives them that age
    // without waiting.
    TovraLocalData::cleanDirectory(
        dir, { QStringLiteral("Preview*") }, includeDirectories, 3600, now);
    QCOMPARE(!QFile::exists(dir.filePath(QStringLiteral("Preview1.png"))), fileRemoved);
    QCOMPARE(!dir.exists(QStringLiteral("Preview2")), folderRemoved);
    // Old enough in the 61-minute rows too, but its name does not match the filter.
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("other.png"))));
}

void tst_TovraLocalData::cleanDirectoryRecordsFailures()
{
    if (::geteuid() == 0)
        QSKIP("root removes files from read-only folders");
    installTestKeyProvider();
    RecordingListener listener;
    bool lockFailed = false;
    QVERIFY(TovraDBAdapter::initializeDB(0, testKey(), &lockFailed, &listener));
    QDir dir(m_dir.filePath(QStringLiteral("locked")));
    QVERIFY(dir.mkpath(QStringLiteral(".")));
    // The apostrophe would end a string literal in SQL if the name were pasted into a statement as
    // it is; it must come back from the database unchanged.
    writeFile(dir.filePath(QStringLiteral("stuck's file")), "x");
    // Unlinking needs write permission on the folder, not on the file, so the file cannot be
    // removed while the folder is read-only.
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    TovraLocalData::cleanDirectory(dir, { QStringLiteral("*") }, false, -1);
    // Given back before the comparison, because a failing QCOMPARE leaves the slot and the
    // temporary folder could then not be cleaned up.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(TovraDBAdapter::fileNamesWithState(0),
        QStringList({ dir.absoluteFilePath(QStringLiteral("stuck's file")) }));
    TovraDBAdapter::closeDatabase();
}

void tst_TovraLocalData::resetKeepsOnlyListedFiles()
{
    const QStringList kept = { "settings", "bootstrap", "ds.tvr", "user_sid" };
    // "settings.bak" and "tovra_db.sqlite.tvr" show that names are compared in full: beginning
    // like a kept name does not save a file.
    const QStringList removed
        = { "tovra_db.sqlite", "tovra_db.sqlite.tvr", "pcc.tvr", "dkc", "settings.bak" };
    for (const QString &name : kept + removed)
        writeFile(runtimeDataFilePath(name), "data");
    writeFile(runtimeAttachmentFilesDir().filePath(QStringLiteral("att.bin")), "a");
    TovraLocalData::cleanDataFolder();
    for (const QString &name : kept)
        QVERIFY2(QFile::exists(runtimeDataFilePath(name)), qPrintable(name));
    for (const QString &name : removed)
        QVERIFY2(!QFile::exists(runtimeDataFilePath(name)), qPrintable(name));
    // The folder itself has to survive. The fate of att.bin is left open, as it was written a
    // moment ago and the reset spares files that young.
    QVERIFY(runtimeAttachmentFilesDir().exists());
    // Removed again so that these made-up contents do not reach later slots, which work in the
    // same data folder.
    for (const QString &name : kept)
        QFile::remove(runtimeDataFilePath(name));
}

void tst_TovraLocalData::resetKeepsDeviceIdentity()
{
    const QString before = TovraMachineIdentity::userSid();
    QVERIFY(!before.isEmpty());
    TovraLocalData::cleanDataFolder();
    // A lost secret would be replaced by a new one with another value, so an equal result shows
    // that the reset kept it.
    QCOMPARE(TovraMachineIdentity::userSid(), before);
}

// A recorded video still being compressed or sent lives in the verify folder: a reset told to keep
// it leaves that folder's files and clears everything else as always.
void tst_TovraLocalData::resetKeepsTheVerifyFolderWhenAsked()
{
    QVERIFY(runtimeVerifyDir().mkpath(QStringLiteral(".")));
    const QString video
        = runtimeVerifyDir().absoluteFilePath(QStringLiteral("video_compressed.mp4"));
    const QString attachment
        = runtimeAttachmentFilesDir().absoluteFilePath(QStringLiteral("a.bin"));
    const QString data = runtimeDataFilePath(QStringLiteral("pcc.tvr"));
    for (const QString &path : { video, attachment, data })
        writeFile(path, "recorded");
    // The reset spares files younger than 2 s: these have to be older.
    const auto aged = [](const QString &path) {
        // Not every file system records a birth time; the time of the last metadata change stands
        // in for it then. secsTo counts whole seconds, so "> 2" holds from 3 seconds on.
        const QFileInfo info(path);
        const QDateTime made
            = info.birthTime().isValid() ? info.birthTime() : info.metadataChangeTime();
        return made.secsTo(QDateTime::currentDateTime()) > 2;
    };
    // pcc.tvr is not waited for: files directly in the data folder are removed whatever their age,
    // as resetKeepsOnlyListedFiles shows.
    QTRY_VERIFY_WITH_TIMEOUT(aged(video) && aged(attachment), 10000);

    TovraLocalData::cleanDataFolder(TovraLocalData::VerifyFiles::Keep);
    QCOMPARE(fileBytes(video), QByteArray("recorded"));
    QVERIFY(!QFile::exists(attachment));
    QVERIFY(!QFile::exists(data));

    // Without the argument the same reset clears the verify folder too, which proves that the
    // video was spared above because of Keep and not because of its age.
    TovraLocalData::cleanDataFolder();
    QVERIFY(!QFile::exists(video));
}

void tst_TovraLocalData::wipeClosesSessionAndDatabase()
{
    installTestKeyProvider();
    RecordingListener listener;
    bool lockFailed = false;
    QVERIFY(TovraDBAdapter::initializeDB(0, testKey(), &lockFailed, &listener));
    int closed = 0;
    TovraLayerStoreHost &store = TovraLayerHosts::shared().store;
    // Reports a running session, so that the wipe has one to close and the counter can show that
    // it did so once.
    store.on_sessionActive = [] { return true; };
    store.on_closeSession = [&closed] { ++closed; };
    TovraLocalData::wipeLocalDatabase();
    QCOMPARE(closed, 1);
    QVERIFY(!TovraDBAdapter::isOpen());
    store.on_sessionActive = nullptr;
    // The callback refers to a counter on this slot's stack and must not stay in the shared host
    // after the slot has ended.
    store.on_closeSession = nullptr;
}

void tst_TovraLocalData::userSidIsStablePrivateSecret()
{
    const QString path
        = runtimeDataFilePath(QString::fromLatin1(TovraMachineIdentity::kSecretFileName));
    // Starts without a secret, so the first call has to create the file whose mode is checked
    // below.
    QFile::remove(path);
    const QString sid = TovraMachineIdentity::userSid();
    QCOMPARE(sid.size(), 64);
    QCOMPARE(TovraMachineIdentity::userSid(), sid);
    struct stat info
    {
    };
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    // The mask drops the file type bits. 0600 lets the owner read and write and gives group and
    // others nothing.
    QCOMPARE(int(info.st_mode & 0777), 0600);

    TovraMachineIdentity::setUserOverride(QStringLiteral("alt"));
    // The override is appended after a colon and leaves the 64 characters of the secret as they
    // are; the empty override set next turns it off again.
    QCOMPARE(TovraMachineIdentity::userSid(), sid + QStringLiteral(":alt"));
    TovraMachineIdentity::setUserOverride(QString());

    // A damaged secret is replaced by a fresh one.
    writeFile(path, "short");
    const QString fresh = TovraMachineIdentity::userSid();
    QCOMPARE(fresh.size(), 64);
    QVERIFY(fresh != sid);
    // An equal second answer shows that the replacement was stored and is not made anew on each
    // call.
    QCOMPARE(TovraMachineIdentity::userSid(), fresh);
}

void tst_TovraLocalData::deviceName_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("name");
    // Only a lower-case ".local" at the end of the host name is cut off: "local.example" and
    // "box.LOCAL" below stay whole.
    QTest::newRow("mac style") << QStringLiteral("studio.local")
                               << QStringLiteral("Desktop studio");
    QTest::newRow("plain") << QStringLiteral("workstation")
                           << QStringLiteral("Desktop workstation");
    QTest::newRow("local inside") << QStringLiteral("local.example")
                                  << QStringLiteral("Desktop local.example");
    QTest::newRow("upper case kept")
        << QStringLiteral("box.LOCAL") << QStringLiteral("Desktop box.LOCAL");
}

void tst_TovraLocalData::deviceName()
{
    QFETCH(QString, host);
    QFETCH(QString, name);
    QCOMPARE(TovraMachineIdentity::deviceNameForHost(host), name);
    // The name of the machine running the test is not known here, so just the prefix can be
    // checked.
    QVERIFY(TovraMachineIdentity::defaultDeviceName().startsWith(QStringLiteral("Desktop ")));
}

QTEST_GUILESS_MAIN(tst_TovraLocalData)
#include "tst_TovraLocalData.moc"
