// Conversation and contact backups: out from one device, in on another device of the same
// account, and closed to every other account.

#include "TovraCoreTestSupport.h"
#include "support/tovracore/TovraTestServer.h"

#include <QtTest>

#include <cstdlib>

namespace {

// Returns a reference the caller owns. The records and users take it over without a further
// retain, so it is released when they are freed.
CFStringRef newText(const QString &text)
{
    return CFStringCreateWithCString(nullptr, text.toUtf8().constData(), kCFStringEncodingUTF8);
}

// A record as the program builds it for an upload.
TovraConvoBackupInfo *record(int type, const QString &vGroupId, const QStringList &members,
    long long lifetime, long long bor, const QString &title = QString(),
    const QStringList &moderators = {})
{
    // Zeroed memory leaves every field that is not set below as null or 0, so
    // freeTovraConvoBackupInfo never meets an undefined pointer.
    auto *e = static_cast<TovraConvoBackupInfo *>(std::calloc(1, sizeof(TovraConvoBackupInfo)));
    e->type = type;
    e->memberCount = members.size();
    // At least one slot is allocated, because calloc for zero elements may return null. A record
    // without members is thus marked by memberCount 0 alone.
    e->members = static_cast<TovraConvoMemberPair *>(
        std::calloc(size_t(qMax(1, members.size())), sizeof(TovraConvoMemberPair)));
    for (int i = 0; i < members.size(); ++i) {
        // An empty id becomes a null pointer, not an empty string. The name is the id in capitals,
        // "bob" and "BOB", so a mix-up of the two fields would be noticed.
        e->members[i].userId = members.at(i).isEmpty() ? nullptr : newText(members.at(i));
        e->members[i].userName
            = members.at(i).isEmpty() ? nullptr : newText(members.at(i).toUpper());
    }
    e->vGroupID = vGroupId.isEmpty() ? nullptr : newText(vGroupId);
    e->lifetime = CFNumberCreate(nullptr, kCFNumberLongLongType, &lifetime);
    e->burnOnRead = CFNumberCreate(nullptr, kCFNumberLongLongType, &bor);
    e->title = title.isEmpty() ? nullptr : newText(title);
    // Without moderators the field stays null, and the restored record is expected to show null as
    // well, not an empty array.
    if (!moderators.isEmpty()) {
        CFMutableArrayRef mods = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
        for (const QString &m : moderators) {
            CFStringRef s = newText(m);
            CFArrayAppendValue(mods, s);
            // The array holds its own reference after the append, so the one from newText is given
            // back. An empty moderator is a real empty string here, unlike an empty member id.
            CFRelease(s);
        }
        e->moderators = mods;
    }
    return e;
}

struct Records
{
    ~Records()
    {
        // The array was created without callbacks and does not own its records, so they are freed
        // one by one before the array itself. Appending a record therefore hands it over to this
        // object.
        for (CFIndex i = 0; i < CFArrayGetCount(array); ++i)
            freeTovraConvoBackupInfo(static_cast<TovraConvoBackupInfo *>(
                const_cast<void *>(CFArrayGetValueAtIndex(array, i))));
        CFRelease(array);
    }
    CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 0, nullptr);
};

} // namespace

// Exercises backups over sessions that are opened once for the whole run. The functions depend on
// their order: the first one stores the conversation backups of alice and bob, and the later test
// with another account's backup reads them from the server. The count of live values is compared
// only at the end, after the sessions are gone.
class tst_TovraCoreBackup : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void convoBackupOutAndIn();
    void convoBackupRefusesInvalidRecords_data();
    void convoBackupRefusesInvalidRecords();
    void convoBackupOfAnotherAccountDoesNotOpen();
    void contactBackupOutAndIn();

private:
    tovratest::TovraTestServer m_server;
    tovratest::DeviceAccount m_a1, m_a2, m_b1;
    SessionPtr m_sA1, m_sA2, m_sB1;
    LiveValues m_liveAtStart;
};

void tst_TovraCoreBackup::initTestCase()
{
    // Taken before any session is opened, so the final comparison covers the three sessions and
    // everything the test functions made.
    m_liveAtStart = liveValues();
    QVERIFY(m_server.createAccount(
        QStringLiteral("alice"), QStringLiteral("pa"), QStringLiteral("s1"), &m_a1));
    QVERIFY(m_server.addDevice(
        QStringLiteral("alice"), QStringLiteral("pa"), QStringLiteral("s2"), &m_a2));
    QVERIFY(m_server.createAccount(
        QStringLiteral("bob"), QStringLiteral("pb"), QStringLiteral("s3"), &m_b1));
    int st = 0;
    m_sA1.reset(m_server.signIn(m_a1, &st));
    m_sA2.reset(m_server.signIn(m_a2, &st));
    // Bob has to sign in last. The upload reply reader takes no session and uses the latest one,
    // and convoBackupOutAndIn expects that to be his.
    m_sB1.reset(m_server.signIn(m_b1, &st));
    QVERIFY(m_sA1 && m_sA2 && m_sB1);
}

void tst_TovraCoreBackup::cleanupTestCase()
{
    // All sessions go before the count is compared; one still open would be reported as values
    // left over.
    m_sA1.reset();
    m_sA2.reset();
    m_sB1.reset();
    QCOMPARE(liveValues(), m_liveAtStart);
}

void tst_TovraCoreBackup::convoBackupOutAndIn()
{
    const QString oneToOne(64, QLatin1Char('a'));
    // A room id is an "S" followed by 32 characters, 33 in all, while the one-to-one id has 64 and
    // no prefix.
    const QString room = QStringLiteral("S") + QString(32, QLatin1Char('1'));
    {
        Records records;
        CFArrayAppendValue(records.array, record(0, oneToOne, { QStringLiteral("bob") }, 86400, 0));
        CFArrayAppendValue(records.array,
            record(1, room, { QStringLiteral("bob"), QStringLiteral("alice") }, 3600, 30,
                QStringLiteral("Project room"), { QStringLiteral("alice") }));
        int st = 0;
        auto time = cfNumber(1700000000);
        TovraConvoBackupReceipt *receipt
            = activeSessionGetConvoUploadString(m_sA1.get(), records.array, time.get(), &st);
        QCOMPARE(st, 1);
        // The title is part of the uploaded record, so finding it in the blob would mean the
        // contents left the device unsealed.
        QVERIFY(!bytes(receipt->blob).contains("Project room"));
        auto reply = cfData(
            m_server.handleBackup(m_a1.appId, text(receipt->request), bytes(receipt->blob)));
        // Request and blob belong to the receipt, so it is freed only after the server has been
        // given both.
        freeTovraConvoBackupReceipt(receipt);
        QVERIFY(CFDataGetLength(reply.get()) > 0);
        // The upload reply is read with the process-wide session: the last one opened (Bob's),
        // which cannot read a reply sealed for Alice's first device.
        QCOMPARE(activeSessionProcessConvoUploadResponse(reply.get(), nullptr, &st), -1);
        QCOMPARE(st, -19);
    }
    {
        // An upload without records is valid, even with a time of -1. It also leaves bob with an
        // empty backup on the server, which a later function downloads.
        Records none;
        int st = 0;
        auto time = cfNumber(-1);
        TovraConvoBackupReceipt *receipt
            = activeSessionGetConvoUploadString(m_sB1.get(), none.array, time.get(), &st);
        QCOMPARE(st, 1);
        auto reply = cfData(
            m_server.handleBackup(m_b1.appId, text(receipt->request), bytes(receipt->blob)));
        freeTovraConvoBackupReceipt(receipt);
        QCOMPARE(activeSessionProcessConvoUploadResponse(reply.get(), nullptr, &st), 0);
        QCOMPARE(st, 1);
    }
    int st = 0;
    // Alice's second device never uploaded anything, so what it reads has to come from the backup
    // of her first device.
    const QString request = takeText(activeSessionGetConvoDownloadString(m_sA2.get(), &st));
    auto reply = cfData(m_server.handleBackup(m_a2.appId, request));
    TovraConvoBackupDownload *download
        = activeSessionProcessConvoDownloadResponse(m_sA2.get(), reply.get(), nullptr, &st);
    QCOMPARE(st, 1);
    QCOMPARE(CFArrayGetCount(download->entries), CFIndex(2));
    auto *first = static_cast<TovraConvoBackupInfo *>(
        const_cast<void *>(CFArrayGetValueAtIndex(download->entries, 0)));
    auto *second = static_cast<TovraConvoBackupInfo *>(
        const_cast<void *>(CFArrayGetValueAtIndex(download->entries, 1)));
    QCOMPARE(first->type, 0);
    QCOMPARE(text(first->vGroupID), oneToOne);
    QCOMPARE(first->memberCount, 1);
    QCOMPARE(text(first->members[0].userId), QStringLiteral("bob"));
    QCOMPARE(text(first->members[0].userName), QStringLiteral("BOB"));
    QVERIFY(!first->moderators);
    // The two numbers differ, 3600 and 30, so swapped fields would be caught.
    long long lifetime = 0, bor = 0;
    CFNumberGetValue(second->lifetime, kCFNumberLongLongType, &lifetime);
    CFNumberGetValue(second->burnOnRead, kCFNumberLongLongType, &bor);
    QCOMPARE(lifetime, 3600LL);
    QCOMPARE(bor, 30LL);
    QCOMPARE(text(second->title), QStringLiteral("Project room"));
    QCOMPARE(second->memberCount, 2);
    QCOMPARE(CFArrayGetCount(second->moderators), CFIndex(1));
    // Each entry is freed by itself before the download that lists them; the pointers into the
    // array are of no use after that.
    freeTovraConvoBackupInfo(first);
    freeTovraConvoBackupInfo(second);
    freeTovraConvoBackupDownload(download);
}

void tst_TovraCoreBackup::convoBackupRefusesInvalidRecords_data()
{
    // The rows carry only a number and the record is built in the test function, so that each
    // record has a single owner that frees it.
    QTest::addColumn<int>("which");
    QTest::newRow("no members") << 0;
    QTest::newRow("empty member id") << 1;
    QTest::newRow("unknown type") << 2;
    QTest::newRow("room id without S") << 3;
    QTest::newRow("lifetime 0") << 4;
    QTest::newRow("negative burn-on-read") << 5;
    QTest::newRow("one-to-one with two peers") << 6;
    QTest::newRow("empty moderator") << 7;
}

void tst_TovraCoreBackup::convoBackupRefusesInvalidRecords()
{
    QFETCH(int, which);
    const QString room = QStringLiteral("S") + QString(32, QLatin1Char('2'));
    const QStringList two { QStringLiteral("bob"), QStringLiteral("alice") };
    TovraConvoBackupInfo *bad = nullptr;
    switch (which) {
    // Each case breaks one rule. The room cases, for example, share id, members, lifetime 60 and
    // burn-on-read 0, and change just the value under test.
    case 0:
        bad = record(2, QStringLiteral("G1"), {}, 60, 0);
        break;
    case 1:
        bad = record(2, QStringLiteral("G1"), { QString() }, 60, 0);
        break;
    case 2:
        bad = record(3, QStringLiteral("G1"), two, 60, 0);
        break;
    case 3:
        // Type 1 with the id "G1" lacks the leading "S" of a room id, although its members and
        // times are the same as in the other room cases.
        bad = record(1, QStringLiteral("G1"), two, 60, 0);
        break;
    case 4:
        bad = record(1, room, two, 0, 0);
        break;
    case 5:
        bad = record(1, room, two, 60, -1);
        break;
    case 6:
        bad = record(0, QString(64, QLatin1Char('b')), two, 60, 0);
        break;
    default:
        // One good moderator stands before the empty one, so a check of only the first entry would
        // not be enough.
        bad = record(1, room, two, 60, 0, QStringLiteral("t"), { QStringLiteral("x"), QString() });
        break;
    }
    Records records;
    // From here on Records frees the bad record, also when the check below fails and leaves the
    // function early.
    CFArrayAppendValue(records.array, bad);
    int st = 0;
    auto time = cfNumber(1);
    // A single invalid record refuses the whole upload with -2, and no receipt is returned that
    // would have to be freed.
    QVERIFY(!activeSessionGetConvoUploadString(m_sA1.get(), records.array, time.get(), &st));
    QCOMPARE(st, -2);
}

void tst_TovraCoreBackup::convoBackupOfAnotherAccountDoesNotOpen()
{
    // Alice's backup is stored (previous case); a server handing it to Bob gains nothing.
    int st = 0;
    auto reply = cfData(m_server.foreignBackupReply(m_b1.appId, QStringLiteral("alice"), false));
    QVERIFY(!activeSessionProcessConvoDownloadResponse(m_sB1.get(), reply.get(), nullptr, &st));
    QCOMPARE(st, -19);
    // Bob's own, empty backup reads as no entries.
    const QString request = takeText(activeSessionGetConvoDownloadString(m_sB1.get(), &st));
    auto own = cfData(m_server.handleBackup(m_b1.appId, request));
    TovraConvoBackupDownload *download
        = activeSessionProcessConvoDownloadResponse(m_sB1.get(), own.get(), nullptr, &st);
    QCOMPARE(st, 1);
    QCOMPARE(CFArrayGetCount(download->entries), CFIndex(0));
    freeTovraConvoBackupDownload(download);
}

void tst_TovraCoreBackup::contactBackupOutAndIn()
{
    int st = 0;
    auto bobName = cfString(QStringLiteral("bob")), carolName = cfString(QStringLiteral("carol"));
    UserPtr bob(activeSessionCreateUserWithUsername(m_sA1.get(), bobName.get(), &st));
    UserPtr carol(activeSessionCreateUserWithUsername(m_sA1.get(), carolName.get(), &st));
    const QByteArray bobKey = m_server.userSigningKey(QStringLiteral("bob"));
    // The user takes over the reference from CFDataCreate and releases it when the UserPtr goes,
    // so no separate wrapper is used.
    bob->signingKey = CFDataCreate(
        nullptr, reinterpret_cast<const unsigned char *>(bobKey.constData()), bobKey.size());
    bob->starred = 1;
    bob->verified = 2;
    carol->blocked = 1;
    carol->customName = newText(QStringLiteral("Caro"));
    // The array has no callbacks and only borrows the two users. They are declared before it and
    // so outlive it.
    const void *list[] = { bob.get(), carol.get() };
    auto users = CF<CFArrayRef>(CFArrayCreate(nullptr, list, 2, nullptr));
    auto time = cfNumber(1700000123);
    TovraContactBackup *backup
        = activeSessionCreateBackup(m_sA1.get(), users.get(), time.get(), &st);
    QCOMPARE(st, 1);
    auto blob = CF<CFDataRef>(activeSessionGetBackupUploadData(m_sA1.get(), &st, backup));
    freeTovraBackup(backup);
    QVERIFY(!bytes(blob.get()).contains("carol"));
    auto count = cfNumber(2);
    const QString setText = takeText(
        activeSessionSetBackupString(m_sA1.get(), blob.get(), &st, time.get(), count.get()));
    QCOMPARE(st, 1);
    // The request is bound to its blob.
    int error = -1;
    // The request was made for the real blob. Sent with other bytes it gives error 2, and the
    // correct upload below then reuses the same text and succeeds.
    auto wrongReply = cfData(m_server.handleBackup(m_a1.appId, setText, QByteArray("other blob")));
    TovraContactBackup *refused
        = tovraProcessBackupResult(m_sA1.get(), wrongReply.get(), &error, &st);
    QCOMPARE(error, 2);
    freeTovraBackup(refused);
    auto setReply = cfData(m_server.handleBackup(m_a1.appId, setText, bytes(blob.get())));
    TovraContactBackup *uploaded
        = tovraProcessBackupResult(m_sA1.get(), setReply.get(), &error, &st);
    QCOMPARE(st, 1);
    QCOMPARE(error, 0);
    long long version = 0;
    CFNumberGetValue(uploaded->version, kCFNumberLongLongType, &version);
    // The version of a stored backup is the time passed at its creation, 1700000123. The upload
    // answer confirms it but brings no users along.
    QCOMPARE(version, 1700000123LL);
    QCOMPARE(CFArrayGetCount(uploaded->users), CFIndex(0));
    freeTovraBackup(uploaded);

    const QString getText = takeText(activeSessionGetBackupString(m_sA2.get(), &st));
    auto getReply = cfData(m_server.handleBackup(m_a2.appId, getText));
    TovraContactBackup *restored
        = tovraProcessBackupResult(m_sA2.get(), getReply.get(), &error, &st);
    QCOMPARE(st, 1);
    QCOMPARE(CFArrayGetCount(restored->users), CFIndex(2));
    const auto *rBob
        = static_cast<const TovraUserStorage *>(CFArrayGetValueAtIndex(restored->users, 0));
    const auto *rCarol
        = static_cast<const TovraUserStorage *>(CFArrayGetValueAtIndex(restored->users, 1));
    // The hash of the user id has to be equal on both devices, since it is what identifies the
    // same contact after a restore.
    QCOMPARE(text(rBob->userIDHash), text(bob->userIDHash));
    QCOMPARE(bytes(rBob->signingKey), bobKey);
    QCOMPARE(rBob->starred, 1);
    QCOMPARE(rBob->verified, 2);
    QCOMPARE(rCarol->blocked, 1);
    QCOMPARE(text(rCarol->customName), QStringLiteral("Caro"));
    // Sealed again for the restoring device.
    QCOMPARE(takeText(activeSessionDecryptString(m_sA2.get(), rCarol->userIDSec, &st)),
        QStringLiteral("carol"));
    freeTovraBackup(restored);

    auto foreign = cfData(m_server.foreignBackupReply(m_b1.appId, QStringLiteral("alice"), true));
    // The contact reader refuses another account's backup as unreadable, with -19 just like the
    // conversation reader, and returns nothing to free.
    QVERIFY(!tovraProcessBackupResult(m_sB1.get(), foreign.get(), &error, &st));
    QCOMPARE(st, -19);
}

QTEST_GUILESS_MAIN(tst_TovraCoreBackup)
#include "tst_TovraCoreBackup.moc"
