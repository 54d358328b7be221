// Received messages end to end with our core library: a message composed by another account for
// this device is unlocked by the data model and stored; tampered, misattributed, misaddressed and
// duplicate messages end with their decode errors.

#include "ModelTestSupport.h"
#include "core/model/TovraApp.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraDecodeContext.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraKeyPair.h"
#include "core/model/TovraOutbox.h"
#include "core/model/TovraUser.h"
#include "proto/MessageBody.pb.h"
#include "proto/WireCodec.h"
#include "support/hosts/TovraLayerHosts.h"

#include <QScopeGuard>
#include <QtTest>

#include <memory>

using TovraCore::DecodeResult;
using TovraCore::TovraApp;
using TovraCore::TovraConvo;
using TovraCore::TovraInbox;
using TovraCore::TovraKeyPair;
using TovraCore::TovraMessage;
using TovraCore::TovraUser;

namespace {

using ModelTest::UserRecord;

// The caller owns the result; knownContact() passes that ownership on to the user record.
CFDataRef data(const QByteArray &bytes)
{
    return qByteArrayToCFData(bytes);
}

using ModelTest::release;

// A message as the server delivers it to one device.
using Sent = ModelTest::SentMessage;

// The sender name is whatever the test writes here, independent of the session that sends the
// message. The tests on false and new names rely on that difference.
QByteArray textBody(const QString &sender, const QString &text, const QString &target = QString())
{
    MessageBody body;
    body.set_senderusername(sender.toStdString());
    body.mutable_text()->set_text(text.toStdString());
    if (!target.isEmpty())
        body.add_targetusers(target.toStdString());
    QByteArray bytes;
    TovraWire::toByteArray(body, &bytes);
    return bytes;
}

} // namespace

// Bob and Carol have accounts and sessions on the fixture's test server, and Alice is this device.
// A test composes a message with send(), builds the matching stub with inboxFor() and passes the
// delivered bytes to unlockAndResolve(); the outcome is read from status and errorType of the
// result. Alice's key pool is generated once and written into each test's new database, so a test
// may alter or delete keys without affecting the next.
class tst_TovraMessageUnlock : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void receivedMessageIsUnlockedAndStored();
    void secondUnlockReportsPrevious();
    void duplicateDownloadIsDropped();
    void reusedKeyIsStillAccepted();
    void tamperedPacketFailsToOpen();
    void packetAttributedToAnotherSenderFails();
    void bodyClaimingAnotherKnownUserFails();
    void senderNewNameIsTaken();
    void foreignConversationIdFails();
    void oneToOneIdFollowsTheSession();
    void emptyPayloadAndMissingKey();
    void contextsAreClosedOnFailure();

private:
    // With an empty vGroupOverride the message carries the conversation id that fits its sender;
    // foreignConversationIdFails() passes another one.
    Sent send(TovraSessionCtx *from, const QString &fromAppId, const QString &recipient,
        const QByteArray &body, const QString &vGroupOverride = QString());
    TovraUser *knownContact(const QString &name);
    TovraInbox *inboxFor(const Sent &sent, const QString &senderName, const QString &senderAppId);
    void storeKeys();

    ModelTest::Fixture m_fixture;
    tovratest::DeviceAccount m_bob;
    tovratest::DeviceAccount m_carol;
    // Both sessions are opened once in initTestCase() and stay open for all tests;
    // cleanupTestCase() closes them before the fixture goes.
    TovraSessionCtx *m_bobSession = nullptr;
    TovraSessionCtx *m_carolSession = nullptr;
    // A copy of one generated key pair in Qt types. It outlives the receipt and the per-test
    // databases, and storeKeys() refills the key table from it.
    struct Key
    {
        qint32 id;
        QByteArray priv;
        QByteArray pub;
    };
    QList<Key> m_keys;
    // Stubs made by inboxFor(), deleted in cleanup().
    QList<TovraMessage *> m_owned;
    // Counts the profile requests that reach the host hook; set back to 0 before each test.
    int m_profiles = 0;
};

// The accounts come first, then the sessions, then Alice's key pool and its upload. Senders need
// the uploaded public halves to compose for Alice, and the private halves kept in m_keys are what
// later unlocks those messages.
void tst_TovraMessageUnlock::initTestCase()
{
    QVERIFY(m_fixture.setUp());
    auto &server = m_fixture.server();
    QVERIFY(server.createAccount(
        QStringLiteral("bob"), QStringLiteral("pw-b"), QStringLiteral("sid-b"), &m_bob));
    QVERIFY(server.createAccount(
        QStringLiteral("carol"), QStringLiteral("pw-c"), QStringLiteral("sid-c"), &m_carol));
    int status = 0;
    m_bobSession = server.signIn(m_bob, &status);
    QVERIFY(m_bobSession);
    m_carolSession = server.signIn(m_carol, &status);
    QVERIFY(m_carolSession);

    // This device's key pool, known to the server.
    CFNumberRef count = cfNumberFromInt(20);
    CFNumberRef now = cfNumberFromLongLong(m_fixture.clockNow);
    // Generated in the fixture's session, which makes the pool Alice's although Bob and Carol have
    // signed in since.
    TovraKeygenReceipt *receipt
        = activeSessionGenerateEcKeys(m_fixture.session(), count, false, now, &status);
    release({ count, now });
    QVERIFY(receipt);
    for (CFIndex i = 0; i < CFArrayGetCount(receipt->keyPairs); ++i) {
        // The array lends the record and the receipt owns it, so identifier and both halves are
        // copied out before the receipt is freed below.
        const auto *pair
            = static_cast<const TovraKeyPairRecord *>(CFArrayGetValueAtIndex(receipt->keyPairs, i));
        m_keys.append({ qint32(pair->identifier), cfDataToQByteArray(pair->privateKey, false),
            cfDataToQByteArray(pair->publicKey, false) });
    }
    // The upload text comes from the same receipt as m_keys, so the identifiers the server hands
    // to senders are the ones stored on this device.
    QVERIFY(server.acceptKeyUpload(
        m_fixture.alice.appId, cfStringToQString(receipt->uploadText, false)));
    freeKeygenReceipt(receipt);

    // Stays installed for all tests and does nothing but count, so no real profile is fetched.
    TovraLayerHosts::shared().model.on_getProfile
        = [this](const QList<TovraUser *> &, bool) { ++m_profiles; };
}

void tst_TovraMessageUnlock::cleanupTestCase()
{
    logoutActiveSession(m_bobSession);
    logoutActiveSession(m_carolSession);
    m_fixture.tearDown();
}

// Carol signed in last in initTestCase(), so without the reset her session would be the active one
// in the first test. The keys can be stored only after the database has been opened.
void tst_TovraMessageUnlock::init()
{
    // The core library's process-wide session is the last one opened; the data model's is Alice's.
    setActiveSessionContext(m_fixture.session());
    QVERIFY(m_fixture.openDatabase());
    QVERIFY(TovraUser::getSelfUser());
    storeKeys();
    m_profiles = 0;
}

// Decode contexts are looked up by message id and not through the inbox object, so they are closed
// first, while the id can still be read from the message. Stubs that share an id close the same
// context more than once.
void tst_TovraMessageUnlock::cleanup()
{
    for (TovraMessage *m : qAsConst(m_owned))
        TovraCore::TovraDecodeContext::closeDecodeCtx(m->getMsgID());
    qDeleteAll(m_owned);
    m_owned.clear();
    m_fixture.closeDatabase();
}

// Writes the pool back under its original identifiers, so a message composed earlier still finds
// its private half. It is called again within a test once the table has been emptied.
void tst_TovraMessageUnlock::storeKeys()
{
    for (const Key &k : qAsConst(m_keys)) {
        TovraKeyPair pair(false, 0, k.id, k.priv, k.pub, 0);
        QVERIFY(pair.save());
    }
}

// A user record of a contact with the devices the server lists, imported into the user list.
TovraUser *tst_TovraMessageUnlock::knownContact(const QString &name)
{
    int status = 0;
    CFStringRef value = qStringToCFString(name);
    // The record belongs to this function; the import at the end gets a borrowed pointer to it.
    UserRecord record(activeSessionCreateUserWithUsername(m_fixture.session(), value, &status));
    CFRelease(value);
    if (!record)
        return nullptr;
    // The record owns its signing key, so the one already there is released before it is replaced
    // by the key the server lists; otherwise it would leak.
    if (record->signingKey)
        CFRelease(record->signingKey);
    record->signingKey = data(m_fixture.server().userSigningKey(name));
    // Capacity 0 means no limit, and without callbacks the array stores bare pointers: it neither
    // retains nor releases the devices put into it.
    record->devices = CFArrayCreateMutable(nullptr, 0, nullptr);
    for (const tovratest::DevicePublic &device : m_fixture.server().devices(name)) {
        // Carries the server's values for one pass of the loop. The device appended below must not
        // depend on it, since it is gone before the record is imported.
        TovraApp app(-1, nullptr);
        app.appIDHash = device.appIdHash;
        app.appIDSec = ModelTest::encrypt(device.appId);
        // Server and model use different names: chain goes into pubKey, deviceId into pubKey2 and
        // nodeSignature into ecSigningKeySig.
        app.pubKey = device.chain;
        app.pubKey2 = device.deviceId;
        app.ecSigningKeySig = device.nodeSignature;
        CFArrayAppendValue(record->devices, TovraUser::toCoreApp(&app, record->owner));
    }
    return TovraUser::fromUserStorage(record.get(), true, false);
}

// The sender composes a one-to-one message for Alice; the server routes it.
Sent tst_TovraMessageUnlock::send(TovraSessionCtx *from, const QString &fromAppId,
    const QString &recipient, const QByteArray &body, const QString &vGroupOverride)
{
    return ModelTest::composeAndDeliver(
        m_fixture, from, fromAppId, recipient, body, vGroupOverride);
}

// The inbox stub the message check makes, as the server reports sender and device.
TovraInbox *tst_TovraMessageUnlock::inboxFor(
    const Sent &sent, const QString &senderName, const QString &senderAppId)
{
    QString userHash;
    QString appHash;
    // Finds the id hash of the sending device among those the server lists. If none matches,
    // appHash stays empty and the stub names no known device.
    for (const tovratest::DevicePublic &d : m_fixture.server().devices(senderName)) {
        if (d.appId == senderAppId)
            appHash = d.appIdHash;
    }
    // Imported before the stub is made, so that the user and device hashes given to it lead to
    // known records.
    TovraUser *sender = knownContact(senderName);
    userHash = sender ? sender->userIdHash() : QString();
    // The conversation id is left empty on purpose: it is learned from the packet, and
    // receivedMessageIsUnlockedAndStored() checks that it gets filled in.
    auto *inbox = new TovraInbox(TovraMessage::Undownloaded, true, sent.msgId, QString(), 1000, 0,
        qint32(m_fixture.clockNow), 7000, appHash, userHash, 4242);
    // Keeps the stub out of the database and quiet while it is unlocked. A test that wants a row
    // turns saving on and calls bulkInsert().
    inbox->saveEnabled = false;
    inbox->notifyEnabled = false;
    m_owned.append(inbox);
    return inbox;
}

void tst_TovraMessageUnlock::receivedMessageIsUnlockedAndStored()
{
    // The markup in the text is there to show that the body is escaped when it is taken over.
    const Sent sent = send(m_bobSession, m_bob.appId, QStringLiteral("alice"),
        textBody(QStringLiteral("bob"), QStringLiteral("hi <b>alice</b>")));
    QVERIFY(!sent.download.isEmpty());
    TovraInbox *inbox = inboxFor(sent, QStringLiteral("bob"), m_bob.appId);
    QVERIFY(inbox->getSenderUser());
    QVERIFY(inbox->getSenderApp());
    // Treats the sender as a new one; exactly one profile request is expected further down.
    inbox->newSender = true;

    const DecodeResult result = inbox->unlockAndResolve(sent.download);
    QVERIFY2(result.isSuccess(),
        qPrintable(QStringLiteral("%1 %2").arg(result.status).arg(result.errorType)));
    QVERIFY(inbox->unlocked);
    QVERIFY(!inbox->synced);
    QVERIFY(!inbox->convertedOutbox);
    QCOMPARE(inbox->vGroupID, sent.vGroupId);
    QCOMPARE(inbox->type, 1000);
    QCOMPARE(inbox->ttl, 3600);
    // The lifetime counts from the message's own timestamp: one stamped 1700000000 with a ttl of
    // 3600 would expire at 1700003600.
    QCOMPARE(inbox->destructTime, inbox->timestamp + 3600);
    QCOMPARE(inbox->bodyText, QStringLiteral("hi &lt;b&gt;alice&lt;/b&gt;"));
    QVERIFY(!inbox->bodyKey.isEmpty());
    // Alice herself is not listed. The one-to-one conversation id is computed from the other side
    // alone, which the check after next repeats.
    QCOMPARE(inbox->groupUsers, QList<TovraUser *> { inbox->getSenderUser() });
    QCOMPARE(m_profiles, 1);
    // The conversation id is the one of that sender.
    QCOMPARE(TovraConvo::computeVGroupID({ inbox->getSenderUser() }, TovraConvo::OneToOne),
        sent.vGroupId);

    // The key pair that unlocked it is now used.
    const QList<TovraKeyPair *> keys = [&] {
        // The key id is looked up by message id, so this must happen before cleanup() closes the
        // context.
        int status = 0;
        const qint64 keyId = TovraCore::TovraDecodeContext::getKeyID(sent.msgId, &status);
        return TovraKeyPair::keysWithIdentifier(qint32(keyId));
    }();
    QCOMPARE(keys.size(), 1);
    QVERIFY(keys.first()->expireTime != 0);
    // keysWithIdentifier() returns objects the caller has to delete.
    qDeleteAll(keys);

    // Stored as the pipeline stores it.
    inbox->saveEnabled = true;
    inbox->notifyEnabled = true;
    QCOMPARE(TovraMessage::bulkInsert({ inbox }, true), 1);
    QCOMPARE(ModelTest::scalar(
                 QStringLiteral("SELECT state FROM Tovra_Message WHERE msgID = ?"), { sent.msgId })
                 .toInt(),
        1);
    QCOMPARE(
        ModelTest::scalar(
            QStringLiteral("SELECT userSender FROM Tovra_Message WHERE msgID = ?"), { sent.msgId })
            .toInt(),
        inbox->getSenderUser()->id);
    // The row just inserted is also what duplicateDownloadIsDropped() depends on to recognize a
    // repeated message.
    QVERIFY(TovraDBAdapter::messageExists(sent.msgId, true));
}

void tst_TovraMessageUnlock::secondUnlockReportsPrevious()
{
    const Sent sent = send(m_bobSession, m_bob.appId, QStringLiteral("alice"),
        textBody(QStringLiteral("bob"), QStringLiteral("once")));
    TovraInbox *inbox = inboxFor(sent, QStringLiteral("bob"), m_bob.appId);
    QVERIFY(inbox->unlockAndResolve(sent.download).isSuccess());
    // The same inbox gets the same packet again. The repeat has its own errorType, 7, and the
    // status 1, while the failures tested below have negative status values, so a caller can tell
    // the two apart.
    const DecodeResult again = inbox->unlock(sent.download);
    QCOMPARE(again.errorType, 7);
    QCOMPARE(again.status, 1);
}

void tst_TovraMessageUnlock::duplicateDownloadIsDropped()
{
    const Sent sent = send(m_bobSession, m_bob.appId, QStringLiteral("alice"),
        textBody(QStringLiteral("bob"), QStringLiteral("twice")));
    TovraInbox *first = inboxFor(sent, QStringLiteral("bob"), m_bob.appId);
    QVERIFY(first->unlockAndResolve(sent.download).isSuccess());
    // inboxFor() turned saving off; the row is needed here, because it is what the second download
    // runs into.
    first->saveEnabled = true;
    QCOMPARE(TovraMessage::bulkInsert({ first }, true), 1);
    // Closes what the first download left open, so the second one cannot be answered from its
    // context and has to be caught by the stored row.
    TovraCore::TovraDecodeContext::closeDecodeCtx(sent.msgId);

    // Downloaded again (a second download path, or the server sending it twice).
    TovraInbox *second = inboxFor(sent, QStringLiteral("bob"), m_bob.appId);
    const DecodeResult result = second->unlockAndResolve(sent.download);
    // A duplicate ends with status -1 and errorType 16, with no API code, and the table still has
    // one row for the id.
    QCOMPARE(result.status, -1);
    QCOMPARE(result.apiCode, 0);
    QCOMPARE(result.errorType, 16);
    QVERIFY(!second->unlocked);
    QCOMPARE(ModelTest::scalar(QStringLiteral("SELECT COUNT(*) FROM Tovra_Message WHERE msgID = ?"),
                 { sent.msgId })
                 .toInt(),
        1);
}

// An expireTime 100 seconds ahead marks the pairs as used but not yet run out. The message names
// one of them, and its private half must still be found.
void tst_TovraMessageUnlock::reusedKeyIsStillAccepted()
{
    // Every key pair of the pool has unlocked a message before.
    QVERIFY(ModelTest::exec(
        QStringLiteral("UPDATE Tovra_KeyPair SET expireTime = ?"), { m_fixture.clockNow + 100 }));
    const Sent sent = send(m_bobSession, m_bob.appId, QStringLiteral("alice"),
        textBody(QStringLiteral("bob"), QStringLiteral("again")));
    TovraInbox *inbox = inboxFor(sent, QStringLiteral("bob"), m_bob.appId);
    QVERIFY(inbox->unlockAndResolve(sent.download).isSuccess());
    QCOMPARE(inbox->bodyText, QStringLiteral("again"));
}

void tst_TovraMessageUnlock::tamperedPacketFailsToOpen()
{
    const Sent sent = send(m_bobSession, m_bob.appId, QStringLiteral("alice"),
        textBody(QStringLiteral("bob"), QStringLiteral("do not change me")));
    // One changed byte near the start, one in the middle and one near the end: for a packet of 200
    // bytes these are 10, 100 and 197.
    for (int index : { 10, sent.download.size() / 2, sent.download.size() - 3 }) {
        QByteArray tampered = sent.download;
        // Flips a single bit and leaves the length as it was, so the packet cannot be refused for
        // its size.
        tampered[index] = char(tampered.at(index) ^ 0x04);
        // A new stub for each round, all with the same message id. This works because a failed
        // attempt leaves no context behind under that id.
        TovraInbox *inbox = inboxFor(sent, QStringLiteral("bob"), m_bob.appId);
        const DecodeResult result = inbox->unlockAndResolve(tampered);
        QCOMPARE(result.errorType, 1);
        // Which of the two codes comes back depends on the part of the packet that was hit, so
        // both are accepted; errorType is 1 either way.
        QVERIFY2(result.status == -23 || result.status == -26,
            qPrintable(QString::number(result.status)));
        QVERIFY(!inbox->unlocked);
        QVERIFY(inbox->bodyText.isEmpty());
    }
}

void tst_TovraMessageUnlock::packetAttributedToAnotherSenderFails()
{
    // Carol writes; the server claims the message came from Bob's device.
    knownContact(QStringLiteral("carol"));
    // The body names Bob too and so agrees with what the server claims. That leaves the packet
    // itself, made in Carol's session, as the one thing that does not fit.
    const Sent sent = send(m_carolSession, m_carol.appId, QStringLiteral("alice"),
        textBody(QStringLiteral("bob"), QStringLiteral("it's me, bob")));
    QVERIFY(!sent.download.isEmpty());
    TovraInbox *inbox = inboxFor(sent, QStringLiteral("bob"), m_bob.appId);
    const DecodeResult result = inbox->unlockAndResolve(sent.download);
    QCOMPARE(result.status, -23);
    QCOMPARE(result.errorType, 1);
}

void tst_TovraMessageUnlock::bodyClaimingAnotherKnownUserFails()
{
    // Bob really sent it, but its body names Carol as sender: neither a new contact nor a rename.
    TovraUser *carol = knownContact(QStringLiteral("carol"));
    QVERIFY(carol);
    const Sent sent = send(m_bobSession, m_bob.appId, QStringLiteral("alice"),
        textBody(QStringLiteral("carol"), QStringLiteral("from carol, honestly")));
    TovraInbox *inbox = inboxFor(sent, QStringLiteral("bob"), m_bob.appId);
    const DecodeResult result = inbox->unlockAndResolve(sent.download);
    // The same status as for a packet from the wrong sender, but errorType 11: this packet does
    // open as Bob's, and the refusal comes from the name in its body.
    QCOMPARE(result.status, -23);
    QCOMPARE(result.errorType, 11);
    // The refused message must not have changed either user.
    QCOMPARE(inbox->getSenderUser()->getUserName(), QStringLiteral("bob"));
    QCOMPARE(carol->getUserName(), QStringLiteral("carol"));
}

void tst_TovraMessageUnlock::senderNewNameIsTaken()
{
    // Bob's body names a name no known user has: Bob was renamed.
    const Sent sent = send(m_bobSession, m_bob.appId, QStringLiteral("alice"),
        textBody(QStringLiteral("bobby"), QStringLiteral("call me bobby")));
    TovraInbox *inbox = inboxFor(sent, QStringLiteral("bob"), m_bob.appId);
    // Taken before the unlock, so the check at the end shows that this existing record was renamed
    // and not that a second user was added.
    TovraUser *bob = inbox->getSenderUser();
    QVERIFY(bob);
    const DecodeResult result = inbox->unlockAndResolve(sent.download);
    QVERIFY2(result.isSuccess(),
        qPrintable(QStringLiteral("%1 %2").arg(result.status).arg(result.errorType)));
    QCOMPARE(bob->getUserName(), QStringLiteral("bobby"));
}

void tst_TovraMessageUnlock::foreignConversationIdFails()
{
    // Bob addresses Alice but files the message under another conversation's id.
    TovraUser *carol = knownContact(QStringLiteral("carol"));
    // A genuine id of Alice's, namely that of her conversation with Carol. It is well formed and
    // fails only because the message comes from Bob.
    const QString carolsId = TovraConvo::computeVGroupID({ carol }, TovraConvo::OneToOne);
    const Sent sent = send(m_bobSession, m_bob.appId, QStringLiteral("alice"),
        textBody(QStringLiteral("bob"), QStringLiteral("misfiled")), carolsId);
    TovraInbox *inbox = inboxFor(sent, QStringLiteral("bob"), m_bob.appId);
    const DecodeResult result = inbox->unlockAndResolve(sent.download);
    QCOMPARE(result.status, -26);
    QCOMPARE(result.errorType, 10);
}

void tst_TovraMessageUnlock::oneToOneIdFollowsTheSession()
{
    // A user keeps the id made for it, but only for the session it was made in.
    TovraUser *carol = knownContact(QStringLiteral("carol"));
    QVERIFY(carol);
    int status = 0;
    const QString alices = TovraConvo::computeVGroupID({ carol }, TovraConvo::OneToOne);
    QVERIFY(!alices.isEmpty());
    // generateVGroupID() is asked directly as the reference for the id that computeVGroupID()
    // keeps with the user.
    QCOMPARE(generateVGroupID({ carol }, false, &status), alices);
    // A failing check returns from the test at once; the guard makes Alice's session active again
    // even then.
    auto back = qScopeGuard([this] { setActiveSessionContext(m_fixture.session()); });
    setActiveSessionContext(m_bobSession);
    const QString bobs = TovraConvo::computeVGroupID({ carol }, TovraConvo::OneToOne);
    QCOMPARE(bobs, generateVGroupID({ carol }, false, &status));
    // The id depends on both sides: Bob with Carol is not the same conversation as Alice with
    // Carol, though the same user object is passed in.
    QVERIFY(bobs != alices);
    setActiveSessionContext(m_fixture.session());
    // Back in Alice's session the id must be hers again and not the one just made for Bob.
    QCOMPARE(TovraConvo::computeVGroupID({ carol }, TovraConvo::OneToOne), alices);
}

void tst_TovraMessageUnlock::emptyPayloadAndMissingKey()
{
    const Sent sent = send(m_bobSession, m_bob.appId, QStringLiteral("alice"),
        textBody(QStringLiteral("bob"), QStringLiteral("keyless")));
    // The message id is real and just the payload is empty; the second stub below uses the same id
    // and must not be disturbed by this attempt.
    TovraInbox *empty = inboxFor(sent, QStringLiteral("bob"), m_bob.appId);
    QCOMPARE(empty->openDecodeCtx(QByteArray()), -1);
    QCOMPARE(empty->unlockAndResolve(QByteArray()).errorType, 1);

    // The key pair named by the message is gone from this device.
    QVERIFY(ModelTest::exec(QStringLiteral("DELETE FROM Tovra_KeyPair")));
    TovraInbox *inbox = inboxFor(sent, QStringLiteral("bob"), m_bob.appId);
    const DecodeResult result = inbox->unlockAndResolve(sent.download);
    // A missing key pair is reported as errorType 4, apart from the 1 of an unreadable packet. The
    // message had been composed while the key still existed, so it names a pair that was once
    // valid.
    QCOMPARE(result.status, -16);
    QCOMPARE(result.errorType, 4);
}

void tst_TovraMessageUnlock::contextsAreClosedOnFailure()
{
    const Sent sent = send(m_bobSession, m_bob.appId, QStringLiteral("alice"),
        textBody(QStringLiteral("bob"), QStringLiteral("retry")));
    // Deleted after the message was composed, so the packet stays correct and the missing key is
    // the sole reason for the failure.
    QVERIFY(ModelTest::exec(QStringLiteral("DELETE FROM Tovra_KeyPair")));
    TovraInbox *inbox = inboxFor(sent, QStringLiteral("bob"), m_bob.appId);
    QCOMPARE(inbox->unlockAndResolve(sent.download).errorType, 4);
    // The key comes back (restored from a backup, say): the failed attempt left no context behind.
    storeKeys();
    // A second stub with the same message id, since the id is what would tie it to anything left
    // over from the first attempt.
    TovraInbox *retry = inboxFor(sent, QStringLiteral("bob"), m_bob.appId);
    QVERIFY(retry->unlockAndResolve(sent.download).isSuccess());
}

// Runs the tests with an event loop but without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(tst_TovraMessageUnlock)
#include "tst_TovraMessageUnlock.moc"
