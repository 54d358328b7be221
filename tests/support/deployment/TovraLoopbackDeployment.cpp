/*
 * Joins the accounts, sign-in records, mailbox, HTTP servers, push channel and relay into one
 * server, linked by callbacks set in the constructor. The endpoint families register their
 * handlers through addEndpoint() or addServiceEndpoint(); a handler finds its device, opens the
 * request and answers through sealed() or refusal(). Devices come in through registerDevice(),
 * adoptRegisteredDevice() or registerWireDevice(), which fill the same two tables: app id to
 * device, and app id hash to app id. device() and deviceByHash() read these, so a device missing
 * there is unknown to the handlers that ask them.
 */
#include "support/deployment/TovraLoopbackDeployment.h"

#include "platform/tovracore/TovraCoreInternal.h"
#include "support/deployment/TovraEndpointFamily.h"

#include <QDateTime>

namespace tovratest {

TovraLoopbackDeployment::TovraLoopbackDeployment(
    const TestCertificate &certificate, QObject *parent)
    : QObject(parent)
    , m_certificate(certificate)
    , m_http(certificate)
    , m_storage(certificate)
{
    // Families register their paths while being made, so this has to happen in the body, once
    // m_http is constructed. m_switchboard is still null for the families made before it: their
    // handlers may use it later, their constructors may not.
    m_families.push_back(makeSignInFamily(*this));
    m_families.push_back(makeMessagesFamily(*this));
    m_families.push_back(makeUsersFamily(*this));
    m_families.push_back(makeKeysFamily(*this));
    m_families.push_back(makeProfilesFamily(*this));
    m_families.push_back(makeDirectoryFamily(*this));
    m_families.push_back(makeRegistrationFamily(*this));
    m_families.push_back(makeProvisioningFamily(*this));
    m_families.push_back(makeAccountDeviceFamily(*this));
    m_families.push_back(makeVerifyFamily(*this));
    m_families.push_back(makeContactsFamily(*this));
    m_switchboard = std::make_unique<TovraDeploymentSwitchboard>(*this, certificate);
    // Set only after the switchboard exists, since each queued message is handed straight to it.
    m_mailbox.setQueuedListener([this](const QString &appIdHash, const QJsonObject &download) {
        m_switchboard->posted(appIdHash, download);
    });
    m_families.push_back(makeAccountFamily(*this));
    // A termination carries the registration's proof of the password.
    m_accountSecurity.setProofCheck([this](const QString &userName, const QByteArray &proof) {
        return m_registrations.matchesProof(userName, proof);
    });
    // A forgotten password registers the address afresh under its confirmed transaction.
    m_registrations.setRekeyCheck([this](const QString &userName, const QString &transactionId) {
        return m_selfProvisioning.allowsPasswordReset(userName, transactionId);
    });
    // A token's user with an account already signs in on a further device with the password.
    m_selfProvisioning.setAccountCheck(
        [this](const QString &userName) { return m_registrations.hasAccount(userName); });
    m_families.push_back(makeSsoFamily(*this));
    m_relay = std::make_unique<TestRelay>(certificate);
    TestRelay *relay = m_relay.get();
    // The relay admits the event before its address is handed out, so a client that connects at
    // once is already expected.
    m_accounts.setCallRoom([this, relay](const QString &eventId) {
        relay->admitEvent(eventId);
        return relayAddress();
    });
    // Children, so that the deployment moves to another thread whole (TovraDeploymentThread); the
    // members still go before the QObject base, which then has no child left to delete.
    m_http.setParent(this);
    m_storage.setParent(this);
    m_switchboard->setParent(this);
}

TovraLoopbackDeployment::~TovraLoopbackDeployment()
{
    // These two callbacks reach m_switchboard and m_relay through this object, so they are cleared
    // before any member is destroyed.
    m_mailbox.setQueuedListener(nullptr);
    m_accounts.setCallRoom(nullptr);
}

bool TovraLoopbackDeployment::start()
{
    // The first failure ends the chain: later servers are not started, and those already started
    // are left running.
    return m_http.start() && m_storage.start() && m_switchboard->start() && m_relay->start();
}

QString TovraLoopbackDeployment::relayAddress() const
{
    return m_relay->port() ? QStringLiteral("127.0.0.1:%1").arg(m_relay->port()) : QString();
}

QString TovraLoopbackDeployment::address() const
{
    return m_http.baseUrl();
}

QString TovraLoopbackDeployment::apiBaseUrl() const
{
    return address() + QLatin1String(kApiPath);
}

// out must not be null: it is read back to register the device. On failure neither the password
// nor the device is recorded.
bool TovraLoopbackDeployment::createAccount(
    const QString &userName, const QString &password, const QString &sid, DeviceAccount *out)
{
    if (!m_accounts.createAccount(userName, password, sid, out))
        return false;
    m_accountSecurity.setPassword(userName, password);
    registerDevice(*out);
    return true;
}

bool TovraLoopbackDeployment::addDevice(
    const QString &userName, const QString &password, const QString &sid, DeviceAccount *out)
{
    // Unlike createAccount() and renewIdentity(), this does not hand the password to
    // m_accountSecurity.
    if (!m_accounts.addDevice(userName, password, sid, out))
        return false;
    registerDevice(*out);
    return true;
}

bool TovraLoopbackDeployment::renewIdentity(
    const QString &userName, const QString &password, const QString &sid, DeviceAccount *out)
{
    // Entries of devices registered earlier stay in m_devices; only the device in out is inserted
    // or replaced.
    if (!m_accounts.renewIdentity(userName, password, sid, out))
        return false;
    m_accountSecurity.setPassword(userName, password);
    registerDevice(*out);
    return true;
}

void TovraLoopbackDeployment::noteAccountTerminated(const QString &userName)
{
    // Removed before the signal, so directly connected slots run after the registration is gone.
    // The device tables are not touched.
    m_registrations.removeAccount(userName);
    emit accountTerminated(userName);
}

bool TovraLoopbackDeployment::uploadMessageKeys(const DeviceAccount &account, int count)
{
    int status = 0;
    // Offline, so that no switchboard channel of the device is kicked.
    TovraSessionCtx *session = m_accounts.signIn(account, &status);
    if (!session)
        return false;
    bool uploaded = true;
    const long long stamp = now();
    // Two uploads in one session: with count 100, first 100 one-time keys, then a single fallback
    // key. If the second fails the result is false, yet the first batch stays accepted.
    for (const bool fallback : { false, true }) {
        const int number = fallback ? 1 : count;
        CFNumberRef countRef = CFNumberCreate(nullptr, kCFNumberIntType, &number);
        CFNumberRef timeRef = CFNumberCreate(nullptr, kCFNumberLongLongType, &stamp);
        TovraKeygenReceipt *receipt
            = activeSessionGenerateEcKeys(session, countRef, fallback, timeRef, &status);
        CFRelease(countRef);
        CFRelease(timeRef);
        // The null check guards the read of uploadText, which has to be taken before the receipt
        // is freed below.
        uploaded = receipt
            && m_accounts.acceptKeyUpload(account.appId, tvc::textOf(receipt->uploadText));
        freeKeygenReceipt(receipt);
        if (!uploaded)
            break;
    }
    // Reached after a failed round too, because the loop breaks instead of returning; otherwise
    // the session would stay open.
    logoutActiveSession(session);
    return uploaded;
}

TovraSessionCtx *TovraLoopbackDeployment::signIn(const DeviceAccount &account, int *status)
{
    TovraSessionCtx *session = m_accounts.signIn(account, status);
    // Told only once the session exists, as signedIn() needs the new key in force. Passing false
    // marks a fresh sign-in, which kicks the device's open channels.
    if (session)
        m_switchboard->signedIn(account.appId, false);
    return session;
}

void TovraLoopbackDeployment::registerDevice(const DeviceAccount &account)
{
    m_signIns.addDevice(account);
    // The hash comes from the entry in m_accounts, so the device must be there already; if it is
    // not, only the sign-in record is made and device() will not find it.
    for (const DevicePublic &device : m_accounts.devices(account.userName)) {
        if (device.appId == account.appId) {
            m_devices.insert(device.appId, { device.userName, device.appId, device.appIdHash });
            m_appIdByHash.insert(device.appIdHash, device.appId);
        }
    }
}

void TovraLoopbackDeployment::adoptRegisteredDevice(const RegisteredDevice &registered)
{
    DevicePublic device;
    device.userName = registered.userName;
    device.appId = registered.appId;
    // Computed here, as hex SHA-256 of the UTF-8 app id, because the registration does not supply
    // it. The mailbox and deviceByHash() go by this value.
    device.appIdHash = tvc::hexOf(tvc::sha256(registered.appId.toUtf8()));
    device.chain = registered.chain;
    device.deviceId = registered.deviceId;
    device.nodeSignature = registered.nodeSignature;
    device.fallbackKey = registered.fallbackKey;
    m_accounts.addRegisteredDevice(device, registered.signingKey);
    m_signIns.setRefreshKey(registered.appId, registered.refreshKey);
    m_devices.insert(device.appId, { device.userName, device.appId, device.appIdHash });
    m_appIdByHash.insert(device.appIdHash, device.appId);
}

void TovraLoopbackDeployment::setLegacySeed(const QString &appId, const QByteArray &seed)
{
    m_legacySeeds.insert(appId, seed);
    // Replaces the device's refresh key with an empty one. Call this after
    // adoptRegisteredDevice(), which would set a key again.
    m_signIns.setRefreshKey(appId, QByteArray());
}

// Makes the device known to the sign-in records and lookup tables only. m_accounts is not told, so
// nothing here gives it the device's chain or signing key.
void TovraLoopbackDeployment::registerWireDevice(
    const QString &userName, const QString &appId, const QByteArray &refreshKey)
{
    DeviceAccount account;
    account.userName = userName;
    account.appId = appId;
    account.refreshKey = refreshKey;
    m_signIns.addDevice(account);
    const QString appIdHash = tvc::hexOf(tvc::sha256(appId.toUtf8()));
    m_devices.insert(appId, { userName, appId, appIdHash });
    m_appIdByHash.insert(appIdHash, appId);
}

// The pointer leads into m_devices itself, so do not keep it across a registration. Null means
// unknown.
const TovraLoopbackDeployment::Device *TovraLoopbackDeployment::device(const QString &appId) const
{
    const auto it = m_devices.constFind(appId);
    return it == m_devices.constEnd() ? nullptr : &it.value();
}

const TovraLoopbackDeployment::Device *TovraLoopbackDeployment::deviceByHash(
    const QString &appIdHash) const
{
    // An unknown hash turns into an empty app id, whose lookup then gives null.
    return device(m_appIdByHash.value(appIdHash));
}

qint64 TovraLoopbackDeployment::now() const
{
    // Whole seconds since the epoch; m_clock, when set, replaces the system time.
    return m_clock ? m_clock() : QDateTime::currentSecsSinceEpoch();
}

QVector<TovraOpenAck> TovraLoopbackDeployment::openAcks(const QString &senderUserName) const
{
    return m_mailbox.opensOfSender(tvc::normalisedName(senderUserName));
}

QStringList TovraLoopbackDeployment::waiting(const QString &appId) const
{
    QStringList ids;
    const Device *d = device(appId);
    if (!d)
        return ids;
    // The mailbox is keyed by app id hash, hence the device lookup first. An unknown device gives
    // the same empty list as one with nothing waiting.
    for (const QJsonObject &download : m_mailbox.waiting(d->appIdHash))
        ids.append(download.value(QStringLiteral("msgid")).toString());
    return ids;
}

void TovraLoopbackDeployment::addEndpoint(const QByteArray &path, const Endpoint &endpoint)
{
    m_http.setHandler(QByteArray(kApiPath) + path, endpoint);
}

TovraLoopbackDeployment::Endpoint TovraLoopbackDeployment::endpoint(const QByteArray &path) const
{
    // Adds the prefix as addEndpoint() does, so pass the same short path, such as
    // "/rotateKey.php".
    return m_http.handler(QByteArray(kApiPath) + path);
}

void TovraLoopbackDeployment::addServiceEndpoint(const QByteArray &path, const Endpoint &endpoint)
{
    m_http.setHandler(path, endpoint);
}

// Fills appId, text and blob even when it returns false; rely on body only after true. The cheap
// checks come first, so openRequest() sees only known devices and non-empty text.
bool TovraLoopbackDeployment::openSessionRequest(const Request &request, SessionRequest *out) const
{
    out->appId = QString::fromUtf8(part(request, "json_id"));
    out->text = QString::fromUtf8(part(request, "json_secure"));
    out->blob = part(request, "blob");
    return device(out->appId) && !out->text.isEmpty()
        && m_accounts.openRequest(out->appId, out->text, &out->body);
}

TovraLoopbackDeployment::Reply TovraLoopbackDeployment::sealed(
    const QString &appId, const QJsonObject &reply) const
{
    const QByteArray body = m_accounts.sealReply(appId, reply);
    // An empty body means that sealing failed, and an empty 200 would tell the client nothing, so
    // it becomes a refusal.
    return body.isEmpty() ? refusal() : Reply { 200, body };
}

TovraLoopbackDeployment::Reply TovraLoopbackDeployment::refusal(int apiCode)
{
    // The code goes out as plain decimal text, unsealed, so it also works without a session:
    // refusal(7) has the body "7" and still HTTP status 200.
    return Reply { 200, QByteArray::number(apiCode) };
}

QByteArray TovraLoopbackDeployment::part(const Request &request, const QByteArray &name)
{
    // The first part of that name wins. A missing part and an empty one both come back empty, so
    // callers cannot tell them apart.
    for (const LoopbackHttpServer::Part &p : request.parts) {
        if (p.name == name)
            return p.body;
    }
    return QByteArray();
}

} // namespace tovratest
