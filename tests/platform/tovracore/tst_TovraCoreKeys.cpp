// Local keys of the core library: database key, key caches, sessions, the value family,
// pre-registration, server keys and configuration.

#include "TovraCoreTestSupport.h"
#include "crypto/TovraCryptoContext.h"
#include "crypto/TovraCryptoUtils.h"
#include "crypto/tovra_kdf.h"
#include "platform/tovracore/TovraCoreInternal.h"
#include "support/tovracore/TovraTestServer.h"

#include <QRegularExpression>
#include <QtTest>

#include <atomic>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <thread>
#include <vector>

using tovratest::DeviceAccount;

// The server, three signed-in devices and their sessions are set up once and shared by the tests,
// which run in declaration order. A test that needs altered account data changes a copy of the
// DeviceAccount, and one that logs out signs in a session of its own, so the shared ones stay
// usable.
class tst_TovraCoreKeys : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void databaseKeyIsDeterministic();
    void resealedBlobKeepsTheDatabaseKey();
    void wrongPasswordIsRefused();
    void storageKeyCacheGivesTheSameKey();
    void passwordCacheRoundTripAndWrongSid();
    void cachesShareTheCryptoLibraryFormat();
    void cachesOpenAcrossBothPaths();
    void storedNodeKeyForms();
    void rootPrivateKeyIsDroppedAfterOpen();
    void sessionAccessors();
    void sessionOpensFromCachedKeys();
    void valueFamilyRoundTrips();
    void valueFamilyRefusesTamperAndOtherDevices();
    void decryptNumberFallsBackToDefault();
    void loggedOutSessionGivesNoSession();
    void logoutWhileOtherThreadsUseTheSession();
    void unlockWithPasswordChecksTheAccount();
    void preRegistrationKey();
    void serverHashAndServerText();
    void configurationDecrypt();
    void serverKeys();
    void authHashNeedsBcryptSalt();

private:
    QString dbKey(const QString &password, const QByteArray &blob, int *status);
    tovratest::TovraTestServer m_server;
    // Two devices of one account and one device of another, so tests can tell what is bound to a
    // device from what is bound to an account.
    DeviceAccount m_alice1, m_alice2, m_bob;
    // Released in cleanupTestCase before the live values are compared; a session still held there
    // would fail the run.
    SessionPtr m_sAlice1, m_sAlice2, m_sBob;
    LiveValues m_liveAtStart;
};

// 32 bytes as lower-case hex. The app ID and the server hash are matched against it too.
static const QRegularExpression kDbKeyPattern(QStringLiteral("^[0-9a-f]{64}$"));

void tst_TovraCoreKeys::initTestCase()
{
    m_liveAtStart = liveValues();
    QVERIFY(m_server.createAccount(
        QStringLiteral("Alice"), QStringLiteral("pw-alice"), QStringLiteral("sid-a1"), &m_alice1));
    // The account was created as "Alice" and is found as "alice", so user names ignore case.
    QVERIFY(m_server.addDevice(
        QStringLiteral("alice"), QStringLiteral("pw-alice"), QStringLiteral("sid-a2"), &m_alice2));
    QVERIFY(m_server.createAccount(
        QStringLiteral("bob"), QStringLiteral("pw-bob"), QStringLiteral("sid-b1"), &m_bob));
    // "BOB" is already taken by "bob". The refused call gets m_bob as its output, yet the sign-in
    // below still needs bob's data in it.
    QVERIFY(!m_server.createAccount(
        QStringLiteral("BOB"), QStringLiteral("x"), QStringLiteral("sid-x"), &m_bob));
    int st = 0;
    m_sAlice1.reset(m_server.signIn(m_alice1, &st));
    QCOMPARE(st, 1);
    m_sAlice2.reset(m_server.signIn(m_alice2, &st));
    QCOMPARE(st, 1);
    m_sBob.reset(m_server.signIn(m_bob, &st));
    QCOMPARE(st, 1);
    QVERIFY(m_sAlice1 && m_sAlice2 && m_sBob);
    QCOMPARE(m_alice1.deviceSettings.size(), 64);
}

void tst_TovraCoreKeys::cleanupTestCase()
{
    m_sAlice1.reset();
    m_sAlice2.reset();
    m_sBob.reset();
    QCOMPARE(liveValues(), m_liveAtStart);
}

// Derives the database key from password and sealed blob. A refusal comes back as an empty string,
// with the reason in status. The wrappers are named locals so that they outlive the call.
QString tst_TovraCoreKeys::dbKey(const QString &password, const QByteArray &blob, int *status)
{
    auto pw = cfString(password);
    auto b = cfData(blob);
    return takeText(tovraDataBaseKeyPasswordToDBKey(pw.get(), b.get(), status));
}

void tst_TovraCoreKeys::databaseKeyIsDeterministic()
{
    int st = 0;
    const QString first = dbKey(m_alice1.password, m_alice1.keyBlob, &st);
    QCOMPARE(st, 1);
    QVERIFY(kDbKeyPattern.match(first).hasMatch());
    QCOMPARE(dbKey(m_alice1.password, m_alice1.keyBlob, &st), first);
    // Each device has its own local storage key, hence its own database key.
    QVERIFY(dbKey(m_alice2.password, m_alice2.keyBlob, &st) != first);
}

// The database key comes from the storage keys inside the blob, not from the password that seals
// it. A password change therefore keeps the local database readable, while the old password no
// longer opens the new blob.
void tst_TovraCoreKeys::resealedBlobKeepsTheDatabaseKey()
{
    int st = 0;
    const QString key = dbKey(m_bob.password, m_bob.keyBlob, &st);
    const QByteArray resealed = tovratest::TovraTestServer::resealKeyBlob(
        m_bob.keyBlob, m_bob.password, QStringLiteral("new password"));
    QVERIFY(!resealed.isEmpty());
    QVERIFY(resealed != m_bob.keyBlob);
    QCOMPARE(dbKey(QStringLiteral("new password"), resealed, &st), key);
    QCOMPARE(st, 1);
    QVERIFY(dbKey(m_bob.password, resealed, &st).isEmpty());
    QCOMPARE(st, -7);
}

void tst_TovraCoreKeys::wrongPasswordIsRefused()
{
    int st = 0;
    // Differs from the right password only in the case of the last letter.
    QVERIFY(dbKey(QStringLiteral("pw-alicE"), m_alice1.keyBlob, &st).isEmpty());
    QCOMPARE(st, -7);
    QByteArray damaged = m_alice1.keyBlob;
    // One flipped bit in the blob gives the same status as a wrong password, so a caller cannot
    // tell the two apart by it.
    damaged[damaged.size() - 1] = char(damaged.at(damaged.size() - 1) ^ 1);
    QVERIFY(dbKey(m_alice1.password, damaged, &st).isEmpty());
    QCOMPARE(st, -7);

    // Signing in reports the same status for a wrong password as the direct key derivation.
    DeviceAccount wrong = m_alice1;
    wrong.password = QStringLiteral("not it");
    QVERIFY(!m_server.signIn(wrong, &st));
    QCOMPARE(st, -7);
}

// The storage keys are sealed into a cache of two parts, cipherData and key, and both are needed
// together with the device's SID to get them back. The keys read from the cache must lead to the
// same database key as password and blob.
void tst_TovraCoreKeys::storageKeyCacheGivesTheSameKey()
{
    int st = 0;
    TovraPasswordCache *cache = activeSessionCreateCachedKeys(m_sAlice1.get(), &st);
    QCOMPARE(st, 1);
    QVERIFY(cache && cache->cipherData && cache->key);
    auto sid = cfString(m_alice1.sid);
    auto keys = CF<CFDataRef>(activeSessionGetCachedKeysWithCache(
        nullptr, cache->key, cache->cipherData, sid.get(), &st));
    QCOMPARE(st, 1);
    QVERIFY(keys);
    QCOMPARE(takeText(tovraDataBaseCachedKeysToDBKey(keys.get(), &st)),
        dbKey(m_alice1.password, m_alice1.keyBlob, &st));

    // This SID belongs to the same account's other device, so the cache is bound to the device and
    // not to the user.
    auto otherSid = cfString(QStringLiteral("sid-a2"));
    QVERIFY(!activeSessionGetCachedKeysWithCache(
        nullptr, cache->key, cache->cipherData, otherSid.get(), &st));
    QCOMPARE(st, -19);
    // The two files swapped do not open either.
    QVERIFY(!activeSessionGetCachedKeysWithCache(
        nullptr, cache->cipherData, cache->key, sid.get(), &st));
    // The calls above borrow the cache's own members, so it may only be freed after the last of
    // them.
    freePasswordCache(cache);
}

// Seals a text, here the database key, for the session's device, and reads it back without a
// session: the null first argument leaves the two parts and the SID to do the work.
void tst_TovraCoreKeys::passwordCacheRoundTripAndWrongSid()
{
    int st = 0;
    const QString key = dbKey(m_bob.password, m_bob.keyBlob, &st);
    auto keyText = cfString(key);
    TovraPasswordCache *cache = activeSessionCreatePasswordCache(m_sBob.get(), keyText.get(), &st);
    QCOMPARE(st, 1);
    QVERIFY(cache);
    QVERIFY(!bytes(cache->cipherData).contains(key.toLatin1()));
    auto sid = cfString(m_bob.sid);
    QCOMPARE(takeText(activeSessionGetPasswordWithCache(
                 nullptr, cache->key, cache->cipherData, sid.get(), &st)),
        key);
    QCOMPARE(st, 1);
    auto otherSid = cfString(QStringLiteral("sid-b2"));
    QVERIFY(takeText(activeSessionGetPasswordWithCache(
                         nullptr, cache->key, cache->cipherData, otherSid.get(), &st))
                .isEmpty());
    // Only the refusal matters here; the test does not fix which failure status is given.
    QVERIFY(st != 1);
    freePasswordCache(cache);
    QVERIFY(!activeSessionCreatePasswordCache(m_sBob.get(), nullptr, &st));
    QCOMPARE(st, -2);
}

void tst_TovraCoreKeys::cachesShareTheCryptoLibraryFormat()
{
    // What the sign-in code seals with the crypto library opens here, and only for its SID.
    TovraCryptoDeviceInfo info(QStringLiteral("sid-sso"), QByteArray());
    const TovraCryptoSealed sealed = sealTextForDevice(QStringLiteral("db key text"), info);
    auto key = cfData(sealed.key), cipher = cfData(sealed.cipherData);
    auto sid = cfString(QStringLiteral("sid-sso")), other = cfString(QStringLiteral("sid-x"));
    int st = 0;
    QCOMPARE(takeText(activeSessionGetPasswordWithCache(
                 nullptr, key.get(), cipher.get(), sid.get(), &st)),
        QStringLiteral("db key text"));
    QCOMPARE(st, 1);
    // The same two parts with another SID: the SID takes part in opening and is not just a label.
    QVERIFY(!activeSessionGetPasswordWithCache(nullptr, key.get(), cipher.get(), other.get(), &st));
    // The user hash of the crypto library is the secure alias and the user-name hash.
    auto name = cfString(QStringLiteral("alice"));
    // The alias is worked out inside the library from a plain name, so it has to agree with the
    // hash the sign-in code computes on its own.
    QCOMPARE(takeText(activeSessionGetSecureAlias(m_sAlice1.get(), &st, name.get())),
        deviceLinkHashText(QStringLiteral("alice")));
}

void tst_TovraCoreKeys::cachesOpenAcrossBothPaths()
{
    int st = 0;
    // This library's caches open with the crypto library's reader …
    TovraPasswordCache *cache = activeSessionCreateCachedKeys(m_sAlice1.get(), &st);
    QVERIFY(cache);
    // Filled with cipherData first and key second, the reverse of the order in which the cache
    // readers take them. Both are copied out before the cache is freed.
    const TovraCryptoSealed fromCore { bytes(cache->cipherData), bytes(cache->key) };
    freePasswordCache(cache);
    const QByteArray keys = openForDevice(fromCore, m_alice1.sid);
    QVERIFY(TovraCryptoStorageKeys(keys).isValid());
    // Valid keys are not enough: they must also give the database key that the password path
    // gives.
    QCOMPARE(takeText(tovraDataBaseCachedKeysToDBKey(cfData(keys).get(), &st)),
        dbKey(m_alice1.password, m_alice1.keyBlob, &st));
    QVERIFY(openForDevice(fromCore, m_alice2.sid).isEmpty());
    auto keyText = cfString(QStringLiteral("0123abcd"));
    cache = activeSessionCreatePasswordCache(m_sAlice1.get(), keyText.get(), &st);
    QCOMPARE(openForDevice({ bytes(cache->cipherData), bytes(cache->key) }, m_alice1.sid),
        QByteArrayLiteral("0123abcd"));
    freePasswordCache(cache);

    // … and the storage keys the sign-in code seals with the crypto library open here.
    TovraCryptoContextGenResult gen(
        std::make_unique<TovraCryptoDeviceInfo>(QStringLiteral("sid-sso"), QByteArray()),
        deviceLinkHashText(QStringLiteral("sso-user")));
    QVERIFY(gen.isValid());
    const TovraCryptoSealed fromCrypto = sealStorageKeysForDevice(*gen.context());
    auto key = cfData(fromCrypto.key), cipher = cfData(fromCrypto.cipherData);
    auto sid = cfString(QStringLiteral("sid-sso")), other = cfString(QStringLiteral("sid-x"));
    auto opened = CF<CFDataRef>(
        activeSessionGetCachedKeysWithCache(nullptr, key.get(), cipher.get(), sid.get(), &st));
    QCOMPARE(st, 1);
    // The expected text is computed straight from the context's own storage keys, so the seal, the
    // open and the derivation are all checked at once.
    QCOMPARE(takeText(tovraDataBaseCachedKeysToDBKey(opened.get(), &st)),
        tvc::databaseKeyText(gen.context()->record()->storage_keys));
    QVERIFY(
        !activeSessionGetCachedKeysWithCache(nullptr, key.get(), cipher.get(), other.get(), &st));
    QCOMPARE(st, -19);
}

// The stored node key is a member encrypted under the device's local storage key. It holds either
// the bare private key or the key framed with the root's signature over it. The test recovers the
// local key, rewrites the member in several forms and signs in with each: valid forms open, and
// the others give -8.
void tst_TovraCoreKeys::storedNodeKeyForms()
{
    // The local storage key of alice's first device, to rewrite its stored node key.
    tvc::Buffer blob = tvc::toBuffer(m_alice1.keyBlob),
                pw = tvc::toBuffer(m_alice1.password.toUtf8());
    tovra_storage_keys *keys
        = tovra_crypto_ctx_open_sealed_storage_keys(&tvc::engine(), blob.get(), pw.get());
    QVERIFY(keys);
    // Serialised before the storage keys are destroyed, because the local key belongs to them and
    // only this copy is needed afterwards.
    tvc::Buffer localBytes(tovra_cipher_key_serialise(keys->local_storage));
    tovra_storage_keys_destroy(&keys);
    const QByteArray local = tvc::toBytes(localBytes.get());
    QByteArray der, signature;
    QVERIFY(tvc::readNodeKeyMember(
        tvc::decipherWithKey(m_alice1.ePrivateKey, local), &der, &signature));
    // Checks that the member was read correctly before the rewritten forms below are built from
    // its two parts.
    QCOMPARE(signature, m_server.devices(QStringLiteral("alice")).front().nodeSignature);

    int st = 0;
    // A bare key (the single sign-on form) opens, its node signed afresh.
    DeviceAccount bare = m_alice1;
    bare.ePrivateKey = tvc::cipherWithKey(der, local);
    SessionPtr opened(m_server.signIn(bare, &st));
    QCOMPARE(st, 1);
    UserPtr self(activeSessionGetSelfUser(opened.get(), &st));
    // A borrowed pointer into the device list of self, so self has to stay alive while app is
    // used.
    const auto *app
        = static_cast<const TovraAppStorage *>(CFArrayGetValueAtIndex(self->devices, 0));
    // Different bytes of the same size show that a new signature was made and the stored one was
    // not picked up from elsewhere.
    QVERIFY(bytes(app->ecSigningKeySig) != signature);
    QCOMPARE(bytes(app->ecSigningKeySig).size(), signature.size());
    opened.reset();

    // A signature that is not the root's over this node key, or a broken member, is refused.
    const QByteArray otherNodesSignature
        = m_server.devices(QStringLiteral("alice")).at(1).nodeSignature;
    const QByteArray framed = tvc::nodeKeyMember(der, signature);
    // Three broken members: a foreign signature, a frame that ends where the signature should
    // begin, and one cut off after nine bytes.
    const QList<QByteArray> broken { tvc::nodeKeyMember(der, otherNodesSignature),
        framed.left(framed.size() - signature.size()), framed.left(9) };
    for (const QByteArray &member : broken) {
        DeviceAccount wrong = m_alice1;
        wrong.ePrivateKey = tvc::cipherWithKey(member, local);
        QVERIFY(!m_server.signIn(wrong, &st));
        QCOMPARE(st, -8);
    }

    // The stored signature in its short form (padding left out) still opens; a set padding
    // bit is another byte form of the same signature and is refused.
    const int padding = quint8(signature.at(1));
    // Without padding the short form would equal the original, and byte 2 below would be signature
    // content instead of padding.
    QVERIFY(padding > 0);
    const QByteArray shortForm
        = signature.left(1) + QByteArray(1, '\0') + signature.mid(2 + padding);
    QByteArray dirtyPadding = signature;
    // Byte 2 is the first padding byte. The signature proper is untouched, so the refusal is due
    // to the padding alone.
    dirtyPadding[2] = '\x01';
    DeviceAccount stored = m_alice1;
    stored.ePrivateKey = tvc::cipherWithKey(tvc::nodeKeyMember(der, shortForm), local);
    opened.reset(m_server.signIn(stored, &st));
    QCOMPARE(st, 1);
    QVERIFY(opened);
    auto s = tvc::sessionFor(opened.get(), &st);
    // The session holds the padded form again although the short one was stored, so later
    // comparisons see a single byte form.
    QCOMPARE(s->nodeSignature(), signature);
    s.reset();
    opened.reset();
    stored.ePrivateKey = tvc::cipherWithKey(tvc::nodeKeyMember(der, dirtyPadding), local);
    QVERIFY(!m_server.signIn(stored, &st));
    QCOMPARE(st, -8);
}

// The root private key is needed only while a session opens. Afterwards neither the session nor
// its identity chain may hold it, whichever form the stored node key had.
void tst_TovraCoreKeys::rootPrivateKeyIsDroppedAfterOpen()
{
    // Both ways of opening: with the registered node signature, and signing the node afresh.
    int st = 0;
    auto s = tvc::sessionFor(m_sAlice1.get(), &st);
    QVERIFY(s);
    QVERIFY(!s->rootKey->private_data);
    // The chain has its own reference to the root key, so clearing the session's field alone would
    // not be enough.
    QVERIFY(!s->crypto->chain->root->signing_key->private_data);
    QVERIFY(s->crypto->chain->node->signing_key->private_data); // messages are signed with it
    // The public half must survive the clearing and still be the key the server knows for this
    // user.
    QCOMPARE(s->signingPublicKey(), m_server.userSigningKey(QStringLiteral("alice")));
    s.reset();

    tvc::Buffer blob = tvc::toBuffer(m_alice1.keyBlob),
                pw = tvc::toBuffer(m_alice1.password.toUtf8());
    tovra_storage_keys *keys
        = tovra_crypto_ctx_open_sealed_storage_keys(&tvc::engine(), blob.get(), pw.get());
    QVERIFY(keys);
    tvc::Buffer localBytes(tovra_cipher_key_serialise(keys->local_storage));
    tovra_storage_keys_destroy(&keys);
    const QByteArray local = tvc::toBytes(localBytes.get());
    QByteArray der, signature;
    QVERIFY(tvc::readNodeKeyMember(
        tvc::decipherWithKey(m_alice1.ePrivateKey, local), &der, &signature));
    // The bare form makes the opening sign the node key, the one path that uses the root private
    // key, and the key must be gone after it as well.
    DeviceAccount bare = m_alice1;
    bare.ePrivateKey = tvc::cipherWithKey(der, local);
    SessionPtr opened(m_server.signIn(bare, &st));
    QCOMPARE(st, 1);
    s = tvc::sessionFor(opened.get(), &st);
    QVERIFY(!s->rootKey->private_data);
    QVERIFY(!s->crypto->chain->root->signing_key->private_data);
    // The new signature validates with public keys only, so nothing later depends on the dropped
    // private key.
    QCOMPARE(tovra_identity_chain_validate(s->crypto->chain, &tvc::engine()), 1);
}

void tst_TovraCoreKeys::sessionAccessors()
{
    int st = 0;
    QCOMPARE(takeText(activeSessionGetUsername(m_sAlice1.get(), &st)), QStringLiteral("alice"));
    QCOMPARE(st, 1);
    const QString appId = takeText(activeSessionGetAppID(m_sAlice1.get(), &st));
    QCOMPARE(appId, m_alice1.appId);
    QVERIFY(kDbKeyPattern.match(appId).hasMatch());
    QCOMPARE(takeText(tovraContextGetAppID(m_sAlice1.get())), appId);
    QCOMPARE(takeText(tovraContextGetDevID(m_sAlice1.get())).size(), 64);
    // The device ID differs between two devices of one account, unlike the user hash and signing
    // key compared below.
    QVERIFY(takeText(tovraContextGetDevID(m_sAlice1.get()))
        != takeText(tovraContextGetDevID(m_sAlice2.get())));
    QCOMPARE(activeSessionGetActiveContext(m_sAlice1.get(), &st), m_sAlice1.get());

    // Both devices of one account share the user hash and signing key.
    auto alias = cfString(QStringLiteral("ALICE"));
    const QString uname = takeText(tovraContextGetUserNameHash(m_sAlice1.get()));
    QCOMPARE(uname, takeText(tovraContextGetUserNameHash(m_sAlice2.get())));
    // Worked out through bob's session from "ALICE", yet equal to alice's own hash: it depends on
    // the name without its case, not on the session that computes it.
    QCOMPARE(uname, takeText(activeSessionGetSecureAlias(m_sBob.get(), &st, alias.get())));
    const QByteArray key = takeBytes(tovraContextGetUserSigningKey(m_sAlice1.get()));
    // The same length that the serverKeys test finds for a P-521 public key.
    QCOMPARE(key.size(), 134);
    QCOMPARE(key, takeBytes(tovraContextGetUserSigningKey(m_sAlice2.get())));
    QCOMPARE(key, m_server.userSigningKey(QStringLiteral("alice")));
    QVERIFY(key != takeBytes(tovraContextGetUserSigningKey(m_sBob.get())));
    QCOMPARE(takeBytes(tovraContextGetUserSigningKeyHash(m_sAlice1.get())).size(), 32);
}

// Opens a session from cached storage keys and saved account data, with no password and no server.
// The second session must be interchangeable with the one that made the cache.
void tst_TovraCoreKeys::sessionOpensFromCachedKeys()
{
    int st = 0;
    TovraPasswordCache *cache = activeSessionCreateCachedKeys(m_sBob.get(), &st);
    auto sid = cfString(m_bob.sid);
    auto keys = CF<CFDataRef>(activeSessionGetCachedKeysWithCache(
        nullptr, cache->key, cache->cipherData, sid.get(), &st));
    freePasswordCache(cache);
    auto userName = cfData(m_bob.userNameSealed), appId = cfData(m_bob.appIdSealed),
         priv = cfData(m_bob.ePrivateKey), sign = cfData(m_bob.userSigningKey),
         settings = cfData(m_bob.deviceSettings);
    TovraSavedCtx *saved = nullptr;
    // The null arguments are optional: the call still returns 1 without them. The user name, as
    // the last case shows, is not.
    QCOMPARE(initSavedCtxDisk(&saved, userName.get(), appId.get(), nullptr, priv.get(), sign.get(),
                 nullptr, nullptr, nullptr),
        1);
    SessionPtr session(
        initSessionWithStorageKeys(saved, nullptr, sid.get(), settings.get(), keys.get(), &st));
    QCOMPARE(st, 1);
    QCOMPARE(takeText(activeSessionGetAppID(session.get(), &st)), m_bob.appId);
    // A second session of the same device reads what the first sealed.
    auto plain = cfString(QStringLiteral("shared"));
    auto sealed = CF<CFDataRef>(activeSessionEncryptString(m_sBob.get(), plain.get(), &st));
    QCOMPARE(takeText(activeSessionDecryptString(session.get(), sealed.get(), &st)),
        QStringLiteral("shared"));
    // Without the device settings there is no device identity to open.
    QVERIFY(!initSessionWithStorageKeys(saved, nullptr, sid.get(), nullptr, keys.get(), &st));
    QCOMPARE(st, -16);
    // Opening a session does not take over saved: it is used again after the successful open and
    // is freed here by the caller.
    freeSavedCtx(saved);
    // Freeing passed the pointer by value, so saved still holds the old address. The failed call
    // has to set it to null, which the check below relies on.
    QCOMPARE(initSavedCtxDisk(&saved, nullptr, appId.get(), nullptr, priv.get(), sign.get(),
                 nullptr, nullptr, nullptr),
        -2);
    QVERIFY(!saved);
}

void tst_TovraCoreKeys::valueFamilyRoundTrips()
{
    int st = 0;
    const QByteArray plain("\x00\x01binary\xff", 9);
    auto in = cfData(plain);
    auto sealed = CF<CFDataRef>(activeSessionEncryptBytes(m_sAlice1.get(), in.get(), &st));
    QCOMPARE(st, 1);
    QVERIFY(!bytes(sealed.get()).contains("binary"));
    QCOMPARE(takeBytes(activeSessionDecryptBytes(m_sAlice1.get(), sealed.get(), &st)), plain);
    QCOMPARE(st, 1);

    // Holds a letter outside ASCII and a character that takes two UTF-16 units, so a lossy or
    // miscounted text conversion would show.
    const QString textValue = QStringLiteral("Zoë \U0001F600 room");
    auto s = cfString(textValue);
    auto sealedText = CF<CFDataRef>(activeSessionEncryptString(m_sAlice1.get(), s.get(), &st));
    QCOMPARE(
        takeText(activeSessionDecryptString(m_sAlice1.get(), sealedText.get(), &st)), textValue);

    // Zero and a negative number are ordinary values that must not be taken for a missing one.
    for (long long value : { 3600LL, 0LL, -5LL, 86400LL }) {
        auto n = cfNumber(value);
        auto sealedNumber
            = CF<CFDataRef>(activeSessionEncryptNumber(m_sAlice1.get(), n.get(), &st));
        QCOMPARE(st, 1);
        // The fallback 1 is none of the values tried, so a silent fallback would fail the
        // comparison.
        auto fallback = cfNumber(1);
        QCOMPARE(takeNumber(activeSessionDecryptNumber(
                     m_sAlice1.get(), sealedNumber.get(), fallback.get(), &st)),
            value);
        QCOMPARE(st, 1);
    }
    // Two encryptions of one value differ (fresh IV).
    auto again = CF<CFDataRef>(activeSessionEncryptBytes(m_sAlice1.get(), in.get(), &st));
    QVERIFY(bytes(again.get()) != bytes(sealed.get()));
    QVERIFY(!activeSessionEncryptBytes(m_sAlice1.get(), nullptr, &st));
    QCOMPARE(st, -2);
}

void tst_TovraCoreKeys::valueFamilyRefusesTamperAndOtherDevices()
{
    int st = 0;
    auto in = cfData(QByteArrayLiteral("secret value"));
    const QByteArray sealed = takeBytes(activeSessionEncryptBytes(m_sAlice1.get(), in.get(), &st));
    // Changes the first byte, two inside and the last, one at a time, so no region of the sealed
    // value may be left unchecked.
    for (int i : { 0, 5, 20, sealed.size() - 1 }) {
        QByteArray tampered = sealed;
        tampered[i] = char(tampered.at(i) ^ 0x40);
        auto t = cfData(tampered);
        // Reset on each pass, so that the -19 below comes from this call and not from the previous
        // one.
        st = 0;
        QVERIFY(takeBytes(activeSessionDecryptBytes(m_sAlice1.get(), t.get(), &st)).isEmpty());
        QCOMPARE(st, -19);
    }
    auto s = cfData(sealed);
    // The second device of the same account is refused just like bob's: sealed values belong to
    // one device, not to the user.
    QVERIFY(takeBytes(activeSessionDecryptBytes(m_sAlice2.get(), s.get(), &st)).isEmpty());
    QCOMPARE(st, -19);
    QVERIFY(takeBytes(activeSessionDecryptBytes(m_sBob.get(), s.get(), &st)).isEmpty());
    QCOMPARE(st, -19);
}

// A value that is null or does not open still yields a usable number, the caller's default. Only
// the status tells it from a stored 3600.
void tst_TovraCoreKeys::decryptNumberFallsBackToDefault()
{
    int st = 0;
    auto fallback = cfNumber(3600);
    QCOMPARE(takeNumber(activeSessionDecryptNumber(m_sAlice1.get(), nullptr, fallback.get(), &st)),
        3600LL);
    QCOMPARE(st, -19);
    auto garbage = cfData(QByteArrayLiteral("garbage garbage garbage garbage"));
    QCOMPARE(
        takeNumber(activeSessionDecryptNumber(m_sAlice1.get(), garbage.get(), fallback.get(), &st)),
        3600LL);
    QCOMPARE(st, -19);
}

void tst_TovraCoreKeys::loggedOutSessionGivesNoSession()
{
    int st = 0;
    // Kept as a plain pointer because logoutActiveSession ends the session. The handle is then
    // passed on purpose, to show that a logged-out one is answered with -6.
    TovraSessionCtx *ctx = m_server.signIn(m_bob, &st);
    QVERIFY(ctx);
    // The newest session is the process-wide one; a NULL handle reaches it.
    QCOMPARE(takeText(activeSessionGetUsername(nullptr, &st)), QStringLiteral("bob"));
    logoutActiveSession(ctx);
    auto in = cfData(QByteArrayLiteral("x"));
    st = 0;
    QVERIFY(!activeSessionEncryptBytes(ctx, in.get(), &st));
    QCOMPARE(st, -6);
    // The shared sessions of alice and bob are still open, yet a null handle does not fall back to
    // an earlier one once the newest has logged out.
    QVERIFY(!activeSessionEncryptBytes(nullptr, in.get(), &st));
    QCOMPARE(st, -6);
    QVERIFY(!activeSessionGetActiveContext(ctx, &st));
    QCOMPARE(st, -6);
    // Other sessions are untouched.
    QVERIFY(takeBytes(activeSessionEncryptBytes(m_sBob.get(), in.get(), &st)).size() > 0);
}

// Four workers seal and open values on one session while the main thread logs it out. Each call
// must either finish with the right bytes or be refused; a worker stops at its first refused
// encryption.
void tst_TovraCoreKeys::logoutWhileOtherThreadsUseTheSession()
{
    int st = 0;
    TovraSessionCtx *ctx = m_server.signIn(m_bob, &st);
    QVERIFY(ctx);
    std::atomic<int> roundTrips { 0 }, refused { 0 }, wrong { 0 };
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        // The worker number is captured by value because the loop goes on changing it. The rest is
        // captured by reference, which holds because the workers are joined before this function
        // returns.
        workers.emplace_back([&, t] {
            const QByteArray plain = QByteArray("worker ") + QByteArray::number(t);
            for (int i = 0; i < 400; ++i) {
                int status = 0;
                auto in = cfData(plain);
                auto sealed = CF<CFDataRef>(activeSessionEncryptBytes(ctx, in.get(), &status));
                if (status == -6) {
                    ++refused;
                    return;
                }
                const QByteArray back
                    = takeBytes(activeSessionDecryptBytes(ctx, sealed.get(), &status));
                // A logout can fall between the encryption and this decryption, so a failed
                // decryption is not an error. Only a successful one with other bytes is.
                if (status == 1 && back != plain)
                    ++wrong;
                ++roundTrips;
            }
        });
    }
    // Waits until the workers are truly running, so the logout meets a session in use. At most
    // 1600 trips are possible, four workers with 400 each.
    while (roundTrips < 20)
        std::this_thread::yield();
    logoutActiveSession(ctx);
    // Joined before the counters are judged, so no worker can still change them or use the locals.
    for (std::thread &w : workers)
        w.join();
    QCOMPARE(wrong.load(), 0);
    QVERIFY(roundTrips >= 20);
}

void tst_TovraCoreKeys::unlockWithPasswordChecksTheAccount()
{
    int st = 0;
    // The unlock call takes no session, so it checks against the process-wide one. Signing in here
    // makes alice's second device the newest and thus the one that is checked.
    SessionPtr active(m_server.signIn(m_alice2, &st));
    auto pw = cfString(m_alice2.password);
    auto wrong = cfString(QStringLiteral("wrong"));
    auto blob = cfData(m_alice2.keyBlob);
    auto otherBlob = cfData(m_bob.keyBlob);
    auto bobPw = cfString(m_bob.password);
    QCOMPARE(unlockSessionWithPassword(pw.get(), blob.get()), 1);
    QCOMPARE(unlockSessionWithPassword(wrong.get(), blob.get()), -7);
    // Another account's blob opened with its own password is not this account.
    QCOMPARE(unlockSessionWithPassword(bobPw.get(), otherBlob.get()), -7);
    // The refused attempts above leave the session open and usable.
    QCOMPARE(takeText(activeSessionGetAppID(active.get(), &st)), m_alice2.appId);
}

void tst_TovraCoreKeys::preRegistrationKey()
{
    TovraPreRegistrationRecord *record = nullptr;
    tovraPreRegistrationDataInit(&record);
    QVERIFY(record);
    QVERIFY(!record->userSigningKey);
    // A new record has no key yet, and asking for its hash gives null instead of creating one.
    QVERIFY(!tovraPreRegistrationGetUserSigningKeyHash(record));
    tovraPreRegistrationDataNewUserSigningKey(&record);
    QVERIFY(record->userSigningKey);
    const QByteArray hash = takeBytes(tovraPreRegistrationGetUserSigningKeyHash(record));
    QCOMPARE(hash.size(), 32);
    // Asking again while a key exists keeps it, so repeating this step does not change the hash
    // already obtained.
    tovraPreRegistrationDataNewUserSigningKey(&record);
    QCOMPARE(takeBytes(tovraPreRegistrationGetUserSigningKeyHash(record)), hash);
    // Renewal gives a new key.
    tovraPreRegistrationDataInit(&record);
    tovraPreRegistrationDataNewUserSigningKey(&record);
    QVERIFY(takeBytes(tovraPreRegistrationGetUserSigningKeyHash(record)) != hash);
    tovraPreRegistrationDataFree(&record);
    QVERIFY(!record);
    // Freeing sets the pointer to null, and freeing a null record does nothing, so a second call
    // is harmless.
    tovraPreRegistrationDataFree(&record);
}

void tst_TovraCoreKeys::serverHashAndServerText()
{
    auto pw = cfString(QStringLiteral("pw-alice"));
    const QString hash = takeText(getServerHash(pw.get()));
    QVERIFY(kDbKeyPattern.match(hash).hasMatch());
    // The hash is the same on each call for one password, so it can be compared with an earlier
    // result.
    QCOMPARE(takeText(getServerHash(pw.get())), hash);
    QVERIFY(!getServerHash(nullptr));
    auto blob = cfData(m_alice1.keyBlob);
    auto h = cfData(hash.toUtf8());
    CFDataRef decoded = decodeServerText(blob.get(), h.get());
    // The bytes are equal, but the result must be an object of its own, so that giving it up does
    // not affect the caller's blob.
    QVERIFY(decoded != blob.get());
    QCOMPARE(takeBytes(decoded), m_alice1.keyBlob);
    QCOMPARE(tovraProductGetProductType(), 0);
    tovraProductSetProductType(3);
    QCOMPARE(tovraProductGetProductType(), 3);
    // The product type is process-wide, so it is set back to the value found at the start for the
    // tests that follow.
    tovraProductSetProductType(0);
    // Zero counts as an error along with the negative codes, while 1 means success. A status left
    // at its initial 0 is therefore not read as success.
    QVERIFY(tovraIsError(0));
    QVERIFY(tovraIsError(-7));
    QVERIFY(!tovraIsError(1));
    QCOMPARE(takeBytes(randomGCMKey()).size(), 32);
    auto data = cfData(QByteArrayLiteral("f"));
    // One byte fills only two of the four output characters, so the text ends in two padding
    // signs.
    QCOMPARE(takeText(tovraBase64Encode(data.get())), QStringLiteral("Zg=="));
}

void tst_TovraCoreKeys::configurationDecrypt()
{
    tovra_crypto_engine engine;
    tovra_crypto_engine_default(&engine);
    tovra_kdf kdf;
    tovra_cipher cipher;
    QVERIFY(tovra_kdf_descriptor(1, &kdf) && tovra_cipher_by_id(0, &cipher));
    const QByteArray json("{\"server\":\"https://example.test\"}");
    tovra_byte_buffer *data = tovra_byte_buffer_create(json.constData(), uint32_t(json.size()));
    // Nine bytes, the passphrase without its terminating zero, to match the text passed to the
    // decrypt call.
    tovra_byte_buffer *pass = tovra_byte_buffer_create("bootstrap", 9);
    tovra_byte_buffer *sealed = tovra_seal_with_passphrase(&engine, kdf, cipher, data, pass);
    QVERIFY(sealed);
    // Copies the sealed bytes, because the buffer is destroyed just below and its variable is used
    // again for the second file.
    auto contents
        = cfData(QByteArray(reinterpret_cast<const char *>(sealed->bytes), int(sealed->length)));
    tovra_byte_buffer_destroy(&data);
    tovra_byte_buffer_destroy(&pass);
    tovra_byte_buffer_destroy(&sealed);
    auto right = cfString(QStringLiteral("bootstrap"));
    auto wrong = cfString(QStringLiteral("Bootstrap"));
    QCOMPARE(takeText(tovraCryptoDecryptConfiguration(right.get(), contents.get())),
        QString::fromUtf8(json));
    QVERIFY(!tovraCryptoDecryptConfiguration(wrong.get(), contents.get()));
    auto plainJson = cfData(json);
    // JSON that was never sealed is refused, not handed back as it is, so a file cannot skip the
    // passphrase.
    QVERIFY(!tovraCryptoDecryptConfiguration(right.get(), plainJson.get()));

    // A well-formed file sealed with a dearer derivation (scrypt 2^18) than bootstrap files use
    // is refused: the file does not get to choose what opening it costs.
    tovra_kdf dearer;
    QVERIFY(tovra_kdf_descriptor(2, &dearer));
    data = tovra_byte_buffer_create(json.constData(), uint32_t(json.size()));
    pass = tovra_byte_buffer_create("bootstrap", 9);
    sealed = tovra_seal_with_passphrase(&engine, dearer, cipher, data, pass);
    QVERIFY(sealed);
    auto dearerContents
        = cfData(QByteArray(reinterpret_cast<const char *>(sealed->bytes), int(sealed->length)));
    tovra_byte_buffer_destroy(&data);
    tovra_byte_buffer_destroy(&pass);
    tovra_byte_buffer_destroy(&sealed);
    // The passphrase is the right one and the contents are intact, so the derivation setting is
    // the only reason left for refusal.
    QVERIFY(!tovraCryptoDecryptConfiguration(right.get(), dearerContents.get()));
}

void tst_TovraCoreKeys::serverKeys()
{
    // P-521 and P-256 keys made here; only the P-521 one is kept, and nothing breaks on junk.
    auto pem = [](const char *curve) {
        EVP_PKEY *key = EVP_EC_gen(curve);
        BIO *bio = BIO_new(BIO_s_mem());
        PEM_write_bio_PUBKEY(bio, key);
        char *data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        // The data pointer leads into the BIO's own memory, so the text is copied out before the
        // BIO is freed. The size is passed because that memory has no promised terminator.
        const QString text = QString::fromLatin1(data, int(size));
        BIO_free(bio);
        EVP_PKEY_free(key);
        return text;
    };
    const QString p521 = pem("P-521"), p256 = pem("P-256");
    QVERIFY(p521.startsWith(QLatin1String("-----BEGIN PUBLIC KEY-----")));
    // These callbacks make the array retain its values, so each string wrapper may go out of scope
    // at the end of its loop pass.
    CFMutableArrayRef keys = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    for (const QString &k : { p521, p256, QStringLiteral("junk") }) {
        auto s = cfString(k);
        CFArrayAppendValue(keys, s.get());
    }
    tovraCryptoSetServerKeys(keys);
    CFRelease(keys);
    // Checked after the array was released, so the library has to keep the keys in a form of its
    // own.
    QCOMPARE(int(tvc::serverKeys().size()), 1);
    QCOMPARE(tvc::serverKeys().front().size(), 134);
    // Null clears the list, which also leaves no process-wide server keys behind for later tests.
    tovraCryptoSetServerKeys(nullptr);
    QVERIFY(tvc::serverKeys().empty());
}

void tst_TovraCoreKeys::authHashNeedsBcryptSalt()
{
    int st = 0;
    auto pw = cfString(QStringLiteral("password"));
    auto shortSalt = cfString(QStringLiteral("abc"));
    QVERIFY(!authHashCreate(pw.get(), shortSalt.get(), &st));
    QCOMPARE(st, -2);
    // 22 characters, the length of a bcrypt salt: 16 bytes in the scheme's base64.
    auto salt = cfString(QStringLiteral("abcdefghijklmnopqrstuu"));
    const QString hash = takeText(authHashCreate(pw.get(), salt.get(), &st));
    QCOMPARE(st, 1);
    // 7 characters of prefix with the cost, 22 of salt and 31 of hash.
    QCOMPARE(hash.size(), 60);
    // Compares only 21 salt characters. 22 characters carry 132 bits for a 128-bit salt, so the
    // last one has four spare bits and may come back as another character.
    QVERIFY(hash.startsWith(QLatin1String("$2y$15$abcdefghijklmnopqrstu")));
}

// Runs with a core application object but without a GUI, so no display is needed.
QTEST_GUILESS_MAIN(tst_TovraCoreKeys)
#include "tst_TovraCoreKeys.moc"
