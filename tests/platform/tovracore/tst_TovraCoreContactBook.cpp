/*
 * Builds lookup and QR code requests from a signed-in session, hands them straight to a test
 * server object, and feeds the sealed replies back into the core to see what it accepts. One
 * server with two accounts is set up once and shared by all tests, so whatever a test changes on
 * it must be put back. Around each test a fresh session for Alice is opened and closed, and the
 * live values are compared with those from before. Entries, user arrays and codes therefore have
 * to be freed within the test that made them.
 */
#include "TovraCoreTestSupport.h"
#include "support/tovracore/TovraTestServer.h"

#include <QtTest>

// Address-book lookups and two-factor codes against the server half: the texts the server reads,
// the users its answer names, the refusals, and every entry, user and code freed once.
class tst_TovraCoreContactBook : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // Runs before every test and again for each data row, so the four refusal rows each get their
    // own session and their own leak check.
    void init();
    void cleanup();

    void scanFindsOwnersOfAnyAddress();
    void queryOfOneEntryEchoesItsId();
    void lookupTextsRefuseMissingValues_data();
    void lookupTextsRefuseMissingValues();
    void answerToAnotherTagOrSessionIsRefused();
    void qrCodesOfTheAccount();

private:
    // Returns a raw pointer that the caller must free; the tests put it into an EntryPtr at once.
    TovraContactBookEntry *entry(const QStringList &emails, const QStringList &phones,
        const QString &name = QStringLiteral("Bob"));
    // The users a lookup reply names, by clear id; the array is freed.
    QStringList owners(CFArrayRef users);

    tovratest::TovraTestServer m_server;
    tovratest::DeviceAccount m_alice;
    tovratest::DeviceAccount m_bob;
    SessionPtr m_session;
    // Snapshot taken before sign-in; cleanup expects to find exactly this state again.
    LiveValues m_liveAtStart;
};

namespace {

// Turns Qt strings into a CFArray of CFStrings in the same order. An empty text still becomes an
// element, which the scan test relies on when it expects two emails.
CF<CFArrayRef> cfStrings(const QStringList &texts)
{
    CFMutableArrayRef array = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
    for (const QString &text : texts) {
        CFStringRef value
            = CFStringCreateWithCString(nullptr, text.toUtf8().constData(), kCFStringEncodingUTF8);
        CFArrayAppendValue(array, value);
        // The array retains what is appended because it was created with the CF type callbacks, so
        // the reference from creating the string has to be dropped here, or each text would stay
        // alive and upset the count in cleanup.
        CFRelease(value);
    }
    return CF<CFArrayRef>(array);
}

// Lets a unique_ptr release entries through the core's own function. They go when the test
// function returns, also after a failed check, and so before cleanup compares the live values.
struct EntryDeleter
{
    void operator()(TovraContactBookEntry *entry) const { freeContactBookEntry(entry); }
};
using EntryPtr = std::unique_ptr<TovraContactBookEntry, EntryDeleter>;

} // namespace

void tst_TovraCoreContactBook::initTestCase()
{
    QVERIFY(m_server.createAccount(
        QStringLiteral("alice"), QStringLiteral("pw-alice"), QStringLiteral("sid-a"), &m_alice));
    QVERIFY(m_server.createAccount(
        QStringLiteral("bob"), QStringLiteral("pw-bob"), QStringLiteral("sid-b"), &m_bob));
    // Two addresses for Bob and one for Alice let the scan test show that two hits on one user
    // give a single result and that the asker's own address gives none.
    m_server.addContactAddress(QStringLiteral("bob"), QStringLiteral("bob@example.org"));
    m_server.addContactAddress(QStringLiteral("bob"), QStringLiteral("+15550100"));
    m_server.addContactAddress(QStringLiteral("alice"), QStringLiteral("alice@example.org"));
}

void tst_TovraCoreContactBook::init()
{
    // Must come before signIn: taken afterwards, the snapshot would include the session, and
    // cleanup, which closes the session first, could not match it.
    m_liveAtStart = liveValues();
    int status = 0;
    m_session.reset(m_server.signIn(m_alice, &status));
    QCOMPARE(status, 1);
}

void tst_TovraCoreContactBook::cleanup()
{
    // The session has to be closed before the comparison, as its values were not yet alive when
    // the snapshot was taken.
    m_session.reset();
    QCOMPARE(liveValues(), m_liveAtStart);
}

TovraContactBookEntry *tst_TovraCoreContactBook::entry(
    const QStringList &emails, const QStringList &phones, const QString &name)
{
    auto e = cfStrings(emails);
    auto p = cfStrings(phones);
    // The name and id strings are temporaries that last until this statement ends, long enough for
    // the call to read them. The id is the same for every entry.
    return initContactBookEntry(
        e.get(), p.get(), cfString(name).get(), cfString(QStringLiteral("book-1")).get());
}

QStringList tst_TovraCoreContactBook::owners(CFArrayRef users)
{
    QStringList names;
    // The test on users keeps CFArrayGetCount from being called on a null array, so a lookup
    // without a result gives an empty list.
    for (CFIndex i = 0; users && i < CFArrayGetCount(users); ++i) {
        const auto *user = static_cast<const TovraUserStorage *>(CFArrayGetValueAtIndex(users, i));
        names << text(user->userIdClear);
    }
    // The ids are gathered first because the users go together with their array. After this call
    // the caller must not touch the array or a user taken from it.
    TovraUserStorageFreeArray(users);
    names.sort();
    return names;
}

void tst_TovraCoreContactBook::scanFindsOwnersOfAnyAddress()
{
    // The entry keeps its values (an empty address too); the server matches case-blind.
    EntryPtr known(entry({ QStringLiteral("BOB@example.org"), QString() }, {}));
    QVERIFY(known);
    QCOMPARE(CFArrayGetCount(known->emails), 2);
    QCOMPARE(text(known->name), QStringLiteral("Bob"));
    EntryPtr byPhone(entry({}, { QStringLiteral("+15550100") }));
    EntryPtr self(entry({ QStringLiteral("alice@example.org") }, {}));
    EntryPtr stranger(entry({ QStringLiteral("nobody@example.org") }, {}));
    // Created without callbacks because entries are plain structs, not CF objects: the array
    // stores bare pointers and neither retains nor frees them. The EntryPtrs must therefore stay
    // alive as long as the array is in use.
    CFMutableArrayRef list = CFArrayCreateMutable(kCFAllocatorDefault, 0, nullptr);
    // Of the four entries the first two both lead to Bob, the third to Alice herself and the last
    // to nobody, so a single user is expected back.
    for (TovraContactBookEntry *e : { known.get(), byPhone.get(), self.get(), stranger.get() })
        CFArrayAppendValue(list, e);
    CF<CFArrayRef> entries(list);

    int status = 0;
    auto tag = cfString(QStringLiteral("scan-7"));
    const QString request = takeText(
        activeSessionContactScanString(m_session.get(), entries.get(), tag.get(), &status));
    QCOMPARE(status, 1);
    auto reply = cfData(m_server.handleContactLookup(m_alice.appId, request));
    QVERIFY(reply);

    // Starts at a value the test does not expect, and status goes back to 0, so the 0 and 1
    // compared below must have been written by this call and not left over from the request.
    int api = -2;
    status = 0;
    CFArrayRef users
        = tovraContactQueryProcessResult(m_session.get(), reply.get(), tag.get(), &api, &status);
    QCOMPARE(status, 1);
    QCOMPARE(api, 0);
    QVERIFY(users);
    // Read before owners() is called, which frees the array and this user with it.
    const auto *bob = static_cast<const TovraUserStorage *>(CFArrayGetValueAtIndex(users, 0));
    QCOMPARE(bytes(bob->signingKey), m_server.userSigningKey(QStringLiteral("bob")));
    QCOMPARE(bob->verified, -1);
    // Bob once although two addresses are his; the asker never finds itself.
    QCOMPARE(owners(users), QStringList { QStringLiteral("bob") });
}

void tst_TovraCoreContactBook::queryOfOneEntryEchoesItsId()
{
    EntryPtr e(entry({ QStringLiteral("bob@example.org") }, {}));
    int status = 0;
    // The id takes the place the tag has in a scan: the same string goes into the request and into
    // the processing of the reply.
    auto id = cfString(QStringLiteral("contact-42"));
    const QString request
        = takeText(activeSessionContactQueryString(m_session.get(), e.get(), id.get(), &status));
    QCOMPARE(status, 1);
    auto reply = cfData(m_server.handleContactLookup(m_alice.appId, request));
    int api = -2;
    CFArrayRef users
        = tovraContactQueryProcessResult(m_session.get(), reply.get(), id.get(), &api, &status);
    QCOMPARE(status, 1);
    QCOMPARE(owners(users), QStringList { QStringLiteral("bob") });
}

// Each row leaves out exactly one value, so a refusal can be traced to that value.
void tst_TovraCoreContactBook::lookupTextsRefuseMissingValues_data()
{
    QTest::addColumn<bool>("scan");
    QTest::addColumn<bool>("withEntry");
    QTest::addColumn<QString>("tag");
    QTest::newRow("scan without entries") << true << false << QStringLiteral("t");
    QTest::newRow("scan without tag") << true << true << QString();
    QTest::newRow("query without entry") << false << false << QStringLiteral("t");
    QTest::newRow("query without id") << false << true << QString();
}

void tst_TovraCoreContactBook::lookupTextsRefuseMissingValues()
{
    QFETCH(bool, scan);
    QFETCH(bool, withEntry);
    QFETCH(QString, tag);
    EntryPtr e(entry({ QStringLiteral("bob@example.org") }, {}));
    CFMutableArrayRef list = CFArrayCreateMutable(kCFAllocatorDefault, 0, nullptr);
    // A scan without entries passes a real but empty array, whereas a query without an entry
    // passes a null pointer; both must be refused with the same status.
    if (withEntry)
        CFArrayAppendValue(list, e.get());
    CF<CFArrayRef> entries(list);
    int status = 0;
    auto t = cfString(tag);
    CFStringRef request = scan
        ? activeSessionContactScanString(m_session.get(), entries.get(), t.get(), &status)
        : activeSessionContactQueryString(
            m_session.get(), withEntry ? e.get() : nullptr, t.get(), &status);
    QVERIFY(!request);
    QCOMPARE(status, int(TOVRA_STATUS_VALIDATION));
}

void tst_TovraCoreContactBook::answerToAnotherTagOrSessionIsRefused()
{
    EntryPtr e(entry({ QStringLiteral("bob@example.org") }, {}));
    int status = 0;
    auto id = cfString(QStringLiteral("contact-1"));
    const QString request
        = takeText(activeSessionContactQueryString(m_session.get(), e.get(), id.get(), &status));
    auto reply = cfData(m_server.handleContactLookup(m_alice.appId, request));

    // A start value other than -1 shows that the refused call itself resets api.
    int api = 5;
    auto other = cfString(QStringLiteral("contact-2"));
    // The reply is genuine and belongs to this session, but it was requested for "contact-1" and
    // is opened with "contact-2". That alone must make it fail as a decrypt error.
    QVERIFY(
        !tovraContactQueryProcessResult(m_session.get(), reply.get(), other.get(), &api, &status));
    QCOMPARE(status, int(TOVRA_STATUS_DECRYPT));
    QCOMPARE(api, -1);

    // Bytes that are not a reply sealed for this session do not open.
    auto garbage = cfData(QByteArrayLiteral("not a sealed reply"));
    QVERIFY(
        !tovraContactQueryProcessResult(m_session.get(), garbage.get(), id.get(), &api, &status));
    QVERIFY(tovraIsError(status));
    // A logged-out handle has no session.
    m_session.reset();
    // A separate variable, since status still holds the error of the previous check and would
    // prove nothing here.
    int noSession = 0;
    QVERIFY(!activeSessionContactQueryString(nullptr, e.get(), id.get(), &noSession));
    QVERIFY(tovraIsError(noSession));
}

void tst_TovraCoreContactBook::qrCodesOfTheAccount()
{
    int status = 0;
    const QString request
        = takeText(activeSessionDefaultServerHeaderString(m_session.get(), &status));
    QCOMPARE(status, 1);
    auto reply = cfData(m_server.handleQRCode(m_alice.appId, request));
    QVERIFY(reply);
    int api = -2;
    CFArrayRef codes = activeSessionProcessQRCodes(m_session.get(), reply.get(), &api, &status);
    QCOMPARE(status, 1);
    QCOMPARE(api, 0);
    QVERIFY(codes);
    QCOMPARE(CFArrayGetCount(codes), 1);
    QCOMPARE(text(static_cast<CFStringRef>(CFArrayGetValueAtIndex(codes, 0))),
        tovratest::TovraTestServer::qrCodeText(QStringLiteral("alice")));
    // The codes are compared before this call, which ends their life; the array is not to be used
    // afterwards.
    activeSessionFreeQRCodes(codes);

    // An answer without codes gives none; one that does not open is an error.
    m_server.setReplyOverride(QStringLiteral("header"), { { QStringLiteral("api"), 7 } });
    reply = cfData(m_server.handleQRCode(m_alice.appId, request));
    m_server.setReplyOverride(QStringLiteral("header"), {});
    QVERIFY(!activeSessionProcessQRCodes(m_session.get(), reply.get(), &api, &status));
    // The reply opened properly, so status stays 1 although no codes come back; the server's
    // refusal shows only in api. A caller has to look at both values.
    QCOMPARE(status, 1);
    QCOMPARE(api, 7);
    auto garbage = cfData(QByteArrayLiteral("xx"));
    QVERIFY(!activeSessionProcessQRCodes(m_session.get(), garbage.get(), &api, &status));
    QVERIFY(tovraIsError(status));
}

QTEST_APPLESS_MAIN(tst_TovraCoreContactBook)
#include "tst_TovraCoreContactBook.moc"
