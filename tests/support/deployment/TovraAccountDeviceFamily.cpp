// Accounts and devices outside the password registration: "/createAccount.php",
// "/resetAccount.php" and "/addDevice.php" (sealed registration requests, bare code replies; an
// accepted device can sign in), "/pushNewDevice.php" (a signed-in device's key payload for a new
// device of its account) and the socket service on which the new device waits for that payload.

#include "platform/tovracore/TovraCoreInternal.h"
#include "support/deployment/TovraEndpointFamily.h"
#include "support/deployment/TovraLoopbackDeployment.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QPointer>
#include <QSslConfiguration>
#include <QWebSocket>
#include <QWebSocketServer>

namespace tovratest {

namespace {

// Registers accounts and devices, and carries a key payload from a signed-in device to a new one
// of the same account. Payload and new device may come in either order: push() looks for a socket
// in m_waiting and otherwise queues in m_pending, while acceptWaitingDevices() looks in m_pending
// first and otherwise adds to m_waiting. The three registration endpoints differ only in the
// provisioning step they pass to registration().
class TovraAccountDeviceFamily : public TovraEndpointFamily
{
public:
    explicit TovraAccountDeviceFamily(TovraLoopbackDeployment &deployment)
        : TovraEndpointFamily(deployment)
        , m_socket(QStringLiteral("new-device"), QWebSocketServer::SecureMode)
    {
        using D = TovraLoopbackDeployment;
        deployment.addEndpoint("/createAccount.php", [this](const D::Request &request) {
            return registration(request, &TovraProvisioningTestServer::createAccount);
        });
        deployment.addEndpoint("/resetAccount.php", [this](const D::Request &request) {
            return registration(request, &TovraProvisioningTestServer::resetAccount);
        });
        deployment.addEndpoint("/addDevice.php", [this](const D::Request &request) {
            return registration(request, &TovraProvisioningTestServer::addDevice);
        });
        deployment.addEndpoint(
            "/pushNewDevice.php", [this](const D::Request &request) { return push(request); });

        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(deployment.certificate().certificate);
        configuration.setPrivateKey(deployment.certificate().key);
        // A connecting device is asked for no certificate; acceptWaitingDevices() identifies it by
        // its handshake headers.
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_socket.setSslConfiguration(configuration);
        // It moves with the deployment when that serves from a thread of its own.
        m_socket.setParent(&deployment);
        QObject::connect(&m_socket, &QWebSocketServer::newConnection, &m_socket,
            [this] { acceptWaitingDevices(); });
        // Port 0 lets the system pick a free port, so the base URL can be set only after listening
        // has succeeded.
        if (m_socket.listen(QHostAddress::LocalHost, 0))
            deployment.setSocketBaseUrl(
                QStringLiteral("https://127.0.0.1:%1").arg(m_socket.serverPort()));
    }

    ~TovraAccountDeviceFamily() override
    {
        // abort() drops a connection without the closing handshake. Clients already deleted have a
        // null pointer and are passed over.
        for (const Waiting &waiting : qAsConst(m_waiting)) {
            if (waiting.socket)
                waiting.socket->abort();
        }
    }

private:
    using Register = int (TovraProvisioningTestServer::*)(
        const QJsonObject &, TovraProvisioningTestServer::Device *);

    // The socket pointer turns null once the client is deleted after its disconnect, so it must be
    // tested before use.
    struct Waiting
    {
        QPointer<QWebSocket> socket;
        QString userName;
    };

    // The result travels in the body as a decimal number; the HTTP status is 200 for failures too.
    static TovraLoopbackDeployment::Reply code(int value)
    {
        return TovraLoopbackDeployment::Reply { 200, QByteArray::number(value) };
    }

    TovraLoopbackDeployment::Reply registration(
        const TovraLoopbackDeployment::Request &request, Register step)
    {
        using D = TovraLoopbackDeployment;
        QJsonObject body;
        QByteArray replyKey;
        QString jsonId;
        // The id sealed inside the request has to equal the plain json_id beside it, otherwise the
        // request is refused before any provisioning step runs.
        if (!m_deployment.signIns().openRegistration(
                QString::fromUtf8(D::part(request, "json_secure")), &body, &replyKey, &jsonId)
            || jsonId != QString::fromUtf8(D::part(request, "json_id")))
            return D::refusal();
        TovraProvisioningTestServer::Device device;
        const int result = (m_deployment.provisioning().*step)(body, &device);
        // Only an accepted step registers a device with the deployment; any other result just goes
        // back as its code.
        if (result == TovraProvisioningTestServer::Ok)
            m_deployment.registerWireDevice(device.userName, device.appId, device.refreshKey);
        return code(result);
    }

    TovraLoopbackDeployment::Reply push(const TovraLoopbackDeployment::Request &request)
    {
        // The secure envelope of a signed-in device: session bytes of its identity fields and
        // the request's own, Base64.
        using D = TovraLoopbackDeployment;
        const QString appId = QString::fromUtf8(D::part(request, "json_id"));
        const D::Device *pusher = m_deployment.device(appId);
        const QByteArray sealed = QByteArray::fromBase64(D::part(request, "json_secure"));
        // openBytes is called only for a known device and a nonempty envelope. In the other cases,
        // and when the content is no JSON object, body stays empty, so the one test below refuses
        // them all.
        const QJsonObject body = QJsonDocument::fromJson(pusher && !sealed.isEmpty()
                ? m_deployment.accounts().openBytes(appId, sealed)
                : QByteArray())
                                     .object();
        if (!pusher || body.isEmpty())
            return D::refusal();
        const QByteArray payload = tvc::unb64(body.value(QStringLiteral("devicePayload")));
        if (payload.isEmpty())
            return code(TovraProvisioningTestServer::InvalidResult);
        // Only a device of the same account, waiting under a transaction of that account, gets
        // it; the one that came last, should an earlier one still be closing (or the oldest, when
        // the test asks for it).
        const bool oldest = m_deployment.newDeviceAnswersOldest();
        // With three entries, i runs 2, 1, 0 by default and 0, 1, 2 when the oldest is to answer.
        // Entries whose socket is gone or no longer connected are skipped.
        for (int n = 0; n < m_waiting.size(); ++n) {
            const int i = oldest ? n : m_waiting.size() - 1 - n;
            const Waiting &waiting = m_waiting.at(i);
            if (waiting.socket && waiting.socket->state() == QAbstractSocket::ConnectedState
                && waiting.userName == pusher->userName) {
                // Sending comes before removal because waiting refers to the list element. A
                // waiting device gets one payload and then leaves the list.
                waiting.socket->sendBinaryMessage(payload);
                m_waiting.removeAt(i);
                return code(TovraProvisioningTestServer::Ok);
            }
        }
        // Nobody is waiting yet, so the payload is kept. The pusher gets Ok here as well, which
        // therefore does not prove delivery.
        m_pending[pusher->userName].append(payload);
        return code(TovraProvisioningTestServer::Ok);
    }

    void acceptWaitingDevices()
    {
        // Takes all pending connections, as several may have queued up by the time this runs.
        while (QWebSocket *client = m_socket.nextPendingConnection()) {
            client->setParent(&m_socket);
            QObject::connect(client, &QWebSocket::disconnected, client, &QObject::deleteLater);
            const QNetworkRequest handshake = client->request();
            // A header that is absent or not a number is looked up as transaction 0.
            const QString userName = m_deployment.provisioning().transactionUser(
                handshake.rawHeader("tovra-transaction-id").toLongLong());
            // The transaction determines the user, and the hash the device sends must be that
            // user's.
            if (userName.isEmpty()
                || QString::fromLocal8Bit(handshake.rawHeader("tovra-user-hash"))
                    != tvc::userHash(userName)) {
                client->close(QWebSocketProtocol::CloseCodePolicyViolated,
                    QStringLiteral("Unknown transaction"));
                continue;
            }
            // take() empties the user's queue and the rest is put back. With two payloads queued,
            // the first device gets the older one and the next device the other. A device served
            // here never enters m_waiting.
            QList<QByteArray> queued = m_pending.take(userName);
            if (!queued.isEmpty()) {
                client->sendBinaryMessage(queued.takeFirst());
                if (!queued.isEmpty())
                    m_pending.insert(userName, queued);
                continue;
            }
            m_waiting.append({ client, userName });
        }
    }

    // A member with the deployment as its QObject parent: this family must be destroyed before the
    // deployment deletes its children, or the server would be deleted as if it were on the heap.
    QWebSocketServer m_socket;
    // In order of arrival, which push() relies on to find the oldest and the latest.
    QList<Waiting> m_waiting;
    QHash<QString, QList<QByteArray>> m_pending; // pushed before anyone waited, by user
};

} // namespace

std::unique_ptr<TovraEndpointFamily> makeAccountDeviceFamily(TovraLoopbackDeployment &deployment)
{
    return std::make_unique<TovraAccountDeviceFamily>(deployment);
}

} // namespace tovratest
