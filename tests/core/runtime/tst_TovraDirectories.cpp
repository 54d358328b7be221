/*
 * Runs the directory functions on throwaway trees and checks the layout, permission bits and
 * clean-up they leave on disk. A typical case prepares a starting state, calls
 * runtimeSetupDirectories with that root and reads the outcome back through the path getters, QDir
 * or stat. The chosen root is shared by the whole process, so each setup call repoints the
 * getters. The status case at the end uses a TovraManager alone and needs no tree.
 */
#include "core/runtime/TovraAppContext.h"
#include "core/runtime/TovraDirectories.h"
#include "core/runtime/TovraManager.h"

#include <QtTest>

#include <sys/stat.h>

class tst_TovraDirectories : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void guidFileNames_data();
    void guidFileNames();
    void firstStartCreatesTree();
    void overrideThatDoesNotExistIsCreated();
    void foldersAreOwnerOnly_data();
    void foldersAreOwnerOnly();
    void secretFilesAreTightened();
    void firstStartRemovesOnlyGuidFiles();
    void laterStartKeepsGuidFiles();
    void standardLocationWithoutOverride();
    void pathHelpers();
    void managerStatus();
};

// Qt Test calls this before the other slots, the one moment when no setup call has run in the
// process. The unset state, root path "/" and a null context, can therefore be checked only here.
void tst_TovraDirectories::initTestCase()
{
    // Test mode has to be on before a standard location is looked up, or the case without an
    // override would resolve to the user's real data folder.
    QStandardPaths::setTestModeEnabled(true);
    // The application name is part of AppLocalDataLocation, so it gives this test a folder of its
    // own, which standardLocationWithoutOverride later deletes.
    QCoreApplication::setApplicationName("TovraLumoDirTest");
    QCOMPARE(runtimeDataRootPath(), QString("/")); // nothing set up yet
    QVERIFY(!runtimeAppContext());
}

// A name counts when it is exactly five hex groups of 8-4-4-4-12 digits in either letter case, 36
// characters with the hyphens. The rejected rows break that rule in different ways.
void tst_TovraDirectories::guidFileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("guid");
    QTest::newRow("lower-case guid") << "0f8fad5b-d9cb-469f-a165-70867728950e" << true;
    QTest::newRow("upper-case guid") << "7C9E6679-7425-40DE-944B-E07FC1F90AE7" << true;
    QTest::newRow("database") << "tovra_db.sqlite" << false;
    QTest::newRow("key file") << "tovra_db.sqlite.tvr" << false;
    QTest::newRow("four hyphens, not hex") << "my-notes-for-the-week.txt" << false;
    QTest::newRow("four hyphens, short groups") << "a-b-c-d-e" << false;
    QTest::newRow("guid with extension") << "0f8fad5b-d9cb-469f-a165-70867728950e.jpg" << false;
    QTest::newRow("guid in braces") << "{0f8fad5b-d9cb-469f-a165-70867728950e}" << false;
    QTest::newRow("one digit short") << "0f8fad5b-d9cb-469f-a165-70867728950" << false;
    QTest::newRow("one digit long") << "0f8fad5b-d9cb-469f-a165-70867728950ef" << false;
    QTest::newRow("non-hex letter") << "0f8fad5b-d9cb-469f-a165-70867728950g" << false;
    // The groups here are 9-3-4-4-12: still 36 characters and four hyphens, so a test of length
    // and hyphen count alone would accept it.
    QTest::newRow("groups shifted") << "0f8fad5bd-9cb-469f-a165-70867728950e" << false;
    // In a Perl-style expression "$" also matches before a final newline, so a pattern anchored
    // that way would let this name through.
    QTest::newRow("trailing newline") << "0f8fad5b-d9cb-469f-a165-70867728950e\n" << false;
    QTest::newRow("empty") << "" << false;
}

void tst_TovraDirectories::guidFileNames()
{
    QFETCH(QString, name);
    QFETCH(bool, guid);
    QCOMPARE(isGuidFileName(name), guid);
}

// A failed QVERIFY2 returns from this helper only; the calling test is marked as failed but runs
// on.
static void touch(const QString &path)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write("x");
}

// Hidden files and folders are left out, and sorting by name lets the result be compared with a
// literal list.
static QStringList sortedFiles(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files, QDir::Name);
}

void tst_TovraDirectories::foldersAreOwnerOnly_data()
{
    QTest::addColumn<bool>("existing");
    QTest::newRow("fresh data root") << false;
    QTest::newRow("tree left open by an older start") << true;
}

void tst_TovraDirectories::foldersAreOwnerOnly()
{
    QFETCH(bool, existing);
    // Entries are appended to the root, so the empty one checks the data root itself.
    const QStringList folders = { "", "/temp", "/temp/verify", "/temp/attachments", "/temp/preview",
        "/temp/shredder", "/minidump" };
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString root = tmp.path() + "/data";
    // A fixed mask keeps the result independent of the one the test was started with: under 077
    // new folders would be 0700 without any work by the setup code.
    const mode_t oldMask = ::umask(022); // the usual default, which gave 0755 folders
    if (existing) {
        for (const QString &sub : folders)
            QVERIFY(QDir().mkpath(root + sub));
        for (const QString &sub : folders)
            QVERIFY(::chmod(QFile::encodeName(root + sub).constData(), 0755) == 0);
    }
    runtimeSetupDirectories(root);
    ::umask(oldMask);

    for (const QString &sub : folders) {
        struct stat st = {};
        QVERIFY(::stat(QFile::encodeName(root + sub).constData(), &st) == 0);
        // The mask 07777 keeps the setuid, setgid and sticky bits too, so a match means exactly
        // 0700 with none of those set.
        QVERIFY2((st.st_mode & 07777) == 0700,
            qPrintable(
                QStringLiteral("%1 has mode %2").arg(root + sub).arg(st.st_mode & 07777, 0, 8)));
    }
}

// lstat reports on a link itself instead of its target. A missing path gives -1, which equals no
// expected mode, so the comparison fails.
static int modeOf(const QString &path)
{
    struct stat st = {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

void tst_TovraDirectories::secretFilesAreTightened()
{
    // The files an older build wrote with the default mode, beside others that are not secrets.
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString root = tmp.path() + "/data";
    QVERIFY(QDir().mkpath(root));
    QVERIFY(::chmod(QFile::encodeName(root).constData(), 0755) == 0);
    const QStringList secrets = { "tovra_db.sqlite.tvr", "tovra_db.sqlite.alice.tvr", "skc.tvr",
        "skd.tvr", "dkc.tvr", "dkd.tvr", "user_sid" };
    // "tovra_db.sqlite" is the first secret name without its ".tvr", so matching by prefix would
    // wrongly tighten it.
    const QStringList others = { "notes.txt", "tovra_db.sqlite" };
    for (const QString &name : secrets + others) {
        touch(root + '/' + name);
        QVERIFY(::chmod(QFile::encodeName(root + '/' + name).constData(), 0644) == 0);
    }
    // A link named like a cache: the file it points to keeps its mode.
    const QString outside = tmp.path() + "/outside";
    touch(outside);
    QVERIFY(::chmod(QFile::encodeName(outside).constData(), 0644) == 0);
    // chmod follows links, so tightening "ds.tvr" by its path would change the mode of the file
    // outside the data root.
    QVERIFY(QFile::link(outside, root + "/ds.tvr"));

    runtimeSetupDirectories(root);

    QCOMPARE(modeOf(root), 0700);
    for (const QString &name : secrets)
        QVERIFY2(modeOf(root + '/' + name) == 0600,
            qPrintable(
                QStringLiteral("%1 has mode %2").arg(name).arg(modeOf(root + '/' + name), 0, 8)));
    // Not a secret of ours (the database is made owner-only when it is opened).
    for (const QString &name : others)
        QCOMPARE(modeOf(root + '/' + name), 0644);
    QCOMPARE(modeOf(outside), 0644);

    // A second start changes nothing.
    runtimeSetupDirectories(root);
    QCOMPARE(modeOf(root + "/skc.tvr"), 0600);
}

void tst_TovraDirectories::firstStartCreatesTree()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    runtimeSetupDirectories(tmp.path());

    QVERIFY(runtimeAppContext());
    const QString root = QDir(tmp.path()).absolutePath();
    QCOMPARE(runtimeDataRootPath(), root + "/");
    for (const char *sub :
        { "temp", "temp/verify", "temp/attachments", "temp/preview", "temp/shredder", "minidump" })
        QVERIFY2(QDir(root + "/" + sub).exists(), sub);
    // The attachments root is "temp" itself; the attachment files sit one level deeper, in
    // "temp/attachments".
    QCOMPARE(runtimeAttachmentsRootDir().absolutePath(), root + "/temp");
    QCOMPARE(runtimeVerifyDir().absolutePath(), root + "/temp/verify");
    QCOMPARE(runtimeAttachmentFilesDir().absolutePath(), root + "/temp/attachments");
    QCOMPARE(runtimePreviewDir().absolutePath(), root + "/temp/preview");
    QCOMPARE(runtimeShredderDir().absolutePath(), root + "/temp/shredder");
    QVERIFY(runtimeDataRootFiles().isEmpty()); // folders are not files
}

// None of "a", "a/b" and "a/b/c" exists yet, so the whole chain of parents has to be made.
void tst_TovraDirectories::overrideThatDoesNotExistIsCreated()
{
    QTemporaryDir tmp;
    const QString root = tmp.path() + "/a/b/c";
    runtimeSetupDirectories(root);
    QVERIFY(QDir(root + "/temp/shredder").exists());
    QCOMPARE(runtimeDataRootPath(), root + "/");
}

// The root exists but holds no attachments folder, and that absence is what makes the setup call a
// first start with clean-up.
void tst_TovraDirectories::firstStartRemovesOnlyGuidFiles()
{
    QTemporaryDir tmp;
    const QString root = tmp.path();
    touch(root + "/0f8fad5b-d9cb-469f-a165-70867728950e");
    touch(root + "/7C9E6679-7425-40DE-944B-E07FC1F90AE7");
    touch(root + "/my-notes-for-the-week.txt");
    touch(root + "/tovra_db.sqlite");
    touch(root + "/ds.tvr");
    QDir(root).mkdir("01234567-89ab-cdef-0123-456789abcdef"); // a folder is never removed

    runtimeSetupDirectories(root);

    QCOMPARE(sortedFiles(root),
        (QStringList { "ds.tvr", "my-notes-for-the-week.txt", "tovra_db.sqlite" }));
    QVERIFY(QDir(root + "/01234567-89ab-cdef-0123-456789abcdef").exists());
    // The order of the listing is not relied on, so it is sorted before the comparison.
    QStringList listed = runtimeDataRootFiles();
    listed.sort();
    QCOMPARE(listed, sortedFiles(root));
}

void tst_TovraDirectories::laterStartKeepsGuidFiles()
{
    QTemporaryDir tmp;
    const QString root = tmp.path();
    runtimeSetupDirectories(root); // first start: layout created
    const QString guidFile = root + "/0f8fad5b-d9cb-469f-a165-70867728950e";
    touch(guidFile);
    runtimeSetupDirectories(root); // attachments folder exists now: no clean-up
    QVERIFY(QFile::exists(guidFile));
}

void tst_TovraDirectories::standardLocationWithoutOverride()
{
    const QString expected = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    QVERIFY(expected.contains("qttest")); // test mode: never the user's real data
    runtimeSetupDirectories(QString());
    QCOMPARE(runtimeDataRootPath(), QDir(expected).absolutePath() + "/");
    QVERIFY(QDir(expected + "/temp/attachments").exists());
    // Reached only if the path passed the "qttest" check above, because a failed QVERIFY returns
    // from the case.
    QDir(expected).removeRecursively();
}

void tst_TovraDirectories::pathHelpers()
{
    QTemporaryDir tmp;
    runtimeSetupDirectories(tmp.path());
    const QString root = QDir(tmp.path()).absolutePath();
    QCOMPARE(runtimeDataFilePath("ds.tvr"), root + "/ds.tvr");
    // Despite its name the helper returns a file that is not open yet; the caller has to open it.
    auto file = openFileForPath("pcc.tvr");
    QVERIFY(file);
    QVERIFY(!file->isOpen());
    QCOMPARE(file->fileName(), root + "/pcc.tvr");
    TovraAppContext *context = runtimeAppContext();
    runtimeSetupDirectories(tmp.path());
    QCOMPARE(runtimeAppContext(), context); // one object for the process
}

void tst_TovraDirectories::managerStatus()
{
    TovraManager manager;
    // A status of 1 is the resting value and counts as no status; the 7 written below makes
    // hasStatus true.
    QCOMPARE(manager.status(), 1);
    QVERIFY(!manager.hasStatus());

    *manager.registrationContext() = 7; // as a core-library call writes its status
    QVERIFY(manager.hasStatus());
    QCOMPARE(manager.status(), 7);

    const int ok = 1;
    QCOMPARE(manager.setRegistrationContext(&ok), 1);
    QVERIFY(!manager.hasStatus());
    QCOMPARE(manager.setRegistrationContext(nullptr), 1);
}

QTEST_GUILESS_MAIN(tst_TovraDirectories)
#include "tst_TovraDirectories.moc"
