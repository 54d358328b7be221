/*
 * Checks two startup protections: switching off core dumps, and choosing a folder for per-instance
 * files that only the current user can enter. The table test builds one state of the folder named
 * by XDG_RUNTIME_DIR per row, calls privateInstanceFolder with the variable set, and compares the
 * returned path and the modes on disk. Rows whose folder is refused must end in the "run" folder
 * below the data location. The tests change process-wide state, namely the core limit, the
 * dumpable flag and the environment.
 */
#include "app/ProcessHardening.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

class tst_ProcessHardening : public QObject
{
    Q_OBJECT
private slots:
    void coreDumpsAreOff();
    void instanceFolder_data();
    void instanceFolder();
    void noFolderSaysWhy();
};

// Uses lstat so that a symbolic link is judged itself and not through its target. The mask keeps
// the permission bits plus setuid, setgid and sticky, so a comparison with 0700 also fails on an
// extra special bit. A path that does not exist gives -1, which instanceFolder() relies on to
// prove that nothing was created.
static int modeOf(const QString &path)
{
    struct stat st = {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

void tst_ProcessHardening::coreDumpsAreOff()
{
    QVERIFY(disableCoreDumps());
    // Starts at non-zero values so that the zeros below can only come from getrlimit.
    struct rlimit limit = { 1, 1 };
    QVERIFY(::getrlimit(RLIMIT_CORE, &limit) == 0);
    QCOMPARE(limit.rlim_cur, rlim_t(0));
    QCOMPARE(limit.rlim_max, rlim_t(0)); // not raised again by a later step either
    // An error would return -1, so it fails this comparison as well.
    QCOMPARE(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
}

void tst_ProcessHardening::instanceFolder_data()
{
    QTest::addColumn<QString>("runtimeDir"); // what XDG_RUNTIME_DIR names, made by the test
    QTest::addColumn<bool>("usesRuntimeDir");
    QTest::newRow("private runtime folder") << "private" << true;
    QTest::newRow("unset") << "unset" << false;
    QTest::newRow("open to others (0755)") << "shared" << false;
    QTest::newRow("group may enter (0750)") << "group" << false;
    QTest::newRow("missing") << "missing" << false;
    QTest::newRow("a file") << "file" << false;
    QTest::newRow("link to a private folder") << "link" << false;
    QTest::newRow("relative path") << "relative" << false;
    QTest::newRow("another user's folder") << "foreign" << false;
    QTest::newRow("fallback left open by an older start") << "stale fallback" << false;
}

void tst_ProcessHardening::instanceFolder()
{
    QFETCH(QString, runtimeDir);
    QFETCH(bool, usesRuntimeDir);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString dir = tmp.filePath(QStringLiteral("xdg"));
    // Not created here: in most fallback rows the function has to make this whole path itself.
    const QString data = tmp.filePath(QStringLiteral("share/Org/App"));
    const QByteArray nativeDir = QFile::encodeName(dir);

    // The "missing" row matches no branch below, so the variable then names a folder that was
    // never made.
    QString value = dir;
    if (runtimeDir == QLatin1String("private") || runtimeDir == QLatin1String("shared")
        || runtimeDir == QLatin1String("group") || runtimeDir == QLatin1String("foreign")) {
        QVERIFY(QDir().mkdir(dir));
        const mode_t mode = runtimeDir == QLatin1String("shared") ? 0755
            : runtimeDir == QLatin1String("group")                ? 0750
                                                                  : 0700;
        // Set by chmod because the mode given by mkdir depends on the umask.
        QVERIFY(::chmod(nativeDir.constData(), mode) == 0);
        if (runtimeDir == QLatin1String("foreign")) {
            // Skips this row only, and does so before the environment is touched.
            if (::geteuid() != 0)
                QSKIP("changing a folder's owner needs root");
            // The effective user is root here, so any non-zero owner counts as another user.
            QVERIFY(::chown(nativeDir.constData(), 65534, 65534) == 0);
        }
    } else if (runtimeDir == QLatin1String("file")) {
        QFile file(dir);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (runtimeDir == QLatin1String("link")) {
        const QString target = tmp.filePath(QStringLiteral("target"));
        QVERIFY(QDir().mkdir(target));
        // The target would pass on its own with 0700, which leaves the link as the only reason for
        // refusal.
        QVERIFY(::chmod(QFile::encodeName(target).constData(), 0700) == 0);
        QVERIFY(QFile::link(target, dir));
    } else if (runtimeDir == QLatin1String("relative")) {
        value = QStringLiteral("xdg");
    } else if (runtimeDir == QLatin1String("stale fallback")) {
        QVERIFY(QDir().mkpath(data + QStringLiteral("/run")));
        // The folder exists already with 0777, so the function must tighten it to 0700 and not
        // just accept it.
        QVERIFY(::chmod(QFile::encodeName(data + QStringLiteral("/run")).constData(), 0777) == 0);
        value.clear();
    } else if (runtimeDir == QLatin1String("unset")) {
        value.clear();
    }
    const QByteArray old = qgetenv("XDG_RUNTIME_DIR");
    if (value.isEmpty())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(value));

    QString why;
    const QString chosen = privateInstanceFolder(data, &why);
    // Comes before the checks, because a failing check returns at once and would leave the test's
    // own value in place for later tests.
    qputenv("XDG_RUNTIME_DIR", old);

    if (usesRuntimeDir) {
        QCOMPARE(chosen, dir);
        QCOMPARE(modeOf(data), -1); // nothing made in the data location
        return;
    }
    QCOMPARE(chosen, data + QStringLiteral("/run"));
    // Falling back is no error, so no reason is reported even when the runtime folder was refused.
    QVERIFY(why.isEmpty());
    QCOMPARE(modeOf(chosen), 0700);
    QCOMPARE(modeOf(data), 0700);
}

void tst_ProcessHardening::noFolderSaysWhy()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString data = tmp.filePath(QStringLiteral("App"));
    QVERIFY(QDir().mkpath(data));
    QFile blocker(data + QStringLiteral("/run")); // a file where the folder should be
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QByteArray old = qgetenv("XDG_RUNTIME_DIR");
    // With no runtime folder to try, the fallback is the only candidate, and the blocking file
    // rules it out.
    qunsetenv("XDG_RUNTIME_DIR");
    QString why;
    const QString chosen = privateInstanceFolder(data, &why);
    qputenv("XDG_RUNTIME_DIR", old);
    QVERIFY(chosen.isEmpty());
    // The reason must name both places a user could repair: the variable and the fallback path.
    QVERIFY(why.contains(QLatin1String("XDG_RUNTIME_DIR")));
    QVERIFY(why.contains(data + QStringLiteral("/run")));
}

QTEST_GUILESS_MAIN(tst_ProcessHardening)
#include "tst_ProcessHardening.moc"
