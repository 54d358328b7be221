// The directory search against the loopback deployment: the JSON post with the encrypted search
// document, the answer read into entries, and the failures the receiver tells by apiStatus.

#include "ApiTestSupport.h"
#include "core/api/DirSearchEntry.h"
#include "core/api/TovraAPICodeStrings.h"
#include "core/api/TovraDirectorySearchContext.h"
#include "support/world/World.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QtTest>

#include <memory>

using TovraCore::DirSearchEntry;

namespace {

using D = tovratest::TovraLoopbackDeployment;

// Owns the entry copies that results() hands out and deletes them at scope end, also when a
// failing check returns early from the test.
struct Entries
{
    ~Entries() { qDeleteAll(list); }
    QList<DirSearchEntry *> list;
};

} // namespace

// Runs searches against one deployment that lives for the whole class, while the fixture is opened
// and closed around each test. The tests either use the deployment's own directory answer, replace
// it through answerWith(), call the parser directly, or take away something the request needs and
// check that nothing was sent.
class tst_TovraDirectorySearchContext : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void searchAgainstTheDeployment();
    void answersAreRead_data();
    void answersAreRead();
    void failuresAreTold_data();
    void failuresAreTold();
    void secondParseReleasesTheFirstEntries();
    void withoutDirectoryAddressNothingIsSent();
    void withoutSessionNothingIsSent();

private:
    // The directory answers every search with these bytes, sealed for the asking device unless
    // raw.
    void answerWith(const QByteArray &bytes, bool raw);

    tovratest::World m_fixture;
};

void tst_TovraDirectorySearchContext::initTestCase()
{
    QVERIFY(m_fixture.setUpSignedIn(
        { QStringLiteral("bob"), QStringLiteral("barbara"), QStringLiteral("carol") }));
    // The profiles feed the directory's answer. Bob shares net-1 with alice, barbara is in net-2,
    // and carol has no network set, so a search can return hits both inside and outside alice's
    // network.
    auto &accounts = m_fixture.deployment->accounts();
    tovratest::UserProfile alice, bob, barbara, carol;
    alice.networkId = QStringLiteral("net-1");
    bob.firstName = QStringLiteral("Robert");
    bob.lastName = QStringLiteral("Bauer");
    bob.networkId = QStringLiteral("net-1");
    barbara.firstName = QStringLiteral("Barbara");
    barbara.networkId = QStringLiteral("net-2");
    carol.firstName = QStringLiteral("Carol");
    accounts.setProfile(QStringLiteral("alice"), alice);
    accounts.setProfile(QStringLiteral("bob"), bob);
    accounts.setProfile(QStringLiteral("barbara"), barbara);
    accounts.setProfile(QStringLiteral("carol"), carol);
}

void tst_TovraDirectorySearchContext::init()
{
    QVERIFY(m_fixture.open());
    // Set again before each test because answersAreRead() changes it from row to row.
    m_fixture.session->setNetworkId(QStringLiteral("net-1"));
}

void tst_TovraDirectorySearchContext::cleanup()
{
    m_fixture.close();
}

// Registers a handler that captures the bytes by value, so it stays valid after this call returns.
// Sealing happens when the request arrives, under alice's app id, so the client can open the
// answer; raw skips that step to deliver bytes exactly as given.
void tst_TovraDirectorySearchContext::answerWith(const QByteArray &bytes, bool raw)
{
    m_fixture.deployment->addServiceEndpoint(
        "/directory/search", [this, bytes, raw](const D::Request &) {
            return D::Reply { 200,
                raw ? bytes
                    : m_fixture.deployment->accounts().sealBytes(m_fixture.alice.appId, bytes) };
        });
}

// Runs as the first test, before answerWith() has put a handler on the search path, so the answer
// here comes from the profiles set up in initTestCase().
void tst_TovraDirectorySearchContext::searchAgainstTheDeployment()
{
    // Makes bob known on this device, which is what later gives his entry a localUser while
    // barbara's stays null.
    QVERIFY(m_fixture.knownUser(QStringLiteral("bob")));
    TovraDirectorySearchContext context(QStringLiteral("b"), 12);
    QCOMPARE(context.typeName(), QStringLiteral("Unknown"));
    QVERIFY(m_fixture.run(&context));
    QVERIFY2(context.succeeded(), qPrintable(context.errorText));
    QCOMPARE(context.requestId, 12);

    // The raw post: a JSON object of the app id and the sealed, indented search document.
    const D::Request sent = m_fixture.deployment->requests().last();
    QCOMPARE(sent.path, QByteArrayLiteral("/directory/search"));
    QCOMPARE(sent.header("Content-Type"), QByteArrayLiteral("application/json"));
    const QJsonObject body = QJsonDocument::fromJson(sent.body).object();
    // QJsonObject returns its keys sorted, so the expected list is alphabetical whatever order
    // they were written in.
    QCOMPARE(body.keys(), (QStringList { QStringLiteral("encrypted"), QStringLiteral("id") }));
    QCOMPARE(body.value(QStringLiteral("id")).toString(), m_fixture.alice.appId);
    // Undoes the client's steps in reverse: base64 first, then opening with alice's app id.
    const QByteArray document = m_fixture.deployment->accounts().openBytes(m_fixture.alice.appId,
        QByteArray::fromBase64(body.value(QStringLiteral("encrypted")).toString().toLatin1()));
    // Compared byte for byte, so a change from indented to compact JSON fails here even though the
    // content would be equal.
    QCOMPARE(document,
        QJsonDocument(QJsonObject { { QStringLiteral("term"), QStringLiteral("b") } })
            .toJson(QJsonDocument::Indented));

    // "barbara" and "bob" by name, "Robert Bauer" by full name; "carol" does not match.
    Entries results { context.results() };
    // Barbara comes before bob, and each entry's index is its position in that answer.
    QCOMPARE(results.list.size(), 2);
    const DirSearchEntry *first = results.list.at(0);
    const DirSearchEntry *second = results.list.at(1);
    QCOMPARE(first->username, QStringLiteral("barbara"));
    QCOMPARE(first->index, 0);
    QCOMPARE(first->kind, DirSearchEntry::kServerResult);
    QVERIFY(!first->inNetwork); // another network
    QVERIFY(!first->localUser); // not known here
    QCOMPARE(second->uname, QStringLiteral("bob"));
    QCOMPARE(second->fullName, QStringLiteral("Robert Bauer"));
    QCOMPARE(second->index, 1);
    QVERIFY(second->inNetwork);
    QVERIFY(second->localUser);
    QCOMPARE(second->localUser->getUserName(), QStringLiteral("bob"));
    // The copies are the caller's; the context keeps its own.
    QVERIFY(results.list.at(0) != context.searchApi.entries.at(0));
}

// The inNetwork column does double duty: its length is the expected number of entries, and each
// value is the flag expected at that position. fullNames runs parallel to it.
void tst_TovraDirectorySearchContext::answersAreRead_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("myNetwork");
    QTest::addColumn<QList<bool>>("inNetwork");
    QTest::addColumn<QStringList>("fullNames");

    const auto json = [](const QJsonArray &array) {
        return QJsonDocument(array).toJson(QJsonDocument::Compact);
    };
    const QJsonObject mine { { QStringLiteral("uname"), "x" },
        { QStringLiteral("networks"), QJsonArray { "net-0", "net-1" } } };
    // An explicit boolean decides in both directions: the first entry is in although it lists only
    // "other", the second is out although it lists net-1.
    QTest::newRow("in_network wins over networks") << json(
        { QJsonObject { { QStringLiteral("uname"), "x" }, { QStringLiteral("in_network"), true },
              { QStringLiteral("networks"), QJsonArray { "other" } } },
            QJsonObject { { QStringLiteral("uname"), "y" }, { QStringLiteral("in_network"), false },
                { QStringLiteral("networks"), QJsonArray { "net-1" } } } })
                                                   << "net-1" << QList<bool> { true, false }
                                                   << QStringList { "", "" };
    // The string "true" does not count as a boolean, and with no networks listed the entry ends up
    // outside.
    QTest::newRow("in_network that is no boolean")
        << json({ QJsonObject { { QStringLiteral("in_network"), "true" } } }) << "net-1"
        << QList<bool> { false } << QStringList { "" };
    // The match is the second of the two listed networks, so looking at the first alone would not
    // be enough.
    QTest::newRow("networks holding mine")
        << json({ mine }) << "net-1" << QList<bool> { true } << QStringList { "" };
    QTest::newRow("networks compared exactly")
        << json({ mine }) << "NET-1" << QList<bool> { false } << QStringList { "" };
    // With an empty network of one's own, an entry is outside no matter which networks it lists.
    QTest::newRow("no network of my own")
        << json({ mine }) << "" << QList<bool> { false } << QStringList { "" };
    // An entry is kept even when its object is empty; its full name then reads as an empty string.
    QTest::newRow("missing keys read as empty")
        << json({ QJsonObject {}, QJsonObject { { QStringLiteral("full_name"), "Zoe Z" } } })
        << "net-1" << QList<bool> { false, false } << QStringList { "", "Zoe Z" };
    // A JSON object in place of an array still counts as a successful search, with zero entries.
    QTest::newRow("not an array") << QByteArray("{\"uname\":\"x\"}") << "net-1" << QList<bool> {}
                                  << QStringList {};
}

void tst_TovraDirectorySearchContext::answersAreRead()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, myNetwork);
    QFETCH(QList<bool>, inNetwork);
    QFETCH(QStringList, fullNames);
    m_fixture.session->setNetworkId(myNetwork);
    answerWith(answer, false);
    TovraDirectorySearchContext context(QStringLiteral("x"), 1);
    QVERIFY(m_fixture.run(&context));
    // An apiStatus of 0 marks success. The status of 1 does not tell the outcomes apart, since
    // failuresAreTold() expects 1 as well.
    QCOMPARE(context.apiStatus, 0);
    QCOMPARE(context.status, 1);
    QVERIFY(context.errorText.isEmpty());
    // Must hold before the loop, which indexes both lists with the same i.
    QCOMPARE(context.searchApi.entries.size(), inNetwork.size());
    for (int i = 0; i < inNetwork.size(); ++i) {
        const DirSearchEntry *entry = context.searchApi.entries.at(i);
        QCOMPARE(entry->index, i);
        QCOMPARE(entry->inNetwork, inNetwork.at(i));
        QCOMPARE(entry->fullName, fullNames.at(i));
        QVERIFY(!entry->localUser);
    }
}

// Each row pairs the parser's cryptoStatus with the apiStatus the receiver gets: an empty reply
// gives 2 and -2, a reply that cannot be opened gives 1 and 9.
void tst_TovraDirectorySearchContext::failuresAreTold_data()
{
    QTest::addColumn<QByteArray>("answer"); // raw, as the client receives it
    QTest::addColumn<int>("cryptoStatus");
    QTest::addColumn<int>("apiStatus");
    QTest::newRow("empty reply") << QByteArray() << 2 << -2;
    QTest::newRow("reply that does not open") << QByteArray(64, 'q') << 1 << 9;
}

void tst_TovraDirectorySearchContext::failuresAreTold()
{
    QFETCH(QByteArray, answer);
    // Sent raw, because sealing would turn both answers into replies that open properly.
    answerWith(answer, true);
    TovraDirectorySearchContext context(QStringLiteral("bob"), 3);
    QVERIFY(m_fixture.run(&context));
    QTEST(context.searchApi.cryptoStatus, "cryptoStatus");
    QTEST(context.apiStatus, "apiStatus");
    QCOMPARE(context.status, 1);
    QVERIFY(!context.succeeded());
    // The error text follows from the final apiStatus through the code table, so it is looked up
    // here rather than spelled out.
    QCOMPARE(context.errorText, TovraAPICodeStrings::codeText(context.apiStatus));
    QVERIFY(context.searchApi.entries.isEmpty());
    QVERIFY(context.results().isEmpty());
}

// Calls the parser directly with sealed bytes, without a context or a request, so that one object
// can parse several answers in a row.
void tst_TovraDirectorySearchContext::secondParseReleasesTheFirstEntries()
{
    auto &accounts = m_fixture.deployment->accounts();
    const QByteArray two
        = accounts.sealBytes(m_fixture.alice.appId, R"([{"uname":"a"},{"uname":"b"}])");
    TovraDirectorySearchApi api;
    QVERIFY(api.parseSearchResponse(two));
    QCOMPARE(api.entries.size(), 2);
    // A QPointer turns null when its object is destroyed, so it shows that the old entry was
    // really deleted and not just dropped from the list.
    const QPointer<DirSearchEntry> old = api.entries.first();
    QVERIFY(
        api.parseSearchResponse(accounts.sealBytes(m_fixture.alice.appId, R"([{"uname":"c"}])")));
    QVERIFY(old.isNull());
    QCOMPARE(api.entries.size(), 1);
    // Numbering starts again at 0 for the new answer instead of continuing after the two earlier
    // entries.
    QCOMPARE(api.entries.first()->index, 0);
    QCOMPARE(api.entries.first()->uname, QStringLiteral("c"));
    // A failed parse leaves nothing of the earlier answer either.
    QVERIFY(!api.parseSearchResponse(QByteArray()));
    QVERIFY(api.entries.isEmpty());
}

void tst_TovraDirectorySearchContext::withoutDirectoryAddressNothingIsSent()
{
    // Neither a default nor the one the sign-in named.
    const QString named = configuredDirectoryBaseUrl();
    setConfiguredDirectoryBaseUrl(QString());
    setDefaultBaseUrls(m_fixture.deployment->apiBaseUrl(), QString());
    // With both addresses empty, the URL shrinks to its bare path, which has no host to send to.
    QCOMPARE(directorySearchUrl(), QStringLiteral("/directory/search"));
    const int before = m_fixture.deployment->requests().size();
    TovraDirectorySearchContext context(QStringLiteral("bob"), 4);
    QVERIFY(m_fixture.run(&context));
    // The search still runs to its end and reports -100, while the unchanged request count shows
    // that nothing reached the deployment.
    QCOMPARE(context.apiStatus, -100);
    QVERIFY(!context.succeeded());
    QCOMPARE(m_fixture.deployment->requests().size(), before);
    setConfiguredDirectoryBaseUrl(named);
}

void tst_TovraDirectorySearchContext::withoutSessionNothingIsSent()
{
    // The fixture stays open; the hook alone makes the client believe there is no active session.
    TovraTestHosts::shared().api.on_hasActiveSession = [] { return false; };
    const int before = m_fixture.deployment->requests().size();
    TovraDirectorySearchContext context(QStringLiteral("bob"), 5);
    QVERIFY(m_fixture.run(&context));
    // The apiStatus is the same -100 as with a missing address, so cryptoStatus 3 is what
    // identifies the missing session.
    QCOMPARE(context.searchApi.cryptoStatus, 3);
    QCOMPARE(context.apiStatus, -100);
    QCOMPARE(m_fixture.deployment->requests().size(), before);
}

QTEST_GUILESS_MAIN(tst_TovraDirectorySearchContext)
#include "tst_TovraDirectorySearchContext.moc"
