/*
 * Checks the process, socket and session helpers and the choice of the runtime folder, mostly
 * against real system objects. It uses the test's own process, a child that has exited, both ends
 * of a local socket, and temporary folders whose owner and mode it inspects or sets. Session
 * parsing is the exception and works on plain text rows. The tests do not depend on each other;
 * the one shared state is XDG_RUNTIME_DIR, which the last test changes and then puts back.
 */
#include "platform/os/OsProcess.h"
#include "platform/os/OsSession.h"
#include "platform/os/OsUserDirs.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

class tst_OsProcess : public QObject
{
    Q_OBJECT
private slots:
    void imageNameOfRunningProcess();
    void imageNameOfMissingProcess_data();
    void imageNameOfMissingProcess();
    void peerUserIdOfLocalConnection();
    void peerUserIdOfBadDescriptor();
    void logonSessionText_data();
    void logonSessionText();
    void runtimeDirMustBePrivate();
};

void tst_OsProcess::imageNameOfRunningProcess()
{
    QCOMPARE(os::processImageName(QCoreApplication::applicationPid()),
        QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

void tst_OsProcess::imageNameOfMissingProcess_data()
{
    QTest::addColumn<qint64>("pid");
    QTest::newRow("zero") << qint64(0);
    QTest::newRow("negative") << qint64(-1);

    // A child that has finished and been reaped no longer exists.
    QProcess child;
    child.start(QStandardPaths::findExecutable(QStringLiteral("true")), {});
    QVERIFY(child.waitForStarted());
    // Read between start and finish, because QProcess reports 0 once the child is no longer
    // running.
    const qint64 pid = child.processId();
    QVERIFY(child.waitForFinished());
    QTest::newRow("finished child") << pid;
}

void tst_OsProcess::imageNameOfMissingProcess()
{
    QFETCH(qint64, pid);
    QCOMPARE(os::processImageName(pid), QStringLiteral("<unknown>"));
}

void tst_OsProcess::peerUserIdOfLocalConnection()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QLocalServer server;
    QVERIFY(server.listen(dir.filePath(QStringLiteral("s"))));
    QLocalSocket client;
    client.connectToServer(server.fullServerName());
    QVERIFY(client.waitForConnected(5000));
    QVERIFY(server.waitForNewConnection(5000));
    QLocalSocket *accepted = server.nextPendingConnection();
    QVERIFY(accepted);

    // A marker value, set again before the second call, so that a call that returns true without
    // writing the id is caught. Both ends belong to this process and must give the same user.
    uint uid = 12345;
    QVERIFY(os::peerUserId(accepted->socketDescriptor(), &uid));
    QCOMPARE(uid, os::currentUserId());
    uid = 12345;
    QVERIFY(os::peerUserId(client.socketDescriptor(), &uid));
    QCOMPARE(uid, uint(::geteuid()));
}

void tst_OsProcess::peerUserIdOfBadDescriptor()
{
    uint uid = 0;
    QVERIFY(!os::peerUserId(-1, &uid));
    QTemporaryDir dir;
    // An open, valid descriptor, so the call has to fail because of its type and not because it is
    // closed.
    QFile plain(dir.filePath(QStringLiteral("f")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    QVERIFY(!os::peerUserId(plain.handle(), &uid)); // not a socket
}

void tst_OsProcess::logonSessionText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("present");
    QTest::addColumn<quint32>("value");
    QTest::newRow("number") << QByteArray("3") << true << quint32(3);
    QTest::newRow("with newline") << QByteArray("42\n") << true << quint32(42);
    // This is 2^32 - 1, which fits a quint32, so a range check alone would let it through. The
    // "too big" row does not fit in 32 bits.
    QTest::newRow("no session") << QByteArray("4294967295") << false << quint32(0);
    QTest::newRow("empty") << QByteArray() << false << quint32(0);
    QTest::newRow("garbage") << QByteArray("abc") << false << quint32(0);
    QTest::newRow("too big") << QByteArray("99999999999") << false << quint32(0);
}

void tst_OsProcess::logonSessionText()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, present);
    QFETCH(quint32, value);
    const std::optional<quint32> id = os::parseLogonSessionId(text);
    QCOMPARE(id.has_value(), present);
    // An empty optional must not be dereferenced; the value column of the absent rows is only
    // filler.
    if (present)
        QCOMPARE(*id, value);
}

void tst_OsProcess::runtimeDirMustBePrivate()
{
    // Null when the variable is unset but merely empty when it is set to nothing; the restore at
    // the end depends on that difference.
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    // QTemporaryDir makes its folder for the owner alone, so it is accepted as it stands.
    QCOMPARE(os::privateRuntimeDir(), dir.path());

    // A folder that does not exist yet is made private to the user.
    const QString missing = dir.filePath(QStringLiteral("missing"));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(missing));
    QCOMPARE(os::privateRuntimeDir(), missing);
    struct stat st = {};
    QCOMPARE(::stat(QFile::encodeName(missing).constData(), &st), 0);
    // The mask drops the file type bits; 0700 leaves access to the owner only.
    QCOMPARE(int(st.st_mode & 0777), 0700);

    // Giving a folder to another user takes root, so other users skip this part.
    if (::geteuid() == 0) {
        // A folder that belongs to somebody else is never used.
        const QString foreign = dir.filePath(QStringLiteral("foreign"));
        QVERIFY(QDir().mkdir(foreign));
        QCOMPARE(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
        // With the mode already private, the foreign owner is the only ground for refusal.
        QCOMPARE(::chmod(QFile::encodeName(foreign).constData(), 0700), 0);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(foreign));
        const QString chosen = os::privateRuntimeDir();
        QVERIFY(chosen != foreign);
        // An empty answer is allowed. A replacement folder must belong to this user and be closed
        // to group and others; lstat looks at the path itself and does not follow a link.
        if (!chosen.isEmpty()) {
            QCOMPARE(::lstat(QFile::encodeName(chosen).constData(), &st), 0);
            QCOMPARE(st.st_uid, ::geteuid());
            QCOMPARE(int(st.st_mode & 0077), 0);
        }
    }
    if (saved.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", saved);
}

QTEST_GUILESS_MAIN(tst_OsProcess)
#include "tst_OsProcess.moc"
