// The conversation editor and the contact screens with four people on the loopback deployment,
// each a program signed in through the sign-in screen: him (B) and the third (C) are her (A)
// contacts, the fourth (D) is not. She opens "New Room" from the room list, names it and types
// three letters: her contacts come first, the fourth after them as a hit of the directory, which
// two letters do not search; she picks him and the third, makes him moderator and creates the
// room, which reaches them. He writes three messages: her row counts them until she opens it.
// "Manage Room" from the header renames it, the header's "1 Day" sets its expiry, and "Manage
// Room" adds the fourth found by user name and Return. A name nobody has leads to "We can't find
// that person.", "Why?" and "Invite them to Tovra.", whose e-mail link is recorded, not opened.
// "Contacts" from her menu starts a one-to-one with the fourth and opens it. Everything she does
// is a click or a key press on the real screens. A failed step saves every window and log under
// failures/<test function>/<step> in the build folder. With TOVRA_SHOT_DIR set, her window at the
// end is saved there in the light and the dark theme ("editor-light.png", "editor-dark.png").

#include "E2eDriver.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

#include <functional>

namespace {

using e2e::kActivator;
using e2e::kInput;
using e2e::kSessionMs;
using e2e::kStepMs;
using e2e::texts;

const QString kRooms = QStringLiteral("@secureRoomModel");
const QString kConvos = QStringLiteral("@oneToOneModel");
const QString kSearchPath = QStringLiteral("/directory/search");

const QString kRoomName = QStringLiteral("Launch plans");
const QString kNewName = QStringLiteral("Launch plans & <b>dates</b>");
const QString kUnknown = QStringLiteral("nobodyhere42");
// Blanks around the address: the link carries it trimmed.
const QString kAddress = QStringLiteral("  friend.of.hers@example.org ");
const QStringList kHisTexts { QStringLiteral("One for the plans"),
    QStringLiteral("Two for the dates"), QStringLiteral("Three for the budget") };

} // namespace

class tst_ConvoEditorAndContacts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    // In this order: each case goes on from the state the one before left.
    void newRoomPicksContactsThenDirectoryHits();
    void unreadMessagesAreCountedUntilOpened();
    void manageRoomRenamesAndHeaderSetsExpiry();
    void manageRoomAddsAUserFoundByName();
    void unknownNameLeadsToAnInvitation();
    void contactsStartAOneToOne();

private:
    bool step(const QString &name, const std::function<bool(QString *)> &body);
    e2e::Client &a() { return m_run.client(0); }
    e2e::Client &b() { return m_run.client(1); }
    e2e::Client &c() { return m_run.client(2); }
    e2e::Client &d() { return m_run.client(3); }
    QString nameOf(int i) { return m_run.deployment().accounts().at(i); }
    int waitMs(int ms) const { return e2e::scaledMs(ms); }
    int searchesSoFar();

    // Waits until the item is shown (or hidden).
    bool shown(const QString &path, bool visible, QString *error);
    // Waits until the drawer has slid in: a click while it moves may land on what it passes.
    bool drawerOpen(const QString &drawer, QString *error);
    // A click on a text field, then the text typed; true once the field holds it.
    bool typeInto(const QString &field, const QString &text, QString *error);
    // Her drawer's directory list reads these user names, top to bottom.
    bool listReads(const QString &drawer, const QStringList &names, QString *error);
    // A row of her drawer's directory list, by its user name.
    QString rowOf(const QString &drawer, const QString &userName, QString *error);
    // A click on an entry of an open menu of hers; its entries' texts are named labelName.
    bool chooseInMenu(const QString &menu, const QString &label, QString *error,
        const QString &labelName = QStringLiteral("linetxt"));
    // "Manage Room" from her header's action menu; true once the drawer is open.
    bool openManageRoom(QString *error);

    e2e::Run m_run;
    QString m_bId, m_cId;
    QString m_room;
    QString m_oneToOne;
};

bool tst_ConvoEditorAndContacts::step(
    const QString &name, const std::function<bool(QString *)> &body)
{
    return m_run.step(QStringLiteral(TOVRA_E2E_FAILURE_DIR), name, body);
}

int tst_ConvoEditorAndContacts::searchesSoFar()
{
    int count = 0;
    for (const QString &event : m_run.deployment().events()) {
        if (event.startsWith(QStringLiteral("request ") + kSearchPath))
            ++count;
    }
    return count;
}

bool tst_ConvoEditorAndContacts::shown(const QString &path, bool visible, QString *error)
{
    return a().waitFor(path, QStringLiteral("visible"),
        visible ? QStringLiteral("true") : QStringLiteral("false"), waitMs(kStepMs), error);
}

bool tst_ConvoEditorAndContacts::drawerOpen(const QString &drawer, QString *error)
{
    return shown(drawer, true, error)
        && a().waitFor(drawer, QStringLiteral("x"), QStringLiteral("0"), waitMs(kStepMs), error)
        && a().waitFor(
            drawer, QStringLiteral("opacity"), QStringLiteral("1"), waitMs(kStepMs), error);
}

bool tst_ConvoEditorAndContacts::typeInto(const QString &field, const QString &text, QString *error)
{
    const QString before = a().read(field, QStringLiteral("text"), error);
    return error->isEmpty() && a().click(field, error)
        && a().waitFor(
            field, QStringLiteral("activeFocus"), QStringLiteral("true"), waitMs(kStepMs), error)
        && a().type(text, error)
        && a().waitFor(field, QStringLiteral("text"), before + text, waitMs(kStepMs), error);
}

bool tst_ConvoEditorAndContacts::listReads(
    const QString &drawer, const QStringList &names, QString *error)
{
    return a().waitForRows(
        drawer + QStringLiteral("/#directoryListView"), QStringLiteral("userName"),
        [&](const QJsonArray &rows) { return texts(rows) == names; }, waitMs(kSessionMs), error);
}

QString tst_ConvoEditorAndContacts::rowOf(
    const QString &drawer, const QString &userName, QString *error)
{
    // The row's user is a property of its own, the list's role.
    const QString path
        = drawer + QStringLiteral("/#directoryListView/*[userName=%1]").arg(userName);
    QString missing;
    const QJsonObject found = a().find(path, &missing);
    if (missing.isEmpty() && found.value(QStringLiteral("visible")).toBool())
        return path;
    *error = a().name() + QStringLiteral(": no row of %1 in %2").arg(userName, drawer);
    return QString();
}

bool tst_ConvoEditorAndContacts::chooseInMenu(
    const QString &menu, const QString &label, QString *error, const QString &labelName)
{
    return shown(menu, true, error)
        && a().click(menu + QStringLiteral("/%1[text=%2]").arg(labelName, label), error)
        && shown(menu, false, error);
}

bool tst_ConvoEditorAndContacts::openManageRoom(QString *error)
{
    return a().click(QStringLiteral("toolsRow/convoActionMouseArea"), error)
        && chooseInMenu(QStringLiteral("roomActionPopUp"), QStringLiteral("Manage Room"), error)
        && drawerOpen(QStringLiteral("editRoom"), error)
        // The drawer loads the room: its name stands in the field.
        && a().waitFor(QStringLiteral("editRoom/#roomNameLineEdit"), QStringLiteral("text"),
            a().read(kActivator, QStringLiteral("convoTitle"), error), waitMs(kStepMs), error);
}

void tst_ConvoEditorAndContacts::initTestCase()
{
    // A network whose users may make rooms (the room list and its New Room action are shown) and
    // search its directory.
    m_run.deployment().setUserSettings(
        { { QStringLiteral("roomsEnabled"), true }, { QStringLiteral("canCreateRoom"), true },
            { QStringLiteral("useDirectorySearch"), true } });
    if (!m_run.startSignedIn(QStringLiteral(TOVRA_E2E_FAILURE_DIR),
            QStringLiteral(TOVRA_E2E_DEPLOYMENT), QStringLiteral(TOVRA_E2E_PROGRAM), 4))
        return;
    // Her message settings unlock what she opens: opening a room reads it.
    step(
        QStringLiteral("she lets opened conversations unlock their messages"), [&](QString *error) {
            return !a().call(QStringLiteral("@tovraSettings"),
                           QStringLiteral("setAutoUnlockMessages"), { QStringLiteral("true") },
                           error)
                        .isUndefined()
                && a().waitFor(QStringLiteral("@tovraSettings"),
                    QStringLiteral("isAutoUnlockMessages"), QStringLiteral("true"), waitMs(kStepMs),
                    error);
        });
    // Her contacts are made as the contact finder makes them; the fourth stays a stranger.
    step(QStringLiteral("him and the third are her contacts, the fourth is not"),
        [&](QString *error) {
            m_bId = a().findUser(nameOf(1), error);
            if (m_bId.isEmpty())
                return false;
            m_cId = a().findUser(nameOf(2), error);
            if (m_cId.isEmpty())
                return false;
            const QStringList known = texts(
                a().rows(QStringLiteral("@directoryModel"), QStringLiteral("userName"), error));
            if (known.contains(nameOf(3))) {
                *error = QStringLiteral("the fourth is known to her already");
                return false;
            }
            return error->isEmpty();
        });
}

void tst_ConvoEditorAndContacts::cleanupTestCase()
{
    QString error;
    if (m_run.clientCount() > 0 && a().isRunning() && !a().shots(QStringLiteral("editor"), &error))
        qWarning("%s", qPrintable(error));
    m_run.stop();
}

void tst_ConvoEditorAndContacts::newRoomPicksContactsThenDirectoryHits()
{

    QVERIFY2(!m_bId.isEmpty() && !m_cId.isEmpty(), "no contacts from the step before");
    const QString drawer = QStringLiteral("createRoom");
    const QString filter = drawer + QStringLiteral("/#filterQuery");
    if (!step(QStringLiteral("she opens New Room from the room list and names it"),
            [&](QString *error) {
                return a().click(QStringLiteral("roomList/plusMouseArea"), error)
                    && drawerOpen(drawer, error)
                    && a().waitFor(drawer + QStringLiteral("/#roomNameLineEdit"),
                        QStringLiteral("activeFocus"), QStringLiteral("true"), waitMs(kStepMs),
                        error)
                    && a().type(kRoomName, error)
                    && a().waitFor(drawer + QStringLiteral("/#roomNameLineEdit"),
                        QStringLiteral("text"), kRoomName, waitMs(kStepMs), error);
            }))
        return;
    const int searchesBefore = searchesSoFar();
    if (!step(QStringLiteral("two letters list her contacts and search nothing"),
            [&](QString *error) {
                return typeInto(filter, nameOf(1).left(2), error)
                    && listReads(drawer, { nameOf(1), nameOf(2) }, error);
            }))
        return;
    if (!step(QStringLiteral("the third letter adds the fourth as a directory hit after them"),
            [&](QString *error) {
                if (!(typeInto(filter, nameOf(1).mid(2, 1), error)
                        && listReads(drawer, { nameOf(1), nameOf(2), nameOf(3) }, error)))
                    return false;
                // Her contacts are local; the fourth comes from the server's directory only.
                const QStringList fromServer
                    = texts(a().rows(drawer + QStringLiteral("/#directoryListView"),
                        QStringLiteral("isServerContact"), error));
                if (fromServer != QStringList { "false", "false", "true" }) {
                    *error = QStringLiteral("server contacts: %1")
                                 .arg(fromServer.join(QLatin1Char(',')));
                    return false;
                }
                // One search for the three letters, none for one or two.
                const int searches = searchesSoFar() - searchesBefore;
                if (searches != 1) {
                    *error = QStringLiteral("%1 directory searches for three letters typed")
                                 .arg(searches);
                    return false;
                }
                return error->isEmpty();
            }))
        return;
    const QString pills = drawer + QStringLiteral("/#convoMembersContainer");
    if (!step(QStringLiteral("she picks him and the third and makes him moderator"),
            [&](QString *error) {
                const QString his = rowOf(drawer, nameOf(1), error);
                if (his.isEmpty() || !a().click(his, error))
                    return false;
                // A pick empties the filter: all her contacts are listed again.
                if (!(a().waitFor(filter, QStringLiteral("text"), QString(), waitMs(kStepMs), error)
                        && listReads(drawer, { nameOf(1), nameOf(2) }, error)))
                    return false;
                const QString third = rowOf(drawer, nameOf(2), error);
                if (third.isEmpty() || !a().click(third, error))
                    return false;
                const QString pill = pills + QStringLiteral("/*[userName=%1]/#masterIcon");
                const QString orange = QStringLiteral("qrc:///images/ic_crown_orange.svg");
                const QString grey = QStringLiteral("qrc:///images/ic_crown_grey.svg");
                return a().waitFor(pill.arg(nameOf(2)), QStringLiteral("source"), grey,
                           waitMs(kStepMs), error)
                    && a().click(pill.arg(nameOf(1)), error)
                    // A crown under the pointer is orange anyway: the pointer moves away first.
                    && a().mouse(QStringLiteral("move"),
                        drawer + QStringLiteral("/#roomNameLineEdit"), 2, 2, error)
                    && a().waitFor(pill.arg(nameOf(1)), QStringLiteral("source"), orange,
                        waitMs(kStepMs), error)
                    && a().waitFor(pill.arg(nameOf(2)), QStringLiteral("source"), grey,
                        waitMs(kStepMs), error);
            }))
        return;
    if (!step(QStringLiteral("CREATE makes the room; she is its moderator"), [&](QString *error) {
            if (!(a().click(drawer + QStringLiteral("/#continueButtonMouseArea"), error)
                    && shown(drawer, false, error)
                    && a().waitForRows(
                        kRooms, QStringLiteral("convoName"),
                        [](const QJsonArray &names) { return texts(names).contains(kRoomName); },
                        waitMs(kSessionMs), error)))
                return false;
            const QStringList names = texts(a().rows(kRooms, QStringLiteral("convoName"), error));
            const QStringList ids = texts(a().rows(kRooms, QStringLiteral("vgroupID"), error));
            m_room = ids.value(names.indexOf(kRoomName));
            return !m_room.isEmpty()
                && waitForRowValue(
                    a(), kRooms, m_room, QStringLiteral("isStateSynced"), QJsonValue(true), error)
                && waitForRowValue(
                    a(), kRooms, m_room, QStringLiteral("isMaster"), QJsonValue(true), error);
        }))
        return;
    step(QStringLiteral("him and the third get the room, he as moderator"), [&](QString *error) {
        return waitForRowValue(
                   b(), kRooms, m_room, QStringLiteral("convoName"), QJsonValue(kRoomName), error)
            && waitForRowValue(
                b(), kRooms, m_room, QStringLiteral("isMaster"), QJsonValue(true), error)
            && waitForRowValue(
                c(), kRooms, m_room, QStringLiteral("convoName"), QJsonValue(kRoomName), error)
            && waitForRowValue(
                c(), kRooms, m_room, QStringLiteral("isMaster"), QJsonValue(false), error);
    });
}

void tst_ConvoEditorAndContacts::unreadMessagesAreCountedUntilOpened()
{
    QVERIFY2(!m_room.isEmpty(), "no room from the step before");
    // New Conversation clears the open conversation; CANCEL on the untouched drawer closes it.
    if (!step(QStringLiteral("she goes to the landing page through New Conversation and CANCEL"),
            [&](QString *error) {
                return a().click(QStringLiteral("oneToOneConvoList/plusMouseArea"), error)
                    && drawerOpen(QStringLiteral("createConvo"), error)
                    && a().click(QStringLiteral("createConvo/#actionBar/*[text=CANCEL]"), error)
                    && shown(QStringLiteral("createConvo"), false, error)
                    && a().waitFor(
                        kActivator, QStringLiteral("vgroupID"), QString(), waitMs(kStepMs), error);
            }))
        return;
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
    const QString row = QStringLiteral("roomList/*[vgroupID=%1]").arg(m_room);
    if (!step(QStringLiteral("her room's counter reads 3"), [&](QString *error) {
            return a().waitFor(row + QStringLiteral("/counter/indicatorVal"),
                       QStringLiteral("text"), QStringLiteral("3"), waitMs(kSessionMs), error)
                && a().waitFor(row + QStringLiteral("/counter"), QStringLiteral("visible"),
                    QStringLiteral("true"), waitMs(kStepMs), error);
        }))
        return;
    step(QStringLiteral("opening the room from the list clears it"), [&](QString *error) {
        // What she reads is read only in her window while it has the focus, as in front of her.
        return !a().call(QStringLiteral("window"), QStringLiteral("requestActivate"), {}, error)
                    .isUndefined()
            && a().waitFor(QStringLiteral("window"), QStringLiteral("active"),
                QStringLiteral("true"), waitMs(kStepMs), error)
            && a().click(row + QStringLiteral("/hoverBarMouseArea"), error)
            && a().waitFor(kActivator, QStringLiteral("vgroupID"), m_room, waitMs(kStepMs), error)
            && a().waitFor(kActivator, QStringLiteral("convoState"), QStringLiteral("synced"),
                waitMs(kSessionMs), error)
            && waitForRowValue(a(), kRooms, m_room, QStringLiteral("unread"), QJsonValue(0), error)
            && a().waitFor(row + QStringLiteral("/counter"), QStringLiteral("visible"),
                QStringLiteral("false"), waitMs(kStepMs), error);
    });
}

void tst_ConvoEditorAndContacts::manageRoomRenamesAndHeaderSetsExpiry()
{
    QVERIFY2(!m_room.isEmpty(), "no room from the step before");
    const QString name = QStringLiteral("editRoom/#roomNameLineEdit");
    if (!step(QStringLiteral("Manage Room from the header renames the room; he sees it"),
            [&](QString *error) {
                return openManageRoom(error) && a().click(name, error)
                    && a().key(QStringLiteral("Ctrl+A"), error) && a().type(kNewName, error)
                    && a().waitFor(name, QStringLiteral("text"), kNewName, waitMs(kStepMs), error)
                    && a().click(QStringLiteral("editRoom/#continueButtonMouseArea"), error)
                    && shown(QStringLiteral("editRoom"), false, error)
                    && waitForRowValue(a(), kRooms, m_room, QStringLiteral("convoName"),
                        QJsonValue(kNewName), error)
                    && waitForRowValue(b(), kRooms, m_room, QStringLiteral("convoName"),
                        QJsonValue(kNewName), error)
                    // Shown as typed, not as markup.
                    && a().waitFor(QStringLiteral("hdrName"), QStringLiteral("text"), kNewName,
                        waitMs(kStepMs), error);
            }))
        return;
    step(QStringLiteral("the header's 1 Day sets the room's expiry; he has 86400"),
        [&](QString *error) {
            return a().click(QStringLiteral("toolsRow/ttlButton"), error)
                && chooseInMenu(
                    QStringLiteral("toolsRow/ttlButton/ttlPopUp"), QStringLiteral("1 Day"), error)
                && waitForRowValue(
                    a(), kRooms, m_room, QStringLiteral("convoTTL"), QJsonValue(86400), error)
                && waitForRowValue(
                    b(), kRooms, m_room, QStringLiteral("convoTTL"), QJsonValue(86400), error);
        });
}

void tst_ConvoEditorAndContacts::manageRoomAddsAUserFoundByName()
{
    QVERIFY2(!m_room.isEmpty(), "no room from the step before");
    const QString drawer = QStringLiteral("editRoom");
    const QString fourth = nameOf(3);
    if (!step(QStringLiteral("in Manage Room she finds the fourth by user name and Return"),
            [&](QString *error) {
                // Return picks the one row that reads exactly what she typed: the directory's hit.
                return openManageRoom(error)
                    && typeInto(drawer + QStringLiteral("/#filterQuery"), fourth, error)
                    && listReads(drawer, { fourth }, error)
                    && a().key(QStringLiteral("Return"), error)
                    && a().waitFor(drawer
                            + QStringLiteral("/#convoMembersContainer/*[userName=%1]").arg(fourth),
                        QStringLiteral("visible"), QStringLiteral("true"), waitMs(kSessionMs),
                        error)
                    && a().waitFor(drawer + QStringLiteral("/#filterQuery"), QStringLiteral("text"),
                        QString(), waitMs(kStepMs), error);
            }))
        return;
    step(QStringLiteral("SAVE: the fourth gets the room"), [&](QString *error) {
        return a().waitFor(drawer + QStringLiteral("/#continueButtonMouseArea"),
                   QStringLiteral("enabled"), QStringLiteral("true"), waitMs(kStepMs), error)
            && a().click(drawer + QStringLiteral("/#continueButtonMouseArea"), error)
            && shown(drawer, false, error)
            && waitForRowValue(
                d(), kRooms, m_room, QStringLiteral("convoName"), QJsonValue(kNewName), error)
            && waitForRowValue(
                d(), kRooms, m_room, QStringLiteral("isStateSynced"), QJsonValue(true), error);
    });
}

void tst_ConvoEditorAndContacts::unknownNameLeadsToAnInvitation()
{
    QVERIFY2(!m_room.isEmpty(), "no room from the step before");
    const QString drawer = QStringLiteral("editRoom");
    const auto notFound = [&](QString *error) {
        return openManageRoom(error)
            && typeInto(drawer + QStringLiteral("/#filterQuery"), kUnknown, error)
            && a().key(QStringLiteral("Return"), error)
            && shown(drawer + QStringLiteral("/#shade"), true, error)
            && a().waitFor(drawer + QStringLiteral("/#bobText"), QStringLiteral("text"),
                QStringLiteral("We can't find that person."), waitMs(kStepMs), error)
            && a().waitFor(drawer + QStringLiteral("/#bobLink"), QStringLiteral("text"),
                QStringLiteral("Why?"), waitMs(kStepMs), error);
    };
    const auto help = [&](QString *error) {
        if (!(a().click(drawer + QStringLiteral("/#bobLink"), error)
                && shown(QStringLiteral("contactSearchHelp"), true, error)))
            return false;
        const QString link = QStringLiteral("contactSearchHelp/inviteOptionLink");
        const QString text = a().read(link, QStringLiteral("text"), error);
        if (!text.contains(QStringLiteral("Invite them to Tovra."))) {
            *error = QStringLiteral("the help's invitation line reads \"%1\"").arg(text);
            return false;
        }
        return a().click(link, error) && shown(QStringLiteral("contactSearchHelp"), false, error)
            && shown(QStringLiteral("invitePopup"), true, error)
            && a().waitFor(QStringLiteral("invitePopup/#titleLabel"), QStringLiteral("text"),
                QStringLiteral("INVITE SOMEONE BY EMAIL"), waitMs(kStepMs), error);
    };
    const auto invite = [&](QString *error) {
        const QString field = QStringLiteral("invitePopup/#inputEmail");
        const QString button = QStringLiteral("invitePopup/#btnOK");
        const int before = a().opened(error).size();
        if (!error->isEmpty())
            return false;
        // The popup gives the field the focus as it opens.
        if (!(a().waitFor(field, QStringLiteral("activeFocus"), QStringLiteral("true"),
                  waitMs(kStepMs), error)
                && a().type(kAddress, error)
                && a().waitFor(field, QStringLiteral("text"), kAddress, waitMs(kStepMs), error)
                && a().waitFor(button, QStringLiteral("enabled"), QStringLiteral("true"),
                    waitMs(kStepMs), error)
                && a().click(button, error) && shown(QStringLiteral("invitePopup"), false, error)))
            return false;
        const QStringList opened = a().opened(error);
        if (opened.size() != before + 1) {
            *error = QStringLiteral("links opened: %1").arg(opened.join(QStringLiteral(" | ")));
            return false;
        }
        const QUrl url(opened.last());
        const QUrlQuery query(url);
        // A mail link writes line breaks as CR LF.
        const QString body = query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded)
                                 .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        const QString subject = query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded);
        const bool right = url.scheme() == QLatin1String("mailto")
            && url.path(QUrl::FullyDecoded) == kAddress.trimmed() && query.queryItems().size() == 2
            && subject == QStringLiteral("Let's connect on Tovra Lumo")
            && body.startsWith(QStringLiteral("Hey, let\u2019s chat on Tovra Lumo.  Download the "
                                              "private messenger for free at https://"))
            && body.endsWith(
                QStringLiteral("/lumo-download. My Tovra ID is %1.\n\nThanks.").arg(nameOf(0)));
        if (!right)
            *error = QStringLiteral("the link was %1").arg(opened.last());
        return right && error->isEmpty();
    };
    (void)(step(QStringLiteral("a name nobody has: We can't find that person. Why?"), notFound)
        && step(
            QStringLiteral("Why? opens the help; Invite them to Tovra. opens the invitation"), help)
        && step(
            QStringLiteral("INVITE: the recorded link holds the address and her user id"), invite));
    // Back in the editor, which she leaves unchanged; after a failure too, for the next case.
    step(QStringLiteral("she leaves the editor"), [&](QString *error) {
        for (const QString &popup :
            { QStringLiteral("invitePopup"), QStringLiteral("contactSearchHelp") }) {
            // Escape closes an open popup; what stays open was told by the steps above.
            QString missing;
            if (a().find(popup, &missing).value(QStringLiteral("visible")).toBool()
                && !a().key(QStringLiteral("Escape"), error))
                return false;
        }
        return a().click(drawer + QStringLiteral("/#actionBar/*[text=CANCEL]"), error)
            && shown(drawer, false, error);
    });
}

void tst_ConvoEditorAndContacts::contactsStartAOneToOne()
{
    const QString drawer = QStringLiteral("contactList");
    const QString fourth = nameOf(3);
    if (!step(QStringLiteral("Contacts from her menu lists the fourth, now a contact"),
            [&](QString *error) {
                return a().click(QStringLiteral("userProfile/menuArrow"), error)
                    && chooseInMenu(QStringLiteral("userPopup"), QStringLiteral("Contacts"), error,
                        QStringLiteral("mainlabel"))
                    && drawerOpen(drawer, error)
                    && typeInto(drawer + QStringLiteral("/#filterQuery"), fourth, error)
                    && listReads(drawer, { fourth }, error);
            }))
        return;
    step(QStringLiteral("she picks the fourth, CREATE: the one-to-one opens once created"),
        [&](QString *error) {
            const QString row = rowOf(drawer, fourth, error);
            if (row.isEmpty()
                || !(a().click(row, error)
                    && a().waitFor(drawer + QStringLiteral("/#continueButtonMouseArea"),
                        QStringLiteral("enabled"), QStringLiteral("true"), waitMs(kStepMs), error)
                    && a().click(drawer + QStringLiteral("/#continueButtonMouseArea"), error)
                    && shown(drawer, false, error)
                    && a().waitFor(kActivator, QStringLiteral("isSecureRoom"),
                        QStringLiteral("false"), waitMs(kSessionMs), error)))
                return false;
            const bool inIt = QTest::qWaitFor(
                [&] {
                    error->clear();
                    m_oneToOne = a().read(kActivator, QStringLiteral("vgroupID"), error);
                    return !m_oneToOne.isEmpty() && m_oneToOne != m_room
                        && texts(a().rows(kConvos, QStringLiteral("vgroupID"), error))
                               .contains(m_oneToOne);
                },
                waitMs(kSessionMs));
            if (!inIt && error->isEmpty())
                *error = QStringLiteral("the one-to-one is not the open conversation");
            return inIt
                && a().waitFor(kActivator, QStringLiteral("convoState"), QStringLiteral("synced"),
                    waitMs(kSessionMs), error)
                && a().waitFor(kInput, QStringLiteral("enabled"), QStringLiteral("true"),
                    waitMs(kStepMs), error);
        });
}

QTEST_GUILESS_MAIN(tst_ConvoEditorAndContacts)
#include "tst_ConvoEditorAndContacts.moc"
