// Contact requests against the loopback deployment: address lookups, the contact backup and its
// restore with the merge rules, and the two local contexts that add a contact and refresh profiles.

#include "ApiTestSupport.h"
#include "core/api/TovraAPICodeStrings.h"
#include "core/api/TovraContactContexts.h"
#include "core/model/Contact.h"
#include "core/model/TovraContactMan.h"
#include "support/deployment/TovraEndpointFamily.h"
#include "support/world/World.h"

#include <QJsonArray>
#include <QSemaphore>
#include <QtTest>

#include <atomic>

namespace {

using D = tovratest::TovraLoopbackDeployment;
// The app time that init sets for each test. A backup made under it gets this number as its
// version, and the restore rows are offsets from it; it also fits the 32-bit version field.
constexpr qint64 kClock = 1700000000;

// A value that is missing or not an array gives an empty list, so callers need not tell an absent
// field from an empty one.
QStringList texts(const QJsonValue &array)
{
    QStringList out;
    for (const QJsonValue &v : array.toArray())
        out.append(v.toString());
    return out;
}

// Sorted, so a comparison does not depend on the order in which the server or the user list
// returns the users.
QStringList namesOf(const QList<TovraCore::TovraUser *> &users)
{
    QStringList names;
    for (TovraCore::TovraUser *user : users)
        names.append(user->getUserName());
    names.sort();
    return names;
}

} // namespace

// Runs lookups, backups, restores and the two local contexts against the loopback server and
// compares the context's result with the request on the wire and with the session's contact
// manager. The accounts and their addresses are made once, while each test opens its own session.
// Clock and backup version come from hooks shared by the whole program, so the cleanup after each
// test has to take them away again. The last test leaves the pattern of running one context to its
// end: it closes the session while a reply is still being read on another thread.
class tst_TovraContactContexts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void contactIdsRiseAndDescribe();
    void lookupFindsOwnersOfAnAddress_data();
    void lookupFindsOwnersOfAnAddress();
    void scanLeavesEmailsOutWhenPhonesOnly();
    void lookupWithNothingToAskIsAborted();
    void refusedLookupKeepsTheCode_data();
    void refusedLookupKeepsTheCode();
    void backupUploadsAndClearsTheMark();
    void restoreMergesOnlyANewerBackup_data();
    void restoreMergesOnlyANewerBackup();
    void createCompletesAndCarriesFailures_data();
    void createCompletesAndCarriesFailures();
    void managementRefreshesProfiles_data();
    void managementRefreshesProfiles();
    void closeWaitsForALookupBeingRead();

private:
    QJsonObject lastRequest(const QByteArray &path, D::Request *raw = nullptr);
    int requestsTo(const QByteArray &path) const;
    TovraCore::TovraContactMan *contactMan() { return m_fixture.session->contactMan(); }

    tovratest::World m_fixture;
    // Holds the users endpoints that one test registers again after replacing one of them; as a
    // member it lasts beyond that test.
    std::unique_ptr<tovratest::TovraEndpointFamily> m_users;
};

// Bob can be found only by an e-mail address and carol only by a phone number, so a lookup result
// shows which kind of address was really used.
void tst_TovraContactContexts::initTestCase()
{
    QVERIFY(m_fixture.setUpSignedIn({ QStringLiteral("bob"), QStringLiteral("carol") }));
    m_fixture.deployment->accounts().addContactAddress(
        QStringLiteral("bob"), QStringLiteral("bob@example.com"));
    m_fixture.deployment->accounts().addContactAddress(
        QStringLiteral("carol"), QStringLiteral("+15550001"));
}

void tst_TovraContactContexts::init()
{
    QVERIFY(m_fixture.open());
    TovraTestHosts::shared().model.on_appClockNow = [] { return kClock; };
}

// Undoes what a test may have set, also when it ended early. The backup version hook captures
// locals of its test by reference and must not stay after it.
void tst_TovraContactContexts::cleanup()
{
    // An empty object takes the override away, so later lookups get the server's own answer.
    m_fixture.deployment->accounts().setReplyOverride(QStringLiteral("contactQuery"), {});
    TovraTestHosts::shared().model.on_appClockNow = nullptr;
    TovraTestHosts::shared().model.on_accountBackupVersion = nullptr;
    m_fixture.close();
}

// Searches from the newest request back and returns its opened JSON, or an empty object if none
// matches or it cannot be opened. raw is filled before the opening.
QJsonObject tst_TovraContactContexts::lastRequest(const QByteArray &path, D::Request *raw)
{
    const auto requests = m_fixture.deployment->requests();
    for (int i = requests.size() - 1; i >= 0; --i) {
        if (!requests.at(i).path.endsWith(path))
            continue;
        if (raw)
            *raw = requests.at(i);
        D::SessionRequest opened;
        return m_fixture.deployment->openSessionRequest(requests.at(i), &opened) ? opened.body
                                                                                 : QJsonObject();
    }
    return {};
}

// The log grows over a test, so callers compare two numbers taken around a step.
int tst_TovraContactContexts::requestsTo(const QByteArray &path) const
{
    int n = 0;
    for (const D::Request &request : m_fixture.deployment->requests())
        n += request.path.endsWith(path) ? 1 : 0;
    return n;
}

void tst_TovraContactContexts::contactIdsRiseAndDescribe()
{
    Contact first;
    Contact second;
    // The ids are texts that hold rising numbers; a lookup uses such an id as its tag.
    QCOMPARE(second.id().toULongLong(), first.id().toULongLong() + 1);
    first.setName(QStringLiteral("A"));
    first.setEmails({ QStringLiteral("b") });
    first.setPhones({ QStringLiteral("1") });
    // The phones come before the e-mail addresses, each list in its own brackets.
    QCOMPARE(first.description(), QStringLiteral("A (1) (b)"));
    // clear drops the addresses but keeps the name.
    first.clear();
    QCOMPARE(first.description(), QStringLiteral("A"));
}

void tst_TovraContactContexts::lookupFindsOwnersOfAnAddress_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("isEmail");
    QTest::addColumn<QStringList>("found");
    // Typed in mixed case while the account has the address in small letters: the lookup must
    // still find bob.
    QTest::newRow("e-mail") << QStringLiteral("Bob@Example.com") << true
                            << QStringList { QStringLiteral("bob") };
    QTest::newRow("phone") << QStringLiteral("+15550001") << false
                           << QStringList { QStringLiteral("carol") };
    QTest::newRow("unknown") << QStringLiteral("nobody@example.com") << true << QStringList();
}

// Checks one lookup from the typed value to the stored user: the request carries the value in the
// right field, and the users found end up in the user list.
void tst_TovraContactContexts::lookupFindsOwnersOfAnAddress()
{
    QFETCH(QString, value);
    QFETCH(bool, isEmail);
    QFETCH(QStringList, found);
    TovraContactValidateContext lookup(value, isEmail, 0);
    QVERIFY(m_fixture.run(&lookup));
    QVERIFY(lookup.succeeded());
    QCOMPARE(namesOf(lookup.results), found);
    D::Request raw;
    const QJsonObject sent = lastRequest("/getXUsers.php", &raw);
    QCOMPARE(raw.partNames(), (QList<QByteArray> { "json_secure", "json_id" }));
    // The tag ties the answer to the question. It is the id of the contact made for this lookup,
    // and a reply with another tag is not taken.
    QCOMPARE(sent.value(QStringLiteral("tag")).toString(), lookup.contact->id());
    const QJsonObject entry = sent.value(QStringLiteral("entries")).toArray().at(0).toObject();
    QCOMPARE(texts(entry.value(isEmail ? QStringLiteral("emails") : QStringLiteral("phones"))),
        QStringList { value });
    // The other kind of address must be empty, or the server could find a user by something that
    // was not asked.
    QVERIFY(texts(entry.value(isEmail ? QStringLiteral("phones") : QStringLiteral("emails")))
                .isEmpty());
    // Found users are listed and stored.
    for (TovraCore::TovraUser *user : qAsConst(lookup.results)) {
        // An id of -1 would mean that the user is not in the database.
        QVERIFY(user->id != -1);
        QCOMPARE(TovraCore::TovraUser::findInList(user->userIdHash()), user);
    }
}

void tst_TovraContactContexts::scanLeavesEmailsOutWhenPhonesOnly()
{
    Contact bob;
    bob.setName(QStringLiteral("Bob"));
    bob.setEmails({ QStringLiteral("bob@example.com") });
    Contact carol;
    carol.setPhones({ QStringLiteral("+15550001") });
    carol.setEmails({ QStringLiteral("carol@elsewhere.example") });
    TovraContactValidateContext scan({ &bob, &carol }, true, 4);
    QVERIFY(m_fixture.run(&scan));
    QVERIFY(scan.succeeded());
    // Bob was findable only by his e-mail address.
    QCOMPARE(namesOf(scan.results), QStringList { QStringLiteral("carol") });
    const QJsonObject sent = lastRequest("/getXUsers.php");
    // A scan covers several contacts, so no single contact id would fit; it uses a fixed tag
    // instead.
    QCOMPARE(sent.value(QStringLiteral("tag")).toString(), QStringLiteral("CONTACT VALIDATE"));
    const QJsonArray entries = sent.value(QStringLiteral("entries")).toArray();
    // Bob's contact is still sent, with his name but without an address, so the entries keep the
    // number and order of the contacts.
    QCOMPARE(entries.size(), 2);
    for (const QJsonValue &entry : entries)
        QVERIFY(texts(entry.toObject().value(QStringLiteral("emails"))).isEmpty());
    QCOMPARE(
        entries.at(0).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Bob"));
}

// An empty list ends with the local code -100. The context still completes, and the unchanged
// count shows that the server was not asked.
void tst_TovraContactContexts::lookupWithNothingToAskIsAborted()
{
    const int before = requestsTo("/getXUsers.php");
    TovraContactValidateContext scan(QList<Contact *>(), false, 0);
    QVERIFY(m_fixture.run(&scan));
    QCOMPARE(scan.apiStatus, -100);
    QCOMPARE(requestsTo("/getXUsers.php"), before);
}

void tst_TovraContactContexts::refusedLookupKeepsTheCode_data()
{
    QTest::addColumn<QJsonObject>("reply");
    QTest::addColumn<int>("apiStatus");
    QTest::newRow("refused") << QJsonObject { { QStringLiteral("api"), 5 } } << 5;
    // A reply to another lookup, even one naming users, is not taken (code unread: -1).
    QTest::newRow("other lookup's reply") << QJsonObject { { QStringLiteral("api"), 0 },
        { QStringLiteral("tag"), QStringLiteral("x") },
        { QStringLiteral("users"),
            QJsonArray { QJsonObject { { QStringLiteral("id"), QStringLiteral("bob") } } } } }
                                          << -1;
}

void tst_TovraContactContexts::refusedLookupKeepsTheCode()
{
    QFETCH(QJsonObject, reply);
    QFETCH(int, apiStatus);
    // Stays in force until cleanup removes it, so it also covers this row if a check ends the test
    // early.
    m_fixture.deployment->accounts().setReplyOverride(QStringLiteral("contactQuery"), reply);
    TovraContactValidateContext lookup(QStringLiteral("bob@example.com"), true, 0);
    QVERIFY(m_fixture.run(&lookup));
    QCOMPARE(lookup.apiStatus, apiStatus);
    // The text is derived from the code, also for -1, where no code was read from the reply.
    QCOMPARE(lookup.errorText, TovraAPICodeStrings::codeText(apiStatus));
    QVERIFY(lookup.results.isEmpty());
}

// Follows the mark from setting to clearing: a marked contact list is uploaded, the upload time
// becomes the local version, and with no mark a second backup has nothing to do.
void tst_TovraContactContexts::backupUploadsAndClearsTheMark()
{
    // Puts bob into the contacts, so there is something to back up.
    QVERIFY(m_fixture.knownUser(QStringLiteral("bob")));
    QVERIFY(contactMan()->markBackupNeeded());
    TovraContactBackupContext backup;
    QVERIFY(m_fixture.run(&backup));
    QVERIFY2(backup.succeeded(), qPrintable(backup.errorText));
    D::Request raw;
    const QJsonObject sent = lastRequest("/setContacts.php", &raw);
    // A backup has a third part beside the sealed JSON and the app id: the blob.
    QCOMPARE(raw.partNames(), (QList<QByteArray> { "json_secure", "json_id", "blob" }));
    // JSON numbers are read as doubles, which hold a time of this size exactly.
    QCOMPARE(qint64(sent.value(QStringLiteral("time")).toDouble()), kClock);
    TovraCore::TovraAccount *account = m_fixture.session->account();
    QCOMPARE(account->bVersion, qint32(kClock));
    QVERIFY(!account->needsBackup);
    QVERIFY(!contactMan()->backupPending());

    // Nothing pending: the task service lets the next one complete without a request.
    const int sent1 = requestsTo("/setContacts.php");
    TovraContactBackupContext idle;
    QVERIFY(m_fixture.run(&idle));
    // The idle context completes like the first one; only the unchanged count tells that it sent
    // nothing.
    QCOMPARE(requestsTo("/setContacts.php"), sent1);
}

// A backup is merged when its time is above the local version: 1700000000 against 1699999990 is
// merged, while the same number or 1700000010 is not.
void tst_TovraContactContexts::restoreMergesOnlyANewerBackup_data()
{
    QTest::addColumn<qint64>("backupTime");
    QTest::addColumn<qint32>("localVersion");
    QTest::addColumn<bool>("merged");
    QTest::newRow("older local version") << kClock << qint32(kClock - 10) << true;
    QTest::newRow("same version") << kClock << qint32(kClock) << false;
    QTest::newRow("newer local version") << kClock << qint32(kClock + 10) << false;
    // Made without an app clock: version -1, which always merges.
    QTest::newRow("backup without clock") << qint64(-1) << qint32(kClock) << true;
}

// First makes a backup at the row's time, then pretends that the local list has another version,
// and restores. The backup has to come first, as the restore reads what it stored on the server.
void tst_TovraContactContexts::restoreMergesOnlyANewerBackup()
{
    QFETCH(qint64, backupTime);
    QFETCH(qint32, localVersion);
    QFETCH(bool, merged);
    // Replaces the clock that init has set, so the backup gets the time of the row; with -1 it is
    // made as if there were no clock.
    TovraTestHosts::shared().model.on_appClockNow = [backupTime] { return backupTime; };
    QVERIFY(m_fixture.knownUser(QStringLiteral("bob")));
    QVERIFY(contactMan()->markBackupNeeded());
    TovraContactBackupContext backup;
    QVERIFY(m_fixture.run(&backup));
    QVERIFY(backup.succeeded());
    TovraCore::TovraAccount *account = m_fixture.session->account();
    QCOMPARE(account->bVersion, qint32(backupTime));
    QCOMPARE(qint64(lastRequest("/setContacts.php").value(QStringLiteral("time")).toDouble()),
        backupTime);

    // bVersion says how new the local list is.
    account->bVersion = localVersion;
    // The backup has just cleared the pending mark. Both marks are set again, so that the checks
    // after the restore show the restore clearing them.
    account->wasSynced = true;
    QVERIFY(contactMan()->markBackupNeeded());
    TovraContactRestoreContext restore;
    QSignalSpy profiles(contactMan(), &TovraCore::TovraContactMan::signalGetProfile);
    QVERIFY(m_fixture.run(&restore));
    QVERIFY2(restore.succeeded(), qPrintable(restore.errorText));
    QCOMPARE(lastRequest("/getContacts.php").value(QStringLiteral("op")).toString(),
        QStringLiteral("getContacts"));
    // After a merge the local list is as new as the backup. Without one the version must stay, or
    // a newer local list would pass for an older one.
    QCOMPARE(account->bVersion, merged ? qint32(backupTime) : localVersion);
    // A successful restore always clears the marks.
    QVERIFY(!account->wasSynced);
    QVERIFY(!account->needsBackup);
    QVERIFY(!contactMan()->backupPending());
    // Bob's profile was never fetched: a merge asks for it.
    QCOMPARE(profiles.size(), merged ? 1 : 0);
}

void tst_TovraContactContexts::createCompletesAndCarriesFailures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("validationRefused");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("validations");
    // The last column is the number of user info requests that the creation is expected to send.
    QTest::newRow("validated") << QStringLiteral("carol") << false << true << 1;
    QTest::newRow("validation refused") << QStringLiteral("carol") << true << false << 1;
    // No user can be made of an empty name: nothing to validate, still completes.
    QTest::newRow("no user") << QString() << false << false << 0;
}

// Whatever happens to the validation, the context must reach its final state 2; the failure is
// carried in succeeded and the error text.
void tst_TovraContactContexts::createCompletesAndCarriesFailures()
{
    QFETCH(QString, name);
    QFETCH(bool, validationRefused);
    QFETCH(bool, ok);
    QFETCH(int, validations);
    if (validationRefused)
        m_fixture.deployment->addEndpoint(
            "/getUserInfo.php", [](const D::Request &) { return D::refusal(); });
    const int before = requestsTo("/getUserInfo.php");
    TovraContactCreateContext create(name, 0);
    // The user is made in the constructor, before anything is sent. An empty name yields none, so
    // there is nothing to validate later.
    QCOMPARE(create.user != nullptr, !name.isEmpty());
    QVERIFY(m_fixture.run(&create));
    // The normal endpoint is back before the results are checked, so a failing check below cannot
    // leave the refusing one for later rows.
    if (validationRefused)
        m_users = tovratest::makeUsersFamily(*m_fixture.deployment); // the normal endpoint again
    QCOMPARE(create.createState, 2);
    QCOMPARE(requestsTo("/getUserInfo.php"), before + validations);
    QCOMPARE(create.succeeded(), ok);
    QCOMPARE(create.errorText.isEmpty(), ok);
    if (ok) {
        // The validated key reached the listed user.
        TovraCore::TovraUser *listed = TovraCore::TovraUser::findInList(create.user->userIdHash());
        QVERIFY(listed);
        // The listed user was made from a name only; the key equal to the server's shows that the
        // validation's answer was stored in it.
        QCOMPARE(listed->userSigningKey, m_fixture.deployment->accounts().userSigningKey(name));
    }
}

void tst_TovraContactContexts::managementRefreshesProfiles_data()
{
    QTest::addColumn<bool>("withUsers");
    QTest::newRow("no users") << false;
    QTest::newRow("known users") << true;
}

// Checks that the refresh asks for profiles only if there are users to ask about, and that it
// reaches its final state in both cases.
void tst_TovraContactContexts::managementRefreshesProfiles()
{
    QFETCH(bool, withUsers);
    tovratest::UserProfile profile;
    profile.firstName = QStringLiteral("Robert");
    profile.modified = 1700000100;
    m_fixture.deployment->accounts().setProfile(QStringLiteral("bob"), profile);
    // Asking for bob makes him known to the session, so without users this call must not happen at
    // all.
    TovraCore::TovraUser *bob = withUsers ? m_fixture.knownUser(QStringLiteral("bob")) : nullptr;
    const int before = requestsTo("/getUserProfile.php");
    TovraContactManagementContext management;
    QVERIFY(m_fixture.run(&management));
    QVERIFY(management.succeeded());
    QCOMPARE(management.managementState, int(TovraContactManagementContext::Done));
    // Only a rise in the number of requests is checked, not how many there are.
    QCOMPARE(requestsTo("/getUserProfile.php") > before, withUsers);
    if (bob)
        QCOMPARE(bob->firstName, QStringLiteral("Robert"));
}

void tst_TovraContactContexts::closeWaitsForALookupBeingRead()
{
    // Signing out while a lookup's reply is read on the task thread: the reading is held where it
    // has reached the contact manager (making the users it found) until the close has either
    // deleted the manager or waits for the reading. The manager must outlive the reading.
    std::atomic<bool> managerGone { false };
    // The flag is atomic because it is set while the session closes and read from the task thread
    // and the releasing thread.
    QObject::connect(contactMan(), &QObject::destroyed, [&managerGone] { managerGone = true; });
    // The two semaphores form a handshake: reached tells that the reading has got to the hook, go
    // lets it continue.
    QSemaphore reached;
    QSemaphore go;
    std::atomic<bool> goneWhileRead { false };
    std::atomic<bool> held { false };
    QThread *testThread = QThread::currentThread();
    TovraTestHosts::shared().model.on_accountBackupVersion = [&, testThread]() -> qint32 {
        // Only the first call on another thread is held. A call on the test thread must pass, as
        // blocking it would stop the close, and exchange keeps later calls of the same reading
        // from waiting again.
        if (QThread::currentThread() != testThread && !held.exchange(true)) {
            reached.release();
            // The wait has a limit, so a release that never comes fails the test and does not hang
            // it.
            go.tryAcquire(1, 15000);
            // Taken after the wait and still inside the reading: true here means that the manager
            // was deleted under a reading in progress.
            goneWhileRead = managerGone.load();
        }
        return 0;
    };
    auto lookup
        = std::make_unique<TovraContactValidateContext>(QStringLiteral("+15550001"), false, 0);
    QSignalSpy done(lookup.get(), &TovraContactValidateContext::signalRequestCompleted);
    // Posted and not run to its end, because this thread has to go on and close the session while
    // the reply is being read.
    QVERIFY(m_fixture.service->postRequest(lookup.get(), false, 0));
    // The close must not begin before the reading is inside the hook, or the test would not meet
    // the case it is about.
    QVERIFY(tovratest::waitUntil([&] { return reached.available() > 0; }, 15000));
    // Lets the reading go once the close no longer needs this thread.
    std::unique_ptr<QThread> releaser(QThread::create([&] {
        // Ends on either outcome, the manager deleted or the close waiting for the reading, so the
        // reading is released in both and the checks below tell them apart. The release needs its
        // own thread, as closeSession keeps the test thread busy.
        tovratest::waitUntil(
            [&] { return managerGone.load() || tovraSessionHoldsAwaited() > 0; }, 15000);
        go.release();
    }));
    releaser->start();
    QVERIFY(TovraCore::TovraSession::closeSession(true));
    m_fixture.session = nullptr;
    // The thread refers to locals of this test, so it has to be finished before they go away.
    QVERIFY(releaser->wait(15000));
    QVERIFY(managerGone.load());
    QVERIFY2(!goneWhileRead.load(), "the session closed under the lookup's reading");
    // Keeps handling events while it waits, so a completion signal delivered through the event
    // loop can arrive; it must come exactly once.
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 15000);
    QCOMPARE(lookup->apiStatus, 0); // read in full before the session went
    // The close has given up its waiting, so nothing is left over for the next session.
    QCOMPARE(tovraSessionHoldsAwaited(), 0);
}

// The moc file is included after the main function because the class with Q_OBJECT is declared in
// this source file.
QTEST_MAIN(tst_TovraContactContexts)
#include "tst_TovraContactContexts.moc"
