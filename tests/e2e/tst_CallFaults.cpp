// Calls between two real programs when something goes wrong: the relay goes down in the middle of a
// call and comes back; the callee declines, lets the call ring out, or answers and his media
// cannot join; the caller's program is killed during a call, or while it rings, and started again.
// The loopback deployment and two program processes signed in once for all stages, A and B in a
// one-to-one; each stage asserts what both windows show. A stage whose stage before failed is
// skipped. A failed step saves both windows' grabs and all logs under failures/<stage>/<step> in
// the build folder and names the step.

#include "E2eCall.h"
#include "E2eDriver.h"

#include <QElapsedTimer>
#include <QTest>

#include <functional>

using e2e::call::boxShownAndClosed;
using e2e::call::callGone;
using e2e::call::connectionProblemShownAndClosed;
using e2e::call::kCallMs;
using e2e::call::kRingOutMs;
using e2e::call::relayCommand;
using e2e::call::waitInCall;

namespace {

// How long a program may take to notice that the relay or the other person went away, and to
// close its call window.
constexpr int kNoticeMs = 45000;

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
    e2e::Client &a() { return m_pair.a(); }
    e2e::Client &b() { return m_pair.b(); }
    int waitMs(int ms) const { return e2e::scaledMs(ms); }

    e2e::Run m_run;
    e2e::call::CallingPair m_pair { m_run };
    QElapsedTimer m_clock;
    bool m_failed = false;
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
    QString error;
    QVERIFY2(m_pair.prepare(&error), qPrintable(error));
    m_failed = !m_run.startSignedIn(QStringLiteral(TOVRA_E2E_FAILURE_DIR),
        QStringLiteral(TOVRA_E2E_DEPLOYMENT), QStringLiteral(TOVRA_E2E_PROGRAM), 2);
    if (m_failed)
        return;
    step(QStringLiteral("A makes the one-to-one with B and greets him in it"),
        [&](QString *error) { return m_pair.meet(error); });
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

void tst_CallFaults::relayGoesDown()
{
    if (!goOn())
        QSKIP("a stage before failed");
    if (!step(QStringLiteral("A calls B and B answers"),
            [&](QString *error) { return m_pair.aCallsB(error) && m_pair.bAnswers(error); }))
        return;
    if (!step(QStringLiteral("the relay stops"), [&](QString *error) {
            return relayCommand(m_run, QStringLiteral("relay-stop"), error);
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
            return m_pair.bothNewCallEntriesRead(QStringLiteral("Call Ended"), error);
        }))
        return;
    if (!step(QStringLiteral("the relay is back"), [&](QString *error) {
            return relayCommand(m_run, QStringLiteral("relay-start"), error);
        }))
        return;
    step(QStringLiteral("a new call connects, each hears the other, and A hangs up"),
        [&](QString *error) { return m_pair.fullCall(error); });
}

void tst_CallFaults::calleeDeclines()
{
    if (!goOn())
        QSKIP("a stage before failed");
    if (!step(QStringLiteral("A calls B"), [&](QString *error) { return m_pair.aCallsB(error); }))
        return;
    if (!step(QStringLiteral("B declines: his banner goes and A's call window closes"),
            [&](QString *error) { return m_pair.bDeclines(error); }))
        return;
    step(QStringLiteral("both conversations show the declined call"), [&](QString *error) {
        return m_pair.bothNewCallEntriesRead(QStringLiteral("Call Declined"), error)
            // Declining shows no error.
            && a().waitFor(QStringLiteral("messageBox"), QStringLiteral("visible"),
                QStringLiteral("false"), waitMs(e2e::kStepMs), error);
    });
}

void tst_CallFaults::callRingsOut()
{
    if (!goOn())
        QSKIP("a stage before failed");
    if (!step(QStringLiteral("A calls B"), [&](QString *error) { return m_pair.aCallsB(error); }))
        return;
    if (!step(QStringLiteral("nobody answers: it stops ringing at B and A's window closes"),
            [&](QString *error) {
                return callGone(b(), waitMs(kRingOutMs), error)
                    && callGone(a(), waitMs(kRingOutMs), error);
            }))
        return;
    step(QStringLiteral("A's conversation shows the call not answered, B's the missed call"),
        [&](QString *error) {
            return m_pair.newCallEntryReads(a(), QStringLiteral("Call Not Answered"), error)
                && m_pair.newCallEntryReads(b(), QStringLiteral("Call Missed"), error);
        });
}

void tst_CallFaults::calleeMediaFails()
{
    if (!goOn())
        QSKIP("a stage before failed");
    if (!step(QStringLiteral("A calls B"), [&](QString *error) { return m_pair.aCallsB(error); }))
        return;
    auto refuse = [&](bool on, QString *error) {
        return relayCommand(m_run,
            on ? QStringLiteral("relay-refuse on") : QStringLiteral("relay-refuse off"), error);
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
        return m_pair.bothNewCallEntriesRead(text, error)
            && m_pair.oneNewCallEntryNoneJoinable(a(), error)
            && m_pair.oneNewCallEntryNoneJoinable(b(), error);
    });
}

void tst_CallFaults::callerKilled()
{
    if (!goOn())
        QSKIP("a stage before failed");
    if (!step(QStringLiteral("A calls B and B answers"),
            [&](QString *error) { return m_pair.aCallsB(error) && m_pair.bAnswers(error); }))
        return;
    if (!step(QStringLiteral("A's program is killed: B sees her leave and his call ends"),
            [&](QString *error) {
                a().kill();
                return callGone(b(), waitMs(kNoticeMs), error);
            }))
        return;
    if (!step(QStringLiteral("B's conversation shows the call ended"), [&](QString *error) {
            return m_pair.newCallEntryReads(b(), QStringLiteral("Call Ended"), error);
        }))
        return;
    step(QStringLiteral("A's program started again on her folder shows the call ended"),
        [&](QString *error) {
            return m_pair.startAgain(a(), QStringLiteral(TOVRA_E2E_PROGRAM), error)
                && m_pair.newCallEntryReads(a(), QStringLiteral("Call Ended"), error)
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
            return m_pair.noteCallEntries(error)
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
                return m_pair.newCallEntryReads(a(), QStringLiteral("Call Missed"), error)
                    && m_pair.oneNewCallEntryNoneJoinable(a(), error);
            }))
        return;
    step(QStringLiteral("B's program started again shows the call not answered, not to join"),
        [&](QString *error) {
            return m_pair.startAgain(b(), QStringLiteral(TOVRA_E2E_PROGRAM), error)
                && m_pair.newCallEntryReads(b(), QStringLiteral("Call Not Answered"), error)
                && m_pair.oneNewCallEntryNoneJoinable(b(), error)
                && b().waitFor(QStringLiteral("@tovraDashboardData"), QStringLiteral("inCall"),
                    QStringLiteral("false"), waitMs(e2e::kStepMs), error);
        });
}

QTEST_GUILESS_MAIN(tst_CallFaults)

#include "tst_CallFaults.moc"
