// The friend finder under the stress harness, against the loopback deployment through the
// runtime's task service: scans asked for and stopped from several threads (each scan posts one
// contact lookup per batch of the address book's numbers), the finder destroyed in the middle.
// The lookups are what the finder starts by itself and what it owes an end: each one it posts is
// answered and released exactly once, also when the finder went before its answer came.

#include "core/api/TovraContactContexts.h"
#include "core/api/TovraTaskService.h"
#include "core/model/Contact.h"
#include "core/runtime/TovraRuntime.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/transport/TovraAddressBook.h"
#include "core/transport/TovraFriendFinderService.h"
#include "support/stress/ServiceStress.h"
#include "support/world/World.h"

#include <QtTest>

#include <atomic>
#include <memory>

namespace {

constexpr int kContacts = 120; // one number each: two lookups per scan
constexpr int kLookups = 4000; // more than any run posts

// The runtime's task service, numbering each lookup the finder posts and noting its release.
class CountingTaskApi : public TovraTaskApi
{
public:
    CountingTaskApi(TovraTaskApi *real, std::shared_ptr<stress::Ledger> *ledger,
        std::atomic<int> *next, QObject *watcher)
        : m_real(real)
        , m_ledger(ledger)
        , m_next(next)
        , m_watcher(watcher)
    { }
    TovraTaskService *taskService() override { return m_real->taskService(); }
    void start() override { m_real->start(); }
    bool postRequest(TovraRequestContext *context, bool deleteWhenDone, int delayMs) override
    {
        if (!qobject_cast<TovraContactValidateContext *>(context) || !*m_ledger)
            return m_real->postRequest(context, deleteWhenDone, delayMs);
        std::shared_ptr<stress::Ledger> ledger = *m_ledger;
        const int id = m_next->fetch_add(1);
        if (id >= ledger->size())
            return false; // the finder deletes it: nothing to count
        ledger->posting(id);
        QObject::connect(
            context, &QObject::destroyed, m_watcher, [ledger, id] { ledger->ended(id); },
            Qt::DirectConnection);
        const bool accepted = m_real->postRequest(context, deleteWhenDone, delayMs);
        ledger->posted(id, accepted);
        if (!accepted)
            QObject::disconnect(context, &QObject::destroyed, m_watcher, nullptr);
        return accepted;
    }
    bool postJob(TovraJobContext *job, bool deleteWhenDone) override
    {
        return m_real->postJob(job, deleteWhenDone);
    }
    bool login() override { return m_real->login(); }
    bool signalLogout() override { return m_real->signalLogout(); }
    bool resetNetwork() override { return m_real->resetNetwork(); }
    bool setContactBackupHold(bool hold) override { return m_real->setContactBackupHold(hold); }
    bool setConvoBackupHold(bool hold) override { return m_real->setConvoBackupHold(hold); }

private:
    std::unique_ptr<TovraTaskApi> m_real;
    std::shared_ptr<stress::Ledger> *m_ledger;
    std::atomic<int> *m_next;
    QObject *m_watcher;
};

// The finder has no sign-in: a scan stands for it, a stop for the sign-out, and a stop with a
// scan behind it for the reset.
class FinderAdapter
{
public:
    using Service = TovraFriendFinderService;
    FinderAdapter(std::shared_ptr<stress::Ledger> *ledger, std::atomic<int> *next)
        : m_ledger(ledger)
        , m_next(next)
    { }

    std::unique_ptr<Service> make()
    {
        *m_next = 0;
        *m_ledger = std::make_shared<stress::Ledger>(kLookups);
        return std::make_unique<TovraFriendFinderService>();
    }
    QList<QThread *> threadsOf(Service &s) { return { s.worker()->thread() }; }
    bool login(Service &s) { return s.startScan(); }
    bool logout(Service &s) { return s.stopScan(); }
    bool reset(Service &s) { return s.stopScan() && s.startScan(); }
    // A scan after the storm posts its lookups.
    bool settle(Service &s)
    {
        const int before = m_next->load();
        return s.startScan()
            && tovratest::waitUntil([&] { return m_next->load() > before; }, stress::scaled(10000));
    }
    bool start(Service &s, int, const stress::EndFn &) { return s.startScan(); }
    bool piecesEnd() const { return false; }
    stress::AtDestroy atDestroy() const { return stress::AtDestroy::BestEffort; }
    void destroy(std::unique_ptr<Service> &service) { service.reset(); }

    // Every lookup posted is answered and released once, whenever its finder went.
    QStringList faults()
    {
        std::shared_ptr<stress::Ledger> ledger = *m_ledger;
        TovraTaskService *tasks = runtimeTaskService();
        tovratest::waitUntil(
            [&] { return ledger->allEnded() && (!tasks || tasks->unfinishedCount() == 0); },
            stress::scaled(20000));
        QStringList out;
        for (const QString &fault : ledger->faults(stress::AtDestroy::EndsLater))
            out.append(QStringLiteral("lookups: ") + fault);
        if (ledger->accepted() == 0)
            out.append(QStringLiteral("no lookup was posted"));
        posted += ledger->accepted();
        return out;
    }
    int posted = 0;

private:
    std::shared_ptr<stress::Ledger> *m_ledger;
    std::atomic<int> *m_next;
};

QSharedPointer<Contact> contactWithNumber(int n)
{
    auto contact = QSharedPointer<Contact>::create();
    contact->setName(QStringLiteral("c%1").arg(n));
    contact->setPhones({ QStringLiteral("+1990%1").arg(n, 7, 10, QLatin1Char('0')) });
    return contact;
}

} // namespace

class tst_TovraFriendFinderServiceStress : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void lookupsEndOnceThroughStopsAndDestroy();

private:
    tovratest::World m_fixture;
    QObject m_watcher;
    std::shared_ptr<stress::Ledger> m_ledger;
    std::atomic<int> m_next { 0 };
};

void tst_TovraFriendFinderServiceStress::initTestCase()
{
    QVERIFY(m_fixture.setUpSignedIn({ QStringLiteral("bob") }));
    m_fixture.deployment->accounts().addContactAddress(
        QStringLiteral("bob"), QStringLiteral("+19900000007"));
    TovraTestRuntimeHost &runtime = TovraTestHosts::shared().runtime;
    runtime.on_createSwitchboardService = [] { return nullptr; };
    runtime.on_createMessageService = [] { return nullptr; };
    runtime.on_createShredderService = [](int) { return nullptr; };
    runtime.on_createFileTransferService = [] { return nullptr; };
    runtime.on_createDirSearchService = [] { return nullptr; };
    runtime.on_createDatabaseService = [] { return nullptr; };
    runtime.on_createEnvironmentMgr = [] { return nullptr; }; // the fixture's own has the pins
    runtime.on_setProductType = [](int) {};
    runtime.on_createTaskService = [this, &runtime] {
        return new CountingTaskApi(
            runtime.TovraProgramRuntimeHost::createTaskService(), &m_ledger, &m_next, &m_watcher);
    };
    static char name[] = "tst_TovraFriendFinderServiceStress";
    static char *argv[] = { name, nullptr };
    QString root = runtimeDataRootPath();
    root.chop(1); // the fixture's folder, so the database stays where it is
    runtimeInit(1, argv, 3, QStringLiteral("Tovra, LLC"), QStringLiteral("TovraLumo"),
        m_fixture.deployment->apiBaseUrl(), QString(), true, 0, root, 1);
    QVERIFY(runtimeStarted());
    QVERIFY(m_fixture.open());
    QVERIFY(runtimeTaskServiceLogin());
    QTRY_COMPARE(runtimeTaskService()->serviceState(), ServiceLoggedIn);
    addressBookContacts().clear();
    for (int n = 1; n <= kContacts; ++n)
        addressBookContacts().add(TovraAddressBook::SystemAddressBook, contactWithNumber(n));
}

void tst_TovraFriendFinderServiceStress::cleanupTestCase()
{
    addressBookContacts().clear();
    m_fixture.close();
    runtimeShutdown();
    TovraTestHosts::shared().reset();
}

void tst_TovraFriendFinderServiceStress::lookupsEndOnceThroughStopsAndDestroy()
{
    FinderAdapter adapter(&m_ledger, &m_next);
    stress::Plan plan;
    plan.opsPerThread = 60;
    const stress::Outcome outcome = stress::run(adapter, plan);
    QVERIFY2(outcome.ok(), qPrintable(outcome.text()));
    qInfo("lookups posted: %d", adapter.posted);
}

QTEST_GUILESS_MAIN(tst_TovraFriendFinderServiceStress)
#include "tst_TovraFriendFinderServiceStress.moc"
