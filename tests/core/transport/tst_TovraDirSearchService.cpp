// The directory search service as the program's runtime makes it, against the loopback
// deployment's directory: a search command merges the directory's answer with the users known
// locally into one set on the user list; a search that a newer one superseded, a cancelled search
// and an unknown command put nothing there.

#include "TransportTestSupport.h"
#include "core/api/DirSearchEntry.h"
#include "core/store/TovraGlobalLists.h"
#include "core/transport/TovraDirSearch.h"
#include "core/transport/TovraDirSearchService.h"
#include "core/transport/TovraDirSearchThread.h"

#include <QtTest>

using namespace TransportTest;
using TovraCore::DirSearchEntry;
using tovratest::World;

namespace {

struct Command
{
    int command;
    QString text;
};

} // namespace

Q_DECLARE_METATYPE(Command)

class tst_TovraDirSearchService : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void programRuntimeMakesTheService();
    void searchMergesDirectoryAndLocalUsers();
    void onlyTheLastSearchIsAnswered_data();
    void onlyTheLastSearchIsAnswered();

private:
    // The service has handed every command sent so far to the search's thread.
    void flushWorker();
    // Entries of emission i as "name:kind", in the receiver's order.
    QStringList emission(int i) const;

    World m_world;
    TovraDirSearchService *m_service = nullptr;
    std::unique_ptr<QSignalSpy> m_emitted;
    TovraUser *m_bob = nullptr;
};

void tst_TovraDirSearchService::initTestCase()
{
    TovraNotifyList::registerTypes();
    QVERIFY(m_world.setUpRuntime(QStringLiteral("tst_TovraDirSearchService")));
    // The directory sits beside the API.
    setDefaultBaseUrls(m_world.deployment->apiBaseUrl(), m_world.deployment->directoryBaseUrl());
    auto &accounts = m_world.deployment->accounts();
    const QStringList names { "bob", "bonnie", "barbara", "carol" };
    for (const QString &name : names) {
        DeviceAccount account;
        QVERIFY(m_world.deployment->createAccount(
            name, QStringLiteral("pw-") + name, QStringLiteral("sid-") + name, &account));
    }
    tovratest::UserProfile bob, barbara;
    bob.firstName = QStringLiteral("Robert");
    barbara.lastName = QStringLiteral("Bosch");
    accounts.setProfile(QStringLiteral("bob"), bob);
    accounts.setProfile(QStringLiteral("barbara"), barbara);
    m_service = runtimeDirSearchService();
    QVERIFY(m_service);
}

void tst_TovraDirSearchService::cleanupTestCase()
{
    m_world.tearDown();
}

void tst_TovraDirSearchService::init()
{
    QVERIFY(m_world.openDatabase());
    // Known here: bob, and carol under a name of the user's own choosing.
    m_bob = World::contact(QStringLiteral("bob"));
    TovraUser *carol = World::contact(QStringLiteral("carol"));
    QVERIFY(m_bob && carol);
    carol->userCustomName = QStringLiteral("Bo from accounts");
    for (TovraUser *user : { m_bob, carol }) {
        user->dirty = true;
        user->save();
    }
    m_emitted = std::make_unique<QSignalSpy>(tovraUserList(), &TovraNotifyList::searchItems);
}

void tst_TovraDirSearchService::cleanup()
{
    for (const QList<QVariant> &signal : qAsConst(*m_emitted))
        qDeleteAll(signal.at(0).value<TovraSearchResultMap>()); // the receiver's
    m_emitted.reset();
}

void tst_TovraDirSearchService::flushWorker()
{
    runOn(m_service->worker(), [] {});
}

QStringList tst_TovraDirSearchService::emission(int i) const
{
    QStringList out;
    const TovraSearchResultMap map = m_emitted->at(i).at(0).value<TovraSearchResultMap>();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const auto *entry = qobject_cast<const DirSearchEntry *>(it.value());
        out.append(entry ? it.key() + QLatin1Char(':') + QString::number(entry->kind)
                         : QStringLiteral("?"));
    }
    return out;
}

void tst_TovraDirSearchService::programRuntimeMakesTheService()
{
    QCOMPARE(m_service->serviceState(), ServiceStarted);
    QCOMPARE(m_service->objectName(), QStringLiteral("TovraDirSearchService"));
    QVERIFY(m_service->worker());
    QCOMPARE(m_service->worker()->thread()->objectName(), QStringLiteral("TovraDirSearchThread"));
    // The search lives where the service was made, not on the worker's thread.
    QCOMPARE(m_service->directorySearch()->thread(), m_service->thread());
    QCOMPARE(m_service->directorySearch()->state(), TovraCore::TovraDirSearch::Ready);
}

void tst_TovraDirSearchService::searchMergesDirectoryAndLocalUsers()
{
    QVERIFY(m_service->sendCommand(TovraDirSearchService::CommandSearch, QStringLiteral("bo")));
    QTRY_COMPARE_WITH_TIMEOUT(m_emitted->count(), 1, 15000);
    // barbara (last name Bosch), bob and bonnie from the directory; bob and carol (by the name
    // given here) known locally. bob's local entry arrived first and stays.
    QCOMPARE(emission(0), (QStringList { "barbara:1", "bob:0", "bonnie:1", "carol:0" }));
    const TovraSearchResultMap map = m_emitted->at(0).at(0).value<TovraSearchResultMap>();
    const auto *bob = qobject_cast<const DirSearchEntry *>(map.value(QStringLiteral("bob")));
    const auto *bonnie = qobject_cast<const DirSearchEntry *>(map.value(QStringLiteral("bonnie")));
    QCOMPARE(bob->localUser, m_bob);
    QVERIFY(!bonnie->localUser); // not known here
    QCOMPARE(bonnie->uname, QStringLiteral("bonnie"));
}

void tst_TovraDirSearchService::onlyTheLastSearchIsAnswered_data()
{
    QTest::addColumn<QList<Command>>("before");
    QTest::addColumn<int>("requestsBefore"); // directory requests they make
    QTest::newRow("superseded by the next search") << QList<Command> { { 1, "b" } } << 1;
    QTest::newRow("cancelled") << QList<Command> { { 1, "b" }, { 2, QString() } } << 1;
    QTest::newRow("unknown command") << QList<Command> { { 7, "b" } } << 0;
}

void tst_TovraDirSearchService::onlyTheLastSearchIsAnswered()
{
    QFETCH(QList<Command>, before);
    QFETCH(int, requestsBefore);
    const int sent = m_world.deployment->requests().size();
    for (const Command &c : qAsConst(before))
        QVERIFY(m_service->sendCommand(TovraDirSearchService::DirSearchCommand(c.command), c.text));
    flushWorker(); // the earlier commands are queued to the search before the last one
    QVERIFY(m_service->sendCommand(TovraDirSearchService::CommandSearch, QStringLiteral("bon")));

    // Both requests are answered; the earlier answer is dropped whenever it arrives.
    auto directoryRequests = [&] {
        int n = 0;
        const auto requests = m_world.deployment->requests();
        for (int i = sent; i < requests.size(); ++i)
            n += requests.at(i).path == QByteArrayLiteral("/directory/search") ? 1 : 0;
        return n;
    };
    QTRY_COMPARE_WITH_TIMEOUT(directoryRequests(), requestsBefore + 1, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(m_emitted->count(), 1, 15000);
    QCOMPARE(emission(0), QStringList { "bonnie:1" });
}

QTEST_GUILESS_MAIN(tst_TovraDirSearchService)
#include "tst_TovraDirSearchService.moc"
