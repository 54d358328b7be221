// Single sign-on at the message server: "/getOpenIdConnectInfo.php" names the identity provider
// of a company network, "/provisionSSOUser.php" takes the provider's tokens and answers with the
// account to create or to add a device to. Both are sealed registration envelopes; the reply is
// sealed under the envelope's reply key, a refusal is a bare code.

#include "support/deployment/TovraEndpointFamily.h"
#include "support/deployment/TovraLoopbackDeployment.h"

namespace tovratest {

namespace {

class TovraSsoFamily : public TovraEndpointFamily
{
public:
    explicit TovraSsoFamily(TovraLoopbackDeployment &deployment)
        : TovraEndpointFamily(deployment)
    {
        using D = TovraLoopbackDeployment;
        deployment.addEndpoint("/getOpenIdConnectInfo.php", [this](const D::Request &request) {
            return answer(request, [this](const QJsonObject &body, QJsonObject *reply) {
                return m_deployment.sso().info(body, reply);
            });
        });
        deployment.addEndpoint("/provisionSSOUser.php", [this](const D::Request &request) {
            return answer(request, [this](const QJsonObject &body, QJsonObject *reply) {
                return m_deployment.sso().provision(body, m_deployment.provisioning(), reply);
            });
        });
    }

private:
    using Step = std::function<int(const QJsonObject &body, QJsonObject *reply)>;

    TovraLoopbackDeployment::Reply answer(
        const TovraLoopbackDeployment::Request &request, const Step &step)
    {
        using D = TovraLoopbackDeployment;
        QJsonObject body;
        QByteArray replyKey;
        QString jsonId;
        if (!m_deployment.signIns().openRegistration(
                QString::fromUtf8(D::part(request, "json_secure")), &body, &replyKey, &jsonId)
            || jsonId != QString::fromUtf8(D::part(request, "json_id")))
            return D::refusal();
        QJsonObject reply;
        const int code = step(body, &reply);
        if (code != TovraSsoTestServer::Ok)
            return D::refusal(code);
        return D::Reply { 200, TovraApiTestServer::sealRegistrationReply(replyKey, reply) };
    }
};

} // namespace

std::unique_ptr<TovraEndpointFamily> makeSsoFamily(TovraLoopbackDeployment &deployment)
{
    return std::make_unique<TovraSsoFamily>(deployment);
}

} // namespace tovratest
