// The service threads of a real program: none runs while the sign-in screen waits, nor any other
// thread of ours; the sign-in starts each of them once, and a sign-out and a second sign-in start
// none twice. Threads started by their first use (the message search) start neither before nor
// with the sign-in. The threads are read from the system (/proc/<pid>/task/*/comm) once each step
// has reached its screen. On the software scene graph the sign-in screen loads no OpenGL driver.

#include "E2eDriver.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

// As the system shows them: a thread's name is cut to 15 bytes.
const QStringList kServiceThreads = { "tovraSwitchboar", "tovraTaskThread", "tovraMessageSen",
    "tovraMessageChe", "tovraMessageDow", "tovraMessageCom", "TovraShredderTh", "TovraFriendFind",
    "tovraFileTransf", "TovraDirSearchT", "TovraDatabaseTh" };

// Started by their first use only: never by the sign-in screen or the sign-in itself.
const QStringList kFirstUseThreads = { "TovraSearchThre" };

QStringList threadNames(qint64 pid)
{
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly))
            names << QString::fromUtf8(comm.readAll().trimmed());
    }
    return names;
}

// "name×count" for every service thread whose count is not the wanted one.
QStringList unexpected(const QStringList &running, int wanted)
{
    QStringList out;
    for (const QString &name : kServiceThreads) {
        const int count = running.count(name);
        if (count != wanted)
            out << QStringLiteral("%1x%2").arg(name).arg(count);
    }
    return out;
}

// Threads named as ours. Unnamed threads show the program's name (the main thread, and the
// graphics driver makes several); the driver's queues put a cut program name before a colon
// ("TovraLu:disk$0").
QStringList ownThreads(const QStringList &running)
{
    QStringList out;
    for (const QString &name : running) {
        if (name.startsWith(QLatin1String("tovra"), Qt::CaseInsensitive)
            && name != QLatin1String("TovraLumo") && !name.contains(QLatin1Char(':')))
            out << name;
    }
    return out;
}

// "name×count" for every first-use thread that runs.
QStringList firstUseRunning(const QStringList &running)
{
    QStringList out;
    for (const QString &name : kFirstUseThreads) {
        if (running.contains(name))
            out << QStringLiteral("%1x%2").arg(name).arg(running.count(name));
    }
    return out;
}

} // namespace

class tst_ServiceThreadsAtSignIn : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void signInScreenRunsNoServiceThread();
    void signInStartsEachServiceThreadOnce();
    void secondSignInStartsNoneTwice();
    // A program of its own: QT_QUICK_BACKEND=software draws the sign-in screen without the
    // system's OpenGL driver (with llvmpipe some 50 MiB and a thread per core) in the process.
    void softwareDrawingLoadsNoOpenGlDriver();

private:
    bool check(bool ok, const QString &error);
    // Through the sign-in screen once more, as the same account.
    bool signInAgain(const QString &user, QString *error);

    e2e::Run m_run;
};

bool tst_ServiceThreadsAtSignIn::check(bool ok, const QString &error)
{
    if (!ok)
        m_run.saveEvidence(QDir(QStringLiteral(TOVRA_E2E_FAILURE_DIR))
                               .filePath(QLatin1String(QTest::currentTestFunction())));
    if (!ok)
        qWarning().noquote() << error;
    return ok;
}

bool tst_ServiceThreadsAtSignIn::signInAgain(const QString &user, QString *error)
{
    e2e::Client &client = m_run.client(0);
    const QString shown
        = client.read(QStringLiteral("loginScreen/inputEmail"), QStringLiteral("text"), error);
    if (!error->isEmpty())
        return false;
    if (shown != user)
        return client.signIn(user, m_run.deployment().password(), error);
    // The screen keeps the name of the account that signed out: only the password is asked.
    return client.click(QStringLiteral("loginScreen/inputPassword"), error)
        && client.type(m_run.deployment().password(), error)
        && client.waitFor(QStringLiteral("loginScreen/loginBtn"), QStringLiteral("enabled"),
            QStringLiteral("true"), e2e::scaledMs(10000), error)
        && client.key(QStringLiteral("Return"), error) && client.waitForMainView(user, error);
}

void tst_ServiceThreadsAtSignIn::initTestCase()
{
    QString error;
    QVERIFY2(check(m_run.start(QStringLiteral(TOVRA_E2E_DEPLOYMENT),
                       QStringLiteral(TOVRA_E2E_PROGRAM), 1, &error),
                 error),
        qPrintable(error));
}

void tst_ServiceThreadsAtSignIn::cleanupTestCase()
{
    m_run.stop();
}

void tst_ServiceThreadsAtSignIn::signInScreenRunsNoServiceThread()
{
    e2e::Client &client = m_run.client(0);
    QString error;
    QVERIFY2(check(client.waitFor(QStringLiteral("loginScreen"), QStringLiteral("visible"),
                       QStringLiteral("true"), e2e::scaledMs(60000), &error),
                 error),
        qPrintable(error));
    const QStringList running = threadNames(client.processId());
    QVERIFY(!running.isEmpty());
    QVERIFY2(unexpected(running, 0).isEmpty(), qPrintable(unexpected(running, 0).join(' ')));
    QVERIFY2(firstUseRunning(running).isEmpty(), qPrintable(firstUseRunning(running).join(' ')));
    QVERIFY2(ownThreads(running).isEmpty(), qPrintable(ownThreads(running).join(' ')));
}

void tst_ServiceThreadsAtSignIn::signInStartsEachServiceThreadOnce()
{
    e2e::Client &client = m_run.client(0);
    QString error;
    const QString user = m_run.deployment().accounts().value(0);
    QVERIFY2(check(client.loadBootstrap(m_run.deployment().bootstrapFile(), &error)
                     && client.signIn(user, m_run.deployment().password(), &error),
                 error),
        qPrintable(error));
    const QStringList running = threadNames(client.processId());
    QVERIFY2(unexpected(running, 1).isEmpty(), qPrintable(unexpected(running, 1).join(' ')));
    QVERIFY2(firstUseRunning(running).isEmpty(), qPrintable(firstUseRunning(running).join(' ')));
}

void tst_ServiceThreadsAtSignIn::secondSignInStartsNoneTwice()
{
    e2e::Client &client = m_run.client(0);
    QString error;
    const QString user = m_run.deployment().accounts().value(0);
    QVERIFY2(check(client.signOut(&error), error), qPrintable(error));
    // Signed out, the threads stay up for the next sign-in.
    QStringList running = threadNames(client.processId());
    QVERIFY2(unexpected(running, 1).isEmpty(), qPrintable(unexpected(running, 1).join(' ')));
    QVERIFY2(check(signInAgain(user, &error), error), qPrintable(error));
    running = threadNames(client.processId());
    QVERIFY2(unexpected(running, 1).isEmpty(), qPrintable(unexpected(running, 1).join(' ')));
}

void tst_ServiceThreadsAtSignIn::softwareDrawingLoadsNoOpenGlDriver()
{
    e2e::Run run;
    run.addClientEnvironment([](int) {
        QProcessEnvironment software;
        software.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        return software;
    });
    QTemporaryDir pictures;
    const QString picture = pictures.filePath(QStringLiteral("sign-in.png"));
    QString error;
    const bool shown = run.start(QStringLiteral(TOVRA_E2E_DEPLOYMENT),
                           QStringLiteral(TOVRA_E2E_PROGRAM), 1, &error)
        && run.client(0).waitFor(QStringLiteral("loginScreen"), QStringLiteral("visible"),
            QStringLiteral("true"), e2e::scaledMs(60000), &error)
        && run.client(0).grab(picture, &error);
    QVERIFY2(shown, qPrintable(error));
    QFile maps(QStringLiteral("/proc/%1/maps").arg(run.client(0).processId()));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    QStringList drivers;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        if (line.contains("/dri/") || line.contains("libLLVM") || line.contains("libGLX_mesa"))
            drivers << QString::fromUtf8(line.mid(line.lastIndexOf(' ') + 1));
    }
    drivers.removeDuplicates();
    QVERIFY2(drivers.isEmpty(), qPrintable(drivers.join(QLatin1Char(' '))));
    // And the screen is drawn: more than a few colours.
    const QImage drawn(picture);
    QVERIFY(!drawn.isNull());
    QSet<QRgb> colours;
    for (int y = 0; y < drawn.height() && colours.size() < 64; y += 7) {
        for (int x = 0; x < drawn.width(); x += 7)
            colours.insert(drawn.pixel(x, y));
    }
    QVERIFY2(colours.size() >= 64, qPrintable(QString::number(colours.size())));
}

QTEST_GUILESS_MAIN(tst_ServiceThreadsAtSignIn)
#include "tst_ServiceThreadsAtSignIn.moc"
