// The directory search service under the stress harness, against the loopback deployment's
// directory: searches and cancels sent from several threads while the search runs and merges on
// this thread, and the service destroyed in the middle. A search a newer one superseded is never
// answered, so answers are at most as many as searches; none comes once the service is gone, and
// a search after the storm is answered.

#include "TransportTestSupport.h"
#include "core/store/TovraGlobalLists.h"
#include "core/transport/TovraDirSearch.h"
#include "core/transport/TovraDirSearchService.h"
#include "core/transport/TovraDirSearchThread.h"
#include "support/stress/ServiceStress.h"

#include <QtTest>

#include <atomic>
#include <memory>

using namespace TransportTest;
using tovratest::World;

namespace {

// The service has no sign-in: a search stands for it, a cancel for the sign-out and the reset.
class SearchAdapter
{
public:
    using Service = TovraDirSearchService;
    SearchAdapter()
    {
        // On this thread, where the search lives and answers.
        QObject::connect(tovraUserList(), &TovraNotifyList::searchItems, &m_receiver,
            [this](const TovraSearchResultMap &map) {
                qDeleteAll(map); // the receiver's
                ++m_answers;
                if (m_gone)
                    ++m_lateAnswers;
            });
    }

    std::unique_ptr<Service> make()
    {
        m_gone = false;
        m_searches = 0;
        m_answers = 0;
        return std::make_unique<TovraDirSearchService>();
    }
    QList<QThread *> threadsOf(Service &s) { return { s.worker()->thread() }; }
    bool login(Service &s) { return search(s); }
    bool logout(Service &s) { return s.sendCommand(TovraDirSearchService::CommandCancel, {}); }
    bool reset(Service &s) { return s.sendCommand(TovraDirSearchService::CommandCancel, {}); }
    bool settle(Service &s)
    {
        // Whatever the storm left running is answered or cancelled before this one is asked.
        const int before = m_answers.load();
        return search(s)
            && tovratest::waitUntil(
                [&] { return m_answers.load() > before; }, stress::scaled(15000));
    }
    bool start(Service &s, int, const stress::EndFn &) { return search(s); }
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
        if (m_answers.load() > m_searches.load())
            out.append(QStringLiteral("%1 answers to %2 searches")
                           .arg(m_answers.load())
                           .arg(m_searches.load()));
        if (m_lateAnswers.load() > 0)
            out.append(
                QStringLiteral("%1 answers after the service went").arg(m_lateAnswers.load()));
        return out;
    }

private:
    bool search(Service &s)
    {
        const bool sent = s.sendCommand(TovraDirSearchService::CommandSearch, QStringLiteral("b"));
        if (sent)
            ++m_searches;
        return sent;
    }
    QObject m_receiver;
    std::atomic<bool> m_gone { false };
    std::atomic<int> m_searches { 0 };
    std::atomic<int> m_answers { 0 };
    std::atomic<int> m_lateAnswers { 0 };
};

} // namespace

class tst_TovraDirSearchServiceStress : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void searchesThroughCancelsAndDestroy();

private:
    World m_world;
};

void tst_TovraDirSearchServiceStress::initTestCase()
{
    TovraNotifyList::registerTypes();
    QVERIFY(m_world.setUpRuntime(QStringLiteral("tst_TovraDirSearchServiceStress")));
    setDefaultBaseUrls(m_world.deployment->apiBaseUrl(), m_world.deployment->directoryBaseUrl());
    for (const QString &name : { QStringLiteral("bob"), QStringLiteral("barbara") }) {
        DeviceAccount account;
        QVERIFY(m_world.deployment->createAccount(
            name, QStringLiteral("pw-") + name, QStringLiteral("sid-") + name, &account));
    }
    TovraUser *bob = World::contact(QStringLiteral("bob"));
    QVERIFY(bob);
    bob->dirty = true;
    bob->save();
}

void tst_TovraDirSearchServiceStress::cleanupTestCase()
{
    m_world.tearDown();
}

void tst_TovraDirSearchServiceStress::searchesThroughCancelsAndDestroy()
{
    SearchAdapter adapter;
    stress::Plan plan;
    plan.opsPerThread = 60;
    const stress::Outcome outcome = stress::run(adapter, plan);
    QVERIFY2(outcome.ok(), qPrintable(outcome.text()));
}

QTEST_GUILESS_MAIN(tst_TovraDirSearchServiceStress)
#include "tst_TovraDirSearchServiceStress.moc"
