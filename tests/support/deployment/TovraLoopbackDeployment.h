#pragma once
// A message server on 127.0.0.1 for tests and for trying clients by hand: it keeps accounts and
// devices, signs devices in, routes what they post to each recipient device's queue and answers
// in the forms the core library reads. Endpoint families register their paths with it; a new
// family is one more file, not one more branch here. Lives on the thread that made it
// (or serves from a thread of its own, see TovraDeploymentThread.h).

#include "support/LoopbackHttpServer.h"
#include "support/TestCertificate.h"
#include "support/deployment/TovraDeploymentMailbox.h"
#include "support/deployment/TovraDeploymentStorage.h"
#include "support/deployment/TovraDeploymentSwitchboard.h"
#include "support/relay/TestRelay.h"
#include "support/tovracore/TovraAccountTestServer.h"
#include "support/tovracore/TovraApiTestServer.h"
#include "support/tovracore/TovraProvisioningTestServer.h"
#include "support/tovracore/TovraRegistrationTestServer.h"
#include "support/tovracore/TovraSelfProvisioningTestServer.h"
#include "support/tovracore/TovraSsoTestServer.h"
#include "support/tovracore/TovraTestServer.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace tovratest {

class TovraEndpointFamily;

class TovraLoopbackDeployment : public QObject
{
    Q_OBJECT
public:
    using Request = LoopbackHttpServer::Request;
    using Reply = LoopbackHttpServer::Reply;
    using Endpoint = std::function<Reply(const Request &request)>;

    // A session request of a signed-in device, opened.
    struct SessionRequest
    {
        QString appId; // "json_id"
        QString text; // "json_secure" as it came
        QJsonObject body; // opened
        QByteArray blob; // "blob", when sent
    };

    // A registered device.
    struct Device
    {
        QString userName;
        QString appId;
        QString appIdHash;
    };

    // The path every endpoint sits under: the program always addresses "<host>/117/src/<name>".
    static constexpr char kApiPath[] = "/117/src";

    explicit TovraLoopbackDeployment(const TestCertificate &certificate, QObject *parent = nullptr);
    ~TovraLoopbackDeployment() override;

    // Listens on 127.0.0.1 with ports the system chose (the API, the switchboard and the
    // conference relay).
    bool start();
    // "https://127.0.0.1:<port>" and that followed by kApiPath.
    QString address() const;
    QString apiBaseUrl() const;
    // The push channel ("wss://127.0.0.1:<port>"), also the sign-in receipt's
    // "switchboard_address"; see TovraDeploymentSwitchboard.h for what it speaks.
    QString switchboardAddress() const { return m_switchboard->address(); }
    TovraDeploymentSwitchboard &switchboard() { return *m_switchboard; }
    // The directory service's base: the same host, paths outside kApiPath ("/directory/search").
    QString directoryBaseUrl() const { return address(); }
    // The conference relay the calls set up here meet at, under the same certificate: every
    // "/initCall.php" admits its new event there and names "127.0.0.1:<port>" as "roomURI", the
    // host and port the call client connects to. Empty before start().
    QString relayAddress() const;
    TestRelay &relay() { return *m_relay; }

    // Accounts and devices made offline; the device still signs in over the wire.
    bool createAccount(
        const QString &userName, const QString &password, const QString &sid, DeviceAccount *out);
    bool addDevice(
        const QString &userName, const QString &password, const QString &sid, DeviceAccount *out);
    // The device's message keys, as its program uploads them after its first sign-in: count
    // one-time keys and a fallback key. A device without keys cannot be written to.
    bool uploadMessageKeys(const DeviceAccount &account, int count);
    // The account starts over with a new identity and signing key on one new device (an account
    // reset); its earlier devices are no longer listed.
    bool renewIdentity(
        const QString &userName, const QString &password, const QString &sid, DeviceAccount *out);
    // Makes a registered device one of the older server API: its refresh key no longer signs in
    // until it moved to the newer API with its seed ("/migrate_117.php").
    void setLegacySeed(const QString &appId, const QByteArray &seed);
    QByteArray legacySeed(const QString &appId) const { return m_legacySeeds.value(appId); }
    void clearLegacySeed(const QString &appId) { m_legacySeeds.remove(appId); }
    // Signs the device in offline (TovraTestServer::signIn) as a fresh sign-in over the wire
    // would: its open switchboard channels are kicked. The caller owns the session.
    TovraSessionCtx *signIn(const DeviceAccount &account, int *status);
    const Device *device(const QString &appId) const;
    const Device *deviceByHash(const QString &appIdHash) const;

    // Every sign-in from now on (fresh or re-sign-in) is refused with this API code, under the
    // session key the device proposed; 0 signs in normally again.
    void setSignInRefusal(int apiCode) { m_signInRefusal = apiCode; }
    int signInRefusal() const { return m_signInRefusal; }

    // The network's settings for its users (what the program's environment reads: rooms,
    // expiry limits...), handed over with every sign-in from now on; none when empty.
    void setUserSettings(const QJsonObject &settings) { m_userSettings = settings; }
    QJsonObject userSettings() const { return m_userSettings; }

    // The server clock in seconds since 1970 (the system clock unless a test sets another).
    qint64 now() const;
    void setClock(const std::function<qint64()> &clock) { m_clock = clock; }

    // Every first open of a message the account sent, oldest first.
    QVector<TovraOpenAck> openAcks(const QString &senderUserName) const;
    // Ids of the messages waiting for a device, oldest first.
    QStringList waiting(const QString &appId) const;
    // Every request as it arrived on the wire.
    QList<Request> requests() const { return m_http.requests(); }
    // The API server itself, for its requestReceived.
    const LoopbackHttpServer &http() const { return m_http; }
    // The object store whose credentials come with every sign-in.
    TovraDeploymentStorage &storage() { return m_storage; }

    // ---- For the endpoint families ----

    // The account family's report of a termination it carried out: the account is gone.
    void noteAccountTerminated(const QString &userName);

    // path is relative to kApiPath, e.g. "/postMessage.php".
    void addEndpoint(const QByteArray &path, const Endpoint &endpoint);
    // path is absolute, for the services beside the API (the directory).
    void addServiceEndpoint(const QByteArray &path, const Endpoint &endpoint);
    TovraTestServer &accounts() { return m_accounts; }
    TovraApiTestServer &signIns() { return m_signIns; }
    TovraDeploymentMailbox &mailbox() { return m_mailbox; }
    TovraRegistrationTestServer &registrations() { return m_registrations; }
    // Records a device the registration step accepted: it can sign in from now on.
    void adoptRegisteredDevice(const RegisteredDevice &device);
    // Provisioning, single sign-on accounts and devices, pushed key payloads.
    TovraProvisioningTestServer &provisioning() { return m_provisioning; }
    // Self-registration of users in a company network (the numbered provisioning steps).
    TovraSelfProvisioningTestServer &selfProvisioning() { return m_selfProvisioning; }
    const TestCertificate &certificate() const { return m_certificate; }
    // A device registered over the wire, known from now on to the sign-in.
    void registerWireDevice(
        const QString &userName, const QString &appId, const QByteArray &refreshKey);
    // The socket service beside the API (new-device hand-over): "https://127.0.0.1:<port>", the
    // base a socket request turns into its wss address. Empty until its family listens.
    QString socketBaseUrl() const { return m_socketBaseUrl; }
    void setSocketBaseUrl(const QString &url) { m_socketBaseUrl = url; }
    // Which waiting device of an account a pushed key payload goes to when several wait: the one
    // that came last (the default), or the oldest, as a server may keep answering the first socket.
    bool newDeviceAnswersOldest() const { return m_newDeviceAnswersOldest; }
    void setNewDeviceAnswersOldest(bool oldest) { m_newDeviceAnswersOldest = oldest; }
    // Account security, network membership and call initiation.
    TovraAccountTestServer &accountSecurity() { return m_accountSecurity; }
    // Company networks signed in through an identity provider.
    TovraSsoTestServer &sso() { return m_sso; }
    // Opens the session request of the form (parts "json_secure", "json_id", optional "blob");
    // false when it is not a request of a signed-in device under its own key.
    bool openSessionRequest(const Request &request, SessionRequest *out) const;
    // A reply sealed for the device; the refusal when it has no session.
    Reply sealed(const QString &appId, const QJsonObject &reply) const;
    // What a request that cannot be opened, or is refused outright, gets: a bare API code that
    // opens under no key, so it grants nothing and reveals nothing.
    static Reply refusal(int apiCode = 9);
    // The text of a form part; empty when absent.
    static QByteArray part(const Request &request, const QByteArray &name);

signals:
    // An account was terminated at its own request: it can no longer sign in, and its name can be
    // registered afresh.
    void accountTerminated(const QString &userName);

private:
    void registerDevice(const DeviceAccount &account);

    TestCertificate m_certificate;
    LoopbackHttpServer m_http;
    TovraTestServer m_accounts;
    TovraApiTestServer m_signIns;
    TovraDeploymentMailbox m_mailbox;
    TovraRegistrationTestServer m_registrations { m_signIns };
    QHash<QString, QByteArray> m_legacySeeds; // by app id
    TovraDeploymentStorage m_storage;
    TovraProvisioningTestServer m_provisioning;
    TovraSelfProvisioningTestServer m_selfProvisioning;
    QString m_socketBaseUrl;
    bool m_newDeviceAnswersOldest = false;
    TovraAccountTestServer m_accountSecurity;
    TovraSsoTestServer m_sso;
    QHash<QString, Device> m_devices; // by app id
    QHash<QString, QString> m_appIdByHash;
    std::function<qint64()> m_clock;
    int m_signInRefusal = 0;
    QJsonObject m_userSettings;
    std::vector<std::unique_ptr<TovraEndpointFamily>> m_families;
    std::unique_ptr<TestRelay> m_relay;
    // Last: it reads the accounts and the mailbox until it is gone.
    std::unique_ptr<TovraDeploymentSwitchboard> m_switchboard;
};

} // namespace tovratest
