// The sorted and filtered conversation list over a real rooms model: sort keys, the order they
// give, the typed query and its normalisation, clearing, and re-sorting when a title changes.

#include "ConvoTestSupport.h"
#include "RecordingViewModelHost.h"
#include "ui/models/ConvoItem.h"
#include "ui/models/ConvoModel.h"
#include "ui/models/SortedFilteredConvoModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

using namespace ConvoTest;

namespace {

// Checks a sorting and filtering proxy placed over a real rooms model that is fed from a database.
// For each test, init creates one room per title, loads them into the model and attaches the
// proxy; the tests then type queries or rename a room and read the visible titles back through
// shown(). Titles and queries are compared in a normalised form, without spaces and in lower case.
// Cleanup takes the chain down from the proxy to the database, and the order of those steps
// matters.
const QStringList kTitles { "2nd floor", "Bob, Carol", "alice", "#general", "Zeta", "Anna, Bob",
    "Anna", "Bob, Alice Cooper" };

// In the order of their sort keys.
const QStringList kSorted { "alice", "Anna", "Zeta", "Anna, Bob", "Bob, Alice Cooper", "Bob, Carol",
    "#general", "2nd floor" };

} // namespace

class tst_SortedFilteredConvoModel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_fixture.setUp()); }
    void cleanupTestCase() { m_fixture.tearDown(); }
    void init();
    void cleanup();

    void sortKey_data();
    void sortKey();
    void sortsBySortKey();
    void filter_data();
    void filter();
    void sameQueryTwiceNotifiesOnce();
    void blankQueryShowsEverything();
    void filtersClearShowsAllWithoutNotifying();
    void renamedRoomMovesToItsPlace();

private:
    QStringList shown() const;

    ModelTest::Fixture m_fixture;
    RecordingViewModelHost m_host;
    // Source and proxy are held by pointer so that cleanup can destroy them in a chosen order,
    // while the database is still open.
    std::unique_ptr<ConvoModel> m_rooms;
    std::unique_ptr<SortedFilteredConvoModel> m_proxy;
    std::unique_ptr<QAbstractItemModelTester> m_sourceTester;
    std::unique_ptr<QAbstractItemModelTester> m_proxyTester;
    // Finds a room by the title it was created with; the entry keeps that key after a rename. It
    // holds plain pointers and deletes nothing.
    QHash<QString, TovraConvo *> m_convos;
};

void tst_SortedFilteredConvoModel::init()
{
    QVERIFY(m_fixture.openDatabase());
    m_convos.clear();
    int n = 0;
    for (const QString &title : kTitles) {
        // The counter gives the rooms distinct identifiers, R-sort-1 to R-sort-8, in the unsorted
        // order of kTitles.
        TovraConvo *room
            = groupOrRoom(QStringLiteral("R-sort-%1").arg(++n), TovraConvo::Room, title, {});
        QVERIFY(synchronize(room));
        m_convos.insert(title, room);
    }
    m_rooms = std::make_unique<ConvoModel>(nullptr, true, &m_host);
    m_sourceTester = std::make_unique<QAbstractItemModelTester>(
        m_rooms.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The list is set after the tester is attached, so the tester also watches the rows arrive.
    m_rooms->setConvoList(getConvoList());
    // Guards the later comparisons: a room left over from another test, or one that was not
    // stored, shows up here and not as a puzzling order.
    QCOMPARE(m_rooms->count(), kTitles.size());
    // As the front-end controller sets it up.
    m_proxy = std::make_unique<SortedFilteredConvoModel>();
    m_proxy->setSourceModel(m_rooms.get());
    m_proxy->setSortRole(ConvoModel::SortKeyRole);
    m_proxy->setDynamicSortFilter(true);
    // A QSortFilterProxyModel keeps the source order until sort() is called with a column. From
    // then on the dynamic setting above keeps the rows in place as the data changes.
    m_proxy->sort(0, Qt::AscendingOrder);
    m_proxyTester = std::make_unique<QAbstractItemModelTester>(
        m_proxy.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
}

void tst_SortedFilteredConvoModel::cleanup()
{
    // Testers go before the models they watch, and the proxy before its source.
    m_proxyTester.reset();
    m_proxy.reset();
    m_sourceTester.reset();
    m_rooms.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    // Deferred deletions have to be asked for by type, since no event loop is running here to
    // carry them out. This is done before the database closes, so objects still waiting go first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_fixture.closeDatabase();
}

QStringList tst_SortedFilteredConvoModel::shown() const
{
    QStringList out;
    for (int row = 0; row < m_proxy->rowCount(); ++row)
        out << m_proxy->data(m_proxy->index(row, 0), ConvoModel::ConvoNameRole).toString();
    return out;
}

// The first digit is 1 if the title starts with a letter from a to z in either case, otherwise 2.
// The second is 2 if it contains a comma, otherwise 1. The title follows in lower case without
// spaces: "Bob, Carol" starts with a letter and has a comma, which gives 12bob,carol.
void tst_SortedFilteredConvoModel::sortKey_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("key");
    QTest::newRow("one name") << "alice"
                              << "11alice";
    QTest::newRow("group title") << "Bob, Carol"
                                 << "12bob,carol";
    QTest::newRow("digit first") << "2nd floor"
                                 << "212ndfloor";
    QTest::newRow("symbol first") << "#general"
                                  << "21#general";
    QTest::newRow("spaces removed, lower case") << " Big  Room "
                                                << "11bigroom";
    // The accented letter is put in lower case like the others but does not count as a to z, so
    // the title sorts among digits and symbols.
    QTest::newRow("letter outside a-z") << "Émile"
                                        << "21émile";
    // With no first character the title falls into the group of non-letters, and the key is just
    // the two digits.
    QTest::newRow("empty") << ""
                           << "21";
    QTest::newRow("only a comma") << ","
                                  << "22,";
}

void tst_SortedFilteredConvoModel::sortKey()
{
    QFETCH(QString, title);
    QFETCH(QString, key);
    QCOMPARE(ConvoItem::sortKeyFor(title), key);
}

void tst_SortedFilteredConvoModel::sortsBySortKey()
{
    QCOMPARE(shown(), kSorted);
    QCOMPARE(m_proxy->roleNames(), m_rooms->roleNames());
    QVERIFY(!m_proxy->isQuery());
}

void tst_SortedFilteredConvoModel::filter_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("spaces and capitals") << "Ali Ce"
                                         << "alice" << QStringList { "alice", "Bob, Alice Cooper" };
    QTest::newRow("upper case") << "ANNA"
                                << "anna" << QStringList { "Anna", "Anna, Bob" };
    QTest::newRow("with the comma") << "bob,"
                                    << "bob," << QStringList { "Bob, Alice Cooper", "Bob, Carol" };
    // The match runs over the title without its spaces, so "ndfl" is found in "2ndfloor".
    QTest::newRow("across a removed space") << "ndfl"
                                            << "ndfl" << QStringList { "2nd floor" };
    QTest::newRow("symbol") << "#"
                            << "#" << QStringList { "#general" };
    QTest::newRow("no match") << "zz"
                              << "zz" << QStringList();
}

void tst_SortedFilteredConvoModel::filter()
{
    QFETCH(QString, query);
    QFETCH(QString, stored);
    QFETCH(QStringList, expected);
    // Created after init has set up the proxy, so it counts the notifications of this query alone.
    QSignalSpy queryChanged(m_proxy.get(), &SortedFilteredConvoModel::isQueryChanged);
    m_proxy->filterQuerySet(query);
    QCOMPARE(m_proxy->query(), stored);
    QCOMPARE(m_proxy->isQuery(), true);
    QCOMPARE(queryChanged.count(), 1);
    QCOMPARE(shown(), expected);
}

// All three spellings normalise to "alice". The comparison is made on that form, so the second and
// third call change nothing.
void tst_SortedFilteredConvoModel::sameQueryTwiceNotifiesOnce()
{
    QSignalSpy queryChanged(m_proxy.get(), &SortedFilteredConvoModel::isQueryChanged);
    m_proxy->filterQuerySet(QStringLiteral("Ali Ce"));
    m_proxy->filterQuerySet(QStringLiteral("alice"));
    m_proxy->filterQuerySet(QStringLiteral(" ALICE "));
    QCOMPARE(queryChanged.count(), 1);
    QCOMPARE(shown(), (QStringList { "alice", "Bob, Alice Cooper" }));
}

void tst_SortedFilteredConvoModel::blankQueryShowsEverything()
{
    m_proxy->filterQuerySet(QStringLiteral("zeta"));
    QCOMPARE(shown(), QStringList { "Zeta" });
    QSignalSpy queryChanged(m_proxy.get(), &SortedFilteredConvoModel::isQueryChanged);
    // Spaces are removed, which leaves an empty query. Coming from "zeta" that is a change, so it
    // is announced once.
    m_proxy->filterQuerySet(QStringLiteral("   "));
    QCOMPARE(queryChanged.count(), 1);
    QCOMPARE(m_proxy->query(), QString());
    QVERIFY(!m_proxy->isQuery());
    QCOMPARE(shown(), kSorted);
    // Already empty: nothing to tell.
    m_proxy->filterQuerySet(QString());
    QCOMPARE(queryChanged.count(), 1);
}

void tst_SortedFilteredConvoModel::filtersClearShowsAllWithoutNotifying()
{
    m_proxy->filterQuerySet(QStringLiteral("bob"));
    // The three are "Bob, Carol", "Anna, Bob" and "Bob, Alice Cooper".
    QCOMPARE(shown().size(), 3);
    QSignalSpy queryChanged(m_proxy.get(), &SortedFilteredConvoModel::isQueryChanged);
    m_proxy->filtersClear();
    QCOMPARE(shown(), kSorted);
    QVERIFY(!m_proxy->isQuery());
    // Clearing drops the query silently, in contrast to setting an empty one. Code that follows
    // isQueryChanged does not hear of it.
    QCOMPARE(queryChanged.count(), 0);
}

void tst_SortedFilteredConvoModel::renamedRoomMovesToItsPlace()
{
    // Matches every title except "2nd floor", so a rename can both move a row and filter it out.
    m_proxy->filterQuerySet(QStringLiteral("a"));
    const QStringList before = shown();
    QVERIFY(before.contains(QStringLiteral("Zeta")));
    TovraConvo *zeta = m_convos.value(QStringLiteral("Zeta"));
    onWorker([&] { zeta->setVGroupTag(QStringLiteral("Aardvark")); });
    // Delivers the queued calls through which the change made on the worker reaches the model;
    // without this the list would still show the old title.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    // The source names the sort key beside the title, so the proxy re-sorts and re-filters.
    QCOMPARE(shown(),
        (QStringList { "Aardvark", "alice", "Anna", "Anna, Bob", "Bob, Alice Cooper", "Bob, Carol",
            "#general" }));
    onWorker([&] { zeta->setVGroupTag(QStringLiteral("Xyz")); });
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    // Both names are checked: the new one has to be filtered out, and the old one must not linger
    // as a stale row.
    QVERIFY(!shown().contains(QStringLiteral("Xyz"))); // no "a" in it any more
    QVERIFY(!shown().contains(QStringLiteral("Aardvark")));
}

// The moc include below is needed because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(tst_SortedFilteredConvoModel)
#include "tst_SortedFilteredConvoModel.moc"
