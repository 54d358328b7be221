// Provisioning of company accounts: "/provisionUser.php" opens the sealed step and answers it
// sealed under the key the step carried.

#include "support/deployment/TovraEndpointFamily.h"
#include "support/deployment/TovraLoopbackDeployment.h"

namespace tovratest {

namespace {

class TovraProvisioningFamily : public TovraEndpointFamily
{
public:
    explicit TovraProvisioningFamily(TovraLoopbackDeployment &deployment)
        : TovraEndpointFamily(deployment)
    {
        deployment.addEndpoint("/provisionUser.php",
            [this](const TovraLoopbackDeployment::Request &request) { return provision(request); });
    }

private:
    TovraLoopbackDeployment::Reply provision(const TovraLoopbackDeployment::Request &request)
    {
        using D = TovraLoopbackDeployment;
        QJsonObject step;
        QByteArray replyKey;
        QString jsonId;
        if (!m_deployment.signIns().openRegistration(
                QString::fromUtf8(D::part(request, "json_secure")), &step, &replyKey, &jsonId)
            || jsonId != QString::fromUtf8(D::part(request, "json_id")))
            return D::refusal();
        // The numbered steps of a user's self-registration have their own server half.
        const QJsonObject answer = TovraSelfProvisioningTestServer::isStepRequest(step)
            ? m_deployment.selfProvisioning().step(step, D::part(request, "blob"))
            : m_deployment.provisioning().provisionStep(step, D::part(request, "blob"));
        return D::Reply { 200, TovraApiTestServer::sealRegistrationReply(replyKey, answer) };
    }
};

} // namespace

std::unique_ptr<TovraEndpointFamily> makeProvisioningFamily(TovraLoopbackDeployment &deployment)
{
    return std::make_unique<TovraProvisioningFamily>(deployment);
}

} // namespace tovratest
