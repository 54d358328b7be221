// Users: "/getUserInfo.php" validates users and hands out their devices with one signed key each
// (the asking account's other devices included, for the synced copy).

#include "support/deployment/TovraEndpointFamily.h"
#include "support/deployment/TovraLoopbackDeployment.h"

namespace tovratest {

namespace {

using D = TovraLoopbackDeployment;

class TovraUsersFamily : public TovraEndpointFamily
{
public:
    explicit TovraUsersFamily(TovraLoopbackDeployment &deployment)
        : TovraEndpointFamily(deployment)
    {
        deployment.addEndpoint(
            "/getUserInfo.php", [this](const D::Request &request) { return validate(request); });
    }

private:
    D::Reply validate(const D::Request &request)
    {
        const QString appId = QString::fromUtf8(D::part(request, "json_id"));
        const QByteArray reply = m_deployment.device(appId)
            ? m_deployment.accounts().handleValidation(
                appId, QString::fromUtf8(D::part(request, "json_secure")))
            : QByteArray();
        return reply.isEmpty() ? D::refusal() : D::Reply { 200, reply };
    }
};

} // namespace

std::unique_ptr<TovraEndpointFamily> makeUsersFamily(TovraLoopbackDeployment &deployment)
{
    return std::make_unique<TovraUsersFamily>(deployment);
}

} // namespace tovratest
