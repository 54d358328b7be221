// The two-person driver's stage(s): callAndSummary.

#include "E2eCall.h"
#include "TwoPeople.h"

#include <QColor>
#include <QDir>
#include <QJsonObject>
#include <QTest>

using e2e::call::callShot;
using e2e::call::clickInCall;
using e2e::call::hears;
using e2e::call::kCallMs;
using e2e::call::tileShows;
using e2e::call::waitInCall;

// Each program's synthetic camera, microphone and speaker (what each sends and what it measures
// of what it hears), and a network that lets its users call with video.
QColor tst_TwoPeople::cameraColour(int client)
{
    // The index counts the run's clients, 0 for A and 1 for B. The checks in callAndSummary pass
    // the sender's index, not the watcher's: B's tile in A's window is compared with
    // cameraColour(1).
    return e2e::call::cameraColour(client);
}

int tst_TwoPeople::microphoneTone(int client)
{
    // The same index as for the colour: A is expected to hear microphoneTone(1), which is B's, so
    // a program that only played back its own microphone would not pass.
    return e2e::call::microphoneTone(client);
}

QProcessEnvironment tst_TwoPeople::callDevices(int client)
{
    // A process reads its environment at its start, so these settings reach a program only when
    // they are handed over before it is launched.
    return e2e::call::devices(client);
}

QJsonObject tst_TwoPeople::callingAllowed()
{
    return e2e::call::callingAllowed();
}

// Each step builds on the state the one before left in the two programs: conversation open,
// ringing, accepted, connected, cameras on, hung up. That is why a failed step returns at once.
// Inside a step the checks are joined with &&, so the first that fails ends it and its text stays
// in error.
void tst_TwoPeople::callAndSummary()
{
    if (!goOn())
        QSKIP("a stage before failed");
    const QString grabs = m_run.folder();
    // The placeholder takes the user name of the person shown, who is the other one: A's window is
    // searched for m_userB, B's for m_userA.
    const QString tileOf = QStringLiteral("callPartipantGrid/*[userId=%1]");
    const auto shot = [&grabs](const QString &name) { return QDir(grabs).filePath(name); };

    // The order matters: ensureOneToOne fills m_convo, which openConvo then reads. Only A has to
    // be in the conversation to place the call; B opens it in the last step.
    if (!step(QStringLiteral("A opens the one-to-one with B"),
            [&](QString *error) { return ensureOneToOne(error) && a().openConvo(m_convo, error); }))
        return;

    if (!step(QStringLiteral("A presses the header's call button: her call window rings B"),
            [&](QString *error) {
                // Besides the window being visible, otherCallUser has to be B, so a call to
                // somebody else does not pass. The badge is shown while the call is unanswered;
                // the connecting step later waits for it to go.
                return a().click(QStringLiteral("audioVideoCallingButtonRec/mouseArea"), error)
                    && waitInCall(a(), QStringLiteral("window"), QStringLiteral("visible"),
                        QStringLiteral("true"), waitMs(e2e::kStepMs), error)
                    && waitInCall(a(), QStringLiteral("window"), QStringLiteral("otherCallUser"),
                        m_userB, waitMs(e2e::kStepMs), error)
                    && waitInCall(a(), QStringLiteral("otherCallUserBadge"),
                        QStringLiteral("visible"), QStringLiteral("true"), waitMs(e2e::kStepMs),
                        error)
                    && callShot(a(), QStringLiteral("call-ringing"), error);
            }))
        return;

    if (!step(QStringLiteral("B's main window shows the ringing banner; B accepts"),
            [&](QString *error) {
                // The ringing has to come over from A's program, so it is given kCallMs, while
                // what follows from it in B's own window is given kStepMs. The click on accept
                // waits until the banner rests at y 0, as a button still moving could be missed.
                // After it, callRinging has to fall back to false and B's own call window has to
                // appear.
                const QString banner = QStringLiteral("callStatusPopDown");
                // In view once it has slid down.
                return b().waitFor(QStringLiteral("@incomingCallHelper"),
                           QStringLiteral("callRinging"), QStringLiteral("true"), waitMs(kCallMs),
                           error)
                    && b().waitFor(banner, QStringLiteral("y"), QStringLiteral("0"),
                        waitMs(e2e::kStepMs), error)
                    && b().waitFor(banner + QStringLiteral("/statusLbl"), QStringLiteral("text"),
                        QStringLiteral("Incoming Call"), waitMs(e2e::kStepMs), error)
                    && b().shot(QStringLiteral("call-banner"), error)
                    && b().click(banner + QStringLiteral("/acceptCallButtonMouseArea"), error)
                    && b().waitFor(QStringLiteral("@incomingCallHelper"),
                        QStringLiteral("callRinging"), QStringLiteral("false"),
                        waitMs(e2e::kStepMs), error)
                    && waitInCall(b(), QStringLiteral("window"), QStringLiteral("visible"),
                        QStringLiteral("true"), waitMs(e2e::kStepMs), error);
            }))
        return;

    if (!step(
            QStringLiteral("both calls connect, each with the other's tile"), [&](QString *error) {
                // One side being connected says nothing about the other, so both are waited for
                // before any tile is looked up.
                for (e2e::Client *client : { &a(), &b() }) {
                    if (!waitInCall(*client, QStringLiteral("window"), QStringLiteral("connected"),
                            QStringLiteral("true"), waitMs(kCallMs), error))
                        return false;
                }
                // The badge is checked in A's window only, since she is the caller who saw it
                // while it rang: visible true in the ringing step, false here.
                return waitInCall(a(), tileOf.arg(m_userB), QStringLiteral("visible"),
                           QStringLiteral("true"), waitMs(kCallMs), error)
                    && waitInCall(b(), tileOf.arg(m_userA), QStringLiteral("visible"),
                        QStringLiteral("true"), waitMs(kCallMs), error)
                    && waitInCall(a(), QStringLiteral("otherCallUserBadge"),
                        QStringLiteral("visible"), QStringLiteral("false"), waitMs(e2e::kStepMs),
                        error);
            }))
        return;

    if (!step(QStringLiteral("both turn their cameras on"), [&](QString *error) {
            // Both cameras have to be on before the next step, which compares pictures in both
            // directions and the two previews.
            for (e2e::Client *client : { &a(), &b() }) {
                // The synthetic camera is the call media's own (Qt's multimedia module lists
                // none on a virtual display): the button is enabled once the session lists it.
                const QString bar = QStringLiteral("callControlsRect");
                // Enabled comes before the click, because a click on a button not yet enabled
                // would be lost. Waiting for videoState to read "on" then proves that the click
                // took effect.
                if (!(waitInCall(*client, bar + QStringLiteral("/videoButton"),
                          QStringLiteral("enabled"), QStringLiteral("true"), waitMs(e2e::kStepMs),
                          error)
                        && clickInCall(*client, bar + QStringLiteral("/videoButton"), error)
                        && waitInCall(*client, QStringLiteral("window"),
                            QStringLiteral("videoState"), QStringLiteral("on"),
                            waitMs(e2e::kStepMs), error)))
                    return false;
            }
            return true;
        }))
        return;

    if (!step(QStringLiteral("each sees the other's pattern and the own preview"),
            [&](QString *error) {
                // The indexes cross for the tiles and match for the previews: A's tile of B needs
                // colour 1 and A's own preview colour 0, for B the other way round. A window that
                // showed its own camera in the other's tile would fail here. The remote pictures
                // get kCallMs as they travel through the call, the local previews kStepMs.
                return tileShows(a(), tileOf.arg(m_userB), cameraColour(1),
                           shot(QStringLiteral("a-call.png")), waitMs(kCallMs), error)
                    && tileShows(b(), tileOf.arg(m_userA), cameraColour(0),
                        shot(QStringLiteral("b-call.png")), waitMs(kCallMs), error)
                    && tileShows(a(), QStringLiteral("preview"), cameraColour(0),
                        shot(QStringLiteral("a-call.png")), waitMs(e2e::kStepMs), error)
                    && tileShows(b(), QStringLiteral("preview"), cameraColour(1),
                        shot(QStringLiteral("b-call.png")), waitMs(e2e::kStepMs), error)
                    && callShot(a(), QStringLiteral("call-a"), error)
                    && callShot(b(), QStringLiteral("call-b"), error);
            }))
        return;

    if (!step(QStringLiteral("each hears the other's tone"), [&](QString *error) {
            // The listener comes first, then the speaker's user name and the speaker's tone. Both
            // directions are measured, as sound one way does not prove the other.
            return hears(a(), m_userB, microphoneTone(1), waitMs(kCallMs), error)
                && hears(b(), m_userA, microphoneTone(0), waitMs(kCallMs), error);
        }))
        return;

    if (!step(QStringLiteral("A hangs up: both call windows go"), [&](QString *error) {
            // Only A clicks. B's window has to close because the hang-up reaches his program,
            // hence the longer-travelling wait with kCallMs. inCall is checked as well, since a
            // hidden window alone does not show that the program has left the call.
            return clickInCall(a(), QStringLiteral("callControlsRect/endButton"), error)
                && waitInCall(a(), QStringLiteral("window"), QStringLiteral("visible"),
                    QStringLiteral("false"), waitMs(e2e::kStepMs), error)
                && waitInCall(b(), QStringLiteral("window"), QStringLiteral("visible"),
                    QStringLiteral("false"), waitMs(kCallMs), error)
                && a().waitFor(QStringLiteral("@tovraDashboardData"), QStringLiteral("inCall"),
                    QStringLiteral("false"), waitMs(e2e::kStepMs), error)
                && b().waitFor(QStringLiteral("@tovraDashboardData"), QStringLiteral("inCall"),
                    QStringLiteral("false"), waitMs(e2e::kStepMs), error);
        }))
        return;

    // The result is not looked at because no step follows.
    step(QStringLiteral("both conversations show the call's summary"), [&](QString *error) {
        // One completed call of the same length at both, shown in the open conversation's list.
        const QStringList roles { QStringLiteral("msgType"), QStringLiteral("callStatusMsg"),
            QStringLiteral("callDuration"), QStringLiteral("msgId") };
        // Gives the row with the roles listed above, or an empty object when none arrived in time;
        // the reason is then in the step's error, which the lambda captures.
        const auto summary = [&](e2e::Client &client) {
            return client.waitForRow(
                e2e::kMessages, roles,
                [](const QJsonObject &row) {
                    // Both conditions have to hold for the same row: one of type 5 with another
                    // status text is passed over and the wait goes on.
                    return row.value(QStringLiteral("msgType")).toInt() == 5
                        && row.value(QStringLiteral("callStatusMsg")).toString()
                        == QLatin1String("Call Ended");
                },
                waitMs(kCallMs), error);
        };
        // A has had the conversation open since the first step. B answered from the banner, so
        // here he opens it himself before his list is read.
        if (!b().openConvo(m_convo, error))
            return false;
        const QJsonObject atA = summary(a());
        if (atA.isEmpty())
            return false;
        const QJsonObject atB = summary(b());
        if (atB.isEmpty())
            return false;
        // A missing or non-numeric duration reads as 0 and is refused by the lower bound, so two
        // empty summaries cannot pass as equal. With 7 at A, only 7 at B passes; 7 and 8 fail, and
        // so do 0 and 0.
        const double lasted = atA.value(QStringLiteral("callDuration")).toDouble();
        if (lasted < 1 || atB.value(QStringLiteral("callDuration")).toDouble() != lasted) {
            *error = QStringLiteral("the summaries' lengths: A %1 s, B %2 s")
                         .arg(lasted)
                         .arg(atB.value(QStringLiteral("callDuration")).toDouble());
            return false;
        }
        for (e2e::Client *client : { &a(), &b() }) {
            // Each window is searched for the message id from its own list, so the check does not
            // assume that both programs use the same id.
            const QJsonObject row = client == &a() ? atA : atB;
            const QString shown = QStringLiteral("messages/*[@msgId=%1]")
                                      .arg(row.value(QStringLiteral("msgId")).toString());
            const QJsonObject box = client->find(shown, error);
            if (!box.value(QStringLiteral("visible")).toBool()) {
                // A row can be found without being visible, and then find leaves no error, so one
                // is written here. A text that find has already set says more and is kept.
                if (error->isEmpty())
                    *error = client->name() + QStringLiteral(": the summary row is not shown");
                return false;
            }
        }
        return a().shot(QStringLiteral("call-summary-a"), error)
            && b().shot(QStringLiteral("call-summary-b"), error);
    });
}
