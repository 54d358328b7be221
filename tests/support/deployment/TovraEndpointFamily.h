#pragma once
// One family of endpoints of the loopback deployment (sign-in, messages, users, keys ...): it
// registers its paths with the deployment when made and answers them from the deployment's state.

#include <memory>

namespace tovratest {

class TovraLoopbackDeployment;

class TovraEndpointFamily
{
public:
    explicit TovraEndpointFamily(TovraLoopbackDeployment &deployment)
        : m_deployment(deployment)
    { }
    virtual ~TovraEndpointFamily() = default;
    TovraEndpointFamily(const TovraEndpointFamily &) = delete;
    TovraEndpointFamily &operator=(const TovraEndpointFamily &) = delete;

protected:
    TovraLoopbackDeployment &m_deployment;
};

// The families, each in its own file.
std::unique_ptr<TovraEndpointFamily> makeSignInFamily(TovraLoopbackDeployment &deployment);
std::unique_ptr<TovraEndpointFamily> makeMessagesFamily(TovraLoopbackDeployment &deployment);
std::unique_ptr<TovraEndpointFamily> makeUsersFamily(TovraLoopbackDeployment &deployment);
std::unique_ptr<TovraEndpointFamily> makeKeysFamily(TovraLoopbackDeployment &deployment);
std::unique_ptr<TovraEndpointFamily> makeProfilesFamily(TovraLoopbackDeployment &deployment);
std::unique_ptr<TovraEndpointFamily> makeDirectoryFamily(TovraLoopbackDeployment &deployment);
std::unique_ptr<TovraEndpointFamily> makeRegistrationFamily(TovraLoopbackDeployment &deployment);
std::unique_ptr<TovraEndpointFamily> makeProvisioningFamily(TovraLoopbackDeployment &deployment);
std::unique_ptr<TovraEndpointFamily> makeAccountDeviceFamily(TovraLoopbackDeployment &deployment);
std::unique_ptr<TovraEndpointFamily> makeVerifyFamily(TovraLoopbackDeployment &deployment);
std::unique_ptr<TovraEndpointFamily> makeContactsFamily(TovraLoopbackDeployment &deployment);
std::unique_ptr<TovraEndpointFamily> makeAccountFamily(TovraLoopbackDeployment &deployment);
std::unique_ptr<TovraEndpointFamily> makeSsoFamily(TovraLoopbackDeployment &deployment);

} // namespace tovratest
