// The two-person driver's start, its shared steps and the stages of messages, rooms and signing
// out. The other stages live in TwoPeople*.cpp beside it.

#include "TwoPeople.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTest>

using e2e::texts;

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
    // A network whose users search its directory (the contact picker finds B) and make rooms.
    m_run.deployment().setUserSettings(
        { { QStringLiteral("roomsEnabled"), true }, { QStringLiteral("canCreateRoom"), true },
            { QStringLiteral("useDirectorySearch"), true } });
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
    const QString convos = QStringLiteral("@oneToOneModel");
    const auto lists = [&](e2e::Client &client) {
        return texts(client.rows(convos, QStringLiteral("vgroupID"), error)).contains(m_convo);
    };
    if (!m_convo.isEmpty() && lists(a()) && lists(b()))
        return true;
    if (!error->isEmpty())
        return false;
    // New Conversation from her one-to-one list: B's user name typed finds him in the directory.
    const QString drawer = QStringLiteral("createConvo");
    const QString found = drawer + QStringLiteral("/#directoryListView");
    const QString row = found + QStringLiteral("/*[userName=%1]").arg(m_userB);
    const QString create = drawer + QStringLiteral("/#continueButtonMouseArea");
    if (!(a().click(QStringLiteral("oneToOneConvoList/plusMouseArea"), error)
            && a().drawerOpen(drawer, error)
            && a().typeInto(drawer + QStringLiteral("/#filterQuery"), m_userB, error)
            && a().waitForRows(
                found, QStringLiteral("userName"),
                [&](const QJsonArray &names) { return texts(names) == QStringList { m_userB }; },
                waitMs(e2e::kSessionMs), error)
            && a().click(row, error)
            && a().waitFor(create, QStringLiteral("enabled"), QStringLiteral("true"),
                waitMs(e2e::kStepMs), error)
            && a().click(create, error)
            && a().waitFor(drawer, QStringLiteral("visible"), QStringLiteral("false"),
                waitMs(e2e::kSessionMs), error)
            && a().waitFor(e2e::kActivator, QStringLiteral("isSecureRoom"), QStringLiteral("false"),
                waitMs(e2e::kSessionMs), error)))
        return false;
    // Created, it is the open conversation and listed.
    const bool inIt = QTest::qWaitFor(
        [&] {
            error->clear();
            m_convo = a().read(e2e::kActivator, QStringLiteral("vgroupID"), error);
            return !m_convo.isEmpty() && lists(a());
        },
        waitMs(e2e::kSessionMs));
    if (!inIt) {
        if (error->isEmpty())
            *error = QStringLiteral("A: the new one-to-one is not listed");
        return false;
    }
    const bool atB = QTest::qWaitFor(
        [&] {
            error->clear();
            return lists(b());
        },
        waitMs(e2e::kSessionMs));
    if (!atB && error->isEmpty())
        *error = QStringLiteral("B does not list the one-to-one %1").arg(m_convo);
    return atB;
}

void tst_TwoPeople::oneToOne()
{
    if (!goOn())
        QSKIP("a stage before failed");
    step(QStringLiteral("A starts the one-to-one with B from her contact picker"),
        [&](QString *error) { return ensureOneToOne(error); });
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
