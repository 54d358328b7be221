// The message entry of the running program, end to end: two programs signed in on the loopback
// deployment; the first makes a room with the second's account and a scripted one, mentions a
// member from the real member list, sends through the field and keeps a draft across a switch;
// then records, plays and sends a voice memo on ALSA's null device. A failed step saves both
// windows and all logs under failures/<test function>/<step> in the build folder. With
// TOVRA_SHOT_DIR set, the window with the mention popup open is saved there as
// "message-entry-mention.png".

#include "E2eDriver.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTest>

#include <functional>

namespace {

using e2e::kActivator;
using e2e::kInput;
using e2e::kMessages;
using e2e::kPopup;
using e2e::kSessionMs;
using e2e::kStepMs;
using e2e::texts;

// Target name for reading the recorder. Its "state" property is expected to go from "Recording" to
// "Playback" to "Idle" in the voice memo test.
const QString kRecorder = QStringLiteral("@voiceMemoRecorder");

// Events of the deployment from index since on that match.
int countSince(const QStringList &events, int since, const QRegularExpression &pattern)
{
    // Entries before since are passed over, so a caller takes the list's size as a mark, acts, and
    // then counts only what its action caused. With a mark of 12 and 15 events, entries 12, 13 and
    // 14 are looked at. When nothing has been added since the mark, the loop does not run and the
    // count is 0.
    int count = 0;
    for (int i = since; i < events.size(); ++i)
        count += pattern.match(events.at(i)).hasMatch() ? 1 : 0;
    return count;
}

} // namespace

// Qt Test runs these slots in the order they are declared, and that order matters: all of them
// share one pair of running programs in m_run, and roomWithTwoMembers() sets the m_room that the
// later tests open with a check for. Moving a test above it, or running one alone, fails at that
// check.
class tst_MessageEntry : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void roomWithTwoMembers();
    void mentionAndSend();
    void draftSurvivesSwitchingAway();
    void voiceMemoRecordedPlayedAndSent();

private:
    // Runs body as a named step and returns whether it passed. The body reports its reason through
    // the QString pointer. Callers leave the test function on false where the lines below need
    // what the step set up.
    bool step(const QString &name, const std::function<bool(QString *)> &body);
    // The first program, the one these tests drive. The second account matters here only as a
    // member of the room.
    e2e::Client &a() { return m_run.client(0); }
    // Every wait in this class goes through this call, so one scale applies to all of them.
    int waitMs(int ms) const { return e2e::scaledMs(ms); }

    // A member and not a local variable, so the programs stay signed in from one test function to
    // the next.
    e2e::Run m_run;
    // Id of the room, empty until createRoom() has returned one. Later tests take an empty value
    // as "the room was not made".
    QString m_room;
};

bool tst_MessageEntry::step(const QString &name, const std::function<bool(QString *)> &body)
{
    return m_run.step(QStringLiteral(TOVRA_E2E_FAILURE_DIR), name, body);
}

void tst_MessageEntry::initTestCase()
{
    // The first program records from ALSA's null device: capture gives silence, playback
    // swallows it. ALSA reads the file from the program's own home.
    const QString home = e2e::Client::homeFolder(m_run.folder(), QStringLiteral("client1"));
    // QFile does not create missing folders, so the home must exist before the file is opened.
    // Both come before the programs start, so that the sound setup is there when the first one
    // looks for it.
    QVERIFY(QDir().mkpath(home));
    QFile rc(QDir(home).filePath(QStringLiteral(".asoundrc")));
    QVERIFY(rc.open(QIODevice::WriteOnly));
    rc.write("pcm.!default { type null }\n");
    // Closing flushes the buffered text to disk, so the program started next finds the whole line.
    rc.close();

    if (!m_run.startSignedIn(QStringLiteral(TOVRA_E2E_FAILURE_DIR),
            QStringLiteral(TOVRA_E2E_DEPLOYMENT), QStringLiteral(TOVRA_E2E_PROGRAM), 2))
        return;
}

void tst_MessageEntry::cleanupTestCase()
{
    // Stopped here and not at the end of a test, because the test functions share the same run.
    m_run.stop();
}

void tst_MessageEntry::roomWithTwoMembers()
{
    // The second program's account and a scripted one, found by name as the contact finder does.
    const QStringList members { m_run.deployment().accounts().at(1), QStringLiteral("peer1") };
    // Filled by the first step in the order of members and used by the second, so it is declared
    // outside both.
    QStringList ids;
    if (!step(QStringLiteral("the members become known"), [&](QString *error) {
            for (const QString &member : members) {
                // The id is appended before it is checked. An empty one ends the step, so
                // createRoom() is not reached with a gap in the list.
                ids << a().findUser(member, error);
                if (ids.last().isEmpty())
                    return false;
            }
            return true;
        }))
        return;

    // The result is not used here: the check of m_room after the step ends the function if no room
    // was made, and the same empty value stops the later tests.
    step(QStringLiteral("the room is made and opened"), [&](QString *error) {
        m_room = a().createRoom(
            ids, QStringLiteral("Entry room"), QStringLiteral("Composer checks"), error);
        return !m_room.isEmpty();
    });
    QVERIFY(!m_room.isEmpty());
    QString error;
    // The mention list follows the open room: "all" first, then its members.
    QVERIFY2(a().waitForRows(
                 QStringLiteral("@atMentionsMembersModel"), QStringLiteral("userName"),
                 [&](const QJsonArray &rows) {
                     // value(0) gives an empty string on an empty list, where at(0) would assert.
                     // A model that is not filled yet therefore counts as no match and the wait
                     // goes on. Only the place of "all" is fixed; the members may follow in any
                     // order.
                     const QStringList names = texts(rows);
                     return names.value(0) == QLatin1String("all") && names.contains(members.at(0))
                         && names.contains(members.at(1));
                 },
                 waitMs(kStepMs), &error),
        qPrintable(error));
}

void tst_MessageEntry::mentionAndSend()
{
    QVERIFY2(!m_room.isEmpty(), "no room from the step before");
    // Set while the popup is open and needed afterwards to build the expected text.
    QString mentioned;
    if (!step(QStringLiteral("typing \"Hi @p\" lists peer1"), [&](QString *error) {
            // The calls are chained with &&, so the first one that fails ends the step and the
            // later ones do not run on a wrong state. The click comes first so that the keys go to
            // the field.
            if (!(a().click(kInput, error) && a().type(QStringLiteral("Hi @p"), error)
                    && a().waitFor(kInput, QStringLiteral("text"), QStringLiteral("Hi @p"),
                        waitMs(kStepMs), error)
                    && a().waitFor(kPopup, QStringLiteral("popupOpen"), QStringLiteral("true"),
                        waitMs(kStepMs), error)
                    && a().waitForRows(
                        kPopup, QStringLiteral("userName"),
                        [](const QJsonArray &rows) {
                            // The whole list is compared, so "all" or the second account still
                            // showing after "@p" is no match.
                            return texts(rows) == QStringList { QStringLiteral("peer1") };
                        },
                        waitMs(kStepMs), error)))
                return false;
            // The expected text is built from what the popup says is current, and this has to be
            // asked before Return closes the popup.
            mentioned = a().call(kPopup, QStringLiteral("currentListItem"), {}, error).toString();
            // A reason is added only if the call left none, so an error it reported itself is
            // kept.
            if (mentioned.isEmpty() && error->isEmpty())
                *error = QStringLiteral("no member is current");
            return !mentioned.isEmpty();
        }))
        return;

    QString shotError;
    // Taken between the two steps because the popup is open only until the next Return.
    QVERIFY2(a().shot(QStringLiteral("message-entry-mention"), &shotError), qPrintable(shotError));

    // With "peer1" current this is "Hi @peer1 see you at 5". The space after the name comes from
    // the inserted mention, which is why the text typed below starts without one.
    const QString typed = QStringLiteral("Hi @") + mentioned + QStringLiteral(" see you at 5");
    if (!step(QStringLiteral("Return inserts the mention"), [&](QString *error) {
            // With the popup open, Return takes the mention and does not send. The wait for the
            // popup to close matters for the next step, where the same key has to send the
            // message.
            return a().key(QStringLiteral("Return"), error)
                && a().waitFor(kInput, QStringLiteral("text"),
                    QStringLiteral("Hi @") + mentioned + QLatin1Char(' '), waitMs(kStepMs), error)
                && a().waitFor(kPopup, QStringLiteral("popupOpen"), QStringLiteral("false"),
                    waitMs(kStepMs), error)
                && a().type(QStringLiteral("see you at 5"), error)
                && a().waitFor(kInput, QStringLiteral("text"), typed, waitMs(kStepMs), error);
        }))
        return;

    // Matches a post by the first account only. The closing $ keeps out longer names: for an
    // account "ann", a line ending in "postMessage.php anna" does not match.
    const QRegularExpression postFromA(QStringLiteral("^request \\S*/postMessage\\.php %1$")
                                           .arg(m_run.deployment().accounts().at(0)));
    // Taken before the key press; taken after it, the post could already lie before the mark and
    // would not be counted.
    const int mark = m_run.deployment().events().size();
    if (!step(QStringLiteral("Return sends: the field empties, the row holds the text"),
            [&](QString *error) {
                return a().key(QStringLiteral("Return"), error)
                    && a().waitFor(
                        kInput, QStringLiteral("text"), QString(), waitMs(kStepMs), error)
                    && a().waitForRows(
                        kMessages, QStringLiteral("plainMessageText"),
                        [&](const QJsonArray &rows) { return texts(rows).contains(typed); },
                        waitMs(kSessionMs), error);
            }))
        return;
    // The wait ends at the first post; the comparison after it then fails if a second one has been
    // logged by that time, so a message sent twice is noticed.
    QVERIFY(m_run.deployment().waitForEvents(
        [&](const QStringList &events) { return countSince(events, mark, postFromA) >= 1; },
        waitMs(kSessionMs)));
    QCOMPARE(countSince(m_run.deployment().events(), mark, postFromA), 1);
    QString error;
    // A sent message must not stay behind as the room's draft.
    QCOMPARE(
        a().call(kActivator, QStringLiteral("getDraftMessage"), {}, &error).toString(), QString());
}

void tst_MessageEntry::draftSurvivesSwitchingAway()
{
    QVERIFY2(!m_room.isEmpty(), "no room from the step before");
    // Has 14 characters, so the cursor is expected at "14" after the return to the room: behind
    // the last letter, ready for more typing.
    const QString draft = QStringLiteral("half a thought");
    if (!step(QStringLiteral("a typed draft survives the landing page"), [&](QString *error) {
            // The landing page must be seen before the room is opened again. Without that wait the
            // field could still show the text from before the switch, and the checks would pass
            // although nothing was restored. An undefined result of a call counts as a failure and
            // ends the chain.
            return a().click(kInput, error) && a().type(draft, error)
                && a().waitFor(kInput, QStringLiteral("text"), draft, waitMs(kStepMs), error)
                && !a().call(kActivator, QStringLiteral("activateLandingPage"), {}, error)
                        .isUndefined()
                && a().waitFor(kActivator, QStringLiteral("displayLanding"), QStringLiteral("true"),
                    waitMs(kStepMs), error)
                && !a().call(kActivator, QStringLiteral("activateConvo"), { m_room }, error)
                        .isUndefined()
                && a().waitFor(
                    kActivator, QStringLiteral("vgroupID"), m_room, waitMs(kStepMs), error)
                && a().waitFor(kInput, QStringLiteral("text"), draft, waitMs(kStepMs), error)
                && a().waitFor(kInput, QStringLiteral("cursorPosition"),
                    QString::number(draft.size()), waitMs(kStepMs), error);
        }))
        return;
    // Emptied through the message area, as signing out does: the draft goes with the text.
    step(QStringLiteral("the message area resets the field"), [&](QString *error) {
        // The draft is compared with an empty string, which an undefined result would also turn
        // into. The check that error is empty, at the end, tells the two apart. The step also
        // leaves the field empty for the next test.
        return !a().call(QStringLiteral("messages"), QStringLiteral("resetMessageEntry"), {}, error)
                    .isUndefined()
            && a().waitFor(kInput, QStringLiteral("text"), QString(), waitMs(kStepMs), error)
            && a().call(kActivator, QStringLiteral("getDraftMessage"), {}, error).toString()
            == QString()
            && error->isEmpty();
    });
}

void tst_MessageEntry::voiceMemoRecordedPlayedAndSent()
{
    QVERIFY2(!m_room.isEmpty(), "no room from the step before");
    QString error;
    QVERIFY2(a().waitFor(QStringLiteral("messages/mic"), QStringLiteral("visible"),
                 QStringLiteral("true"), waitMs(kStepMs), &error),
        qPrintable(error));
    QVERIFY2(a().click(QStringLiteral("messages/mic"), &error), qPrintable(error));
    // Recording, or the recorder's own box when the device does not open.
    QString state;
    // Stays empty unless the message box is seen, and so decides below between skipping and going
    // on.
    QString box;
    // Either outcome is checked below; the wait's own result adds nothing.
    (void)QTest::qWaitFor(
        [&] {
            // Both outcomes are polled in each round, so a device that does not open ends the wait
            // as soon as its box has a text. If neither comes in time, the comparison of state
            // below fails and shows the last state read.
            state = a().read(kRecorder, QStringLiteral("state"), &error);
            if (a().read(QStringLiteral("newMessageBox"), QStringLiteral("visible"), &error)
                == QLatin1String("true"))
                box = a().read(
                    QStringLiteral("newMessageBox"), QStringLiteral("messageText"), &error);
            return state == QLatin1String("Recording") || !box.isEmpty();
        },
        waitMs(kStepMs));
    if (!box.isEmpty()) {
        // A skip is not a failed step, so the evidence is saved by hand here.
        const QString folder
            = QDir(QStringLiteral(TOVRA_E2E_FAILURE_DIR))
                  .filePath(QStringLiteral("voiceMemoRecordedPlayedAndSent/skipped"));
        // Clears the folder first, so that it holds the evidence of this run alone.
        QDir(folder).removeRecursively();
        m_run.saveEvidence(folder);
        // Read from the evidence folder, so it has to come after saveEvidence(). If the log cannot
        // be opened, pulse is false and the skip message just lacks the PulseAudio explanation.
        QFile log(QDir(folder).filePath(a().name() + QStringLiteral(".log")));
        const bool pulse = log.open(QIODevice::ReadOnly)
            && log.readAll().contains("PulseAudioService: pa_context_connect() failed");
        // The three values go into one arg() call, which fills all places in one pass, so a
        // percent sign in the box's text is not taken for a placeholder.
        QSKIP(qPrintable(
            QStringLiteral("the program records from no null device%1 (logs in %2): \"%3\"")
                .arg(pulse ? QStringLiteral(": its default microphone is PulseAudio's, and no "
                                            "PulseAudio server runs")
                           : QString(),
                    folder, box)));
    }
    QCOMPARE(state, QStringLiteral("Recording"));

    if (!step(QStringLiteral("recorded for a second, stopped and ready to play"),
            [&](QString *error) {
                // Stopping waits for the timer to show a full second. The size check at the end of
                // this test counts on that second of samples.
                return a().waitFor(QStringLiteral("messages/timerDisplay"), QStringLiteral("text"),
                           QStringLiteral("0:01"), waitMs(kStepMs), error)
                    && a().click(QStringLiteral("messages/stopRecordButton"), error)
                    && a().waitFor(kRecorder, QStringLiteral("state"), QStringLiteral("Playback"),
                        waitMs(kStepMs), error)
                    && a().waitFor(QStringLiteral("messages/playTimerDisplay"),
                        QStringLiteral("text"), QStringLiteral("0:01"), waitMs(kStepMs), error);
            }))
        return;

    if (!step(QStringLiteral("played"), [&](QString *error) {
            if (!a().click(QStringLiteral("messages/playButton"), error))
                return false;
            // The elapsed time is asked again and again until it is above 0. A result that is not
            // a number reads as 0, so the wait simply goes on.
            const bool played = QTest::qWaitFor(
                [&] {
                    return a().call(kRecorder, QStringLiteral("playbackElapsedTime"), {}, error)
                               .toDouble()
                        > 0;
                },
                waitMs(kStepMs));
            if (!played && error->isEmpty())
                *error = QStringLiteral("nothing was played");
            return played;
        }))
        return;

    // Group 1 is the number at the end of the line: "stored abc 16100" gives 16100, which is
    // compared as a size below.
    const QRegularExpression stored(QStringLiteral("^stored \\S+ (\\d+)$"));
    const QRegularExpression postFromA(QStringLiteral("^request \\S*/postMessage\\.php %1$")
                                           .arg(m_run.deployment().accounts().at(0)));
    // A new mark, so that the text message posted by an earlier test is not counted as the memo's.
    const int mark = m_run.deployment().events().size();
    if (!step(QStringLiteral("sent: the recorder is idle and the row is a WAV file"),
            [&](QString *error) {
                return a().waitFor(QStringLiteral("messages/sendButton"), QStringLiteral("enabled"),
                           QStringLiteral("true"), waitMs(kStepMs), error)
                    && a().click(QStringLiteral("messages/sendButton"), error)
                    && a().waitFor(kRecorder, QStringLiteral("state"), QStringLiteral("Idle"),
                        waitMs(kStepMs), error)
                    && a().waitForRows(
                        kMessages, QStringLiteral("hrMime"),
                        [](const QJsonArray &rows) {
                            return texts(rows).contains(QStringLiteral("audio/x-wav"));
                        },
                        waitMs(kSessionMs), error);
            }))
        return;
    // The encrypted memo went to the object store, and its message to the room.
    QVERIFY(m_run.deployment().waitForEvents(
        [&](const QStringList &events) {
            // Exactly one stored file is asked for: a second upload makes the condition false, and
            // the wait then runs out and fails.
            return countSince(events, mark, stored) == 1
                && countSince(events, mark, postFromA) >= 1;
        },
        waitMs(kSessionMs)));
    const QStringList events = m_run.deployment().events();
    // Starts at the mark, so files stored earlier are not measured. One second is 8000 samples of
    // 2 bytes, 16000 in all, and 44 more for the header: 16044 still fails, 16045 passes.
    for (int i = mark; i < events.size(); ++i) {
        const QRegularExpressionMatch match = stored.match(events.at(i));
        if (match.hasMatch()) // more than the WAV header and a second of 8 kHz 16-bit samples
            QVERIFY2(match.captured(1).toLongLong() > 44 + 16000, qPrintable(events.at(i)));
    }
    // The text field has to come back once the recorder is done with its place in the message
    // area.
    QVERIFY(a().waitFor(
        kInput, QStringLiteral("visible"), QStringLiteral("true"), waitMs(kStepMs), &error));
}

// The windows belong to the programs under test, which are separate processes, so this process
// needs no GUI application object, only the event loop that the waits run on.
QTEST_GUILESS_MAIN(tst_MessageEntry)
#include "tst_MessageEntry.moc"
