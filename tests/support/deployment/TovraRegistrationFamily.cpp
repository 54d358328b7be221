// Registration and account keys: the registration check and registration of users
// ("/registerUserCheck.php", "/registerUser.php"), the password change ("/doChangePw.php") and the
// move of an older account to the newer API ("/migrate_117.php").

#include "support/deployment/TovraEndpointFamily.h"
#include "support/deployment/TovraLoopbackDeployment.h"

namespace tovratest {

namespace {

// Registers four endpoints on the deployment and serves them with three handlers that keep no
// state of their own. Each handler passes the request's sealed text to the deployment's
// registration or sign-in server, then carries the outcome into the deployment's other parts.
// Registration adds devices, while the password change and the migration work on a device that
// already exists and answer through sealed(). The endpoints' lambdas hold this object's pointer,
// so it must outlive any request they serve.
class TovraRegistrationFamily : public TovraEndpointFamily
{
public:
    explicit TovraRegistrationFamily(TovraLoopbackDeployment &deployment)
        : TovraEndpointFamily(deployment)
    {
        using D = TovraLoopbackDeployment;
        deployment.addEndpoint(
            "/registerUserCheck.php", [this](const D::Request &r) { return registration(r); });
        deployment.addEndpoint(
            "/registerUser.php", [this](const D::Request &r) { return registration(r); });
        deployment.addEndpoint(
            "/doChangePw.php", [this](const D::Request &r) { return changePassword(r); });
        deployment.addEndpoint(
            "/migrate_117.php", [this](const D::Request &r) { return migrate(r); });
    }

private:
    using Reply = TovraLoopbackDeployment::Reply;

    // Serves both registration paths without looking at which one was asked; the text handed to
    // handle() decides, and the flag it sets tells whether a device came of it.
    Reply registration(const TovraLoopbackDeployment::Request &request)
    {
        RegisteredDevice device;
        bool registered = false;
        const QByteArray reply = m_deployment.registrations().handle(
            QString::fromUtf8(TovraLoopbackDeployment::part(request, "json_secure")), &device,
            &registered);
        if (registered) {
            // Adopted before the reply goes out, so the client's next request can already name the
            // new device.
            m_deployment.adoptRegisteredDevice(device);
            // A company user's registration: the address has its account from now on.
            if (!device.transactionId.isEmpty())
                m_deployment.selfProvisioning().noteRegistered(
                    device.userName, device.transactionId);
        }
        return Reply { 200, reply };
    }

    Reply changePassword(const TovraLoopbackDeployment::Request &request)
    {
        TovraLoopbackDeployment::SessionRequest opened;
        if (!m_deployment.openSessionRequest(request, &opened))
            return TovraLoopbackDeployment::refusal();
        const int code = m_deployment.registrations().changePassword(
            m_deployment.device(opened.appId)->userName, opened.body);
        // A password change that fails is no refusal: its code travels sealed in "api". Only a
        // request that cannot be opened is refused.
        return m_deployment.sealed(opened.appId, { { QStringLiteral("api"), code } });
    }

    Reply migrate(const TovraLoopbackDeployment::Request &request)
    {
        const QString appId = QString::fromUtf8(TovraLoopbackDeployment::part(request, "json_id"));
        const QString text
            = QString::fromUtf8(TovraLoopbackDeployment::part(request, "json_secure"));
        QByteArray refreshKey;
        // The device is looked up first, so an unknown id never reaches openMigration().
        if (!m_deployment.device(appId)
            || !m_deployment.signIns().openMigration(
                appId, m_deployment.legacySeed(appId), text, &refreshKey))
            return TovraLoopbackDeployment::refusal();
        m_deployment.signIns().setRefreshKey(appId, refreshKey);
        // Cleared only after openMigration() has used the seed; a refused attempt leaves it in
        // place for another try.
        m_deployment.clearLegacySeed(appId);
        // Must precede sealed(), which seals under the session key accounts() holds.
        m_deployment.accounts().setSessionKey(appId, m_deployment.signIns().sessionKey(appId));
        return m_deployment.sealed(appId, { { QStringLiteral("api"), 0 } });
    }
};

} // namespace

std::unique_ptr<TovraEndpointFamily> makeRegistrationFamily(TovraLoopbackDeployment &deployment)
{
    return std::make_unique<TovraRegistrationFamily>(deployment);
}

} // namespace tovratest
