// Verification video and verify info: an account's data key is read by its other devices only,
// the video opens only with that key, and altered info or video is refused.

#include "TovraCoreTestSupport.h"
#include "support/tovracore/TovraTestServer.h"

#include <QCryptographicHash>
#include <QtTest>

using tovratest::DeviceAccount;

// The server lives through the whole run, while each case signs in on its own and lets its
// sessions end, which cleanup() checks. This matters because the default info is not bound to a
// context: encVerificationData() leaves it behind in the library, and a session still open would
// carry it into the next case. Alice's stored video, by contrast, stays on the server until
// another upload replaces it.
class tst_TovraCoreVerify : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void infoReachesTheAccountsOtherDevice();
    void otherAccountReadsTheVideoOnlyWithTheKey();
    void alteredInfoIsRefused();
    void alteredVideoOrWrongKeyFails_data();
    void alteredVideoOrWrongKeyFails();
    void uploadNeedsTheMatchingDefault();
    void endOfSessionForgetsTheDefault();
    void refusingReplies();

private:
    // Encrypts, uploads and commits a video on the active session; the encrypted bytes.
    QByteArray uploadVideo(
        TovraSessionCtx *ctx, const DeviceAccount &device, const QByteArray &video);
    QByteArray fetchVideo(TovraSessionCtx *ctx, const DeviceAccount &device, const QString &userId,
        const QByteArray &key, int *status, int *version = nullptr);

    tovratest::TovraTestServer m_server;
    DeviceAccount m_alice1, m_alice2, m_bob;
    LiveValues m_liveAtStart;
    // Contains a zero byte and a byte outside ASCII, so treating the video as text anywhere along
    // the way would change it. The literal macro takes the length from the array and keeps what
    // follows the zero.
    const QByteArray m_video = QByteArrayLiteral("\x00\x01 a short verification video \xff");
};

void tst_TovraCoreVerify::initTestCase()
{
    m_liveAtStart = liveValues();
    QVERIFY(m_server.createAccount(
        QStringLiteral("alice"), QStringLiteral("pw-a"), QStringLiteral("sid-a1"), &m_alice1));
    QVERIFY(m_server.addDevice(
        QStringLiteral("alice"), QStringLiteral("pw-a"), QStringLiteral("sid-a2"), &m_alice2));
    QVERIFY(m_server.createAccount(
        QStringLiteral("bob"), QStringLiteral("pw-b"), QStringLiteral("sid-b1"), &m_bob));
}

void tst_TovraCoreVerify::cleanupTestCase()
{
    QCOMPARE(liveValues(), m_liveAtStart);
}

void tst_TovraCoreVerify::cleanup()
{
    // Every case signs in and out by itself; nothing may stay live between cases.
    QCOMPARE(liveValues(), m_liveAtStart);
}

// The order is fixed. Encrypting makes the key and the default info, the request can be built
// solely for the video that info describes, and the commit comes last, so the session takes the
// info over after the server has accepted the upload. A failing step gives an empty array and
// skips the rest.
QByteArray tst_TovraCoreVerify::uploadVideo(
    TovraSessionCtx *ctx, const DeviceAccount &device, const QByteArray &video)
{
    auto in = cfData(video);
    CFDataRef out = nullptr;
    if (encVerificationData(in.get(), &out, nullptr) != 1)
        return QByteArray();
    const QByteArray encrypted = takeBytes(out);
    int st = 0;
    const QString text
        = takeText(activeSessionSetVerificationDataString(ctx, cfData(encrypted).get(), &st));
    if (st != 1 || text.isEmpty())
        return QByteArray();
    auto reply = cfData(m_server.handleVerification(device.appId, text, encrypted));
    st = 0;
    // Two checks are needed: the return value is the number the server sent, st tells whether the
    // reply could be read at all.
    if (activeSessionProcessIntResponse(reply.get(), &st) != 0 || st != 1)
        return QByteArray();
    // Before this step the context has no data key to give, even though the video is already
    // encrypted.
    if (tovraContextCommitVerifyInfo(activeSessionGetActiveContext(ctx, &st)) != 1)
        return QByteArray();
    return encrypted;
}

// The key goes into the opening of the reply and not into the request, so the server can hand the
// stored video to whoever asks. If no request can be built, status and version stay as the caller
// had them; if the reply is refused, the video is empty and the version -1.
QByteArray tst_TovraCoreVerify::fetchVideo(TovraSessionCtx *ctx, const DeviceAccount &device,
    const QString &userId, const QByteArray &key, int *status, int *version)
{
    int st = 0;
    const QString text
        = takeText(activeSessionGetVerificationDataString(ctx, cfString(userId).get(), &st));
    if (st != 1)
        return QByteArray();
    auto reply = cfData(m_server.handleVerification(device.appId, text));
    TovraVerificationData *record = nullptr;
    *status = 0;
    getVerificationDataResult(cfData(key).get(), reply.get(), &record, status);
    // Taken out before the record is freed below. A refused reply leaves the record null, and that
    // null is passed to the free function as well.
    const QByteArray video = record ? bytes(record->data) : QByteArray();
    if (version)
        *version = record ? record->version : -1;
    freeVerificationData(record);
    return video;
}

void tst_TovraCoreVerify::infoReachesTheAccountsOtherDevice()
{
    int st = 0;
    QByteArray key, hash, info;
    {
        SessionPtr a1(m_server.signIn(m_alice1, &st));
        QVERIFY(a1);
        QVERIFY(!tovraContextVerifyGetDataKeyFromInfo(a1.get()));
        const QByteArray encrypted = uploadVideo(a1.get(), m_alice1, m_video);
        QVERIFY(!encrypted.isEmpty());
        QVERIFY(!encrypted.contains(m_video));
        key = takeBytes(tovraContextVerifyGetDataKeyFromInfo(a1.get()));
        QCOMPARE(key.size(), 32);
        hash = takeText(tovraContextVerifyGetDataHashFromInfo(a1.get())).toLatin1();
        // The hash covers the encrypted bytes, not the plain video, so it can be checked without
        // the key.
        QCOMPARE(hash, QCryptographicHash::hash(encrypted, QCryptographicHash::Sha256).toHex());
        // What the account stores is what the server keeps; neither shows the key.
        info = takeBytes(tovraVerifyGetDefaultInfo());
        QVERIFY(!info.isEmpty());
        QCOMPARE(
            m_server.verifyInfoText(QStringLiteral("alice")), QString::fromLatin1(info.toBase64()));
        QVERIFY(!info.contains(key) && !info.contains(key.toBase64()) && !info.contains(hash));
    }

    // The other device takes the pushed text …
    {
        // The first session has ended by now, and the check below finds no key. What this device
        // knows afterwards can come from the pushed text alone.
        SessionPtr a2(m_server.signIn(m_alice2, &st));
        QVERIFY(!tovraContextVerifyGetDataKeyFromInfo(a2.get()));
        auto pushed = cfString(m_server.verifyInfoText(QStringLiteral("alice")));
        QCOMPARE(tovraContextVerifySetVInfo(a2.get(), pushed.get()), 1);
        QCOMPARE(takeBytes(tovraContextVerifyGetDataKeyFromInfo(a2.get())), key);
        QCOMPARE(takeText(tovraContextVerifyGetDataHashFromInfo(a2.get())).toLatin1(), hash);
        QVERIFY(!takeBytes(tovraVerifyGetDefaultInfo()).isEmpty());
        int version = 0;
        // The user is named "Alice" here and "alice" in the account, so the lookup ignores case.
        QCOMPARE(
            fetchVideo(a2.get(), m_alice2, QStringLiteral("Alice"), key, &st, &version), m_video);
        QCOMPARE(st, 1);
        QCOMPARE(version, 2);
    }
    // … or finds it in the account it opens with.
    DeviceAccount stored = m_alice2;
    // The account stores the raw bytes, whereas the pushed text is their base64 form.
    stored.verifyInfo = info;
    SessionPtr a2(m_server.signIn(stored, &st));
    QCOMPARE(takeBytes(tovraContextVerifyGetDataKeyFromInfo(a2.get())), key);
}

void tst_TovraCoreVerify::otherAccountReadsTheVideoOnlyWithTheKey()
{
    int st = 0;
    QByteArray key;
    {
        SessionPtr a1(m_server.signIn(m_alice1, &st));
        QVERIFY(!uploadVideo(a1.get(), m_alice1, m_video).isEmpty());
        key = takeBytes(tovraContextVerifyGetDataKeyFromInfo(a1.get()));
    }
    SessionPtr b(m_server.signIn(m_bob, &st));
    auto pushed = cfString(m_server.verifyInfoText(QStringLiteral("alice")));
    // The info is sealed for Alice's account, so Bob is refused although he holds the genuine
    // text. The checks below make sure that the refusal installs nothing: no key, no hash, no
    // default info.
    QCOMPARE(tovraContextVerifySetVInfo(b.get(), pushed.get()), -19);
    QVERIFY(!tovraContextVerifyGetDataKeyFromInfo(b.get()));
    QVERIFY(!tovraContextVerifyGetDataHashFromInfo(b.get()));
    QVERIFY(!tovraVerifyGetDefaultInfo());
    // The key a verification message carries opens the video for the peer.
    QCOMPARE(fetchVideo(b.get(), m_bob, QStringLiteral("alice"), key, &st), m_video);
    QCOMPARE(st, 1);
}

void tst_TovraCoreVerify::alteredInfoIsRefused()
{
    int st = 0;
    QByteArray key;
    {
        SessionPtr a1(m_server.signIn(m_alice1, &st));
        QVERIFY(!uploadVideo(a1.get(), m_alice1, m_video).isEmpty());
        key = takeBytes(tovraContextVerifyGetDataKeyFromInfo(a1.get()));
    }
    // Decoded first so that the flips hit the sealed bytes. Changing characters of the text could
    // fail as bad base64 instead, a case tested separately below.
    QByteArray info
        = QByteArray::fromBase64(m_server.verifyInfoText(QStringLiteral("alice")).toLatin1());
    SessionPtr a2(m_server.signIn(m_alice2, &st));
    // One bit is flipped at the start, further in and at the very end, each time in a fresh copy,
    // so every refusal is due to a single change.
    for (int at : { 0, 20, info.size() - 1 }) {
        QByteArray altered = info;
        altered[at] = char(altered.at(at) ^ 0x01);
        auto text = cfString(QString::fromLatin1(altered.toBase64()));
        QCOMPARE(tovraContextVerifySetVInfo(a2.get(), text.get()), -19);
    }
    auto notBase64 = cfString(QStringLiteral("***"));
    QCOMPARE(tovraContextVerifySetVInfo(a2.get(), notBase64.get()), -19);
    QCOMPARE(tovraContextVerifySetVInfo(a2.get(), nullptr), -19);
    QVERIFY(!tovraContextVerifyGetDataKeyFromInfo(a2.get()));

    // A refused text leaves an installed info in place.
    auto good = cfString(QString::fromLatin1(info.toBase64()));
    QCOMPARE(tovraContextVerifySetVInfo(a2.get(), good.get()), 1);
    QByteArray altered = info;
    altered[5] = char(altered.at(5) ^ 0x40);
    auto bad = cfString(QString::fromLatin1(altered.toBase64()));
    QCOMPARE(tovraContextVerifySetVInfo(a2.get(), bad.get()), -19);
    // Still the key of the good text: the refusal must neither clear nor replace what was
    // installed.
    QCOMPARE(takeBytes(tovraContextVerifyGetDataKeyFromInfo(a2.get())), key);
}

// The offsets count from the start of the encrypted video as the server stores it: byte 20 falls
// into the tag, byte 40 into the ciphertext behind it.
void tst_TovraCoreVerify::alteredVideoOrWrongKeyFails_data()
{
    QTest::addColumn<int>("flipAt"); // -1: the stored video stays as uploaded
    QTest::addColumn<bool>("wrongKey");
    QTest::addColumn<int>("status");
    QTest::newRow("altered ciphertext") << 40 << false << -19;
    QTest::newRow("altered tag") << 20 << false << -19;
    QTest::newRow("another key") << -1 << true << -19;
}

void tst_TovraCoreVerify::alteredVideoOrWrongKeyFails()
{
    QFETCH(int, flipAt);
    QFETCH(bool, wrongKey);
    QFETCH(int, status);
    int st = 0;
    SessionPtr a1(m_server.signIn(m_alice1, &st));
    QVERIFY(!uploadVideo(a1.get(), m_alice1, m_video).isEmpty());
    QByteArray key = takeBytes(tovraContextVerifyGetDataKeyFromInfo(a1.get()));
    // A single flipped bit keeps the length right, so the key is refused for its value. A key of
    // the wrong length gets -2 instead, as refusingReplies() shows.
    if (wrongKey)
        key[0] = char(key.at(0) ^ 0x01);
    // A reference into the server's storage, so the flip changes what the next fetch delivers. It
    // has to be taken after the upload, and the upload of the next row puts a sound video back.
    QByteArray &stored = m_server.storedVideo(QStringLiteral("alice"));
    if (flipAt >= 0)
        stored[flipAt] = char(stored.at(flipAt) ^ 0x01);
    QVERIFY(fetchVideo(a1.get(), m_alice1, QStringLiteral("alice"), key, &st).isEmpty());
    QCOMPARE(st, status);
}

void tst_TovraCoreVerify::uploadNeedsTheMatchingDefault()
{
    int st = 0;
    SessionPtr a1(m_server.signIn(m_alice1, &st));
    auto video = cfData(m_video);
    CFDataRef first = nullptr, second = nullptr;
    QCOMPARE(encVerificationData(video.get(), &first, nullptr), 1);
    QCOMPARE(encVerificationData(video.get(), &second, nullptr), 1);
    // Takes over the release of both results; the raw pointers are still used below and stay valid
    // as long as these owners live.
    CF<CFDataRef> ownFirst(first), ownSecond(second);
    // The same video encrypted twice gives different bytes, which is why the default info can tell
    // the two apart.
    QVERIFY(bytes(first) != bytes(second));
    // Only the last video is described by the default info.
    QVERIFY(!activeSessionSetVerificationDataString(a1.get(), first, &st));
    QCOMPARE(st, -2);
    QVERIFY(!takeText(activeSessionSetVerificationDataString(a1.get(), second, &st)).isEmpty());
    QCOMPARE(st, 1);

    // A dummy address that is never followed. It shows that a refused call sets the output to null
    // and does not just leave it alone.
    CFDataRef none = reinterpret_cast<CFDataRef>(0x1);
    QCOMPARE(encVerificationData(nullptr, &none, nullptr), -2);
    QVERIFY(!none);
    QCOMPARE(encVerificationData(video.get(), nullptr, nullptr), -2);
    QVERIFY(!activeSessionSetVerificationDataString(a1.get(), nullptr, &st));
    QCOMPARE(st, -2);
    QVERIFY(!activeSessionGetVerificationDataString(a1.get(), nullptr, &st));
    QCOMPARE(st, -2);
}

void tst_TovraCoreVerify::endOfSessionForgetsTheDefault()
{
    int st = 0;
    auto video = cfData(m_video);
    // Made before any session (provisioning does so): sealed for the session that asks.
    CFDataRef encrypted = nullptr;
    QCOMPARE(encVerificationData(video.get(), &encrypted, nullptr), 1);
    CF<CFDataRef> own(encrypted);
    // The info exists inside the library but cannot be given out yet, because there is no session
    // to seal it for.
    QVERIFY(!tovraVerifyGetDefaultInfo());
    {
        SessionPtr b(m_server.signIn(m_bob, &st));
        QVERIFY(!takeBytes(tovraVerifyGetDefaultInfo()).isEmpty());
        QCOMPARE(tovraContextCommitVerifyInfo(b.get()), 1);
        QCOMPARE(takeBytes(tovraContextVerifyGetDataKeyFromInfo(b.get())).size(), 32);
    }
    // Bob's session has ended with the block above and took the default info with it. Alice must
    // not be able to commit or upload a video made before, although its encrypted bytes are still
    // at hand.
    SessionPtr a1(m_server.signIn(m_alice1, &st));
    QVERIFY(!tovraVerifyGetDefaultInfo());
    QCOMPARE(tovraContextCommitVerifyInfo(a1.get()), -2);
    QVERIFY(!activeSessionSetVerificationDataString(a1.get(), encrypted, &st));
    QCOMPARE(st, -2);
}

void tst_TovraCoreVerify::refusingReplies()
{
    int st = 0;
    SessionPtr b(m_server.signIn(m_bob, &st));
    // Nobody uploaded a video for this user.
    QVERIFY(
        fetchVideo(b.get(), m_bob, QStringLiteral("nobody"), QByteArray(32, 'k'), &st).isEmpty());
    QCOMPARE(st, -1);
    // A properly sealed reply that says no: the server's number 13 is passed through as the return
    // value and the status is -1. A reply that cannot be opened gives the reverse picture, return
    // value -1 and status -19.
    auto refused = cfData(m_server.sealReply(m_bob.appId, { { QStringLiteral("api"), 13 } }));
    QCOMPARE(activeSessionProcessIntResponse(refused.get(), &st), 13);
    QCOMPARE(st, -1);
    auto garbage = cfData(QByteArrayLiteral("not a reply"));
    QCOMPARE(activeSessionProcessIntResponse(garbage.get(), &st), -1);
    QCOMPARE(st, -19);
    TovraVerificationData *record = nullptr;
    getVerificationDataResult(cfData(QByteArray(32, 'k')).get(), garbage.get(), &record, &st);
    QVERIFY(!record);
    QCOMPARE(st, -19);
    // The 16-byte key is what gets -2 here; a 32-byte key passed that check above and failed on
    // the reply itself.
    getVerificationDataResult(cfData(QByteArray(16, 'k')).get(), refused.get(), &record, &st);
    QVERIFY(!record);
    QCOMPARE(st, -2);
    // A reply sealed for another device does not open here.
    auto forAlice = cfData(m_server.sealReply(m_alice1.appId, { { QStringLiteral("api"), 0 } }));
    QCOMPARE(activeSessionProcessIntResponse(forAlice.get(), &st), -1);
    QCOMPARE(st, -19);
}

QTEST_GUILESS_MAIN(tst_TovraCoreVerify)
#include "tst_TovraCoreVerify.moc"
