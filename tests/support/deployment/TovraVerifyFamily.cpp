// Verification and housekeeping: "/getVerificationData.php" and "/setVerificationData.php" (the
// verification video), "/setGroupBackup.php" and "/getGroupBackup.php" (the conversation backup),
// "/getQRCode.php" (the authenticator code) and "/initCall.php" (a meeting's set-up). Each path
// takes only the request it is for.

#include "support/deployment/TovraEndpointFamily.h"
#include "support/deployment/TovraLoopbackDeployment.h"

namespace tovratest {

namespace {

using D = TovraLoopbackDeployment;

class TovraVerifyFamily : public TovraEndpointFamily
{
public:
    explicit TovraVerifyFamily(TovraLoopbackDeployment &deployment)
        : TovraEndpointFamily(deployment)
    {
        const struct
        {
            const char *path;
            const char *op;
        } routes[] = { { "/getVerificationData.php", "getVerificationData" },
            { "/setVerificationData.php", "setVerificationData" },
            { "/setGroupBackup.php", "setGroupBackup" },
            { "/getGroupBackup.php", "getGroupBackup" }, { "/getQRCode.php", "header" },
            { "/initCall.php", "initCall" } };
        for (const auto &route : routes) {
            const QString op = QString::fromLatin1(route.op);
            deployment.addEndpoint(
                route.path, [this, op](const D::Request &request) { return answer(request, op); });
        }
    }

private:
    D::Reply answer(const D::Request &request, const QString &op)
    {
        D::SessionRequest opened;
        if (!m_deployment.openSessionRequest(request, &opened)
            || opened.body.value(QStringLiteral("op")).toString() != op)
            return D::refusal();
        TovraTestServer &server = m_deployment.accounts();
        QByteArray reply;
        if (op.endsWith(QLatin1String("VerificationData"))) {
            reply = server.handleVerification(opened.appId, opened.text, opened.blob);
        } else if (op.endsWith(QLatin1String("GroupBackup"))) {
            reply = server.handleBackup(opened.appId, opened.text, opened.blob);
            // The devices of single sign-on accounts are not the account server's: their backups
            // are kept here, by account.
            if (reply.isEmpty())
                return wireBackup(opened, op);
        } else if (op == QLatin1String("header")) {
            reply = server.handleQRCode(opened.appId, opened.text);
        } else {
            reply = server.handleInitCall(opened.appId, opened.text);
        }
        return reply.isEmpty() ? D::refusal() : D::Reply { 200, reply };
    }

    // The conversation backup of a single sign-on account's device: stored as
    // sent (it is sealed under the account's key), handed back whole; none yet is an empty one.
    D::Reply wireBackup(const D::SessionRequest &opened, const QString &op)
    {
        const D::Device *device = m_deployment.device(opened.appId);
        const bool registeredOverTheWire = device && m_deployment.sso().isSsoUser(device->userName);
        if (!registeredOverTheWire)
            return D::refusal();
        QJsonObject reply { { QStringLiteral("api"), 0 } };
        if (op == QLatin1String("setGroupBackup") && !opened.blob.isEmpty())
            m_backups.insert(device->userName, opened.blob);
        else if (op == QLatin1String("getGroupBackup"))
            reply.insert(QStringLiteral("blob"),
                QString::fromLatin1(m_backups.value(device->userName).toBase64()));
        else
            reply.insert(QStringLiteral("api"), 2);
        return m_deployment.sealed(opened.appId, reply);
    }

    QHash<QString, QByteArray> m_backups; // by user name
};

} // namespace

std::unique_ptr<TovraEndpointFamily> makeVerifyFamily(TovraLoopbackDeployment &deployment)
{
    return std::make_unique<TovraVerifyFamily>(deployment);
}

} // namespace tovratest
