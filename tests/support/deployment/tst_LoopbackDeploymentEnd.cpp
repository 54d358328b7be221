// The deployment's executable ended by a signal (Ctrl-C, a closed terminal, a driver's terminate)
// ends as at the end of its run: it exits normally and leaves nothing in the temporary folder,
// where its object store keeps what clients upload.
#include "support/EventLoopWait.h"
#include "support/TimeScale.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using tovratest::scaledMs;

class tst_LoopbackDeploymentEnd : public QObject
{
    Q_OBJECT

private slots:
    void signalEndsTheRunClean_data();
    void signalEndsTheRunClean();
};

void tst_LoopbackDeploymentEnd::signalEndsTheRunClean_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("Ctrl-C") << int(SIGINT);
    QTest::newRow("terminate") << int(SIGTERM);
    QTest::newRow("terminal closed") << int(SIGHUP);
}

void tst_LoopbackDeploymentEnd::signalEndsTheRunClean()
{
    QFETCH(int, signal);
    QTemporaryDir temp;
    QTemporaryDir folder;
    QVERIFY(temp.isValid() && folder.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), temp.path());
    QProcess deployment;
    deployment.setProcessEnvironment(env);
    deployment.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    deployment.start(QStringLiteral(TOVRA_DEPLOYMENT),
        { folder.filePath(QStringLiteral("run")), QStringLiteral("machine-1") });
    QVERIFY(deployment.waitForStarted(scaledMs(10000)));
    deployment.write("a password\n");
    QByteArray output;
    QVERIFY2(tovratest::waitUntil(
                 [&] {
                     output += deployment.readAllStandardOutput();
                     return output.contains("\nready\n")
                         || deployment.state() == QProcess::NotRunning;
                 },
                 scaledMs(60000)),
        output.constData());
    QVERIFY2(output.contains("\nready\n"), output.constData());
    const QDir tempDir(temp.path());
    // What the test stands on: the running deployment keeps a folder there.
    QVERIFY(!tempDir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());

    QVERIFY(::kill(pid_t(deployment.processId()), signal) == 0);
    QVERIFY(tovratest::waitUntil(
        [&] { return deployment.state() == QProcess::NotRunning; }, scaledMs(30000)));
    QCOMPARE(deployment.exitStatus(), QProcess::NormalExit);
    QCOMPARE(deployment.exitCode(), 0);
    QCOMPARE(tempDir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

QTEST_GUILESS_MAIN(tst_LoopbackDeploymentEnd)
#include "tst_LoopbackDeploymentEnd.moc"
