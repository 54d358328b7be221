// Sign-in: "/doLogin.php" opens the device's sign-in text with its refresh key and adopts the
// session key it proposes, for every later request of the device. The receipt names the push
// channel and the device's token for it.

#include "support/deployment/TovraEndpointFamily.h"
#include "support/deployment/TovraLoopbackDeployment.h"

#include <QJsonDocument>

namespace tovratest {

namespace {

constexpr int kApiWrongCredentials = 13;

class TovraSignInFamily : public TovraEndpointFamily
{
public:
    explicit TovraSignInFamily(TovraLoopbackDeployment &deployment)
        : TovraEndpointFamily(deployment)
    {
        deployment.addEndpoint("/doLogin.php",
            [this](const TovraLoopbackDeployment::Request &request) { return signIn(request); });
    }

private:
    TovraLoopbackDeployment::Reply signIn(const TovraLoopbackDeployment::Request &request)
    {
        using D = TovraLoopbackDeployment;
        const QString appId = QString::fromUtf8(D::part(request, "json_id"));
        const QString text = QString::fromUtf8(D::part(request, "json_secure"));
        const D::Device *device = m_deployment.device(appId);
        QJsonObject login;
        if (!device || !m_deployment.signIns().openLogin(appId, text, &login))
            return D::refusal();
        // The text opens with the device's refresh key; it must also name the device's owner.
        if (login.value(QStringLiteral("user")).toString() != device->userName)
            return D::refusal(kApiWrongCredentials);
        // A single sign-on account also needs a token its identity provider still honours.
        if (!m_deployment.sso().signInAllowed(
                device->userName, login.value(QStringLiteral("access_token")).toString()))
            return D::refusal(kApiWrongCredentials);
        if (const int refusal = m_deployment.signInRefusal()) {
            // Readable under the proposed key, but a refused sign-in changes no session.
            const QByteArray previous = m_deployment.accounts().sessionKey(appId);
            m_deployment.accounts().setSessionKey(appId, m_deployment.signIns().sessionKey(appId));
            const D::Reply reply = m_deployment.sealed(
                appId, TovraApiTestServer::loginReceipt(refusal, m_deployment.now()));
            m_deployment.accounts().setSessionKey(appId, previous);
            return reply;
        }
        m_deployment.accounts().setSessionKey(appId, m_deployment.signIns().sessionKey(appId));
        // A fresh sign-in ends the device's open push channels; a relogin keeps them.
        m_deployment.switchboard().signedIn(appId, login.value(QStringLiteral("relogin")).toBool());
        // The push channel, and the object store's credentials at the receipt positions the
        // client reads them from.
        TovraDeploymentStorage &storage = m_deployment.storage();
        // The account's company network; "0" (none) unless a test placed it in one.
        QJsonObject fields { { QStringLiteral("switchboard_address"),
                                 m_deployment.switchboardAddress() },
            { QStringLiteral("network_id"),
                m_deployment.accountSecurity().networkOf(device->userName) },
            { QStringLiteral("switchboard_token"),
                m_deployment.switchboard().switchboardToken(appId) },
            { QStringLiteral("storage21"), storage.bucket() },
            { QStringLiteral("storage18"), storage.accessKeyId() },
            { QStringLiteral("storage19"), storage.secret() },
            { QStringLiteral("storage20"), storage.url() },
            // The directory search answers beside the API, at the same address.
            { QStringLiteral("directory_server"), m_deployment.address() } };
        if (!m_deployment.userSettings().isEmpty())
            fields.insert(QStringLiteral("user_settings"),
                QString::fromUtf8(
                    QJsonDocument(m_deployment.userSettings()).toJson(QJsonDocument::Compact)));
        return m_deployment.sealed(
            appId, TovraApiTestServer::loginReceipt(0, m_deployment.now(), fields));
    }
};

} // namespace

std::unique_ptr<TovraEndpointFamily> makeSignInFamily(TovraLoopbackDeployment &deployment)
{
    return std::make_unique<TovraSignInFamily>(deployment);
}

} // namespace tovratest
