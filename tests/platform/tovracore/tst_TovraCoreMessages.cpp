// Messages through the core library: key pools, composition for several devices, decoding,
// unlocking, and the refusal of tampered or re-attributed packets.

#include "TovraCoreTestSupport.h"
#include "crypto/tovra_crypto_engine.h"
#include "crypto/tovra_identity.h"
#include "support/tovracore/TovraTestServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <vector>

using tovratest::DeviceAccount;
using tovratest::DevicePublic;

namespace {

// One signed-in device of the fixture. The session does the cryptography, while the private keys
// stay with the test, which must look up the right one by identifier before unlocking.
struct Device
{
    DeviceAccount account;
    SessionPtr session;
    QHash<qint64, QByteArray> privateKeys; // key pool of the program: identifier -> DER
};

struct MetaDeleter
{
    void operator()(TovraInboxMetaStorage *meta) const { freeInboxMetaStorage(meta); }
};
using MetaPtr = std::unique_ptr<TovraInboxMetaStorage, MetaDeleter>;
struct AppDeleter
{
    void operator()(TovraAppStorage *app) const { freeTovraAppStorage(app); }
};
using AppPtr = std::unique_ptr<TovraAppStorage, AppDeleter>;

// Builds the record of one device from what the server publishes. The owner is taken from the user
// record it will belong to or be used with.
AppPtr appRecord(const DevicePublic &d, void *owner)
{
    auto hash = cfString(d.appIdHash);
    auto chain = cfData(d.chain), devId = cfData(d.deviceId), sig = cfData(d.nodeSignature),
         key = cfData(d.handedOutKey);
    TovraAppStorage *app = nullptr;
    initTovraApp(&app, owner, nullptr, hash.get(), chain.get(), devId.get(), sig.get(), key.get(),
        nullptr, nullptr, nullptr);
    return AppPtr(app);
}

// A user as the server's validation reports it, with the given devices.
UserPtr userRecord(TovraSessionCtx *session, const QString &userId, const QByteArray &signingKey,
    const QVector<DevicePublic> &devices)
{
    int st = 0;
    auto id = cfString(userId);
    auto key = cfData(signingKey);
    UserPtr user(activeSessionImportUserStorage(session, id.get(), nullptr, nullptr, nullptr,
        nullptr, key.get(), nullptr, nullptr, 0, nullptr, &st));
    // A failed import is passed on as null, before anything is read through the pointer.
    if (!user)
        return user;
    // Null callbacks make this an array of raw pointers that neither retains nor releases its
    // entries. Hence the release() below: without it the temporary AppPtr would free the record at
    // the end of the statement and leave a dangling entry.
    user->devices = CFArrayCreateMutable(nullptr, 0, nullptr);
    for (const DevicePublic &d : devices)
        CFArrayAppendValue(user->devices, appRecord(d, user->owner).release());
    return user;
}

} // namespace

// Alice and Bob have two devices each and Carol has one, all sharing one test server. Most tests
// follow the same path: user records are built from the server's keys, send() composes and
// delivers, open() gives the download to a receiving session, and the test unlocks and closes the
// context by message id. The sessions last for the whole run, so a context left open would stay
// with its session for the tests that follow.
class tst_TovraCoreMessages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void keyGenerationAndUpload();
    void messageReachesExactlyItsRecipients();
    void syncedCopyBecomesOutbox();
    void tamperedPacketIsRefused();
    void packetInAnotherUsersNameIsRefused_data();
    void packetInAnotherUsersNameIsRefused();
    void senderChainIsCheckedByItsBytes();
    void recoveredEventUnlocksWithItsKey();
    void recipientsAreChecked();
    void validatorMismatchFails();
    void checkResultsAndAcknowledgement();
    void composeNeedsItsSteps();

private:
    // What one composition left behind. When send() stops early the later fields stay empty, so
    // callers notice a failure by checking the downloads or the packet.
    struct Sent
    {
        QString vGroupId;
        QByteArray messageKey;
        tovratest::Delivery delivery;
        QByteArray packet;
    };
    Sent send(Device &from, const QByteArray &body, const std::vector<UserPtr> &to);
    void upload(Device &d, int count);
    // Stands in for the metadata a message check would return, without needing a server reply.
    MetaPtr meta(const QString &msgId, const QString &vGroupId, const QString &senderHash,
        const QString &senderAppHash, const QByteArray &bodyKey = QByteArray());
    // Returns the status of the open call: 1 when the context is open, negative when it is
    // refused.
    int open(Device &at, const QString &msgId, const QByteArray &payload, const Device &sender,
        const DevicePublic &senderDevice, const QByteArray &key = QByteArray());
    DevicePublic publicOf(const Device &d) const;

    tovratest::TovraTestServer m_server;
    Device m_a1, m_a2, m_b1, m_b2, m_c1;
    LiveValues m_liveAtStart;
};

void tst_TovraCoreMessages::initTestCase()
{
    // Taken before the first session opens and compared after the last one closes, so the figures
    // cover everything in between.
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
    // The order matters. Some core calls take no session and use the one opened last, and two
    // tests seal their replies for m_c1 because it ends this list.
    for (Device *d : { &m_a1, &m_a2, &m_b1, &m_b2, &m_c1 }) {
        d->session.reset(m_server.signIn(d->account, &st));
        QVERIFY(d->session);
        // Sixteen keys give each device the identifiers 1 to 16. keyGenerationAndUpload relies on
        // that number when it expects Carol's next key to be 17.
        upload(*d, 16);
    }
}

void tst_TovraCoreMessages::cleanupTestCase()
{
    // Sessions hold live values of their own, so they must go before the comparison.
    for (Device *d : { &m_a1, &m_a2, &m_b1, &m_b2, &m_c1 })
        d->session.reset();
    QCOMPARE(liveValues(), m_liveAtStart);
}

// Generates a pool of keys, keeps the private halves in the device and hands the upload text to
// the server, which can then give the public halves to senders.
void tst_TovraCoreMessages::upload(Device &d, int count)
{
    int st = 0;
    auto n = cfNumber(count), now = cfNumber(1000);
    TovraKeygenReceipt *receipt
        = activeSessionGenerateEcKeys(d.session.get(), n.get(), false, now.get(), &st);
    QVERIFY(receipt);
    for (CFIndex i = 0; i < CFArrayGetCount(receipt->keyPairs); ++i) {
        const auto *pair
            = static_cast<const TovraKeyPairRecord *>(CFArrayGetValueAtIndex(receipt->keyPairs, i));
        // The bytes are copied out here because the receipt, which owns the pairs, is freed below.
        d.privateKeys.insert(pair->identifier, bytes(pair->privateKey));
    }
    QVERIFY(m_server.acceptKeyUpload(d.account.appId, text(receipt->uploadText)));
    freeKeygenReceipt(receipt);
}

DevicePublic tst_TovraCoreMessages::publicOf(const Device &d) const
{
    // Uses devices() and not handOut(), so the record carries no handed-out key. That is enough to
    // identify a sender, but not to address a recipient. An unknown device gives an empty record.
    for (const DevicePublic &p : m_server.devices(d.account.userName)) {
        if (p.appId == d.account.appId)
            return p;
    }
    return DevicePublic();
}

tst_TovraCoreMessages::Sent tst_TovraCoreMessages::send(
    Device &from, const QByteArray &body, const std::vector<UserPtr> &to)
{
    // Filled step by step and returned as it stands at the first failure.
    Sent sent;
    int st = 0;
    // Only the first recipient names the conversation. In the tests that also send to Alice's own
    // devices, Bob comes first and Alice's record merely adds devices. The array borrows the
    // pointer, which is valid as long as the caller's vector.
    const void *peer[] = { to.front().get() };
    auto peers = CF<CFArrayRef>(CFArrayCreate(nullptr, peer, 1, nullptr));
    sent.vGroupId
        = takeText(activeSessionGenerateVGroupID(from.session.get(), peers.get(), false, &st));
    auto type = cfString(QStringLiteral("1000")), vg = cfString(sent.vGroupId);
    auto handle
        = CF<CFStringRef>(activeSessionBeginEncode(from.session.get(), type.get(), vg.get(), &st));
    if (st != 1)
        return sent;
    // The receiving side reads the lifetime and the bor value back from the decoded payload, where
    // messageReachesExactlyItsRecipients expects 3600 and 0.
    auto ttl = cfNumber(3600), bor = cfNumber(0), now = cfNumber(1700000000);
    auto data = cfData(body);
    activeSessionEncodeSetTTL(from.session.get(), ttl.get(), handle.get());
    activeSessionEncodeSetBOR(from.session.get(), bor.get(), handle.get());
    activeSessionEncodeSetData(from.session.get(), data.get(), handle.get());
    for (const UserPtr &u : to) {
        // One refused recipient ends the whole composition, so no test goes on with a message that
        // reaches fewer devices than it asked for.
        if (activeSessionEncodeAddRecipient(from.session.get(), u.get(), handle.get()) != 1)
            return sent;
    }
    // The outbox record is where the sender learns the message key, which the tests later compare
    // with the key each receiver recovers.
    TovraOutboxRecord *outbox
        = activeSessionEncodeGetOutbox(from.session.get(), &st, now.get(), handle.get());
    if (!outbox)
        return sent;
    sent.messageKey = bytes(outbox->messageKey);
    freeTovraOutbox(outbox);
    // The last argument is the list of expected signing keys. Null leaves that comparison out;
    // validatorMismatchFails covers it.
    TovraComposeReceipt *receipt
        = activeSessionEncodeGetReceipt(from.session.get(), &st, now.get(), handle.get(), nullptr);
    if (!receipt)
        return sent;
    // The raw packet is kept beside the delivery, so tests can alter it or push it to a device it
    // was not meant for.
    sent.packet = bytes(receipt->blob);
    m_server.deliver(
        from.account.appId, text(receipt->request), bytes(receipt->blob), &sent.delivery);
    freeTovraComposeReceipt(receipt);
    return sent;
}

MetaPtr tst_TovraCoreMessages::meta(const QString &msgId, const QString &vGroupId,
    const QString &senderHash, const QString &senderAppHash, const QByteArray &bodyKey)
{
    // The type is the same "1000" that send() uses, and the timestamp matches the one given to the
    // composition.
    auto id = cfString(msgId), vg = cfString(vGroupId), type = cfString(QStringLiteral("1000")),
         sender = cfString(senderHash), app = cfString(senderAppHash);
    auto ts = cfNumber(1700000000), usec = cfNumber(5), read = cfNumber(0);
    // Without a body key this is an empty data value, and unlocking then depends on a key from the
    // device's pool.
    auto key = cfData(bodyKey);
    TovraInboxMetaStorage *out = nullptr;
    initTovraInboxMetaStorage(nullptr, id.get(), vg.get(), ts.get(), usec.get(), type.get(),
        nullptr, sender.get(), app.get(), nullptr, nullptr, nullptr, nullptr, key.get(), read.get(),
        &out);
    // Null if the initialiser produced nothing; otherwise the caller owns the record.
    return MetaPtr(out);
}

int tst_TovraCoreMessages::open(Device &at, const QString &msgId, const QByteArray &payload,
    const Device &sender, const DevicePublic &senderDevice, const QByteArray &key)
{
    // The signing key comes from the server under the sender's name, while the device record is
    // the caller's choice. Tests use that gap to pair a user with a device of somebody else.
    const QByteArray senderKey = m_server.userSigningKey(sender.account.userName);
    // The user record gets no devices, since the sending device is passed to the open call on its
    // own.
    UserPtr user = userRecord(at.session.get(), sender.account.userName, senderKey, {});
    AppPtr app = appRecord(senderDevice, user->owner);
    MetaPtr m = meta(msgId, QString(), text(user->userIDHash), senderDevice.appIdHash);
    auto p = cfData(payload), k = cfData(key);
    // All the records built here are freed on return. Later calls reach the open context through
    // the session and the message id alone.
    return activeSessionOpenDecodeCtx(
        at.session.get(), m.get(), user.get(), app.get(), p.get(), k.get());
}

void tst_TovraCoreMessages::keyGenerationAndUpload()
{
    int st = 0;
    auto n = cfNumber(3), now = cfNumber(1000);
    // The third argument asks for a fallback upload, which the receipt reports back below; the
    // pool made at start passed false.
    TovraKeygenReceipt *receipt
        = activeSessionGenerateEcKeys(m_c1.session.get(), n.get(), true, now.get(), &st);
    QCOMPARE(st, 1);
    QCOMPARE(CFArrayGetCount(receipt->keyPairs), CFIndex(3));
    // Numbering goes on across calls, so the three new keys are 17, 18 and 19. They are not added
    // to m_c1.privateKeys, which stays at the first sixteen.
    qint64 previous = 16; // sixteen were made at start
    for (CFIndex i = 0; i < 3; ++i) {
        const auto *pair
            = static_cast<const TovraKeyPairRecord *>(CFArrayGetValueAtIndex(receipt->keyPairs, i));
        QCOMPARE(pair->identifier, previous + 1);
        previous = pair->identifier;
        QVERIFY(CFDataGetLength(pair->privateKey) > 0);
        // The half that gets uploaded must not carry the private key inside it.
        QVERIFY(!bytes(pair->publicKey).contains(bytes(pair->privateKey)));
    }
    // The extra retain gives takeNumber a reference of its own to use up, so the receipt still
    // holds a valid one when it is freed.
    QCOMPARE(takeNumber(CFNumberRef(CFRetain(receipt->lastAPID))), 19LL);
    QCOMPARE(receipt->fallback, 1);
    QVERIFY(m_server.acceptKeyUpload(m_c1.account.appId, text(receipt->uploadText)));
    // Another device's session key does not open the upload.
    QVERIFY(!m_server.acceptKeyUpload(m_b1.account.appId, text(receipt->uploadText)));
    freeKeygenReceipt(receipt);
    auto zero = cfNumber(0);
    // A request for no keys is refused with -2 rather than answered with an empty receipt.
    QVERIFY(!activeSessionGenerateEcKeys(m_c1.session.get(), zero.get(), false, now.get(), &st));
    QCOMPARE(st, -2);

    QJsonObject ok { { QStringLiteral("api"), 0 } };
    // Sealed for Carol's device because hers is the session opened last in initTestCase.
    auto reply = cfData(m_server.sealReply(m_c1.account.appId, ok));
    // The upload reply is read with the process-wide session, the last one opened.
    QCOMPARE(tovraGetKeyUploadResult(reply.get(), &st), 0);
    QCOMPARE(st, 1);
    // Bytes that are no sealed reply give -19, the status also seen when a reply belongs to
    // another device.
    auto junk = cfData("nonsense");
    tovraGetKeyUploadResult(junk.get(), &st);
    QCOMPARE(st, -19);
}

void tst_TovraCoreMessages::messageReachesExactlyItsRecipients()
{
    std::vector<UserPtr> to;
    to.push_back(userRecord(m_a1.session.get(), QStringLiteral("bob"),
        m_server.userSigningKey(QStringLiteral("bob")), m_server.handOut(QStringLiteral("bob"))));
    // The second argument leaves out the device that is sending, so Alice's record holds just her
    // other one.
    to.push_back(userRecord(m_a1.session.get(), QStringLiteral("alice"),
        m_server.userSigningKey(QStringLiteral("alice")),
        m_server.handOut(QStringLiteral("alice"), m_a1.account.appId)));
    const QByteArray body("serialised message body");
    Sent sent = send(m_a1, body, to);
    // Two devices of Bob and one of Alice make three downloads.
    QCOMPARE(sent.delivery.downloads.size(), 3);
    QCOMPARE(sent.messageKey.size(), 33);

    int st = 0;
    // The post reply tells the sender which message id the server assigned, and this must be the
    // id the receivers use.
    auto post = cfData(sent.delivery.postReply);
    int api = -1;
    TovraMessagePostResponse *posted
        = tovraPostMessageResult(m_a1.session.get(), post.get(), &st, &api);
    QCOMPARE(st, 1);
    QCOMPARE(api, 0);
    QCOMPARE(text(posted->msgID), sent.delivery.msgId);
    freeMessagePostResponse(posted);

    const DevicePublic a1 = publicOf(m_a1);
    for (Device *d : { &m_a2, &m_b1, &m_b2 }) {
        // Downloads are filed under the hash of the app id, so each device gets the copy sealed
        // for it.
        const QByteArray download = sent.delivery.downloads.value(publicOf(*d).appIdHash);
        QVERIFY(!download.isEmpty());
        QCOMPARE(open(*d, sent.delivery.msgId, download, m_a1, a1), 1);
        // An id that is already open is refused with -20, and the first context stays usable, as
        // the steps below show.
        QCOMPARE(open(*d, sent.delivery.msgId, download, m_a1, a1), -20);
        auto id = cfString(sent.delivery.msgId);
        // The packet names the pool key it was encrypted to. The test has to ask for that number
        // because the server chose the key when it handed it out.
        const qint64 keyId
            = takeNumber(activeSessionDecodeCtxGetKeyID(d->session.get(), id.get(), &st));
        QCOMPARE(st, 1);
        QVERIFY(d->privateKeys.contains(keyId));
        // Another key of the same device does not unlock.
        auto wrongKey = cfData(d->privateKeys.value(keyId == 1 ? 2 : 1));
        QVERIFY(!activeSessionDecodeCtxUnlock(d->session.get(), id.get(), wrongKey.get()));
        auto key = cfData(d->privateKeys.value(keyId));
        // The decoded content belongs to the context, so it is read before the close below and not
        // freed here.
        const TovraContextDecode *decoded
            = activeSessionDecodeCtxUnlock(d->session.get(), id.get(), key.get());
        QVERIFY(decoded);
        QCOMPARE(bytes(decoded->payload.body), body);
        QCOMPARE(text(decoded->payload.vGroupID), sent.vGroupId);
        QCOMPARE(decoded->payload.type, 1000);
        QCOMPARE(decoded->payload.ttl, 3600LL);
        QCOMPARE(decoded->payload.bor, 0LL);
        QCOMPARE(bytes(decoded->messageKey), sent.messageKey);
        QCOMPARE(activeSessionCloseDecodeCtx(d->session.get(), id.get()), 1);
        // Closing works once; after that the id is unknown to the session and gives -21.
        QCOMPARE(activeSessionCloseDecodeCtx(d->session.get(), id.get()), -21);
    }

    // Carol gets hold of the packet: it verifies, but nothing in it is for her.
    const QJsonObject pushed { { QStringLiteral("packet"),
        QString::fromLatin1(sent.packet.toBase64()) } };
    const QByteArray body2 = QJsonDocument(pushed).toJson(QJsonDocument::Compact);
    QCOMPARE(open(m_c1, sent.delivery.msgId, body2, m_a1, a1), 1);
    auto id = cfString(sent.delivery.msgId);
    // With no entry for this device the key number is -1 and the status is not checked. All
    // sixteen keys are still tried below, so the claim does not rest on that number.
    QCOMPARE(takeNumber(activeSessionDecodeCtxGetKeyID(m_c1.session.get(), id.get(), &st)), -1LL);
    for (const QByteArray &der : qAsConst(m_c1.privateKeys)) {
        auto k = cfData(der);
        QVERIFY(!activeSessionDecodeCtxUnlock(m_c1.session.get(), id.get(), k.get()));
    }
    // A null key falls back on the body key of the metadata, and open() supplied none.
    QVERIFY(!activeSessionDecodeCtxUnlock(m_c1.session.get(), id.get(), nullptr));
    activeSessionCloseDecodeCtx(m_c1.session.get(), id.get());
    // A download sealed for Bob's device does not open on Carol's.
    QCOMPARE(open(m_c1, QStringLiteral("other"),
                 sent.delivery.downloads.value(publicOf(m_b1).appIdHash), m_a1, a1),
        -26);
}

void tst_TovraCoreMessages::syncedCopyBecomesOutbox()
{
    std::vector<UserPtr> to;
    to.push_back(userRecord(m_a1.session.get(), QStringLiteral("bob"),
        m_server.userSigningKey(QStringLiteral("bob")), m_server.handOut(QStringLiteral("bob"))));
    to.push_back(userRecord(m_a1.session.get(), QStringLiteral("alice"),
        m_server.userSigningKey(QStringLiteral("alice")),
        m_server.handOut(QStringLiteral("alice"), m_a1.account.appId)));
    // Bob and Alice's second device get the same message, so the two sides differ only in who owns
    // the device.
    Sent sent = send(m_a1, "synced", to);
    const DevicePublic a1 = publicOf(m_a1);
    int st = 0;
    auto id = cfString(sent.delivery.msgId);
    auto ts = cfNumber(1700000001);
    auto type = cfString(QStringLiteral("1000"));
    // Both devices open and unlock first. Otherwise Bob's refusal below could simply come from a
    // context that was not ready.
    for (Device *d : { &m_a2, &m_b1 }) {
        QCOMPARE(open(*d, sent.delivery.msgId,
                     sent.delivery.downloads.value(publicOf(*d).appIdHash), m_a1, a1),
            1);
        const qint64 keyId
            = takeNumber(activeSessionDecodeCtxGetKeyID(d->session.get(), id.get(), &st));
        auto key = cfData(d->privateKeys.value(keyId));
        QVERIFY(activeSessionDecodeCtxUnlock(d->session.get(), id.get(), key.get()));
    }
    // Turns a message sent from Alice's first device into an outbox record on her second one. The
    // timestamp is one second later than the one used for composing, which shows that the argument
    // is what ends up in the record.
    TovraOutboxRecord *outbox
        = activeSessionDecodeConvertOutbox(m_a2.session.get(), id.get(), ts.get(), type.get(), &st);
    QCOMPARE(st, 1);
    QCOMPARE(text(outbox->msgID), sent.delivery.msgId);
    // The sender of the record is the user of this session, which is what makes the conversion
    // allowed.
    QCOMPARE(text(outbox->senderUserID), takeText(tovraContextGetUserNameHash(m_a2.session.get())));
    QCOMPARE(bytes(outbox->messageKey), sent.messageKey);
    QCOMPARE(outbox->timestamp, 1700000001LL);
    QCOMPARE(outbox->ttl, 3600LL);
    freeTovraOutbox(outbox);
    // Bob did not send it.
    QVERIFY(
        !activeSessionDecodeConvertOutbox(m_b1.session.get(), id.get(), ts.get(), type.get(), &st));
    QCOMPARE(st, -2);
    // The same id is open in two sessions, and each one has to be closed separately.
    activeSessionCloseDecodeCtx(m_a2.session.get(), id.get());
    activeSessionCloseDecodeCtx(m_b1.session.get(), id.get());
}

void tst_TovraCoreMessages::tamperedPacketIsRefused()
{
    std::vector<UserPtr> to;
    to.push_back(userRecord(m_a1.session.get(), QStringLiteral("bob"),
        m_server.userSigningKey(QStringLiteral("bob")), m_server.handOut(QStringLiteral("bob"))));
    Sent sent = send(m_a1, "do not change me", to);
    // Also protects the index arithmetic below, which needs a packet to work on.
    QVERIFY(!sent.packet.isEmpty());
    const DevicePublic a1 = publicOf(m_a1);
    // Places near the start, further in, in the middle and at the very end, so that damage in
    // different parts of the packet is tried.
    for (int index : { 2, 40, sent.packet.size() / 2, sent.packet.size() - 1 }) {
        QByteArray tampered = sent.packet;
        // Flips a single bit and leaves the length as it was.
        tampered[index] = char(tampered.at(index) ^ 0x10);
        const QJsonObject pushed { { QStringLiteral("packet"),
            QString::fromLatin1(tampered.toBase64()) } };
        // Each attempt has its own id, so a refusal cannot be mistaken for the -20 of an id
        // already in use.
        const int st = open(m_b1, QStringLiteral("tampered%1").arg(index),
            QJsonDocument(pushed).toJson(QJsonDocument::Compact), m_a1, a1);
        // Either status will do, since it depends on the place hit: -26 is what an empty packet
        // gives, -23 what a packet gives that does not fit its claimed sender.
        QVERIFY2(st == -23 || st == -26, qPrintable(QString::number(st)));
    }
    const QJsonObject empty { { QStringLiteral("packet"), QString() } };
    QCOMPARE(open(m_b1, QStringLiteral("empty"), QJsonDocument(empty).toJson(), m_a1, a1), -26);
}

void tst_TovraCoreMessages::packetInAnotherUsersNameIsRefused_data()
{
    // In all rows the user named as sender is Alice and the true sender is Carol. Row 0 adds
    // Alice's device, row 1 Carol's own device, and row 2 Alice's device with Carol's signing key
    // as the extra key.
    QTest::addColumn<int>("claim");
    QTest::newRow("alice's device record") << 0;
    QTest::newRow("carol's device record") << 1;
    QTest::newRow("alice's device, room key of someone else") << 2;
}

void tst_TovraCoreMessages::packetInAnotherUsersNameIsRefused()
{
    QFETCH(int, claim);
    // Carol writes to Bob; the server then tells Bob it came from Alice.
    std::vector<UserPtr> to;
    to.push_back(userRecord(m_c1.session.get(), QStringLiteral("bob"),
        m_server.userSigningKey(QStringLiteral("bob")), m_server.handOut(QStringLiteral("bob"))));
    Sent sent = send(m_c1, "pretending", to);
    const QByteArray download = sent.delivery.downloads.value(publicOf(m_b1).appIdHash);
    QVERIFY(!download.isEmpty());
    // Row 1 is the hardest case for the check: device and packet do belong together, and only the
    // user is wrong.
    const DevicePublic device = claim == 1 ? publicOf(m_c1) : publicOf(m_a1);
    // An empty key in rows 0 and 1 means that nothing is passed beyond the user and device
    // records.
    const QByteArray key
        = claim == 2 ? m_server.userSigningKey(QStringLiteral("carol")) : QByteArray();
    QCOMPARE(open(m_b1, QStringLiteral("claim%1").arg(claim), download, m_a1, device, key), -23);
    // Told the truth, Bob opens it.
    QCOMPARE(open(m_b1, QStringLiteral("truth%1").arg(claim), download, m_c1, publicOf(m_c1)), 1);
    // Only the accepted attempt has a context to close.
    auto id = cfString(QStringLiteral("truth%1").arg(claim));
    activeSessionCloseDecodeCtx(m_b1.session.get(), id.get());
}

void tst_TovraCoreMessages::senderChainIsCheckedByItsBytes()
{
    std::vector<UserPtr> to;
    to.push_back(userRecord(m_a2.session.get(), QStringLiteral("bob"),
        m_server.userSigningKey(QStringLiteral("bob")), m_server.handOut(QStringLiteral("bob"))));
    Sent sent = send(m_a2, "from the second device", to);
    const QByteArray download = sent.delivery.downloads.value(publicOf(m_b2).appIdHash);
    QVERIFY(!download.isEmpty());
    const DevicePublic genuine = publicOf(m_a2);
    // The same device's chain with a broken node signature: it still parses, and only the
    // signature check refuses it.
    tovra_crypto_engine engine;
    // The chain is taken apart with the low-level functions, apart from any session, so the
    // forgery can be checked before it is used.
    tovra_crypto_engine_default(&engine);
    // The buffer is destroyed right after parsing, while the parsed chain is used further on and
    // destroyed by the caller.
    auto parse = [&engine](const QByteArray &chain) {
        tovra_byte_buffer *b = tovra_byte_buffer_create(chain.constData(), uint32_t(chain.size()));
        tovra_identity_chain *parsed = tovra_identity_chain_parse(&engine, b);
        tovra_byte_buffer_destroy(&b);
        return parsed;
    };
    tovra_identity_chain *parsed = parse(genuine.chain);
    QVERIFY(parsed);
    // Writing the parsed signature out again gives the bytes to search for, so the test finds its
    // position without knowing the layout of the chain.
    tovra_byte_buffer *form = tovra_ecdsa_result_serialise(parsed->node->signature);
    const QByteArray signature(reinterpret_cast<const char *>(form->bytes), int(form->length));
    tovra_byte_buffer_destroy(&form);
    tovra_identity_chain_destroy(&parsed);
    const int at = genuine.chain.indexOf(signature);
    // Rules out -1 for not found, and 0, as a signature cannot be the first thing in the chain.
    QVERIFY(at > 0);
    // A copy in all other respects: device id, app hash and node signature field still match the
    // genuine record, so a check that looked only at those would let it pass.
    DevicePublic forged = genuine;
    // For a signature of n bytes found at offset p this is byte p + n - 1. Flipping the lowest bit
    // there changes the value but no length.
    const int last = at + signature.size() - 1;
    forged.chain[last] = char(forged.chain.at(last) ^ 1);
    parsed = parse(forged.chain);
    // Both halves matter: the chain must parse, and its validation must fail. If it did not parse,
    // the refusals below would say nothing about the signature check.
    QVERIFY(parsed);
    QVERIFY(!tovra_identity_chain_validate(parsed, &engine));
    tovra_identity_chain_destroy(&parsed);

    // Refused before and after the genuine chain of the device was accepted, however often.
    QCOMPARE(open(m_b2, QStringLiteral("forged-before"), download, m_a2, forged), -23);
    // Two rounds, each with its own id and closed again, so the genuine chain is accepted both as
    // a new one and as one seen before.
    for (const QString &id : { QStringLiteral("genuine-1"), QStringLiteral("genuine-2") }) {
        QCOMPARE(open(m_b2, id, download, m_a2, genuine), 1);
        auto cfId = cfString(id);
        QCOMPARE(activeSessionCloseDecodeCtx(m_b2.session.get(), cfId.get()), 1);
    }
    // A result remembered for the genuine chain must not carry over to a chain that differs by one
    // bit.
    QCOMPARE(open(m_b2, QStringLiteral("forged-after"), download, m_a2, forged), -23);
    // An accepted chain proves nothing about whose it is: under Carol's name it is refused.
    QCOMPARE(open(m_b2, QStringLiteral("as-carol"), download, m_c1, genuine), -23);
}

void tst_TovraCoreMessages::recoveredEventUnlocksWithItsKey()
{
    std::vector<UserPtr> to;
    to.push_back(userRecord(m_a1.session.get(), QStringLiteral("bob"),
        m_server.userSigningKey(QStringLiteral("bob")), m_server.handOut(QStringLiteral("bob"))));
    Sent sent = send(m_a1, "room event", to);
    const DevicePublic a1 = publicOf(m_a1);
    // Sender and app are given as hashes, the form in which metadata names them.
    auto vg = cfString(sent.vGroupId), id = cfString(sent.delivery.msgId),
         type = cfString(QStringLiteral("1000")),
         user = cfString(takeText(tovraContextGetUserNameHash(m_a1.session.get()))),
         app = cfString(a1.appIdHash);
    auto key = cfData(sent.messageKey);
    auto ts = cfNumber(1700000000);
    // Builds metadata that already carries the message key, so no pool key is needed to unlock.
    MetaPtr titf(tovraMessageCreateFromTITF(m_b2.session.get(), vg.get(), id.get(), type.get(),
        key.get(), user.get(), app.get(), ts.get()));
    QVERIFY(titf);
    QCOMPARE(bytes(titf->bodyKey), sent.messageKey);
    // Everything else is the same as in the accepted call, so the null result is due to the short
    // id.
    auto shortId = cfString(QStringLiteral("abc"));
    QVERIFY(!tovraMessageCreateFromTITF(m_b2.session.get(), vg.get(), shortId.get(), type.get(),
        key.get(), user.get(), app.get(), ts.get()));

    // Bob's second device opens it again with the message key alone.
    UserPtr sender = userRecord(m_b2.session.get(), QStringLiteral("alice"),
        m_server.userSigningKey(QStringLiteral("alice")), {});
    // Made from the sender's public record; the owner comes from the user record that is passed
    // along with it.
    AppPtr senderApp = appRecord(a1, sender->owner);
    auto payload = cfData(sent.delivery.downloads.value(publicOf(m_b2).appIdHash));
    // The open step is no different from that of a fresh download. The key in the metadata plays
    // its part only at the unlock below.
    QCOMPARE(activeSessionOpenDecodeCtx(m_b2.session.get(), titf.get(), sender.get(),
                 senderApp.get(), payload.get(), nullptr),
        1);
    const TovraContextDecode *decoded
        = activeSessionDecodeCtxUnlock(m_b2.session.get(), id.get(), nullptr);
    QVERIFY(decoded);
    QCOMPARE(bytes(decoded->payload.body), QByteArray("room event"));
    // Needed before the next attempt, which uses the same message id and would otherwise be
    // refused with -20.
    activeSessionCloseDecodeCtx(m_b2.session.get(), id.get());

    // A wrong message key does not unlock.
    QByteArray wrong = sent.messageKey;
    // One bit in the sixth byte is changed, so the key keeps its length of 33 and is refused for
    // its value.
    wrong[5] = char(wrong.at(5) ^ 1);
    auto wrongKey = cfData(wrong);
    MetaPtr bad(tovraMessageCreateFromTITF(m_b2.session.get(), vg.get(), id.get(), type.get(),
        wrongKey.get(), user.get(), app.get(), ts.get()));
    // Opening still succeeds, because the packet and its sender are genuine. The wrong key shows
    // at the unlock.
    QCOMPARE(activeSessionOpenDecodeCtx(m_b2.session.get(), bad.get(), sender.get(),
                 senderApp.get(), payload.get(), nullptr),
        1);
    QVERIFY(!activeSessionDecodeCtxUnlock(m_b2.session.get(), id.get(), nullptr));
    activeSessionCloseDecodeCtx(m_b2.session.get(), id.get());
}

void tst_TovraCoreMessages::recipientsAreChecked()
{
    int st = 0;
    // No message is completed here, so any group id will do.
    auto type = cfString(QStringLiteral("1000")), vg = cfString(QStringLiteral("G0123"));
    // One handle serves all the attempts: a refused recipient does not end the composition, and
    // the last refusals below still come from the recipient checks.
    auto handle
        = CF<CFStringRef>(activeSessionBeginEncode(m_a1.session.get(), type.get(), vg.get(), &st));
    QCOMPARE(st, 1);
    const QByteArray bobKey = m_server.userSigningKey(QStringLiteral("bob"));
    // Carol's device passed off as Bob's.
    UserPtr wrongDevice = userRecord(m_a1.session.get(), QStringLiteral("bob"), bobKey,
        m_server.handOut(QStringLiteral("carol")));
    QCOMPARE(
        activeSessionEncodeAddRecipient(m_a1.session.get(), wrongDevice.get(), handle.get()), -31);
    // Bob's device with a key that another device signed.
    QVector<DevicePublic> bobDevices = m_server.handOut(QStringLiteral("bob"));
    // The swap below needs two devices.
    QVERIFY(bobDevices.size() == 2);
    // Both keys are genuine and both belong to Bob, but each now stands beside a device that did
    // not sign it. Checking the user alone would not notice.
    std::swap(bobDevices[0].handedOutKey, bobDevices[1].handedOutKey);
    UserPtr swapped = userRecord(m_a1.session.get(), QStringLiteral("bob"), bobKey, bobDevices);
    QCOMPARE(activeSessionEncodeAddRecipient(m_a1.session.get(), swapped.get(), handle.get()), -31);
    // A device without a handed-out key.
    QVector<DevicePublic> keyless = m_server.devices(QStringLiteral("bob"));
    UserPtr noKey = userRecord(m_a1.session.get(), QStringLiteral("bob"), bobKey, keyless);
    QCOMPARE(activeSessionEncodeAddRecipient(m_a1.session.get(), noKey.get(), handle.get()), -31);
    // A user with no devices at all has a status of its own, -34, apart from the -31 for devices
    // that fail their checks.
    UserPtr none = userRecord(m_a1.session.get(), QStringLiteral("bob"), bobKey, {});
    QCOMPARE(activeSessionEncodeAddRecipient(m_a1.session.get(), none.get(), handle.get()), -34);
    // A server that swaps the user's signing key for another.
    UserPtr wrongKey = userRecord(m_a1.session.get(), QStringLiteral("bob"),
        m_server.userSigningKey(QStringLiteral("carol")), m_server.handOut(QStringLiteral("bob")));
    QCOMPARE(
        activeSessionEncodeAddRecipient(m_a1.session.get(), wrongKey.get(), handle.get()), -31);
    auto unknown = cfString(QStringLiteral("999"));
    // The user without devices would give -34 on a valid handle. Getting -30 shows that the handle
    // is looked at first.
    QCOMPARE(activeSessionEncodeAddRecipient(m_a1.session.get(), none.get(), unknown.get()), -30);
}

void tst_TovraCoreMessages::validatorMismatchFails()
{
    int st = 0;
    auto type = cfString(QStringLiteral("1000")), vg = cfString(QStringLiteral("G0123"));
    auto handle
        = CF<CFStringRef>(activeSessionBeginEncode(m_a1.session.get(), type.get(), vg.get(), &st));
    UserPtr bob = userRecord(m_a1.session.get(), QStringLiteral("bob"),
        m_server.userSigningKey(QStringLiteral("bob")), m_server.handOut(QStringLiteral("bob")));
    auto data = cfData("x");
    // Neither lifetime nor bor is set in this test, and the outbox is still produced: data and a
    // recipient are enough.
    QCOMPARE(activeSessionEncodeSetData(m_a1.session.get(), data.get(), handle.get()), 1);
    QCOMPARE(activeSessionEncodeAddRecipient(m_a1.session.get(), bob.get(), handle.get()), 1);
    auto now = cfNumber(5);
    TovraOutboxRecord *outbox
        = activeSessionEncodeGetOutbox(m_a1.session.get(), &st, now.get(), handle.get());
    QVERIFY(outbox);
    // The id given at composition has 32 characters, the same length as the one used in
    // checkResultsAndAcknowledgement.
    QCOMPARE(text(outbox->msgID).size(), 32);
    freeTovraOutbox(outbox);
    // Written with a capital although the recipient is "bob". The mismatch below is found all the
    // same, so the entry is matched to him regardless of that difference.
    auto id = cfString(QStringLiteral("Bob"));
    // Carol's key under Bob's name stands for an expectation that the server's key does not meet.
    auto expected = cfData(m_server.userSigningKey(QStringLiteral("carol")));
    TovraUserValidatorMember *member = nullptr;
    QCOMPARE(initTovraUserValidatorMember(&member, id.get(), expected.get()), 1);
    // Without callbacks the array does not manage its members, so it has to be freed with
    // freeUserValidatorMemberArray, which takes care of both.
    CFMutableArrayRef members = CFArrayCreateMutable(nullptr, 0, nullptr);
    CFArrayAppendValue(members, member);
    // Bob was accepted as a recipient above, so the -33 comes from the comparison with the
    // expected keys.
    QVERIFY(
        !activeSessionEncodeGetReceipt(m_a1.session.get(), &st, now.get(), handle.get(), members));
    QCOMPARE(st, -33);
    freeUserValidatorMemberArray(members);

    auto right = cfData(m_server.userSigningKey(QStringLiteral("bob")));
    QCOMPARE(initTovraUserValidatorMember(&member, id.get(), right.get()), 1);
    members = CFArrayCreateMutable(nullptr, 0, nullptr);
    CFArrayAppendValue(members, member);
    // The same handle works once the expected key is right, so a mismatch stops the receipt but
    // does not spoil the composition.
    TovraComposeReceipt *receipt
        = activeSessionEncodeGetReceipt(m_a1.session.get(), &st, now.get(), handle.get(), members);
    QCOMPARE(st, 1);
    freeTovraComposeReceipt(receipt);
    freeUserValidatorMemberArray(members);
    // A member without an expected key is refused when it is created.
    QCOMPARE(initTovraUserValidatorMember(&member, id.get(), nullptr), -2);
}

void tst_TovraCoreMessages::checkResultsAndAcknowledgement()
{
    int st = 0;
    // The request is sealed text; the server opens it with what it shares with this device, and
    // the test then looks at the operation inside.
    const QString check = takeText(activeSessionMessageCheckString(m_b1.session.get(), &st));
    QCOMPARE(st, 1);
    QJsonObject request;
    QVERIFY(m_server.openRequest(m_b1.account.appId, check, &request));
    QCOMPARE(request.value(QStringLiteral("op")).toString(), QStringLiteral("messageCheck"));
    // Thirty-two characters, the length that composed messages have too.
    const QString msgId(32, QLatin1Char('7'));
    const QJsonObject reply { { QStringLiteral("api"), 0 },
        { QStringLiteral("messages"),
            QJsonArray { QJsonObject { { QStringLiteral("msgid"), msgId },
                { QStringLiteral("vgroupid"), QStringLiteral("G1") },
                { QStringLiteral("type"), QStringLiteral("1000") },
                { QStringLiteral("ts"), 1700000000.0 }, { QStringLiteral("usec"), 12 },
                { QStringLiteral("sender"), QStringLiteral("alice") },
                { QStringLiteral("sender_app"), publicOf(m_a1).appIdHash } } } } };
    // Sealed for Bob's first device, which decides who can read it further down.
    auto sealed = cfData(m_server.sealReply(m_b1.account.appId, reply));
    int api = -1;
    // On success the caller owns the array and the metadata in it.
    CFArrayRef metas = tovraMessageCheckResults(m_b1.session.get(), sealed.get(), &st, &api);
    QCOMPARE(st, 1);
    QCOMPARE(api, 0);
    QCOMPARE(CFArrayGetCount(metas), CFIndex(1));
    const auto *m = static_cast<const TovraInboxMetaStorage *>(CFArrayGetValueAtIndex(metas, 0));
    QCOMPARE(text(m->msgID), msgId);
    QCOMPARE(m->usec, 12);
    // The reply names the sender as "alice", but the metadata holds the hash of that name, equal
    // to the one Alice's own session reports. The nested sender record must agree with it.
    QCOMPARE(text(m->senderUserID), takeText(tovraContextGetUserNameHash(m_a1.session.get())));
    QCOMPARE(text(m->sender->userIDHash), text(m->senderUserID));
    freeInboxMetaStorageArray(metas);
    // Another device cannot read Bob's reply.
    QVERIFY(!tovraMessageCheckResults(m_b2.session.get(), sealed.get(), &st, &api));
    QCOMPARE(st, -19);

    auto id = cfString(msgId);
    // One hour after the timestamp in the reply above.
    auto destruct = cfNumber(1700003600);
    const QString ack = takeText(
        activeSessionAckMsgOpenString(m_b1.session.get(), id.get(), destruct.get(), &st));
    QVERIFY(m_server.openRequest(m_b1.account.appId, ack, &request));
    QCOMPARE(request.value(QStringLiteral("msgid")).toString(), msgId);
    auto ackReply = cfData(m_server.sealReply(m_b1.account.appId,
        { { QStringLiteral("api"), 0 }, { QStringLiteral("cleanup"), 1234.0 } }));
    // This call takes api before status, while tovraMessageCheckResults takes status before api.
    // Both are int pointers, so the compiler would not notice a swap.
    QCOMPARE(
        takeNumber(tovraOpenMsgAckResult(m_b1.session.get(), ackReply.get(), &api, &st)), 1234LL);
    QCOMPARE(st, 1);
    const QString download
        = takeText(activeSessionDownloadMsgString(m_b1.session.get(), &st, id.get()));
    QVERIFY(m_server.openRequest(m_b1.account.appId, download, &request));
    QCOMPARE(request.value(QStringLiteral("op")).toString(), QStringLiteral("downloadMessage"));
    // The download check uses the process-wide session: Carol's, opened last.
    auto gone = cfData(m_server.sealReply(m_c1.account.appId, { { QStringLiteral("api"), 16 } }));
    QCOMPARE(tovraMsgDownloadErrorCheck(gone.get()), 16);
}

void tst_TovraCoreMessages::composeNeedsItsSteps()
{
    int st = 0;
    // A type that is not a number is refused at the start with -2; "1000" passes, and the decoded
    // payload later holds it as an integer.
    auto type = cfString(QStringLiteral("text")), vg = cfString(QStringLiteral("G1"));
    QVERIFY(!activeSessionBeginEncode(m_a1.session.get(), type.get(), vg.get(), &st));
    QCOMPARE(st, -2);
    auto good = cfString(QStringLiteral("1000"));
    auto handle
        = CF<CFStringRef>(activeSessionBeginEncode(m_a1.session.get(), good.get(), vg.get(), &st));
    auto now = cfNumber(1);
    // The handle is valid but has neither data nor recipients, so both the receipt and the outbox
    // are refused with -2.
    QVERIFY(
        !activeSessionEncodeGetReceipt(m_a1.session.get(), &st, now.get(), handle.get(), nullptr));
    QCOMPARE(st, -2);
    QVERIFY(!activeSessionEncodeGetOutbox(m_a1.session.get(), &st, now.get(), handle.get()));
    QCOMPARE(st, -2);
    // An unknown handle gives -30, which callers can tell apart from the -2 of an unfinished
    // composition.
    auto unknown = cfString(QStringLiteral("nope"));
    QVERIFY(!activeSessionEncodeGetOutbox(m_a1.session.get(), &st, now.get(), unknown.get()));
    QCOMPARE(st, -30);
}

QTEST_GUILESS_MAIN(tst_TovraCoreMessages)
#include "tst_TovraCoreMessages.moc"
