// The search model over a temporary encrypted store, under QAbstractItemModelTester: its roles and
// the values of a hit (titles and senders of every kind of conversation, file fields, result
// columns), the rows it announces (reset on clearing, insertions in one batch, removal on expiry),
// the requests that run nothing, and no late hits after a request replaced the running search.

#include "ConvoTestSupport.h"
#include "SearchTestSupport.h"
#include "core/runtime/TovraDispatch.h"
#include "ui/models/SearchModel.h"
#include "ui/models/TovraSearchService.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace SearchTest;
using TovraCore::TovraUser;

namespace {

// Runs real searches over a small set of stored messages and compares the rows, roles and signals
// that result. init() stores six messages in four conversations; each test then makes its own
// Watched, which holds the model, a tester and the spies, and sends its requests through it.
// Searches run on the service's worker, so the tests wait for the completion signal and for
// searching to end before they read the hits. The tests of replaced searches hold the worker at a
// gate while they send the next request.
const QString kSource = QStringLiteral("Tovra_Message");
const QString kField = QStringLiteral("bodyText");

// The model with a tester watching it and spies on what it announces.
struct Watched
{
    // In QtTest mode the tester turns a broken item model rule into a failure of the running test,
    // so each test that makes a Watched also checks the order of the model's announcements.
    Watched()
        : tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest)
        , inserted(&model, &QAbstractItemModel::rowsInserted)
        , removed(&model, &QAbstractItemModel::rowsRemoved)
        , reset(&model, &QAbstractItemModel::modelReset)
        , layout(&model, &QAbstractItemModel::layoutChanged)
        , hitCount(&model, &SearchModel::hitCountChanged)
        , searching(&model, &SearchModel::searchingChanged)
        , complete(model.service(), &TovraSearchService::signalSearchComplete)
        , starting(model.service(), &TovraSearchService::signalSearchStarting)
    { }
    // Keeps the row order, so comparing the result with a list checks the sorting as well as the
    // content.
    QStringList ids() const
    {
        QStringList list;
        for (int row = 0; row < model.rowCount(); ++row)
            list.append(model.msgID(row));
        return list;
    }
    // (first, last) of every rowsInserted.
    QList<QPair<int, int>> insertions() const
    {
        // The signal carries parent, first and last, hence arguments 1 and 2. Five hits announced
        // together give the single pair 0 and 4, while five separate insertions would give five
        // pairs.
        QList<QPair<int, int>> list;
        for (const QList<QVariant> &args : inserted)
            list.append({ args.at(1).toInt(), args.at(2).toInt() });
        return list;
    }
    // Lets a test count signals from this point on, after a first search has already filled the
    // model.
    void clearSpies()
    {
        for (QSignalSpy *spy :
            { &inserted, &removed, &reset, &layout, &hitCount, &searching, &complete, &starting })
            spy->clear();
    }
    // Runs a keyword search to its end.
    bool search(const QString &keywords)
    {
        // Taken before the request so that an earlier search is not mistaken for this one: with 1
        // completion already counted, the wait needs a second. It also needs searching to be over,
        // whichever of the two comes first. When Qt's default waiting time runs out the result is
        // false, so callers have to check it.
        const int done = complete.count();
        model.searchKeywords(keywords, kSource, kField, true);
        return QTest::qWaitFor([&] { return complete.count() > done && !model.searching(); });
    }

    // Has to stay the first member. Members are built in the order of their declaration, and the
    // tester and the spies take the address of the model or its service; for the same reason it
    // must be destroyed last.
    SearchModel model;
    QAbstractItemModelTester tester;
    QSignalSpy inserted;
    QSignalSpy removed;
    QSignalSpy reset;
    QSignalSpy layout;
    QSignalSpy hitCount;
    QSignalSpy searching;
    QSignalSpy complete;
    QSignalSpy starting;
};

} // namespace

class tst_SearchModel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void roleNames();
    void values_data();
    void values();
    void columnValues();
    void hitsAreInsertedInOneBatch();
    void requests_data();
    void requests();
    void newRequestResetsTheHits();
    void requestsThatRunNothing_data();
    void requestsThatRunNothing();
    void expiringHitLeaves();
    void rowsOutsideTheHits();
    void noLateHitsAfterAClearingRequest();
    void newerSearchReplacesTheRunningOne();

private:
    ModelTest::Fixture m_fixture;
    // Handed to store() in init() and deleted in cleanup(), by which time the test's local model
    // is gone.
    QList<TovraMessage *> m_owned;
    QString m_selfName;
};

void tst_SearchModel::initTestCase()
{
    // The arguments of layoutChanged need registered types before a QSignalSpy can record them, so
    // this comes before the first Watched is made.
    qRegisterMetaType<QList<QPersistentModelIndex>>();
    qRegisterMetaType<QAbstractItemModel::LayoutChangeHint>();
    QVERIFY(m_fixture.setUp());
}

void tst_SearchModel::cleanupTestCase()
{
    m_fixture.tearDown();
}

void tst_SearchModel::init()
{
    QVERIFY(m_fixture.openDatabase());
    TovraUser *self = TovraUser::getSelfUser();
    QVERIFY(self);
    m_selfName = self->firstName.isEmpty() ? self->getUserName()
                                           : self->firstName + QLatin1Char(' ') + self->lastName;
    TovraUser *bob = ConvoTest::contact(QStringLiteral("bob"));
    TovraUser *carol = ConvoTest::contact(QStringLiteral("carol"));
    QVERIFY(bob && carol);
    // Bob gets a first and a last name and carol gets none, so the sender role is seen both ways:
    // as the full name and as the plain user name. The names are set before the users enter the
    // list.
    bob->firstName = QStringLiteral("Bob");
    bob->lastName = QStringLiteral("Builder");
    bob->addToUserList();
    carol->addToUserList();
    QVERIFY(TovraUser::findInList(bob->userIdHash()));

    // The four conversations cover the title cases: a room with a title, a group without one, a
    // one-to-one with a member, and a one-to-one with no member to name.
    TovraConvo *room = ConvoTest::groupOrRoom(
        QStringLiteral("Rsearch"), TovraConvo::Room, QStringLiteral("Lobby"), { bob });
    TovraConvo *group = ConvoTest::groupOrRoom(
        QStringLiteral("Gsearch"), TovraConvo::Group, QString(), { bob, carol });
    TovraConvo *single = ConvoTest::oneToOne(carol);
    TovraConvo *empty = new TovraConvo(
        QStringLiteral("Oempty"), QString(), {}, 3600, TovraConvo::OneToOne, true, 0);
    for (TovraConvo *c : { room, group, single, empty })
        QVERIFY(c && c->id != -1);

    struct Row
    {
        TovraConvo *convo;
        Stored stored;
        QString sender;
    };
    // The times fix the expected order: 5000, 4000, 3000, 2000 and 1000 put room, group, single,
    // empty and file at rows 0 to 4. The unread message has the latest time, 6000, so it would
    // stand at row 0 if unread messages were found. The file message is the starred one, and its
    // text comes from the file body.
    const QList<Row> rows {
        { room, { QStringLiteral("t-room"), QStringLiteral("needle in the room"), 5000 },
            bob->userIdHash() },
        { group, { QStringLiteral("t-group"), QStringLiteral("needle in the group"), 4000 },
            carol->userIdHash() },
        { single, { QStringLiteral("t-single"), QStringLiteral("needle said to me"), 3000 },
            QStringLiteral("stranger-hash") },
        { empty, { QStringLiteral("t-empty"), QStringLiteral("needle nowhere"), 2000 },
            bob->userIdHash() },
        { group,
            { QStringLiteral("t-file"), QString(), 1000, true, true,
                fileBody(
                    QStringLiteral("needle.png"), QStringLiteral("image/png"), 4096, 0, 640, 480),
                QStringLiteral("needle.png") },
            carol->userIdHash() },
        { group, { QStringLiteral("t-unread"), QStringLiteral("needle unread"), 6000, false },
            carol->userIdHash() },
    };
    // Names the message that could not be stored, since the loop alone would not tell which one
    // failed.
    for (const Row &row : rows)
        QVERIFY2(store(row.convo, row.stored, &m_owned, row.sender), qPrintable(row.stored.id));
}

void tst_SearchModel::cleanup()
{
    qDeleteAll(m_owned);
    m_owned.clear();
    m_fixture.closeDatabase();
}

void tst_SearchModel::roleNames()
{
    Watched w;
    // The fixed roles are known before any search.
    QCOMPARE(w.model.roleNames(), SearchModel::fixedRoleNames());
    QVERIFY(w.search(QStringLiteral("needle")));
    const QHash<int, QByteArray> roles = w.model.roleNames();
    // Numbers and names are written out instead of taken from the model's enum, so a shifted or
    // renamed role fails here.
    const QList<QPair<int, QByteArray>> fixed { { 257, "urls" }, { 258, "emails" },
        { 259, "images" }, { 260, "files" }, { 261, "searchtitle" }, { 262, "searchsender" },
        { 263, "searchdate" }, { 264, "searchtime" }, { 265, "searchmsgid" }, { 266, "isstarred" },
        { 267, "fileType" }, { 268, "basicType" }, { 269, "basicExtension" }, { 270, "thumbImg" },
        { 271, "previewImg" }, { 272, "previewImgHeight" }, { 273, "previewImgWidth" },
        { 274, "audioDuration" }, { 275, "fileName" }, { 276, "cloudFileName" },
        { 277, "hrFileSize" }, { 278, "hrFileType" }, { 279, "hrMime" }, { 280, "filekey" },
        { 281, "filepreviewkey" }, { 282, "isScreenshot" } };
    for (const auto &role : fixed)
        QCOMPARE(roles.value(role.first), role.second);
    QVERIFY(w.model.columnCount() > 30);
    // The 26 fixed roles run from 257 to 282, and the result columns follow from 356 without a
    // gap. With 31 columns, for example, there would be 57 roles, the last one 386, and 387 would
    // have to be absent.
    QCOMPARE(roles.size(), 26 + w.model.columnCount());
    QCOMPARE(roles.value(356), QByteArray("_id"));
    QVERIFY(roles.values().contains("bodyText"));
    QVERIFY(!roles.contains(356 + w.model.columnCount()));
    QVERIFY(!roles.contains(283));
}

// Each row names a message, a role number from the table in roleNames() and the value expected for
// it. An empty QVariant means that the model must give no value at all, not an empty text.
void tst_SearchModel::values_data()
{
    QTest::addColumn<QString>("msgId");
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("value");

    QTest::newRow("room: its title") << "t-room" << 261 << QVariant("Lobby");
    QTest::newRow("group") << "t-group" << 261 << QVariant("Group Conversation:");
    QTest::newRow("one-to-one: the member") << "t-single" << 261 << QVariant("carol");
    QTest::newRow("one-to-one without member") << "t-empty" << 261 << QVariant("<No Title>");
    QTest::newRow("sender with a first name") << "t-room" << 262 << QVariant("Bob Builder");
    QTest::newRow("sender without first name") << "t-group" << 262 << QVariant("carol");
    // Expected date and time are computed in local time, as the test would otherwise depend on the
    // machine's time zone. Second 5000 is 1:23 AM on Jan 01 in UTC, but still the evening of Dec
    // 31 five hours further west.
    QTest::newRow("date") << "t-room" << 263
                          << QVariant(QDateTime::fromSecsSinceEpoch(5000).toString("MMM dd"));
    QTest::newRow("time") << "t-room" << 264
                          << QVariant(QDateTime::fromSecsSinceEpoch(5000).toString("h:mm AP"));
    QTest::newRow("not starred") << "t-room" << 266 << QVariant(false);
    QTest::newRow("starred") << "t-file" << 266 << QVariant(true);
    QTest::newRow("text: no file") << "t-room" << 267 << QVariant(0);
    QTest::newRow("picture") << "t-file" << 267 << QVariant(2);
    QTest::newRow("basicType") << "t-file" << 268 << QVariant("image");
    QTest::newRow("basicExtension") << "t-file" << 269 << QVariant("PNG");
    QTest::newRow("thumbImg") << "t-file" << 270
                              << QVariant("qrc:/images/mimeicons/generic_file_icon.png");
    QTest::newRow("previewImg") << "t-file" << 271 << QVariant("guid-needle.png");
    // Height and width come from the last two numbers given to fileBody() in init(), where the
    // width of 640 stands before the height of 480.
    QTest::newRow("previewImgHeight") << "t-file" << 272 << QVariant(480);
    QTest::newRow("previewImgWidth") << "t-file" << 273 << QVariant(640);
    QTest::newRow("audioDuration") << "t-file" << 274 << QVariant::fromValue<quint64>(0);
    QTest::newRow("fileName") << "t-file" << 275 << QVariant("needle.png");
    QTest::newRow("cloudFileName") << "t-file" << 276 << QVariant("guid-needle.png");
    // The stored size is 4096 bytes, and 4096 / 1024 gives 4.0.
    QTest::newRow("hrFileSize") << "t-file" << 277 << QVariant("4.0 KB");
    QTest::newRow("hrFileType") << "t-file" << 278 << QVariant("Portable Network Graphic");
    QTest::newRow("hrMime") << "t-file" << 279 << QVariant("png");
    QTest::newRow("filekey") << "t-file" << 280 << QVariant("01ab");
    QTest::newRow("filepreviewkey") << "t-file" << 281 << QVariant("01ab");
    QTest::newRow("isScreenshot") << "t-file" << 282 << QVariant(false);
    // These four roles have a name in the role table but give no value, even for a hit that
    // exists.
    QTest::newRow("emails: no value") << "t-room" << 258 << QVariant();
    QTest::newRow("images: no value") << "t-room" << 259 << QVariant();
    QTest::newRow("files: no value") << "t-room" << 260 << QVariant();
    QTest::newRow("searchmsgid: no value") << "t-room" << 265 << QVariant();
    // 256 lies just below the fixed roles and 355 just below the column roles, so these two catch
    // a range check that is off by one.
    QTest::newRow("below the table") << "t-room" << 256 << QVariant();
    QTest::newRow("between the tables") << "t-room" << 355 << QVariant();
    QTest::newRow("display role") << "t-room" << int(Qt::DisplayRole) << QVariant();
}

void tst_SearchModel::values()
{
    QFETCH(QString, msgId);
    QFETCH(int, role);
    QFETCH(QVariant, value);

    Watched w;
    QVERIFY(w.search(QStringLiteral("needle")));
    // Looked up by id, so the cases do not depend on the sort order. If the message is not among
    // the hits, the failure prints the ids that were found.
    const int row = w.ids().indexOf(msgId);
    QVERIFY2(row >= 0, qPrintable(w.ids().join(',')));
    const QVariant actual = w.model.data(w.model.index(row, 0), role);
    QCOMPARE(actual, value);
    // The column of the index does not matter.
    QCOMPARE(w.model.data(w.model.index(row, w.model.columnCount() - 1), role), value);
}

void tst_SearchModel::columnValues()
{
    Watched w;
    QVERIFY(w.search(QStringLiteral("needle")));
    const int row = w.ids().indexOf(QStringLiteral("t-file"));
    const QHash<int, QByteArray> roles = w.model.roleNames();
    // columnOf() gives the position of a column by its name, which is added to the first column
    // role. The test thus does not depend on where the store puts msgID or bodyText.
    auto columnRole
        = [&](const QString &name) { return SearchModel::FirstColumnRole + columnOf(roles, name); };
    const QModelIndex index = w.model.index(row, 0);
    QCOMPARE(w.model.data(index, columnRole(QStringLiteral("msgID"))).toString(),
        QStringLiteral("t-file"));
    // For a file the text column shows the extension and the file name, with the matched keyword
    // wrapped in a coloured font tag.
    QCOMPARE(w.model.data(index, columnRole(QStringLiteral("bodyText"))).toString(),
        QStringLiteral("PNG - <font color=\"#F39200\">needle</font>.png"));
    // urls is the first column.
    QCOMPARE(w.model.data(index, 257), w.model.data(index, SearchModel::FirstColumnRole));
    QVERIFY(!w.model.data(index, 257).toString().isEmpty());
    // Past the last column: an empty text.
    const QVariant past = w.model.data(index, SearchModel::FirstColumnRole + 500);
    // A role beyond the columns is answered with a valid but empty string, unlike the numbers
    // between the two role tables, which give an invalid value.
    QVERIFY(past.isValid());
    QCOMPARE(past.toString(), QString());
}

void tst_SearchModel::hitsAreInsertedInOneBatch()
{
    Watched w;
    QVERIFY(w.search(QStringLiteral("needle")));
    // Read messages only, newest first, announced together.
    const QStringList expected { "t-room", "t-group", "t-single", "t-empty", "t-file" };
    QCOMPARE(w.ids(), expected);
    // One pair from 0 to 4 means that the five hits came in a single insertion. The layout count
    // of 0 further down shows that they were not sorted again afterwards.
    QCOMPARE(w.insertions(), (QList<QPair<int, int>> { { 0, 4 } }));
    QCOMPARE(w.model.hitCount(), 5);
    QCOMPARE(w.model.property("hitCount").toInt(), 5);
    QVERIFY(w.hitCount.count() >= 1);
    QCOMPARE(w.searching.count(), 2); // true, then false
    QCOMPARE(w.layout.count(), 0);
    QCOMPARE(w.model.recID(0), QStringLiteral("Rsearch"));
    QCOMPARE(w.model.msgID(4), QStringLiteral("t-file"));
}

// The upper case keyword finds the lower case text, so matching ignores case. The older search
// leaves out t-file, which the current one finds by its file name. In the last case t-room
// contains the word but is not starred, and t-file is starred but does not contain it, so nothing
// is left.
void tst_SearchModel::requests_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("keywords");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("keywords, current search") << "keywords"
                                              << "GROUP" << QStringList { "t-group" };
    QTest::newRow("keywords, older search: body text only")
        << "older"
        << "needle" << QStringList { "t-room", "t-group", "t-single", "t-empty" };
    QTest::newRow("starred") << "star"
                             << "" << QStringList { "t-file" };
    QTest::newRow("starred and keywords") << "starAndKeywords"
                                          << "needle" << QStringList { "t-file" };
    QTest::newRow("starred and keywords, no starred match") << "starAndKeywords"
                                                            << "room" << QStringList();
}

void tst_SearchModel::requests()
{
    QFETCH(QString, request);
    QFETCH(QString, keywords);
    QFETCH(QStringList, expected);
    Watched w;
    if (request == QLatin1String("keywords"))
        w.model.searchKeywords(keywords, kSource, kField, true);
    else if (request == QLatin1String("older"))
        w.model.searchKeywords(keywords, kSource, kField);
    else if (request == QLatin1String("star"))
        w.model.searchStar();
    else
        w.model.searchStarAndKeywords(keywords, kSource, kField);
    // A search without hits has to complete as well, so this wait also serves the case with an
    // empty result.
    QTRY_COMPARE(w.complete.count(), 1);
    QTRY_VERIFY(!w.model.searching());
    QCOMPARE(w.ids(), expected);
    // An empty result must not announce an insertion at all.
    QCOMPARE(w.inserted.count(), expected.isEmpty() ? 0 : 1);
}

void tst_SearchModel::newRequestResetsTheHits()
{
    Watched w;
    QVERIFY(w.search(QStringLiteral("needle")));
    // Drops the signals of the first search, so that the counts below belong to the second request
    // alone.
    w.clearSpies();
    w.model.searchKeywords(QStringLiteral("room"), kSource, kField, true);
    // Cleared at once, with a reset.
    QCOMPARE(w.reset.count(), 1);
    // Read before the event loop runs again, so the old hits have to be gone when searchKeywords()
    // returns and not just when the new search starts.
    QCOMPARE(w.model.rowCount(), 0);
    QCOMPARE(w.model.hitCount(), 0);
    QCOMPARE(w.hitCount.count(), 1);
    QTRY_COMPARE(w.complete.count(), 1);
    QTRY_VERIFY(!w.model.searching());
    QCOMPARE(w.ids(), QStringList { "t-room" });
    QCOMPARE(w.insertions(), (QList<QPair<int, int>> { { 0, 0 } }));
    QCOMPARE(w.reset.count(), 1); // same columns: no further reset
}

// Blank keywords, a source other than the message table, and blank keywords in a starred search
// must each clear the hits without starting a search. The last case shows that a starred search
// with blank keywords does not fall back to listing the starred messages, which would have found
// t-file.
void tst_SearchModel::requestsThatRunNothing_data()
{
    QTest::addColumn<QString>("keywords");
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("starred");
    QTest::newRow("empty keywords") << ""
                                    << "Tovra_Message" << false;
    QTest::newRow("spaces only") << "  \t "
                                 << "Tovra_Message" << false;
    QTest::newRow("room source") << "needle"
                                 << "secure_room" << false;
    QTest::newRow("starred, spaces only") << "   "
                                          << "Tovra_Message" << true;
}

void tst_SearchModel::requestsThatRunNothing()
{
    QFETCH(QString, keywords);
    QFETCH(QString, source);
    QFETCH(bool, starred);
    Watched w;
    QVERIFY(w.search(QStringLiteral("needle")));
    w.clearSpies();
    if (starred)
        w.model.searchStarAndKeywords(keywords, source, kField);
    else
        w.model.searchKeywords(keywords, source, kField, true);
    QCOMPARE(w.reset.count(), 1);
    QCOMPARE(w.model.rowCount(), 0);
    // A search queued behind it proves the worker is past it, having started nothing for it.
    QVERIFY(w.search(QStringLiteral("said")));
    // The spies were cleared before the request, so a single start belongs to the search for said.
    // A start caused by the request under test would make it 2.
    QCOMPARE(w.starting.count(), 1);
    QCOMPARE(w.ids(), QStringList { "t-single" });
}

void tst_SearchModel::expiringHitLeaves()
{
    Watched w;
    QVERIFY(w.search(QStringLiteral("needle")));
    w.clearSpies();
    // Sent from another thread, so the removal may arrive later and is waited for. The group
    // message stands at row 1 of the five hits, which makes the removed range 1 to 1 and moves the
    // three rows below it up by one.
    ModelThreads::onWorker([] { dispatchMessageExpired(QStringLiteral("t-group")); });
    QTRY_COMPARE(w.removed.count(), 1);
    QCOMPARE(w.removed.first().at(1).toInt(), 1);
    QCOMPARE(w.removed.first().at(2).toInt(), 1);
    QCOMPARE(w.ids(), (QStringList { "t-room", "t-single", "t-empty", "t-file" }));
    QCOMPARE(w.model.hitCount(), 4);
    QCOMPARE(w.hitCount.count(), 1);
    // An id that is not among the hits changes nothing.
    ModelThreads::onWorker([] { dispatchMessageExpired(QStringLiteral("t-unread")); });
    // No signal is expected here that could be waited for, so queued events are delivered before
    // the counts are compared.
    ModelThreads::deliver();
    QCOMPARE(w.removed.count(), 1);
    QCOMPARE(w.model.hitCount(), 4);
}

void tst_SearchModel::rowsOutsideTheHits()
{
    Watched w;
    QCOMPARE(w.model.recID(0), QString());
    QCOMPARE(w.model.msgID(0), QString());
    QVERIFY(w.search(QStringLiteral("needle")));
    // Five hits fill rows 0 to 4, so 5 is the first row past the end; -1 and 100 lie further
    // outside on either side. The answer is an empty string in each case.
    for (int row : { -1, 5, 100 }) {
        QCOMPARE(w.model.recID(row), QString());
        QCOMPARE(w.model.msgID(row), QString());
    }
    QCOMPARE(w.model.recID(1), QStringLiteral("Gsearch"));
    QCOMPARE(w.model.msgID(1), QStringLiteral("t-group"));
    // The hits form a flat table, so a hit used as parent has neither rows nor columns.
    QCOMPARE(w.model.rowCount(w.model.index(0, 0)), 0);
    QCOMPARE(w.model.columnCount(w.model.index(0, 0)), 0);
    QVERIFY(!w.model.data(w.model.index(0, 0).sibling(7, 0), 261).isValid());
}

void tst_SearchModel::noLateHitsAfterAClearingRequest()
{
    Watched w;
    // Holds the worker inside the running search, so that the next request surely arrives before
    // that search ends. Declared after w, it is destroyed before the model whose worker it was
    // given.
    FirstHitGate gate(w.model.service()->worker());
    w.model.searchKeywords(QStringLiteral("needle"), kSource, kField, true);
    QVERIFY(gate.waitReached());
    // Blank keywords clear the model and start nothing, so no newer search comes along to hide
    // hits that the first one still sends.
    w.model.searchKeywords(QStringLiteral(" "), kSource, kField, true);
    gate.release();
    // The interrupted search still reports its completion, and the blank request adds none, hence
    // 1.
    QTRY_COMPARE(w.complete.count(), 1);
    QTRY_VERIFY(!w.model.searching());
    // Hits that were still queued get their chance to arrive before the model is checked to be
    // empty.
    ModelThreads::deliver();
    QCOMPARE(w.model.rowCount(), 0);
    QCOMPARE(w.inserted.count(), 0);
}

void tst_SearchModel::newerSearchReplacesTheRunningOne()
{
    Watched w;
    FirstHitGate gate(w.model.service()->worker());
    w.model.searchKeywords(QStringLiteral("needle"), kSource, kField, true);
    QVERIFY(gate.waitReached());
    w.model.searchKeywords(QStringLiteral("nowhere"), kSource, kField, true);
    gate.release();
    // Both searches complete, the replaced one too, so waiting for 1 could end before the newer
    // search has delivered anything.
    QTRY_COMPARE(w.complete.count(), 2);
    QTRY_VERIFY(!w.model.searching());
    // Hits the older search had already sent may show until the newer one starts; then only the
    // newer one's are left.
    QCOMPARE(w.ids(), QStringList { "t-empty" });
    // Only the last insertion is compared, because the older search may have announced rows before
    // it was replaced. The word nowhere occurs in t-empty alone, which gives the range 0 to 0.
    QCOMPARE(w.insertions().last(), (QPair<int, int>(0, 0)));
    QCOMPARE(w.model.hitCount(), 1);
}

QTEST_MAIN(tst_SearchModel)
#include "tst_SearchModel.moc"
