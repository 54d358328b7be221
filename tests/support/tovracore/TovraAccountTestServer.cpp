/*
 * Plays the server side of account and network requests from in-memory tables: accounts by
 * lower-cased user name, devices by app id and networks by id. A test first fills the tables
 * through the setters, then passes opened requests to handle(), which picks a branch by "op",
 * changes the tables and returns an object with an "api" code. The getters let the test look at
 * the outcome. Setters reach an account through operator[], which creates it on first use, while
 * the getters use value(), so asking about an unknown user yields defaults and adds nothing.
 */
#include "support/tovracore/TovraAccountTestServer.h"

#include <QCryptographicHash>
#include <QJsonArray>

#include <algorithm>

namespace tovratest {

namespace {

// Server codes of the answers below.
constexpr int kApiOk = 0;
constexpr int kApiDeviceNotInAccount = 5;
constexpr int kApiValidation = 9;
constexpr int kApiInvalidPassword = 13;
constexpr int kApiWrongCode = 30;
constexpr int kApiNetworkRefused = 31;
constexpr int kApiTwoFactorAlreadyOn = 53;

// Starts a reply; branches that return data insert their fields into this object afterwards.
QJsonObject api(int code)
{
    return { { QStringLiteral("api"), code } };
}

QJsonObject networkJson(const NetworkRecord &n)
{
    QJsonObject out { { QStringLiteral("id"), n.id }, { QStringLiteral("name"), n.name },
        { QStringLiteral("version"), n.version },
        { QStringLiteral("admins"), QJsonArray::fromStringList(n.admins) } };
    // Without an image the field is left out rather than sent as an empty text.
    if (!n.image.isEmpty())
        out.insert(QStringLiteral("image"), n.image);
    return out;
}

// A missing or non-array value gives an empty list, so callers need no check of their own; an item
// that is not a string becomes an empty text.
QStringList textsOf(const QJsonValue &value)
{
    QStringList out;
    for (const QJsonValue &item : value.toArray())
        out.append(item.toString());
    return out;
}

} // namespace

// The name is lower-cased just as key() does it, so "Bob" and "bob" give the same proof, while the
// password stays case-sensitive. The line breaks keep the parts apart.
QByteArray TovraAccountTestServer::passwordProof(const QString &userName, const QString &password)
{
    return QCryptographicHash::hash(
        "tovra-test-proof\n" + userName.toLower().toUtf8() + '\n' + password.toUtf8(),
        QCryptographicHash::Sha256);
}

void TovraAccountTestServer::setPassword(const QString &userName, const QString &password)
{
    // Only the hash of the proof is stored, so checkPasswordProof has to hash what it receives
    // once more before comparing.
    m_accounts[key(userName)].proofHash
        = QCryptographicHash::hash(passwordProof(userName, password), QCryptographicHash::Sha256);
}

bool TovraAccountTestServer::checkPasswordProof(
    const QString &userName, const QByteArray &proof) const
{
    // Either judge is enough: when this one is unset or says no, the stored hash still decides. It
    // receives the user name as given, not lower-cased.
    if (m_proofCheck && m_proofCheck(userName, proof))
        return true;
    const QByteArray stored = m_accounts.value(key(userName)).proofHash;
    // An empty hash means that no password was recorded for the account, and then no proof can
    // match here.
    return !stored.isEmpty()
        && QCryptographicHash::hash(proof, QCryptographicHash::Sha256) == stored;
}

bool TovraAccountTestServer::isTerminated(const QString &userName) const
{
    return m_accounts.value(key(userName)).terminated;
}

void TovraAccountTestServer::setDeviceDetails(const QString &appId, const DeviceDetails &details)
{
    // Replaces the whole record, including the suspended flag, so passing fresh details also lifts
    // a suspension.
    m_devices.insert(appId, details);
}

DeviceDetails TovraAccountTestServer::deviceDetails(const QString &appId) const
{
    return m_devices.value(appId);
}

void TovraAccountTestServer::setIdentities(
    const QString &userName, const QVector<LinkedIdentity> &identities)
{
    // Issues no codes: an unconfirmed identity placed here has no pending code unless idConnect
    // made one for the same value.
    m_accounts[key(userName)].identities = identities;
}

QVector<LinkedIdentity> TovraAccountTestServer::identities(const QString &userName) const
{
    return m_accounts.value(key(userName)).identities;
}

QString TovraAccountTestServer::pendingCode(const QString &userName, const QString &value) const
{
    return m_accounts.value(key(userName)).pendingCodes.value(value);
}

void TovraAccountTestServer::setAuthenticatorCode(const QString &userName, const QString &code)
{
    m_accounts[key(userName)].authenticatorCode = code;
}

bool TovraAccountTestServer::twoFactorActive(const QString &userName) const
{
    return m_accounts.value(key(userName)).twoFactor;
}

void TovraAccountTestServer::addNetwork(const NetworkRecord &network)
{
    m_networks.insert(network.id, network);
}

void TovraAccountTestServer::setNetworkOf(const QString &userName, const QString &networkId)
{
    // The id is not checked against the known networks; for an unknown one getNetworkInfo answers
    // without a "network" field.
    m_accounts[key(userName)].networkId = networkId;
}

QString TovraAccountTestServer::networkOf(const QString &userName) const
{
    return m_accounts.value(key(userName)).networkId;
}

void TovraAccountTestServer::invite(const QString &userName, const QString &networkId)
{
    QStringList &invites = m_accounts[key(userName)].invites;
    // Keeps each network at most once in the list, however often the test invites.
    if (!invites.contains(networkId))
        invites.append(networkId);
}

QStringList TovraAccountTestServer::invitesOf(const QString &userName) const
{
    return m_accounts.value(key(userName)).invites;
}

QStringList TovraAccountTestServer::invitedBy(const QString &userName) const
{
    return m_accounts.value(key(userName)).invited;
}

QJsonObject TovraAccountTestServer::handle(const QString &userName, const QString &appId,
    const QVector<DeviceIds> &devices, const QJsonObject &request)
{
    // Creates the account if needed. The reference points into m_accounts, so nothing may insert
    // into that table while a branch still uses it; the branches below add entries to m_devices
    // only.
    AccountState &account = m_accounts[key(userName)];
    const QString op = request.value(QStringLiteral("op")).toString();
    if (op == QLatin1String("getSelfInfo"))
        return selfInfo(account, appId, devices);
    if (op == QLatin1String("suspendDevice")) {
        const QString target = request.value(QStringLiteral("app_id")).toString();
        // Only devices the caller listed for this account can be suspended; any other app id gets
        // code 5 and changes nothing.
        for (const DeviceIds &device : devices) {
            if (device.appId == target) {
                m_devices[target].suspended = true;
                return api(kApiOk);
            }
        }
        return api(kApiDeviceNotInAccount);
    }
    if (op == QLatin1String("idConnect"))
        return idConnect(account, request);
    if (op == QLatin1String("idVerify")) {
        const QString value = request.value(QStringLiteral("value")).toString();
        const QString code = account.pendingCodes.value(value);
        // The empty test matters: for a value without a pending code, a request lacking "code"
        // would otherwise compare empty with empty and pass.
        if (code.isEmpty() || code != request.value(QStringLiteral("code")).toString())
            return api(kApiWrongCode);
        // A code works once; repeating the same idVerify then gets code 30.
        account.pendingCodes.remove(value);
        for (LinkedIdentity &identity : account.identities) {
            if (identity.value == value)
                identity.confirmed = true;
        }
        return api(kApiOk);
    }
    if (op == QLatin1String("terminateAccount")) {
        const QByteArray proof
            = QByteArray::fromBase64(request.value(QStringLiteral("proof")).toString().toLatin1());
        // Checked before anything changes, so a wrong proof leaves the account and its devices as
        // they were.
        if (!checkPasswordProof(userName, proof))
            return api(kApiInvalidPassword);
        account.terminated = true;
        // operator[] creates details for devices never described, so their suspension is recorded
        // too.
        for (const DeviceIds &device : devices)
            m_devices[device.appId].suspended = true;
        return api(kApiOk);
    }
    if (op == QLatin1String("confirmTwoFactor")) {
        const bool disable = request.value(QStringLiteral("disable")).toBool();
        const QString code = request.value(QStringLiteral("code")).toString();
        // Turning on and turning off both need the code, and an account without an authenticator
        // code is refused either way. This comes before the test for "already on", so a wrong code
        // gets 30 even then.
        if (account.authenticatorCode.isEmpty() || code != account.authenticatorCode)
            return api(kApiWrongCode);
        if (!disable && account.twoFactor)
            return api(kApiTwoFactorAlreadyOn);
        // Disabling when it is already off succeeds and changes nothing.
        account.twoFactor = !disable;
        return api(kApiOk);
    }
    if (op == QLatin1String("getNetworkInfo")) {
        QJsonObject reply = api(kApiOk);
        const auto network = m_networks.constFind(account.networkId);
        // An account starts in network "0"; unless the test added a record under that id, the
        // reply is a plain success without "network".
        if (network != m_networks.constEnd())
            reply.insert(QStringLiteral("network"), networkJson(*network));
        return reply;
    }
    if (op == QLatin1String("getNetworkInvites")) {
        QJsonArray invites;
        for (const QString &id : qAsConst(account.invites)) {
            // invite() accepts ids that have no record, and these are skipped here as there is
            // nothing to describe.
            if (m_networks.contains(id))
                invites.append(networkJson(m_networks.value(id)));
        }
        QJsonObject reply = api(kApiOk);
        reply.insert(QStringLiteral("invites"), invites);
        return reply;
    }
    if (op == QLatin1String("joinNetwork"))
        return joinNetwork(account, request);
    if (op == QLatin1String("refuseNetwork")) {
        const QStringList ids = textsOf(request.value(QStringLiteral("ids")));
        // All ids are checked before the first is removed, so a refusal is all or nothing: with an
        // invitation to A only, refusing A and B gets code 31 and A stays invited. An empty list
        // succeeds.
        for (const QString &id : ids) {
            if (!account.invites.contains(id))
                return api(kApiNetworkRefused);
        }
        for (const QString &id : ids)
            account.invites.removeAll(id);
        return api(kApiOk);
    }
    if (op == QLatin1String("inviteUsers")) {
        // Entries pile up over requests and duplicates are kept.
        account.invited += textsOf(request.value(QStringLiteral("phones")));
        account.invited += textsOf(request.value(QStringLiteral("emails")));
        return api(kApiOk);
    }
    return api(kApiValidation);
}

// Merges the caller's device list, which supplies the ids, with the stored details; the order of
// the reply follows that list.
QJsonObject TovraAccountTestServer::selfInfo(
    const AccountState &account, const QString &appId, const QVector<DeviceIds> &devices) const
{
    Q_UNUSED(appId)
    QJsonArray list;
    for (const DeviceIds &device : devices) {
        // A device without stored details is reported with the defaults: type "desktop", not
        // suspended, last login 0.
        const DeviceDetails details = m_devices.value(device.appId);
        list.append(QJsonObject { { QStringLiteral("app_id"), device.appId },
            { QStringLiteral("description"), details.description },
            { QStringLiteral("device_type"), details.deviceType },
            { QStringLiteral("device_id"), device.deviceId },
            { QStringLiteral("suspended"), details.suspended ? 1 : 0 },
            { QStringLiteral("last_login"), double(details.lastLogin) } });
    }
    QJsonArray identities;
    for (const LinkedIdentity &identity : account.identities)
        identities.append(QJsonObject { { QStringLiteral("value"), identity.value },
            { QStringLiteral("type"), identity.type },
            { QStringLiteral("confirmed"), identity.confirmed ? 1 : 0 } });
    QJsonObject reply = api(kApiOk);
    reply.insert(QStringLiteral("devices"), list);
    reply.insert(QStringLiteral("identities"), identities);
    return reply;
}

// Links or removes one identity, found by its value alone; the type plays no part in the match. A
// new link stays unconfirmed until idVerify receives the code made here.
QJsonObject TovraAccountTestServer::idConnect(AccountState &account, const QJsonObject &request)
{
    const QString value = request.value(QStringLiteral("value")).toString();
    const int type = request.value(QStringLiteral("type")).toInt();
    const auto sameValue
        = [&value](const LinkedIdentity &identity) { return identity.value == value; };
    if (request.value(QStringLiteral("remove")).toBool()) {
        const auto it
            = std::find_if(account.identities.begin(), account.identities.end(), sameValue);
        if (it == account.identities.end())
            return api(kApiValidation);
        account.identities.erase(it);
        // The code goes with the identity, so a late idVerify for the removed value is refused.
        account.pendingCodes.remove(value);
        return api(kApiOk);
    }
    // Linking a value again replaces its old entry, so it moves to the end of the list and loses
    // its confirmation.
    account.identities.erase(
        std::remove_if(account.identities.begin(), account.identities.end(), sameValue),
        account.identities.end());
    // Type 1 is kept and everything else becomes 2, including a missing type, which reads as 0.
    account.identities.append({ value, type == 1 ? 1 : 2, false });
    // Codes count up across all accounts: the first is "428100", the next "428101". Inserting
    // overwrites the earlier code of the same value, so only the latest one verifies.
    account.pendingCodes.insert(value, QString::number(m_nextCode++));
    return api(kApiOk);
}

QJsonObject TovraAccountTestServer::joinNetwork(AccountState &account, const QJsonObject &request)
{
    const QString id = request.value(QStringLiteral("network_id")).toString();
    // Leaving a company network is joining the consumer network "0": no invitation needed.
    if (id == QLatin1String("0")) {
        account.networkId = id;
        return api(kApiOk);
    }
    // The network must have a record and the account an invitation to it; one without the other is
    // refused.
    if (!m_networks.contains(id) || !account.invites.contains(id))
        return api(kApiNetworkRefused);
    // Joining uses up this invitation; those to other networks stay.
    account.invites.removeAll(id);
    account.networkId = id;
    return api(kApiOk);
}

} // namespace tovratest
