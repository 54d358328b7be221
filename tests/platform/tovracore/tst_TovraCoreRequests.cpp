/*
 * Plays both ends of the request protocol: the device side goes through the library's C functions,
 * and the test server objects open what it seals and seal what it reads. Accounts and devices are
 * set up once, while each test gets a fresh session from init() and cleanup() checks that nothing
 * is left alive. Tests that exchange session bytes or requests with m_server run signIn() first,
 * because the key proposed in the login text counts only after an accepting receipt. The picture
 * tests talk to m_accounts instead and use the session as init() made it. The registration tests
 * need no session, only the server key list.
 */
#include "TovraCoreTestSupport.h"
#include "support/tovracore/TovraApiTestServer.h"
#include "support/tovracore/TovraTestServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

// Sign-in text and receipt, session requests and bytes, and the registration envelope, each
// opened or sealed by the server half.
class tst_TovraCoreRequests : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void signInAdoptsTheProposedKeyOnlyWhenAccepted();
    void receiptThatDoesNotOpenIsRefused_data();
    void receiptThatDoesNotOpenIsRefused();
    void sessionBytesRoundTripOneWayEach();
    void sessionRequestOpensOnlyForItsDevice();
    void profileAndSelfQueryReaders();
    void ownPictureSetAndFetchedThroughTheServerHalf();
    void pictureSetRefusals();
    void registrationEnvelopeRoundTrip();
    void registrationEnvelopeNeedsAKey();

private:
    // Signs the device in through the login text and an accepting receipt.
    bool signIn();
    QString loginText(int *status);

    // Creates the accounts, signs devices in and keeps the stored profiles. It lives as long as
    // the test object, so a picture left here would still be there for later tests.
    tovratest::TovraTestServer m_accounts;
    // Opens login texts, requests and session bytes for the devices given to addDevice(), and
    // seals the answers.
    tovratest::TovraApiTestServer m_server;
    tovratest::DeviceAccount m_device;
    tovratest::DeviceAccount m_otherDevice;
    // Replaced by init() before each test. A test may release it early, since cleanup() resetting
    // an empty pointer does nothing.
    SessionPtr m_session;
    // The liveValues() reading taken before the session exists, so the session itself has to be
    // gone again by the end of cleanup().
    LiveValues m_liveAtStart;
};

// createAccount() fills in the device record that addDevice() is then given, so the accounts have
// to come first.
void tst_TovraCoreRequests::initTestCase()
{
    // The name has a capital here while the login text and the profile lookups use "alice", so the
    // tests also rely on names matching without regard to case.
    QVERIFY(m_accounts.createAccount(
        QStringLiteral("Alice"), QStringLiteral("pw-alice"), QStringLiteral("sid-a"), &m_device));
    QVERIFY(m_accounts.createAccount(
        QStringLiteral("bob"), QStringLiteral("pw-bob"), QStringLiteral("sid-b"), &m_otherDevice));
    m_server.addDevice(m_device);
    m_server.addDevice(m_otherDevice);
}

void tst_TovraCoreRequests::init()
{
    // Read before signing in. Taken afterwards, the reading would include the session, and
    // cleanup() would see a difference once it is released.
    m_liveAtStart = liveValues();
    int status = 0;
    m_session.reset(m_accounts.signIn(m_device, &status));
    QCOMPARE(status, 1);
}

void tst_TovraCoreRequests::cleanup()
{
    // The session has to go before the comparison, or its own objects would be reported as left
    // over.
    m_session.reset();
    QCOMPARE(liveValues(), m_liveAtStart);
}

// Builds the login text for "alice" with a fixed code on the current session. The status of the
// call goes to the caller, who has to check it, because this helper does not.
QString tst_TovraCoreRequests::loginText(int *status)
{
    auto user = cfString(QStringLiteral("alice"));
    auto code = cfString(QStringLiteral("123456"));
    return takeText(activeSessionLoginString(
        m_session.get(), status, user.get(), false, 0, code.get(), nullptr, nullptr));
}

// Runs the whole exchange: make the text, let m_server open it, seal an accepting receipt and have
// the session read it. It returns false if the text cannot be made or opened, or if the receipt
// does not open or carries a code other than 0.
bool tst_TovraCoreRequests::signIn()
{
    int status = 0;
    const QString login = loginText(&status);
    QJsonObject request;
    if (status != 1 || !m_server.openLogin(m_device.appId, login, &request))
        return false;
    auto reply = cfData(m_server.sealReply(
        m_device.appId, tovratest::TovraApiTestServer::loginReceipt(0, 1700000000)));
    // Starts at -1 so that a call which leaves it unwritten cannot pass for the accepting code 0.
    int api = -1;
    TovraLoginReceipt *receipt = tovraLoginProcessResult(m_session.get(), reply.get(), &api);
    // Worked out before the receipt is freed, since it depends on the pointer.
    const bool ok = receipt && api == 0;
    freeTovraLoginReceipt(receipt);
    return ok;
}

// Runs two sign-ins on one session, first refused with 13 and then accepted with 0, and tries the
// same session encryption after each. Only the second time must the server be able to read the
// bytes.
void tst_TovraCoreRequests::signInAdoptsTheProposedKeyOnlyWhenAccepted()
{
    int status = 0;
    const QString login = loginText(&status);
    QCOMPARE(status, 1);
    // The code the user typed must not be readable in the text that is sent.
    QVERIFY(!login.contains(QLatin1String("123456")));
    QJsonObject request;
    QVERIFY(!m_server.openLogin(m_otherDevice.appId, login, &request)); // another device's key
    QVERIFY(m_server.openLogin(m_device.appId, login, &request));
    QCOMPARE(request.value(QStringLiteral("user")).toString(), QStringLiteral("alice"));
    QCOMPARE(request.value(QStringLiteral("code")).toString(), QStringLiteral("123456"));
    // The fields handed back for an opened login must not include the proposed key.
    QVERIFY(!request.contains(QStringLiteral("session_key")));

    // A refusal is read, and the proposed key is not taken.
    auto refusal = cfData(m_server.sealReply(
        m_device.appId, tovratest::TovraApiTestServer::loginReceipt(13, 1700000000)));
    int api = -1;
    TovraLoginReceipt *receipt = tovraLoginProcessResult(m_session.get(), refusal.get(), &api);
    // A refusal that opens properly still yields a receipt and differs only in its code. A reply
    // that does not open yields no receipt at all, as receiptThatDoesNotOpenIsRefused() checks.
    QVERIFY(receipt);
    QCOMPARE(api, 13);
    freeTovraLoginReceipt(receipt);
    CFDataRef out = nullptr;
    auto plain = cfData("frame");
    // Two outcomes pass: the encryption fails, or it succeeds under a key with which the server
    // does not get "frame" back. The && also keeps takeBytes() from running on an output that a
    // failed call did not fill.
    QCOMPARE(tovraContextEncServerSessionBytes(m_session.get(), plain.get(), &out) != 0
            && m_server.openBytes(m_device.appId, takeBytes(out)) == "frame",
        false);

    // The next sign-in is accepted: every receipt member arrives.
    const QString again = loginText(&status);
    // The second text comes from the same session, and the server has to open it before sealing
    // the acceptance that answers it.
    QVERIFY(m_server.openLogin(m_device.appId, again, &request));
    const QJsonObject fields { { QStringLiteral("switchboard_address"),
                                   QStringLiteral("wss://sb") },
        { QStringLiteral("network_id"), QStringLiteral("net-1") },
        { QStringLiteral("directory_server"), QStringLiteral("https://dir") },
        { QStringLiteral("sync_list"), QJsonArray { QStringLiteral("m1"), QStringLiteral("m2") } },
        { QStringLiteral("account_state"), 2 }, { QStringLiteral("network_version"), 7 } };
    auto accept = cfData(m_server.sealReply(
        m_device.appId, tovratest::TovraApiTestServer::loginReceipt(0, 1700000123, fields)));
    receipt = tovraLoginProcessResult(m_session.get(), accept.get(), &api);
    QVERIFY(receipt);
    QCOMPARE(api, 0);
    // takeNumber() uses up a reference. The extra CFRetain leaves the receipt's own reference for
    // freeTovraLoginReceipt() to release.
    QCOMPARE(takeNumber(CFNumberRef(CFRetain(receipt->serverTime))), 1700000123LL);
    QCOMPARE(text(receipt->switchboardAddress), QStringLiteral("wss://sb"));
    QCOMPARE(text(receipt->networkId), QStringLiteral("net-1"));
    QCOMPARE(text(receipt->directoryServerAddress), QStringLiteral("https://dir"));
    QCOMPARE(CFArrayGetCount(receipt->syncList), CFIndex(2));
    QCOMPARE(receipt->accountState, 2);
    QCOMPARE(receipt->networkVersion, 7);
    // The fields above hold no user settings, and the receipt still reports an empty JSON object
    // instead of a null string.
    QCOMPARE(text(receipt->userSettings), QStringLiteral("{}"));
    freeTovraLoginReceipt(receipt);
    out = nullptr;
    // The same call on the same plain bytes as after the refusal. It must now succeed and open on
    // the server, which shows that the accepted key is in use.
    QVERIFY(tovraContextEncServerSessionBytes(m_session.get(), plain.get(), &out));
    QCOMPARE(m_server.openBytes(m_device.appId, takeBytes(out)), QByteArrayLiteral("frame"));
}

void tst_TovraCoreRequests::receiptThatDoesNotOpenIsRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("flipped byte") << QStringLiteral("flip");
    QTest::newRow("bare zero") << QStringLiteral("zero");
    QTest::newRow("other device's receipt") << QStringLiteral("other");
    QTest::newRow("garbage") << QStringLiteral("garbage");
}

// Each row replaces or damages a reply that would otherwise be an acceptance. All of them must end
// the same way, with no receipt and code 9.
void tst_TovraCoreRequests::receiptThatDoesNotOpenIsRefused()
{
    QFETCH(QString, kind);
    int status = 0;
    const QString login = loginText(&status);
    QJsonObject request;
    QVERIFY(m_server.openLogin(m_device.appId, login, &request));
    QByteArray reply
        = m_server.sealReply(m_device.appId, tovratest::TovraApiTestServer::loginReceipt(0, 1));
    if (kind == QLatin1String("flip")) {
        // Flips the lowest bit of the middle byte and keeps the length, so a 200-byte reply would
        // change at index 100. Only a check over the contents can notice this.
        reply[reply.size() / 2] = char(reply.at(reply.size() / 2) ^ 0x01);
    } else if (kind == QLatin1String("zero")) {
        reply = "0"; // an unsealed "accepted" must not sign anybody in
    } else if (kind == QLatin1String("other")) {
        int otherStatus = 0;
        auto user = cfString(QStringLiteral("bob"));
        // Bob's device goes through a login of its own, so the reply sealed below is a genuine
        // acceptance, only meant for another device.
        SessionPtr other(m_accounts.signIn(m_otherDevice, &otherStatus));
        QString otherText = takeText(activeSessionLoginString(
            other.get(), &otherStatus, user.get(), false, 0, nullptr, nullptr, nullptr));
        QVERIFY(m_server.openLogin(m_otherDevice.appId, otherText, &request));
        reply = m_server.sealReply(
            m_otherDevice.appId, tovratest::TovraApiTestServer::loginReceipt(0, 1));
        other.reset();
        int again = 0;
        // The device under test gets a new session and a new login text after Bob's. The receipt
        // is thus read by a session with a login of its own pending, and is refused because of
        // whose it is.
        m_session.reset(m_accounts.signIn(m_device, &again));
        QVERIFY(m_server.openLogin(m_device.appId, loginText(&again), &request));
    } else {
        reply = QByteArray(200, 'x');
    }
    auto data = cfData(reply);
    int api = -1;
    TovraLoginReceipt *receipt = tovraLoginProcessResult(m_session.get(), data.get(), &api);
    QVERIFY(!receipt);
    // The code is written even though no receipt comes back, so a caller can tell this from the
    // server's own refusal, which gave 13 above.
    QCOMPARE(api, 9);
}

void tst_TovraCoreRequests::sessionBytesRoundTripOneWayEach()
{
    QVERIFY(signIn());
    auto plain = cfData("{\"term\":\"x\"}");
    CFDataRef out = nullptr;
    QVERIFY(tovraContextEncServerSessionBytes(m_session.get(), plain.get(), &out));
    const QByteArray up = takeBytes(out);
    QCOMPARE(m_server.openBytes(m_device.appId, up), QByteArrayLiteral("{\"term\":\"x\"}"));

    // What the client sealed for the server does not open as a frame from the server.
    auto echoed = cfData(up);
    // Cleared so that the check after the call shows a failed decryption hands out no data.
    out = nullptr;
    QVERIFY(!tovraContextDecServerSessionBytes(m_session.get(), echoed.get(), &out));
    QVERIFY(!out);

    auto down = cfData(m_server.sealBytes(m_device.appId, "frame-bytes"));
    QVERIFY(tovraContextDecServerSessionBytes(m_session.get(), down.get(), &out));
    QCOMPARE(takeBytes(out), QByteArrayLiteral("frame-bytes"));

    // Empty input is refused instead of being sealed into a frame without content.
    auto empty = cfData(QByteArray());
    QVERIFY(!tovraContextEncServerSessionBytes(m_session.get(), empty.get(), &out));
}

// A request text must open under its own device's key, fail under the other device's key, and fail
// once a single character differs.
void tst_TovraCoreRequests::sessionRequestOpensOnlyForItsDevice()
{
    QVERIFY(signIn());
    int status = 0;
    const QString query = takeText(activeSessionGetSelfQueryString(m_session.get(), &status));
    QCOMPARE(status, 1);
    QJsonObject request;
    QVERIFY(m_server.openSession(m_device.appId, query, &request));
    QCOMPARE(request.value(QStringLiteral("op")).toString(), QStringLiteral("getSelfInfo"));
    QVERIFY(!m_server.openSession(m_otherDevice.appId, query, &request));
    QString tampered = query;
    // Picks a letter that is sure to differ: an 'A' at index 10 becomes 'B', and anything else
    // becomes 'A'. Writing a fixed letter could leave the text unchanged, and the check below
    // would then fail by chance.
    tampered[10] = tampered.at(10) == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    QVERIFY(!m_server.openSession(m_device.appId, tampered, &request));
}

void tst_TovraCoreRequests::profileAndSelfQueryReaders()
{
    QVERIFY(signIn());
    int status = 0;
    // Given with a capital, the name must reach the server as "bob".
    auto user = cfString(QStringLiteral("Bob"));
    auto stamp = cfNumber(42);
    const QString profileText = takeText(
        activeSessionGetUserProfileString(m_session.get(), user.get(), stamp.get(), &status));
    QJsonObject request;
    QVERIFY(m_server.openSession(m_device.appId, profileText, &request));
    QCOMPARE(request.value(QStringLiteral("user")).toString(), QStringLiteral("bob"));
    QCOMPARE(request.value(QStringLiteral("modified")).toInt(), 42);

    // The image travels as base64 inside the JSON: "AAEC" decodes to the bytes 00 01 02, which the
    // dictionary must hand over as raw data.
    const QJsonObject profile { { QStringLiteral("first_name"), QStringLiteral("Bob") },
        { QStringLiteral("modified"), 77 },
        { QStringLiteral("profile_image"), QStringLiteral("AAEC") } };
    auto reply = cfData(m_server.sealReply(
        m_device.appId, { { QStringLiteral("api"), 0 }, { QStringLiteral("profile"), profile } }));
    int api = -1;
    CF<CFDictionaryRef> map(activeSessionProcessGetUserProfileResponse(
        m_session.get(), reply.get(), nullptr, &status, &api));
    QVERIFY(map);
    QCOMPARE(status, 1);
    QCOMPARE(api, 0);
    // The three entries are the three profile fields. The "api" code beside them in the reply
    // comes back through its own argument and is not counted.
    QCOMPARE(CFDictionaryGetCount(map.get()), CFIndex(3));
    auto key = cfString(QStringLiteral("modified"));
    // The JSON number 77 arrives as a string. The dictionary keeps ownership of its values, so
    // they are read with text() and bytes() while the map is alive, and not taken over.
    QCOMPARE(text(CFStringRef(CFDictionaryGetValue(map.get(), key.get()))), QStringLiteral("77"));
    auto imageKey = cfString(QStringLiteral("profile_image"));
    QCOMPARE(bytes(CFDataRef(CFDictionaryGetValue(map.get(), imageKey.get()))),
        QByteArray::fromHex("000102"));

    // The second device has no "suspended" field, and the identities stand beside the devices in
    // the reply, not inside them.
    const QJsonArray devices { QJsonObject { { QStringLiteral("app_id"), QStringLiteral("a1") },
                                   { QStringLiteral("suspended"), 1 } },
        QJsonObject { { QStringLiteral("app_id"), QStringLiteral("a2") } } };
    const QJsonArray identities { QJsonObject {
        { QStringLiteral("value"), QStringLiteral("+155501") }, { QStringLiteral("type"), 2 } } };
    auto selfReply = cfData(m_server.sealReply(m_device.appId,
        { { QStringLiteral("api"), 0 }, { QStringLiteral("devices"), devices },
            { QStringLiteral("identities"), identities } }));
    CFArrayRef list = tovraSelfQueryResult(selfReply.get(), &api, &status);
    QVERIFY(list);
    QCOMPARE(CFArrayGetCount(list), CFIndex(2));
    // The entries are plain structs that belong to the list. Both pointers end with
    // freeTovraUserSelfArray().
    auto *first = static_cast<const TovraUserSelfDevice *>(CFArrayGetValueAtIndex(list, 0));
    auto *second = static_cast<const TovraUserSelfDevice *>(CFArrayGetValueAtIndex(list, 1));
    QCOMPARE(text(first->appId), QStringLiteral("a1"));
    QCOMPARE(first->suspended, 1);
    // The identities of the whole reply are attached to the first device only, and the second gets
    // an empty array instead of a null one, so its count can still be taken.
    QCOMPARE(CFArrayGetCount(first->identities), CFIndex(1));
    QCOMPARE(CFArrayGetCount(second->identities), CFIndex(0));
    freeTovraUserSelfArray(list);

    auto garbage = cfData(QByteArray(64, 'g'));
    QVERIFY(!tovraSelfQueryResult(garbage.get(), &api, &status));
    QCOMPARE(status, int(TOVRA_STATUS_DECRYPT));
}

// The picture goes up as session bytes bound by the text, comes back to another reader as bytes,
// and a text without a picture removes it.
void tst_TovraCoreRequests::ownPictureSetAndFetchedThroughTheServerHalf()
{
    // The byte 0xff cannot occur in UTF-8, so a step that handled the picture as text would spoil
    // it and fail the comparisons below.
    const QByteArray jpeg = QByteArrayLiteral("\xff\xd8\xff\xe0 picture of alice");
    CFDataRef sealedPicture = nullptr;
    auto plain = cfData(jpeg);
    QVERIFY(tovraContextEncServerSessionBytes(m_session.get(), plain.get(), &sealedPicture));
    // Takes over the reference returned by the encryption, so it is released even if a check
    // returns early.
    CF<CFDataRef> picture(sealedPicture);
    int status = 0;
    const QString setText
        = takeText(activeSessionSetUserProfileString(m_session.get(), picture.get(), &status));
    QCOMPARE(status, 1);
    // The last argument is the time of the change. The 500 given here is the stamp Bob reads back
    // below.
    auto reply
        = cfData(m_accounts.handleProfile(m_device.appId, setText, bytes(picture.get()), 500));
    QVERIFY(reply);
    // Cleared because the earlier call already left a 1, which would otherwise satisfy the next
    // check.
    status = 0;
    QVERIFY(activeSessionProcessSetUserProfileResponse(m_session.get(), reply.get(), &status));
    QCOMPARE(status, 1);
    QCOMPARE(m_accounts.profile(QStringLiteral("alice")).picture, jpeg);

    // Bob reads it, and is told nothing changed once he holds that stamp.
    int bobStatus = 0;
    SessionPtr bob(m_accounts.signIn(m_otherDevice, &bobStatus));
    QCOMPARE(bobStatus, 1);
    // Asks for a profile as Bob, passing the stamp he already holds, and has his session read the
    // answer. The result is empty unless the reader reports status 1, while the server's code goes
    // out through api either way.
    auto fetch = [&](const QString &user, long long stamp, int *api) {
        int st = 0;
        const QString getText = takeText(activeSessionGetUserProfileString(
            bob.get(), cfString(user).get(), cfNumber(stamp).get(), &st));
        auto answer = cfData(m_accounts.handleProfile(m_otherDevice.appId, getText, {}, 600));
        CF<CFDictionaryRef> map(
            activeSessionProcessGetUserProfileResponse(bob.get(), answer.get(), nullptr, &st, api));
        return st == 1 ? std::move(map) : CF<CFDictionaryRef>();
    };
    int api = -1;
    auto map = fetch(QStringLiteral("Alice"), 0, &api);
    QCOMPARE(api, 0);
    QVERIFY(map);
    auto imageKey = cfString(QStringLiteral("profile_image"));
    auto stampKey = cfString(QStringLiteral("modified"));
    QCOMPARE(bytes(CFDataRef(CFDictionaryGetValue(map.get(), imageKey.get()))), jpeg);
    QCOMPARE(
        text(CFStringRef(CFDictionaryGetValue(map.get(), stampKey.get()))), QStringLiteral("500"));
    // Bob holds 500 and the stored stamp is 500, so the server answers 20 and sends no picture.
    map = fetch(QStringLiteral("alice"), 500, &api);
    QCOMPARE(api, 20);
    QVERIFY(!CFDictionaryGetValue(map.get(), imageKey.get()));
    // An unknown name gets a code of its own, 2, so it is not mistaken for a user without a
    // picture.
    fetch(QStringLiteral("nobody-here"), 0, &api);
    QCOMPARE(api, 2);

    // No picture: the server removes it.
    const QString resetText
        = takeText(activeSessionSetUserProfileString(m_session.get(), nullptr, &status));
    QCOMPARE(status, 1);
    reply = cfData(m_accounts.handleProfile(m_device.appId, resetText, {}, 700));
    QVERIFY(activeSessionProcessSetUserProfileResponse(m_session.get(), reply.get(), &status));
    QVERIFY(m_accounts.profile(QStringLiteral("alice")).picture.isEmpty());
    // Bob still holds 500, but the removal was made at 700. The answer is therefore 0, something
    // changed, and not 20, and it comes without a picture.
    map = fetch(QStringLiteral("alice"), 500, &api);
    QCOMPARE(api, 0);
    QVERIFY(!CFDictionaryGetValue(map.get(), imageKey.get()));
}

void tst_TovraCoreRequests::pictureSetRefusals()
{
    CFDataRef sealedPicture = nullptr;
    auto plain = cfData(QByteArrayLiteral("picture"));
    QVERIFY(tovraContextEncServerSessionBytes(m_session.get(), plain.get(), &sealedPicture));
    CF<CFDataRef> picture(sealedPicture);
    int status = 0;
    const QString setText
        = takeText(activeSessionSetUserProfileString(m_session.get(), picture.get(), &status));

    // The text names its picture: another blob beside it is refused by the server.
    auto other = cfData(bytes(picture.get()) + "x");
    QVERIFY(m_accounts.handleProfile(m_device.appId, setText, bytes(other.get()), 1).isEmpty());

    // A reply that refuses is a failure, one that does not open another.
    auto refusing = cfData(m_accounts.sealReply(m_device.appId, { { QStringLiteral("api"), 13 } }));
    status = 0;
    QVERIFY(!activeSessionProcessSetUserProfileResponse(m_session.get(), refusing.get(), &status));
    // A reply that opens but refuses gives -1, and one that cannot be opened gives the decrypt
    // status, so callers can tell the two apart.
    QCOMPARE(status, -1);
    auto foreign = cfData(QByteArrayLiteral("0"));
    QVERIFY(!activeSessionProcessSetUserProfileResponse(m_session.get(), foreign.get(), &status));
    QCOMPARE(status, int(TOVRA_STATUS_DECRYPT));

    // Without a session there is no text.
    m_session.reset();
    status = 0;
    QVERIFY(!activeSessionSetUserProfileString(nullptr, picture.get(), &status));
    QVERIFY(tovraIsError(status));
}

// Follows one registration through both halves: the client seals it to the server's public key,
// the server opens it and finds a reply key inside, and the answer sealed with that key opens with
// the key kept in the record.
void tst_TovraCoreRequests::registrationEnvelopeRoundTrip()
{
    const QByteArray pem = m_server.registrationPublicKeyPem();
    QVERIFY(pem.startsWith("-----BEGIN PUBLIC KEY-----"));
    auto pemText = cfString(QString::fromLatin1(pem));
    // The standard callbacks make the array retain the strings added to it.
    CF<CFMutableArrayRef> keys(CFArrayCreateMutable(nullptr, 1, &kCFTypeArrayCallBacks));
    CFArrayAppendValue(keys.get(), pemText.get());
    tovraCryptoSetServerKeys(keys.get());

    auto json = cfString(QStringLiteral("{\"username\":\"carol\",\"password\":\"hunter2\"}"));
    TovraRegistrationJson *record = tovraEncryptServerRegistration(json.get());
    QVERIFY(record);
    // Both texts of the record are checked, since the password must not be readable in either.
    QVERIFY(!text(record->json).contains(QLatin1String("hunter2")));
    QVERIFY(!text(record->jsonSecure).contains(QLatin1String("hunter2")));
    QJsonObject request;
    QByteArray replyKey;
    QString jsonId;
    QVERIFY(m_server.openRegistration(text(record->jsonSecure), &request, &replyKey, &jsonId));
    // The id the server finds in the envelope has to be the one the client kept beside it.
    QCOMPARE(jsonId, text(record->jsonId));
    QCOMPARE(request.value(QStringLiteral("password")).toString(), QStringLiteral("hunter2"));

    auto reply = cfData(tovratest::TovraApiTestServer::sealRegistrationReply(replyKey,
        { { QStringLiteral("api"), 0 }, { QStringLiteral("salt"), QStringLiteral("s") } }));
    const QString opened = takeText(tovraDecryptServerRegistration(reply.get(), record->key));
    QCOMPARE(
        QJsonDocument::fromJson(opened.toUtf8()).object().value(QStringLiteral("salt")).toString(),
        QStringLiteral("s"));
    // Proper base64 of 32 bytes with the wrong value, so the refusal does not come from unreadable
    // key text.
    auto wrongKey = cfString(QString::fromLatin1(QByteArray(32, 'k').toBase64()));
    QVERIFY(!tovraDecryptServerRegistration(reply.get(), wrongKey.get()));
    // The record owns the key used for the reply, so it is destroyed only after the last
    // decryption.
    tovraDestroyRegistrationJson(record);
    // The key list belongs to no session and would outlive this test, so it is cleared by hand.
    tovraCryptoSetServerKeys(nullptr);
}

void tst_TovraCoreRequests::registrationEnvelopeNeedsAKey()
{
    // Cleared here as well, so the result does not depend on which test ran before.
    tovraCryptoSetServerKeys(nullptr);
    auto json = cfString(QStringLiteral("{\"a\":1}"));
    QVERIFY(!tovraEncryptServerRegistration(json.get()));
    m_server.registrationPublicKeyPem();
    QString unused;
    QJsonObject request;
    QByteArray key;
    // "AAAA" is valid base64 but decodes to just three bytes, which cannot hold a sealed request.
    QVERIFY(!m_server.openRegistration(QStringLiteral("AAAA"), &request, &key, &unused));
}

// Supplies a main() that runs without a GUI. The moc file is included below because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_TovraCoreRequests)
#include "tst_TovraCoreRequests.moc"
