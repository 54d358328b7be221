// Provisioning steps of company accounts against the server half, and the stored form of a node
// key: what the sealed step carries, what its reply gives back, the refusals, and every value and
// record freed once.

#include "TovraCoreTestSupport.h"
#include "platform/tovracore/TovraCoreInternal.h"
#include "support/tovracore/TovraApiTestServer.h"
#include "support/tovracore/TovraProvisioningTestServer.h"
#include "support/tovracore/TovraTestServer.h"

#include <QJsonObject>
#include <QtTest>

namespace {

// The deleter gives a record back through tovraDestroyRegistrationJson, so a QVERIFY that leaves a
// test early still frees it and the live count taken in cleanup() holds.
struct JsonCloser
{
    void operator()(TovraRegistrationJson *j) const { tovraDestroyRegistrationJson(j); }
};
using Json = std::unique_ptr<TovraRegistrationJson, JsonCloser>;

// A step's values as the program hands them over: texts, 32-bit and 64-bit numbers.
class Values
{
public:
    // The CFType callbacks make the dictionary retain its keys and values. The setters below rely
    // on that: the strings and numbers they create are temporaries, released as soon as the setter
    // returns.
    Values()
        : m_dict(CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
            &kCFTypeDictionaryValueCallBacks))
    { }
    // Each setter returns the object itself, so a step can be written as one chained expression.
    Values &text(const QString &key, const QString &value)
    {
        return set(key, cfString(value).get());
    }
    // Stored as a C int, unlike the 64-bit number below, so that the sealing code meets both
    // widths: seats go as 32 bits, transaction ids as 64.
    Values &int32(const QString &key, int value)
    {
        CF<CFNumberRef> n(CFNumberCreate(nullptr, kCFNumberIntType, &value));
        return set(key, n.get());
    }
    Values &int64(const QString &key, long long value) { return set(key, cfNumber(value).get()); }
    // Adds a kind of value that the sealed step leaves out; the tests use it to see that such a
    // value is dropped.
    Values &bytes(const QString &key, const QByteArray &value)
    {
        return set(key, cfData(value).get());
    }
    // Borrowed: the pointer is good while this object lives. A temporary Values inside a call
    // expression lasts until that call has returned, which is long enough for the step to be
    // built.
    CFDictionaryRef get() const { return m_dict.get(); }

private:
    // Setting a key again replaces its value, so the last call wins.
    Values &set(const QString &key, CFTypeRef value)
    {
        CFDictionarySetValue(m_dict.get(), cfString(key).get(), value);
        return *this;
    }
    CF<CFMutableDictionaryRef> m_dict;
};

// Follows the Core Foundation get rule: the result belongs to the dictionary and must not be
// released. A null dictionary reads like a missing key, so the answer of a failed step can be
// asked without a check first.
CFTypeRef valueOf(CFDictionaryRef dict, const QString &key)
{
    return dict ? CFDictionaryGetValue(dict, cfString(key).get()) : nullptr;
}

// Gives -1 for a missing key, a value that is not a CFNumber, or one that does not convert
// exactly. The tests use -1 to say that a field is absent, so a field holding a real -1 could not
// be told apart.
long long numberAt(CFDictionaryRef dict, const QString &key)
{
    const auto number = static_cast<CFNumberRef>(valueOf(dict, key));
    long long out = -1;
    // The cast above checks nothing, hence the type test before the number is read. The order
    // matters: CFGetTypeID must not be reached with null.
    if (!number || CFGetTypeID(number) != CFNumberGetTypeID()
        || !CFNumberGetValue(number, kCFNumberLongLongType, &out))
        return -1;
    return out;
}

} // namespace

// Both server halves live as long as the test object, so accounts, reserved names and networks
// stay from one test to the next. A new test should bring its own address, or it may meet what an
// earlier one left.
class tst_TovraCoreProvisioning : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void companyAccountStepsThroughTheServerHalf();
    void verificationDataIsBoundToItsStep();
    void stepRefusalsReadAsServerCodes_data();
    void stepRefusalsReadAsServerCodes();
    void stepTextsThatAreNotBuilt();
    void replyReader();
    void storedNodeKeyKeepsTheRegisteredChain();
    void storedNodeKeyNeedsBothParts();

private:
    // Seals the step, lets the server half answer it and reads the answer with the record's key.
    CF<CFDictionaryRef> step(const Values &values, const QByteArray &blob, int *api, int *status,
        QJsonObject *opened = nullptr);

    tovratest::TovraApiTestServer m_api;
    tovratest::TovraProvisioningTestServer m_server;
    // Taken in init() and compared in cleanup(), so each test and each data row is balanced on its
    // own.
    LiveValues m_liveAtStart;
};

// Gives the library the public half of the key with which m_api opens registration texts. No step
// can be sealed before this has run; stepTextsThatAreNotBuilt() also calls it directly to put the
// key back.
void tst_TovraCoreProvisioning::initTestCase()
{
    auto pem = cfString(QString::fromLatin1(m_api.registrationPublicKeyPem()));
    QVERIFY(pem);
    CF<CFMutableArrayRef> keys(CFArrayCreateMutable(nullptr, 1, &kCFTypeArrayCallBacks));
    CFArrayAppendValue(keys.get(), pem.get());
    tovraCryptoSetServerKeys(keys.get());
}

void tst_TovraCoreProvisioning::init()
{
    m_liveAtStart = liveValues();
}

// Runs after the test's locals are gone, so a difference here means that a value was kept too long
// or released too often.
void tst_TovraCoreProvisioning::cleanup()
{
    QCOMPARE(liveValues(), m_liveAtStart);
}

// One full round trip. Without a built text, or when the server half cannot open it, the result is
// empty and *api and *status keep what the caller put there; that is why callers start api at -1
// and status at 0.
CF<CFDictionaryRef> tst_TovraCoreProvisioning::step(
    const Values &values, const QByteArray &blob, int *api, int *status, QJsonObject *opened)
{
    // A null record means that the step was refused before sealing, so there is nothing to send.
    Json record(tovraProvisionUserString(values.get(), cfData(blob).get()));
    if (!record)
        return CF<CFDictionaryRef>();
    QJsonObject request;
    QByteArray replyKey;
    QString jsonId;
    // Opening the sealed text yields the key for the reply as well as the request. The id inside
    // must equal the record's own, which ties the sealed text to this record.
    if (!m_api.openRegistration(text(record->jsonSecure), &request, &replyKey, &jsonId)
        || jsonId != text(record->jsonId))
        return CF<CFDictionaryRef>();
    // Copied before the server half answers, so that a test sees the request exactly as it
    // arrived.
    if (opened)
        *opened = request;
    // The blob is handed over beside the request and not inside it; the sealed text carries a
    // blob_hash for it instead.
    auto reply = cfData(tovratest::TovraApiTestServer::sealRegistrationReply(
        replyKey, m_server.provisionStep(request, blob)));
    // record->key belongs to the record, which lives until this return is done. The dictionary has
    // its own owner and outlives the record.
    return CF<CFDictionaryRef>(
        tovraProvisionUserProcessResult(reply.get(), nullptr, record->key, status, api));
}

// The three steps of a new company network: the address, the code mailed to it, the network's
// name; the transaction the server issues goes back as a 64-bit number.
void tst_TovraCoreProvisioning::companyAccountStepsThroughTheServerHalf()
{
    const QString email = QStringLiteral("Ada@Corp.example");
    int api = -1, status = 0;
    QJsonObject opened;
    auto first = step(Values().text(QStringLiteral("email"), email), {}, &api, &status, &opened);
    // status tells whether the reply could be read, api what the server decided. A refusal also
    // reads with status 1, so neither value is enough alone.
    QCOMPARE(status, 1);
    QCOMPARE(api, 0);
    // The whole object is compared, so an extra key sent along would fail here as well as a
    // missing one.
    QCOMPARE(opened.value(QStringLiteral("provision")).toObject(),
        (QJsonObject { { QStringLiteral("email"), email } }));
    QVERIFY(!opened.contains(QStringLiteral("blob_hash")));
    QCOMPARE(numberAt(first.get(), QStringLiteral("next_step")), 2LL);
    const long long transaction = numberAt(first.get(), QStringLiteral("transaction_id"));
    // An id above 4294967296 does not fit in 32 bits. If reading the reply or sending the id back
    // cut it down, the second step would no longer name this transaction.
    QVERIFY(transaction > (1LL << 32));
    QCOMPARE(m_server.transactionUser(transaction), QStringLiteral("ada@corp.example"));

    const QString code = m_server.sentCode(email);
    QVERIFY(!code.isEmpty());
    // The address is not sent again: the transaction id alone ties this step to the first.
    auto second = step(Values()
                           .int64(QStringLiteral("transaction_id"), transaction)
                           .text(QStringLiteral("code"), code),
        {}, &api, &status);
    QCOMPARE(api, 0);
    QCOMPARE(numberAt(second.get(), QStringLiteral("next_step")), 3LL);

    auto third = step(Values()
                          .int64(QStringLiteral("transaction_id"), transaction)
                          .text(QStringLiteral("network_name"), QStringLiteral("Ada's Corp"))
                          .int32(QStringLiteral("seats"), 25),
        {}, &api, &status, &opened);
    QCOMPARE(api, 0);
    QCOMPARE(status, 1);
    // QJsonValue compares type as well as value, so seats must have travelled as the number 25 and
    // not as the text "25".
    QCOMPARE(opened.value(QStringLiteral("provision")).toObject().value(QStringLiteral("seats")),
        QJsonValue(25));
    const auto networkId
        = static_cast<CFStringRef>(valueOf(third.get(), QStringLiteral("network_id")));
    // The server chooses the id, so its presence is all that can be checked. The pointer is
    // borrowed from third.
    QVERIFY(networkId);
    QCOMPARE(m_server.networks(), QStringList { QStringLiteral("Ada's Corp") });
    // The last step names no further one, and numberAt() turns the missing field into -1.
    QCOMPARE(numberAt(third.get(), QStringLiteral("next_step")), -1LL);
}

// First the same blob goes to both sides and is taken; then the request is sealed over one blob
// and delivered with another.
void tst_TovraCoreProvisioning::verificationDataIsBoundToItsStep()
{
    // Any bytes do: they are compared whole and not decoded.
    const QByteArray video = QByteArrayLiteral("encoded verification data");
    int api = -1, status = 0;
    QJsonObject opened;
    auto answer = step(Values().text(QStringLiteral("email"), QStringLiteral("bo@corp.example")),
        video, &api, &status, &opened);
    QCOMPARE(api, 0);
    QVERIFY(opened.contains(QStringLiteral("blob_hash")));
    QCOMPARE(m_server.lastVerificationBlob(), video);

    // Another blob beside the same text is refused by the server.
    Json record(tovraProvisionUserString(
        Values().text(QStringLiteral("email"), QStringLiteral("cy@corp.example")).get(),
        cfData(video).get()));
    QVERIFY(record);
    QJsonObject request;
    QByteArray replyKey;
    QVERIFY(m_api.openRegistration(text(record->jsonSecure), &request, &replyKey));
    // step() hands the same blob to both sides, so the mismatch has to be put together by hand.
    // The added "!" makes the delivered bytes differ from those the request was sealed over.
    auto reply = cfData(tovratest::TovraApiTestServer::sealRegistrationReply(
        replyKey, m_server.provisionStep(request, video + "!")));
    CF<CFDictionaryRef> refused(
        tovraProvisionUserProcessResult(reply.get(), nullptr, record->key, &status, &api));
    // The refusal arrives in a properly sealed reply, hence status 1 with the verdict in api.
    QCOMPARE(status, 1);
    QCOMPARE(api, int(tovratest::TovraProvisioningTestServer::InvalidResult));
    // No code was mailed, so the refused step did not move the account forward.
    QCOMPARE(m_server.sentCode(QStringLiteral("cy@corp.example")), QString());
}

// api is the server's code for that address, for instance 9 for "nobody". The status is expected
// to be 1 in every row, because a refusal is still a reply that was read.
void tst_TovraCoreProvisioning::stepRefusalsReadAsServerCodes_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<int>("api");
    QTest::newRow("free mail domain") << QStringLiteral("someone@gmail.com") << 29;
    QTest::newRow("address taken") << QStringLiteral("taken@corp.example") << 6;
    QTest::newRow("not an address") << QStringLiteral("nobody") << 9;
}

void tst_TovraCoreProvisioning::stepRefusalsReadAsServerCodes()
{
    QFETCH(QString, email);
    QFETCH(int, api);
    // Done in every row, though just one row asks for this address; reserving it does not disturb
    // the others.
    m_server.reserveName(QStringLiteral("taken@corp.example"));
    int code = -1, status = 0;
    auto answer = step(Values().text(QStringLiteral("email"), email), {}, &code, &status);
    QCOMPARE(status, 1);
    QCOMPARE(code, api);
    // A refusal names no next step, so the program has nowhere to go on from.
    QCOMPARE(numberAt(answer.get(), QStringLiteral("next_step")), -1LL);

    // A wrong mailed code is the server's code 30, not a read failure.
    auto first = step(Values().text(QStringLiteral("email"), QStringLiteral("di@corp.example")), {},
        &code, &status);
    const long long transaction = numberAt(first.get(), QStringLiteral("transaction_id"));
    // The returned dictionary is released at the end of the statement; the two codes are all that
    // matters here.
    step(Values()
             .int64(QStringLiteral("transaction_id"), transaction)
             .text(QStringLiteral("code"), QStringLiteral("000000x")),
        {}, &code, &status);
    QCOMPARE(status, 1);
    QCOMPARE(code, 30);
}

// tovraProvisionUserString() has no status argument: a null record is its whole report of a
// refusal.
void tst_TovraCoreProvisioning::stepTextsThatAreNotBuilt()
{
    // No values, or only values of kinds that are not sent.
    QVERIFY(!tovraProvisionUserString(Values().get(), nullptr));
    QVERIFY(!tovraProvisionUserString(nullptr, nullptr));
    QVERIFY(
        !tovraProvisionUserString(Values().bytes(QStringLiteral("ratio"), "1/2").get(), nullptr));

    // Mixed kinds: only texts and integers travel, and the logged form names no value.
    Json record(
        tovraProvisionUserString(Values()
                                     .text(QStringLiteral("email"), QStringLiteral("e@x.org"))
                                     .bytes(QStringLiteral("ratio"), "1/2")
                                     .get(),
            nullptr));
    QVERIFY(record);
    // json is the form for the log and jsonSecure the sealed one. Neither the address nor the name
    // of the dropped field may show in the log.
    QVERIFY(!text(record->json).contains(QLatin1String("e@x.org")));
    QVERIFY(!text(record->json).contains(QLatin1String("ratio")));
    QJsonObject request;
    QByteArray replyKey;
    QVERIFY(m_api.openRegistration(text(record->jsonSecure), &request, &replyKey));
    // Opening the sealed text shows what really travels. An unsuited value is left out and the
    // rest is still sent, whereas a step with nothing else in it is not built at all.
    QCOMPARE(request.value(QStringLiteral("provision")).toObject().keys(),
        QStringList { QStringLiteral("email") });

    // Without the server's registration key nothing can be sealed.
    tovraCryptoSetServerKeys(nullptr);
    QVERIFY(!tovraProvisionUserString(
        Values().text(QStringLiteral("email"), QStringLiteral("e@x.org")).get(), nullptr));
    // The key is set outside this object and would stay cleared for the tests that follow, which
    // seal steps too.
    initTestCase();
}

// Replies are sealed by hand here instead of coming from m_server, so that their fields and
// defects can be chosen. One record's key reads them all, so reading a reply does not use the key
// up.
void tst_TovraCoreProvisioning::replyReader()
{
    Json record(tovraProvisionUserString(
        Values().text(QStringLiteral("email"), QStringLiteral("e@x.org")).get(), nullptr));
    QVERIFY(record);
    QJsonObject request;
    QByteArray replyKey;
    QVERIFY(m_api.openRegistration(text(record->jsonSecure), &request, &replyKey));
    int status = 0, api = -1;

    // Fields of every kind the reply may carry: text, number, true, and bytes as {"data": ...}.
    const QJsonObject answer { { QStringLiteral("api"), 0 },
        { QStringLiteral("fields"),
            QJsonObject { { QStringLiteral("name"), QStringLiteral("Corp") },
                { QStringLiteral("count"), 9007199254740991.0 }, { QStringLiteral("flag"), true },
                { QStringLiteral("picture"),
                    QJsonObject { { QStringLiteral("data"), QStringLiteral("AAEC") } } } } } };
    auto reply = cfData(tovratest::TovraApiTestServer::sealRegistrationReply(replyKey, answer));
    CF<CFDictionaryRef> fields(
        tovraProvisionUserProcessResult(reply.get(), nullptr, record->key, &status, &api));
    QCOMPARE(status, 1);
    QCOMPARE(api, 0);
    // Four fields and no more: the api code comes back through its own argument and is not among
    // them.
    QCOMPARE(CFDictionaryGetCount(fields.get()), CFIndex(4));
    QCOMPARE(text(static_cast<CFStringRef>(valueOf(fields.get(), QStringLiteral("name")))),
        QStringLiteral("Corp"));
    // 9007199254740991 is 2^53 - 1, up to which a double holds every integer exactly. Getting the
    // same value back shows that the reader neither rounds it nor cuts it to 32 bits.
    QCOMPARE(numberAt(fields.get(), QStringLiteral("count")), 9007199254740991LL);
    // numberAt() accepts nothing but a CFNumber, so true must arrive as the number 1 and not as a
    // CFBoolean.
    QCOMPARE(numberAt(fields.get(), QStringLiteral("flag")), 1LL);
    // The nested object is flattened into plain data: its Base64 text AAEC becomes the bytes 00 01
    // 02.
    QCOMPARE(bytes(static_cast<CFDataRef>(valueOf(fields.get(), QStringLiteral("picture")))),
        QByteArray::fromHex("000102"));

    // A bare code refuses before anything was sealed: read, no fields.
    auto bare = cfData(QByteArrayLiteral("29"));
    QVERIFY(!tovraProvisionUserProcessResult(bare.get(), nullptr, record->key, &status, &api));
    QCOMPARE(status, 1);
    QCOMPARE(api, 29);

    // Under another key, or garbage: not read.
    auto otherKey = cfData(tovratest::TovraApiTestServer::sealRegistrationReply(
        QByteArray(32, 'k'), { { QStringLiteral("api"), 0 } }));
    auto garbage = cfData(QByteArray(96, 'g'));
    // The list holds borrowed pointers; otherKey and garbage own the data and outlive the loop.
    for (const auto &unreadable : { otherKey.get(), garbage.get() }) {
        // Reset in each pass, or the second could succeed on the status left by the first.
        status = 0;
        QVERIFY(!tovraProvisionUserProcessResult(unreadable, nullptr, record->key, &status, &api));
        QCOMPARE(status, int(TOVRA_STATUS_DECRYPT));
    }
}

// The sign-in road stores a node key with the signature it was registered with; a session opened
// from that form shows peers the chain the server holds, instead of a node signed anew.
void tst_TovraCoreProvisioning::storedNodeKeyKeepsTheRegisteredChain()
{
    // A separate server half, since this test needs an account with a device that can sign in, not
    // a provisioning step.
    tovratest::TovraTestServer accounts;
    tovratest::DeviceAccount alice;
    QVERIFY(accounts.createAccount(
        QStringLiteral("alice"), QStringLiteral("pw-alice"), QStringLiteral("sid-a"), &alice));
    // The server's copy is the reference: both the stored member and the opened session are
    // compared with it.
    const QByteArray registered = accounts.devices(QStringLiteral("alice")).front().nodeSignature;

    // The account's local storage key, to re-seal the stored member as the sign-in road does.
    tvc::Buffer blob = tvc::toBuffer(alice.keyBlob), pw = tvc::toBuffer(alice.password.toUtf8());
    // The way to the key goes in stages: password and key blob open the storage keys, the local
    // storage key among them is serialised, and those bytes decipher the account's ePrivateKey.
    tovra_storage_keys *keys
        = tovra_crypto_ctx_open_sealed_storage_keys(&tvc::engine(), blob.get(), pw.get());
    QVERIFY(keys);
    // Serialised before the keys are destroyed in the next step, because local_storage belongs to
    // them.
    tvc::Buffer localBytes(tovra_cipher_key_serialise(keys->local_storage));
    tovra_storage_keys_destroy(&keys);
    const QByteArray local = tvc::toBytes(localBytes.get());
    QByteArray der, signature;
    QVERIFY(
        tvc::readNodeKeyMember(tvc::decipherWithKey(alice.ePrivateKey, local), &der, &signature));
    QCOMPARE(signature, registered);

    const QByteArray stored
        = takeBytes(tovraNodeKeyStoredForm(cfData(der).get(), cfData(signature).get()));
    QVERIFY(stored.contains(der));
    // The signature stands last and uncut, so the form keeps the registered bytes as they are.
    QVERIFY(stored.endsWith(signature));
    // A copy in which nothing but ePrivateKey changes, so whatever the session shows differently
    // comes from the stored form.
    tovratest::DeviceAccount restored = alice;
    restored.ePrivateKey = tvc::cipherWithKey(stored, local);
    int status = 0;
    SessionPtr session(accounts.signIn(restored, &status));
    QCOMPARE(status, 1);
    UserPtr self(activeSessionGetSelfUser(session.get(), &status));
    // The tests run left to right, so a missing user or device list fails the check before the
    // access to entry 0 below.
    QVERIFY(self && self->devices && CFArrayGetCount(self->devices) == 1);
    const auto *app
        = static_cast<const TovraAppStorage *>(CFArrayGetValueAtIndex(self->devices, 0));
    QCOMPARE(bytes(app->ecSigningKeySig), registered);
    QCOMPARE(bytes(app->pubKey2), accounts.devices(QStringLiteral("alice")).front().deviceId);

    // The same key with a signature the root never made does not open.
    QByteArray forged = signature;
    // Flipping the lowest bit always gives another byte, for example 0x30 becomes 0x31, and leaves
    // the length alone. What fails is therefore the signature itself and not the layout.
    forged[forged.size() - 1] = char(forged.at(forged.size() - 1) ^ 0x01);
    restored.ePrivateKey = tvc::cipherWithKey(
        takeBytes(tovraNodeKeyStoredForm(cfData(der).get(), cfData(forged).get())), local);
    QVERIFY(!accounts.signIn(restored, &status));
    QVERIFY(tovraIsError(status));
}

void tst_TovraCoreProvisioning::storedNodeKeyNeedsBothParts()
{
    // Plain text serves for both parts, since the stored form is built without looking for a real
    // key in them.
    auto key = cfData(QByteArrayLiteral("private key der"));
    auto sig = cfData(QByteArrayLiteral("signature"));
    QVERIFY(!tovraNodeKeyStoredForm(nullptr, sig.get()));
    QVERIFY(!tovraNodeKeyStoredForm(key.get(), nullptr));
    QVERIFY(!tovraNodeKeyStoredForm(nullptr, nullptr));
    // Each part keeps its bounds: moving a byte from one to the other gives another form.
    const QByteArray one = takeBytes(tovraNodeKeyStoredForm(key.get(), sig.get()));
    // Joined end to end, both pairs read "private key dersignature". The forms can differ only if
    // the boundary between the parts is recorded too.
    const QByteArray two
        = takeBytes(tovraNodeKeyStoredForm(cfData(QByteArrayLiteral("private key de")).get(),
            cfData(QByteArrayLiteral("rsignature")).get()));
    // Rules out a failed first call, which would make the comparison below pass for nothing.
    QVERIFY(!one.isEmpty());
    QVERIFY(one != two);
}

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(tst_TovraCoreProvisioning)
#include "tst_TovraCoreProvisioning.moc"
