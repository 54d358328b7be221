/*
 * Plays the message server in memory: accounts are kept by normalised name, session keys by app
 * id. A device enters through createAccount(), addDevice(), renewIdentity() or
 * addRegisteredDevice(), and signIn() then gives the client context and the server the same
 * session key. The request handlers open their text with that key and seal the answer with it, so
 * a device without one gets nothing through. Uploaded one-time keys wait on the device record
 * until validation hands them out, and deliver() turns one post into a sealed download for each
 * recipient device.
 */
#include "support/tovracore/TovraTestServer.h"

#include "crypto/tovra_kdf.h"
#include "platform/tovracore/TovraCoreInternal.h"

#include <QJsonArray>

namespace tovratest {

using namespace tvc;

namespace {

// The word list of the verification phrases the program records (its first list is the older one).
constexpr int kVideoWordList = 2;

} // namespace

// Makes a device's key material and splits it in two: out receives the sealed and private parts
// the client signs in with, the account receives only the public record. Empty rootKeys start a
// new identity, and an account's stored ones join the new device to it.
bool TovraTestServer::addDeviceRecord(const QString &userName, const QString &password,
    const QString &sid, const QByteArray &rootKeys, DeviceAccount *out)
{
    AccountBytes bytes;
    if (!out || !makeAccountDevice(userName, password, sid, rootKeys, &bytes))
        return false;
    const QString name = normalisedName(userName);
    out->userName = name;
    out->password = password;
    out->sid = sid;
    out->userNameSealed = bytes.userName;
    out->appIdSealed = bytes.appId;
    out->ePrivateKey = bytes.ePrivateKey;
    out->userSigningKey = bytes.userSigningKey;
    out->refreshKey = bytes.refreshKey;
    out->verifyInfo = bytes.verifyInfo;
    out->lastApid = bytes.lastApid;
    out->keyBlob = bytes.keyBlob;
    out->deviceSettings = bytes.deviceSettings;
    out->appId = bytes.appIdClear;
    out->rootKeys = bytes.rootKeys;

    // Indexing creates the account when this is its first device.
    Account &account = m_accounts[name];
    // Only the first device sets the root keys. Later ones were made from these same keys, and
    // renewIdentity() empties the field first so that new ones can take their place.
    if (account.rootKeys.isEmpty())
        account.rootKeys = bytes.rootKeys;
    Buffer chainBytes = toBuffer(bytes.devicePublicChain);
    tovra_identity_chain *chain = tovra_identity_chain_parse(&engine(), chainBytes.get());
    if (!chain)
        return false;
    // The signing key is read from the root of the parsed chain, so it has to be copied out before
    // the chain is destroyed.
    account.signingKey = toBytes(chain->root->signing_key->public_data);
    tovra_identity_chain_destroy(&chain);
    DevicePublic device;
    device.userName = name;
    device.appId = bytes.appIdClear;
    // The hash is the hex SHA-256 of the app id's UTF-8 text. Senders name recipient devices by
    // it, and deliver() looks them up through it.
    device.appIdHash = hexOf(sha256(bytes.appIdClear.toUtf8()));
    device.chain = bytes.devicePublicChain;
    device.deviceId = bytes.deviceId;
    device.nodeSignature = bytes.nodeSignature;
    account.devices.append(device);
    return true;
}

// Names that normalise alike are one account, so a second spelling of an existing name is refused.
bool TovraTestServer::createAccount(
    const QString &userName, const QString &password, const QString &sid, DeviceAccount *out)
{
    if (m_accounts.contains(normalisedName(userName)))
        return false;
    return addDeviceRecord(userName, password, sid, QByteArray(), out);
}

// Needs an existing account, whose root keys are passed on so that the new device belongs to the
// same identity.
bool TovraTestServer::addDevice(
    const QString &userName, const QString &password, const QString &sid, DeviceAccount *out)
{
    const auto it = m_accounts.constFind(normalisedName(userName));
    if (it == m_accounts.constEnd())
        return false;
    return addDeviceRecord(userName, password, sid, it->rootKeys, out);
}

// Replaces the identity of an existing account with a new one that has a single device. Backups
// and the stored video stay, since only the keys and the device list are cleared.
bool TovraTestServer::renewIdentity(
    const QString &userName, const QString &password, const QString &sid, DeviceAccount *out)
{
    const auto it = m_accounts.find(normalisedName(userName));
    if (it == m_accounts.end() || !out)
        return false;
    // The app ids come from the device list, so the session keys must go before the list is
    // cleared. From then on requests of the old devices no longer open.
    for (const DevicePublic &device : qAsConst(it->devices))
        m_sessionKeys.remove(device.appId);
    it->rootKeys.clear();
    it->signingKey.clear();
    it->devices.clear();
    return addDeviceRecord(userName, password, sid, QByteArray(), out);
}

// Takes a device whose keys were made elsewhere, creating the account if needed. The signing key
// given last becomes the account's key, while the root keys are left as they are.
void TovraTestServer::addRegisteredDevice(const DevicePublic &device, const QByteArray &signingKey)
{
    Account &account = m_accounts[normalisedName(device.userName)];
    account.signingKey = signingKey;
    account.devices.append(device);
}

// Signs in the way a device does from its disk: the sealed parts become a saved context, from
// which a session is generated with the password. Returns null if either step fails. The status is
// handed only to the second step, so this code does not write it when the saved context cannot be
// built.
TovraSessionCtx *TovraTestServer::signIn(const DeviceAccount &a, int *status)
{
    CFDataRef userName = newData(a.userNameSealed), appId = newData(a.appIdSealed),
              refresh = newData(a.refreshKey), ePriv = newData(a.ePrivateKey),
              sign = newData(a.userSigningKey), vinfo = newData(a.verifyInfo),
              settings = newData(a.deviceSettings), blob = newData(a.keyBlob);
    CFNumberRef apid = newNumber64(a.lastApid), build = newNumber32(4390501);
    CFStringRef sid = newString(a.sid), password = newString(a.password);
    TovraSavedCtx *saved = nullptr;
    TovraSessionCtx *ctx = nullptr;
    if (initSavedCtxDisk(&saved, userName, appId, refresh, ePriv, sign, apid, vinfo, nullptr)
        == TOVRA_STATUS_OK)
        ctx = initSessionWithSavedCtxGenNewContext(
            saved, build, sid, settings, password, nullptr, blob, status);
    freeSavedCtx(saved);
    // Each of the twelve objects created above is released here, on success and failure alike. One
    // added above must be added to this list too, or it leaks.
    for (CFTypeRef v :
        { CFTypeRef(userName), CFTypeRef(appId), CFTypeRef(refresh), CFTypeRef(ePriv),
            CFTypeRef(sign), CFTypeRef(vinfo), CFTypeRef(settings), CFTypeRef(blob),
            CFTypeRef(apid), CFTypeRef(build), CFTypeRef(sid), CFTypeRef(password) })
        release(v);
    if (ctx) {
        const QByteArray key = serialisedRandomKey();
        // Client and server must hold the same key, or no request would open. Signing in again
        // with the same app id replaces the server's copy, so requests sealed under the earlier
        // session's key stop opening.
        adoptServerSessionKey(ctx, key);
        m_sessionKeys.insert(a.appId, key);
    }
    return ctx;
}

// Looks up with value(), so an unknown user gives an empty key and no account is created by
// asking.
QByteArray TovraTestServer::userSigningKey(const QString &userName) const
{
    return m_accounts.value(normalisedName(userName)).signingKey;
}

QVector<DevicePublic> TovraTestServer::devices(const QString &userName) const
{
    return m_accounts.value(normalisedName(userName)).devices;
}

// Fails for a device that has no session key, before any decryption is tried. The handlers rely on
// this to turn away devices that are not signed in.
bool TovraTestServer::openRequest(
    const QString &appId, const QString &jsonSecure, QJsonObject *request) const
{
    const QByteArray key = m_sessionKeys.value(appId);
    return !key.isEmpty() && tvc::openRequest(key, appId, jsonSecure, request);
}

// Empty bytes mean that the device has no session key here.
QByteArray TovraTestServer::sealReply(const QString &appId, const QJsonObject &reply) const
{
    const QByteArray key = m_sessionKeys.value(appId);
    return key.isEmpty() ? QByteArray() : tvc::sealReply(key, appId, reply);
}

// Changes the password of a key blob without changing the keys in it: the storage keys are opened
// with the old password, serialised, and sealed under the new one. A wrong old password yields no
// keys, hence no plain text, and the result is empty.
QByteArray TovraTestServer::resealKeyBlob(
    const QByteArray &blob, const QString &oldPassword, const QString &newPassword)
{
    Buffer b = toBuffer(blob), oldPw = toBuffer(oldPassword.toUtf8()),
           newPw = toBuffer(newPassword.toUtf8());
    if (!b || !oldPw || !newPw)
        return QByteArray();
    tovra_storage_keys *keys
        = tovra_crypto_ctx_open_sealed_storage_keys(&engine(), b.get(), oldPw.get());
    // The serialised copy stands on its own, so the opened keys can be destroyed right after it is
    // made.
    Buffer plain(keys ? tovra_storage_keys_serialise(keys) : nullptr);
    tovra_storage_keys_destroy(&keys);
    tovra_kdf kdf;
    tovra_cipher cipher;
    if (!plain || !tovra_kdf_descriptor(1, &kdf)
        || !tovra_cipher_by_id(TOVRA_CIPHER_AES256_GCM, &cipher))
        return QByteArray();
    Buffer sealed(tovra_seal_with_passphrase(&engine(), kdf, cipher, plain.get(), newPw.get()));
    return toBytes(sealed.get());
}

// The pointer leads into the account's own device list, so changes through it are kept. It holds
// only until that list or the account table is changed.
DevicePublic *TovraTestServer::deviceByAppId(const QString &appId)
{
    for (Account &account : m_accounts) {
        for (DevicePublic &device : account.devices) {
            if (device.appId == appId)
                return &device;
        }
    }
    return nullptr;
}

const DevicePublic *TovraTestServer::deviceByAppIdHash(const QString &appIdHash) const
{
    for (const Account &account : m_accounts) {
        for (const DevicePublic &device : account.devices) {
            if (device.appIdHash == appIdHash)
                return &device;
        }
    }
    return nullptr;
}

// Stores the public keys a device uploads for others to use. The app id must be known, its request
// must open, and the operation must be "rotateKey"; otherwise nothing is stored.
bool TovraTestServer::acceptKeyUpload(const QString &appId, const QString &uploadText)
{
    QJsonObject request;
    DevicePublic *device = deviceByAppId(appId);
    if (!device || !openRequest(appId, uploadText, &request)
        || request.value(QStringLiteral("op")).toString() != QLatin1String("rotateKey"))
        return false;
    const QJsonArray keys = request.value(QStringLiteral("keys")).toArray();
    const bool fallback = request.value(QStringLiteral("fallback")).toBool();
    for (int i = 0; i < keys.size(); ++i) {
        const QByteArray key = unb64(keys.at(i).toObject().value(QStringLiteral("key")));
        // With keys K0, K1, K2, a fallback upload makes K0 the fallback key and queues K1 and K2;
        // an ordinary upload queues all three behind those already waiting. A fallback upload with
        // no keys keeps the old fallback.
        if (fallback && i == 0)
            device->fallbackKey = key; // the first key of a fallback upload replaces the old one
        else
            device->ephemeralKeys.append(key);
    }
    return true;
}

// Gives one key per device of the user and uses up the one-time keys as it does so. A device
// holding A and B with fallback F gives A, then B, then F on every further call until new keys are
// uploaded.
QVector<DevicePublic> TovraTestServer::handOut(const QString &userName, const QString &exceptAppId)
{
    QVector<DevicePublic> out;
    auto it = m_accounts.find(normalisedName(userName));
    if (it == m_accounts.end())
        return out;
    for (DevicePublic &device : it->devices) {
        // The asking device is left out, and so is a device with no key at all, as there is
        // nothing to encrypt to.
        if (device.appId == exceptAppId
            || (device.ephemeralKeys.isEmpty() && device.fallbackKey.isEmpty()))
            continue;
        DevicePublic copy = device;
        // The key is taken from the stored device, not from the copy, so the next caller cannot
        // get it again.
        copy.handedOutKey = device.ephemeralKeys.isEmpty() ? device.fallbackKey
                                                           : device.ephemeralKeys.takeFirst();
        // The copy was made before the key was taken and still holds the whole queue; clearing it
        // leaves the caller only the key handed out.
        copy.ephemeralKeys.clear();
        copy.fallbackKey.clear();
        out.append(copy);
    }
    return out;
}

// Fans one posted message out to the devices its request lists. All downloads share the message
// id, time and packet, but each is sealed with its recipient's own session key.
bool TovraTestServer::deliver(
    const QString &senderAppId, const QString &requestText, const QByteArray &blob, Delivery *out)
{
    QJsonObject request;
    const DevicePublic *sender = deviceByAppId(senderAppId);
    if (!sender || !out || blob.isEmpty() || !openRequest(senderAppId, requestText, &request)
        || request.value(QStringLiteral("op")).toString() != QLatin1String("postMessage"))
        return false;
    // Sixteen random bytes make an id of 32 hex digits.
    out->msgId = hexOf(randomBytes(16));
    const qint64 ts = qint64(request.value(QStringLiteral("ts")).toDouble());
    for (const QJsonValue &v : request.value(QStringLiteral("recipients")).toArray()) {
        const QString appIdHash = v.toObject().value(QStringLiteral("app")).toString();
        const DevicePublic *device = deviceByAppIdHash(appIdHash);
        // One unknown recipient fails the whole post. By then out may hold downloads of earlier
        // recipients, and its postReply has not been written, so out is meaningful only when the
        // call returns true.
        if (!device)
            return false;
        const QJsonObject download { { QStringLiteral("api"), 0 },
            { QStringLiteral("msgid"), out->msgId },
            { QStringLiteral("vgroupid"), request.value(QStringLiteral("vgroupid")) },
            { QStringLiteral("type"), request.value(QStringLiteral("type")) },
            { QStringLiteral("ts"), double(ts) }, { QStringLiteral("usec"), 0 },
            { QStringLiteral("sender"), sender->userName },
            { QStringLiteral("sender_app"), sender->appIdHash },
            { QStringLiteral("packet"), b64(blob) } };
        // A recipient without a session key gets an empty sealed download; the plain one beside it
        // is filled all the same.
        out->downloads.insert(appIdHash, sealReply(device->appId, download));
        out->plainDownloads.insert(appIdHash, download);
    }
    out->postReply = sealReply(senderAppId,
        { { QStringLiteral("api"), 0 }, { QStringLiteral("msgid"), out->msgId },
            { QStringLiteral("ts"), double(ts) }, { QStringLiteral("usec"), 0 } });
    return true;
}

// Finds the account a device belongs to. The handlers use it to tell who is asking from the app id
// instead of from a name in the request.
TovraTestServer::Account *TovraTestServer::accountOfApp(const QString &appId)
{
    for (Account &account : m_accounts) {
        for (const DevicePublic &device : account.devices) {
            if (device.appId == appId)
                return &account;
        }
    }
    return nullptr;
}

// Stores and returns the two backups of the asking account. A request that cannot be opened gets
// empty bytes; one that opens but has an unknown operation, an empty upload or a wrong contact
// hash gets a sealed reply with code 2.
QByteArray TovraTestServer::handleBackup(
    const QString &appId, const QString &requestText, const QByteArray &blob)
{
    QJsonObject request;
    Account *account = accountOfApp(appId);
    if (!account || !openRequest(appId, requestText, &request))
        return QByteArray();
    const QString op = request.value(QStringLiteral("op")).toString();
    QJsonObject reply { { QStringLiteral("api"), 0 } };
    if (op == QLatin1String("setGroupBackup") && !blob.isEmpty()) {
        account->convoBackup = blob;
    } else if (op == QLatin1String("getGroupBackup")) {
        // An account that never stored a backup still gets code 0, with an empty blob.
        reply.insert(QStringLiteral("blob"), b64(account->convoBackup));
    } else if (op == QLatin1String("setContacts") && !blob.isEmpty()
        && request.value(QStringLiteral("blob_hash")).toString() == hexOf(sha256(blob))) {
        account->contactBackup = blob;
        // The version is the time the client sent, not a counter: an upload with time 1700 is
        // answered with version 1700. It is not compared with the stored one, so the last upload
        // wins even if its time is smaller.
        account->contactVersion = qint64(request.value(QStringLiteral("time")).toDouble());
        reply.insert(QStringLiteral("version"), double(account->contactVersion));
    } else if (op == QLatin1String("getContacts")) {
        reply.insert(QStringLiteral("version"), double(account->contactVersion));
        reply.insert(QStringLiteral("blob"), b64(account->contactBackup));
    } else {
        reply.insert(QStringLiteral("api"), 2);
    }
    return sealReply(appId, reply);
}

// Keeps the identity video and its signed-in owner's verification info, and gives a video to any
// signed-in device that asks.
QByteArray TovraTestServer::handleVerification(
    const QString &appId, const QString &requestText, const QByteArray &blob)
{
    QJsonObject request;
    Account *account = accountOfApp(appId);
    if (!account || !openRequest(appId, requestText, &request))
        return QByteArray();
    const QString op = request.value(QStringLiteral("op")).toString();
    QJsonObject reply { { QStringLiteral("api"), 0 } };
    if (op == QLatin1String("setVerificationData") && !blob.isEmpty()
        && request.value(QStringLiteral("blob_hash")).toString() == hexOf(sha256(blob))
        && !unb64(request.value(QStringLiteral("vinfo"))).isEmpty()) {
        // Both parts are replaced together. The conditions above have already ruled out an empty
        // video, a hash that does not match and info that decodes to nothing, so a refused upload
        // leaves the old pair intact.
        account->video = blob;
        account->videoInfo = unb64(request.value(QStringLiteral("vinfo")));
    } else if (op == QLatin1String("getVerificationData")) {
        // The video wanted is that of the user named in the request, not the asker's. An unknown
        // name gives an empty account and so the same code 2 as a user without a video.
        const Account owner
            = m_accounts.value(normalisedName(request.value(QStringLiteral("user")).toString()));
        if (owner.video.isEmpty()) {
            reply.insert(QStringLiteral("api"), 2);
        } else {
            reply.insert(QStringLiteral("blob"), b64(owner.video));
            // The version names the word list the video's phrase is read from, not an upload
            // count: the program's recorder speaks the second list.
            reply.insert(QStringLiteral("version"), kVideoWordList);
        }
    } else {
        reply.insert(QStringLiteral("api"), 2);
    }
    return sealReply(appId, reply);
}

QString TovraTestServer::verifyInfoText(const QString &userName) const
{
    return b64(m_accounts.value(normalisedName(userName)).videoInfo);
}

// The reference is writable, so a test can alter what later requests are served. Indexing also
// creates an account for an unknown name, which createAccount() would then refuse.
QByteArray &TovraTestServer::storedVideo(const QString &userName)
{
    return m_accounts[normalisedName(userName)].video;
}

// Builds the reply that "getContacts" would get, but without a request, for a test that needs the
// bytes directly.
QByteArray TovraTestServer::contactBackupReply(const QString &appId) const
{
    for (const Account &account : m_accounts) {
        for (const DevicePublic &device : account.devices) {
            if (device.appId != appId)
                continue;
            return sealReply(appId,
                { { QStringLiteral("api"), 0 },
                    { QStringLiteral("version"), double(account.contactVersion) },
                    { QStringLiteral("blob"), b64(account.contactBackup) } });
        }
    }
    return QByteArray();
}

// The reply is sealed with the asking device's own key, so it opens normally there, while the blob
// inside belongs to another account.
QByteArray TovraTestServer::foreignBackupReply(
    const QString &appId, const QString &ofUser, bool contacts) const
{
    const Account other = m_accounts.value(normalisedName(ofUser));
    return sealReply(appId,
        { { QStringLiteral("api"), 0 }, { QStringLiteral("version"), 1 },
            { QStringLiteral("blob"), b64(contacts ? other.contactBackup : other.convoBackup) } });
}

namespace {

// Validation code for the asking account when none of its other devices can be addressed.
constexpr int kNothingToAddress = 27;

// Two different keys go by the name "key": the outer one is the account's signing key, the one in
// each device entry is the key handed out for this message.
QJsonObject validatedUser(
    const QString &name, const QByteArray &signingKey, const QVector<DevicePublic> &devices)
{
    QJsonArray listed;
    for (const DevicePublic &d : devices)
        listed.append(QJsonObject { { QStringLiteral("app"), d.appId },
            { QStringLiteral("chain"), b64(d.chain) }, { QStringLiteral("devid"), b64(d.deviceId) },
            { QStringLiteral("sig"), b64(d.nodeSignature) },
            { QStringLiteral("key"), b64(d.handedOutKey) } });
    return { { QStringLiteral("id"), name }, { QStringLiteral("key"), b64(signingKey) },
        { QStringLiteral("devices"), listed } };
}

} // namespace

// Answers which devices a message can go to, or whether a user exists. Unlike the backup and video
// handlers, it answers an unknown operation with empty bytes instead of a sealed code.
QByteArray TovraTestServer::handleValidation(const QString &appId, const QString &requestText)
{
    QJsonObject request;
    if (!accountOfApp(appId) || !openRequest(appId, requestText, &request))
        return QByteArray();
    const QString op = request.value(QStringLiteral("op")).toString();
    QJsonArray results;
    if (op == QLatin1String("validateUsers")) {
        // Each name adds exactly one result, also when it is unknown, so results keep the order of
        // the names asked for.
        for (const QJsonValue &v : request.value(QStringLiteral("users")).toArray()) {
            const QString name = normalisedName(v.toString());
            if (!m_accounts.contains(name)) {
                results.append(QJsonObject { { QStringLiteral("code"), 2 } }); // no such user
                continue;
            }
            // The asking account's other devices are listed too: they get the synced copy. With
            // none, the asker is answered 27 (nothing to address), which the client drops.
            const QVector<DevicePublic> devices = handOut(name, appId);
            // The name is known to exist here, so indexing adds nothing, and equal addresses mean
            // that the asker named itself. Another user without usable devices still gets code 0,
            // with an empty device list.
            if (devices.isEmpty() && accountOfApp(appId) == &m_accounts[name]) {
                results.append(QJsonObject { { QStringLiteral("code"), kNothingToAddress } });
                continue;
            }
            results.append(QJsonObject { { QStringLiteral("code"), 0 },
                { QStringLiteral("user"),
                    validatedUser(name, m_accounts.value(name).signingKey, devices) } });
        }
    } else if (op == QLatin1String("searchUser")) {
        // A reply set by the test replaces the look-up. It gets the request's "vid" unless it
        // brings its own, which lets a test answer with a mismatched one.
        if (m_replyOverrides.contains(op)) {
            QJsonObject reply = m_replyOverrides.value(op);
            if (!reply.contains(QStringLiteral("vid")))
                reply.insert(QStringLiteral("vid"), request.value(QStringLiteral("vid")));
            return sealReply(appId, reply);
        }
        const QString name = normalisedName(request.value(QStringLiteral("name")).toString());
        const auto it = m_accounts.constFind(name);
        if (!name.isEmpty() && it != m_accounts.constEnd()) {
            // A look-up hands out no keys: the devices are listed without them.
            QVector<DevicePublic> devices;
            for (const DevicePublic &d : it->devices) {
                if (d.appId != appId)
                    devices.append(d);
            }
            results.append(QJsonObject { { QStringLiteral("code"), 0 },
                { QStringLiteral("user"), validatedUser(name, it->signingKey, devices) } });
        } else if (m_reportsSearchMisses) {
            // When misses are not reported, the result list simply stays empty.
            results.append(QJsonObject { { QStringLiteral("code"), 2 } }); // no such user
        }
    } else {
        return QByteArray();
    }
    // The request's "vid" is sent back so that the reply can be matched to its question.
    return sealReply(appId,
        { { QStringLiteral("api"), 0 },
            { QStringLiteral("vid"), request.value(QStringLiteral("vid")) },
            { QStringLiteral("results"), results } });
}

} // namespace tovratest
