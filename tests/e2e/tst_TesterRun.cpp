// What "make run" gives a tester, driven through the same set-up as the tester's command
// (TesterRun): two signed-in windows side by side, then the README's walk-through ("Looking at
// it") step by step: a one-to-one made from the first window's "+", a message sent, unlocked and
// answered in the second, a call rung and answered in which each sees the other's picture and
// hears the other's tone, hung up; then in the second window a further account: signed out, the
// device reset, a new account registered on the registration screen. When the README's steps
// change, this test changes with them. Beside it: the tester's command itself when its start
// fails, and its watch.

#include "E2eCall.h"
#include "E2eDriver.h"
#include "TesterRun.h"

#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>

using e2e::texts;

// Drives two signed-in programs through one shared run, and checks the tester's command around
// them. Qt Test calls the slots in the order declared: initTestCase starts the run, the
// walk-through needs both accounts still signed in, and registerAfterReset comes last because it
// signs the second window out and resets it. Each interactive slot is a chain of named steps,
// whose bodies return success and put the reason for a failure in the error string. Commands go to
// a main window through its client, or to its call window through the helpers here. The
// walk-through carries the conversation's ID from one window to the other, so both ends are
// checked on the same conversation.
class tst_TesterRun : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before the other slots, so the later ones can rely on both clients and on
    // m_screen and m_machineDevices.
    void initTestCase();
    // Found by its name: Qt Test runs callDevicesPerWindow once for each row that this slot adds.
    void callDevicesPerWindow_data();
    void callDevicesPerWindow();
    void failedStartKeptOutsideTheTree();
    void watchPassDoesNotNest();
    void windowsSideBySide();
    void readmeWalkThrough();
    void registerAfterReset();

private:
    // The body says by its return value whether the step succeeded. Callers whose next step builds
    // on this one return when it gives false.
    bool step(const QString &name, const std::function<bool(QString *)> &body)
    {
        return m_run.step(QStringLiteral(TOVRA_E2E_FAILURE_DIR), name, body);
    }
    // Client 0 is the left window with account 0, client 1 the right window with account 1.
    // Colours, tones and screen places take the same index.
    e2e::Client &first() { return m_run.client(0); }
    e2e::Client &second() { return m_run.client(1); }
    // The array is taken by value, so putting "callWindow" in front does not change the caller's
    // command. The reply is handed back unjudged, which lets polling code treat a missing value as
    // "not yet".
    QJsonObject onCallWindow(e2e::Client &client, QJsonArray command, int timeoutMs)
    {
        command.prepend(QStringLiteral("callWindow"));
        return client.command(command, timeoutMs);
    }
    // For commands that must succeed: a reply without a true "ok" counts as a failure. The
    // client's name is put before the error, so the message says which window failed and is not
    // empty even when the reply gives no reason.
    bool inCall(e2e::Client &client, const QJsonArray &command, int timeoutMs, QString *error)
    {
        const QJsonObject reply = onCallWindow(client, command, timeoutMs);
        if (reply.value(QStringLiteral("ok")).toBool())
            return true;
        *error = client.name() + QStringLiteral(" (call window): ")
            + reply.value(QStringLiteral("error")).toString();
        return false;
    }
    bool waitInCall(e2e::Client &client, const QString &path, const QString &property,
        const QString &value, int timeoutMs, QString *error)
    {
        // Two time limits: the program waits up to timeoutMs for the value, and this side waits
        // one scaled step longer for the reply. With equal limits this side could give up just
        // before the program's own answer arrives.
        return inCall(client, { QStringLiteral("wait"), path, property, value, timeoutMs },
            timeoutMs + e2e::scaledMs(e2e::kStepMs), error);
    }

    e2e::Run m_run;
    // Holds on to m_run, so it must be declared after it: members are built in this order and
    // destroyed in reverse.
    e2e::TesterRun m_tester { m_run };
    // The part of the screen the windows may use. The same rectangle is given to the start and
    // later used to check where the windows stand.
    QRect m_screen;
    // Asked once in initTestCase, so that the start and the later picture and sound checks go by
    // the same answer.
    bool m_machineDevices = false;
};

void tst_TesterRun::initTestCase()
{
    // The available area leaves out what the desktop keeps for itself, such as a panel, so a
    // window inside it is not placed under one.
    m_screen = QGuiApplication::primaryScreen()->availableGeometry();
    m_machineDevices = e2e::machineHasCallDevices();
    step(QStringLiteral("make run's deployment and two signed-in windows"), [&](QString *error) {
        return m_tester.start(QStringLiteral(TOVRA_E2E_DEPLOYMENT),
            QStringLiteral(TOVRA_E2E_PROGRAM), m_screen, m_machineDevices, error);
    });
    // The terminal names the deployment, both accounts and their password, the way to a further
    // account, the build for a real server (the README's one command), and the way out.
    const QString greeting = m_tester.greeting();
    QStringList said = m_run.deployment().accounts();
    said << m_run.deployment().password() << m_run.deployment().address()
         << QStringLiteral("TEST DEPLOYMENT") << QStringLiteral("Ctrl+C")
         << QStringLiteral("\"Reset your device\"") << QStringLiteral("Register")
         << QStringLiteral("make release SERVER_URL=https://host[:port] [SERVER_PIN=<base64>]");
    // Each text is looked for on its own, so the greeting's order and layout may change freely.
    // The failure message is the text that was not found.
    for (const QString &one : said)
        QVERIFY2(greeting.contains(one), qPrintable(one));
}

// Covers both values of machineDevices for both windows. Only one of the four rows expects real
// devices: the left window on a machine that has them.
void tst_TesterRun::callDevicesPerWindow_data()
{
    QTest::addColumn<bool>("machineDevices");
    QTest::addColumn<int>("client");
    QTest::addColumn<bool>("synthetic");
    QTest::newRow("no camera here, left") << false << 0 << true;
    QTest::newRow("no camera here, right") << false << 1 << true;
    // One camera cannot stream to two programs: the right window sends its pattern regardless.
    QTest::newRow("a camera here, left") << true << 0 << false;
    QTest::newRow("a camera here, right") << true << 1 << true;
}

void tst_TesterRun::callDevicesPerWindow()
{
    QFETCH(bool, machineDevices);
    QFETCH(int, client);
    QFETCH(bool, synthetic);
    // With no such variable set the value reads as an empty string, which is what the rows without
    // synthetic devices expect.
    const QString devices
        = e2e::callDevices(client, machineDevices).value(QStringLiteral("TOVRA_KALO_DEVICES"));
    if (synthetic) {
        // Both the colour and the tone must be those of this client's index. A setting made for
        // the other window fails here as long as the two differ.
        QVERIFY2(devices.contains(e2e::syntheticCameraColour(client))
                && devices.contains(QString::number(e2e::syntheticTone(client))),
            qPrintable(devices));
    } else {
        QVERIFY2(devices.isEmpty(), qPrintable(devices));
    }
    // The terminal says which window sends what, and that a synthetic speaker plays nothing aloud.
    const QString note = e2e::callDevicesNote(machineDevices);
    // All four phrases are wanted in each row, so also where the left window uses the machine's
    // own devices: the right one is synthetic even then.
    for (const QString &said : { QStringLiteral("left window"), QStringLiteral("right window"),
             QStringLiteral("test pattern"), QStringLiteral("silent") })
        QVERIFY2(note.contains(said), qPrintable(said + QStringLiteral(" not in: ") + note));
}

// Runs the tester's command as a process of its own in an empty folder, with a program that exits
// at once. It then reads from the error output where the evidence was kept, and checks that the
// place lies outside both the starting folder and the source tree.
void tst_TesterRun::failedStartKeptOutsideTheTree()
{
    // make run starts in the source tree; a program that ends at once fails the start.
    QTemporaryDir startedIn;
    QVERIFY(startedIn.isValid());
    // The spy stores the signal's arguments as variants, which needs this enum registered as a
    // meta type.
    qRegisterMetaType<QProcess::ExitStatus>();
    QProcess command;
    command.setWorkingDirectory(startedIn.path());
    // Connected before the start, so that even a command that ends very quickly is recorded. The
    // overload picks the form of finished that carries the exit status.
    QSignalSpy ended(&command, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
    command.start(QStringLiteral(TOVRA_E2E_TRY_TWO),
        { QStringLiteral(TOVRA_E2E_DEPLOYMENT), QStringLiteral("/bin/true") });
    // wait() sees only a signal sent while it runs. Nothing between start and this line may turn
    // the event loop, or the end could pass before the wait begins.
    QVERIFY(ended.wait(e2e::scaledMs(e2e::kSessionMs)));
    QCOMPARE(command.exitCode(), 1);
    const QString said = QString::fromLocal8Bit(command.readAllStandardError());
    // The terminal names the folder.
    const QRegularExpressionMatch named
        = QRegularExpression(QStringLiteral("windows and logs saved in (\\S+)")).match(said);
    QVERIFY2(named.hasMatch(), qPrintable(said));
    const QString folder = named.captured(1);
    // Set up before the checks below, because a failing QVERIFY2 returns from the slot and the
    // folder must go then too. The path comes from printed text and the removal is recursive, so
    // only an absolute path containing "make-run" is removed.
    const auto removeFolder = qScopeGuard([&] {
        if (QDir::isAbsolutePath(folder) && folder.contains(QLatin1String("make-run")))
            QDir(folder).removeRecursively();
    });
    QVERIFY2(QDir::isAbsolutePath(folder), qPrintable(folder));
    QVERIFY2(
        QFile::exists(QDir(folder).filePath(QStringLiteral("deployment.log"))), qPrintable(folder));
    // Canonical paths resolve symbolic links, so a link into a tree does not hide that the folder
    // is in it. The added slash keeps the comparison to whole names: for the tree /a/src, the
    // folder /a/src/x is inside and /a/src2/x is not.
    for (const QString &tree : { QDir(startedIn.path()).canonicalPath(),
             QDir(QStringLiteral(TOVRA_E2E_SOURCE_DIR)).canonicalPath() })
        QVERIFY2(!QDir(folder).canonicalPath().startsWith(tree + QLatin1Char('/')),
            qPrintable(folder + QStringLiteral(" is in ") + tree));
    // The command ran with this folder as its working directory, so a file written under a
    // relative path would show up here.
    QVERIFY2(QDir(startedIn.path()).isEmpty(), "something was written where it started");
}

// Asks for a second pass while the first is still waiting for its replies. The inner requests must
// come back with ran false, and the outer pass must still finish without a failure.
void tst_TesterRun::watchPassDoesNotNest()
{
    // A pass's commands wait for their replies in an event loop; a timer of no delay runs in each
    // turn of it, asking for a pass every time.
    QVector<bool> nested;
    QTimer again;
    again.setInterval(0);
    // Fires inside the outer tend(), from the event loop that it waits in. Each result is kept,
    // because one nested pass among many refusals is already a failure.
    connect(&again, &QTimer::timeout, this, [&] { nested << m_tester.tend().ran; });
    again.start();
    // The timer must be running before this call and is stopped right after it, so the recorded
    // requests are those made during the pass.
    const e2e::TesterRun::Pass pass = m_tester.tend();
    again.stop();
    QVERIFY(pass.ran);
    QVERIFY2(pass.failed.isEmpty(), qPrintable(pass.failed));
    // Without this the next check would prove nothing: an empty list holds no true value, even if
    // the timer had never fired during the pass.
    QVERIFY(!nested.isEmpty());
    QVERIFY2(!nested.contains(true), "a pass ran inside another");
}

// Reads each window's place from the program itself and compares the two in screen coordinates:
// both wholly on the screen, apart from each other, and client 0 on the left.
void tst_TesterRun::windowsSideBySide()
{
    QVector<QRect> shown;
    step(QStringLiteral("both windows are placed"), [&](QString *error) {
        for (int i = 0; i < 2; ++i) {
            e2e::Client &client = m_run.client(i);
            // A window gives its geometry in its own scaled units, while m_screen is in the
            // test's. Multiplying brings both to one measure: an x of 480 at scale 1.5 is 720 on
            // the screen.
            const double scale = e2e::windowPlace(m_screen, i).scale;
            const auto at = [&](const char *property) {
                // Rounds to the nearest whole number. A plain cast would cut 719.9999 to 719 and
                // put the window one off.
                return int(std::lround(
                    client.read(QStringLiteral("window"), QLatin1String(property), error).toDouble()
                    * scale));
            };
            shown << QRect(at("x"), at("y"), at("width"), at("height"));
        }
        return error->isEmpty();
    });
    // Checked first, since at(0) and at(1) below need both entries.
    QCOMPARE(shown.size(), 2);
    for (const QRect &window : shown)
        QVERIFY2(m_screen.contains(window),
            qPrintable(QStringLiteral("%1,%2 %3x%4 off the screen")
                           .arg(window.x())
                           .arg(window.y())
                           .arg(window.width())
                           .arg(window.height())));
    // Windows that merely touch do not overlap: one at x 0 with width 800 covers 0 to 799, so the
    // next may begin at 800.
    QVERIFY2(!shown.at(0).intersects(shown.at(1)), "the windows overlap");
    QVERIFY(shown.at(0).left() < shown.at(1).left());
}

// Each step starts from what the one before left on the screen, so the slot returns at the first
// failed step instead of going on to further failures. The two time limits are a short one for
// what a window does by itself and a session one for what passes through the deployment.
void tst_TesterRun::readmeWalkThrough()
{
    const QStringList accounts = m_run.deployment().accounts();
    const QString other = accounts.at(1);
    const QString text = QStringLiteral("Hello from the left window");
    const QString reply = QStringLiteral("And hello back");
    const int wait = e2e::scaledMs(e2e::kStepMs);
    const int session = e2e::scaledMs(e2e::kSessionMs);
    // Set by the first step and used by the second window to find the same conversation in its own
    // list.
    QString convo;
    const QString drawer = QStringLiteral("createConvo");
    if (!step(QStringLiteral("first window: +, the other's name, Return, the result, CREATE"),
            [&](QString *error) {
                const QString found = drawer + QStringLiteral("/#directoryListView");
                // Chosen by the user's name, not by position, so other people in the search result
                // do not matter.
                const QString row = found + QStringLiteral("/*[userName=%1]").arg(other);
                const QString create = drawer + QStringLiteral("/#continueButtonMouseArea");
                // The chain stops at the first part that fails, leaving that part's error. The
                // order matters: the row is clicked only when the search has listed it, and CREATE
                // only when the other is among the members and the button is enabled.
                return first().click(QStringLiteral("oneToOneConvoList/plusMouseArea"), error)
                    && first().drawerOpen(drawer, error)
                    && first().typeInto(drawer + QStringLiteral("/#filterQuery"), other, error)
                    && first().key(QStringLiteral("Return"), error)
                    && first().waitForRows(
                        found, QStringLiteral("userName"),
                        [&](const QJsonArray &names) { return texts(names).contains(other); },
                        session, error)
                    && first().waitFor(
                        row, QStringLiteral("visible"), QStringLiteral("true"), wait, error)
                    && first().click(row, error)
                    && first().waitFor(drawer
                            + QStringLiteral("/#convoMembersContainer/*[userName=%1]").arg(other),
                        QStringLiteral("visible"), QStringLiteral("true"), wait, error)
                    && first().waitFor(
                        create, QStringLiteral("enabled"), QStringLiteral("true"), wait, error)
                    && first().click(create, error)
                    && first().waitFor(
                        drawer, QStringLiteral("visible"), QStringLiteral("false"), session, error)
                    && QTest::qWaitFor(
                        [&] {
                            // Polled, since the drawer may have closed before the new
                            // conversation's ID can be read. An empty ID counts as not there yet.
                            convo
                                = first().read(e2e::kActivator, QStringLiteral("vgroupID"), error);
                            return !convo.isEmpty();
                        },
                        session);
            }))
        return;
    if (!step(QStringLiteral("first window: a message typed and Return"),
            [&](QString *error) { return first().sendText(text, error); }))
        return;
    QString received;
    if (!step(QStringLiteral("second window: the conversation listed, opened, the message clicked"),
            [&](QString *error) {
                // The ID came from the first window, so another conversation in the second
                // window's list cannot be taken for this one.
                if (!(second().waitForRows(
                          QStringLiteral("@oneToOneModel"), QStringLiteral("vgroupID"),
                          [&](const QJsonArray &ids) { return texts(ids).contains(convo); },
                          session, error)
                        && second().openConvo(convo, error)))
                    return false;
                const QJsonObject row = second().waitForRow(
                    e2e::kMessages,
                    { QStringLiteral("msgId"), QStringLiteral("plainMessageText"),
                        QStringLiteral("msgInbox") },
                    [&](const QJsonObject &r) {
                        // The text alone would also match a message the window had sent itself.
                        // The inbox flag makes sure this one was received.
                        return r.value(QStringLiteral("plainMessageText")).toString() == text
                            && r.value(QStringLiteral("msgInbox")).toBool();
                    },
                    session, error);
                // If no row matched, the ID is empty. The step ends there, because the path built
                // from it below could not name a message.
                received = row.value(QStringLiteral("msgId")).toString();
                if (received.isEmpty())
                    return false;
                const QString message = QStringLiteral("messages/*[@msgId=%1]").arg(received);
                const QString cover = message + QStringLiteral("/#bubbleLock");
                // The text is compared only after the click has made the cover go, so what is
                // checked is the message as the reader sees it once unlocked.
                return second().waitFor(
                           cover, QStringLiteral("visible"), QStringLiteral("true"), wait, error)
                    && second().click(cover, error)
                    && second().waitFor(
                        cover, QStringLiteral("visible"), QStringLiteral("false"), wait, error)
                    && second().waitFor(message + QStringLiteral("/#idNormalMsgtxt"),
                        QStringLiteral("text"), text, wait, error);
            }))
        return;
    if (!step(QStringLiteral("second window replies; the first receives it"), [&](QString *error) {
            // waitForRow gives back the row itself, so a size above 0 turns it into the step's
            // result: an empty object means the reply was not received.
            return second().sendText(reply, error)
                && first()
                       .waitForRow(
                           e2e::kMessages,
                           { QStringLiteral("plainMessageText"), QStringLiteral("msgInbox") },
                           [&](const QJsonObject &r) {
                               return r.value(QStringLiteral("plainMessageText")).toString()
                                   == reply
                                   && r.value(QStringLiteral("msgInbox")).toBool();
                           },
                           session, error)
                       .size()
                > 0;
        }))
        return;
    if (!step(QStringLiteral("first window: the call button; second window: Accept"),
            [&](QString *error) {
                const QString banner = QStringLiteral("callStatusPopDown");
                // The caller's window must be up before the ringing is looked for on the other
                // side. Accept is clicked only once the banner has reached y 0, as a click on a
                // moving banner could miss the button. Both ends are then asked for "connected",
                // since one may get there before the other.
                return first().click(QStringLiteral("audioVideoCallingButtonRec/mouseArea"), error)
                    && waitInCall(first(), QStringLiteral("window"), QStringLiteral("visible"),
                        QStringLiteral("true"), wait, error)
                    && second().waitFor(QStringLiteral("@incomingCallHelper"),
                        QStringLiteral("callRinging"), QStringLiteral("true"), session, error)
                    && second().waitFor(
                        banner, QStringLiteral("y"), QStringLiteral("0"), wait, error)
                    && second().click(banner + QStringLiteral("/acceptCallButtonMouseArea"), error)
                    && waitInCall(first(), QStringLiteral("window"), QStringLiteral("connected"),
                        QStringLiteral("true"), session, error)
                    && waitInCall(second(), QStringLiteral("window"), QStringLiteral("connected"),
                        QStringLiteral("true"), session, error);
            }))
        return;
    if (!step(QStringLiteral("each call window stands over its own main window"),
            [&](QString *error) {
                for (e2e::Client *client : { &first(), &second() }) {
                    const QString mainX
                        = client->read(QStringLiteral("window"), QStringLiteral("x"), error);
                    QString callX;
                    // Each turn runs a pass of the tester's watch and then reads the call window's
                    // x again. Comparing x is enough to tell the two places apart, because the
                    // main windows stand side by side.
                    const bool placed = QTest::qWaitFor(
                        [&] {
                            (void)m_tester.tend();
                            // Read without inCall, so a failed or empty reply is no error here: it
                            // gives an empty text, which differs from the main window's x, and the
                            // polling goes on. The number is turned into text, as 480 into "480",
                            // to compare with what read() returns.
                            callX = onCallWindow(*client,
                                { QStringLiteral("get"), QStringLiteral("window"),
                                    QStringLiteral("x") },
                                wait)
                                        .value(QStringLiteral("value"))
                                        .toVariant()
                                        .toString();
                            return callX == mainX;
                        },
                        wait);
                    if (!placed) {
                        // A timeout leaves no error by itself, so both places are reported. An
                        // error already set by reading the main window is kept, being the earlier
                        // cause.
                        if (error->isEmpty())
                            *error = client->name()
                                + QStringLiteral(": the call window is at x %1, its window at %2")
                                      .arg(callX, mainX);
                        return false;
                    }
                }
                return true;
            }))
        return;
    if (!step(QStringLiteral("both: the camera button, enabled, turns the camera on"),
            [&](QString *error) {
                const QString button = QStringLiteral("callControlsRect/videoButton");
                for (e2e::Client *client : { &first(), &second() }) {
                    // With synthetic devices the camera is the call media's own: the button
                    // is enabled once the call's session has listed it. The tester's command
                    // tends the windows meanwhile, as it does.
                    const bool enabled = QTest::qWaitFor(
                        [&] {
                            (void)m_tester.tend();
                            // A reply without a value reads as false, so the button counts as
                            // disabled until the call window says otherwise.
                            const QJsonObject got = onCallWindow(*client,
                                { QStringLiteral("get"), button, QStringLiteral("enabled") }, wait);
                            return got.value(QStringLiteral("value")).toBool();
                        },
                        wait);
                    if (!enabled) {
                        *error = client->name() + QStringLiteral(": the camera button is disabled");
                        return false;
                    }
                    // A click that was accepted does not yet mean a running camera. The state must
                    // reach "on" in one window before the loop turns to the next, and the picture
                    // checks below rely on both.
                    if (!(inCall(*client, { QStringLiteral("click"), button }, wait, error)
                            && waitInCall(*client, QStringLiteral("window"),
                                QStringLiteral("videoState"), QStringLiteral("on"), wait, error)))
                        return false;
                }
                return true;
            }))
        return;
    // A tile shows the user's avatar too: what counts is the picture and the sound. The right
    // window always sends the synthetic ones; the left one does where the machine has no camera or
    // microphone of its own; with them it plays through the machine's speaker, which keeps no
    // count, and its picture is whatever its camera sees.
    if (!step(QStringLiteral("each sees the other's picture and hears the other's tone"),
            [&](QString *error) {
                const QString tile = QStringLiteral("callPartipantGrid/*[userId=%1]");
                const QString grab = QDir(m_run.folder()).filePath(QStringLiteral("call.png"));
                // The indices are crossed on purpose: the first window shows the other's tile, so
                // the colour looked for is that of client 1. A window showing its own picture
                // there would not pass.
                if (!e2e::call::tileShows(first(), tile.arg(other),
                        QColor(e2e::syntheticCameraColour(1)), grab, session, error))
                    return false;
                if (m_machineDevices)
                    return true;
                // The same crossing the other way round: the second window must show colour 0 and
                // hear tone 0, while the first must hear tone 1. The grab file is used again, as
                // the first picture is no longer needed.
                return e2e::call::tileShows(second(), tile.arg(accounts.at(0)),
                           QColor(e2e::syntheticCameraColour(0)), grab, session, error)
                    && e2e::call::hears(first(), other, e2e::syntheticTone(1), session, error)
                    && e2e::call::hears(
                        second(), accounts.at(0), e2e::syntheticTone(0), session, error);
            }))
        return;
    step(QStringLiteral("first window hangs up: both call windows go"), [&](QString *error) {
        // Only the first window is clicked. The second one's call window has to close because the
        // call ended, and then both main programs must say that they are out of the call.
        return inCall(first(),
                   { QStringLiteral("click"), QStringLiteral("callControlsRect/endButton") }, wait,
                   error)
            && waitInCall(second(), QStringLiteral("window"), QStringLiteral("visible"),
                QStringLiteral("false"), session, error)
            && first().waitFor(QStringLiteral("@tovraDashboardData"), QStringLiteral("inCall"),
                QStringLiteral("false"), wait, error)
            && second().waitFor(QStringLiteral("@tovraDashboardData"), QStringLiteral("inCall"),
                QStringLiteral("false"), wait, error);
    });
    step(QStringLiteral("both conversations show the call's summary"), [&](QString *error) {
        for (e2e::Client *client : { &first(), &second() }) {
            const QJsonObject summary = client->waitForRow(
                e2e::kMessages, { QStringLiteral("msgType"), QStringLiteral("callStatusMsg") },
                [](const QJsonObject &row) {
                    // Type and text must match in the same row, so neither another kind of message
                    // nor another outcome of a call is taken for this summary.
                    return row.value(QStringLiteral("msgType")).toInt() == 5
                        && row.value(QStringLiteral("callStatusMsg")).toString()
                        == QLatin1String("Call Ended");
                },
                session, error);
            if (summary.isEmpty()) {
                if (error->isEmpty())
                    *error = client->name() + QStringLiteral(": no call summary");
                return false;
            }
        }
        return true;
    });
}

// Resets the second window's device, lets the tester's watch start the program again, and
// registers a new account in it. It takes over the window signed in, and leaves it in the new
// account's main view.
void tst_TesterRun::registerAfterReset()
{
    // A new account, in lower case as the program shows it.
    const QString user = QStringLiteral("carolumo");
    const QString password = QStringLiteral("Quiet harbour lights 47");
    const int wait = e2e::scaledMs(e2e::kStepMs);
    const QString reset = QStringLiteral("loginScreen/labelResetDevice");
    if (!step(
            QStringLiteral("second window: Log Out, then Reset your device"), [&](QString *error) {
                // The reset line belongs to the sign-in screen, so the sign-out comes first. The
                // click on it only opens a question; the reset begins with the box's first button,
                // and the step ends when the box has gone.
                return second().signOut(error)
                    && second().waitFor(
                        reset, QStringLiteral("visible"), QStringLiteral("true"), wait, error)
                    && second().click(reset, error)
                    && second().waitFor(QStringLiteral("messageBox"), QStringLiteral("visible"),
                        QStringLiteral("true"), wait, error)
                    && second().click(
                        QStringLiteral("messageBox/button0"), error) // "Reset your device"
                    && second().waitFor(QStringLiteral("messageBox"), QStringLiteral("visible"),
                        QStringLiteral("false"), wait, error);
            }))
        return;
    // The tester's command tends its programs once in a while; this test does it on each turn.
    if (!step(QStringLiteral("the tester's program starts it anew, pointed at the deployment"),
            [&](QString *error) {
                // Collects the names from all passes of the wait, so a start made by any one of
                // them is seen, even when the passes before it gave none.
                QStringList restarted;
                const bool anew = QTest::qWaitFor(
                    [&] {
                        const e2e::TesterRun::Pass pass = m_tester.tend();
                        restarted << pass.restarted;
                        *error = pass.failed;
                        // Stops at the first start or the first failure, whichever comes first, so
                        // a failure is reported at once instead of at the end of the wait.
                        return !restarted.isEmpty() || !error->isEmpty();
                    },
                    wait);
                if (!error->isEmpty())
                    return false;
                // Exactly one start is wanted, that of the second window. A list that also names
                // the first window fails as well, since that one was not reset. After a timeout
                // the message shows an empty pair of quotes.
                if (!anew || restarted != QStringList { second().name() }) {
                    *error = QStringLiteral("started anew: \"%1\"").arg(restarted.join(u' '));
                    return false;
                }
                const QString line = QStringLiteral("loginScreen/labelAccountRegistration");
                if (!(second().waitFor(QStringLiteral("loginScreen"), QStringLiteral("visible"),
                          QStringLiteral("true"), wait, error)
                        && second().waitFor(
                            line, QStringLiteral("visible"), QStringLiteral("true"), wait, error)))
                    return false;
                // It holds the file's registration token now: not taken for a reset again.
                if (second()
                        .read(QStringLiteral("@environmentMgr"), QStringLiteral("networkToken"),
                            error)
                        .isEmpty()) {
                    // An empty token that was read without trouble has no error of its own, so one
                    // is given here.
                    if (error->isEmpty())
                        *error = QStringLiteral("no registration token after the start");
                    return false;
                }
                // One more pass, now that the token is there. Its list replaces the collected one,
                // so the start already accepted above does not count and any name in it is a
                // second start.
                const e2e::TesterRun::Pass pass = m_tester.tend();
                restarted = pass.restarted;
                *error = pass.failed;
                if (!restarted.isEmpty())
                    *error = QStringLiteral("started anew again: ") + restarted.join(u' ');
                return restarted.isEmpty() && error->isEmpty();
            }))
        return;
    step(QStringLiteral("second window: Register, a new account, its main view"),
        [&](QString *error) {
            // The main view is waited for under the same name that was registered, so another
            // account's view does not end the step.
            return second().startRegistration(user, password, error)
                && second().waitForMainView(user, error);
        });
}

// Makes an application with a GUI, which initTestCase needs to ask for the primary screen.
QTEST_MAIN(tst_TesterRun)
#include "tst_TesterRun.moc"
