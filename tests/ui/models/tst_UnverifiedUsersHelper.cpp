// The unverified-members helper on a temporary encrypted store with the real users, rooms and the
// global user list changed from a worker thread: readable names, the room check (moderators
// only), dismissed users until sign-out, and what each step emits.

#include "ConvoTestSupport.h"
#include "ui/models/UnverifiedUsersHelper.h"

#include <QSignalSpy>
#include <QtTest>

using namespace ConvoTest;

namespace {

// Flattens the QVariant list into plain strings so that QCOMPARE can print and compare it. Order
// is kept, so the comparisons below also check the order in which users are listed.
QStringList listed(const UnverifiedUsersHelper &helper)
{
    QStringList out;
    for (const QVariant &name : helper.unverified().toList())
        out << name.toString();
    return out;
}

// "u" for unverifiedChanged and "m" for modelChanged, in emission order.
class Emissions
{
public:
    // Records only what is emitted after construction, so where a test creates this object decides
    // which steps it covers. Helper and recorder live on the same thread, so each letter is
    // appended during the emit itself, with no event loop needed.
    explicit Emissions(UnverifiedUsersHelper &helper)
    {
        QObject::connect(&helper, &UnverifiedUsersHelper::unverifiedChanged, &m_context,
            [this] { text += QLatin1Char('u'); });
        QObject::connect(&helper, &UnverifiedUsersHelper::modelChanged, &m_context,
            [this] { text += QLatin1Char('m'); });
    }
    QString text;

private:
    // Receiver of both connections. Declared after text, it is destroyed first, which cuts the
    // connections before the string that the lambdas write to goes away.
    QObject m_context;
};

} // namespace

// The fixture is set up once for the whole run, while init() and cleanup() open and close the
// store around each test function and each data row. Users and rooms therefore have to be created
// inside the test that needs them.
class tst_UnverifiedUsersHelper : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_fixture.setUp()); }
    void cleanupTestCase() { m_fixture.tearDown(); }
    void init();
    void cleanup();

    void namesFromTheUserList_data();
    void namesFromTheUserList();
    void listChangesArriveQueued();
    void checkListsMembersWithoutKey_data();
    void checkListsMembersWithoutKey();
    void checkByNonModeratorEmitsNothing();
    void dismissedUsersStayOutUntilDetach();
    void detachStopsAndForgets();

private:
    TovraConvo *room(const QList<TovraUser *> &members);

    ModelTest::Fixture m_fixture;
};

void tst_UnverifiedUsersHelper::init()
{
    QVERIFY(m_fixture.openDatabase());
    QVERIFY(TovraUser::getSelfUser());
}

void tst_UnverifiedUsersHelper::cleanup()
{
    // Queued notifications are run while the store is still open, so that none is left over for
    // the next test or row.
    ModelThreads::deliver();
    m_fixture.closeDatabase();
}

// The id is fixed, "unver-" six times or 36 characters, so a test should call this once per open
// store. The result can be null and is worth checking before use.
TovraConvo *tst_UnverifiedUsersHelper::room(const QList<TovraUser *> &members)
{
    return groupOrRoom(
        QStringLiteral("unver-").repeated(6), TovraConvo::Room, QStringLiteral("Checked"), members);
}

void tst_UnverifiedUsersHelper::namesFromTheUserList_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<int>("state");
    // QString's comparison treats null and empty as equal, so these rows prove that no text is
    // returned, not which of the two it is.
    QTest::addColumn<QString>("name"); // null: none kept

    QTest::newRow("first and last") << "Anna"
                                    << "Lee" << 0 << "Anna Lee";
    // The two parts are joined with a blank and only the leading blank survives: "" and "Lee" give
    // " Lee", while "Anna" and "" give "Anna" without a trailing one.
    QTest::newRow("last name only keeps the blank") << ""
                                                    << "Lee" << 0 << " Lee";
    QTest::newRow("first name only") << "Anna"
                                     << "" << 0 << "Anna";
    QTest::newRow("no names: the user name") << ""
                                             << "" << 0 << "namely";
    QTest::newRow("verified users get none") << "Anna"
                                             << "Lee" << 2 << QString();
    QTest::newRow("pending users get none") << "Anna"
                                            << "Lee" << 1 << QString();
    QTest::newRow("undetermined users get none") << "Anna"
                                                 << "Lee" << -1 << QString();
}

void tst_UnverifiedUsersHelper::namesFromTheUserList()
{
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(int, state);
    QFETCH(QString, name);

    TovraUser *user = contact(QStringLiteral("namely"));
    QVERIFY(user);
    // Names and state have to be set before setUserList(), which reads the users already in the
    // list when it attaches.
    user->firstName = first;
    user->lastName = last;
    user->Verified = state;
    UnverifiedUsersHelper helper;
    Emissions emitted(helper);
    helper.setUserList(tovraUserList());
    QCOMPARE(helper.getNameFromEmail(QStringLiteral("namely")), name);
    // The lookup is case-sensitive.
    QCOMPARE(helper.getNameFromEmail(QStringLiteral("NAMELY")), QString());
    QCOMPARE(emitted.text, QString());
    // A name kept from the user list does not make the user listed; that takes a room check.
    // Attaching is silent too, as the recorder was connected before it.
    QVERIFY(listed(helper).isEmpty());
}

void tst_UnverifiedUsersHelper::listChangesArriveQueued()
{
    UnverifiedUsersHelper helper;
    helper.setUserList(tovraUserList());
    Emissions emitted(helper);
    TovraUser *user = nullptr;
    // The lambda writes to a local by reference, so this relies on onWorker() returning only once
    // the work is done. The name and state are set after contact() has added the user, yet the
    // helper still sees them, because its slot runs later on the GUI thread.
    onWorker([&user] {
        user = contact(QStringLiteral("later"));
        if (user) {
            user->firstName = QStringLiteral("Late");
            user->Verified = TovraUser::kUnverified;
        }
    });
    QVERIFY(user);
    // Added by the worker, heard of on the GUI thread.
    ModelThreads::deliver();
    QTRY_COMPARE(helper.getNameFromEmail(QStringLiteral("later")), QStringLiteral("Late"));

    // A change tells the screens, but the names are kept as they were.
    user->firstName = QStringLiteral("Renamed");
    onWorker([user] { user->notifyChanged(); });
    ModelThreads::deliver();
    QTRY_VERIFY(emitted.text.contains(QLatin1Char('m')));
    // Recording began before the worker added the user, so this covers both the addition and the
    // change: neither emits unverifiedChanged.
    QCOMPARE(emitted.text.count(QLatin1Char('u')), 0);
    QCOMPARE(helper.getNameFromEmail(QStringLiteral("later")), QStringLiteral("Late"));

    // Once verified, a user added again loses its name.
    user->Verified = TovraUser::kVerified;
    // Called directly, the slot takes effect at once. It looks at the state again and drops the
    // name kept earlier, since the user is no longer unverified.
    helper.slotUserAdded(user);
    QCOMPARE(helper.getNameFromEmail(QStringLiteral("later")), QString());
    // Other objects are ignored.
    helper.slotUserAdded(room({}));
    helper.slotUserAdded(nullptr);
    helper.slotUserChanged(nullptr);
}

void tst_UnverifiedUsersHelper::checkListsMembersWithoutKey_data()
{
    // The missing key alone decides who is listed; the state only decides the marking. Pending (1)
    // and verified (2) fall back to 0 without a key, undetermined stays at -1, and with a key
    // nothing changes.
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("hasKey");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("stateAfter");

    QTest::newRow("undetermined, no key: listed, not marked") << -1 << false << true << -1;
    QTest::newRow("unverified, no key") << 0 << false << true << 0;
    QTest::newRow("pending, no key: marked unverified") << 1 << false << true << 0;
    QTest::newRow("verified, no key: marked unverified") << 2 << false << true << 0;
    QTest::newRow("verified with key") << 2 << true << false << 2;
    QTest::newRow("unverified with key") << 0 << true << false << 0;
}

void tst_UnverifiedUsersHelper::checkListsMembersWithoutKey()
{
    QFETCH(int, state);
    QFETCH(bool, hasKey);
    QFETCH(bool, shown);
    QFETCH(int, stateAfter);

    TovraUser *member = contact(QStringLiteral("member"));
    TovraUser *noRecord = contact(QStringLiteral("norecord"));
    QVERIFY(member && noRecord);
    member->firstName = QStringLiteral("Mem");
    member->lastName = QStringLiteral("Ber");
    member->Verified = state;
    TovraConvo *convo = room({ member, noRecord });
    QVERIFY(convo);
    QVERIFY(convo->setUserSigningKey(member, hasKey ? QByteArray(32, 'k') : QByteArray()));
    // Leaves a user who is passed to the check but has no record in the room. Such a user is
    // skipped, not listed as lacking a key. It comes first in the list below, so the check also
    // has to carry on to the member after it.
    convo->removeConvoUserRecord(noRecord);
    QVERIFY(!convo->findConvoUser(noRecord));

    UnverifiedUsersHelper helper;
    Emissions emitted(helper);
    helper.checkConvoUsers(convo, { noRecord, member }, true);
    // Both signals come once per check, unverifiedChanged first, even in the rows where nobody
    // ends up listed.
    QCOMPARE(emitted.text, QStringLiteral("um"));
    QCOMPARE(listed(helper), shown ? QStringList { "member" } : QStringList());
    QCOMPARE(member->Verified, stateAfter);
    // The name comes from the display name, never from the user-list rule.
    QCOMPARE(helper.getNameFromEmail(QStringLiteral("member")),
        shown ? QStringLiteral("Mem Ber") : QString());
    QCOMPARE(helper.getNameFromEmail(QStringLiteral("norecord")), QString());
}

void tst_UnverifiedUsersHelper::checkByNonModeratorEmitsNothing()
{
    TovraUser *member = contact(QStringLiteral("member"));
    QVERIFY(member);
    TovraConvo *convo = room({ member });
    QVERIFY(convo->setUserSigningKey(member, QByteArray()));
    UnverifiedUsersHelper helper;
    // Fills the list as a moderator first, so that the second check has something to remove.
    helper.checkConvoUsers(convo, { member }, true);
    QCOMPARE(listed(helper), QStringList { "member" });

    Emissions emitted(helper);
    helper.checkConvoUsers(convo, { member }, false);
    // Without moderator rights the check still empties the list, but does so silently.
    QCOMPARE(emitted.text, QString());
    QVERIFY(listed(helper).isEmpty());
}

void tst_UnverifiedUsersHelper::dismissedUsersStayOutUntilDetach()
{
    TovraUser *bob = contact(QStringLiteral("bob"));
    TovraUser *carol = contact(QStringLiteral("carol"));
    QVERIFY(bob && carol);
    // Only a last name: the user list gives it a leading blank, the check the display name.
    carol->lastName = QStringLiteral("Cole");
    carol->Verified = TovraUser::kUnverified;
    TovraConvo *convo = room({ bob, carol });
    QVERIFY(convo->setUserSigningKey(bob, QByteArray()));
    QVERIFY(convo->setUserSigningKey(carol, QByteArray()));

    UnverifiedUsersHelper helper;
    helper.setUserList(tovraUserList());
    QCOMPARE(helper.getNameFromEmail(QStringLiteral("carol")), QStringLiteral(" Cole"));
    helper.checkConvoUsers(convo, convo->users(), true);
    QCOMPARE(listed(helper), (QStringList { "bob", "carol" }));
    // The check replaces the name kept from the user list: " Cole" becomes "Cole". Bob has no
    // names, so his user name serves as the display name.
    QCOMPARE(helper.getNameFromEmail(QStringLiteral("carol")), QStringLiteral("Cole"));
    QCOMPARE(helper.getNameFromEmail(QStringLiteral("bob")), QStringLiteral("bob"));

    Emissions emitted(helper);
    helper.ignoreUnverifiedUser(QStringLiteral("bob"));
    helper.ignoreUnverifiedUser(QStringLiteral("bob"));
    // Dismissing the same user twice is harmless to the list, but each call emits
    // unverifiedChanged, and neither emits modelChanged.
    QCOMPARE(emitted.text, QStringLiteral("uu"));
    QCOMPARE(listed(helper), QStringList { "carol" });
    // Bob still has no key here, so only the remembered dismissal keeps him out.
    helper.checkConvoUsers(convo, convo->users(), true);
    QCOMPARE(listed(helper), QStringList { "carol" });

    // Clearing forgets the check and the names, not the dismissal.
    emitted.text.clear();
    helper.clear();
    QCOMPARE(emitted.text, QStringLiteral("um"));
    QVERIFY(listed(helper).isEmpty());
    QCOMPARE(helper.getNameFromEmail(QStringLiteral("carol")), QString());
    helper.checkConvoUsers(convo, convo->users(), true);
    QCOMPARE(listed(helper), QStringList { "carol" });

    // Sign-out and sign-in: listed again.
    helper.detachUserList();
    helper.setUserList(tovraUserList());
    helper.checkConvoUsers(convo, convo->users(), true);
    QCOMPARE(listed(helper), (QStringList { "bob", "carol" }));
}

void tst_UnverifiedUsersHelper::detachStopsAndForgets()
{
    TovraUser *bob = contact(QStringLiteral("bob"));
    QVERIFY(bob);
    bob->Verified = TovraUser::kUnverified;
    TovraConvo *convo = room({ bob });
    QVERIFY(convo->setUserSigningKey(bob, QByteArray()));
    UnverifiedUsersHelper helper;
    helper.setUserList(tovraUserList());
    helper.checkConvoUsers(convo, { bob }, true);
    QCOMPARE(listed(helper), QStringList { "bob" });

    // A change queued before the detach is not heard afterwards.
    onWorker([bob] { bob->notifyChanged(); });
    Emissions emitted(helper);
    helper.detachUserList();
    QCOMPARE(emitted.text, QStringLiteral("um"));
    QVERIFY(listed(helper).isEmpty());
    QCOMPARE(helper.getNameFromEmail(QStringLiteral("bob")), QString());
    ModelThreads::deliver();
    // Checks the other path, a user added to the global list after the detach, which must not
    // reach the helper either.
    onWorker([] { contact(QStringLiteral("newcomer")); });
    ModelThreads::deliver();
    QCOMPARE(emitted.text, QStringLiteral("um"));
    // Even a direct call is ignored while detached. Bob is unverified and would otherwise get a
    // name, as the next attach shows.
    helper.slotUserAdded(bob);
    QCOMPARE(helper.getNameFromEmail(QStringLiteral("bob")), QString());

    // Attaching again starts over.
    helper.setUserList(tovraUserList());
    QCOMPARE(helper.getNameFromEmail(QStringLiteral("bob")), QStringLiteral("bob"));
    helper.detachUserList();
    // A null list still ends the detached state: nothing is read from it, but slotUserAdded()
    // keeps names again.
    helper.setUserList(nullptr);
    helper.slotUserAdded(bob);
    QCOMPARE(helper.getNameFromEmail(QStringLiteral("bob")), QStringLiteral("bob"));
}

// Supplies main() with the application object that queued delivery depends on. The moc include
// after it is needed because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(tst_UnverifiedUsersHelper)
#include "tst_UnverifiedUsersHelper.moc"
