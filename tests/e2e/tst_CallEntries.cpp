// What a call's entry shows in both windows when the call is not taken: the callee declines,
// nobody answers, or the caller's program is killed while it rings. The one-to-one stays open in
// both windows from before each call until its bubbles are read: the entry turns into its summary
// under a drawn bubble, which a conversation opened anew would draw afresh. Each bubble is read as
// drawn (its two lines and its join link), not from the model's roles.
// The loopback deployment and two program processes signed in once for all stages, A and B in a
// one-to-one. A failed step saves both windows' grabs and all logs under failures/<stage>/<step>
// in the build folder and names the step; a stage whose call could not be placed or ended skips
// the stages after it.

#include "E2eCall.h"
#include "E2eDriver.h"

#include <QTest>

#include <functional>

using e2e::call::callEntryShows;
using e2e::call::callGone;
using e2e::call::kRingOutMs;

class tst_CallEntries : public QObject
{
    Q_OBJECT
private slots:
    // The deployment and both programs signed in; A makes the one-to-one and greets B in it.
    void initTestCase();
    void cleanupTestCase();
    // B declines A's call: both bubbles read the call declined by B, and neither offers to join.
    void calleeDeclines();
    // Nobody answers: while it rings, A's entry offers no join link; once it rang out, A's bubble
    // reads it not answered by B, B's missed from A, and neither offers to join.
    void callRingsOut();
    // A's program is killed while the call rings: once B's ringing stops, his bubble reads the
    // call missed from A and offers no join link; A's program started again shows it not
    // answered, without a link.
    void callerKilledWhileRinging();

private:
    // A step that places or ends a call: when it fails, the programs are in no state for the
    // stages after it.
    bool road(const QString &name, const std::function<bool(QString *)> &body);
    // A step that reads what is shown: it fails the stage; the stages after it go on.
    bool check(const QString &name, const std::function<bool(QString *)> &body);
    bool goOn() const { return !m_stuck; }
    e2e::Client &a() { return m_pair.a(); }
    e2e::Client &b() { return m_pair.b(); }
    QString nameOf(int i) { return m_pair.nameOf(i); }

    e2e::Run m_run;
    e2e::call::CallingPair m_pair { m_run };
    bool m_stuck = false;
};

bool tst_CallEntries::road(const QString &name, const std::function<bool(QString *)> &body)
{
    const bool done = check(name, body);
    m_stuck = m_stuck || !done;
    return done;
}

bool tst_CallEntries::check(const QString &name, const std::function<bool(QString *)> &body)
{
    return m_run.step(QStringLiteral(TOVRA_E2E_FAILURE_DIR), name, body);
}

void tst_CallEntries::initTestCase()
{
    QString error;
    QVERIFY2(m_pair.prepare(&error), qPrintable(error));
    m_stuck = !m_run.startSignedIn(QStringLiteral(TOVRA_E2E_FAILURE_DIR),
        QStringLiteral(TOVRA_E2E_DEPLOYMENT), QStringLiteral(TOVRA_E2E_PROGRAM), 2);
    if (m_stuck)
        return;
    road(QStringLiteral("A makes the one-to-one with B and greets him in it"),
        [&](QString *error) { return m_pair.meet(error); });
}

void tst_CallEntries::cleanupTestCase()
{
    m_run.stop();
}

void tst_CallEntries::calleeDeclines()
{
    if (!goOn())
        QSKIP("a stage before could not place or end its call");
    if (!road(QStringLiteral("A calls B and B declines"),
            [&](QString *error) { return m_pair.aCallsB(error) && m_pair.bDeclines(error); }))
        return;
    // The one who declined is named at both ends.
    const QString byB = QStringLiteral("By ") + nameOf(1);
    check(QStringLiteral("A's bubble shows the call declined by B, without a join link"),
        [&](QString *error) {
            return m_pair.newCallEntryShows(a(), QStringLiteral("Call Declined"), byB, error);
        });
    check(QStringLiteral("B's bubble shows the call declined by B, without a join link"),
        [&](QString *error) {
            return m_pair.newCallEntryShows(b(), QStringLiteral("Call Declined"), byB, error);
        });
}

void tst_CallEntries::callRingsOut()
{
    if (!goOn())
        QSKIP("a stage before could not place or end its call");
    if (!road(QStringLiteral("A calls B"), [&](QString *error) { return m_pair.aCallsB(error); }))
        return;
    check(QStringLiteral("while it rings, A's entry of her call offers no join link"),
        [&](QString *error) {
            QString msgId;
            if (!(m_pair.stillOpen(a(), error)
                    && e2e::call::newCallEntryReads(a(), m_pair.convo(), m_pair.entriesBefore(a()),
                        QStringLiteral("Outgoing Call"), error, &msgId)
                    // Its headline may tell the call as running: only the second line is read.
                    && callEntryShows(
                        a(), msgId, QString(), QStringLiteral("To ") + nameOf(1), error)))
                return false;
            // Read while it rang, not after.
            if (b().read(
                    QStringLiteral("@incomingCallHelper"), QStringLiteral("callRinging"), error)
                != QLatin1String("true"))
                *error += QStringLiteral("; B's call no longer rang when A's entry was read");
            return error->isEmpty();
        });
    if (!road(QStringLiteral("nobody answers: it stops ringing at B and A's window closes"),
            [&](QString *error) {
                return callGone(b(), e2e::scaledMs(kRingOutMs), error)
                    && callGone(a(), e2e::scaledMs(kRingOutMs), error);
            }))
        return;
    check(QStringLiteral("A's bubble shows the call not answered by B, without a join link"),
        [&](QString *error) {
            return m_pair.newCallEntryShows(
                a(), QStringLiteral("Call Not Answered"), QStringLiteral("By ") + nameOf(1), error);
        });
    check(QStringLiteral("B's bubble shows the call missed from A, without a join link"),
        [&](QString *error) {
            return m_pair.newCallEntryShows(
                b(), QStringLiteral("Call Missed"), QStringLiteral("From ") + nameOf(0), error);
        });
}

void tst_CallEntries::callerKilledWhileRinging()
{
    if (!goOn())
        QSKIP("a stage before could not place or end its call");
    if (!road(QStringLiteral("A calls B"), [&](QString *error) { return m_pair.aCallsB(error); }))
        return;
    if (!road(QStringLiteral("A's program is killed: B's ringing stops at its ring time"),
            [&](QString *error) {
                a().kill();
                return callGone(b(), e2e::scaledMs(kRingOutMs), error);
            }))
        return;
    check(QStringLiteral("B's bubble shows the call missed from A, without a join link"),
        [&](QString *error) {
            return m_pair.newCallEntryShows(
                b(), QStringLiteral("Call Missed"), QStringLiteral("From ") + nameOf(0), error);
        });
    if (!road(QStringLiteral("A's program is started again on her folder, the one-to-one open"),
            [&](QString *error) {
                return m_pair.startAgain(a(), QStringLiteral(TOVRA_E2E_PROGRAM), error)
                    && a().openConvo(m_pair.convo(), error);
            }))
        return;
    check(QStringLiteral("A's bubble shows the call not answered by B, without a join link"),
        [&](QString *error) {
            return m_pair.newCallEntryShows(
                a(), QStringLiteral("Call Not Answered"), QStringLiteral("By ") + nameOf(1), error);
        });
}

QTEST_GUILESS_MAIN(tst_CallEntries)

#include "tst_CallEntries.moc"
