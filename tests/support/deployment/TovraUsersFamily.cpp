// Users: "/getUserInfo.php" validates users and hands out their devices with one signed key each.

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
        // TODO(#16): answer with the accounts' validation replies once they exist.
        deployment.addEndpoint("/getUserInfo.php", [](const D::Request &) { return D::refusal(); });
    }
};

} // namespace

std::unique_ptr<TovraEndpointFamily> makeUsersFamily(TovraLoopbackDeployment &deployment)
{
    return std::make_unique<TovraUsersFamily>(deployment);
}

} // namespace tovratest
