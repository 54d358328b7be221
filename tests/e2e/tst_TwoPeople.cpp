// The two-person driver's start, its shared steps and the stages of messages, rooms and signing
// out. The other stages live in TwoPeople*.cpp beside it.

#include "TwoPeople.h"

#include <QDir>
#include <QFile>
#include <QTest>

bool tst_TwoPeople::step(const QString &name, const std::function<bool(QString *)> &body)
{
    const bool done = m_run.step(QStringLiteral(TOVRA_E2E_FAILURE_DIR), name, body);
    m_failed = m_failed || !done;
    return done;
}

bool tst_TwoPeople::goOn()
{
    return !m_failed && m_run.clientCount() == 2;
}

void tst_TwoPeople::initTestCase()
{
    m_clock.start();
    // The programs' sound goes through ALSA's null device (each home's .asoundrc): GStreamer's
    // OpenAL source would otherwise win the default microphone and never deliver a sample.
    const QByteArray ranks = qgetenv("GST_PLUGIN_FEATURE_RANK");
    qputenv("GST_PLUGIN_FEATURE_RANK",
        ranks.isEmpty() ? QByteArray("openalsrc:NONE") : ranks + ",openalsrc:NONE");
    for (const char *name : { "client1", "client2" }) {
        const QString home = e2e::Client::homeFolder(m_run.folder(), QLatin1String(name));
        QFile rc(QDir(home).filePath(QStringLiteral(".asoundrc")));
        QVERIFY(QDir().mkpath(home) && rc.open(QIODevice::WriteOnly)
            && rc.write("pcm.!default { type null }\n") > 0);
    }
    // Until A registers here, both sign in to accounts the deployment made.
    m_failed = !m_run.startSignedIn(QStringLiteral(TOVRA_E2E_FAILURE_DIR),
        QStringLiteral(TOVRA_E2E_DEPLOYMENT), QStringLiteral(TOVRA_E2E_PROGRAM), 2);
    if (!m_failed) {
        m_userA = m_run.deployment().accounts().at(0);
        m_userB = m_run.deployment().accounts().at(1);
        m_passwordA = m_run.deployment().password();
    }
}

void tst_TwoPeople::cleanup()
{
    m_failed = m_failed || QTest::currentTestFailed();
}

void tst_TwoPeople::cleanupTestCase()
{
    m_run.stop();
    qInfo("the two-person run took %lld s", static_cast<long long>(m_clock.elapsed() / 1000));
}

bool tst_TwoPeople::ensureOneToOne(QString *error)
{
    *error = QStringLiteral("the one-to-one stage is not built yet");
    return false;
}

void tst_TwoPeople::oneToOne()
{
    QSKIP("not built yet");
}

void tst_TwoPeople::reopened()
{
    QSKIP("not built yet");
}

void tst_TwoPeople::roomExpires()
{
    QSKIP("not built yet");
}

void tst_TwoPeople::signOutLeavesNothing()
{
    QSKIP("not built yet");
}

QTEST_GUILESS_MAIN(tst_TwoPeople)
