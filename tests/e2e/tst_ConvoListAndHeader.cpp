// The conversation list and the conversation header with three people on the loopback deployment,
// each a program signed in through the sign-in screen: she (A) makes a room with him (B) and a
// third (C), and a one-to-one with him; a room is listed only once its state is synchronised, so
// no window ever shows its row with the syncing badge; he writes three messages into the room while
// she reads the one-to-one, and her row's counter shows them; she finds the room by part of its
// name, reads its title and participants in the header, sets its expiry, burn-on-read and her
// notifications through the header's buttons, their menus and the custom duration dialog,
// finds his message by a search and leaves the room he made and deletes her own through her rows'
// remove buttons and their boxes. A failed step saves every window and log under failures/<test
// function>/<step> in the build folder. With TOVRA_SHOT_DIR set, her window at the end is saved
// there in the light and the dark theme ("convolist-light.png", "-dark.png").

#include "E2eDriver.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QTest>

#include <functional>

namespace {

using e2e::kActivator;
using e2e::kInput;
using e2e::kSessionMs;
using e2e::kStepMs;
using e2e::texts;

// Rooms and one-to-ones are separate models with a vgroupID column in both, so an id can be
// awaited in one and its absence checked in the other.
const QString kRooms = QStringLiteral("@secureRoomModel");
const QString kConvos = QStringLiteral("@oneToOneModel");

// Markup and a placeholder in the name: shown as typed, never as markup nor substituted.
const QString kTitle = QStringLiteral("<b>Q3</b> plans &amp; %1");
// Read back from the header as hdrPurpose, after travelling through createRoomAccepted as its
// fifth argument.
const QString kPurpose = QStringLiteral("Quarter planning");
// Must differ from kTitle: a new room's id is looked up by its title, so two equal titles would
// make the lookup ambiguous.
const QString kHisTitle = QStringLiteral("Weekend trip");
// The counter test expects "3", the length of this list, and the search test expects a single hit
// for "Budget", so that word may stand in one text here only. Adding or rewording a text means
// changing those expectations too.
const QStringList kHisTexts { QStringLiteral("First of three"), QStringLiteral("Second of three"),
    QStringLiteral("<i>Budget</i> & <b>costs</b>") };

// The three box texts below are awaited as the messageText of the box, so a change of wording in
// the program has to be repeated here or the wait runs out.
const QString kLeaveText
    = QStringLiteral("If you leave, you won't see any room content. To return to "
                     "the room, a room moderator will have to add you again.");
// What she gets when she removes her own room, in place of kLeaveText. Its button 1 leads on to
// the box with kDeleteText.
const QString kOnlyModeratorText
    = QStringLiteral("You are currently the only room moderator. Please make someone a room "
                     "moderator before leaving this room.");
// Second box of the deletion; its button 1 carries the deletion out.
const QString kDeleteText = QStringLiteral("This will delete all content and the room will no "
                                           "longer be available to any of the participants.");

} // namespace

// Qt Test runs the private slots in the order they are declared, with initTestCase first and
// cleanupTestCase last. The ids a case finds are kept in the members, and the cases begin with a
// QVERIFY2 on the ids they build on, so a failure early on ends the later ones at once with a
// plain reason.
class tst_ConvoListAndHeader : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    // In this order: each case goes on from the state the one before left.
    void roomAndOneToOneAreCreated();
    void unreadMessagesAreCountedWhileInTheOneToOne();
    void expiryAndBurnOnReadReachTheMembers();
    void notificationsOnlyForMentions();
    void searchFindsHisMessage();
    void leftAndDeletedRoomsAreGone();

private:
    bool step(const QString &name, const std::function<bool(QString *)> &body);
    // The index is the same one nameOf takes: she looks him up as nameOf(1) and drives his program
    // as client(1).
    e2e::Client &a() { return m_run.client(0); }
    e2e::Client &b() { return m_run.client(1); }
    e2e::Client &c() { return m_run.client(2); }
    // The index has to be valid for at(); with three programs that is 0 to 2.
    QString nameOf(int i) { return m_run.deployment().accounts().at(i); }
    // Time limits handed to the driver's waits in this class go through here, so that
    // e2e::scaledMs applies to them; a raw kStepMs or kSessionMs would escape the scaling.
    int waitMs(int ms) const { return e2e::scaledMs(ms); }
    // Runs the event loop until the room is (or is no longer) a row of the client's rooms.
    bool waitUntilListed(e2e::Client &client, const QString &vgroupID, bool listed, QString *error);
    // The remove button of the room's row in the client's list, then each box in turn: it shows
    // text and is answered with the button of that index.
    bool removeThroughRow(e2e::Client &client, const QString &vgroupID,
        const QList<QPair<QString, int>> &boxes, QString *error);
    // Drags the list until the item lies whole inside its visible part, as a user scrolls to it.
    bool scrollTo(
        e2e::Client &client, const QString &flickable, const QString &item, QString *error);
    // The header's button opens its menu; the entry of that label is clicked and the menu closes.
    bool choose(e2e::Client &client, const QString &button, const QString &menu,
        const QString &label, QString *error);
    // The counter of the room's row in her list: its text, shown or not.
    QString counterOf(const QString &vgroupID) const;

    e2e::Run m_run;
    // Ids as findUser gave them: his and the third's come from her program, hers from his program,
    // because the one who makes a room has to name the others. An empty id means that the lookup
    // did not succeed.
    QString m_bId, m_cId, m_aIdAtB;
    // Set by the first case and used by the ones after it until the last deletes the room; empty
    // means it was not made.
    QString m_room; // hers, with him and the third
    QString m_oneToOne; // hers with him
    QString m_hisRoom; // his, with her
};

// The body returns true when the step holds; otherwise it returns false and puts the reason into
// the string it was given. The callers go on to dependent steps only when this returns true.
bool tst_ConvoListAndHeader::step(const QString &name, const std::function<bool(QString *)> &body)
{
    return m_run.step(QStringLiteral(TOVRA_E2E_FAILURE_DIR), name, body);
}

// A membership change has to show in two places: the rooms' list reaches the wanted state, and the
// conversations' list does not hold the id.
bool tst_ConvoListAndHeader::waitUntilListed(
    e2e::Client &client, const QString &vgroupID, bool listed, QString *error)
{
    // Comparing with listed serves both directions: for a room that should be gone, contains gives
    // false, and false == false ends the wait.
    const auto has = [&](const QJsonArray &ids) { return texts(ids).contains(vgroupID) == listed; };
    // A room is never a row of the conversations' list: listed there is always wrong.
    const auto absent = [&](const QJsonArray &ids) { return !texts(ids).contains(vgroupID); };
    // The rooms are awaited first and with the session limit, since the change may have been made
    // in another person's program and has to travel to this one.
    return client.waitForRows(kRooms, QStringLiteral("vgroupID"), has, waitMs(kSessionMs), error)
        && client.waitForRows(kConvos, QStringLiteral("vgroupID"), absent, waitMs(kStepMs), error);
}

// Each pair is the text a box must show and the index of the button that answers it. For her own
// room the pairs are the moderator text with 1, then the delete text with 1.
bool tst_ConvoListAndHeader::removeThroughRow(e2e::Client &client, const QString &vgroupID,
    const QList<QPair<QString, int>> &boxes, QString *error)
{
    const QString box = QStringLiteral("messageBox");
    // The row is addressed by its id rather than its title, so markup in a title plays no part in
    // the selector.
    if (!client.click(QStringLiteral("*[@vgroupID=%1]/removeConvoXMouseArea").arg(vgroupID), error))
        return false;
    // The visible flag alone cannot tell the second box from the first, as it may stay true while
    // one replaces the other. Waiting for the text as well keeps the click from landing on a
    // button of the box before.
    for (const auto &expected : boxes) {
        // A box answered may open the next one in its place.
        if (!(client.waitFor(
                  box, QStringLiteral("visible"), QStringLiteral("true"), waitMs(kStepMs), error)
                && client.waitFor(
                    box, QStringLiteral("messageText"), expected.first, waitMs(kStepMs), error)
                && client.click(box + QStringLiteral("/button%1").arg(expected.second), error)))
            return false;
    }
    // Also catches a box nobody expected: if the last answer opened another one, visible would
    // stay true and this wait would fail.
    return client.waitFor(
        box, QStringLiteral("visible"), QStringLiteral("false"), waitMs(kStepMs), error);
}

// Works by comparing the two geometries and dragging the flickable until they fit. The positions
// of view and item are compared directly, so find must give both in the same coordinates, while
// the mouse positions are counted from the flickable's own corner.
bool tst_ConvoListAndHeader::scrollTo(
    e2e::Client &client, const QString &flickable, const QString &item, QString *error)
{
    const auto edge = [](const QJsonObject &box, const char *key) {
        return box.value(QLatin1String(key)).toDouble();
    };
    // Positions are read afresh before each drag, because the one before moved the item. Ten drags
    // are the limit, so an item that cannot fit, such as one taller than the view, ends in an
    // error instead of an endless loop.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const QJsonObject view = client.find(flickable, error);
        const QJsonObject box = client.find(item, error);
        if (view.isEmpty() || box.isEmpty())
            return false;
        // With a view at y 100 and 200 high, the visible part runs from 100 to 300. An item at 290
        // that is 30 high ends at 320, so it is not whole inside and the content has to move up.
        const double top = edge(view, "y");
        const double bottom = top + edge(view, "height");
        const double itemTop = edge(box, "y");
        const double itemBottom = itemTop + edge(box, "height");
        if (itemTop >= top && itemBottom <= bottom)
            return true;
        // Upwards to bring a lower item in, downwards for a higher one; in steps, as a hand moves.
        const double x = edge(view, "width") / 2;
        // The drag starts and ends 10 inside the edges so that it stays on the flickable. In the
        // example above it goes from 190 to 10; for an item above the view it goes the other way.
        const double from = itemBottom > bottom ? edge(view, "height") - 10 : 10;
        const double to = itemBottom > bottom ? 10 : edge(view, "height") - 10;
        if (!client.mouse(QStringLiteral("press"), flickable, x, from, error))
            return false;
        // From 190 to 10 the moves stop at 154, 118, 82, 46 and 10, so the last one is already
        // where the button is released.
        for (int i = 1; i <= 5; ++i) {
            if (!client.mouse(
                    QStringLiteral("move"), flickable, x, from + (to - from) * i / 5, error))
                return false;
        }
        // A Flickable can glide on after the release. Without waiting for it to rest, the next
        // round would measure positions that are still changing.
        if (!(client.mouse(QStringLiteral("release"), flickable, x, to, error)
                && client.waitFor(flickable, QStringLiteral("moving"), QStringLiteral("false"),
                    waitMs(kStepMs), error)))
            return false;
    }
    *error = client.name() + QStringLiteral(": %1 not scrolled into %2").arg(item, flickable);
    return false;
}

// The order matters: the menu must be visible before its geometry means anything, and the entry
// must be scrolled into view before it can be clicked. Waiting for the menu to close keeps it out
// of the way of whatever the caller clicks next.
bool tst_ConvoListAndHeader::choose(e2e::Client &client, const QString &button, const QString &menu,
    const QString &label, QString *error)
{
    // The entry is picked by its label, so callers pass the text the menu shows, such as "2 Days".
    const QString entry = menu + QStringLiteral("/linetxt[text=%1]").arg(label);
    return client.click(button, error)
        && client.waitFor(
            menu, QStringLiteral("visible"), QStringLiteral("true"), waitMs(kStepMs), error)
        && scrollTo(client, menu + QStringLiteral("/itemColumnFlick"), entry, error)
        && client.click(entry, error)
        && client.waitFor(
            menu, QStringLiteral("visible"), QStringLiteral("false"), waitMs(kStepMs), error);
}

// Gives back a selector and not a number: callers read its visible property, or append
// /indicatorVal to reach the drawn figure.
QString tst_ConvoListAndHeader::counterOf(const QString &vgroupID) const
{
    return QStringLiteral("*[@vgroupID=%1]/counter").arg(vgroupID);
}

void tst_ConvoListAndHeader::initTestCase()
{
    // Three programs, matching a(), b() and c(). Without them the steps below have nobody to
    // drive, so the function ends here.
    if (!m_run.startSignedIn(QStringLiteral(TOVRA_E2E_FAILURE_DIR),
            QStringLiteral(TOVRA_E2E_DEPLOYMENT), QStringLiteral(TOVRA_E2E_PROGRAM), 3))
        return;
    // The result is not looked at here: the first and the last case check the ids they need before
    // using them.
    step(QStringLiteral("she finds him and the third, he finds her"), [&](QString *error) {
        m_bId = a().findUser(nameOf(1), error);
        if (m_bId.isEmpty())
            return false;
        m_cId = a().findUser(nameOf(2), error);
        if (m_cId.isEmpty())
            return false;
        // The search is made in his program, because he is the one who will invite her in the last
        // case.
        m_aIdAtB = b().findUser(nameOf(0), error);
        return !m_aIdAtB.isEmpty();
    });
    // Otherwise each message waits for a click on its cover before it counts as read.
    step(QStringLiteral("she unlocks messages automatically"), [&](QString *error) {
        // An undefined result counts as a failed call. The property is then read back, because the
        // case that opens the room expects its unread count to fall to 0 without a click on any
        // message.
        return !a().call(QStringLiteral("@tovraSettings"), QStringLiteral("setAutoUnlockMessages"),
                       { QStringLiteral("true") }, error)
                    .isUndefined()
            && a().waitFor(QStringLiteral("@tovraSettings"), QStringLiteral("isAutoUnlockMessages"),
                QStringLiteral("true"), waitMs(kStepMs), error);
    });
}

void tst_ConvoListAndHeader::cleanupTestCase()
{
    QString error;
    // The pictures are an extra: if they cannot be taken a warning is printed, but the test's
    // result stays as it is. The checks before the call matter when the start did not succeed or
    // her program has ended.
    if (m_run.clientCount() > 0 && a().isRunning()
        && !a().shots(QStringLiteral("convolist"), &error))
        qWarning("%s", qPrintable(error));
    // Reached whether or not the pictures were taken, so that the run is ended in either case.
    m_run.stop();
}

void tst_ConvoListAndHeader::roomAndOneToOneAreCreated()
{
    QVERIFY2(!m_bId.isEmpty() && !m_cId.isEmpty(), "nobody was found in the step before");
    // A room is listed once its state is synchronised, so its row never shows the syncing badge
    // in the program: every value each window's row takes is noted there, as it changes.
    if (!step(QStringLiteral("she makes the room"), [&](QString *error) {
            // Recording has to begin before the room is made, or the first value of its row would
            // go unnoticed. The room's id is not known yet, so the notes are keyed by vgroupID and
            // sorted out in the next step.
            for (e2e::Client *client : { &a(), &b(), &c() }) {
                if (!client->record(
                        kRooms, QStringLiteral("isStateSynced"), QStringLiteral("vgroupID"), error))
                    return false;
            }
            // Raises the signal directly instead of filling in a form. The arguments go by
            // position: the members' ids joined by a comma come first, the title is fourth and the
            // purpose fifth.
            if (!(a().emitSignal(QStringLiteral("createRoomAccepted"),
                      { m_bId + QLatin1Char(',') + m_cId, QString(), QStringLiteral("0"), kTitle,
                          kPurpose, QStringLiteral("0") },
                      error)
                    && a().waitForRows(
                        kRooms, QStringLiteral("convoName"),
                        [](const QJsonArray &names) { return texts(names).contains(kTitle); },
                        waitMs(kSessionMs), error)))
                return false;
            // The id is found through the row number: if kTitle is the second name, indexOf gives
            // 1 and the second id is taken. Both readings must therefore list the rows in the same
            // order. For a title not found, value(-1) gives an empty string, which the check below
            // turns into a failed step.
            const QStringList names = texts(a().rows(kRooms, QStringLiteral("convoName"), error));
            const QStringList ids = texts(a().rows(kRooms, QStringLiteral("vgroupID"), error));
            m_room = ids.value(names.indexOf(kTitle));
            return !m_room.isEmpty() && error->isEmpty();
        }))
        return;

    step(QStringLiteral("the room reaches him and the third, listed synchronised, no badge"),
        [&](QString *error) {
            // The title is awaited at the other two first, since the notes and the badge are
            // looked up through a row that must exist by then.
            if (!(waitForRowValue(
                      b(), kRooms, m_room, QStringLiteral("convoName"), QJsonValue(kTitle), error)
                    && waitForRowValue(c(), kRooms, m_room, QStringLiteral("convoName"),
                        QJsonValue(kTitle), error)))
                return false;
            const QString badge = QStringLiteral("*[@vgroupID=%1]/syncingBadge").arg(m_room);
            for (e2e::Client *client : { &a(), &b(), &c() }) {
                // The values this room's row went through in this window, oldest first as they
                // were noted; toVariant turns a JSON true into the text "true".
                QStringList seen;
                for (const QJsonValue &note :
                    client->recorded(kRooms, QStringLiteral("isStateSynced"), error)) {
                    if (note.toObject().value(QStringLiteral("key")).toString() == m_room)
                        seen << note.toObject()
                                    .value(QStringLiteral("value"))
                                    .toVariant()
                                    .toString();
                }
                // An empty list could also come from a failed reading, so the error is looked at
                // before the values are judged.
                if (!error->isEmpty())
                    return false;
                // "true" passes, while "false, true" fails, since the row was then listed before
                // it was synchronised. No value at all fails too, or the step would pass without
                // having seen anything.
                if (seen.isEmpty() || seen.contains(QStringLiteral("false"))) {
                    *error = client->name()
                        + QStringLiteral(": the row's synchronised mark went %1")
                              .arg(seen.join(QStringLiteral(", ")));
                    return false;
                }
                // The notes cover the model; this looks at the badge drawn in the row itself.
                const QString shown = client->read(badge, QStringLiteral("visible"), error);
                if (!error->isEmpty())
                    return false;
                // Anything but a plain "false" is a failure, an empty answer included.
                if (shown != QLatin1String("false")) {
                    *error = client->name() + QStringLiteral(": the syncing badge shows");
                    return false;
                }
            }
            return true;
        });

    // Leaves her in the one-to-one, which the next case needs: his messages have to arrive while
    // she is not in the room.
    step(QStringLiteral("she makes a one-to-one with him and is in it"), [&](QString *error) {
        if (!(a().emitSignal(QStringLiteral("create1To1Accepted"),
                  { m_bId, QStringLiteral("0"), QStringLiteral("0") }, error)
                && a().waitFor(kActivator, QStringLiteral("isSecureRoom"), QStringLiteral("false"),
                    waitMs(kSessionMs), error)))
            return false;
        // The open conversation may still be the room for a moment, so its id is accepted only
        // when it differs from m_room and is a row of the one-to-ones. The error is cleared on
        // each try, so that an early failed reading does not outlive a later good one.
        const bool inIt = QTest::qWaitFor(
            [&] {
                error->clear();
                m_oneToOne = a().read(kActivator, QStringLiteral("vgroupID"), error);
                return !m_oneToOne.isEmpty() && m_oneToOne != m_room
                    && texts(a().rows(kConvos, QStringLiteral("vgroupID"), error))
                           .contains(m_oneToOne);
            },
            waitMs(kSessionMs));
        // A reading error says more than this general text, so it is kept if there is one.
        if (!inIt && error->isEmpty())
            *error = QStringLiteral("the one-to-one is not the open conversation");
        return inIt;
    });
}

void tst_ConvoListAndHeader::unreadMessagesAreCountedWhileInTheOneToOne()
{
    QVERIFY2(!m_room.isEmpty() && !m_oneToOne.isEmpty(), "no room from the step before");
    // sendText names no room: the message goes into the conversation he has open, which is why he
    // opens the room first.
    if (!step(QStringLiteral("he writes three messages into the room"), [&](QString *error) {
            if (!b().openConvo(m_room, error))
                return false;
            for (const QString &text : kHisTexts) {
                if (!b().sendText(text, error))
                    return false;
            }
            return true;
        }))
        return;
    // The last wait confirms that she is still in the one-to-one, so the three were counted
    // without her having opened the room.
    step(QStringLiteral("her row of the room counts three"), [&](QString *error) {
        // Read where she reads it: the counter drawn in the room's row.
        return a().waitFor(counterOf(m_room) + QStringLiteral("/indicatorVal"),
                   QStringLiteral("text"), QStringLiteral("3"), waitMs(kSessionMs), error)
            && a().waitFor(counterOf(m_room), QStringLiteral("visible"), QStringLiteral("true"),
                waitMs(kStepMs), error)
            && a().waitFor(
                kActivator, QStringLiteral("vgroupID"), m_oneToOne, waitMs(kStepMs), error);
    });
}

void tst_ConvoListAndHeader::expiryAndBurnOnReadReachTheMembers()
{
    QVERIFY2(!m_room.isEmpty(), "no room from the step before");
    if (!step(QStringLiteral("she finds the room by part of its name and opens it with Return"),
            [&](QString *error) {
                // "plans" is a word from the middle of kTitle. Return is pressed only once the
                // popup lists exactly this room; earlier it could act on a list not yet filtered.
                // Opening the room then has to bring unread to 0, hide the counter and empty the
                // search field.
                const QString entry = QStringLiteral("roomSearchEntry");
                const QString popup = QStringLiteral("browseRoomsPopup/browseConvosList");
                // Messages count as read only in the window she is looking at: hers comes to
                // the front as when she clicks it.
                return !a().call(QStringLiteral("window"), QStringLiteral("requestActivate"), {},
                               error)
                            .isUndefined()
                    && a().waitFor(QStringLiteral("window"), QStringLiteral("active"),
                        QStringLiteral("true"), waitMs(kStepMs), error)
                    && a().click(entry, error) && a().type(QStringLiteral("plans"), error)
                    && a().waitForRows(
                        popup, QStringLiteral("vgroupID"),
                        [&](const QJsonArray &ids) { return texts(ids) == QStringList { m_room }; },
                        waitMs(kStepMs), error)
                    && a().key(QStringLiteral("Return"), error)
                    && a().waitFor(
                        kActivator, QStringLiteral("vgroupID"), m_room, waitMs(kStepMs), error)
                    && a().waitFor(kActivator, QStringLiteral("convoState"),
                        QStringLiteral("synced"), waitMs(kSessionMs), error)
                    && waitForRowValue(
                        a(), kRooms, m_room, QStringLiteral("unread"), QJsonValue(0), error)
                    && a().waitFor(counterOf(m_room), QStringLiteral("visible"),
                        QStringLiteral("false"), waitMs(kStepMs), error)
                    && a().waitFor(
                        entry, QStringLiteral("text"), QString(), waitMs(kStepMs), error);
            }))
        return;
    // The title is compared with the raw string, so "&amp;" and "%1" must stand there unchanged.
    // The three participants are she, he and the third.
    if (!step(QStringLiteral("the header shows the title as typed and three participants"),
            [&](QString *error) {
                return a().waitFor(QStringLiteral("hdrName"), QStringLiteral("text"), kTitle,
                           waitMs(kStepMs), error)
                    && a().waitFor(QStringLiteral("hdrPurpose"), QStringLiteral("text"), kPurpose,
                        waitMs(kStepMs), error)
                    && a().waitFor(QStringLiteral("numParticipants"), QStringLiteral("text"),
                        QStringLiteral("3"), waitMs(kStepMs), error);
            }))
        return;
    // Both refers to the two settings, expiry and burn-on-read, in seconds; they are checked in
    // all three programs, so a change has to reach each member and not just her own window.
    const auto bothAt = [&](int ttl, int bor, QString *error) {
        for (e2e::Client *client : { &a(), &b(), &c() }) {
            if (!waitForRowValue(
                    *client, kRooms, m_room, QStringLiteral("convoTTL"), QJsonValue(ttl), error)
                || !waitForRowValue(
                    *client, kRooms, m_room, QStringLiteral("convoBOR"), QJsonValue(bor), error))
                return false;
        }
        return true;
    };
    // Two days are 2 * 86400 = 172800 seconds, which the button shortens to "2D". Burn-on-read is
    // expected to stay 0, so setting the expiry alone must not switch it on.
    if (!step(QStringLiteral("a custom expiry of two days reaches him"), [&](QString *error) {
            // "Custom", then 2 in days in the duration dialog, and SAVE.
            const QString dialog = QStringLiteral("customTimeSelectionBox");
            // The unit is chosen before the number. Ctrl+A marks what the field holds so that the
            // typed 2 replaces it; a field with 7 could otherwise end up as 72.
            const QString field = dialog + QStringLiteral("/inputTime");
            return choose(a(), QStringLiteral("ttlButton"), QStringLiteral("ttlPopUp"),
                       QStringLiteral("Custom"), error)
                && a().waitFor(dialog, QStringLiteral("visible"), QStringLiteral("true"),
                    waitMs(kStepMs), error)
                && a().click(dialog + QStringLiteral("/selectorDays"), error)
                && a().waitFor(dialog + QStringLiteral("/selectorDays"), QStringLiteral("selected"),
                    QStringLiteral("true"), waitMs(kStepMs), error)
                && a().click(field, error) && a().key(QStringLiteral("Ctrl+A"), error)
                && a().type(QStringLiteral("2"), error)
                && a().waitFor(
                    field, QStringLiteral("text"), QStringLiteral("2"), waitMs(kStepMs), error)
                && a().click(dialog + QStringLiteral("/btnOK"), error)
                && a().waitFor(dialog, QStringLiteral("visible"), QStringLiteral("false"),
                    waitMs(kStepMs), error)
                && bothAt(172800, 0, error)
                && a().waitFor(QStringLiteral("ttlButton/value"), QStringLiteral("text"),
                    QStringLiteral("2D"), waitMs(kStepMs), error);
        }))
        return;
    // Burn-on-read starts at 172800, equal to the expiry, so lowering the expiry to 86400 has to
    // pull it down as well. With a burn-on-read time of a day or less the second half would prove
    // nothing. All members are awaited in between, so the second change starts from a settled
    // state.
    step(QStringLiteral("burn-on-read two days, then expiry one day: both one day"),
        [&](QString *error) {
            // The burn-on-read time never exceeds the expiry: lowered with it.
            return choose(a(), QStringLiteral("borButton"), QStringLiteral("borPopUp"),
                       QStringLiteral("2 Days"), error)
                && bothAt(172800, 172800, error)
                && choose(a(), QStringLiteral("ttlButton"), QStringLiteral("ttlPopUp"),
                    QStringLiteral("1 Day"), error)
                && bothAt(86400, 86400, error)
                && a().waitFor(QStringLiteral("ttlButton/value"), QStringLiteral("text"),
                    QStringLiteral("1D"), waitMs(kStepMs), error)
                && a().waitFor(QStringLiteral("borButton/value"), QStringLiteral("text"),
                    QStringLiteral("1D"), waitMs(kStepMs), error);
        });
}

void tst_ConvoListAndHeader::notificationsOnlyForMentions()
{
    QVERIFY2(!m_room.isEmpty(), "no room from the step before");
    // The header acts on the open conversation, which is the room since she opened it in the case
    // before. The value is first seen as false, so the later true comes from the menu; here true
    // stands for mentions only.
    step(QStringLiteral("notifications only for mentions are stored"), [&](QString *error) {
        return a().waitFor(kActivator, QStringLiteral("convoNotifyMe"), QStringLiteral("false"),
                   waitMs(kStepMs), error)
            && choose(a(), QStringLiteral("notifyMeButton"), QStringLiteral("notifyPopUp"),
                QStringLiteral("Only @me"), error)
            && a().waitFor(kActivator, QStringLiteral("convoNotifyMe"), QStringLiteral("true"),
                waitMs(kStepMs), error)
            && a().waitFor(QStringLiteral("notifyMeButton/value"), QStringLiteral("text"),
                QStringLiteral("Me"), waitMs(kStepMs), error);
    });
}

void tst_ConvoListAndHeader::searchFindsHisMessage()
{
    QVERIFY2(!m_room.isEmpty() && !m_oneToOne.isEmpty(), "no room from the step before");
    // Kept outside the steps: the first one finds the message's id, the second checks that the
    // list was taken to that same message.
    QString hit;
    if (!step(QStringLiteral("a search lists his message with its markup as text"),
            [&](QString *error) {
                // Typed into the header's search field, as she would.
                if (!(a().click(QStringLiteral("mouseAreaMg"), error)
                        && a().waitFor(QStringLiteral("searchInput"), QStringLiteral("visible"),
                            QStringLiteral("true"), waitMs(kStepMs), error)
                        && a().click(QStringLiteral("searchInput"), error)
                        && a().type(QStringLiteral("Budget"), error)
                        && a().key(QStringLiteral("Return"), error)))
                    return false;
                // Declared outside the wait so that the last reading can be printed when the
                // number of hits is wrong.
                QStringList bodies;
                // One row is not enough by itself, as more could follow while the search is
                // running; the model must also report that it is no longer searching.
                const bool found = QTest::qWaitFor(
                    [&] {
                        error->clear();
                        bodies = texts(a().rows(
                            QStringLiteral("@searchModel"), QStringLiteral("bodyText"), error));
                        return bodies.size() == 1
                            && a().read(QStringLiteral("@searchModel"), QStringLiteral("searching"),
                                   error)
                            == QLatin1String("false");
                    },
                    waitMs(kStepMs));
                if (!found) {
                    if (error->isEmpty())
                        *error = QStringLiteral("hits: %1").arg(bodies.join(QStringLiteral(" | ")));
                    return false;
                }
                // His tags come escaped; the only markup is the search's own mark.
                const QString body = bodies.first();
                // The search marks the word Budget, so markup may stand between it and his tags;
                // only the opening tag is looked for there. The word costs is not marked, so it
                // can be checked together with both of its tags.
                if (!body.contains(QStringLiteral("&lt;i&gt;"))
                    || !body.contains(QStringLiteral("&lt;b&gt;costs&lt;/b&gt;"))
                    || body.contains(QStringLiteral("<i>"))
                    || body.contains(QStringLiteral("<b>"))) {
                    *error = QStringLiteral("the hit reads %1").arg(body);
                    return false;
                }
                // Row 0 is the single hit. Its recID has to be the room's vgroupID, which shows
                // that the hit belongs to the right conversation.
                const QString recId
                    = a().call(QStringLiteral("@searchModel"), QStringLiteral("recID"),
                             { QStringLiteral("0") }, error)
                          .toString();
                hit = a().call(QStringLiteral("@searchModel"), QStringLiteral("msgID"),
                             { QStringLiteral("0") }, error)
                          .toString();
                if (recId != m_room || hit.isEmpty()) {
                    *error = QStringLiteral("the hit is %1 in %2").arg(hit, recId);
                    return false;
                }
                // Catches a call that reported an error although both values looked right.
                return error->isEmpty();
            }))
        return;
    step(QStringLiteral("from the one-to-one, a click on the hit opens the room at his message"),
        [&](QString *error) {
            // She goes back to the one-to-one first: the room was still open during the search,
            // and the check for m_room would hold even if the click did nothing.
            return a().openConvo(m_oneToOne, error)
                && a().click(QStringLiteral("searchResult0/hitMouseArea"), error)
                && a().waitFor(
                    kActivator, QStringLiteral("vgroupID"), m_room, waitMs(kStepMs), error)
                && a().waitFor(QStringLiteral("msgsList"), QStringLiteral("__searchResultMsgId"),
                    hit, waitMs(kStepMs), error);
        });
}

void tst_ConvoListAndHeader::leftAndDeletedRoomsAreGone()
{
    QVERIFY2(!m_room.isEmpty() && !m_aIdAtB.isEmpty(), "no room from the steps before");
    // She is the only one invited, so the first argument is a single id without a comma. The step
    // ends when the row is in her list and synchronised, because she needs that row to leave.
    if (!step(QStringLiteral("he makes a room with her"), [&](QString *error) {
            if (!(b().emitSignal(QStringLiteral("createRoomAccepted"),
                      { m_aIdAtB, QString(), QStringLiteral("0"), kHisTitle, QString(),
                          QStringLiteral("0") },
                      error)
                    && b().waitForRows(
                        kRooms, QStringLiteral("convoName"),
                        [](const QJsonArray &names) { return texts(names).contains(kHisTitle); },
                        waitMs(kSessionMs), error)))
                return false;
            // The same lookup by row number as for her room, this time in his program.
            const QStringList names = texts(b().rows(kRooms, QStringLiteral("convoName"), error));
            const QStringList ids = texts(b().rows(kRooms, QStringLiteral("vgroupID"), error));
            m_hisRoom = ids.value(names.indexOf(kHisTitle));
            return !m_hisRoom.isEmpty()
                && waitForRowValue(a(), kRooms, m_hisRoom, QStringLiteral("isStateSynced"),
                    QJsonValue(true), error);
        }))
        return;
    // He made the room and she is a plain member, so one box with kLeaveText is expected.
    // Afterwards the room has to be gone from her list but still be in his, with her name no
    // longer among its users.
    if (!step(QStringLiteral("she leaves his room: gone at hers, she is gone from his"),
            [&](QString *error) {
                return removeThroughRow(a(), m_hisRoom, { { kLeaveText, 0 } }, error) // "Leave"
                    && waitUntilListed(a(), m_hisRoom, false, error)
                    && waitUntilListed(b(), m_hisRoom, true, error)
                    && b().waitForRows(
                        kRooms, QStringLiteral("convoUsers"),
                        [&](const QJsonArray &) {
                            // The wait hands over the users of all his rooms, and her own room
                            // still names her, so the row of this room is read separately. The
                            // error goes into a local string so that a failed try does not mark
                            // the step.
                            QString ignored;
                            const QJsonValue users = rowValue(
                                b(), kRooms, m_hisRoom, QStringLiteral("convoUsers"), &ignored);
                            // Without the isArray check a failed reading would look like a list
                            // without her and end the wait too early.
                            return users.isArray() && !texts(users.toArray()).contains(nameOf(0));
                        },
                        waitMs(kSessionMs), error);
            }))
        return;
    // This has to come last, since the cases before work in this room. Deleting must take it from
    // the other two members' lists as well, not only from hers.
    step(QStringLiteral("she deletes her room: gone at all three"), [&](QString *error) {
        // The only moderator cannot leave: "Delete Room", then "Delete".
        return removeThroughRow(
                   a(), m_room, { { kOnlyModeratorText, 1 }, { kDeleteText, 1 } }, error)
            && waitUntilListed(a(), m_room, false, error)
            && waitUntilListed(b(), m_room, false, error)
            && waitUntilListed(c(), m_room, false, error);
    });
}

// No GUI application is needed in this process: the windows belong to the programs the run starts.
// The moc file is included below because the class with Q_OBJECT is declared in a source file.
QTEST_GUILESS_MAIN(tst_ConvoListAndHeader)
#include "tst_ConvoListAndHeader.moc"
