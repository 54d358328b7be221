// Profiles: "/getUserProfile.php" answers any user's profile (or "not changed" for the stamp the
// client already has), "/setUserProfile.php" takes the device's own picture as session bytes.

#include "support/deployment/TovraEndpointFamily.h"
#include "support/deployment/TovraLoopbackDeployment.h"

namespace tovratest {

namespace {

using D = TovraLoopbackDeployment;

class TovraProfilesFamily : public TovraEndpointFamily
{
public:
    explicit TovraProfilesFamily(TovraLoopbackDeployment &deployment)
        : TovraEndpointFamily(deployment)
    {
        for (const char *path : { "/getUserProfile.php", "/setUserProfile.php" })
            deployment.addEndpoint(
                path, [this](const D::Request &request) { return profile(request); });
    }

private:
    D::Reply profile(const D::Request &request)
    {
        const QString appId = QString::fromUtf8(D::part(request, "json_id"));
        if (!m_deployment.device(appId))
            return D::refusal();
        // A removal must say so: an empty blob alone is no request to drop the picture.
        const QByteArray blob = D::part(request, "blob");
        if (request.path.endsWith("/setUserProfile.php") && blob.isEmpty()
            && D::part(request, "reset_image") != "1")
            return D::refusal();
        const QByteArray reply = m_deployment.accounts().handleProfile(
            appId, QString::fromUtf8(D::part(request, "json_secure")), blob, m_deployment.now());
        return reply.isEmpty() ? D::refusal() : D::Reply { 200, reply };
    }
};

} // namespace

std::unique_ptr<TovraEndpointFamily> makeProfilesFamily(TovraLoopbackDeployment &deployment)
{
    return std::make_unique<TovraProfilesFamily>(deployment);
}

} // namespace tovratest
