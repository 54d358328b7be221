// The directory search's merging, with queries whose replies the test plays: one set per search
// once every query has replied, ordered by user name code unit by code unit, the first entry under
// a name kept unless its query replaces duplicates, replies of superseded or cancelled searches
// dropped, and every entry that is not handed on released. The server query is driven through its
// request contexts, completed by the test in any order.

#include "core/api/DirSearchEntry.h"
#include "core/api/TovraDirectorySearchContext.h"
#include "core/store/TovraGlobalLists.h"
#include "core/transport/TovraDirSearchMixer.h"
#include "core/transport/TovraDirSearchQueries.h"

#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <vector>

using TovraCore::BaseRepoQuery;
using TovraCore::DirSearchEntry;
using TovraCore::QueryMixer;
using TovraCore::ServerRepoQuery;

namespace {

// A query whose reply the test sends: each search only takes a request number.
class PlayedQuery : public BaseRepoQuery
{
public:
    explicit PlayedQuery(Kind kind)
        : BaseRepoQuery(kind)
    { }
    TovraCore::TovraDirSearchQueryState search(const QString &text) override
    {
        texts.append(text);
        beginRequest();
        return TovraCore::QueryRunning;
    }
    QStringList texts;
};

// "name@index" of an entry; the tag tells the query it came from.
QString describe(const DirSearchEntry *entry)
{
    return entry->username + QLatin1Char('@') + QString::number(entry->index) + QLatin1Char(':')
        + QString::number(entry->kind);
}

class Fixture
{
public:
    Fixture()
        : emitted(tovraUserList(), &TovraNotifyList::searchItems)
    { }
    ~Fixture()
    {
        for (const QList<QVariant> &signal : qAsConst(emitted))
            qDeleteAll(signal.at(0).value<TovraSearchResultMap>()); // the receiver's
    }

    // Entries of one reply, each "name" given index = its position; all tracked.
    QList<DirSearchEntry *> entries(const QStringList &names, int kind)
    {
        QList<DirSearchEntry *> list;
        for (const QString &name : names) {
            auto *entry
                = new DirSearchEntry(kind, list.size(), name, name, QString(), false, nullptr);
            tracked.append(entry);
            list.append(entry);
        }
        return list;
    }

    // What one emission carried, in the receiver's order.
    QStringList emission(int i) const
    {
        QStringList out;
        const TovraSearchResultMap map = emitted.at(i).at(0).value<TovraSearchResultMap>();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            const auto *entry = qobject_cast<const DirSearchEntry *>(it.value());
            out.append(
                entry && entry->username == it.key() ? describe(entry) : QStringLiteral("?"));
        }
        return out;
    }

    // Entries alive now: those handed on; every other one must have been released.
    int alive() const
    {
        int n = 0;
        for (const QPointer<DirSearchEntry> &entry : tracked)
            n += entry ? 1 : 0;
        return n;
    }
    int emittedCount() const
    {
        int n = 0;
        for (const QList<QVariant> &signal : emitted)
            n += signal.at(0).value<TovraSearchResultMap>().size();
        return n;
    }

    QSignalSpy emitted;
    QList<QPointer<DirSearchEntry>> tracked;
};

// Queued hops (query to handler to mixer) run; nothing else is waited for.
void drain()
{
    for (int i = 0; i < 4; ++i)
        QCoreApplication::sendPostedEvents();
}

} // namespace

class tst_TovraDirSearchMixer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { TovraNotifyList::registerTypes(); }
    void mergesOnceEveryQueryReplied_data();
    void mergesOnceEveryQueryReplied();
    void superseded_data();
    void superseded();
    void cancelDropsWhatArrivesAfter();
    void repliesStillQueuedGoWithTheMixer_data();
    void repliesStillQueuedGoWithTheMixer();
    void serverQueryKeepsOnlyTheCurrentReply_data();
    void serverQueryKeepsOnlyTheCurrentReply();
    void serverQueryNotPostedFailsAtOnce();
};

void tst_TovraDirSearchMixer::mergesOnceEveryQueryReplied_data()
{
    QTest::addColumn<QStringList>("local"); // reply of the first query (kind 0)
    QTest::addColumn<QStringList>("server"); // reply of the second (kind 1)
    QTest::addColumn<bool>("serverReplaces");
    QTest::addColumn<bool>("serverFirst"); // the server's reply arrives first
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("ordered by code unit, capitals first")
        << QStringList { "bob", "Zed" } << QStringList { "alice", "Carl", "_x" } << false << false
        << QStringList { "Carl@1:1", "Zed@1:0", "_x@2:1", "alice@0:1", "bob@0:0" };
    QTest::newRow("same name twice in one reply: the first stays") << QStringList { "bob",
        "bob" } << QStringList {} << false << false << QStringList { "bob@0:0" };
    QTest::newRow("same name from both: the first to arrive stays")
        << QStringList { "bob" } << QStringList { "bob" } << false << false
        << QStringList { "bob@0:0" };
    QTest::newRow("same name from both, server arrives first")
        << QStringList { "bob" } << QStringList { "bob" } << false << true
        << QStringList { "bob@0:1" };
    QTest::newRow("a replacing query wins when it arrives last")
        << QStringList { "bob" } << QStringList { "bob", "bob" } << true << false
        << QStringList { "bob@1:1" };
    QTest::newRow("a replacing query that arrived first is not replaced")
        << QStringList { "bob" } << QStringList { "bob" } << true << true
        << QStringList { "bob@0:1" };
    QTest::newRow("nothing found: an empty set")
        << QStringList {} << QStringList {} << false << false << QStringList {};
}

void tst_TovraDirSearchMixer::mergesOnceEveryQueryReplied()
{
    QFETCH(QStringList, local);
    QFETCH(QStringList, server);
    QFETCH(bool, serverReplaces);
    QFETCH(bool, serverFirst);
    QFETCH(QStringList, expected);

    Fixture f;
    PlayedQuery localQuery(BaseRepoQuery::LocalDatabase);
    PlayedQuery serverQuery(BaseRepoQuery::Server);
    {
        QueryMixer mixer;
        QVERIFY(mixer.addQuery(&localQuery, false));
        QVERIFY(mixer.addQuery(&serverQuery, serverReplaces));
        QVERIFY(mixer.search(QStringLiteral("b")));
        QCOMPARE(localQuery.texts, QStringList { QStringLiteral("b") });
        QCOMPARE(serverQuery.texts, QStringList { QStringLiteral("b") });

        PlayedQuery *order[2] = { &localQuery, &serverQuery };
        if (serverFirst)
            std::swap(order[0], order[1]);
        for (int i = 0; i < 2; ++i) {
            PlayedQuery *q = order[i];
            const QStringList &names = q == &localQuery ? local : server;
            emit q->searchDone(
                TovraCore::QueryDone, f.entries(names, q->kind()), q->currentRequestId());
            drain();
            // Nothing goes out while a query of the search has not replied.
            QCOMPARE(f.emitted.count(), i == 0 ? 0 : 1);
        }
        QCOMPARE(f.emission(0), expected);
        QCOMPARE(f.alive(), expected.size()); // duplicates were released
    }
    QCOMPARE(f.alive(), expected.size()); // the emitted ones are the receiver's
}

void tst_TovraDirSearchMixer::superseded_data()
{
    // Which replies come in, in order: "old" are replies to the first search, "new" to the second.
    QTest::addColumn<QStringList>("arrivals");
    QTest::newRow("stale before current")
        << QStringList { "old-local", "old-server", "new-local", "new-server" };
    QTest::newRow("stale after current")
        << QStringList { "new-local", "new-server", "old-local", "old-server" };
    QTest::newRow("stale between current")
        << QStringList { "new-local", "old-server", "old-local", "new-server" };
}

void tst_TovraDirSearchMixer::superseded()
{
    QFETCH(QStringList, arrivals);
    Fixture f;
    PlayedQuery localQuery(BaseRepoQuery::LocalDatabase);
    PlayedQuery serverQuery(BaseRepoQuery::Server);
    QueryMixer mixer;
    mixer.addQuery(&localQuery, false);
    mixer.addQuery(&serverQuery, false);
    mixer.search(QStringLiteral("a"));
    const int oldIds[2] = { localQuery.currentRequestId(), serverQuery.currentRequestId() };
    mixer.search(QStringLiteral("al"));
    QVERIFY(localQuery.currentRequestId() != oldIds[0]);

    for (const QString &arrival : qAsConst(arrivals)) {
        const bool old = arrival.startsWith(QLatin1String("old"));
        PlayedQuery *q = arrival.endsWith(QLatin1String("local")) ? &localQuery : &serverQuery;
        const int id = old ? oldIds[q == &localQuery ? 0 : 1] : q->currentRequestId();
        // The old search also found "anna"; only the newer one's results may reach the list.
        const QStringList names = old ? QStringList { "anna", "alan" } : QStringList { "alan" };
        emit q->searchDone(TovraCore::QueryDone, f.entries(names, q->kind()), id);
        drain();
    }
    QCOMPARE(f.emitted.count(), 1);
    QCOMPARE(f.emission(0), QStringList { QStringLiteral("alan@0:0") });
    QCOMPARE(f.alive(), 1);
}

void tst_TovraDirSearchMixer::cancelDropsWhatArrivesAfter()
{
    Fixture f;
    PlayedQuery query(BaseRepoQuery::Server);
    QueryMixer mixer;
    QVERIFY(!mixer.cancel()); // no query yet
    mixer.addQuery(&query, false);
    mixer.search(QStringLiteral("bo"));
    emit query.searchDone(TovraCore::QueryDone, f.entries({ "bob" }, 1), query.currentRequestId());
    // Cancelled while the reply travels, and after it arrived.
    QVERIFY(mixer.cancel());
    QVERIFY(!mixer.isActive());
    for (TovraCore::QueryHandler *handler : mixer.handlers())
        QCOMPARE(handler->state(), TovraCore::QueryCancelled);
    drain();
    emit query.searchDone(
        TovraCore::QueryDone, f.entries({ "bonnie" }, 1), query.currentRequestId());
    drain();
    QCOMPARE(f.emitted.count(), 0);
    QCOMPARE(f.alive(), 0); // released, not left behind

    // A new search after the cancel is answered as usual.
    mixer.search(QStringLiteral("bon"));
    emit query.searchDone(
        TovraCore::QueryDone, f.entries({ "bonnie" }, 1), query.currentRequestId());
    drain();
    QCOMPARE(f.emitted.count(), 1);
    QCOMPARE(f.emission(0), QStringList { QStringLiteral("bonnie@0:1") });
}

void tst_TovraDirSearchMixer::repliesStillQueuedGoWithTheMixer_data()
{
    QTest::addColumn<bool>("atMixer"); // the reply has passed its handler already
    QTest::addColumn<bool>("cancelled");
    QTest::newRow("waiting at the handler") << false << false;
    QTest::newRow("waiting at the mixer") << true << false;
    QTest::newRow("waiting at the mixer, search cancelled") << true << true;
}

void tst_TovraDirSearchMixer::repliesStillQueuedGoWithTheMixer()
{
    QFETCH(bool, atMixer);
    QFETCH(bool, cancelled);
    Fixture f;
    PlayedQuery query(BaseRepoQuery::Server);
    auto mixer = std::make_unique<QueryMixer>();
    mixer->addQuery(&query, false);
    mixer->search(QStringLiteral("bo"));
    emit query.searchDone(
        TovraCore::QueryDone, f.entries({ "bob", "bonnie" }, 1), query.currentRequestId());
    if (atMixer) {
        for (TovraCore::QueryHandler *handler : mixer->handlers())
            QCoreApplication::sendPostedEvents(handler, QEvent::MetaCall);
    }
    if (cancelled)
        mixer->cancel();
    mixer.reset(); // the service goes before its thread's loop delivers the reply
    drain();
    QCOMPARE(f.emitted.count(), 0);
    QCOMPARE(f.alive(), 0);
}

void tst_TovraDirSearchMixer::serverQueryKeepsOnlyTheCurrentReply_data()
{
    QTest::addColumn<bool>("staleLast"); // the superseded search's reply comes after the current
    QTest::addColumn<int>("apiStatus"); // of the current reply
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("stale reply after the current one") << true << 0 << QStringList { "bob@0:1" };
    QTest::newRow("stale reply before the current one") << false << 0 << QStringList { "bob@0:1" };
    QTest::newRow("current reply failed: empty set") << true << 9 << QStringList {};
}

void tst_TovraDirSearchMixer::serverQueryKeepsOnlyTheCurrentReply()
{
    QFETCH(bool, staleLast);
    QFETCH(int, apiStatus);
    QFETCH(QStringList, expected);

    Fixture f;
    // The query owns what it posted and releases each context once its reply is read.
    std::vector<QPointer<TovraDirectorySearchContext>> posted;
    ServerRepoQuery query(nullptr, [&posted](TovraRequestContext *context) {
        posted.emplace_back(static_cast<TovraDirectorySearchContext *>(context));
        return true;
    });
    QueryMixer mixer;
    mixer.addQuery(&query, false);
    mixer.search(QStringLiteral("b"));
    mixer.search(QStringLiteral("bo"));
    QCOMPARE(posted.size(), size_t(2));
    QCOMPARE(posted[0]->searchTerm, QStringLiteral("b"));
    QCOMPARE(posted[1]->searchTerm, QStringLiteral("bo"));
    QVERIFY(posted[0]->requestId != posted[1]->requestId);
    QCOMPARE(posted[1]->requestId, query.currentRequestId());

    auto answer = [](TovraDirectorySearchContext *context, const QStringList &names, int api) {
        for (const QString &name : names)
            context->searchApi.entries.append(new DirSearchEntry(DirSearchEntry::kServerResult,
                context->searchApi.entries.size(), name, name, QString(), false, nullptr));
        context->apiStatus = api;
        context->emitCompleted();
    };
    TovraDirectorySearchContext *stale = posted[0].data();
    TovraDirectorySearchContext *current = posted[1].data();
    if (!staleLast)
        answer(stale, { "barbara", "bob" }, 0);
    answer(current, { "bob" }, apiStatus);
    if (staleLast)
        answer(stale, { "barbara", "bob" }, 0);
    drain();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QVERIFY(!posted[0] && !posted[1]);
    QCOMPARE(f.emitted.count(), 1);
    QCOMPARE(f.emission(0), expected);
    QCOMPARE(query.state(),
        staleLast ? TovraCore::QueryCancelled
                  : (apiStatus ? TovraCore::QueryFailed : TovraCore::QueryDone));
}

void tst_TovraDirSearchMixer::serverQueryNotPostedFailsAtOnce()
{
    // Without a task service the server part fails at once, so the local part is still shown.
    Fixture f;
    PlayedQuery localQuery(BaseRepoQuery::LocalDatabase);
    ServerRepoQuery server(nullptr, [](TovraRequestContext *) { return false; });
    QueryMixer mixer;
    mixer.addQuery(&localQuery, false);
    mixer.addQuery(&server, false);
    mixer.search(QStringLiteral("bo"));
    QCOMPARE(server.state(), TovraCore::QueryFailed);
    emit localQuery.searchDone(
        TovraCore::QueryDone, f.entries({ "bob" }, 0), localQuery.currentRequestId());
    drain();
    QCOMPARE(f.emitted.count(), 1);
    QCOMPARE(f.emission(0), QStringList { QStringLiteral("bob@0:0") });
}

QTEST_GUILESS_MAIN(tst_TovraDirSearchMixer)
#include "tst_TovraDirSearchMixer.moc"
