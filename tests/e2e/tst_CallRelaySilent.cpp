// A call between two real programs whose relay hangs in the middle of it: every connection stays
// open, but nothing comes through any more, not even the answers to the links' probes. Both windows
// show the unstable notice, then both calls end with their summaries within the links' end bound,
// at least one of them telling its user that the connection broke;
// once the relay runs on, a new call connects. The loopback deployment and two program processes
// signed in once, A and B in a one-to-one; the programs' link bounds are shortened through the test
// build's setting. A failed step saves both windows' grabs and all logs under
// failures/<stage>/<step> in the build folder and names the step.

#include "E2eCall.h"
#include "E2eDriver.h"

#include <QElapsedTimer>
#include <QTest>

#include <functional>

using e2e::call::kCallMs;

namespace {

// The programs' link bounds (probe, silent, end) in this test, scaled as every wait. Short, so that
// the stage is quick, yet far above what a healthy link on this machine takes to answer a probe.
constexpr int kProbeMs = 500;
constexpr int kSilentMs = 1500;
constexpr int kEndMs = 6000;

} // namespace

class tst_CallRelaySilent : public QObject
{
    Q_OBJECT
private slots:
    // The deployment and both programs signed in; A makes the one-to-one and greets B in it.
    void initTestCase();
    void cleanupTestCase();
    // The relay hangs during a call: both windows show the unstable notice, then both close, the
    // connection problem is told, and both conversations get the summary; once the relay runs on
    // a new call connects and both hear each other.
    void relayGoesSilent();

private:
    // One stage, run only when the set-up passed: no failed stage to note for the next.
    bool step(const QString &name, const std::function<bool(QString *)> &body)
    {
        return m_run.step(QStringLiteral(TOVRA_E2E_FAILURE_DIR), name, body);
    }
    e2e::Client &a() { return m_pair.a(); }
    e2e::Client &b() { return m_pair.b(); }
    QString nameOf(int i) { return m_pair.nameOf(i); }
    static int waitMs(int ms) { return e2e::scaledMs(ms); }
    // Once both calls are gone: the connection problem box shows at one program at least (the
    // one that found its link dead first ends the call, and tells the other, which may learn it
    // so before its own link gives up); each box shown is read and closed.
    bool connectionProblemToldAndClosed(QString *error);

    e2e::Run m_run;
    e2e::call::CallingPair m_pair { m_run };
};

void tst_CallRelaySilent::initTestCase()
{
    QString error;
    QVERIFY2(m_pair.prepare(&error), qPrintable(error));
    // On top of the call devices, the links' bounds of this test.
    m_run.addClientEnvironment([](int) {
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("TOVRA_KALO_LIVENESS"),
            QStringLiteral("%1,%2,%3")
                .arg(waitMs(kProbeMs))
                .arg(waitMs(kSilentMs))
                .arg(waitMs(kEndMs)));
        return environment;
    });
    QVERIFY(m_run.startSignedIn(QStringLiteral(TOVRA_E2E_FAILURE_DIR),
        QStringLiteral(TOVRA_E2E_DEPLOYMENT), QStringLiteral(TOVRA_E2E_PROGRAM), 2));
    QVERIFY(step(QStringLiteral("A makes the one-to-one with B and greets him in it"),
        [&](QString *error) { return m_pair.meet(error); }));
}

void tst_CallRelaySilent::cleanupTestCase()
{
    m_run.stop();
}

bool tst_CallRelaySilent::connectionProblemToldAndClosed(QString *error)
{
    int told = 0;
    for (e2e::Client *client : { &a(), &b() }) {
        const QString shown
            = client->read(QStringLiteral("messageBox"), QStringLiteral("visible"), error);
        if (!error->isEmpty())
            return false;
        if (shown != QLatin1String("true"))
            continue;
        ++told;
        if (!e2e::call::connectionProblemShownAndClosed(*client, error))
            return false;
    }
    if (told == 0)
        *error = QStringLiteral("neither program says that the connection broke");
    return told > 0;
}

void tst_CallRelaySilent::relayGoesSilent()
{
    if (!step(QStringLiteral("A calls B and B answers"),
            [&](QString *error) { return m_pair.aCallsB(error) && m_pair.bAnswers(error); }))
        return;
    QElapsedTimer frozen;
    if (!step(QStringLiteral("the relay hangs: both windows show the unstable notice"),
            [&](QString *error) {
                if (!e2e::call::relayCommand(m_run, QStringLiteral("relay-freeze"), error))
                    return false;
                frozen.start();
                for (e2e::Client *client : { &a(), &b() }) {
                    if (!e2e::call::waitInCall(*client, QStringLiteral("networkNotification"),
                            QStringLiteral("visible"), QStringLiteral("true"),
                            waitMs(kSilentMs + e2e::kStepMs), error))
                        return false;
                }
                return true;
            }))
        return;
    if (!step(QStringLiteral("both call windows close and both are told the connection broke"),
            [&](QString *error) {
                if (!(e2e::call::callGone(a(), waitMs(kEndMs + e2e::kStepMs), error)
                        && e2e::call::callGone(b(), waitMs(kEndMs + e2e::kStepMs), error)))
                    return false;
                // Not before the end bound: a stall shorter than it ends no call.
                if (frozen.elapsed() < waitMs(kEndMs) - waitMs(kProbeMs)) {
                    *error = QStringLiteral("the calls ended %1 ms into the hang, before the "
                                            "end bound")
                                 .arg(frozen.elapsed());
                    return false;
                }
                return connectionProblemToldAndClosed(error);
            }))
        return;
    if (!step(QStringLiteral("both conversations show the call ended"), [&](QString *error) {
            return m_pair.bothNewCallEntriesRead(QStringLiteral("Call Ended"), error);
        }))
        return;
    if (!step(QStringLiteral("the relay runs on"), [&](QString *error) {
            return e2e::call::relayCommand(m_run, QStringLiteral("relay-thaw"), error);
        }))
        return;
    step(QStringLiteral("a new call connects, each hears the other, and A hangs up"),
        [&](QString *error) { return m_pair.fullCall(error); });
}

QTEST_GUILESS_MAIN(tst_CallRelaySilent)

#include "tst_CallRelaySilent.moc"
