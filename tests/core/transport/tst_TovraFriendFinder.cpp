// The friend finder: the batching of address-book phone numbers in a seeded order, and scans
// through the runtime against the loopback deployment, where the users found are stored and
// listed; a stop while posting, and no scan without a session.

#include "core/api/ApiTestSupport.h"
#include "core/api/TovraContactContexts.h"
#include "core/api/TovraSession.h"
#include "core/api/TovraTaskService.h"
#include "core/model/Contact.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraRuntime.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/transport/TovraAddressBook.h"
#include "core/transport/TovraFriendFinderService.h"
#include "support/EventLoopWait.h"
#include "support/world/World.h"

#include <QJsonArray>
#include <QMutexLocker>
#include <QSemaphore>
#include <QSqlQuery>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <numeric>
#include <thread>
#include <utility>

namespace {

using D = tovratest::TovraLoopbackDeployment;
using Batch = TovraFriendFinderThread::Batch;

// Blocks the caller until fn has run on the thread object lives on. Calls queued to that thread
// earlier run first, so an empty fn serves as a barrier. Calling it from object's own thread would
// deadlock.
void runOn(QObject *object, const std::function<void()> &fn)
{
    QMetaObject::invokeMethod(object, fn, Qt::BlockingQueuedConnection);
}

// A contact named after its number of phone numbers ("c60"); owners lists numbers of users.
QSharedPointer<Contact> contactWith(int phones, const QStringList &owned = {})
{
    // The owned numbers come first and generated ones fill up to phones. A list of owned numbers
    // longer than phones is kept whole, and the name would then no longer match the count.
    auto contact = QSharedPointer<Contact>::create();
    contact->setName(QStringLiteral("c%1").arg(phones));
    QStringList numbers = owned;
    // The counter outlives the call, so no two contacts of a run share a generated number: the
    // first is +19900000001, the next +19900000002.
    static int next = 0;
    while (numbers.size() < phones)
        numbers.append(QStringLiteral("+1990%1").arg(++next, 7, 10, QLatin1Char('0')));
    contact->setPhones(numbers);
    // An e-mail address is put in so that sentBatches() can notice if a lookup ever carries one.
    contact->setEmails({ QStringLiteral("someone@example.com") });
    return contact;
}

// Reduces batches to numbers a data row can spell out: a batch of contacts with 60 and 50 phones
// becomes { 60, 50 }, order kept.
QList<QList<int>> phoneCounts(const QList<Batch> &batches)
{
    QList<QList<int>> counts;
    for (const Batch &batch : batches) {
        QList<int> one;
        for (const QSharedPointer<Contact> &contact : batch)
            one.append(contact->phones().size());
        counts.append(one);
    }
    return counts;
}

// The first seed whose random order of count contacts is the one wanted.
quint32 seedFor(const QVector<int> &order)
{
    // The search starts at 1, which leaves 0 free to mean that no seed was found. Three contacts
    // have 6 orders and a match comes early; nine have 362880, more than the seeds tried, so keep
    // the wanted orders short. An empty order matches at seed 1.
    for (quint32 seed = 1; seed < 100000; ++seed) {
        QRandomGenerator random(seed);
        if (TovraFriendFinderThread::randomOrder(order.size(), random) == order)
            return seed;
    }
    return 0;
}

// The runtime's task service, noting each posting (on the poster's thread) and each context's end.
class WatchedTaskService : public TovraTaskApi
{
public:
    // Takes ownership of real. The other pointers refer to members of the test object, which must
    // outlive this service and the contexts it has watched.
    WatchedTaskService(TovraTaskApi *real, std::function<void(TovraRequestContext *)> *onPost,
        std::atomic<int> *posted, std::atomic<int> *destroyed, QObject *watcher)
        : m_real(real)
        , m_onPost(onPost)
        , m_posted(posted)
        , m_destroyed(destroyed)
        , m_watcher(watcher)
    { }
    TovraTaskService *taskService() override { return m_real->taskService(); }
    void start() override { m_real->start(); }
    bool postRequest(TovraRequestContext *context, bool deleteWhenDone, int delayMs) override
    {
        // Other requests, such as those of the runtime's own work, pass through uncounted, so
        // m_posted holds contact lookups alone.
        if (qobject_cast<TovraContactValidateContext *>(context)) {
            ++*m_posted;
            // The lambda captures this copy and not the service itself, as a context may be
            // destroyed after the service has gone.
            std::atomic<int> *destroyed = m_destroyed;
            // Connected before the request is handed on, since from then on another thread may
            // finish and delete the context. The direct connection counts on the deleting thread,
            // with no need for the watcher's event loop to run.
            QObject::connect(
                context, &QObject::destroyed, m_watcher, [destroyed] { ++*destroyed; },
                Qt::DirectConnection);
            // The hook runs before the request is forwarded: whatever it does, a stop included,
            // happens while this batch is still being posted, and the batch goes out all the same.
            if (*m_onPost)
                (*m_onPost)(context);
        }
        return m_real->postRequest(context, deleteWhenDone, delayMs);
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
    std::function<void(TovraRequestContext *)> *m_onPost;
    std::atomic<int> *m_posted;
    std::atomic<int> *m_destroyed;
    QObject *m_watcher;
};

} // namespace

// One runtime, made in initTestCase(), serves all the tests. init() logs the task service in again
// and clears the address book, the hook and the counters before each test or data row, so a test
// fills the book, seeds the order, calls scan() and then compares what the deployment received
// with the users found.
class tst_TovraFriendFinder : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void batchesFollowTheOrder_data();
    void batchesFollowTheOrder();
    void randomOrderIsASeededPermutation();
    void statesAndNames();
    void scanPostsOneRequestPerBatch_data();
    void scanPostsOneRequestPerBatch();
    void stopWhilePostingKeepsWhatWasPosted();
    void startAfterStopWhilePostingScansOn();
    void noScanWithoutSession();
    void signOutBeforeTheAnswerIsKeptListsNobody();

private:
    TovraFriendFinderThread *worker() const;
    // Starts a scan through the runtime and waits until it has ended and every posted request has
    // been answered and released.
    bool scan(int expectedPosts);
    // The entry names of each contact lookup the deployment received, sorted.
    QList<QStringList> sentBatches() const;
    bool found(const QString &name) const;

    tovratest::World m_fixture;
    // Context object for the connections to destroyed; they end with it.
    QObject m_watcher;
    // Called on the posting thread, so set it while no scan is running.
    std::function<void(TovraRequestContext *)> m_onPost;
    // Both counters are written from other threads and read here, hence atomic. A scan is over for
    // the tests when they are equal again.
    std::atomic<int> m_posted { 0 };
    std::atomic<int> m_destroyed { 0 };
    // Index of the first deployment request that belongs to the current test; sentBatches() reads
    // from there.
    int m_requestsBefore = 0;
};

void tst_TovraFriendFinder::initTestCase()
{
    QVERIFY(m_fixture.setUpSignedIn(
        { QStringLiteral("bob"), QStringLiteral("carol"), QStringLiteral("dave") }));
    // A scan can find a user only by a number registered here; the generated +1990 numbers belong
    // to nobody.
    m_fixture.deployment->accounts().addContactAddress(
        QStringLiteral("bob"), QStringLiteral("+15550001"));
    m_fixture.deployment->accounts().addContactAddress(
        QStringLiteral("carol"), QStringLiteral("+15550002"));
    m_fixture.deployment->accounts().addContactAddress(
        QStringLiteral("dave"), QStringLiteral("+15550003"));

    TovraTestRuntimeHost &runtime = TovraTestHosts::shared().runtime;
    // The hooks must be in place before runtimeInit(), which creates the services. Those the
    // finder does not need are left null; the task service is real but wrapped.
    runtime.on_createSwitchboardService = [] { return nullptr; };
    runtime.on_createMessageService = [] { return nullptr; };
    runtime.on_createShredderService = [](int) { return nullptr; };
    runtime.on_createFileTransferService = [] { return nullptr; };
    runtime.on_createDirSearchService = [] { return nullptr; };
    runtime.on_createDatabaseService = [] { return nullptr; };
    runtime.on_createEnvironmentMgr = [] { return nullptr; }; // the fixture's own has the pins
    runtime.on_setProductType = [](int) {};
    runtime.on_createTaskService = [this, &runtime] {
        // The qualified call runs the base host's own implementation. An unqualified one could
        // dispatch to the override that calls this hook and recurse.
        return new WatchedTaskService(runtime.TovraProgramRuntimeHost::createTaskService(),
            &m_onPost, &m_posted, &m_destroyed, &m_watcher);
    };
    // Static, so that argv stays valid after this method returns.
    static char name[] = "tst_TovraFriendFinder";
    static char *argv[] = { name, nullptr };
    QString root = runtimeDataRootPath();
    root.chop(1); // the fixture's folder, so the database stays where it is
    runtimeInit(1, argv, 3, QStringLiteral("Tovra, LLC"), QStringLiteral("TovraLumo"),
        m_fixture.deployment->apiBaseUrl(), QString(), true, 0, root, 1);
    QVERIFY(runtimeStarted());
    // The tests use worker() without a null check. A failure here makes QtTest skip them all.
    QVERIFY(worker());
}

void tst_TovraFriendFinder::cleanupTestCase()
{
    // The runtime goes down while the host hooks it was built with are still set; they are reset
    // after it.
    runtimeShutdown();
    TovraTestHosts::shared().reset();
}

void tst_TovraFriendFinder::init()
{
    QVERIFY(m_fixture.open());
    QVERIFY(runtimeTaskServiceLogin());
    // Login completes asynchronously, and a scan started before it would find the task service not
    // yet logged in.
    QTRY_COMPARE(runtimeTaskService()->serviceState(), ServiceLoggedIn);
    addressBookContacts().clear();
    // Cleared after the login, and the request index is taken last, so that nothing the login sent
    // counts towards the test.
    m_onPost = nullptr;
    m_posted = 0;
    m_destroyed = 0;
    m_requestsBefore = m_fixture.deployment->requests().size();
}

void tst_TovraFriendFinder::cleanup()
{
    // Undone here and not in the test, because a failed QVERIFY leaves the test early while
    // cleanup() still runs.
    TovraTestHosts::shared().api.on_hasActiveSession = nullptr;
    addressBookContacts().clear();
    m_fixture.close();
}

TovraFriendFinderThread *tst_TovraFriendFinder::worker() const
{
    TovraFriendFinderService *service = TovraCore::TovraRuntime::existing()->friendFinderService();
    return service ? service->worker() : nullptr;
}

bool tst_TovraFriendFinder::scan(int expectedPosts)
{
    if (!runtimeStartFriendFinder())
        return false;
    runOn(worker(), [] {}); // the scan has run: every batch is posted
    // No more postings can come once the barrier has passed, so the count is compared exactly. It
    // is not reset here: a test that scans twice must zero both counters in between.
    if (worker()->busyState() != TovraFriendFinderThread::Idle || m_posted != expectedPosts)
        return false;
    // Answers arrive later than the postings. With nothing posted, 0 equals 0 and the wait ends at
    // once.
    return tovratest::waitUntil([this] { return m_destroyed == m_posted; }, 15000);
}

QList<QStringList> tst_TovraFriendFinder::sentBatches() const
{
    QList<QStringList> batches;
    const auto requests = m_fixture.deployment->requests();
    // Starts after the requests seen by init(), then keeps the contact lookups. One that cannot be
    // opened is left out, which shows up as a missing batch in the comparison.
    for (int i = m_requestsBefore; i < requests.size(); ++i) {
        if (!requests.at(i).path.endsWith("/getXUsers.php"))
            continue;
        D::SessionRequest opened;
        if (!m_fixture.deployment->openSessionRequest(requests.at(i), &opened))
            continue;
        QStringList names;
        for (const QJsonValue &entry : opened.body.value(QStringLiteral("entries")).toArray()) {
            const QJsonObject object = entry.toObject();
            names.append(object.value(QStringLiteral("name")).toString());
            // Phone numbers only.
            if (!object.value(QStringLiteral("emails")).toArray().isEmpty())
                names.append(QStringLiteral("(with e-mail addresses)"));
        }
        batches.append(names);
    }
    // Requests may arrive in any order, so the batches are sorted as text: { c10 } comes before {
    // c60, c50 } although it was posted second, and c150 before c80. Names inside a batch keep the
    // order in which they were sent.
    std::sort(batches.begin(), batches.end());
    return batches;
}

// True when the user is both in the user list and stored in exactly one row; a duplicate row or a
// failed query gives false.
bool tst_TovraFriendFinder::found(const QString &name) const
{
    TovraCore::TovraUser *user = TovraCore::TovraUser::findByName(name);
    if (!user)
        return false;
    // The database connection is shared with other threads, so the mutex is held until the result
    // has been read.
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlQuery query(TovraDBAdapter::database());
    query.prepare(QStringLiteral("SELECT count(*) FROM Tovra_User WHERE userIDHash = ?"));
    query.addBindValue(user->userIdHash());
    return query.exec() && query.next() && query.value(0).toInt() == 1;
}

void tst_TovraFriendFinder::batchesFollowTheOrder_data()
{
    // The rows expect a contact never to be split: it joins the open batch whole, and the batch
    // closes once its phones reach 100. The walk ends once the phones taken reach 200 in total.
    QTest::addColumn<QList<int>>("phones"); // per contact, in book order
    QTest::addColumn<QVector<int>>("order");
    QTest::addColumn<QList<QList<int>>>("batches"); // phone counts per batch

    // 60 leaves the batch open, 50 brings it to 110 and closes it, and 10 starts the second.
    QTest::newRow("60 50 10: the second closes the first batch") << QList<int> { 60, 50,
        10 } << QVector<int> { 0, 1, 2 } << QList<QList<int>> { { 60, 50 }, { 10 } };
    // order holds indexes into phones: 1, 2, 0 walks 60, 50, 10, so the batches equal those of the
    // row above.
    QTest::newRow("the same three in another book order") << QList<int> { 10, 60,
        50 } << QVector<int> { 1, 2, 0 } << QList<QList<int>> { { 60, 50 }, { 10 } };
    // 10 and 50 make 60, still open; the last contact takes the batch to 120.
    QTest::newRow("10 50 60: one batch past the limit") << QList<int> { 60, 50,
        10 } << QVector<int> { 2, 1, 0 } << QList<QList<int>> { { 10, 50, 60 } };
    // 150 fills a batch alone. 80 takes the total to 230, past the cap, so 30 is never reached.
    QTest::newRow("150 80: each closes one, the cap ends the walk") << QList<int> { 150, 80,
        30 } << QVector<int> { 0, 1, 2 } << QList<QList<int>> { { 150 }, { 80 } };
    // Reaching the limit is enough to close a batch; it need not be exceeded.
    QTest::newRow("exactly the batch limit")
        << QList<int> { 100, 1 } << QVector<int> { 0, 1 } << QList<QList<int>> { { 100 }, { 1 } };
    // 99 stays open and 198 closes. The 2 brings the total to exactly 200, which ends the walk
    // before the 5.
    QTest::newRow("exactly the cap: the rest is left out") << QList<int> { 99, 99, 2,
        5 } << QVector<int> { 0, 1, 2, 3 } << QList<QList<int>> { { 99, 99 }, { 2 } };
    QTest::newRow("contacts without numbers are left out") << QList<int> { 0, 5, 0,
        3 } << QVector<int> { 0, 1, 2, 3 } << QList<QList<int>> { { 5, 3 } };
    // The result is no batch at all, not one empty batch, which would become a pointless request.
    QTest::newRow("nobody with a number")
        << QList<int> { 0, 0 } << QVector<int> { 1, 0 } << QList<QList<int>>();
    QTest::newRow("empty book") << QList<int>() << QVector<int>() << QList<QList<int>>();
}

void tst_TovraFriendFinder::batchesFollowTheOrder()
{
    QFETCH(QList<int>, phones);
    QFETCH(QVector<int>, order);
    QFETCH(QList<QList<int>>, batches);
    Batch contacts;
    for (int n : phones)
        contacts.append(contactWith(n));
    // The limits come from the classes, but the rows are worked out for 100 and 200; changing
    // either constant means reworking them.
    QCOMPARE(phoneCounts(TovraFriendFinderThread::makeBatches(contacts, order,
                 TovraFriendFinderThread::kBatchLimit, TovraFriendFinderService::kScanCap)),
        batches);
}

void tst_TovraFriendFinder::randomOrderIsASeededPermutation()
{
    QRandomGenerator first(42);
    QRandomGenerator again(42);
    const QVector<int> order = TovraFriendFinderThread::randomOrder(20, first);
    QCOMPARE(TovraFriendFinderThread::randomOrder(20, again), order);
    // Sorted, the order must equal 0 to 19, which proves that no index is missing or repeated.
    QVector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    QVector<int> all(20);
    std::iota(all.begin(), all.end(), 0);
    QCOMPARE(sorted, all);
    QVERIFY(order != all); // one chance in 20! of failing on a correct shuffle
    QVERIFY(TovraFriendFinderThread::randomOrder(0, first).isEmpty());
}

void tst_TovraFriendFinder::statesAndNames()
{
    TovraFriendFinderService *service = TovraCore::TovraRuntime::existing()->friendFinderService();
    QCOMPARE(service->state(), TovraFriendFinderService::STARTED);
    QCOMPARE(service->objectName(), QStringLiteral("TovraFriendFinderService"));
    QCOMPARE(worker()->threadState(), TovraFriendFinderThread::STARTED);
    QCOMPARE(worker()->scanCap(), 200);
    QCOMPARE(worker()->thread()->objectName(), QStringLiteral("TovraFriendFinderThread"));
    // 3 is cast in as a value without a name of its own, to reach the fallback text.
    QCOMPARE(TovraFriendFinderService::stateText(TovraFriendFinderService::ServiceState(3)),
        QStringLiteral("Unknown"));
    QCOMPARE(TovraFriendFinderThread::stateText(TovraFriendFinderThread::STARTED),
        QStringLiteral("Started"));
}

void tst_TovraFriendFinder::scanPostsOneRequestPerBatch_data()
{
    QTest::addColumn<QList<int>>("phones");
    QTest::addColumn<QList<QStringList>>("sent"); // contact names per request, sorted
    QTest::addColumn<QStringList>("foundUsers");
    QTest::addColumn<QStringList>("notFound");
    // The first contact of the book holds Bob's number, the second Dave's, the third Carol's
    // (contacts with three numbers or more).
    QTest::newRow("60 50 10") << QList<int> { 60, 50, 10 }
                              << QList<QStringList> { { "c10" }, { "c60", "c50" } }
                              << QStringList { "bob", "carol", "dave" } << QStringList();
    // 150 and 80 pass the cap of 200, so c30, which holds Carol's number, is not sent and she
    // stays unknown.
    QTest::newRow("150 80 30: the cap leaves c30 out")
        << QList<int> { 150, 80, 30 } << QList<QStringList> { { "c150" }, { "c80" } }
        << QStringList { "bob", "dave" } << QStringList { "carol" };
    // The owner goes by place in the book: c5 is second and carries Dave's number, while the first
    // contact has no room for Bob's.
    QTest::newRow("a contact without numbers is never sent")
        << QList<int> { 0, 5 } << QList<QStringList> { { "c5" } } << QStringList { "dave" }
        << QStringList { "bob", "carol" };
    QTest::newRow("empty book") << QList<int>() << QList<QStringList>() << QStringList()
                                << QStringList { "bob", "carol", "dave" };
}

void tst_TovraFriendFinder::scanPostsOneRequestPerBatch()
{
    QFETCH(QList<int>, phones);
    QFETCH(QList<QStringList>, sent);
    QFETCH(QStringList, foundUsers);
    QFETCH(QStringList, notFound);
    // Indexed by place in the book, which is why Dave comes before Carol here.
    const QStringList owners = { "+15550001", "+15550003", "+15550002" }; // bob, dave, carol
    QVector<int> bookOrder;
    for (int i = 0; i < phones.size(); ++i) {
        const int n = phones.at(i);
        // A contact with fewer than three numbers gets generated ones alone, so a contact with 0
        // phones really stays without any.
        addressBookContacts().add(TovraAddressBook::SystemAddressBook,
            contactWith(
                n, n >= 3 && i < owners.size() ? QStringList { owners.at(i) } : QStringList()));
        bookOrder.append(i);
    }
    // The scan walks the book in the order its seed gives: here the book's own order.
    const quint32 seed = seedFor(bookOrder);
    // 0 means seedFor() found nothing; the scan would then walk in an unknown order and the
    // batches could not be predicted.
    QVERIFY(seed != 0);
    worker()->seedOrder(seed);
    QVERIFY(scan(sent.size()));
    QCOMPARE(sentBatches(), sent);
    for (const QString &name : foundUsers)
        QVERIFY2(found(name), qPrintable(name));
    // Earlier rows find these same users, so this relies on each row starting from a user list
    // without them.
    for (const QString &name : notFound)
        QVERIFY2(!TovraCore::TovraUser::findByName(name), qPrintable(name));
}

void tst_TovraFriendFinder::stopWhilePostingKeepsWhatWasPosted()
{
    addressBookContacts().add(
        TovraAddressBook::SystemAddressBook, contactWith(60, { QStringLiteral("+15550001") }));
    addressBookContacts().add(
        TovraAddressBook::SystemAddressBook, contactWith(50, { QStringLiteral("+15550003") }));
    addressBookContacts().add(
        TovraAddressBook::SystemAddressBook, contactWith(10, { QStringLiteral("+15550002") }));
    worker()->seedOrder(seedFor({ 0, 1, 2 }));
    // Logout arrives while the first batch is being posted.
    m_onPost = [](TovraRequestContext *) { runtimeFriendFinderWake(); };
    // The batch being posted when the stop arrives still goes out, with Bob's and Dave's numbers.
    // The second, c10 with Carol's, is not posted.
    QVERIFY(scan(1));
    QCOMPARE(sentBatches(), (QList<QStringList> { { "c60", "c50" } }));
    QVERIFY(found(QStringLiteral("bob")));
    QVERIFY(found(QStringLiteral("dave")));
    QVERIFY(!TovraCore::TovraUser::findByName(QStringLiteral("carol")));

    // The stop ended with that scan: the next one posts everything.
    m_onPost = nullptr;
    // scan() compares totals, so the first scan's posting must not count towards the two expected
    // now.
    m_posted = 0;
    m_destroyed = 0;
    m_requestsBefore = m_fixture.deployment->requests().size();
    worker()->seedOrder(seedFor({ 0, 1, 2 }));
    QVERIFY(scan(2));
    QVERIFY(found(QStringLiteral("carol")));
}

void tst_TovraFriendFinder::startAfterStopWhilePostingScansOn()
{
    addressBookContacts().add(TovraAddressBook::SystemAddressBook, contactWith(60));
    addressBookContacts().add(TovraAddressBook::SystemAddressBook, contactWith(50));
    addressBookContacts().add(
        TovraAddressBook::SystemAddressBook, contactWith(10, { QStringLiteral("+15550002") }));
    worker()->seedOrder(seedFor({ 0, 1, 2 }));
    // Discovery turned off and on again (from another thread) while the first batch is posted:
    // the last word is a scan, so every batch goes out.
    TovraFriendFinderThread *finder = worker();
    // The hook runs for both batches, but the stop and restart belong to the first: exchange
    // returns true once and false from then on.
    bool once = true;
    m_onPost = [finder, &once](TovraRequestContext *) {
        if (!std::exchange(once, false))
            return;
        // join() holds the posting thread until both calls are done, so they land in the middle of
        // the posting. Neither call may wait for that thread, or the test would hang.
        std::thread([finder] {
            finder->stopScan();
            finder->startScan();
        }).join();
    };
    // Exactly two postings: the restart neither loses the second batch nor sends the first one
    // again.
    QVERIFY(scan(2));
    QCOMPARE(sentBatches(), (QList<QStringList> { { "c10" }, { "c60", "c50" } }));
    QVERIFY(found(QStringLiteral("carol")));
}

void tst_TovraFriendFinder::noScanWithoutSession()
{
    addressBookContacts().add(
        TovraAddressBook::SystemAddressBook, contactWith(5, { QStringLiteral("+15550001") }));
    TovraTestHosts::shared().api.on_hasActiveSession = [] { return false; };
    // The start itself is accepted without a session; the scan then ends idle with nothing posted.
    QVERIFY(scan(0));
    QVERIFY(sentBatches().isEmpty());
    // Waking a finder that does not scan asks nothing of it.
    QVERIFY(runtimeFriendFinderWake());
    QCOMPARE(worker()->busyState(), int(TovraFriendFinderThread::Idle));
}

void tst_TovraFriendFinder::signOutBeforeTheAnswerIsKeptListsNobody()
{
    // The answer is read (and Bob listed) on the task thread; the worker that keeps the users
    // found is busy meanwhile, and the session closes before it gets to them. The closed session's
    // users must not be listed again: the list would hold records already handed to the reaping.
    addressBookContacts().add(
        TovraAddressBook::SystemAddressBook, contactWith(5, { QStringLiteral("+15550001") }));
    std::atomic<bool> answered { false };
    // The static_cast holds because the hook is called for contact lookups alone. The connection
    // is made before the request is forwarded, so the answer cannot come too early, and it is
    // direct so that the flag is set on the emitting thread.
    m_onPost = [&answered](TovraRequestContext *context) {
        QObject::connect(
            static_cast<TovraContactValidateContext *>(context),
            &TovraContactValidateContext::signalRequestCompleted, context,
            [&answered] { answered = true; }, Qt::DirectConnection);
    };
    QSemaphore workerFree;
    // A failed QVERIFY returns early; without this the worker would stay blocked for up to 30
    // seconds. On the normal path this is a second release, with nobody waiting any more.
    struct Release
    {
        QSemaphore &semaphore;
        ~Release() { semaphore.release(); }
    } release { workerFree };
    QVERIFY(runtimeStartFriendFinder());
    // Queued after the scan, so the worker posts its request first and blocks afterwards, before
    // it can handle users found by the answer.
    QMetaObject::invokeMethod(
        worker(), [&workerFree] { workerFree.tryAcquire(1, 30000); }, Qt::QueuedConnection);
    QTRY_VERIFY_WITH_TIMEOUT(answered.load(), 15000);
    QCOMPARE(m_posted.load(), 1);
    TovraCore::TovraUser *bob = TovraCore::TovraUser::findByName(QStringLiteral("bob"));
    QVERIFY(bob);
    // Copied now, because the record bob points to may not outlive the session.
    const QString bobId = bob->userIdHash();

    QVERIFY(TovraCore::TovraSession::closeSession(true));
    // The session is closed, so the fixture must not keep pointing at it when cleanup() runs.
    m_fixture.session = nullptr;
    QVERIFY(!TovraCore::TovraUser::findInList(bobId));
    workerFree.release();
    // First the request must be finished and released, then the barrier lets the worker run
    // whatever was queued to it. Checking the list sooner could pass before the worker had its
    // turn.
    QVERIFY(tovratest::waitUntil([this] { return m_destroyed == m_posted; }, 15000));
    runOn(worker(), [] {});
    QVERIFY2(!TovraCore::TovraUser::findInList(bobId), "a signed-out user was listed again");
}

QTEST_GUILESS_MAIN(tst_TovraFriendFinder)
#include "tst_TovraFriendFinder.moc"
