#include "support/deployment/TovraLoopbackDeployment.h"

#include "platform/tovracore/TovraCoreInternal.h"
#include "support/deployment/TovraEndpointFamily.h"

#include <QDateTime>

namespace tovratest {

TovraLoopbackDeployment::TovraLoopbackDeployment(
    const TestCertificate &certificate, QObject *parent)
    : QObject(parent)
    , m_http(certificate)
{
    m_families.push_back(makeSignInFamily(*this));
    m_families.push_back(makeMessagesFamily(*this));
    m_families.push_back(makeUsersFamily(*this));
    m_families.push_back(makeKeysFamily(*this));
    m_families.push_back(makeProfilesFamily(*this));
    m_families.push_back(makeDirectoryFamily(*this));
    m_families.push_back(makeAccountFamily(*this));
}

TovraLoopbackDeployment::~TovraLoopbackDeployment() = default;

bool TovraLoopbackDeployment::start()
{
    return m_http.start();
}

QString TovraLoopbackDeployment::address() const
{
    return m_http.baseUrl();
}

QString TovraLoopbackDeployment::apiBaseUrl() const
{
    return address() + QLatin1String(kApiPath);
}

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
    if (!m_accounts.addDevice(userName, password, sid, out))
        return false;
    registerDevice(*out);
    return true;
}

void TovraLoopbackDeployment::registerDevice(const DeviceAccount &account)
{
    m_signIns.addDevice(account);
    for (const DevicePublic &device : m_accounts.devices(account.userName)) {
        if (device.appId == account.appId) {
            m_devices.insert(device.appId, { device.userName, device.appId, device.appIdHash });
            m_appIdByHash.insert(device.appIdHash, device.appId);
        }
    }
}

const TovraLoopbackDeployment::Device *TovraLoopbackDeployment::device(const QString &appId) const
{
    const auto it = m_devices.constFind(appId);
    return it == m_devices.constEnd() ? nullptr : &it.value();
}

const TovraLoopbackDeployment::Device *TovraLoopbackDeployment::deviceByHash(
    const QString &appIdHash) const
{
    return device(m_appIdByHash.value(appIdHash));
}

qint64 TovraLoopbackDeployment::now() const
{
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
    for (const QJsonObject &download : m_mailbox.waiting(d->appIdHash))
        ids.append(download.value(QStringLiteral("msgid")).toString());
    return ids;
}

void TovraLoopbackDeployment::addEndpoint(const QByteArray &path, const Endpoint &endpoint)
{
    m_http.setHandler(QByteArray(kApiPath) + path, endpoint);
}

void TovraLoopbackDeployment::addServiceEndpoint(const QByteArray &path, const Endpoint &endpoint)
{
    m_http.setHandler(path, endpoint);
}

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
    return body.isEmpty() ? refusal() : Reply { 200, body };
}

TovraLoopbackDeployment::Reply TovraLoopbackDeployment::refusal(int apiCode)
{
    return Reply { 200, QByteArray::number(apiCode) };
}

QByteArray TovraLoopbackDeployment::part(const Request &request, const QByteArray &name)
{
    for (const LoopbackHttpServer::Part &p : request.parts) {
        if (p.name == name)
            return p.body;
    }
    return QByteArray();
}

} // namespace tovratest
