// Keys: "/rotateKey.php" takes a device's upload of signed one-time keys.

#include "support/deployment/TovraEndpointFamily.h"
#include "support/deployment/TovraLoopbackDeployment.h"

namespace tovratest {

namespace {

using D = TovraLoopbackDeployment;

class TovraKeysFamily : public TovraEndpointFamily
{
public:
    explicit TovraKeysFamily(TovraLoopbackDeployment &deployment)
        : TovraEndpointFamily(deployment)
    {
        deployment.addEndpoint(
            "/rotateKey.php", [this](const D::Request &request) { return upload(request); });
    }

private:
    D::Reply upload(const D::Request &request)
    {
        const QString appId = QString::fromUtf8(D::part(request, "json_id"));
        // The device is looked up first, so an unknown app id never reaches acceptKeyUpload().
        // Both failures look alike to the client: an unsealed refusal with HTTP status 200.
        if (!m_deployment.device(appId)
            || !m_deployment.accounts().acceptKeyUpload(
                appId, QString::fromUtf8(D::part(request, "json_secure"))))
            return D::refusal();
        // The keys are already accepted here. Should sealing yield nothing, sealed() answers with
        // a refusal, so a refused upload does not prove that the keys were dropped.
        return m_deployment.sealed(appId, { { QStringLiteral("api"), 0 } });
    }
};

} // namespace

std::unique_ptr<TovraEndpointFamily> makeKeysFamily(TovraLoopbackDeployment &deployment)
{
    return std::make_unique<TovraKeysFamily>(deployment);
}

} // namespace tovratest
