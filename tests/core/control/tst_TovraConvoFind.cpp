// The conversation finder on an encrypted database with our core library: one-to-one
// conversations found again by their peer, rooms and groups always new, unknown peers and ids the
// core library cannot make give no conversation.

#include "core/control/TovraConvoFind.h"
#include "core/model/ModelTestSupport.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraUser.h"
#include "core/store/TovraConvoList.h"

#include <QSemaphore>
#include <QThread>
#include <QtTest>

using TovraCore::TovraConvo;
using TovraCore::TovraUser;

// Drives conversation finders against a database that is opened before each test and closed after
// it. A test makes contacts, queues their names on a finder and calls findOrCreateConvo, then
// compares the returned pointer, its fields and the size of the shared conversation list. Counts
// are checked as a difference from a value taken earlier in the same test, so they do not depend
// on what the list already holds. Peers are queued by name but resolved to users only later, so
// contacts have to exist before the finder runs.
class tst_TovraConvoFind : public QObject
{
    Q_OBJECT
private slots:
    // Runs once for the whole class; if it fails, Qt Test runs none of the tests.
    void initTestCase() { QVERIFY(m_fixture.setUp()); }
    void cleanupTestCase() { m_fixture.tearDown(); }
    void init();
    // QVERIFY and QCOMPARE return from the test on failure, so closing belongs here, where Qt Test
    // still calls it after a failed test.
    void cleanup() { m_fixture.closeDatabase(); }

    void addPendingUserCounts();
    void pendingUserListSkipsUnknownInNameOrder();
    void samePeerGivesSameConversation();
    void racingFindersShareOneConversation();
    void peersMustAllResolve_data();
    void peersMustAllResolve();
    void nothingCreatedWhenCreationIsOff();
    void roomsAndGroupsAreAlwaysNew_data();
    void roomsAndGroupsAreAlwaysNew();
    void noIdMeansNoConversation();

private:
    static TovraUser *contact(const QString &name);
    static int convoCount() { return TovraConvo::getConvoList()->getKeys().size(); }
    ModelTest::Fixture m_fixture;
};

// Called before each test and again for each data row. A failure here skips that test, so a
// missing self user shows up at once and not as a confusing null later.
void tst_TovraConvoFind::init()
{
    QVERIFY(m_fixture.openDatabase());
    QVERIFY(TovraUser::getSelfUser());
}

TovraUser *tst_TovraConvoFind::contact(const QString &name)
{
    // The status is dropped; callers judge success by the returned pointer alone.
    int status = 0;
    return TovraUser::createUserWithUsername(name, &status);
}

void tst_TovraConvoFind::addPendingUserCounts()
{
    TovraConvoFind finder(true, 3600, 0, QString(), TovraConvo::OneToOne);
    QVERIFY(finder.addPendingUser(QStringLiteral("bob")));
    // A repeated name returns false but is still counted: the first bob gives true and count 1,
    // the second false and count 2.
    QVERIFY(!finder.addPendingUser(QStringLiteral("bob")));
    QVERIFY(finder.addPendingUser(QStringLiteral("carol")));
    QCOMPARE(finder.pendingUsers.value(QStringLiteral("bob")), 2);
    QCOMPARE(finder.pendingUsers.value(QStringLiteral("carol")), 1);
    QCOMPARE(finder.pendingUsers.size(), 2);
}

// Names go in as zoe, nobody-here, adam, zoe. The list must come out as adam, zoe: sorted by name,
// the repeat merged and the name without a user left out.
void tst_TovraConvoFind::pendingUserListSkipsUnknownInNameOrder()
{
    TovraUser *zoe = contact(QStringLiteral("zoe"));
    TovraUser *adam = contact(QStringLiteral("adam"));
    QVERIFY(zoe && adam);
    TovraConvoFind finder(true, 3600, 0, QString(), TovraConvo::OneToOne);
    finder.addPendingUser(QStringLiteral("zoe"));
    finder.addPendingUser(QStringLiteral("nobody-here"));
    finder.addPendingUser(QStringLiteral("adam"));
    finder.addPendingUser(QStringLiteral("zoe"));
    const QList<TovraUser *> expected { adam, zoe };
    QCOMPARE(finder.pendingUserList(), expected);
}

void tst_TovraConvoFind::samePeerGivesSameConversation()
{
    TovraUser *bob = contact(QStringLiteral("bob"));
    QVERIFY(bob);
    const int before = convoCount();

    TovraConvoFind first(true, 7200, 30, QString(), TovraConvo::OneToOne);
    QVERIFY(first.addPendingUser(QStringLiteral("bob")));
    TovraConvo *convo = first.findOrCreateConvo();
    QVERIFY(convo);
    QCOMPARE(convo, first.convo);
    QCOMPARE(convo->convoType, qint32(TovraConvo::OneToOne));
    QCOMPARE(convo->users(), QList<TovraUser *> { bob });
    QCOMPARE(convo->destructTime, 7200);
    QCOMPARE(convo->bor, 30);
    QVERIFY(convo->id != -1);
    // The id can be computed again from the peer and the type alone, which is how a later finder
    // can arrive at the same conversation.
    QCOMPARE(convo->vGroupId(), TovraConvo::computeVGroupID({ bob }, TovraConvo::OneToOne));
    QCOMPARE(convoCount(), before + 1);

    // Other settings do not touch the conversation found.
    TovraConvoFind second(true, 600, 5, QStringLiteral("ignored"), TovraConvo::OneToOne);
    QVERIFY(second.addPendingUser(QStringLiteral("bob")));
    // Compares pointers, so an equal copy of the conversation would fail.
    QCOMPARE(second.findOrCreateConvo(), convo);
    QCOMPARE(convo->destructTime, 7200);
    QCOMPARE(convo->bor, 30);
    QVERIFY(convo->getVGroupTag().isEmpty());
    QCOMPARE(convoCount(), before + 1);

    // Another peer, another conversation.
    QVERIFY(contact(QStringLiteral("carol")));
    TovraConvoFind third(true, 7200, 0, QString(), TovraConvo::OneToOne);
    third.addPendingUser(QStringLiteral("carol"));
    TovraConvo *other = third.findOrCreateConvo();
    QVERIFY(other);
    QVERIFY(other != convo);
    QCOMPARE(convoCount(), before + 2);
}

// The commit worker makes a peer's conversation for his first message while the user starts the
// same one-to-one: both must end on the one listed conversation, or the message's state changes
// land on a copy nobody shows.
void tst_TovraConvoFind::racingFindersShareOneConversation()
{
    // One round may miss the overlap, so the race is repeated. Each round uses a fresh name,
    // racer0 to racer39, because a conversation left from an earlier round would turn creation
    // into a plain lookup.
    for (int round = 0; round < 40; ++round) {
        const QString name = QStringLiteral("racer%1").arg(round);
        QVERIFY(contact(name));
        const int before = convoCount();
        TovraConvoFind onWorker(true, 3600, 0, QString(), TovraConvo::OneToOne);
        TovraConvoFind onMain(true, 3600, 0, QString(), TovraConvo::OneToOne);
        // Both finders are filled before the thread starts, so only findOrCreateConvo runs in
        // parallel and each finder is used by one thread at that point.
        onWorker.addPendingUser(name);
        onMain.addPendingUser(name);
        // Each side lets the other go, so both look for the conversation at about one moment.
        QSemaphore workerReady;
        QSemaphore mainReady;
        TovraConvo *fromWorker = nullptr;
        std::unique_ptr<QThread> worker(QThread::create([&] {
            // Each side releases before it acquires. If both acquired first, they would wait for
            // each other forever.
            workerReady.release();
            mainReady.acquire();
            fromWorker = onWorker.findOrCreateConvo();
        }));
        worker->start();
        workerReady.acquire();
        mainReady.release();
        TovraConvo *fromMain = onMain.findOrCreateConvo();
        // The worker writes fromWorker through a reference, so it may be read only once the thread
        // has finished.
        QVERIFY(worker->wait(30000));
        QVERIFY(fromMain);
        QCOMPARE(fromWorker, fromMain);
        QCOMPARE(TovraConvo::findConvo(fromMain->vGroupId()), fromMain);
        QVERIFY(fromMain->id != -1);
        // Equal pointers alone would not reveal an extra listed entry; the count must rise by
        // exactly one.
        QCOMPARE(convoCount(), before + 1);
    }
}

void tst_TovraConvoFind::peersMustAllResolve_data()
{
    QTest::addColumn<QStringList>("pending");
    QTest::newRow("only peer unknown") << QStringList { QStringLiteral("ghost") };
    QTest::newRow("unknown after a known one")
        << QStringList { QStringLiteral("dave"), QStringLiteral("zz-ghost") };
    // Pending users are listed in name order, so aa-ghost comes before dave and zz-ghost after
    // him. The two rows cover an unknown name at either end.
    QTest::newRow("unknown before a known one")
        << QStringList { QStringLiteral("aa-ghost"), QStringLiteral("dave") };
}

// pendingUserList drops unknown names, so dave and a ghost would shrink to dave alone, a valid
// one-to-one. The finder must refuse instead of opening a conversation with fewer peers than were
// asked for.
void tst_TovraConvoFind::peersMustAllResolve()
{
    QFETCH(QStringList, pending);
    QVERIFY(contact(QStringLiteral("dave")));
    const int before = convoCount();
    TovraConvoFind finder(true, 3600, 0, QString(), TovraConvo::OneToOne);
    for (const QString &name : pending)
        finder.addPendingUser(name);
    QVERIFY(!finder.findOrCreateConvo());
    QVERIFY(!finder.convo);
    QCOMPARE(convoCount(), before);
}

void tst_TovraConvoFind::nothingCreatedWhenCreationIsOff()
{
    TovraUser *erin = contact(QStringLiteral("erin"));
    QVERIFY(erin);
    const int before = convoCount();
    // The first constructor argument turns creation on or off; with false, a peer without a
    // conversation gives null and the list stays as it was.
    TovraConvoFind look(false, 3600, 0, QString(), TovraConvo::OneToOne);
    look.addPendingUser(QStringLiteral("erin"));
    QVERIFY(!look.findOrCreateConvo());
    QCOMPARE(convoCount(), before);

    // Once it exists, a finder without creation finds it.
    TovraConvoFind make(true, 3600, 0, QString(), TovraConvo::OneToOne);
    make.addPendingUser(QStringLiteral("erin"));
    TovraConvo *made = make.findOrCreateConvo();
    QVERIFY(made);
    TovraConvoFind again(false, 3600, 0, QString(), TovraConvo::OneToOne);
    again.addPendingUser(QStringLiteral("erin"));
    QCOMPARE(again.findOrCreateConvo(), made);

    // Rooms are not looked up but always made new, so without creation there is nothing to return.
    // The count below rises only by the conversation made for erin.
    TovraConvoFind room(false, 3600, 0, QStringLiteral("t"), TovraConvo::Room);
    QVERIFY(!room.findOrCreateConvo());
    QCOMPARE(convoCount(), before + 1);
}

void tst_TovraConvoFind::roomsAndGroupsAreAlwaysNew_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("expectedTitle");
    QTest::newRow("room") << int(TovraConvo::Room) << QStringLiteral("S")
                          << QStringLiteral("Planning");
    // The finder is given the title Planning for both rows, but a group must end up with an empty
    // tag.
    QTest::newRow("group") << int(TovraConvo::Group) << QStringLiteral("G") << QString();
}

void tst_TovraConvoFind::roomsAndGroupsAreAlwaysNew()
{
    QFETCH(int, type);
    QFETCH(QString, prefix);
    QFETCH(QString, expectedTitle);
    // A pending peer plays no part in a room's or group's id or members.
    QVERIFY(contact(QStringLiteral("frank")));
    const int before = convoCount();
    QList<TovraConvo *> made;
    // Both passes use identical input, so a finder that reused the first result would be caught on
    // the second.
    for (int i = 0; i < 2; ++i) {
        TovraConvoFind finder(true, 3600, 10, QStringLiteral("Planning"), type);
        finder.addPendingUser(QStringLiteral("frank"));
        TovraConvo *convo = finder.findOrCreateConvo();
        QVERIFY(convo);
        QVERIFY(convo->vGroupId().startsWith(prefix));
        QCOMPARE(convo->convoType, type);
        QCOMPARE(convo->getVGroupTag(), expectedTitle);
        QVERIFY(convo->users().isEmpty());
        QCOMPARE(convo->bor, 10);
        QVERIFY(!made.contains(convo));
        made.append(convo);
    }
    // Two separate objects could still share an id, so the ids are compared as well.
    QVERIFY(made.at(0)->vGroupId() != made.at(1)->vGroupId());
    QCOMPARE(convoCount(), before + 2);
}

void tst_TovraConvoFind::noIdMeansNoConversation()
{
    // The core library makes one-to-one ids for exactly one peer; two peers or none get no id.
    QVERIFY(contact(QStringLiteral("gina")));
    QVERIFY(contact(QStringLiteral("hank")));
    QVERIFY(contact(QStringLiteral("ivan")));
    const int before = convoCount();

    // Both peers are known here, so the null result comes from the missing id and not from an
    // unresolved name.
    TovraConvoFind two(true, 3600, 0, QString(), TovraConvo::OneToOne);
    two.addPendingUser(QStringLiteral("gina"));
    two.addPendingUser(QStringLiteral("hank"));
    QVERIFY(!two.findOrCreateConvo());

    // A second failure must not find a record of the first one's.
    TovraConvoFind other(true, 3600, 0, QString(), TovraConvo::OneToOne);
    other.addPendingUser(QStringLiteral("hank"));
    other.addPendingUser(QStringLiteral("ivan"));
    QVERIFY(!other.findOrCreateConvo());

    TovraConvoFind none(true, 3600, 0, QString(), TovraConvo::OneToOne);
    QVERIFY(!none.findOrCreateConvo());

    QVERIFY(!TovraConvo::findConvo(QString()));
    // Three failed attempts must leave no entry behind in the list.
    QCOMPARE(convoCount(), before);
}

QTEST_GUILESS_MAIN(tst_TovraConvoFind)
#include "tst_TovraConvoFind.moc"
