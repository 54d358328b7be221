// User validation through the core library against the test server: the devices and handed-out
// keys it reports, expected signing keys and the add-recipient refusal they lead to, searches,
// and replies that must not be read.

#include "TovraCoreTestSupport.h"
#include "support/tovracore/TovraTestServer.h"

#include <QJsonArray>
#include <QtTest>

using tovratest::DeviceAccount;
using tovratest::DevicePublic;

namespace {

// Ties what the server knows of a device to the core session signed in on it. The account outlives
// the session: its appId is needed to let the server answer in the device's name, while the
// session can be reset on its own, as cleanupTestCase() does.
struct Device
{
    DeviceAccount account;
    SessionPtr session;
};

// A unique_ptr does not call its deleter for null, so a refused read can be wrapped as it is and
// the free function sees real result arrays alone.
struct ResultsDeleter
{
    void operator()(CFArrayRef results) const { freeTovraUserValidatorResultArray(results); }
};
using ResultsPtr = std::unique_ptr<std::remove_pointer_t<CFArrayRef>, ResultsDeleter>;

// The pointer is borrowed from the array and must not outlive the ResultsPtr. The index is not
// checked here, and CFArray does not allow one past the end, so compare the count first wherever
// it is in doubt.
const TovraUserValidatorResult *resultAt(const ResultsPtr &results, CFIndex i)
{
    return static_cast<const TovraUserValidatorResult *>(CFArrayGetValueAtIndex(results.get(), i));
}

// Sorting makes the comparison independent of the order in which devices are reported, so the
// expected list has to be sorted too once it holds more than one hash.
QStringList appHashesOf(const TovraUserStorage *user)
{
    QStringList hashes;
    // The two null checks stand before CFArrayGetCount(), which must not be given null. A missing
    // user or device list therefore yields an empty list instead of a crash.
    for (CFIndex i = 0; user && user->devices && i < CFArrayGetCount(user->devices); ++i)
        hashes.append(
            text(static_cast<const TovraAppStorage *>(CFArrayGetValueAtIndex(user->devices, i))
                     ->appIDHash));
    hashes.sort();
    return hashes;
}

} // namespace

// The cases share one server and five sessions that stay signed in from initTestCase() to
// cleanupTestCase(), so what one case leaves behind is seen by the next. Qt Test runs the slots in
// the order declared here, and some rely on it: oneTimeKeysThenFallback() needs Carol without
// uploaded keys when it starts, and expectedKeysDecideAddRecipient() clears Bob's standing for
// what follows.
class tst_TovraCoreValidation : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void updateListsDevicesWithHandedOutKeys();
    void ownOtherDevicesAreListed();
    void oneTimeKeysThenFallback();
    void expectedKeysDecideAddRecipient_data();
    void expectedKeysDecideAddRecipient();
    void unknownUserHasNoRecord();
    void searchByName_data();
    void searchByName();
    void refusedReplies_data();
    void refusedReplies();
    void repliesTheServerMustNotGive_data();
    void repliesTheServerMustNotGive();
    void beginRefusals();

private:
    // Begins an update of users from d (expected: user id -> key), or a search when search is set.
    int begin(Device &d, const QString &handle, const QStringList &users,
        const QHash<QString, QByteArray> &expected = {});
    int beginSearch(Device &d, const QString &handle, const QString &name);
    QString requestText(Device &d, const QString &handle, int *status = nullptr);
    ResultsPtr read(
        Device &d, const QString &handle, const QByteArray &reply, int *status, int *api = nullptr);
    // Begin, ask the server, read: the results of one round.
    ResultsPtr validate(Device &d, const QStringList &users,
        const QHash<QString, QByteArray> &expected = {}, int *status = nullptr);
    int addRecipient(Device &from, const TovraUserStorage *user);
    void upload(Device &d, int count, bool fallback, QList<QByteArray> *publicKeys = nullptr);
    QString appHash(const Device &d) const;

    tovratest::TovraTestServer m_server;
    // Alice and Bob have two devices each, so a sibling device can be listed. Carol has one, for
    // the cases of an account with nobody else to address and of a single device running out of
    // keys.
    Device m_a1, m_a2, m_b1, m_b2, m_c1;
    LiveValues m_liveAtStart;
};

void tst_TovraCoreValidation::initTestCase()
{
    // Taken before the first session exists, so that whatever the cases fail to release shows as a
    // difference in cleanupTestCase().
    m_liveAtStart = liveValues();
    QVERIFY(m_server.createAccount(
        QStringLiteral("alice"), QStringLiteral("pa"), QStringLiteral("s-a1"), &m_a1.account));
    QVERIFY(m_server.addDevice(
        QStringLiteral("alice"), QStringLiteral("pa"), QStringLiteral("s-a2"), &m_a2.account));
    QVERIFY(m_server.createAccount(
        QStringLiteral("bob"), QStringLiteral("pb"), QStringLiteral("s-b1"), &m_b1.account));
    QVERIFY(m_server.addDevice(
        QStringLiteral("bob"), QStringLiteral("pb"), QStringLiteral("s-b2"), &m_b2.account));
    QVERIFY(m_server.createAccount(
        QStringLiteral("carol"), QStringLiteral("pc"), QStringLiteral("s-c1"), &m_c1.account));
    int st = 0;
    for (Device *d : { &m_a1, &m_a2, &m_b1, &m_b2, &m_c1 }) {
        d->session.reset(m_server.signIn(d->account, &st));
        QVERIFY(d->session);
        // Carol is left without keys on purpose: oneTimeKeysThenFallback() compares the exact keys
        // handed out for her, and a stock from here would be handed out first. The others get 40
        // because validations use up one-time keys and the same devices are validated case after
        // case.
        if (d != &m_c1)
            upload(*d, 40, false);
    }
}

void tst_TovraCoreValidation::cleanupTestCase()
{
    // The sessions go first because they are live values themselves; comparing before the reset
    // would report them as left over.
    for (Device *d : { &m_a1, &m_a2, &m_b1, &m_b2, &m_c1 })
        d->session.reset();
    QCOMPARE(liveValues(), m_liveAtStart);
}

// Makes keys in the device's session and passes the upload text to the server, which can hand out
// nothing until it has accepted it. The public keys are appended in the order of the receipt.
// oneTimeKeysThenFallback() depends on that order, since the first key of a fallback upload plays
// a different part from the rest.
void tst_TovraCoreValidation::upload(
    Device &d, int count, bool fallback, QList<QByteArray> *publicKeys)
{
    int st = 0;
    auto n = cfNumber(count), now = cfNumber(1000);
    TovraKeygenReceipt *receipt
        = activeSessionGenerateEcKeys(d.session.get(), n.get(), fallback, now.get(), &st);
    QVERIFY(receipt);
    for (CFIndex i = 0; publicKeys && i < CFArrayGetCount(receipt->keyPairs); ++i)
        publicKeys->append(bytes(
            static_cast<const TovraKeyPairRecord *>(CFArrayGetValueAtIndex(receipt->keyPairs, i))
                ->publicKey));
    QVERIFY(m_server.acceptKeyUpload(d.account.appId, text(receipt->uploadText)));
    freeKeygenReceipt(receipt);
}

// Takes the hash from the server's device list, so that a test compares the core's report with an
// independent source. A device the server does not list gives a null string.
QString tst_TovraCoreValidation::appHash(const Device &d) const
{
    for (const DevicePublic &p : m_server.devices(d.account.userName)) {
        if (p.appId == d.account.appId)
            return p.appIdHash;
    }
    return QString();
}

// Builds the user records and expected keys the way a client would and returns the status of the
// begin call, 1 when it was accepted. It does not ask the server; requestText() and read() carry
// on under the same handle.
int tst_TovraCoreValidation::begin(Device &d, const QString &handle, const QStringList &users,
    const QHash<QString, QByteArray> &expected)
{
    // Null callbacks make the array keep bare pointers. The entries are library records and not CF
    // objects, so the usual CF callbacks, which retain and release entries, must not be used. The
    // array does not own them for that reason, and the library's own array function has to free
    // them below.
    CFMutableArrayRef records = CFArrayCreateMutable(nullptr, 0, nullptr);
    for (const QString &name : users) {
        int st = 0;
        auto n = cfString(name);
        CFArrayAppendValue(
            records, activeSessionCreateUserWithUsername(d.session.get(), n.get(), &st));
    }
    // Stays null when there is nothing to expect, and that null goes both to the begin call and to
    // the free function. No expectation is thus passed as no array, not as an empty one.
    CFMutableArrayRef members = nullptr;
    if (!expected.isEmpty()) {
        members = CFArrayCreateMutable(nullptr, 0, nullptr);
        for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
            auto id = cfString(it.key());
            auto key = cfData(it.value());
            TovraUserValidatorMember *member = nullptr;
            initTovraUserValidatorMember(&member, id.get(), key.get());
            CFArrayAppendValue(members, member);
        }
    }
    auto h = cfString(handle);
    const int status = activeSessionBeginUserValidationUpdate(
        d.session.get(), records, members, h.get(), true, true, true);
    // Both arrays are freed before the request text is fetched, so the session has to work from
    // what it took over during the begin call.
    TovraUserStorageFreeArray(records);
    freeUserValidatorMemberArray(members);
    return status;
}

// The search counterpart of begin(): a name instead of records, and no expected keys. Its handle
// is drawn from the same set, so a search begun under the handle of an update takes its place, as
// beginRefusals() shows.
int tst_TovraCoreValidation::beginSearch(Device &d, const QString &handle, const QString &name)
{
    auto h = cfString(handle), n = cfString(name);
    auto mode = cfNumber(0);
    return activeSessionBeginUserValidationSearch(d.session.get(), n.get(), mode.get(), h.get());
}

// Gives the sealed text the server is to answer. Without a status pointer a failure shows merely
// as an empty text. A handle that was never begun, or whose validation has ended, gives status -2.
QString tst_TovraCoreValidation::requestText(Device &d, const QString &handle, int *status)
{
    int st = 0;
    auto h = cfString(handle);
    const QString t = takeText(activeSessionGetUserValidationString(d.session.get(), h.get(), &st));
    if (status)
        *status = st;
    return t;
}

ResultsPtr tst_TovraCoreValidation::read(
    Device &d, const QString &handle, const QByteArray &reply, int *status, int *api)
{
    int a = 0;
    auto h = cfString(handle);
    auto r = cfData(reply);
    return ResultsPtr(
        tovraUserValidationResults(d.session.get(), h.get(), r.get(), status, api ? api : &a));
}

// Null means that the begin call was refused, that the reply could not be read, or that the server
// answered with an api value other than 0. The status is written after the read, so it keeps its
// old value when begin() already failed. The fixed handle can be used again and again because a
// reply that was read ends its validation, and a handle taken anew replaces one left behind.
ResultsPtr tst_TovraCoreValidation::validate(
    Device &d, const QStringList &users, const QHash<QString, QByteArray> &expected, int *status)
{
    int st = 0;
    // Starts at a value that fails the check below, so a read that never sets api cannot pass for
    // a server success.
    int api = -1;
    const QString handle = QStringLiteral("4711");
    if (begin(d, handle, users, expected) != 1)
        return nullptr;
    const QByteArray reply = m_server.handleValidation(d.account.appId, requestText(d, handle));
    ResultsPtr results = read(d, handle, reply, &st, &api);
    if (status)
        *status = st;
    if (st != 1 || api != 0)
        return nullptr;
    return results;
}

// Begins a new encode for each call, so the answer depends on the session and the user record and
// not on recipients added earlier. The tests see 1 for an accepted user and -33 for one whose key
// differed from the expected one.
int tst_TovraCoreValidation::addRecipient(Device &from, const TovraUserStorage *user)
{
    int st = 0;
    auto type = cfString(QStringLiteral("1000")), vg = cfString(QStringLiteral("G0123"));
    auto handle
        = CF<CFStringRef>(activeSessionBeginEncode(from.session.get(), type.get(), vg.get(), &st));
    return activeSessionEncodeAddRecipient(from.session.get(), user, handle.get());
}

void tst_TovraCoreValidation::updateListsDevicesWithHandedOutKeys()
{
    // Asked as "Bob" and reported as "bob" below: the answer carries the server's spelling, not
    // the caller's.
    ResultsPtr results = validate(m_a1, { QStringLiteral("Bob") });
    QVERIFY(results);
    QCOMPARE(CFArrayGetCount(results.get()), CFIndex(1));
    const TovraUserValidatorResult *bob = resultAt(results, 0);
    QCOMPARE(bob->code, 0);
    QVERIFY(bob->user);
    QCOMPARE(text(bob->user->userIdClear), QStringLiteral("bob"));
    QCOMPARE(bytes(bob->user->signingKey), m_server.userSigningKey(QStringLiteral("bob")));
    QStringList bobHashes { appHash(m_b1), appHash(m_b2) };
    bobHashes.sort();
    QCOMPARE(appHashesOf(bob->user), bobHashes);
    // Equal keys would collapse in the set, so a size of 2 for two devices proves that each was
    // given a key of its own.
    QSet<QByteArray> handedOut;
    for (CFIndex i = 0; i < CFArrayGetCount(bob->user->devices); ++i) {
        const auto *app
            = static_cast<const TovraAppStorage *>(CFArrayGetValueAtIndex(bob->user->devices, i));
        QVERIFY(!bytes(app->transientData1).isEmpty());
        QVERIFY(!bytes(app->pubKey).isEmpty());
        QVERIFY(!bytes(app->appIDSec).isEmpty());
        handedOut.insert(bytes(app->transientData1));
    }
    QCOMPARE(handedOut.size(), 2);
    // The record is what the encoder takes as it stands.
    QCOMPARE(addRecipient(m_a1, bob->user), 1);

    // Every validation hands out fresh one-time keys.
    ResultsPtr again = validate(m_a1, { QStringLiteral("bob") });
    QVERIFY(again);
    const TovraUserStorage *bobAgain = resultAt(again, 0)->user;
    for (CFIndex i = 0; i < CFArrayGetCount(bobAgain->devices); ++i)
        QVERIFY(!handedOut.contains(
            bytes(static_cast<const TovraAppStorage *>(CFArrayGetValueAtIndex(bobAgain->devices, i))
                      ->transientData1)));
}

void tst_TovraCoreValidation::ownOtherDevicesAreListed()
{
    // The asking device is never listed, its sibling is (it receives the synced copy).
    ResultsPtr results = validate(m_a1, { QStringLiteral("bob"), QStringLiteral("alice") });
    QVERIFY(results);
    QCOMPARE(CFArrayGetCount(results.get()), CFIndex(2));
    // Results stand in the order in which the users were asked for and are not sorted: Alice was
    // named second and comes second.
    QCOMPARE(text(resultAt(results, 0)->user->userIdClear), QStringLiteral("bob"));
    const TovraUserStorage *self = resultAt(results, 1)->user;
    QCOMPARE(text(self->userIdClear), QStringLiteral("alice"));
    QCOMPARE(appHashesOf(self), QStringList { appHash(m_a2) });
    QCOMPARE(addRecipient(m_a1, self), 1);

    // The single-device account validating itself has nobody to address: code 27, no record,
    // so the sender is not turned into a recipient without devices.
    ResultsPtr alone = validate(m_c1, { QStringLiteral("carol") });
    QVERIFY(alone);
    QCOMPARE(CFArrayGetCount(alone.get()), CFIndex(1));
    QCOMPARE(resultAt(alone, 0)->code, 27);
    QVERIFY(!resultAt(alone, 0)->user);
}

// Traces which key the server hands out as Carol's stock shrinks. Each round takes one key for her
// single device, so the five rounds use up the three one-time keys and then meet the fallback key
// twice.
void tst_TovraCoreValidation::oneTimeKeysThenFallback()
{
    QList<QByteArray> oneTime, fallback;
    upload(m_c1, 2, false, &oneTime);
    upload(m_c1, 2, true, &fallback); // the first of a fallback upload is the fallback key
    QCOMPARE(oneTime.size(), 2);
    // The second upload also brings an ordinary one-time key, fallback.at(1). It is handed out in
    // round three, before the fallback key itself. Rounds four and five both get fallback.at(0),
    // which shows that it is not used up.
    const QList<QByteArray> expected
        = { oneTime.at(0), oneTime.at(1), fallback.at(1), fallback.at(0), fallback.at(0) };
    for (const QByteArray &key : expected) {
        ResultsPtr results = validate(m_a1, { QStringLiteral("carol") });
        QVERIFY(results);
        const TovraUserStorage *carol = resultAt(results, 0)->user;
        QCOMPARE(CFArrayGetCount(carol->devices), CFIndex(1));
        const auto *app
            = static_cast<const TovraAppStorage *>(CFArrayGetValueAtIndex(carol->devices, 0));
        QCOMPARE(bytes(app->transientData1), key);
        QCOMPARE(addRecipient(m_a1, carol), 1);
    }
}

// A row is a series of validations in the same session, and the result is what the encoder says
// after the last one. The rule behind the rows: a differing key blocks the user until a later
// validation finds the expected key again.
void tst_TovraCoreValidation::expectedKeysDecideAddRecipient_data()
{
    QTest::addColumn<QStringList>("expectations"); // per round: "right", "wrong" or "none"
    QTest::addColumn<int>("result");
    QTest::newRow("no expected key") << QStringList { QStringLiteral("none") } << 1;
    QTest::newRow("expected key matches") << QStringList { QStringLiteral("right") } << 1;
    QTest::newRow("expected key differs") << QStringList { QStringLiteral("wrong") } << -33;
    QTest::newRow("differs, then matches again")
        << QStringList { QStringLiteral("wrong"), QStringLiteral("right") } << 1;
    // Validating without an expectation is no proof of the key, so the failure of the first round
    // stays in force.
    QTest::newRow("differs, then validated without expectation")
        << QStringList { QStringLiteral("wrong"), QStringLiteral("none") } << -33;
    QTest::newRow("matches, then differs")
        << QStringList { QStringLiteral("right"), QStringLiteral("wrong") } << -33;
}

void tst_TovraCoreValidation::expectedKeysDecideAddRecipient()
{
    QFETCH(QStringList, expectations);
    QFETCH(int, result);
    const QByteArray bobKey = m_server.userSigningKey(QStringLiteral("bob"));
    const QByteArray carolKey = m_server.userSigningKey(QStringLiteral("carol"));
    // Declared outside the loop because the user records handed to the encoder below belong to
    // this array and must still be alive then.
    ResultsPtr last;
    for (const QString &e : expectations) {
        QHash<QString, QByteArray> expected;
        // The wrong key is Carol's real signing key. It is well formed, so a refusal can come from
        // the comparison alone. The expectation is filed under "Bob" while the request names
        // "bob", so the match has to ignore case.
        if (e != QLatin1String("none"))
            expected.insert(QStringLiteral("Bob"), e == QLatin1String("right") ? bobKey : carolKey);
        // Alice's expectation never touches Bob's standing.
        expected.insert(QStringLiteral("alice"), m_server.userSigningKey(QStringLiteral("alice")));
        last = validate(m_a1, { QStringLiteral("bob"), QStringLiteral("alice") }, expected);
        QVERIFY(last);
        // The result reports the server's record as it is; the refusal comes at the encoder.
        QCOMPARE(resultAt(last, 0)->code, 0);
        QCOMPARE(bytes(resultAt(last, 0)->user->signingKey), bobKey);
    }
    QCOMPARE(addRecipient(m_a1, resultAt(last, 0)->user), result);
    QCOMPARE(addRecipient(m_a1, resultAt(last, 1)->user), 1);
    // The failure belongs to the session that validated; another one of the account is untouched.
    ResultsPtr elsewhere = validate(m_a2, { QStringLiteral("bob") });
    QVERIFY(elsewhere);
    QCOMPARE(addRecipient(m_a2, resultAt(elsewhere, 0)->user), 1);

    // Leave Bob trusted for the next row.
    QVERIFY(validate(m_a1, { QStringLiteral("bob") }, { { QStringLiteral("bob"), bobKey } }));
}

// An unknown user keeps its place with code 2 and no record. Callers may thus pair results with
// the names they asked for by index: Bob stays at 1 although his neighbours are unknown. The user
// pointer must be checked before use.
void tst_TovraCoreValidation::unknownUserHasNoRecord()
{
    ResultsPtr results
        = validate(m_a1, { QStringLiteral("nobody"), QStringLiteral("bob"), QStringLiteral("x") });
    QVERIFY(results);
    QCOMPARE(CFArrayGetCount(results.get()), CFIndex(3));
    QVERIFY(!resultAt(results, 0)->user);
    QCOMPARE(resultAt(results, 0)->code, 2);
    QVERIFY(resultAt(results, 1)->user);
    QCOMPARE(resultAt(results, 1)->code, 0);
    QVERIFY(!resultAt(results, 2)->user);
    QCOMPARE(resultAt(results, 2)->code, 2);
}

// An empty second column stands for a search that finds nobody.
void tst_TovraCoreValidation::searchByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("found");
    QTest::newRow("known name") << QStringLiteral("bob") << QStringLiteral("bob");
    QTest::newRow("name in other case") << QStringLiteral("BoB") << QStringLiteral("bob");
    QTest::newRow("own name") << QStringLiteral("alice") << QStringLiteral("alice");
    QTest::newRow("unknown name") << QStringLiteral("dave") << QString();
}

void tst_TovraCoreValidation::searchByName()
{
    QFETCH(QString, name);
    QFETCH(QString, found);
    const QString handle = QStringLiteral("88");
    QCOMPARE(beginSearch(m_a1, handle, name), 1);
    int st = 0;
    int api = -1;
    ResultsPtr results = read(m_a1, handle,
        m_server.handleValidation(m_a1.account.appId, requestText(m_a1, handle)), &st, &api);
    QCOMPARE(st, 1);
    QCOMPARE(api, 0);
    QVERIFY(results);
    // A search without a hit gives an empty array, unlike an update, where an unknown user still
    // gets an entry with code 2. Both count as successful reads.
    if (found.isEmpty()) {
        QCOMPARE(CFArrayGetCount(results.get()), CFIndex(0));
        return;
    }
    QCOMPARE(CFArrayGetCount(results.get()), CFIndex(1));
    const TovraUserValidatorResult *r = resultAt(results, 0);
    QCOMPARE(r->code, 0);
    QCOMPARE(text(r->user->userIdClear), found);
    QCOMPARE(bytes(r->user->signingKey), m_server.userSigningKey(found));
    // Checked first because the next line would also pass for an empty list. In the row for
    // Alice's own name her other device is left as the one entry, since the asking device is not
    // listed in searches either.
    QVERIFY(!appHashesOf(r->user).isEmpty());
    QVERIFY(!appHashesOf(r->user).contains(appHash(m_a1)));
}

// The kinds are told apart by name in refusedReplies(). "empty" has no branch there, so its reply
// stays the empty array it was declared as.
void tst_TovraCoreValidation::refusedReplies_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("reply sealed for another device") << QStringLiteral("other device");
    QTest::newRow("reply to an earlier request") << QStringLiteral("earlier request");
    QTest::newRow("bytes that do not open") << QStringLiteral("garbage");
    QTest::newRow("empty reply") << QStringLiteral("empty");
}

// None of these ends the validation: the real reply is still read afterwards.
void tst_TovraCoreValidation::refusedReplies()
{
    QFETCH(QString, kind);
    const QString handle = QStringLiteral("12");
    QByteArray wrong;
    // Bob's device uses the same handle text on purpose. The reply is a proper one for him, so the
    // handle alone must not make it acceptable to Alice's session.
    if (kind == QLatin1String("other device")) {
        QCOMPARE(begin(m_b1, handle, { QStringLiteral("carol") }), 1);
        wrong = m_server.handleValidation(m_b1.account.appId, requestText(m_b1, handle));
        QVERIFY(!wrong.isEmpty());
    } else if (kind == QLatin1String("earlier request")) {
        // Same device, same handle, same user: the two requests differ in nothing but having been
        // begun separately. The begin call below replaces this validation, and the reply to it
        // must not be taken for the new one.
        QCOMPARE(begin(m_a1, handle, { QStringLiteral("bob") }), 1);
        wrong = m_server.handleValidation(m_a1.account.appId, requestText(m_a1, handle));
    } else if (kind == QLatin1String("garbage")) {
        wrong = QByteArray(96, 'x');
    }
    QCOMPARE(begin(m_a1, handle, { QStringLiteral("bob") }), 1);
    // Kept because the same text goes to the server several times: once under another device's
    // name, then for the real answer, then once more after the validation has ended.
    const QString request = requestText(m_a1, handle);
    int st = 0;
    // Starts at 0, the value of a successful answer, so the -1 expected below proves that a
    // refused read overwrites it.
    int api = 0;
    QVERIFY(!read(m_a1, handle, wrong, &st, &api));
    QCOMPARE(st, -19);
    QCOMPARE(api, -1);
    // The server refuses a request another device sealed.
    QVERIFY(m_server.handleValidation(m_b2.account.appId, request).isEmpty());
    ResultsPtr results
        = read(m_a1, handle, m_server.handleValidation(m_a1.account.appId, request), &st, &api);
    QCOMPARE(st, 1);
    QCOMPARE(api, 0);
    QCOMPARE(CFArrayGetCount(results.get()), CFIndex(1));
    // A reply that was read ends the validation.
    QVERIFY(!read(m_a1, handle, m_server.handleValidation(m_a1.account.appId, request), &st));
    // -2 and not -19: the handle is no longer known, so it does not matter that the reply itself
    // would be good.
    QCOMPARE(st, -2);
    requestText(m_a1, handle, &st);
    QCOMPARE(st, -2);
}

// The rows replace the results inside a reply that is otherwise correctly sealed and tied to its
// request. Status 1 means the list is accepted, -19 that the whole reply is refused, even if some
// of its entries would be fine.
void tst_TovraCoreValidation::repliesTheServerMustNotGive_data()
{
    QTest::addColumn<QJsonArray>("results");
    QTest::addColumn<int>("status");
    auto user = [](const QString &id) {
        return QJsonObject { { QStringLiteral("id"), id },
            { QStringLiteral("key"), QStringLiteral("AAEC") },
            { QStringLiteral("devices"), QJsonArray {} } };
    };
    // An undefined user leaves the member out of the object altogether, which is how a result
    // without a record looks. The code is a QJsonValue so that a row can put a string where a
    // number belongs.
    auto result = [](const QJsonValue &u, const QJsonValue &code = 0) {
        QJsonObject r { { QStringLiteral("code"), code } };
        if (!u.isUndefined())
            r.insert(QStringLiteral("user"), u);
        return r;
    };
    // Two entries for the two users asked for, the second without a record. This is the accepted
    // case the others are measured against.
    QTest::newRow("the users asked for, 27 included")
        << QJsonArray { result(user(QStringLiteral("bob")), 27), result(QJsonValue::Undefined, 2) }
        << 1;
    QTest::newRow("a user not asked for")
        << QJsonArray { result(user(QStringLiteral("carol"))) } << -19;
    // Three entries against the two users that repliesTheServerMustNotGive() asks for.
    QTest::newRow("more results than users") << QJsonArray { result(user(QStringLiteral("bob"))),
        result(user(QStringLiteral("bob"))), result(QJsonValue::Undefined) }
                                             << -19;
    QTest::newRow("a user without signing key")
        << QJsonArray { result(QJsonObject { { QStringLiteral("id"), QStringLiteral("bob") },
               { QStringLiteral("devices"), QJsonArray {} } }) }
        << -19;
    QTest::newRow("a code that is no number")
        << QJsonArray { result(user(QStringLiteral("bob")), QStringLiteral("0")) } << -19;
    QTest::newRow("a result that is no object") << QJsonArray { 5 } << -19;
}

void tst_TovraCoreValidation::repliesTheServerMustNotGive()
{
    QFETCH(QJsonArray, results);
    QFETCH(int, status);
    const QString handle = QStringLiteral("13");
    QCOMPARE(begin(m_a1, handle, { QStringLiteral("bob"), QStringLiteral("nobody") }), 1);
    QJsonObject request;
    // The request is opened to learn its "vid", which the reply has to repeat. Without it the
    // reply would be refused as not belonging to this request, and the rows would no longer test
    // the results.
    QVERIFY(m_server.openRequest(m_a1.account.appId, requestText(m_a1, handle), &request));
    QCOMPARE(request.value(QStringLiteral("op")).toString(), QStringLiteral("validateUsers"));
    const QByteArray reply = m_server.sealReply(m_a1.account.appId,
        { { QStringLiteral("api"), 0 },
            { QStringLiteral("vid"), request.value(QStringLiteral("vid")) },
            { QStringLiteral("results"), results } });
    int st = 0;
    // The local variable hides the member function of the same name, hence the explicit this.
    ResultsPtr read = this->read(m_a1, handle, reply, &st);
    QCOMPARE(st, status);
    QCOMPARE(bool(read), status == 1);
    if (read)
        QCOMPARE(CFArrayGetCount(read.get()), CFIndex(results.size()));
}

void tst_TovraCoreValidation::beginRefusals()
{
    QCOMPARE(begin(m_a1, QStringLiteral("1"), {}), -2);
    QCOMPARE(begin(m_a1, QString(), { QStringLiteral("bob") }), -2);
    QCOMPARE(beginSearch(m_a1, QStringLiteral("1"), QString()), -2);
    QCOMPARE(beginSearch(m_a1, QString(), QStringLiteral("bob")), -2);
    int st = 0;
    QVERIFY(requestText(m_a1, QStringLiteral("never begun"), &st).isEmpty());
    QCOMPARE(st, -2);
    // A member without key is no expectation at all: refused rather than ignored.
    auto h = cfString(QStringLiteral("2"));
    auto id = cfString(QStringLiteral("bob"));
    UserPtr bob(activeSessionCreateUserWithUsername(m_a1.session.get(), id.get(), &st));
    // The array borrows the record. It is made without callbacks, so releasing it leaves the
    // record alone, and the UserPtr frees it once.
    const void *users[] = { bob.get() };
    auto userArray = CF<CFArrayRef>(CFArrayCreate(nullptr, users, 1, nullptr));
    CFMutableArrayRef members = CFArrayCreateMutable(nullptr, 0, nullptr);
    // The library makes members with a key only: take a made one's key away.
    TovraUserValidatorMember *keyless = nullptr;
    QCOMPARE(
        initTovraUserValidatorMember(&keyless, id.get(), cfData(QByteArrayLiteral("key")).get()),
        1);
    // The member holds its own reference to the key, so it is released by hand here. The pointer
    // is then cleared so that the member carries no key and the array's free function does not
    // meet a released object.
    CFRelease(keyless->signingKey);
    keyless->signingKey = nullptr;
    CFArrayAppendValue(members, keyless);
    QCOMPARE(activeSessionBeginUserValidationUpdate(
                 m_a1.session.get(), userArray.get(), members, h.get(), false, false, true),
        -2);
    freeUserValidatorMemberArray(members);
    // A handle taken again replaces the validation left behind under it.
    QCOMPARE(begin(m_a1, QStringLiteral("3"), { QStringLiteral("carol") }), 1);
    const QString first = requestText(m_a1, QStringLiteral("3"));
    QCOMPARE(beginSearch(m_a1, QStringLiteral("3"), QStringLiteral("bob")), 1);
    QJsonObject request;
    QVERIFY(
        m_server.openRequest(m_a1.account.appId, requestText(m_a1, QStringLiteral("3")), &request));
    QCOMPARE(request.value(QStringLiteral("op")).toString(), QStringLiteral("searchUser"));
    // The answer to the replaced request is refused with -19 and not -2, because the handle is
    // still in use, now by the search.
    ResultsPtr stale = read(
        m_a1, QStringLiteral("3"), m_server.handleValidation(m_a1.account.appId, first), &st);
    QVERIFY(!stale);
    QCOMPARE(st, -19);
}

// Runs without a GUI application. The moc output has to be included at the end of this file
// because a class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_TovraCoreValidation)
#include "tst_TovraCoreValidation.moc"
