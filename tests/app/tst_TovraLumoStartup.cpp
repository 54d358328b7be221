#include "app/InstanceNames.h"
#include "platform/os/OsSession.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <sys/stat.h>

// Runs the built program: a second start hands over to the first and exits 0.
class tst_TovraLumoStartup : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void secondInstanceHandsOver();
    void crashedInstanceIsReplaced();
    void unreachableFirstInstanceFails();
    void startsWithoutPrivateRuntimeFolder_data();
    void startsWithoutPrivateRuntimeFolder();
    void saysWhyItCannotStart();
    void printsUsage_data();
    void printsUsage();
    void drawsInSoftwareWithoutOpenGl();
    void saysWhyChosenBackendCannotDraw();
    void signInScreenLoadsNoBrowserEngine();
    void signInScreenLoadsNoMultimedia();

private:
    using EnvironmentChange = std::function<void(QProcessEnvironment *)>;
    QProcessEnvironment environment(const EnvironmentChange &change) const;
    std::unique_ptr<QProcess> start(
        const EnvironmentChange &change = {}, bool captureErrors = false);
    // A program taking commands on its control socket (test builds only), kept in m_running;
    // socket is connected to it unless the program ended first.
    QProcess *startControlled(QLocalSocket &socket, const EnvironmentChange &change = {});
    // One command and its answer; an "error" answer when none comes.
    static QJsonObject ask(QLocalSocket &socket, const QJsonArray &command);
    // Waits until the scene item is visible; the error text, or empty once it is.
    static QString waitVisible(QLocalSocket &socket, const QString &objectName);
    QString runtimeDir() const { return m_dir->filePath(QStringLiteral("run")); }
    QString lockPath() const { return runtimeDir() + QStringLiteral("/TovraLumo.lock"); }
    QString socketPath() const
    {
        return runtimeDir() + QLatin1Char('/')
            + instanceSocketName(
                QStringLiteral("TovraLumo"), QString(), os::currentLogonSessionId());
    }
    qint64 lockOwner() const;
    // Starts second instances until one ends other than with 1: the first answers a hand-over
    // only once its start-up lets its event loop run, and a second instance waits 5 s for that
    // (a sanitizer build starts far slower). The last exit code; -1 when one did not end.
    int handOver(const EnvironmentChange &change = {});
    // Made by the runtime under the organisation and application names.
    QString dataRoot() const
    {
        return m_dir->filePath(QStringLiteral("home/.local/share/Tovra, LLC/TovraLumo"));
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::vector<std::unique_ptr<QProcess>> m_running;
};

void tst_TovraLumoStartup::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("run")));
    QVERIFY(QFile::setPermissions(runtimeDir(),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser
            | QFile::ExeUser));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("home")));
}

void tst_TovraLumoStartup::cleanup()
{
    for (auto &p : m_running) {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished();
        }
    }
    m_running.clear();
}

QProcessEnvironment tst_TovraLumoStartup::environment(const EnvironmentChange &change) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString home = m_dir->filePath(QStringLiteral("home"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (change)
        change(&env);
    return env;
}

std::unique_ptr<QProcess> tst_TovraLumoStartup::start(
    const EnvironmentChange &change, bool captureErrors)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment(change));
    process->setProcessChannelMode(
        captureErrors ? QProcess::ForwardedOutputChannel : QProcess::ForwardedChannels);
    process->start(QStringLiteral(TOVRA_LUMO_BINARY), {});
    return process;
}

QProcess *tst_TovraLumoStartup::startControlled(
    QLocalSocket &socket, const EnvironmentChange &change)
{
    const QString control = m_dir->filePath(QStringLiteral("control"));
    m_running.push_back(start([&control, &change](QProcessEnvironment *env) {
        if (change)
            change(env);
        env->insert(QStringLiteral("TOVRA_TEST_CONTROL_SOCKET"), control);
    }));
    QProcess *program = m_running.back().get();
    if (!program->waitForStarted())
        return program;
    (void)QTest::qWaitFor(
        [&] {
            if (socket.state() == QLocalSocket::UnconnectedState && QFileInfo::exists(control))
                socket.connectToServer(control);
            return socket.state() == QLocalSocket::ConnectedState
                || program->state() == QProcess::NotRunning;
        },
        30000);
    return program;
}

QJsonObject tst_TovraLumoStartup::ask(QLocalSocket &socket, const QJsonArray &command)
{
    socket.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
    (void)QTest::qWaitFor(
        [&] { return socket.canReadLine() || socket.state() != QLocalSocket::ConnectedState; },
        90000);
    if (!socket.canReadLine())
        return QJsonObject { { QStringLiteral("error"), QStringLiteral("no answer") } };
    return QJsonDocument::fromJson(socket.readLine()).object();
}

QString tst_TovraLumoStartup::waitVisible(QLocalSocket &socket, const QString &objectName)
{
    const QJsonObject reply = ask(socket,
        { QStringLiteral("wait"), objectName, QStringLiteral("visible"), QStringLiteral("true"),
            60000 });
    return reply.value(QStringLiteral("ok")).toBool()
        ? QString()
        : reply.value(QStringLiteral("error")).toString(QStringLiteral("not shown"));
}

qint64 tst_TovraLumoStartup::lockOwner() const
{
    QFile file(lockPath());
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readLine().trimmed().toLongLong();
}

int tst_TovraLumoStartup::handOver(const EnvironmentChange &change)
{
    QDeadlineTimer deadline(120000);
    for (;;) {
        auto second = start(change);
        if (!second->waitForFinished(30000) || second->exitStatus() != QProcess::NormalExit)
            return -1;
        if (second->exitCode() != 1 || deadline.hasExpired())
            return second->exitCode();
        QTest::qWait(500);
    }
}

void tst_TovraLumoStartup::secondInstanceHandsOver()
{
    auto first = start();
    QVERIFY(first->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socketPath()), 15000);
    QCOMPARE(lockOwner(), first->processId());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(dataRoot()), 15000);

    QCOMPARE(handOver(), 0); // the first instance acknowledged "Starting..."

    QCOMPARE(first->state(), QProcess::Running);
    QCOMPARE(lockOwner(), first->processId());

    // SIGTERM ends the event loop normally; the lock and the socket go with it.
    first->terminate();
    QVERIFY(first->waitForFinished(15000));
    QCOMPARE(first->exitStatus(), QProcess::NormalExit);
    QCOMPARE(first->exitCode(), 0);
    QVERIFY(!QFileInfo::exists(lockPath()));
    QVERIFY(!QFileInfo::exists(socketPath()));
}

void tst_TovraLumoStartup::crashedInstanceIsReplaced()
{
    auto crashed = start();
    QVERIFY(crashed->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socketPath()), 15000);
    crashed->kill();
    QVERIFY(crashed->waitForFinished());
    QVERIFY(QFileInfo::exists(lockPath()));
    QVERIFY(QFileInfo::exists(socketPath()));

    m_running.push_back(start());
    QProcess *first = m_running.back().get();
    QVERIFY(first->waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(lockOwner(), first->processId(), 15000);

    QCOMPARE(handOver(), 0);
    QCOMPARE(first->state(), QProcess::Running);
}

void tst_TovraLumoStartup::unreachableFirstInstanceFails()
{
    // The lock names a live process running the program image of this test, recorded under its
    // own name: it looks like a running instance that never answers.
    QFile lock(lockPath());
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.write(QByteArray::number(QCoreApplication::applicationPid()) + '\n'
        + QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8() + '\n'
        + QSysInfo::machineHostName().toUtf8() + '\n');
    lock.close();

    auto second = start();
    QVERIFY(second->waitForFinished(30000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 1);
    QVERIFY(QFileInfo::exists(lockPath()));
    QVERIFY(!QFileInfo::exists(dataRoot())); // a second instance never starts the runtime
}

static QByteArray coreLimitLine(qint64 pid)
{
    QFile limits(QStringLiteral("/proc/%1/limits").arg(pid));
    if (!limits.open(QIODevice::ReadOnly))
        return QByteArray();
    const QList<QByteArray> lines = limits.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("Max core file size"))
            return line.simplified();
    }
    return QByteArray();
}

void tst_TovraLumoStartup::startsWithoutPrivateRuntimeFolder_data()
{
    QTest::addColumn<bool>("unset");
    QTest::newRow("XDG_RUNTIME_DIR unset") << true;
    QTest::newRow("XDG_RUNTIME_DIR open to others") << false;
}

void tst_TovraLumoStartup::startsWithoutPrivateRuntimeFolder()
{
    QFETCH(bool, unset);
    if (!unset)
        QVERIFY(QFile::setPermissions(
            runtimeDir(), QFile::permissions(runtimeDir()) | QFile::ReadOther | QFile::ExeOther));
    const EnvironmentChange change = [unset](QProcessEnvironment *env) {
        if (unset)
            env->remove(QStringLiteral("XDG_RUNTIME_DIR"));
    };
    // Under the data location, never the shared temporary folder.
    const QString folder = dataRoot() + QStringLiteral("/run");
    const QString lock = folder + QStringLiteral("/TovraLumo.lock");

    m_running.push_back(start(change));
    QProcess *first = m_running.back().get();
    QVERIFY(first->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(lock), 15000);
    QVERIFY(!QFileInfo::exists(lockPath()));
    struct stat st = {};
    QVERIFY(::stat(QFile::encodeName(folder).constData(), &st) == 0);
    QCOMPARE(int(st.st_mode & 07777), 0700);
    // Started with core files off.
    QCOMPARE(coreLimitLine(first->processId()), QByteArray("Max core file size 0 0 bytes"));

    QCOMPARE(handOver(change), 0);
    QCOMPARE(first->state(), QProcess::Running);
}

void tst_TovraLumoStartup::saysWhyItCannotStart()
{
    // Neither folder can be had: a file sits where the fallback folder goes.
    QVERIFY(QDir().mkpath(dataRoot()));
    QFile blocker(dataRoot() + QStringLiteral("/run"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    m_running.push_back(start(
        [](QProcessEnvironment *env) { env->remove(QStringLiteral("XDG_RUNTIME_DIR")); }, true));
    QProcess *process = m_running.back().get();
    QVERIFY(process->waitForStarted());
    // The same text waits in a message box; the terminal line comes first.
    QByteArray errors;
    QTRY_VERIFY_WITH_TIMEOUT((errors += process->readAllStandardError()).contains("XDG_RUNTIME_DIR")
            || process->state() == QProcess::NotRunning,
        15000);
    errors += process->readAllStandardError();
    QVERIFY2(errors.contains("No private folder for the instance lock"), errors.constData());
    QVERIFY(!QFileInfo::exists(lockPath()));
}

void tst_TovraLumoStartup::printsUsage_data()
{
    QTest::addColumn<QString>("option");
    QTest::newRow("--help") << QStringLiteral("--help");
    QTest::newRow("-h") << QStringLiteral("-h");
}

void tst_TovraLumoStartup::printsUsage()
{
    QFETCH(QString, option);
    QProcess process;
    process.setProcessEnvironment(environment({}));
    process.start(QStringLiteral(TOVRA_LUMO_BINARY), { option });
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    const QByteArray usage = process.readAllStandardOutput();
    QVERIFY2(usage.contains("Usage"), usage.constData());
    QVERIFY2(usage.contains("--help") && usage.contains("TOVRA_PALETTE"), usage.constData());
    // Neither the instance lock nor the runtime's data, so no window either.
    QVERIFY(!QFileInfo::exists(lockPath()));
    QVERIFY(!QFileInfo::exists(socketPath()));
    QVERIFY(!QFileInfo::exists(dataRoot()));
}

// No display for the offscreen platform's OpenGL: it offers OpenGL but makes no context.
static void withoutOpenGl(QProcessEnvironment *env)
{
    for (const char *name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QUICK_BACKEND", "QMLSCENE_DEVICE" })
        env->remove(QLatin1String(name));
}

void tst_TovraLumoStartup::drawsInSoftwareWithoutOpenGl()
{
#ifndef TOVRA_TEST_CONTROL
    QSKIP("needs a test build's control socket");
#else
    QLocalSocket socket;
    QProcess *program = startControlled(socket, withoutOpenGl);
    QCOMPARE(program->state(), QProcess::Running);
    QCOMPARE(socket.state(), QLocalSocket::ConnectedState);
    const auto ask = [&socket](const QJsonArray &command) {
        return tst_TovraLumoStartup::ask(socket, command);
    };
    QJsonObject reply = ask({ QStringLiteral("wait"), QStringLiteral("loginScreen"),
        QStringLiteral("visible"), QStringLiteral("true"), 60000 });
    QVERIFY2(reply.value(QStringLiteral("ok")).toBool(),
        qPrintable(reply.value(QStringLiteral("error")).toString()));
    // The window itself is shown: with OpenGL asked for, showing it would have ended the program.
    reply = ask({ QStringLiteral("wait"), QStringLiteral("window"), QStringLiteral("visible"),
        QStringLiteral("true"), 60000 });
    QVERIFY2(reply.value(QStringLiteral("ok")).toBool(),
        qPrintable(reply.value(QStringLiteral("error")).toString()));
    QCOMPARE(program->state(), QProcess::Running);

    program->terminate();
    QVERIFY(program->waitForFinished(15000));
    QCOMPARE(program->exitStatus(), QProcess::NormalExit);
    QCOMPARE(program->exitCode(), 0);
#endif
}

void tst_TovraLumoStartup::saysWhyChosenBackendCannotDraw()
{
    // The user's choice of an OpenGL scene graph stands, and fails with a reason.
    m_running.push_back(start(
        [](QProcessEnvironment *env) {
            withoutOpenGl(env);
            env->insert(QStringLiteral("QMLSCENE_DEVICE"), QStringLiteral("opengl"));
        },
        true));
    QProcess *program = m_running.back().get();
    QVERIFY(program->waitForFinished(60000));
    const QByteArray errors = program->readAllStandardError();
    QCOMPARE(program->exitStatus(), QProcess::NormalExit);
    QCOMPARE(program->exitCode(), 1);
    QVERIFY2(errors.contains("TovraLumo: The window cannot be drawn"), errors.constData());
    QVERIFY(!QFileInfo::exists(lockPath()));
}

void tst_TovraLumoStartup::signInScreenLoadsNoBrowserEngine()
{
    // The single sign-on browser is a module beside the program, loaded only when a sign-on
    // shows a provider's page: the sign-in screen runs without any browser engine in the process.
    const QDir programDir = QFileInfo(QStringLiteral(TOVRA_LUMO_BINARY)).absoluteDir();
    QVERIFY2(
        !programDir.entryList({ QStringLiteral("libtovralumo-browser.so") }, QDir::Files).isEmpty(),
        qPrintable(programDir.path()));
#ifndef TOVRA_TEST_CONTROL
    QSKIP("needs a test build's control socket");
#else
    QLocalSocket socket;
    QProcess *program = startControlled(socket);
    QCOMPARE(program->state(), QProcess::Running);
    QCOMPARE(socket.state(), QLocalSocket::ConnectedState);
    const QString shown = waitVisible(socket, QStringLiteral("loginScreen"));
    QVERIFY2(shown.isEmpty(), qPrintable(shown));

    QFile maps(QStringLiteral("/proc/%1/maps").arg(program->processId()));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    QVERIFY(mapped.contains("libQt5Quick"));
    QVERIFY2(
        !mapped.contains("libQt5WebEngine"), "a browser engine is loaded at the sign-in screen");
    QVERIFY(!mapped.contains("tovralumo-browser"));
#endif
}

void tst_TovraLumoStartup::signInScreenLoadsNoMultimedia()
{
    // Device probes, sounds and voice memos load the multimedia back ends when first used; the
    // library itself is linked, its plugins and the sound module are not loaded at sign-in.
#ifndef TOVRA_TEST_CONTROL
    QSKIP("needs a test build's control socket");
#else
    QLocalSocket socket;
    QProcess *program = startControlled(socket);
    QCOMPARE(socket.state(), QLocalSocket::ConnectedState);
    const QString shown = waitVisible(socket, QStringLiteral("loginScreen"));
    QVERIFY2(shown.isEmpty(), qPrintable(shown));

    QFile maps(QStringLiteral("/proc/%1/maps").arg(program->processId()));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QString mapped = QString::fromLocal8Bit(maps.readAll());
    const QString plugins = QLibraryInfo::location(QLibraryInfo::PluginsPath);
    for (const QString &piece :
        { plugins + QStringLiteral("/mediaservice/"), plugins + QStringLiteral("/audio/"),
            QStringLiteral("declarative_multimedia"), QStringLiteral("libgstreamer") })
        QVERIFY2(!mapped.contains(piece), qPrintable(piece + QStringLiteral(" is loaded")));
#endif
}

QTEST_GUILESS_MAIN(tst_TovraLumoStartup)
#include "tst_TovraLumoStartup.moc"
