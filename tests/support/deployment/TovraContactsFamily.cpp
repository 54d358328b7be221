// Contacts: "/getXUsers.php" finds the users owning addresses of the asker's address book,
// "/setContacts.php" and "/getContacts.php" keep the account's sealed contact backup.

#include "support/deployment/TovraEndpointFamily.h"
#include "support/deployment/TovraLoopbackDeployment.h"

namespace tovratest {

namespace {

using D = TovraLoopbackDeployment;

// Opens each request as a session request and leaves the work to the account server, turning an
// empty reply into a refusal and passing on any other with status 200. Both backup endpoints share
// backup(), told apart by the operation name bound to their path.
class TovraContactsFamily : public TovraEndpointFamily
{
public:
    explicit TovraContactsFamily(TovraLoopbackDeployment &deployment)
        : TovraEndpointFamily(deployment)
    {
        deployment.addEndpoint(
            "/getXUsers.php", [this](const D::Request &request) { return lookup(request); });
        deployment.addEndpoint("/setContacts.php",
            [this](const D::Request &request) { return backup(request, "setContacts"); });
        deployment.addEndpoint("/getContacts.php",
            [this](const D::Request &request) { return backup(request, "getContacts"); });
    }

private:
    D::Reply lookup(const D::Request &request)
    {
        D::SessionRequest opened;
        if (!m_deployment.openSessionRequest(request, &opened))
            return D::refusal();
        // The account server gets the opened text, not the parsed body, with the app id to tell
        // who asks.
        const QByteArray reply
            = m_deployment.accounts().handleContactLookup(opened.appId, opened.text);
        return reply.isEmpty() ? D::refusal() : D::Reply { 200, reply };
    }

    D::Reply backup(const D::Request &request, const char *op)
    {
        D::SessionRequest opened;
        // The op inside the request must match the path: a "setContacts" body posted to
        // "/getContacts.php" is refused. handleBackup is not told the path, so without this check
        // the body alone would decide.
        if (!m_deployment.openSessionRequest(request, &opened)
            || opened.body.value(QStringLiteral("op")).toString() != QLatin1String(op))
            return D::refusal();
        const QByteArray reply
            = m_deployment.accounts().handleBackup(opened.appId, opened.text, opened.blob);
        return reply.isEmpty() ? D::refusal() : D::Reply { 200, reply };
    }
};

} // namespace

std::unique_ptr<TovraEndpointFamily> makeContactsFamily(TovraLoopbackDeployment &deployment)
{
    return std::make_unique<TovraContactsFamily>(deployment);
}

} // namespace tovratest
