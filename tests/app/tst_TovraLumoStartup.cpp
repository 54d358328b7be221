#include "app/InstanceNames.h"
#include "platform/os/OsSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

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

private:
    std::unique_ptr<QProcess> start();
    QString runtimeDir() const { return m_dir->filePath(QStringLiteral("run")); }
    QString lockPath() const { return runtimeDir() + QStringLiteral("/TovraLumo.lock"); }
    QString socketPath() const
    {
        return runtimeDir() + QLatin1Char('/')
            + instanceSocketName(
                QStringLiteral("TovraLumo"), QString(), os::currentLogonSessionId());
    }
    qint64 lockOwner() const;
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

std::unique_ptr<QProcess> tst_TovraLumoStartup::start()
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString home = m_dir->filePath(QStringLiteral("home"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(QStringLiteral(TOVRA_LUMO_BINARY), {});
    return process;
}

qint64 tst_TovraLumoStartup::lockOwner() const
{
    QFile file(lockPath());
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readLine().trimmed().toLongLong();
}

void tst_TovraLumoStartup::secondInstanceHandsOver()
{
    auto first = start();
    QVERIFY(first->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socketPath()), 15000);
    QCOMPARE(lockOwner(), first->processId());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(dataRoot()), 15000);

    auto second = start();
    QVERIFY(second->waitForFinished(30000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0); // the first instance acknowledged "Starting..."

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

    auto second = start();
    QVERIFY(second->waitForFinished(30000));
    QCOMPARE(second->exitCode(), 0);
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

QTEST_GUILESS_MAIN(tst_TovraLumoStartup)
#include "tst_TovraLumoStartup.moc"
