// Directory: "/directory/search" beside the API takes {"id": app id, "encrypted": Base64 of the
// search document as session bytes} and answers the matching users as session bytes of a JSON
// array.

#include "support/deployment/TovraEndpointFamily.h"
#include "support/deployment/TovraLoopbackDeployment.h"

#include <QJsonDocument>

namespace tovratest {

namespace {

using D = TovraLoopbackDeployment;

class TovraDirectoryFamily : public TovraEndpointFamily
{
public:
    explicit TovraDirectoryFamily(TovraLoopbackDeployment &deployment)
        : TovraEndpointFamily(deployment)
    {
        // Registered as a service endpoint, so the path is served as written, without the kApiPath
        // prefix that addEndpoint() would put before it.
        deployment.addServiceEndpoint(
            "/directory/search", [this](const D::Request &request) { return search(request); });
    }

private:
    // The id travels in the clear because it picks the session that opens the encrypted part; the
    // answer is sealed for the same device.
    D::Reply search(const D::Request &request)
    {
        const QJsonObject outer = QJsonDocument::fromJson(request.body).object();
        const QString appId = outer.value(QStringLiteral("id")).toString();
        const QByteArray sealed = QByteArray::fromBase64(
            outer.value(QStringLiteral("encrypted")).toString().toLatin1());
        // A body that is not a JSON object leaves both values empty, so it gets the same 400 as an
        // unknown device.
        if (!m_deployment.device(appId) || sealed.isEmpty())
            return { 400, QByteArray() };
        const QByteArray plain = m_deployment.accounts().openBytes(appId, sealed);
        const QJsonDocument document = QJsonDocument::fromJson(plain);
        // Opened bytes that are not a JSON object, an array included, are refused. An object
        // without "term" goes on and searches for an empty string.
        if (!document.isObject())
            return { 400, QByteArray() };
        const QJsonArray found = m_deployment.accounts().searchDirectory(
            appId, document.object().value(QStringLiteral("term")).toString());
        // When nobody matches, the reply is still 200, with "[]" sealed.
        return { 200,
            m_deployment.accounts().sealBytes(
                appId, QJsonDocument(found).toJson(QJsonDocument::Compact)) };
    }
};

} // namespace

std::unique_ptr<TovraEndpointFamily> makeDirectoryFamily(TovraLoopbackDeployment &deployment)
{
    return std::make_unique<TovraDirectoryFamily>(deployment);
}

} // namespace tovratest
