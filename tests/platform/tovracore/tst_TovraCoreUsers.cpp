// Users, devices, aliases, signing keys, conversation ids and word lists of the core library.

#include "TovraCoreTestSupport.h"
#include "crypto/tovra_identity.h"
#include "support/tovracore/TovraTestServer.h"

#include <QRegularExpression>
#include <QSet>
#include <QtTest>

// Runs the core library's user, alias, signing key, conversation id and word list functions
// against a local test server. The first slot registers two accounts and signs both in; the test
// slots then share those two sessions and the server, which supplies the expected values for keys
// and device records. Many checks pair the sessions: what both sides must derive alike is compared
// across them, and what one device sealed must fail to open on the other. The last slot drops the
// sessions and compares the live value count with the one taken at the start, so objects created
// in between have to be released.
class tst_TovraCoreUsers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void aliasesAreDeterministic();
    void createdUserMatchesTheAccount();
    void importAndDecodeUser();
    void importNeedsAnId();
    void selfUserCarriesThisDevice();
    void signingKeysOfUsers();
    void oneToOneIdIsSymmetric();
    void roomAndGroupIdsAreFresh();
    void vGroupIdRefusesTwoPeers();
    void deviceRecordsKeepTheirValues();
    void wordLists();
    // Qt Test finds the rows by the _data suffix and runs phraseOfData once for each of them.
    void phraseOfData_data();
    void phraseOfData();

private:
    tovratest::TovraTestServer m_server;
    tovratest::DeviceAccount m_alice, m_bob;
    SessionPtr m_sAlice, m_sBob;
    // Baseline sampled before the first account exists; cleanupTestCase compares against it.
    LiveValues m_liveAtStart;
};

// Anchored at both ends and lower case only, so a prefixed, shortened or upper-case hash does not
// match.
static const QRegularExpression kHex64(QStringLiteral("^[0-9a-f]{64}$"));

void tst_TovraCoreUsers::initTestCase()
{
    // Has to come before createAccount and signIn, otherwise what they allocate would already be
    // part of the baseline.
    m_liveAtStart = liveValues();
    QVERIFY(m_server.createAccount(
        QStringLiteral("alice"), QStringLiteral("a"), QStringLiteral("sid-a"), &m_alice));
    QVERIFY(m_server.createAccount(
        QStringLiteral("bob@example.com"), QStringLiteral("b"), QStringLiteral("sid-b"), &m_bob));
    int st = 0;
    m_sAlice.reset(m_server.signIn(m_alice, &st));
    m_sBob.reset(m_server.signIn(m_bob, &st));
    QVERIFY(m_sAlice && m_sBob);
}

void tst_TovraCoreUsers::cleanupTestCase()
{
    // Both sessions must be gone before the comparison, since they were opened after the baseline
    // was taken.
    m_sAlice.reset();
    m_sBob.reset();
    QCOMPARE(liveValues(), m_liveAtStart);
}

void tst_TovraCoreUsers::aliasesAreDeterministic()
{
    int st = 0;
    auto name = cfString(QStringLiteral("Carol"));
    auto lower = cfString(QStringLiteral("carol"));
    // The alias depends on neither the case of the name nor the asking session: "Carol" through
    // Alice and "carol" through Bob must give the same 64 hex digits.
    const QString alias = takeText(activeSessionGetSecureAlias(m_sAlice.get(), &st, name.get()));
    QCOMPARE(st, 1);
    QVERIFY(kHex64.match(alias).hasMatch());
    QCOMPARE(takeText(activeSessionGetSecureAlias(m_sBob.get(), &st, lower.get())), alias);
    auto other = cfString(QStringLiteral("carol2"));
    QVERIFY(takeText(activeSessionGetSecureAlias(m_sAlice.get(), &st, other.get())) != alias);
    // A null name gives a null result and status -2, not an alias of the empty string.
    QVERIFY(!activeSessionGetSecureAlias(m_sAlice.get(), &st, nullptr));
    QCOMPARE(st, -2);
    // Two spellings that differ only in case still lead to the alias computed above; a null last
    // argument gives null.
    QCOMPARE(takeText(activeSessionGetUpdatedSecureAlias(m_sAlice.get(), name.get(), lower.get())),
        alias);
    QVERIFY(!activeSessionGetUpdatedSecureAlias(m_sAlice.get(), name.get(), nullptr));
}

void tst_TovraCoreUsers::createdUserMatchesTheAccount()
{
    int st = 0;
    auto name = cfString(QStringLiteral("Bob@Example.com"));
    UserPtr bob(activeSessionCreateUserWithUsername(m_sAlice.get(), name.get(), &st));
    QCOMPARE(st, 1);
    QVERIFY(bob);
    // The id hash is the one the account itself carries, so server records meet it.
    QCOMPARE(text(bob->userIDHash), takeText(tovraContextGetUserNameHash(m_sBob.get())));
    // With no alias given, the alias hash falls back to the id hash. The import test below passes
    // its own "abc" and gets that back instead.
    QCOMPARE(text(bob->userAliasHash), text(bob->userIDHash));
    QCOMPARE(takeText(activeSessionDecryptString(m_sAlice.get(), bob->userIDSec, &st)),
        QStringLiteral("bob@example.com"));
    // A user made from a name alone has no key, no device array (null, not empty) and a verified
    // value of -1.
    QVERIFY(!bob->signingKey);
    QVERIFY(!bob->devices);
    QCOMPARE(bob->verified, -1);
    // Sealed for this device only.
    QVERIFY(!activeSessionDecryptString(m_sBob.get(), bob->userIDSec, &st));
    UserPtr byId(getTovraUserStorageWithUserID(m_sAlice.get(), name.get(), &st));
    QCOMPARE(text(byId->userIDHash), text(bob->userIDHash));
}

void tst_TovraCoreUsers::importAndDecodeUser()
{
    int st = 0;
    auto id = cfString(QStringLiteral("dave"));
    auto display = cfString(QStringLiteral("Dave D."));
    // The display name is sealed by Alice's session because the same session has to open it again
    // in activeSessionDecodeUser.
    auto nameSec = CF<CFDataRef>(activeSessionEncryptString(m_sAlice.get(), display.get(), &st));
    auto aliasHash = cfString(QStringLiteral("abc"));
    auto key = cfData(QByteArray(134, 'k'));
    auto custom = cfString(QStringLiteral("Davey"));
    // The plain id is given and the sealed id left null; the import seals the id itself, which is
    // why user->userIDSec can be reused further down.
    UserPtr user(activeSessionImportUserStorage(m_sAlice.get(), id.get(), nullptr, nameSec.get(),
        nameSec.get(), aliasHash.get(), key.get(), nullptr, nullptr, 1, custom.get(), &st));
    QCOMPARE(st, 1);
    QVERIFY(user);
    QCOMPARE(user->networkFlag, 1);
    QCOMPARE(text(user->customName), QStringLiteral("Davey"));
    QCOMPARE(text(user->userAliasHash), QStringLiteral("abc"));
    QCOMPARE(bytes(user->signingKey), QByteArray(134, 'k'));
    // Decoding returns a separate plain-text object that UserPtr does not own, so each result
    // needs its own TovraUserInternalFree. The name comes from the sealed display name, not from
    // customName "Davey".
    TovraUserInternal *decoded = activeSessionDecodeUser(m_sAlice.get(), user.get(), &st);
    QCOMPARE(st, 1);
    QCOMPARE(text(decoded->userName), QStringLiteral("Dave D."));
    QCOMPARE(text(decoded->userId), QStringLiteral("dave"));
    TovraUserInternalFree(decoded);

    // A record exported again from its sealed id alone resolves to the same user.
    UserPtr again(activeSessionImportUserStorage(m_sAlice.get(), nullptr, user->userIDSec, nullptr,
        nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, &st));
    QCOMPARE(st, 1);
    QCOMPARE(text(again->userIDHash), text(user->userIDHash));
    decoded = activeSessionDecodeUser(m_sAlice.get(), again.get(), &st);
    // No sealed name was imported this time, so the decoded name falls back to the id "dave".
    QCOMPARE(text(decoded->userName), QStringLiteral("dave"));
    TovraUserInternalFree(decoded);
}

void tst_TovraCoreUsers::importNeedsAnId()
{
    int st = 0;
    // With neither a plain nor a sealed id there is nothing to identify the user by: null and
    // status -2.
    QVERIFY(!activeSessionImportUserStorage(m_sAlice.get(), nullptr, nullptr, nullptr, nullptr,
        nullptr, nullptr, nullptr, nullptr, 0, nullptr, &st));
    QCOMPARE(st, -2);
    // Another device's sealed id cannot be opened here.
    auto id = cfString(QStringLiteral("erin"));
    auto sealed = CF<CFDataRef>(activeSessionEncryptString(m_sBob.get(), id.get(), &st));
    QVERIFY(!activeSessionImportUserStorage(m_sAlice.get(), nullptr, sealed.get(), nullptr, nullptr,
        nullptr, nullptr, nullptr, nullptr, 0, nullptr, &st));
    QCOMPARE(st, -2);
    QVERIFY(!activeSessionDecodeUser(m_sAlice.get(), nullptr, &st));
    QCOMPARE(st, -2);
}

void tst_TovraCoreUsers::selfUserCarriesThisDevice()
{
    int st = 0;
    UserPtr self(activeSessionGetSelfUser(m_sAlice.get(), &st));
    QCOMPARE(st, 1);
    QCOMPARE(text(self->userIDHash), takeText(tovraContextGetUserNameHash(m_sAlice.get())));
    QCOMPARE(bytes(self->signingKey), takeBytes(tovraContextGetUserSigningKey(m_sAlice.get())));
    QCOMPARE(CFArrayGetCount(self->devices), CFIndex(1));
    // CFArrayGetValueAtIndex hands out a borrowed pointer, so app may be used only while self is
    // alive.
    const auto *app
        = static_cast<const TovraAppStorage *>(CFArrayGetValueAtIndex(self->devices, 0));
    QCOMPARE(
        takeText(activeSessionDecryptString(m_sAlice.get(), app->appIDSec, &st)), m_alice.appId);
    QCOMPARE(text(app->appIDHash), m_server.devices(QStringLiteral("alice")).front().appIdHash);
    // The chain is the registered one byte for byte, at every sign-in of the device.
    const tovratest::DevicePublic registered = m_server.devices(QStringLiteral("alice")).front();
    QCOMPARE(bytes(app->pubKey), registered.chain);
    QCOMPARE(bytes(app->ecSigningKeySig), registered.nodeSignature);
    {
        // A second sign-in of the same device account while the first session is still open. The
        // inner scope ends it early, and selfAgain, declared later, is freed before its session.
        SessionPtr again(m_server.signIn(m_alice, &st));
        UserPtr selfAgain(activeSessionGetSelfUser(again.get(), &st));
        const auto *appAgain
            = static_cast<const TovraAppStorage *>(CFArrayGetValueAtIndex(selfAgain->devices, 0));
        QCOMPARE(bytes(appAgain->pubKey), registered.chain);
        QCOMPARE(bytes(appAgain->ecSigningKeySig), registered.nodeSignature);
    }
    tovra_crypto_engine engine;
    tovra_crypto_engine_default(&engine);
    tovra_byte_buffer *b
        = tovra_byte_buffer_create(registered.chain.constData(), uint32_t(registered.chain.size()));
    tovra_identity_chain *chain = tovra_identity_chain_parse(&engine, b);
    QVERIFY(chain);
    // The result is stored and the chain and buffer are destroyed before it is compared, because a
    // failing QCOMPARE returns from the method at once.
    const int valid = tovra_identity_chain_validate(chain, &engine);
    tovra_identity_chain_destroy(&chain);
    tovra_byte_buffer_destroy(&b);
    QCOMPARE(valid, 1);
    QCOMPARE(bytes(app->pubKey2).size(), 32);
    QCOMPARE(bytes(app->ecSigningKeySig).size(), 143);
    QCOMPARE(app->verified, 1);
}

void tst_TovraCoreUsers::signingKeysOfUsers()
{
    int st = 0;
    UserPtr self(activeSessionGetSelfUser(m_sBob.get(), &st));
    const QByteArray key = takeBytes(activeSessionGetUserSigningKey(m_sBob.get(), self.get(), &st));
    QCOMPARE(st, 1);
    QCOMPARE(key, m_server.userSigningKey(QStringLiteral("bob@example.com")));
    const QByteArray hash
        = takeBytes(activeSessionGetUserSigningKeyHash(m_sBob.get(), self.get(), &st));
    QCOMPARE(hash, takeBytes(tovraContextGetUserSigningKeyHash(m_sBob.get())));
    auto name = cfString(QStringLiteral("nobody"));
    // A user created from a name carries no signing key, so asking for it gives empty bytes and
    // status -16.
    UserPtr bare(activeSessionCreateUserWithUsername(m_sBob.get(), name.get(), &st));
    QVERIFY(takeBytes(activeSessionGetUserSigningKey(m_sBob.get(), bare.get(), &st)).isEmpty());
    QCOMPARE(st, -16);
}

void tst_TovraCoreUsers::oneToOneIdIsSymmetric()
{
    int st = 0;
    auto bobName = cfString(QStringLiteral("bob@example.com"));
    auto aliceName = cfString(QStringLiteral("alice"));
    UserPtr bob(activeSessionCreateUserWithUsername(m_sAlice.get(), bobName.get(), &st));
    UserPtr alice(activeSessionCreateUserWithUsername(m_sBob.get(), aliceName.get(), &st));
    // Each side lists only the other person; the session contributes its own user. Alice passing
    // Bob and Bob passing Alice must therefore end in one id.
    const void *peerOfAlice[] = { bob.get() };
    const void *peerOfBob[] = { alice.get() };
    // Null callbacks make the array store bare pointers without retaining them, so the UserPtr
    // objects must outlive the array.
    auto a = CF<CFArrayRef>(CFArrayCreate(nullptr, peerOfAlice, 1, nullptr));
    auto b = CF<CFArrayRef>(CFArrayCreate(nullptr, peerOfBob, 1, nullptr));
    const QString fromAlice
        = takeText(activeSessionGenerateVGroupID(m_sAlice.get(), a.get(), false, &st));
    QCOMPARE(st, 1);
    const QString fromBob
        = takeText(activeSessionGenerateVGroupID(m_sBob.get(), b.get(), false, &st));
    QCOMPARE(fromAlice, fromBob);
    QCOMPARE(
        takeText(activeSessionGenerateVGroupID(m_sAlice.get(), a.get(), false, &st)), fromAlice);
    // A one-to-one id is 64 bare hex digits, while room and group ids are a letter and 32 digits,
    // so the first character tells the kinds apart.
    QVERIFY(kHex64.match(fromAlice).hasMatch());
    QVERIFY(!fromAlice.startsWith(QLatin1Char('S')) && !fromAlice.startsWith(QLatin1Char('G')));
    // Another peer gives another id.
    auto carolName = cfString(QStringLiteral("carol"));
    UserPtr carol(activeSessionCreateUserWithUsername(m_sAlice.get(), carolName.get(), &st));
    const void *other[] = { carol.get() };
    auto c = CF<CFArrayRef>(CFArrayCreate(nullptr, other, 1, nullptr));
    QVERIFY(
        takeText(activeSessionGenerateVGroupID(m_sAlice.get(), c.get(), false, &st)) != fromAlice);
}

void tst_TovraCoreUsers::roomAndGroupIdsAreFresh()
{
    int st = 0;
    static const QRegularExpression room(QStringLiteral("^S[0-9a-f]{32}$"));
    static const QRegularExpression group(QStringLiteral("^G[0-9a-f]{32}$"));
    QSet<QString> seen;
    for (int i = 0; i < 4; ++i) {
        // An empty array with the flag true gives an "S" id; a null array with the flag false
        // gives a "G" id.
        auto empty = CF<CFArrayRef>(CFArrayCreate(nullptr, nullptr, 0, nullptr));
        const QString r
            = takeText(activeSessionGenerateVGroupID(m_sAlice.get(), empty.get(), true, &st));
        QCOMPARE(st, 1);
        QVERIFY2(room.match(r).hasMatch(), qPrintable(r));
        const QString g
            = takeText(activeSessionGenerateVGroupID(m_sAlice.get(), nullptr, false, &st));
        QVERIFY2(group.match(g).hasMatch(), qPrintable(g));
        seen << r << g;
    }
    // Four rounds with two ids each make 8 entries; a repeated id would collapse in the set and
    // leave fewer.
    QCOMPARE(seen.size(), 8);
}

void tst_TovraCoreUsers::vGroupIdRefusesTwoPeers()
{
    int st = 0;
    auto n1 = cfString(QStringLiteral("x1")), n2 = cfString(QStringLiteral("x2"));
    UserPtr u1(activeSessionCreateUserWithUsername(m_sAlice.get(), n1.get(), &st));
    UserPtr u2(activeSessionCreateUserWithUsername(m_sAlice.get(), n2.get(), &st));
    const void *two[] = { u1.get(), u2.get() };
    auto a = CF<CFArrayRef>(CFArrayCreate(nullptr, two, 2, nullptr));
    // With the flag false, one peer gives a one-to-one id and no peers a group id; two peers are
    // refused with null and status -2.
    QVERIFY(!activeSessionGenerateVGroupID(m_sAlice.get(), a.get(), false, &st));
    QCOMPARE(st, -2);
}

void tst_TovraCoreUsers::deviceRecordsKeepTheirValues()
{
    auto hash = cfString(QStringLiteral("h"));
    auto d1 = cfData("1"), d2 = cfData("2"), d3 = cfData("3"), d4 = cfData("4"), k = cfData("k");
    TovraAppStorage *app = nullptr;
    // The last two arguments are in swapped order: d4 comes before d3, and the checks below pin
    // that d3 lands in transientData3 and d4 in transientData4.
    QCOMPARE(initTovraApp(&app, nullptr, k.get(), hash.get(), k.get(), k.get(), k.get(), d1.get(),
                 d2.get(), d4.get(), d3.get()),
        1);
    QCOMPARE(bytes(app->transientData3), QByteArray("3"));
    QCOMPARE(bytes(app->transientData4), QByteArray("4"));
    // One reference is the local holder's and one the record's, so the count is 2 now and falls
    // back to 1 once the record is freed.
    QCOMPARE(CFGetRetainCount(d1.get()), CFIndex(2));
    freeTovraAppStorage(app);
    QCOMPARE(CFGetRetainCount(d1.get()), CFIndex(1));
    auto seven = cfNumber(7);
    QCOMPARE(intFromNumber(seven.get()), 7);
    // A null number reads as 0.
    QCOMPARE(intFromNumber(nullptr), 0);

    // A user storage frees the devices array the program put in.
    int st = 0;
    auto name = cfString(QStringLiteral("frank"));
    // Held as a raw pointer and not in a UserPtr, because TovraUserStorageFreeArray frees it
    // below; a second owner would free it twice.
    TovraUserStorage *user = activeSessionCreateUserWithUsername(m_sAlice.get(), name.get(), &st);
    // Without callbacks the array neither retains nor releases the record, so only the user's own
    // cleanup can free it.
    user->devices = CFArrayCreateMutable(nullptr, 0, nullptr);
    initTovraApp(&app, user->owner, k.get(), hash.get(), k.get(), nullptr, nullptr, nullptr,
        nullptr, nullptr, nullptr);
    CFArrayAppendValue(user->devices, app);
    CFMutableArrayRef users = CFArrayCreateMutable(nullptr, 0, nullptr);
    CFArrayAppendValue(users, user);
    TovraUserStorageFreeArray(users);
    // A count of 1 shows that freeing went from the list through the user and its devices array to
    // the record, which held two references to k.
    QCOMPARE(CFGetRetainCount(k.get()), CFIndex(1));
}

namespace {

// A list of "w0" to "w16383", so a word names its index.
bool loadIndexWords()
{
    // These callbacks retain each line, which keeps it alive after the local holder is released at
    // the end of the loop pass. The size 16384 is 2 to the 14th, one word for every 14-bit index.
    CFMutableArrayRef lines = CFArrayCreateMutable(nullptr, 16384, &kCFTypeArrayCallBacks);
    for (int i = 0; i < 16384; ++i) {
        // Lines end in a carriage return, as wordLists checks that the words come back without it.
        auto line = cfString(QStringLiteral("w%1\r").arg(i));
        CFArrayAppendValue(lines, line.get());
    }
    const bool loaded = wordMongerInit(lines);
    CFRelease(lines);
    return loaded;
}

QStringList phraseOf(const QByteArray &bytes)
{
    auto data = cfData(bytes);
    auto words = CF<CFArrayRef>(wordMongerDataToWords(data.get()));
    QStringList out;
    // A null result from the word lookup skips the loop and gives an empty list.
    for (CFIndex i = 0; words.get() && i < CFArrayGetCount(words.get()); ++i)
        out << text(static_cast<CFStringRef>(CFArrayGetValueAtIndex(words.get(), i)));
    return out;
}

QByteArray byteRange(int size)
{
    QByteArray out;
    for (int i = 0; i < size; ++i)
        out.append(char(i));
    return out;
}

} // namespace

void tst_TovraCoreUsers::wordLists()
{
    // Checked before this test loads a list: null data gives null.
    QVERIFY(!wordMongerDataToWords(nullptr));
    CFMutableArrayRef shortList = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    auto w = cfString(QStringLiteral("word\r"));
    CFArrayAppendValue(shortList, w.get());
    // A list of one word is refused, since it could not serve every 14-bit index.
    QVERIFY(!wordMongerInit(shortList));
    CFRelease(shortList);

    QVERIFY(loadIndexWords());
    const QStringList words = phraseOf(QByteArray(32, '\x11'));
    // Nine words of 14 bits use the first 126 bits of the hash.
    QCOMPARE(words.size(), 9);
    for (const QString &word : words)
        QVERIFY(word.startsWith(QLatin1Char('w')) && !word.endsWith(QLatin1Char('\r')));
    QCOMPARE(phraseOf(QByteArray(32, '\x11')), words);
}

// Both ends make a user's phrase on their own: the words are pinned, nine 14-bit fields of the
// data's SHA-256 in order (the indexes come from Python's hashlib); one flipped bit of the key
// gives another phrase.
void tst_TovraCoreUsers::phraseOfData_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QList<int>>("indexes");
    // The first two fields show the bit order: 181 is 00000010110101 and 1178 is 00010010011010,
    // so joined they read 02 d4 49 a, the start of the hash, high bits first.
    QTest::newRow("32 bytes of 0x11") << QByteArray(
        32, '\x11') << QList<int> { 181, 1178, 3198, 15142, 7971, 13138, 14949, 10407, 10127 };
    QTest::newRow("key 0..64") << byteRange(
        65) << QList<int> { 4863, 4808, 11708, 7916, 7818, 12267, 4654, 4942, 14636 };
    QByteArray flipped = byteRange(65);
    // The last byte goes from 0x40 to 0x41, and all nine indexes change.
    flipped[64] = char(flipped.at(64) ^ 1);
    QTest::newRow("key 0..64, last bit flipped")
        << flipped << QList<int> { 11747, 10383, 8035, 5355, 15409, 10643, 8214, 9659, 13809 };
}

void tst_TovraCoreUsers::phraseOfData()
{
    QFETCH(QByteArray, data);
    QFETCH(QList<int>, indexes);
    // Loaded for each row, so the test does not depend on wordLists having run before it.
    QVERIFY(loadIndexWords());
    QStringList expected;
    // Word and index match by construction, so index 181 is expected as "w181".
    for (int index : indexes)
        expected << QStringLiteral("w%1").arg(index);
    QCOMPARE(phraseOf(data), expected);
}

QTEST_GUILESS_MAIN(tst_TovraCoreUsers)
#include "tst_TovraCoreUsers.moc"
