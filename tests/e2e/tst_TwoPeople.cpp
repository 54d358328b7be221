// The two-person driver's start, its shared steps and the stages of messages, rooms and signing
// out. The other stages live in TwoPeople*.cpp beside it.

#include "E2eCall.h"
#include "TwoPeople.h"
#include "VideoWords.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTest>

#include <algorithm>

using e2e::texts;

// Runs body as a named step through m_run.step and turns a failure into m_failed, which is never
// cleared here. The result is handed back so that callers can chain steps with &&: the first one
// that fails keeps the later ones, which build on it, from running.
bool tst_TwoPeople::step(const QString &name, const std::function<bool(QString *)> &body)
{
    const bool done = m_run.step(QStringLiteral(TOVRA_E2E_FAILURE_DIR), name, body);
    m_failed = m_failed || !done;
    return done;
}

// Asked by the stages before they touch a() or b(). It holds while nothing has failed so far and
// the run has both programs; otherwise the stage skips, so that one failure is not followed by
// others that merely result from it.
bool tst_TwoPeople::goOn()
{
    return !m_failed && m_run.clientCount() == 2;
}

void tst_TwoPeople::initTestCase()
{
    // Started before anything else, so that the time reported at the end includes the deployment's
    // start and the registrations.
    m_clock.start();
    // The programs' sound goes through ALSA's null device (each home's .asoundrc), and identity
    // videos play at their own pace (see kQuietSound).
    const QByteArray ranks = qgetenv("GST_PLUGIN_FEATURE_RANK");
    // Set in this process before m_run.start. Ranks the caller already has stay in front and ours
    // follow after a comma; without any, ours stand alone, with no leading comma.
    qputenv("GST_PLUGIN_FEATURE_RANK",
        ranks.isEmpty() ? QByteArray(e2e::videowords::kQuietSound)
                        : ranks + ',' + e2e::videowords::kQuietSound);
    QVERIFY(m_pictureDir.isValid());
    // An empty path is how a picture that could not be written shows, so it ends the start here,
    // before any program runs.
    m_picture = e2e::videowords::writeCameraPicture(m_pictureDir.path());
    QVERIFY(!m_picture.isEmpty());
    // Both homes are filled before m_run.start, so that the sound file is in place when the
    // programs come up. QVERIFY leaves initTestCase at the first home that cannot be written.
    for (const char *name : { "client1", "client2" }) {
        const QString home = e2e::Client::homeFolder(m_run.folder(), QLatin1String(name));
        QFile rc(QDir(home).filePath(QStringLiteral(".asoundrc")));
        // The order counts: open does not make missing folders, so mkpath goes first; it also
        // succeeds when the folder is already there. The file is closed, and so flushed, as rc
        // goes out of scope at the end of the turn.
        QVERIFY(QDir().mkpath(home) && rc.open(QIODevice::WriteOnly)
            && rc.write("pcm.!default { type null }\n") > 0);
    }
    // A network whose users search its directory (the contact picker finds B) and make rooms, and
    // where verifying a contact is offered but not asked before a conversation with him.
    m_run.deployment().setUserSettings({ { QStringLiteral("roomsEnabled"), true },
        { QStringLiteral("canCreateRoom"), true }, { QStringLiteral("useDirectorySearch"), true },
        { QStringLiteral("requireTransitiveTrust"), true },
        { QStringLiteral("verificationMode"), 1 } });
    // callAndSummary: the programs' synthetic cameras, microphones and speakers; calls allowed.
    {
        // Registered before m_run.start, like the settings, as the two programs are first started
        // there.
        m_run.addClientEnvironment(&tst_TwoPeople::callDevices);
        // Begins with the settings just given and adds one key, so that the room, directory and
        // verification values stay in the object that is set again.
        QJsonObject settings = m_run.deployment().userSettings();
        settings.insert(QStringLiteral("CALLING"), callingAllowed());
        m_run.deployment().setUserSettings(settings);
    }
    // Both accounts are new: made on the registration screen in this run, in lower case as the
    // program shows them.
    m_userA = QStringLiteral("annalumo");
    m_userB = QStringLiteral("benlumo");
    m_passwordA = QStringLiteral("Quiet harbour lights 47");
    m_passwordB = QStringLiteral("Brisk mountain trail 58");
    // Sets m_failed afresh from the whole chain: it ends up false only if all four steps pass.
    // Each step needs the one before it, so the chain stops at the first failure.
    m_failed = !(step(QStringLiteral("the deployment and both programs start"),
                     [&](QString *error) {
                         // The 2 programs asked for here are what goOn() later expects of
                         // clientCount().
                         return m_run.start(QStringLiteral(TOVRA_E2E_DEPLOYMENT),
                             QStringLiteral(TOVRA_E2E_PROGRAM), 2, error);
                     })
        // The run that loads the deployment's file offers no registration; the next start does.
        && step(QStringLiteral("both programs were pointed at the deployment on a run before"),
            [&](QString *error) {
                // One program after the other: load the deployment's file, stop, start again. The
                // first failure ends the step, with its reason in error.
                for (e2e::Client *client : { &a(), &b() }) {
                    if (!client->loadBootstrap(m_run.deployment().bootstrapFile(), error))
                        return false;
                    // The next start gets the same m_run.folder(), since what the first run stored
                    // about the deployment has to be found there.
                    client->stop();
                    if (!client->start(QStringLiteral(TOVRA_E2E_PROGRAM), m_run.folder(), error))
                        return false;
                }
                return true;
            })
        && step(QStringLiteral("A registers a new account; B makes his the same way"),
            [&](QString *error) {
                // Both registrations are started before either main view is waited for, so that
                // neither account has to wait until the other is complete.
                return b().startRegistration(m_userB, m_passwordB, error)
                    && a().startRegistration(m_userA, m_passwordA, error)
                    && b().waitForMainView(m_userB, error) && a().waitForMainView(m_userA, error);
            })
        && step(
            QStringLiteral("B signs out and signs in to the account he made"), [&](QString *error) {
                // Shows that the new account also works from the sign-in screen. B ends signed in
                // again, as the stages expect to find him.
                return b().signOut(error) && b().signIn(m_userB, m_passwordB, error);
            }));
}

// Qt Test calls this after each test function. It picks up failures that did not pass through
// step(), such as a QVERIFY in a stage, so that goOn() sees them too.
void tst_TwoPeople::cleanup()
{
    m_failed = m_failed || QTest::currentTestFailed();
}

void tst_TwoPeople::cleanupTestCase()
{
    // The programs are stopped before the clock is read, so their closing counts in the time. The
    // division drops the rest: 125900 ms is reported as 125 s.
    m_run.stop();
    qInfo("the two-person run took %lld s", static_cast<long long>(m_clock.elapsed() / 1000));
}

// Makes sure that m_convo holds the id of a one-to-one that A's list shows, and creates the
// conversation only if it does not. Stages can therefore call it whether or not an earlier one has
// made it. On success m_convo is set; error has to be empty on entry.
bool tst_TwoPeople::ensureOneToOne(QString *error)
{
    const QString convos = QStringLiteral("@oneToOneModel");
    // Reads the ids in a client's one-to-one list. A failed read also comes out as "not listed",
    // with the reason in error, which is why the caller looks at error afterwards.
    const auto lists = [&](e2e::Client &client) {
        return texts(client.rows(convos, QStringLiteral("vgroupID"), error)).contains(m_convo);
    };
    // With no id yet the list is not read at all, and a new conversation is made straight away.
    if (!m_convo.isEmpty() && lists(a()))
        return true;
    // Tells a failed read from a list that lacks the conversation. Without this a reading error
    // would lead to a second attempt at creating it. Text left in error by an earlier call would
    // end the function here as well.
    if (!error->isEmpty())
        return false;
    // New Conversation from her one-to-one list: B's user name typed finds him in the directory.
    return e2e::call::newOneToOne(a(), m_userB, &m_convo, error);
}

// Goes further than ensureOneToOne: B has to list the conversation too. If he does not, A opens it
// and sends "Hello", and the function waits until the id turns up in his list.
bool tst_TwoPeople::ensureBothInOneToOne(QString *error)
{
    if (!ensureOneToOne(error))
        return false;
    const auto bLists = [&] {
        return texts(b().rows(QStringLiteral("@oneToOneModel"), QStringLiteral("vgroupID"), error))
            .contains(m_convo);
    };
    // The check of error comes before A writes: if reading B's list failed, his list is unknown
    // rather than lacking the conversation, and no message is sent for that.
    if (!bLists()
        && !(error->isEmpty() && a().openConvo(m_convo, error)
            && a().sendText(QStringLiteral("Hello"), error)
            && b().waitForRows(
                QStringLiteral("@oneToOneModel"), QStringLiteral("vgroupID"),
                [&](const QJsonArray &ids) { return texts(ids).contains(m_convo); },
                waitMs(e2e::kSessionMs), error)))
        return false;
    return error->isEmpty();
}

// Brings the client's window to the front and returns once it reports itself active.
// requestActivate merely asks the window system, so the property has to be waited for. An
// undefined result from the call is taken as failure.
bool tst_TwoPeople::activate(e2e::Client &client, QString *error)
{
    // A click into the open conversation's entry first, as a user brings the window to the front.
    return client.click(e2e::kInput, error)
        && !client.call(QStringLiteral("window"), QStringLiteral("requestActivate"), {}, error)
                .isUndefined()
        && client.waitFor(QStringLiteral("window"), QStringLiteral("active"),
            QStringLiteral("true"), waitMs(e2e::kStepMs), error);
}

// Waits for a row with this text in the given direction and returns its id, or an empty string
// with error set. With sent true it takes the client's own message once it is marked sent; with
// sent false, a received one.
QString tst_TwoPeople::rowOf(e2e::Client &client, const QString &text, bool sent, QString *error)
{
    // Rows read whole on every turn (newest first), so that an id and its text come together.
    const QString id = QStringLiteral("msgId");
    const QString plain = QStringLiteral("plainMessageText");
    const QString done = QStringLiteral("sentMsg");
    const QString received = QStringLiteral("msgInbox");
    const QJsonObject row = client.waitForRow(
        e2e::kMessages, { id, plain, done, received },
        [&](const QJsonObject &r) {
            // An own message still on its way matches neither case, so its id is not handed out
            // before sending is done. The direction is tested too, so that the same words from the
            // other person are not taken for it.
            return r.value(plain).toString() == text
                && (sent ? r.value(done).toBool() && !r.value(received).toBool()
                         : r.value(received).toBool());
        },
        waitMs(e2e::kSessionMs), error);
    // Replaces whatever the wait wrote with a text naming the client, the message and the
    // direction, for example that no "Hello" was received.
    if (row.isEmpty())
        *error = client.name()
            + (sent ? QStringLiteral(": \"%1\" was not sent")
                    : QStringLiteral(": no \"%1\" received"))
                  .arg(text);
    return row.value(id).toString();
}

// Switches automatic unlocking on through A's menu and drawer, and notes the outcome in
// m_autoUnlock. It must not run a second time once the setting is on, because it waits for the
// option to be unchecked first; reopened() therefore asks m_autoUnlock before calling it.
bool tst_TwoPeople::autoUnlockOn(QString *error)
{
    const int wait = waitMs(e2e::kStepMs);
    const QString drawer = QStringLiteral("messageSettingsView");
    const QString option = drawer + QStringLiteral("/optionAutoUnlockMsgs");
    // The drawer is awaited visible and then no longer opening before the option is clicked. The
    // option must be off first, since a click on a checked one would switch it off. The setting
    // itself is then checked, not just the box, and the drawer is closed so that it does not cover
    // the next steps.
    m_autoUnlock = a().click(QStringLiteral("userProfile/menuArrow"), error)
        && a().waitFor(QStringLiteral("userPopup"), QStringLiteral("visible"),
            QStringLiteral("true"), wait, error)
        && a().click(QStringLiteral("userPopup/mainlabel[text=Message Settings]"), error)
        && a().waitFor(drawer, QStringLiteral("visible"), QStringLiteral("true"), wait, error)
        && a().waitFor(drawer, QStringLiteral("opening"), QStringLiteral("false"), wait, error)
        && a().waitFor(option, QStringLiteral("checked"), QStringLiteral("false"), wait, error)
        && a().click(option, error)
        && a().waitFor(QStringLiteral("@tovraSettings"), QStringLiteral("isAutoUnlockMessages"),
            QStringLiteral("true"), wait, error)
        && a().click(drawer + QStringLiteral("/closeDrawerArea"), error)
        && a().waitFor(drawer, QStringLiteral("visible"), QStringLiteral("false"), wait, error);
    return m_autoUnlock;
}

// Stops and starts both programs on the folder they had, then signs both in. What is found
// afterwards was stored on disk or comes from the server, not from the old processes' memory.
bool tst_TwoPeople::reopenBoth(QString *error)
{
    for (e2e::Client *client : { &a(), &b() }) {
        // Stopped before the new start, so that two processes of one client do not share its
        // folder.
        client->stop();
        if (!client->start(QStringLiteral(TOVRA_E2E_PROGRAM), m_run.folder(), error))
            return false;
    }
    // Both sign-ins are under way before either main view is waited for, as with the
    // registrations.
    return a().startSignIn(m_userA, m_passwordA, error)
        && b().startSignIn(m_userB, m_passwordB, error) && a().waitForMainView(m_userA, error)
        && b().waitForMainView(m_userB, error);
}

namespace {

// The message's row in the open conversation, and a part of it by its id in the row's file.
QString messageRow(const QString &msgId, const QString &part = QString())
{
    const QString row = QStringLiteral("messages/*[@msgId=%1]").arg(msgId);
    return part.isEmpty() ? row : row + QStringLiteral("/#") + part;
}

// Runs the event loop until the role of the message in the open conversation holds value. The
// row is found by its text and direction, read whole on every turn: an id read earlier may be
// gone (a sent message takes the server's id) and rows move as others arrive.
bool waitForMessage(e2e::Client &client, const QString &text, bool inbox, const QString &role,
    const QJsonValue &value, int timeoutMs, QString *error)
{
    const QString plain = QStringLiteral("plainMessageText");
    const QString received = QStringLiteral("msgInbox");
    // Keeps the last value the role had in a matching row, for the error text. It stays undefined
    // if no row with this text and direction was met.
    QJsonValue seen = QJsonValue::Undefined;
    const QJsonObject row = client.waitForRow(
        e2e::kMessages, { plain, received, role },
        [&](const QJsonObject &r) {
            // Rows with another text or direction are passed over, so seen is not overwritten by
            // some other message's value.
            if (r.value(plain).toString() != text || r.value(received).toBool() != inbox)
                return false;
            seen = r.value(role);
            // JSON values are equal only if their types match too: a role holding the number 1
            // does not count as true.
            return seen == value;
        },
        timeoutMs, error);
    // An error from the wait itself is kept; the text about the wrong value is written only if
    // there is none. One arg() call fills all four places, so a percent sign and digit inside a
    // message are not taken for a placeholder.
    if (row.isEmpty() && error->isEmpty())
        *error = client.name()
            + QStringLiteral(": %1 of \"%2\" is %3, not %4")
                  .arg(role, text, seen.toVariant().toString(), value.toVariant().toString());
    return !row.isEmpty();
}

// Runs the event loop until the open conversation lists no row reading text.
bool waitUntilGone(e2e::Client &client, const QString &text, int timeoutMs, QString *error)
{
    // Counts rows of either direction. An empty list passes at once, so the result means something
    // only if the text was there before.
    return client.waitForRows(
        e2e::kMessages, QStringLiteral("plainMessageText"),
        [&](const QJsonArray &rows) { return !texts(rows).contains(text); }, timeoutMs, error);
}

// True when the open conversation lists no control row: the star and the recall before are
// actions on messages, not events of a one-to-one, and must not come back as rows when the
// program reads them from its store.
bool noControlRows(e2e::Client &client, QString *error)
{
    // Reads the type of each listed row; type 1 is what counts as a control row here.
    const QJsonArray types = client.rows(e2e::kMessages, QStringLiteral("msgType"), error);
    // A list that could not be read must not pass as one without control rows.
    if (!error->isEmpty())
        return false;
    // Otherwise the error lists the texts of all rows, which shows where among the messages the
    // control row stands.
    if (!types.contains(QJsonValue(1)))
        return true;
    *error = client.name()
        + QStringLiteral(": a control row is listed: %1")
              .arg(texts(client.rows(e2e::kMessages, QStringLiteral("plainMessageText"), error))
                       .join(QStringLiteral(" | ")));
    return false;
}

} // namespace

// The main stage of messages, one chain in which each step uses what the earlier ones left, such
// as the row ids in mineA and replyB. For later stages it leaves m_convo, m_history, m_autoUnlock,
// the texts in m_written and an unsent draft in A's entry.
void tst_TwoPeople::oneToOne()
{
    if (!goOn())
        QSKIP("a stage before failed");
    const int wait = waitMs(e2e::kStepMs);
    const int session = waitMs(e2e::kSessionMs);
    const QString text
        = QStringLiteral("Hi @%1 the plans are at https://example.org/plans").arg(m_userB);
    const QString reply = QStringLiteral("Read them, all good");
    const QString draft = QStringLiteral("and one more thing about");
    QString mineA, mineB, replyA, replyB;
    (void)(step(QStringLiteral("A switches automatic unlocking on in her message settings"),
               [&](QString *error) { return autoUnlockOn(error); })
        && step(QStringLiteral("A starts the one-to-one with B from her contact picker"),
            [&](QString *error) { return ensureOneToOne(error); })
        && step(QStringLiteral("A mentions B from the popup and sends a web link"),
            [&](QString *error) {
                // The message is typed in two parts around the popup. "Hi @be" opens it, picking B
                // turns the entry into "Hi @benlumo " with a space at its end, and rest is what
                // follows those 12 characters, starting with "the plans".
                const QString typed = QStringLiteral("Hi @") + m_userB.left(2);
                const QString picked = QStringLiteral("Hi @%1 ").arg(m_userB);
                const QString rest = text.mid(picked.size());
                // Noted for signOutLeavesNothing(), which searches A's disk for the texts in
                // m_written. New texts typed by A or B in a stage belong there too.
                m_written << text;
                // The popup has to be open and list B before his row is clicked. The entry's whole
                // text is compared after the pick and after the rest, so a lost or doubled
                // character shows before Return. An entry that is empty again shows that the
                // message was taken.
                if (!(a().click(e2e::kInput, error) && a().type(typed, error)
                        && a().waitFor(e2e::kPopup, QStringLiteral("popupOpen"),
                            QStringLiteral("true"), wait, error)
                        && a().waitForRows(
                            e2e::kPopup, QStringLiteral("userName"),
                            [&](const QJsonArray &rows) { return texts(rows).contains(m_userB); },
                            wait, error)
                        && a().click(QStringLiteral("atMentionPopup/rowMouseArea[@userName=%1]")
                                         .arg(m_userB),
                            error)
                        && a().waitFor(e2e::kInput, QStringLiteral("text"), picked, wait, error)
                        && a().type(rest, error)
                        && a().waitFor(e2e::kInput, QStringLiteral("text"), text, wait, error)
                        && a().key(QStringLiteral("Return"), error)
                        && a().waitFor(
                            e2e::kInput, QStringLiteral("text"), QString(), wait, error)))
                    return false;
                // Waits until the message is marked sent. Only then does it become the history
                // that reopened() looks for at both programs.
                mineA = rowOf(a(), text, true, error);
                m_history = mineA.isEmpty() ? QString() : text;
                return !mineA.isEmpty();
            })
        && step(QStringLiteral("B's list shows it; he unlocks and reads it"),
            [&](QString *error) {
                // Without a window manager only one window takes the front: A's. B reads by opening
                // the cover, which counts wherever his window stands.
                if (!b().openConvo(m_convo, error))
                    return false;
                mineB = rowOf(b(), text, false, error);
                if (mineB.isEmpty())
                    return false;
                // Besides the list's row, the message itself is read by its id, to check that it
                // too is marked as received.
                const QJsonObject stored = b().message(mineB, error);
                if (!stored.value(QStringLiteral("inbox")).toBool()) {
                    // Written only if the read gave no error of its own, so that the real cause is
                    // not covered.
                    if (error->isEmpty())
                        *error = QStringLiteral("B's copy is not one he received");
                    return false;
                }
                // Reported in the log only: the step does not depend on this value.
                qInfo("B's copy: mentionsMe %s",
                    stored.value(QStringLiteral("mentionsMe")).toBool() ? "true" : "false");
                // Locked until he opens the cover, unless his settings unlock it.
                const QString cover = messageRow(mineB, QStringLiteral("bubbleLock"));
                // The cover is clicked only if it is showing. A failed read gives something other
                // than "true" and skips the click; the check of error just below catches that
                // case.
                if (b().read(cover, QStringLiteral("visible"), error) == QLatin1String("true")
                    && !b().click(cover, error))
                    return false;
                // Reading is proved in three stages: the cover is gone, the bubble shows the full
                // text, and the row's isReadMsg turns true.
                return error->isEmpty()
                    && b().waitFor(
                        cover, QStringLiteral("visible"), QStringLiteral("false"), wait, error)
                    && b().waitFor(messageRow(mineB, QStringLiteral("idNormalMsgtxt")),
                        QStringLiteral("text"), text, wait, error)
                    && waitForMessage(
                        b(), text, true, QStringLiteral("isReadMsg"), true, session, error);
            })
        && step(QStringLiteral("B replies; A, in front of the one-to-one, reads the reply"),
            [&](QString *error) {
                m_written << reply;
                // A clicks no cover here, unlike B before: automatic unlocking is on since the
                // first step, and her window is brought to the front so that the reply counts as
                // read.
                if (!(b().sendText(reply, error) && activate(a(), error)))
                    return false;
                replyB = rowOf(b(), reply, true, error);
                // Looked for at A only once B's copy is marked sent, so an error tells whether the
                // reply got stuck at his side or hers.
                replyA = replyB.isEmpty() ? QString() : rowOf(a(), reply, false, error);
                return !replyA.isEmpty()
                    && waitForMessage(
                        a(), reply, true, QStringLiteral("isReadMsg"), true, session, error);
            })
        && step(QStringLiteral("each sees the own message sent and the other's read"),
            [&](QString *error) {
                // The mark's item is found by the id the row has once sent.
                const auto sentMark = [&](e2e::Client &client, const QString &own, QString *id) {
                    // Waits for the state first and reads the id afterwards, since the id may
                    // change as the message is sent. The new id goes back through the pointer.
                    if (!waitForMessage(
                            client, own, false, QStringLiteral("sentMsg"), true, wait, error))
                        return false;
                    *id = rowOf(client, own, true, error);
                    return !id->isEmpty()
                        && client.waitFor(messageRow(*id, QStringLiteral("idCheckIcon")),
                            QStringLiteral("visible"), QStringLiteral("true"), wait, error);
                };
                // Renews mineA and replyB as it goes; the recall step finds its row by replyB.
                return sentMark(a(), text, &mineA) && sentMark(b(), reply, &replyB)
                    && waitForMessage(
                        a(), reply, true, QStringLiteral("isReadMsg"), true, wait, error)
                    && waitForMessage(
                        b(), text, true, QStringLiteral("isReadMsg"), true, wait, error);
            })
        && step(QStringLiteral("A stars the reply"),
            [&](QString *error) {
                // The star must be off first, or the later true would not prove that the click set
                // it. Waiting for processing to end lets the starring finish before the next step
                // recalls the same message.
                return waitForMessage(
                           a(), reply, true, QStringLiteral("isStarred"), false, wait, error)
                    && a().click(messageRow(replyA, QStringLiteral("starControl")), error)
                    && waitForMessage(
                        a(), reply, true, QStringLiteral("isStarred"), true, session, error)
                    && waitForMessage(
                        a(), reply, true, QStringLiteral("processing"), false, session, error);
            })
        && step(QStringLiteral("B recalls his reply: it leaves A's list, hers stays"),
            [&](QString *error) {
                // The ampersand marks the menu entry's shortcut letter and is part of its text, so
                // the path has to contain it.
                const QString recall
                    = messageRow(replyB) + QStringLiteral("/*[text=&Recall Message]");
                // The entry's triggered signal is emitted instead of a mouse click, and the
                // question that follows is answered with its first button. The reply must then
                // vanish from both lists, while A's own message must still be there, so the recall
                // took no more than its target.
                return b().waitFor(
                           recall, QStringLiteral("visible"), QStringLiteral("true"), wait, error)
                    && b().emitOn(recall, QStringLiteral("triggered"), {}, error)
                    && b().waitFor(QStringLiteral("messageBox"), QStringLiteral("visible"),
                        QStringLiteral("true"), wait, error)
                    && b().click(QStringLiteral("messageBox/button0"), error) // "Yes"
                    && waitUntilGone(a(), reply, session, error)
                    && waitUntilGone(b(), reply, session, error)
                    && !rowOf(a(), text, true, error).isEmpty();
            })
        && step(QStringLiteral("A leaves a draft in her entry, unsent"), [&](QString *error) {
               // The draft is noted although it is never sent: it must not be found on A's disk
               // either.
               m_written << draft;
               // Checked in two places, the entry's text and the draft the program itself returns.
               // reopened() later expects both to be empty.
               return a().click(e2e::kInput, error) && a().type(draft, error)
                   && a().waitFor(e2e::kInput, QStringLiteral("text"), draft, wait, error)
                   && a().call(e2e::kActivator, QStringLiteral("getDraftMessage"), {}, error)
                          .toString()
                   == draft;
           }));
}

// Checks what outlives a restart: the history and A's setting do, the draft does not. It works
// after oneToOne() or alone; the first step makes whatever is missing.
void tst_TwoPeople::reopened()
{
    if (!goOn())
        QSKIP("a stage before failed");
    const int wait = waitMs(e2e::kStepMs);
    // Alone, this stage makes the history and the setting it checks.
    if (!step(QStringLiteral("the one-to-one has A's message; her setting is changed"),
            [&](QString *error) {
                if (!ensureOneToOne(error))
                    return false;
                // Empty when oneToOne() has not run. A then sends a message of her own to be
                // looked for after the restart.
                if (m_history.isEmpty()) {
                    const QString text = QStringLiteral("Kept across a restart");
                    m_written << text;
                    if (!(a().openConvo(m_convo, error) && a().sendText(text, error)))
                        return false;
                    m_history = text;
                }
                // Skips the drawer if the setting was already switched on in this run, as
                // autoUnlockOn() would wait in vain for an unchecked option.
                return m_autoUnlock || autoUnlockOn(error);
            }))
        return;
    (void)(step(QStringLiteral("both programs close and open again on their folders; both sign in"),
               [&](QString *error) { return reopenBoth(error); })
        && step(QStringLiteral("the history is there at both"),
            [&](QString *error) {
                // The same message is looked for as sent at A and as received at B. The control
                // rows are checked after that, when both lists are known to be filled: an empty
                // list would pass too easily.
                return a().openConvo(m_convo, error)
                    && !rowOf(a(), m_history, true, error).isEmpty()
                    && b().openConvo(m_convo, error)
                    && !rowOf(b(), m_history, false, error).isEmpty() && noControlRows(a(), error)
                    && noControlRows(b(), error);
            })
        && step(QStringLiteral("A's message setting is still on, in her drawer too"),
            [&](QString *error) {
                const QString drawer = QStringLiteral("messageSettingsView");
                // Reads the setting first in the program's settings and then as the option's tick,
                // without clicking the option. The drawer is closed again at the end.
                return a().waitFor(QStringLiteral("@tovraSettings"),
                           QStringLiteral("isAutoUnlockMessages"), QStringLiteral("true"), wait,
                           error)
                    && a().click(QStringLiteral("userProfile/menuArrow"), error)
                    && a().waitFor(QStringLiteral("userPopup"), QStringLiteral("visible"),
                        QStringLiteral("true"), wait, error)
                    && a().click(
                        QStringLiteral("userPopup/mainlabel[text=Message Settings]"), error)
                    && a().waitFor(
                        drawer, QStringLiteral("opening"), QStringLiteral("false"), wait, error)
                    && a().waitFor(drawer + QStringLiteral("/optionAutoUnlockMsgs"),
                        QStringLiteral("checked"), QStringLiteral("true"), wait, error)
                    && a().click(drawer + QStringLiteral("/closeDrawerArea"), error)
                    && a().waitFor(
                        drawer, QStringLiteral("visible"), QStringLiteral("false"), wait, error);
            })
        // Drafts are held in memory only: none is written to disk, so none comes back.
        && step(QStringLiteral("the draft went with the program"), [&](QString *error) {
               // The one-to-one was opened again in the history step, so this is the entry the
               // draft had been typed into. The final check of error is needed because a failed
               // call also gives an empty string.
               return a().waitFor(e2e::kInput, QStringLiteral("text"), QString(), wait, error)
                   && a().call(e2e::kActivator, QStringLiteral("getDraftMessage"), {}, error)
                          .toString()
                          .isEmpty()
                   && error->isEmpty();
           }));
}

// Makes a room, gives it an expiry of one minute, sends a message and watches it vanish at both.
// Each step returns on failure, as the next has nothing to work on without it.
void tst_TwoPeople::roomExpires()
{
    if (!goOn())
        QSKIP("a stage before failed");
    const int wait = waitMs(e2e::kStepMs);
    const int session = waitMs(e2e::kSessionMs);
    const QString rooms = QStringLiteral("@secureRoomModel");
    const QString name = QStringLiteral("Short lived");
    const QString text = QStringLiteral("This one lasts a minute");
    const QString drawer = QStringLiteral("createRoom");
    QString room;
    // Goes by the room's name, because its id is not known before A's list shows it.
    const auto roomAt = [&](e2e::Client &client, QString *error) {
        return client.waitForRows(
            rooms, QStringLiteral("convoName"),
            [&](const QJsonArray &names) { return texts(names).contains(name); }, session, error);
    };
    if (!step(QStringLiteral("A makes a room with B from her room list"), [&](QString *error) {
            const QString found = drawer + QStringLiteral("/#directoryListView");
            const QString create = drawer + QStringLiteral("/#continueButtonMouseArea");
            if (!(a().click(QStringLiteral("roomList/plusMouseArea"), error)
                    && a().drawerOpen(drawer, error)
                    && a().typeInto(drawer + QStringLiteral("/#roomNameLineEdit"), name, error)
                    && a().typeInto(drawer + QStringLiteral("/#filterQuery"), m_userB, error)
                    && a().waitForRows(
                        found, QStringLiteral("userName"),
                        [&](const QJsonArray &names) {
                            // Asks for exactly one hit, not just for B among others: the directory
                            // list has then settled on the typed filter before his row is clicked.
                            return texts(names) == QStringList { m_userB };
                        },
                        session, error)
                    && a().click(found + QStringLiteral("/*[userName=%1]").arg(m_userB), error)
                    && a().waitFor(
                        create, QStringLiteral("enabled"), QStringLiteral("true"), wait, error)
                    && a().click(create, error)
                    && a().waitFor(
                        drawer, QStringLiteral("visible"), QStringLiteral("false"), session, error)
                    && roomAt(a(), error)))
                return false;
            // The room's id stands at the same position in its column as the name in the other. If
            // the name is missing, indexOf gives -1 and value() an empty string, which the next
            // check refuses.
            const QStringList names = texts(a().rows(rooms, QStringLiteral("convoName"), error));
            room = texts(a().rows(rooms, QStringLiteral("vgroupID"), error))
                       .value(names.indexOf(name));
            // Both programs know the room by the same id, so the one read at A also opens it at B,
            // once his list shows the room.
            return !room.isEmpty() && a().openConvo(room, error) && roomAt(b(), error)
                && b().openConvo(room, error);
        }))
        return;
    if (!step(QStringLiteral("A sets a custom expiry of one minute from the header; both have it"),
            [&](QString *error) {
                const QString menu = QStringLiteral("toolsRow/ttlButton/ttlPopUp");
                const QString dialog = QStringLiteral("customTimeSelectionBox");
                const QString field = dialog + QStringLiteral("/inputTime");
                // The unit is set to minutes before the number. Ctrl+A selects what the field
                // holds, so that "1" replaces it instead of joining it: 5 would otherwise become
                // 51 or 15. The minute shows as 60 seconds in convoTTL, and both programs must
                // have it before a message is sent.
                return a().click(QStringLiteral("toolsRow/ttlButton"), error)
                    && a().waitFor(
                        menu, QStringLiteral("visible"), QStringLiteral("true"), wait, error)
                    && a().click(menu + QStringLiteral("/linetxt[text=Custom]"), error)
                    && a().waitFor(
                        dialog, QStringLiteral("visible"), QStringLiteral("true"), wait, error)
                    && a().click(dialog + QStringLiteral("/selectorMinutes"), error)
                    && a().waitFor(dialog + QStringLiteral("/selectorMinutes"),
                        QStringLiteral("selected"), QStringLiteral("true"), wait, error)
                    && a().click(field, error) && a().key(QStringLiteral("Ctrl+A"), error)
                    && a().type(QStringLiteral("1"), error)
                    && a().waitFor(field, QStringLiteral("text"), QStringLiteral("1"), wait, error)
                    && a().click(dialog + QStringLiteral("/btnOK"), error)
                    && a().waitFor(
                        dialog, QStringLiteral("visible"), QStringLiteral("false"), wait, error)
                    && e2e::waitForRowValue(
                        a(), rooms, room, QStringLiteral("convoTTL"), QJsonValue(60), error)
                    && e2e::waitForRowValue(
                        b(), rooms, room, QStringLiteral("convoTTL"), QJsonValue(60), error);
            }))
        return;
    // The programs count the minute on their own clocks, set from the server's at sign-in.
    QElapsedTimer sent;
    if (!step(QStringLiteral("A's message reaches B"), [&](QString *error) {
            m_written << text;
            if (!a().sendText(text, error))
                return false;
            // Started when sendText has returned, and before the wait for B's copy, so that the
            // time the message takes to reach him is included.
            sent.start();
            return !rowOf(b(), text, false, error).isEmpty();
        }))
        return;
    // The result is not needed, as nothing follows in this stage; step() has already noted a
    // failure.
    step(QStringLiteral("the message expires at both after its minute, not before"),
        [&](QString *error) {
            // The minute itself plus the usual session wait for delays. Each of the two waits gets
            // this limit, but the second begins when the first has ended, by which time B's copy
            // is normally due as well.
            const int limit = 60000 + session;
            if (!(waitUntilGone(a(), text, limit, error) && waitUntilGone(b(), text, limit, error)))
                return false;
            // Sent is read after the server stamped it: the minute had less left by then.
            constexpr qint64 kEarliestMs = 45000;
            // Catches a message that vanishes too soon, which the waits alone would accept: gone
            // at both after 20 s fails here, after 61 s it passes.
            if (sent.elapsed() < kEarliestMs) {
                *error = QStringLiteral("gone at both %1 ms after it was sent").arg(sent.elapsed());
                return false;
            }
            return true;
        });
}

namespace {

// Every file under folder whose bytes hold one of the texts, in UTF-8 or UTF-16.
QStringList filesHolding(const QString &folder, const QStringList &needles)
{
    QStringList hits;
    // Hidden files are included, since programs keep settings and caches in them, and all
    // subfolders are searched. A folder that does not exist simply yields no files.
    QDirIterator files(
        folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue; // sockets and the like
        const QByteArray bytes = file.readAll();
        for (const QString &needle : needles) {
            // The UTF-16 form in this machine's byte order, two bytes per unit and no terminator:
            // "Hello" becomes 10 bytes. It finds text written straight from a QString's memory.
            QByteArray wide(reinterpret_cast<const char *>(needle.utf16()), needle.size() * 2);
            // An empty needle would be found in any file, so callers must pass texts that are not
            // empty.
            if (bytes.contains(needle.toUtf8()) || bytes.contains(wide)) {
                hits << QStringLiteral("%1 (\"%2\")").arg(path, needle);
                // One hit per file is enough; the file is listed once, with the first text found
                // in it.
                break;
            }
        }
    }
    return hits;
}

} // namespace

// Signs A out and checks what is left of her session in the runtime folder and on disk, then again
// after her program has ended. It leaves her program stopped, so stages that use it have to come
// before this one.
void tst_TwoPeople::signOutLeavesNothing()
{
    if (!goOn())
        QSKIP("a stage before failed");
    // Alone, this stage writes what it then looks for.
    if (m_written.isEmpty() && !step(QStringLiteral("A writes to B"), [&](QString *error) {
            const QString text = QStringLiteral("Nothing of this stays");
            // Gives the disk search something to look for; without it only the password would be
            // searched.
            m_written << text;
            return ensureOneToOne(error) && a().openConvo(m_convo, error)
                && a().sendText(text, error);
        }))
        return;
    const QDir folder(a().folder());
    if (!step(QStringLiteral("A signs out: the sign-in screen is back"), [&](QString *error) {
            // An empty password field shows two things: the sign-in screen is there again, and the
            // password was not left standing in it.
            return a().signOut(error)
                && a().waitFor(QStringLiteral("loginScreen/inputPassword"), QStringLiteral("text"),
                    QString(), waitMs(e2e::kStepMs), error);
        }))
        return;
    // The sound system's client library makes a folder of its own there once a sound plays (the
    // videos, the call): not the program's, so only what it holds would count.
    const QString runtime = folder.filePath(QStringLiteral("runtime"));
    const QString soundFolder = QDir(runtime).filePath(QStringLiteral("pulse"));
    // Names of all files and folders at any depth under the runtime folder. It is a function
    // because the folder is read twice, after signing out and after the program's end.
    const auto runtimeEntries = [&] {
        QStringList entries;
        QDirIterator files(runtime,
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
            QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QFileInfo entry(files.next());
            // Compares the whole path, so just the folder itself is passed over: a file inside it
            // is still listed by its name.
            if (entry.filePath() != soundFolder)
                entries << entry.fileName();
        }
        return entries;
    };
    // The running program keeps its single-instance lock and socket, nothing of the session.
    step(QStringLiteral("nothing of A's session stays in her runtime folder"), [&](QString *error) {
        QStringList left = runtimeEntries();
        // Takes out the names a running program may have, by prefix or suffix. Whatever remains is
        // reported as left over from the session.
        left.erase(std::remove_if(left.begin(), left.end(),
                       [](const QString &name) {
                           return name.startsWith(QLatin1String("qtsingleapp-"))
                               || name.endsWith(QLatin1String(".lock"));
                       }),
            left.end());
        if (!left.isEmpty())
            *error = QStringLiteral("left: %1").arg(left.join(QStringLiteral(", ")));
        return left.isEmpty();
    });
    // Runs even if the step before failed: the checks from here on do not build on each other, and
    // each gives its own finding.
    step(QStringLiteral("no clear text of their messages, her draft or her password on A's disk"),
        [&](QString *error) {
            // Searched while the program still runs, so that signing out has to have done the
            // work, not the program's end. The needles are the texts noted by the stages that ran,
            // and A's password.
            QStringList hits;
            for (const char *sub : { "home", "config", "data", "cache", "runtime" })
                hits << filesHolding(
                    folder.filePath(QLatin1String(sub)), m_written + QStringList { m_passwordA });
            if (!hits.isEmpty())
                *error = hits.join(QStringLiteral("; "));
            return hits.isEmpty();
        });
    step(QStringLiteral("her program ends: its instance socket and lock go with it"),
        [&](QString *error) {
            a().stop();
            // No names are taken out this time: with the program gone, its lock and socket must
            // have gone as well.
            const QStringList left = runtimeEntries();
            if (!left.isEmpty())
                *error = QStringLiteral("left: %1").arg(left.join(QStringLiteral(", ")));
            return left.isEmpty();
        });
}

// Needs no GUI application in this process, as the windows belong to the programs it drives. Qt
// Test runs the stages in the order in which the class declares them.
QTEST_GUILESS_MAIN(tst_TwoPeople)
