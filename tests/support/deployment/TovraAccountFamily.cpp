// Account security and network membership: the account's self info and device suspension, linked
// identities, two-factor authentication and termination; network info, invitations, join, refuse
// and user invitations. Termination and two-factor replies are bare decimal codes, the others
// sealed for the device.

#include "support/deployment/TovraEndpointFamily.h"
#include "support/deployment/TovraLoopbackDeployment.h"

#include <QCryptographicHash>

#include <algorithm>

namespace tovratest {

namespace {

using D = TovraLoopbackDeployment;

class TovraAccountFamily : public TovraEndpointFamily
{
public:
    explicit TovraAccountFamily(TovraLoopbackDeployment &deployment)
        : TovraEndpointFamily(deployment)
    {
        for (const char *path : { "/getSelfInfo.php", "/doSuspend.php", "/linkExternalID.php",
                 "/verifyUserRegistrationCode.php", "/getNetworkInfo.php", "/getNetworkInvites.php",
                 "/joinNetwork.php", "/refuseNetwork.php", "/inviteUsers.php" })
            deployment.addEndpoint(
                path, [this](const D::Request &request) { return answer(request, false); });
        for (const char *path : { "/doKill.php", "/confirmTwoFactor.php" })
            deployment.addEndpoint(
                path, [this](const D::Request &request) { return answer(request, true); });
    }

private:
    D::Reply answer(const D::Request &request, bool plain)
    {
        D::SessionRequest opened;
        if (!m_deployment.openSessionRequest(request, &opened))
            return D::refusal();
        const D::Device *device = m_deployment.device(opened.appId);
        TovraAccountTestServer &security = m_deployment.accountSecurity();
        // A terminated account and a suspended device are no longer served.
        if (!device || security.isTerminated(device->userName)
            || security.deviceDetails(opened.appId).suspended)
            return D::refusal(plain ? 4 : 9);
        QByteArray override;
        if (plain && security.takePlainOverride(&override))
            return D::Reply { 200, override };
        QVector<TovraAccountTestServer::DeviceIds> devices;
        for (const DevicePublic &d : m_deployment.accounts().devices(device->userName))
            devices.append({ d.appId, QString::fromLatin1(d.deviceId.toHex()) });
        appendWireDevices(device->userName, &devices);
        const bool wasTerminated = security.isTerminated(device->userName);
        const QJsonObject reply
            = security.handle(device->userName, opened.appId, devices, opened.body);
        if (!wasTerminated && security.isTerminated(device->userName))
            m_deployment.noteAccountTerminated(device->userName);
        if (plain)
            return D::Reply { 200,
                QByteArray::number(reply.value(QStringLiteral("api")).toInt(9)) };
        return m_deployment.sealed(opened.appId, reply);
    }

    // The devices single sign-on registered over the wire, which the account server does not
    // keep; named by a digest of their app id.
    void appendWireDevices(
        const QString &userName, QVector<TovraAccountTestServer::DeviceIds> *devices) const
    {
        for (const auto &wire : m_deployment.provisioning().devices(userName)) {
            const bool listed = std::any_of(devices->cbegin(), devices->cend(),
                [&wire](
                    const TovraAccountTestServer::DeviceIds &d) { return d.appId == wire.appId; });
            if (!listed)
                devices->append({ wire.appId,
                    QString::fromLatin1(
                        QCryptographicHash::hash(wire.appId.toUtf8(), QCryptographicHash::Sha256)
                            .toHex()
                            .left(16)) });
        }
    }
};

} // namespace

std::unique_ptr<TovraEndpointFamily> makeAccountFamily(TovraLoopbackDeployment &deployment)
{
    return std::make_unique<TovraAccountFamily>(deployment);
}

} // namespace tovratest
