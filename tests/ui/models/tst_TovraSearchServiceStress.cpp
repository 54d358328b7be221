// The local search service under the stress harness, over a temporary encrypted store: searches
// and stops asked from several threads while the search thread steps through the rows, and the
// service destroyed in the middle. Only the newest request runs, so a run that completes was
// asked for: completions are at most as many as searches; nothing is reported once the service
// is gone, and a search after the storm completes.

#include "SearchTestSupport.h"
#include "support/EventLoopWait.h"
#include "support/stress/ServiceStress.h"
#include "ui/models/TovraSearchService.h"

#include <QtTest>

#include <atomic>
#include <memory>

using namespace SearchTest;

namespace {

// The service has no sign-in: a search stands for it, a stop for the sign-out and the reset.
class SearchAdapter
{
public:
    using Service = TovraSearchService;

    std::unique_ptr<Service> make()
    {
        m_gone = false;
        m_searches = 0;
        m_completions = 0;
        m_late = 0;
        auto service = std::make_unique<TovraSearchService>();
        // Directly, on the search thread: the service's own relays reach a thread that may be
        // blocked in the harness.
        TovraSearchThread *worker = service->worker();
        QObject::connect(
            worker, &TovraSearchThread::signalSearchComplete, worker,
            [this] {
                ++m_completions;
                if (m_gone)
                    ++m_late;
            },
            Qt::DirectConnection);
        QObject::connect(
            worker, &TovraSearchThread::signalSearchResult, worker,
            [this](const SearchItem &) {
                if (m_gone)
                    ++m_late;
            },
            Qt::DirectConnection);
        return service;
    }
    QList<QThread *> threadsOf(Service &s)
    {
        TovraSearchThread *worker = s.worker();
        return { worker ? worker->thread() : nullptr };
    }
    bool login(Service &s) { return search(s); }
    bool logout(Service &s) { return stop(s); }
    bool reset(Service &s) { return stop(s); }
    bool settle(Service &s)
    {
        const int before = m_completions.load();
        return search(s)
            && tovratest::waitUntil(
                [&] { return m_completions.load() > before; }, stress::scaled(15000));
    }
    bool start(Service &s, int id, const stress::EndFn &)
    {
        // Every kind of search, the older body-text one included.
        switch (id % 4) {
        case 0:
            s.searchKeywords(QStringLiteral("hello"), QStringLiteral("Tovra_Message"),
                QStringLiteral("bodyText"), true);
            break;
        case 1:
            s.searchKeywords(QStringLiteral("&"), QStringLiteral("Tovra_Message"),
                QStringLiteral("bodyText"), false);
            break;
        case 2:
            s.searchStar();
            break;
        default:
            s.searchStarAndKeywords(
                QStringLiteral("o"), QStringLiteral("Tovra_Message"), QStringLiteral("bodyText"));
            break;
        }
        return counted(s);
    }
    bool piecesEnd() const { return false; }
    stress::AtDestroy atDestroy() const { return stress::AtDestroy::BestEffort; }
    void destroy(std::unique_ptr<Service> &service)
    {
        service.reset();
        m_gone = true;
    }
    QStringList faults()
    {
        QStringList out;
        if (m_completions.load() > m_searches.load())
            out.append(QStringLiteral("%1 completions of %2 searches")
                           .arg(m_completions.load())
                           .arg(m_searches.load()));
        if (m_late.load() > 0)
            out.append(QStringLiteral("%1 reports after the service went").arg(m_late.load()));
        return out;
    }

private:
    bool search(Service &s)
    {
        s.searchKeywords(QStringLiteral("hello"), QStringLiteral("Tovra_Message"),
            QStringLiteral("bodyText"), true);
        return counted(s);
    }
    bool stop(Service &s)
    {
        s.stopSearch();
        return s.state() != TovraSearchService::SHUTDOWN;
    }
    // The service takes every request until it shuts down (the harness never asks then).
    bool counted(Service &s)
    {
        const bool taken = s.state() != TovraSearchService::SHUTDOWN;
        if (taken)
            ++m_searches;
        return taken;
    }

    std::atomic<bool> m_gone { false };
    std::atomic<int> m_searches { 0 };
    std::atomic<int> m_completions { 0 };
    std::atomic<int> m_late { 0 };
};

} // namespace

class tst_TovraSearchServiceStress : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void searchesThroughStopsAndDestroy();

private:
    ModelTest::Fixture m_fixture;
    QList<TovraMessage *> m_owned;
};

void tst_TovraSearchServiceStress::initTestCase()
{
    QVERIFY(m_fixture.setUp());
    QVERIFY(m_fixture.openDatabase());
    auto *convo = new TovraConvo(
        QStringLiteral("Gstress"), QString(), {}, 3600, TovraConvo::Group, true, 0);
    QVERIFY(convo->id != -1);
    // Enough rows that a search is often cut short by the next request.
    for (int i = 0; i < 300; ++i) {
        const Stored s(QStringLiteral("m-%1").arg(i),
            QStringLiteral("hello & <b>world</b> number %1").arg(i), 1000 + i, true, i % 3 == 0);
        QVERIFY2(store(convo, s, &m_owned), qPrintable(s.id));
    }
}

void tst_TovraSearchServiceStress::cleanupTestCase()
{
    qDeleteAll(m_owned);
    m_owned.clear();
    m_fixture.closeDatabase();
    m_fixture.tearDown();
}

void tst_TovraSearchServiceStress::searchesThroughStopsAndDestroy()
{
    SearchAdapter adapter;
    stress::Plan plan;
    plan.opsPerThread = 60;
    const stress::Outcome outcome = stress::run(adapter, plan);
    QVERIFY2(outcome.ok(), qPrintable(outcome.text()));
    qInfo("%s", qPrintable(outcome.text()));
}

QTEST_GUILESS_MAIN(tst_TovraSearchServiceStress)
#include "tst_TovraSearchServiceStress.moc"
