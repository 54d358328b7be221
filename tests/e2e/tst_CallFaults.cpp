// Calls between two real programs when something goes wrong: the relay goes down in the middle of a
// call and comes back; the callee declines, lets the call ring out, or answers and his media
// cannot join; the caller's program is killed during a call, or while it rings, and started again.
// The loopback deployment and two program processes signed in once for all stages, A and B in a
// one-to-one; each stage asserts what both windows show. A stage whose stage before failed is
// skipped. A failed step saves both windows' grabs and all logs under failures/<stage>/<step> in
// the build folder and names the step.

#include "E2eCall.h"
#include "E2eDriver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTest>

#include <functional>

using e2e::call::clickInCall;
using e2e::call::kCallMs;
using e2e::call::waitInCall;

namespace {

// How long a program may take to notice that the relay or the other person went away, and to
// close its call window.
constexpr int kNoticeMs = 45000;
// The caller's and the callee's ring limits (30 s each), and the summary after them.
constexpr int kRingOutMs = 30000 + e2e::kStepMs;

} // namespace

class tst_CallFaults : public QObject
{
    Q_OBJECT
private slots:
    // The deployment and both programs signed in; A makes the one-to-one and greets B in it.
    void initTestCase();
    void cleanup(); // notes a failed stage
    void cleanupTestCase(); // prints the run's time
    // The relay stops during a call: both windows close and both conversations get the summary;
    // once the relay is back a new call connects and both hear each other.
    void relayGoesDown();
    // B declines: A's window closes; both conversations show the declined call; nothing rings.
    void calleeDeclines();
    // B does not answer: the call rings out at both; A's conversation shows it not answered, B's
    // missed; nothing rings.
    void callRingsOut();
    // B answers and his media cannot join the relay: his window closes with the media's error,
    // A's call ends at once with a reason, and both conversations show the failed call.
    void calleeMediaFails();
    // A's program is killed during a call: B sees A leave; A's program started again on the same
    // folder shows the call as ended and no call of its own.
    void callerKilled();
    // The caller's program is killed while the call rings: the callee's ringing stops at its ring
    // time and leaves a missed call; the caller's program started again shows the call not
    // answered; nothing offers to join.
    void callerKilledWhileRinging();

private:
    bool step(const QString &name, const std::function<bool(QString *)> &body);
    bool goOn() const { return !m_failed && m_run.clientCount() == 2; }
    e2e::Client &a() { return m_run.client(0); }
    e2e::Client &b() { return m_run.client(1); }
    QString nameOf(int i) { return m_run.deployment().accounts().at(i); }
    int waitMs(int ms) const { return e2e::scaledMs(ms); }

    // The ids of the call entries (type 5 rows) the one-to-one holds at each now; the entries a
    // call makes are those not among them.
    bool noteCallEntries(QString *error);
    // Runs the event loop until a call entry of the one-to-one that was not there before
    // noteCallEntries reads status at client (opened there first).
    bool newCallEntryReads(e2e::Client &client, const QString &status, QString *error);
    // A presses the header's call button in the one-to-one: her call window shows and B's main
    // window rings.
    bool aCallsB(QString *error);
    // B accepts on the banner; both calls connect, each with the other's tile, and both windows
    // count two seconds of it (a summary of a call under a second reads as cancelled).
    bool bAnswers(QString *error);
    // Runs the event loop until the call window of client has counted that many seconds of the
    // call.
    bool callLasts(e2e::Client &client, int seconds, QString *error);
    // The call window of client goes, the program knows it is in no call, and its banner does not
    // ring.
    bool callGone(e2e::Client &client, int timeoutMs, QString *error);
    // The box the program shows when its call broke off, read and closed as a user does.
    bool connectionProblemShownAndClosed(e2e::Client &client, QString *error)
    {
        return boxShownAndClosed(client, QStringLiteral("Connection problem"), error);
    }
    // The program's message box shows, its text holds text; closed as a user does.
    bool boxShownAndClosed(e2e::Client &client, const QString &text, QString *error);
    // The call entries of the one-to-one at client that noteCallEntries did not see: exactly one,
    // and none of the conversation's call entries offers to join a call.
    bool oneNewCallEntryNoneJoinable(e2e::Client &client, QString *error);

    e2e::Run m_run;
    QElapsedTimer m_clock;
    bool m_failed = false;
    QString m_convo;
    QSet<QString> m_entriesBefore[2];
};

bool tst_CallFaults::step(const QString &name, const std::function<bool(QString *)> &body)
{
    const bool done = m_run.step(QStringLiteral(TOVRA_E2E_FAILURE_DIR), name, body);
    m_failed = m_failed || !done;
    return done;
}

void tst_CallFaults::initTestCase()
{
    m_clock.start();
    // The programs' sound goes through ALSA's null device (each home's .asoundrc).
    for (const char *name : { "client1", "client2" }) {
        const QString home = e2e::Client::homeFolder(m_run.folder(), QLatin1String(name));
        QFile rc(QDir(home).filePath(QStringLiteral(".asoundrc")));
        QVERIFY(QDir().mkpath(home) && rc.open(QIODevice::WriteOnly)
            && rc.write("pcm.!default { type null }\n") > 0);
    }
    // A network whose users find each other in its directory and call each other with video; the
    // programs' synthetic cameras, microphones and speakers.
    m_run.deployment().setUserSettings({ { QStringLiteral("useDirectorySearch"), true },
        { QStringLiteral("CALLING"), e2e::call::callingAllowed() } });
    m_run.addClientEnvironment(&e2e::call::devices);
    m_failed = !m_run.startSignedIn(QStringLiteral(TOVRA_E2E_FAILURE_DIR),
        QStringLiteral(TOVRA_E2E_DEPLOYMENT), QStringLiteral(TOVRA_E2E_PROGRAM), 2);
    if (m_failed)
        return;
    step(QStringLiteral("A makes the one-to-one with B and greets him in it"), [&](QString *error) {
        return e2e::call::newOneToOne(a(), nameOf(1), &m_convo, error)
            && a().sendText(QStringLiteral("Hello"), error) && b().openConvo(m_convo, error);
    });
}

void tst_CallFaults::cleanup()
{
    m_failed = m_failed || QTest::currentTestFailed();
}

void tst_CallFaults::cleanupTestCase()
{
    m_run.stop();
    qInfo("the call faults run took %lld s", static_cast<long long>(m_clock.elapsed() / 1000));
}

bool tst_CallFaults::noteCallEntries(QString *error)
{
    for (int i = 0; i < 2; ++i) {
        e2e::Client &client = m_run.client(i);
        if (!client.openConvo(m_convo, error))
            return false;
        m_entriesBefore[i].clear();
        for (const QJsonObject &row : client.rowsOf(
                 e2e::kMessages, { QStringLiteral("msgType"), QStringLiteral("msgId") }, error)) {
            if (row.value(QStringLiteral("msgType")).toInt() == 5)
                m_entriesBefore[i].insert(row.value(QStringLiteral("msgId")).toString());
        }
        if (!error->isEmpty())
            return false;
    }
    return true;
}

bool tst_CallFaults::newCallEntryReads(e2e::Client &client, const QString &status, QString *error)
{
    const QSet<QString> &before = m_entriesBefore[&client == &a() ? 0 : 1];
    if (!client.openConvo(m_convo, error))
        return false;
    const QStringList roles { QStringLiteral("msgType"), QStringLiteral("msgId"),
        QStringLiteral("callStatusMsg"), QStringLiteral("callDuration"),
        QStringLiteral("msgInbox") };
    const QJsonObject entry = client.waitForRow(
        e2e::kMessages, roles,
        [&](const QJsonObject &row) {
            return row.value(QStringLiteral("msgType")).toInt() == 5
                && !before.contains(row.value(QStringLiteral("msgId")).toString())
                && row.value(QStringLiteral("callStatusMsg")).toString() == status;
        },
        waitMs(kCallMs), error);
    if (!entry.isEmpty())
        return true;
    // What the conversation shows of calls instead.
    QStringList entries;
    QString ignored;
    for (const QJsonObject &row : client.rowsOf(e2e::kMessages, roles, &ignored)) {
        if (row.value(QStringLiteral("msgType")).toInt() == 5)
            entries << QStringLiteral("%1 (%2 s, %3%4)")
                           .arg(row.value(QStringLiteral("callStatusMsg")).toString())
                           .arg(row.value(QStringLiteral("callDuration")).toDouble())
                           .arg(row.value(QStringLiteral("msgInbox")).toBool()
                                   ? QStringLiteral("received")
                                   : QStringLiteral("own"),
                               before.contains(row.value(QStringLiteral("msgId")).toString())
                                   ? QStringLiteral(", before")
                                   : QString());
    }
    *error += QStringLiteral("; no new call entry reads \"%1\"; the call entries: %2")
                  .arg(status, entries.join(QStringLiteral(", ")));
    return false;
}

bool tst_CallFaults::aCallsB(QString *error)
{
    const QString banner = QStringLiteral("callStatusPopDown");
    return noteCallEntries(error)
        && a().click(QStringLiteral("audioVideoCallingButtonRec/mouseArea"), error)
        && waitInCall(a(), QStringLiteral("window"), QStringLiteral("visible"),
            QStringLiteral("true"), waitMs(e2e::kStepMs), error)
        && waitInCall(a(), QStringLiteral("window"), QStringLiteral("otherCallUser"), nameOf(1),
            waitMs(e2e::kStepMs), error)
        && b().waitFor(QStringLiteral("@incomingCallHelper"), QStringLiteral("callRinging"),
            QStringLiteral("true"), waitMs(kCallMs), error)
        // In view once it has slid down.
        && b().waitFor(
            banner, QStringLiteral("y"), QStringLiteral("0"), waitMs(e2e::kStepMs), error)
        && b().waitFor(banner + QStringLiteral("/statusLbl"), QStringLiteral("text"),
            QStringLiteral("Incoming Call"), waitMs(e2e::kStepMs), error);
}

bool tst_CallFaults::bAnswers(QString *error)
{
    const QString tileOf = QStringLiteral("callPartipantGrid/*[userId=%1]");
    if (!(b().click(QStringLiteral("callStatusPopDown/acceptCallButtonMouseArea"), error)
            && b().waitFor(QStringLiteral("@incomingCallHelper"), QStringLiteral("callRinging"),
                QStringLiteral("false"), waitMs(e2e::kStepMs), error)
            && waitInCall(b(), QStringLiteral("window"), QStringLiteral("visible"),
                QStringLiteral("true"), waitMs(e2e::kStepMs), error)))
        return false;
    for (e2e::Client *client : { &a(), &b() }) {
        if (!(waitInCall(*client, QStringLiteral("window"), QStringLiteral("connected"),
                  QStringLiteral("true"), waitMs(kCallMs), error)
                && client->waitFor(QStringLiteral("@tovraDashboardData"), QStringLiteral("inCall"),
                    QStringLiteral("true"), waitMs(e2e::kStepMs), error)))
            return false;
    }
    return waitInCall(a(), tileOf.arg(nameOf(1)), QStringLiteral("visible"), QStringLiteral("true"),
               waitMs(kCallMs), error)
        && waitInCall(b(), tileOf.arg(nameOf(0)), QStringLiteral("visible"), QStringLiteral("true"),
            waitMs(kCallMs), error)
        && callLasts(a(), 2, error) && callLasts(b(), 2, error);
}

bool tst_CallFaults::callLasts(e2e::Client &client, int seconds, QString *error)
{
    QJsonObject reply;
    const bool lasted = QTest::qWaitFor(
        [&] {
            reply = e2e::call::onCallWindow(client,
                { QStringLiteral("get"), QStringLiteral("window"), QStringLiteral("callDuration") },
                waitMs(e2e::kStepMs));
            return reply.value(QStringLiteral("value")).toInt() >= seconds;
        },
        waitMs(e2e::kStepMs));
    if (!lasted)
        *error = client.name()
            + QStringLiteral(": the call window counts no %1 s of the call: %2")
                  .arg(seconds)
                  .arg(QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact)));
    return lasted;
}

bool tst_CallFaults::callGone(e2e::Client &client, int timeoutMs, QString *error)
{
    return waitInCall(client, QStringLiteral("window"), QStringLiteral("visible"),
               QStringLiteral("false"), timeoutMs, error)
        && client.waitFor(QStringLiteral("@tovraDashboardData"), QStringLiteral("inCall"),
            QStringLiteral("false"), waitMs(e2e::kStepMs), error)
        && client.waitFor(QStringLiteral("@incomingCallHelper"), QStringLiteral("callRinging"),
            QStringLiteral("false"), waitMs(e2e::kStepMs), error);
}

bool tst_CallFaults::boxShownAndClosed(e2e::Client &client, const QString &text, QString *error)
{
    const QString box = QStringLiteral("messageBox");
    if (!client.waitFor(
            box, QStringLiteral("visible"), QStringLiteral("true"), waitMs(e2e::kStepMs), error))
        return false;
    const QString shown = client.read(box, QStringLiteral("messageText"), error);
    if (!shown.contains(text)) {
        if (error->isEmpty())
            *error = client.name() + QStringLiteral(": the box reads \"%1\"").arg(shown);
        return false;
    }
    return client.click(box + QStringLiteral("/button0"), error)
        && client.waitFor(
            box, QStringLiteral("visible"), QStringLiteral("false"), waitMs(e2e::kStepMs), error);
}

bool tst_CallFaults::oneNewCallEntryNoneJoinable(e2e::Client &client, QString *error)
{
    const QSet<QString> &before = m_entriesBefore[&client == &a() ? 0 : 1];
    if (!client.openConvo(m_convo, error))
        return false;
    QStringList added;
    QStringList joinable;
    for (const QJsonObject &row : client.rowsOf(e2e::kMessages,
             { QStringLiteral("msgType"), QStringLiteral("msgId"), QStringLiteral("callStatusMsg"),
                 QStringLiteral("isJoinable") },
             error)) {
        if (row.value(QStringLiteral("msgType")).toInt() != 5)
            continue;
        const QString status = row.value(QStringLiteral("callStatusMsg")).toString();
        if (!before.contains(row.value(QStringLiteral("msgId")).toString()))
            added << status;
        if (row.value(QStringLiteral("isJoinable")).toBool())
            joinable << status;
    }
    if (!error->isEmpty())
        return false;
    if (added.size() != 1 || !joinable.isEmpty())
        *error = client.name()
            + QStringLiteral(": new call entries: %1; entries offering to join: %2")
                  .arg(added.join(QStringLiteral(", ")), joinable.join(QStringLiteral(", ")));
    return error->isEmpty();
}

void tst_CallFaults::relayGoesDown()
{
    if (!goOn())
        QSKIP("a stage before failed");
    if (!step(QStringLiteral("A calls B and B answers"),
            [&](QString *error) { return aCallsB(error) && bAnswers(error); }))
        return;
    if (!step(QStringLiteral("the relay stops"), [&](QString *error) {
            const QString answer
                = m_run.deployment().ask(QStringLiteral("relay-stop"), waitMs(e2e::kStepMs));
            if (answer != QLatin1String("ok"))
                *error = QStringLiteral("relay-stop: ") + answer;
            return error->isEmpty();
        }))
        return;
    if (!step(QStringLiteral("both call windows close and both are told the connection broke"),
            [&](QString *error) {
                return callGone(a(), waitMs(kNoticeMs), error)
                    && callGone(b(), waitMs(kNoticeMs), error)
                    && connectionProblemShownAndClosed(a(), error)
                    && connectionProblemShownAndClosed(b(), error);
            }))
        return;
    if (!step(QStringLiteral("both conversations show the call ended"), [&](QString *error) {
            return newCallEntryReads(a(), QStringLiteral("Call Ended"), error)
                && newCallEntryReads(b(), QStringLiteral("Call Ended"), error);
        }))
        return;
    if (!step(QStringLiteral("the relay is back"), [&](QString *error) {
            const QString answer
                = m_run.deployment().ask(QStringLiteral("relay-start"), waitMs(e2e::kStepMs));
            if (answer != QLatin1String("ok"))
                *error = QStringLiteral("relay-start: ") + answer;
            return error->isEmpty();
        }))
        return;
    if (!step(QStringLiteral("a new call connects and each hears the other"), [&](QString *error) {
            return aCallsB(error) && bAnswers(error)
                && e2e::call::hears(
                    a(), nameOf(1), e2e::call::microphoneTone(1), waitMs(kCallMs), error)
                && e2e::call::hears(
                    b(), nameOf(0), e2e::call::microphoneTone(0), waitMs(kCallMs), error);
        }))
        return;
    step(QStringLiteral("A hangs up: both windows close and both conversations show the call"),
        [&](QString *error) {
            return clickInCall(a(), QStringLiteral("callControlsRect/endButton"), error)
                && callGone(a(), waitMs(e2e::kStepMs), error)
                && callGone(b(), waitMs(kCallMs), error)
                && newCallEntryReads(a(), QStringLiteral("Call Ended"), error)
                && newCallEntryReads(b(), QStringLiteral("Call Ended"), error);
        });
}

void tst_CallFaults::calleeDeclines()
{
    if (!goOn())
        QSKIP("a stage before failed");
    if (!step(QStringLiteral("A calls B"), [&](QString *error) { return aCallsB(error); }))
        return;
    if (!step(QStringLiteral("B declines: his banner goes and A's call window closes"),
            [&](QString *error) {
                return b().click(
                           QStringLiteral("callStatusPopDown/declineCallButtonMouseArea"), error)
                    && callGone(b(), waitMs(e2e::kStepMs), error)
                    && callGone(a(), waitMs(kCallMs), error);
            }))
        return;
    step(QStringLiteral("both conversations show the declined call"), [&](QString *error) {
        return newCallEntryReads(a(), QStringLiteral("Call Declined"), error)
            && newCallEntryReads(b(), QStringLiteral("Call Declined"), error)
            // Declining shows no error.
            && a().waitFor(QStringLiteral("messageBox"), QStringLiteral("visible"),
                QStringLiteral("false"), waitMs(e2e::kStepMs), error);
    });
}

void tst_CallFaults::callRingsOut()
{
    if (!goOn())
        QSKIP("a stage before failed");
    if (!step(QStringLiteral("A calls B"), [&](QString *error) { return aCallsB(error); }))
        return;
    if (!step(QStringLiteral("nobody answers: it stops ringing at B and A's window closes"),
            [&](QString *error) {
                return callGone(b(), waitMs(kRingOutMs), error)
                    && callGone(a(), waitMs(kRingOutMs), error);
            }))
        return;
    step(QStringLiteral("A's conversation shows the call not answered, B's the missed call"),
        [&](QString *error) {
            return newCallEntryReads(a(), QStringLiteral("Call Not Answered"), error)
                && newCallEntryReads(b(), QStringLiteral("Call Missed"), error);
        });
}

void tst_CallFaults::calleeMediaFails()
{
    if (!goOn())
        QSKIP("a stage before failed");
    if (!step(QStringLiteral("A calls B"), [&](QString *error) { return aCallsB(error); }))
        return;
    auto refuse = [&](bool on, QString *error) {
        const QString answer = m_run.deployment().ask(
            on ? QStringLiteral("relay-refuse on") : QStringLiteral("relay-refuse off"),
            waitMs(e2e::kStepMs));
        if (answer != QLatin1String("ok"))
            *error = QStringLiteral("relay-refuse: ") + answer;
        return error->isEmpty();
    };
    // A is on the relay already, calling; from now on it turns every join away.
    if (!step(QStringLiteral("the relay refuses new joins"),
            [&](QString *error) { return refuse(true, error); }))
        return;
    const bool failed = step(
        QStringLiteral("B answers, his media cannot join: his window closes with its error"),
        [&](QString *error) {
            return b().click(QStringLiteral("callStatusPopDown/acceptCallButtonMouseArea"), error)
                && waitInCall(b(), QStringLiteral("window"), QStringLiteral("visible"),
                    QStringLiteral("true"), waitMs(e2e::kStepMs), error)
                && callGone(b(), waitMs(kCallMs), error)
                && boxShownAndClosed(b(), QStringLiteral("Error joining meeting"), error);
        });
    QString restored;
    if (!refuse(false, &restored)) {
        QFAIL(qPrintable(restored));
        return;
    }
    if (!failed)
        return;
    if (!step(QStringLiteral("A's call ends at once, and she is told why"), [&](QString *error) {
            return callGone(a(), waitMs(e2e::kStepMs), error)
                && boxShownAndClosed(
                    a(), QStringLiteral("There was a problem joining this call"), error);
        }))
        return;
    step(QStringLiteral("both conversations show the one failed call"), [&](QString *error) {
        const QString text = QStringLiteral("There was a problem joining this call");
        return newCallEntryReads(a(), text, error) && newCallEntryReads(b(), text, error)
            && oneNewCallEntryNoneJoinable(a(), error) && oneNewCallEntryNoneJoinable(b(), error);
    });
}

void tst_CallFaults::callerKilled()
{
    if (!goOn())
        QSKIP("a stage before failed");
    if (!step(QStringLiteral("A calls B and B answers"),
            [&](QString *error) { return aCallsB(error) && bAnswers(error); }))
        return;
    if (!step(QStringLiteral("A's program is killed: B sees her leave and his call ends"),
            [&](QString *error) {
                a().kill();
                return callGone(b(), waitMs(kNoticeMs), error);
            }))
        return;
    if (!step(QStringLiteral("B's conversation shows the call ended"), [&](QString *error) {
            return newCallEntryReads(b(), QStringLiteral("Call Ended"), error);
        }))
        return;
    step(QStringLiteral("A's program started again on her folder shows the call ended"),
        [&](QString *error) {
            return a().start(QStringLiteral(TOVRA_E2E_PROGRAM), m_run.folder(), error)
                && a().signIn(nameOf(0), m_run.deployment().password(), error)
                && newCallEntryReads(a(), QStringLiteral("Call Ended"), error)
                && a().waitFor(QStringLiteral("@tovraDashboardData"), QStringLiteral("inCall"),
                    QStringLiteral("false"), waitMs(e2e::kStepMs), error)
                && waitInCall(a(), QStringLiteral("window"), QStringLiteral("visible"),
                    QStringLiteral("false"), waitMs(e2e::kStepMs), error);
        });
}

void tst_CallFaults::callerKilledWhileRinging()
{
    if (!goOn())
        QSKIP("a stage before failed");
    // B calls this time: he is the caller whose program goes, A the one it rings at (her program
    // was started again in the stage before).
    if (!step(QStringLiteral("B calls A"), [&](QString *error) {
            return noteCallEntries(error)
                && b().click(QStringLiteral("audioVideoCallingButtonRec/mouseArea"), error)
                && waitInCall(b(), QStringLiteral("window"), QStringLiteral("visible"),
                    QStringLiteral("true"), waitMs(e2e::kStepMs), error)
                && a().waitFor(QStringLiteral("@incomingCallHelper"), QStringLiteral("callRinging"),
                    QStringLiteral("true"), waitMs(kCallMs), error);
        }))
        return;
    if (!step(QStringLiteral("B's program is killed: A's ringing stops at its ring time"),
            [&](QString *error) {
                b().kill();
                return callGone(a(), waitMs(kRingOutMs), error);
            }))
        return;
    if (!step(QStringLiteral("A's conversation shows the missed call, not a call to join"),
            [&](QString *error) {
                return newCallEntryReads(a(), QStringLiteral("Call Missed"), error)
                    && oneNewCallEntryNoneJoinable(a(), error);
            }))
        return;
    step(QStringLiteral("B's program started again shows the call not answered, not to join"),
        [&](QString *error) {
            return b().start(QStringLiteral(TOVRA_E2E_PROGRAM), m_run.folder(), error)
                && b().signIn(nameOf(1), m_run.deployment().password(), error)
                && newCallEntryReads(b(), QStringLiteral("Call Not Answered"), error)
                && oneNewCallEntryNoneJoinable(b(), error)
                && b().waitFor(QStringLiteral("@tovraDashboardData"), QStringLiteral("inCall"),
                    QStringLiteral("false"), waitMs(e2e::kStepMs), error);
        });
}

QTEST_GUILESS_MAIN(tst_CallFaults)

#include "tst_CallFaults.moc"
