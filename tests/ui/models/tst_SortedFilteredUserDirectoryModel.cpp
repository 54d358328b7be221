// The sorted and filtered view of a user list: directory types, the typed text, hiding the
// signed-in user and the two orders.

#include "core/api/DirSearchEntry.h"
#include "ui/models/SortedFilteredUserDirectoryModel.h"
#include "ui/models/TovraUserDirectoryModel.h"
#include "ui/models/UserListModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

using Proxy = SortedFilteredUserDirectoryModel;
using Roles = UserListModel;

namespace {

// Runs a user list proxy over hand-made rows to check which users it shows and in what order.
// People are described as plain records, turned into items of a QStandardItemModel by rowFor and
// fill, passed through the proxy, and read back as user names by names(). A subclass that counts
// filter runs shows whether a setter really filtered again. One test uses the real directory model
// instead, to cover the keys it builds for search hits. No test calls sort(), so the order comes
// from the proxy itself.
struct Person
{
    QString userName;
    QString displayName;
    // Compared as text, so the leading digit groups the rows: 1 for the names starting with a
    // letter here, then 2, then 3 for server rows.
    QString sortKey;
    bool favorite = false;
    bool blocked = false;
    bool recent = false;
    bool isNew = false;
    bool searchResult = false;
    bool serverContact = false;
    // Orders the recent users, highest value first; the other directory types go by the sort key.
    qint64 lastActive = 0;
};

// The people of every filter case; the sort keys put them in this order.
QList<Person> people()
{
    // The flags overlap on purpose: carl is both favourite and blocked, bert recent and blocked,
    // fred recent and new. Self has a capital in the user name for the cases that hide the
    // signed-in user. Position matters too, since followsSourceChanges addresses anna as row 0 and
    // emil as row 4.
    return {
        { "anna", "Anna Smith", "1ANNASMITHANNA", true, false, false, false, false, false, 10 },
        { "bert", "Bert", "1BERTBERT", false, true, true, false, false, false, 20 },
        { "carl", "Carl", "1CARLCARL", true, true, false, false, false, false, 30 },
        { "dora", "Dora", "1DORADORA", false, false, false, true, false, false, 0 },
        { "emil", "Emil", "1EMILEMIL", false, false, true, false, false, false, 500 },
        { "fred", "Fred", "1FREDFRED", false, false, true, true, false, false, 900 },
        { "gina", "Gina", "1GINAGINA", false, false, false, false, true, false, 40 },
        { "Self", "Me", "1MESELF", false, false, false, false, false, false, 50 },
        { "9lives", "9lives", "29LIVES", false, false, false, false, false, false, 60 },
        // A server row left over without its mark: never matches a text.
        { "ghost", "anna ghost", "30", false, false, false, false, false, true, 0 },
        { "srv1", "Zed Server", "31", false, false, false, false, true, true, 0 },
    };
}

QStandardItem *rowFor(const Person &p)
{
    // All roles are set before the item joins a model, so a proxy already attached sees a complete
    // row when it is inserted. The model takes ownership in appendRow.
    auto *item = new QStandardItem;
    item->setData(p.userName, Roles::UserNameRole);
    item->setData(p.displayName, Roles::DisplayNameRole);
    item->setData(p.sortKey, Roles::SortKeyRole);
    item->setData(p.favorite, Roles::IsFavoriteRole);
    item->setData(p.blocked, Roles::IsBlockedRole);
    item->setData(p.recent, Roles::IsRecentRole);
    item->setData(p.isNew, Roles::IsNewRole);
    item->setData(p.searchResult, Roles::IsSearchResultRole);
    item->setData(p.serverContact, Roles::IsServerContactRole);
    item->setData(p.lastActive, Roles::TimeLastActiveRole);
    return item;
}

void fill(QStandardItemModel *model, const QList<Person> &rows)
{
    for (const Person &p : rows)
        model->appendRow(rowFor(p));
}

QStringList names(const QAbstractItemModel &model)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.index(row, 0).data(Roles::UserNameRole).toString();
    return out;
}

// Counts the filter's runs, to see whether a setter re-filtered.
class CountingProxy : public Proxy
{
public:
    // Mutable because filterAcceptsRow is const. Calls through accepts() are counted as well.
    mutable int runs = 0;
    // Opens the protected filter to the tests, which can then ask about a row number that does not
    // exist.
    bool accepts(int row) const { return filterAcceptsRow(row, QModelIndex()); }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override
    {
        ++runs;
        return Proxy::filterAcceptsRow(sourceRow, sourceParent);
    }
};

} // namespace

// Holds no state: the tests build their models as locals, so none depends on another having run.
class tst_SortedFilteredUserDirectoryModel : public QObject
{
    Q_OBJECT
private slots:
    void filterAndOrder_data();
    void filterAndOrder();
    void settersEmitOnChangeOnly_data();
    void settersEmitOnChangeOnly();
    void queryStoredLowerCase();
    void withoutSourceAcceptsNothing();
    void followsSourceChanges();
    void searchIndexOrderIsTextual();
    void dirTypeSwitchesComparison();
};

void tst_SortedFilteredUserDirectoryModel::filterAndOrder_data()
{
    QTest::addColumn<int>("dirType");
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("filterSelf");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QStringList>("expected");

    // Leaves out bert and carl, who are blocked, and ghost, which is marked as a server contact
    // but not as a search result. The rest follow their sort keys, from 1ANNASMITHANNA to 31.
    QTest::newRow("all") << int(Proxy::ALL) << QString() << false << QString()
                         << QStringList { "anna", "dora", "emil", "fred", "gina", "Self", "9lives",
                                "srv1" };
    QTest::newRow("favorites leave blocked favourite out")
        << int(Proxy::FAVORITES) << QString() << false << QString() << QStringList { "anna" };
    // fred has 900 and emil 500. dora is not marked recent but is new, so she is included and
    // comes last with 0. bert is recent but blocked, and stays out.
    QTest::newRow("recents by last activity, new ones too")
        << int(Proxy::RECENTS) << QString() << false << QString()
        << QStringList { "fred", "emil", "dora" };
    // Under this type the blocked flag is what counts, so the blocked favourite carl appears here.
    // The search hits gina and srv1 do not: their mark does not override the directory type.
    QTest::newRow("blocked") << int(Proxy::BLOCKED) << QString() << false << QString()
                             << QStringList { "bert", "carl" };
    QTest::newRow("not set shows everything")
        << int(Proxy::NOT_SET) << QString() << false << QString()
        << QStringList { "anna", "bert", "carl", "dora", "emil", "fred", "gina", "Self", "9lives",
               "srv1" };
    // The value 7 is treated like no type, so the blocked bert is shown, while the text still
    // applies: anna, carl and dora have no "e". gina and srv1 stay because they are search
    // results.
    QTest::newRow("unknown type shows everything")
        << 7 << QStringLiteral("e") << false << QString()
        << QStringList { "bert", "emil", "fred", "gina", "Self", "9lives", "srv1" };
    QTest::newRow("text in display name; search hits whatever the text")
        << int(Proxy::ALL) << QStringLiteral("Smi") << false << QString()
        << QStringList { "anna", "gina", "srv1" };
    QTest::newRow("text in user name") << int(Proxy::ALL) << QStringLiteral("LIVES") << false
                                       << QString() << QStringList { "gina", "9lives", "srv1" };
    // "meself" is display name and user name run together, as in the key 1MESELF; neither name
    // contains it alone.
    QTest::newRow("text spanning display and user name")
        << int(Proxy::ALL) << QStringLiteral("meself") << false << QString()
        << QStringList { "gina", "Self", "srv1" };
    QTest::newRow("blocked match under blocked") << int(Proxy::BLOCKED) << QStringLiteral("carl")
                                                 << false << QString() << QStringList { "carl" };
    // The row's user name "Self" is put in lower case before it is compared with the name given.
    QTest::newRow("self hidden by lower-case name")
        << int(Proxy::ALL) << QString() << true << QStringLiteral("self")
        << QStringList { "anna", "dora", "emil", "fred", "gina", "9lives", "srv1" };
    // The given name is compared as it stands, so whoever sets it has to pass it in lower case.
    QTest::newRow("self not hidden by upper-case name")
        << int(Proxy::ALL) << QString() << true << QStringLiteral("SELF")
        << QStringList { "anna", "dora", "emil", "fred", "gina", "Self", "9lives", "srv1" };
    QTest::newRow("name given but filter off")
        << int(Proxy::ALL) << QString() << false << QStringLiteral("self")
        << QStringList { "anna", "dora", "emil", "fred", "gina", "Self", "9lives", "srv1" };
    // gina would pass as a search result in spite of the text, but the check for the signed-in
    // user comes out ahead. srv1 remains as the other hit.
    QTest::newRow("hiding self wins over search mark")
        << int(Proxy::NOT_SET) << QStringLiteral("zzz") << true << QStringLiteral("gina")
        << QStringList { "srv1" };
}

void tst_SortedFilteredUserDirectoryModel::filterAndOrder()
{
    QFETCH(int, dirType);
    QFETCH(QString, query);
    QFETCH(bool, filterSelf);
    QFETCH(QString, username);
    QFETCH(QStringList, expected);

    // Declared before the proxy and the tester, so it is destroyed after both.
    QStandardItemModel source;
    Proxy proxy;
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    proxy.setDynamicSortFilter(true);
    proxy.setSourceModel(&source);
    // Rows arrive after the settings and in reverse, so the order comes from the proxy.
    proxy.setDirType(dirType);
    proxy.setQuery(query);
    proxy.setFilterSelf(filterSelf);
    proxy.setUsername(username);
    QList<Person> rows = people();
    // In reverse, the rows arrive in the opposite of the expected order, so a proxy that just kept
    // the source order would fail.
    std::reverse(rows.begin(), rows.end());
    fill(&source, rows);
    QCOMPARE(names(proxy), expected);
}

void tst_SortedFilteredUserDirectoryModel::settersEmitOnChangeOnly_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("first");
    QTest::addColumn<QVariant>("same");
    QTest::newRow("dirType") << QByteArray("dirType") << QVariant(3) << QVariant(3);
    QTest::newRow("filterSelf") << QByteArray("filterSelf") << QVariant(true) << QVariant(true);
    QTest::newRow("username") << QByteArray("username") << QVariant(QStringLiteral("Al"))
                              << QVariant(QStringLiteral("Al"));
    // Both spellings are stored as "abc", so the second one is no change although the strings
    // differ.
    QTest::newRow("query") << QByteArray("query") << QVariant(QStringLiteral("AbC"))
                           << QVariant(QStringLiteral("aBc"));
}

void tst_SortedFilteredUserDirectoryModel::settersEmitOnChangeOnly()
{
    QFETCH(QByteArray, property);
    QFETCH(QVariant, first);
    QFETCH(QVariant, same);
    QStandardItemModel source;
    fill(&source, people());
    CountingProxy proxy;
    proxy.setSourceModel(&source);
    // Looks the property up by name, so one test body serves all four. An unknown name gives index
    // -1 and an invalid property, which the next check reports.
    const QMetaProperty meta
        = proxy.metaObject()->property(proxy.metaObject()->indexOfProperty(property));
    QVERIFY(meta.isValid() && meta.isWritable());
    QSignalSpy changed(&proxy, meta.notifySignal());
    // Set to zero here because attaching the filled source may already have run the filter.
    proxy.runs = 0;
    QVERIFY(proxy.setProperty(property, first));
    QCOMPARE(changed.count(), 1);
    QVERIFY(proxy.runs > 0);
    proxy.runs = 0;
    QVERIFY(proxy.setProperty(property, same));
    QCOMPARE(changed.count(), 1);
    // Setting the same value has to cost nothing: no signal and no pass over the rows.
    QCOMPARE(proxy.runs, 0);
}

void tst_SortedFilteredUserDirectoryModel::queryStoredLowerCase()
{
    Proxy proxy;
    // Case is folded but the inner space stays. The user name below is kept exactly as given.
    proxy.setQuery(QStringLiteral("MiXeD Case"));
    QCOMPARE(proxy.query(), QStringLiteral("mixed case"));
    proxy.setUsername(QStringLiteral("UpPer"));
    QCOMPARE(proxy.username(), QStringLiteral("UpPer"));
    QCOMPARE(proxy.dirType(), int(Proxy::ALL));
    QVERIFY(!proxy.filterSelf());
}

void tst_SortedFilteredUserDirectoryModel::withoutSourceAcceptsNothing()
{
    CountingProxy proxy;
    QCOMPARE(proxy.rowCount(), 0);
    // Asks the filter directly while there is no source model; it has to return false without
    // touching one.
    QVERIFY(!proxy.accepts(0));
    QStandardItemModel source;
    fill(&source, people());
    proxy.setSourceModel(&source);
    QVERIFY(proxy.accepts(0));
    // The row number equals the row count, one more than the last valid row, so no index exists
    // for it.
    QVERIFY(!proxy.accepts(source.rowCount())); // past the end
}

void tst_SortedFilteredUserDirectoryModel::followsSourceChanges()
{
    QStandardItemModel source;
    Proxy proxy;
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    proxy.setDynamicSortFilter(true);
    proxy.setSourceModel(&source);
    fill(&source, people());
    proxy.setDirType(Proxy::FAVORITES);
    // carl is a favourite too but blocked, which leaves anna.
    QCOMPARE(names(proxy), QStringList { "anna" });
    // Starring a user shows it; blocking it hides it again.
    source.item(4)->setData(true, Roles::IsFavoriteRole);
    QCOMPARE(names(proxy), (QStringList { "anna", "emil" }));
    // Row 0 of the source is anna, whatever her place in the proxy.
    source.item(0)->setData(true, Roles::IsBlockedRole);
    QCOMPARE(names(proxy), QStringList { "emil" });
    // A new sort key moves the row.
    source.item(0)->setData(false, Roles::IsBlockedRole);
    // 1ZZZ sorts after 1EMILEMIL, so anna moves behind emil.
    source.item(0)->setData(QStringLiteral("1ZZZ"), Roles::SortKeyRole);
    QCOMPARE(names(proxy), (QStringList { "emil", "anna" }));
    // Row 4 of the source is emil. Removing it has to take the matching proxy row along.
    source.removeRow(4);
    QCOMPARE(names(proxy), QStringList { "anna" });
}

// Search hits are ordered by their index written as text: 1, 10, 2.
void tst_SortedFilteredUserDirectoryModel::searchIndexOrderIsTextual()
{
    TovraUserDirectoryModel directory;
    Proxy proxy;
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    proxy.setDynamicSortFilter(true);
    proxy.setSourceModel(&directory);
    QMap<QString, TovraSearchResult *> hits;
    // These three show the difference between text and number order: by number 10 would come last,
    // as text it falls between 1 and 2.
    for (int index : { 2, 10, 1 }) {
        const QString name = QStringLiteral("hit%1").arg(index);
        hits.insert(name,
            new TovraCore::DirSearchEntry(TovraCore::DirSearchEntry::kServerResult, index, name,
                QStringLiteral("id-") + name, QStringLiteral("Hit ") + name, false, nullptr));
    }
    directory.slotSearchItems(hits);
    QCOMPARE(directory.rowCount(), 3);
    QCOMPARE(names(proxy), (QStringList { "hit1", "hit10", "hit2" }));
    QStringList keys;
    for (int row = 0; row < proxy.rowCount(); ++row)
        keys << proxy.index(row, 0).data(Roles::SortKeyRole).toString();
    // The key is the server digit 3 followed by the index: 31 comes before 310 as its beginning,
    // and 310 before 32 because 1 is lower than 2 in the second place.
    QCOMPARE(keys, (QStringList { "31", "310", "32" }));
}

void tst_SortedFilteredUserDirectoryModel::dirTypeSwitchesComparison()
{
    QStandardItemModel source;
    Proxy proxy;
    proxy.setDynamicSortFilter(true);
    proxy.setSourceModel(&source);
    fill(&source, people());
    // The rows are already in place in sort key order when the type changes, so this covers a
    // switch of comparison on a filled list.
    proxy.setDirType(Proxy::RECENTS);
    // The next sort uses the activity order.
    proxy.invalidate();
    QCOMPARE(names(proxy), (QStringList { "fred", "emil", "dora" }));
    proxy.setDirType(Proxy::ALL);
    // Rebuilds the order again, now by sort key; with the activity order still in use anna, at 10,
    // would not come first.
    proxy.invalidate();
    QCOMPARE(names(proxy).first(), QStringLiteral("anna"));
}

QTEST_MAIN(tst_SortedFilteredUserDirectoryModel)
#include "tst_SortedFilteredUserDirectoryModel.moc"
