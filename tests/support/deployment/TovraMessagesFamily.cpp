// Messages: "/postMessage.php" routes the packet to each recipient device's queue without opening
// it; "/newMessageCheck.php" lists what waits for the device, and also takes the open
// acknowledgements (the opened request's "op" tells them apart); "/downloadMessage.php" hands out
// one waiting message and only then takes it from the device's queue, or a message by its id to
// another device of an account it was addressed to (a room recovered from a member's log).

#include "platform/tovracore/TovraCoreInternal.h"
#include "support/deployment/TovraEndpointFamily.h"
#include "support/deployment/TovraLoopbackDeployment.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace tovratest {

namespace {

constexpr int kApiValidation = 9;
constexpr int kApiNoMessage = 16; // the download reader drops the message

using D = TovraLoopbackDeployment;

class TovraMessagesFamily : public TovraEndpointFamily
{
public:
    explicit TovraMessagesFamily(TovraLoopbackDeployment &deployment)
        : TovraEndpointFamily(deployment)
    {
        deployment.addEndpoint(
            "/newMessageCheck.php", [this](const D::Request &request) { return check(request); });
        deployment.addEndpoint("/downloadMessage.php",
            [this](const D::Request &request) { return download(request); });
        deployment.addEndpoint(
            "/postMessage.php", [this](const D::Request &request) { return post(request); });
    }

private:
    D::Reply check(const D::Request &request)
    {
        D::SessionRequest opened;
        if (!m_deployment.openSessionRequest(request, &opened))
            return D::refusal();
        const QString op = opened.body.value(QStringLiteral("op")).toString();
        if (op == QLatin1String("ackOpen"))
            return acknowledge(opened);
        if (op != QLatin1String("messageCheck"))
            return m_deployment.sealed(opened.appId, { { QStringLiteral("api"), kApiValidation } });
        const D::Device *reader = m_deployment.device(opened.appId);
        QJsonArray messages;
        for (const QJsonObject &waiting : m_deployment.mailbox().waiting(reader->appIdHash)) {
            QJsonObject entry = waiting;
            entry.remove(QStringLiteral("api"));
            entry.remove(QStringLiteral("packet"));
            // Opened on another device of the account: this one destroys it on the same clock.
            entry.insert(QStringLiteral("read"),
                double(m_deployment.mailbox().readTime(
                    entry.value(QStringLiteral("msgid")).toString(), reader->userName)));
            messages.append(entry);
        }
        return m_deployment.sealed(opened.appId,
            { { QStringLiteral("api"), 0 }, { QStringLiteral("messages"), messages } });
    }

    D::Reply acknowledge(const D::SessionRequest &opened)
    {
        const D::Device *reader = m_deployment.device(opened.appId);
        const QString msgId = opened.body.value(QStringLiteral("msgid")).toString();
        qint64 destructTime = 0;
        TovraOpenAck open;
        // Only a reader the message was addressed to may report it opened; the reader sends the
        // message's destruction time (s since the epoch, 0 when it does not expire).
        if (!tvc::jsonInt64(opened.body.value(QStringLiteral("destruct")), &destructTime)
            || destructTime < 0
            || !m_deployment.mailbox().recordOpen(msgId, reader->userName, reader->appIdHash,
                m_deployment.now(), destructTime, &open))
            return m_deployment.sealed(opened.appId, { { QStringLiteral("api"), kApiValidation } });
        return m_deployment.sealed(opened.appId,
            { { QStringLiteral("api"), 0 }, { QStringLiteral("cleanup"), double(open.cleanup) } });
    }

    D::Reply download(const D::Request &request)
    {
        D::SessionRequest opened;
        if (!m_deployment.openSessionRequest(request, &opened))
            return D::refusal();
        if (opened.body.value(QStringLiteral("op")).toString() != QLatin1String("downloadMessage"))
            return m_deployment.sealed(opened.appId, { { QStringLiteral("api"), kApiValidation } });
        const D::Device *reader = m_deployment.device(opened.appId);
        const QString msgId = opened.body.value(QStringLiteral("msgid")).toString();
        QJsonObject message;
        if (m_deployment.mailbox().take(reader->appIdHash, msgId, &message))
            return m_deployment.sealed(opened.appId, message);
        // A device the message never reached asks by the id another member's room log gave it:
        // served when one of its account's devices was addressed. A device that was addressed
        // has had its copy.
        const auto sameAccount = [this, reader](const QString &recipientAppIdHash) {
            const D::Device *recipient = m_deployment.deviceByHash(recipientAppIdHash);
            return recipient && recipient->userName == reader->userName;
        };
        if (!m_deployment.mailbox().addressedTo(msgId, reader->appIdHash)
            && m_deployment.mailbox().copyFor(msgId, sameAccount, &message))
            return m_deployment.sealed(opened.appId, message);
        return m_deployment.sealed(opened.appId, { { QStringLiteral("api"), kApiNoMessage } });
    }

    D::Reply post(const D::Request &request)
    {
        const QString appId = QString::fromUtf8(D::part(request, "json_id"));
        const D::Device *sender = m_deployment.device(appId);
        Delivery delivery;
        if (!sender
            || !m_deployment.accounts().deliver(appId,
                QString::fromUtf8(D::part(request, "json_secure")), D::part(request, "blob"),
                &delivery))
            return D::refusal();
        // The queue keeps each download plain and seals it under the recipient's key of the
        // moment it is handed out: a device that has not signed in yet gets it later.
        m_deployment.mailbox().post(delivery.msgId, sender->userName, delivery.plainDownloads);
        return D::Reply { 200, delivery.postReply };
    }
};

} // namespace

std::unique_ptr<TovraEndpointFamily> makeMessagesFamily(TovraLoopbackDeployment &deployment)
{
    return std::make_unique<TovraMessagesFamily>(deployment);
}

} // namespace tovratest
