#pragma once
// Test-only server half of the sign-in and the session texts: opens what a device sealed for the
// server (sign-in text, session requests, session bytes) and seals what the server answers. Knows
// a device by the refresh key and app id it was registered with. Never linked into the program.

#include "support/tovracore/TovraTestServer.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QString>

namespace tovratest {

class TovraApiTestServer
{
public:
    // Registers a device made by TovraTestServer (its refresh key and app id).
    void addDevice(const DeviceAccount &account);

    // The refresh key a device signs in with (set at registration, replaced by a migration); an
    // empty key removes it, so that the device cannot sign in.
    void setRefreshKey(const QString &appId, const QByteArray &key);
    // Opens a migration text of the device sealed under its seed and adopts the session key it
    // proposes; *newRefreshKey gets the key the device wants to sign in with from now on.
    bool openMigration(const QString &appId, const QByteArray &seed, const QString &jsonSecure,
        QByteArray *newRefreshKey);

    // Opens a sign-in text of a registered device and adopts the session key it proposes.
    // request gets the plain fields ("op" "login", "user", "relogin", "pwchange", optional "code",
    // "access_token", "refresh_token"); the proposed key is removed from it.
    bool openLogin(const QString &jsonId, const QString &jsonSecure, QJsonObject *request);
    // Opens a session request; op is request["op"].
    bool openSession(const QString &jsonId, const QString &jsonSecure, QJsonObject *request) const;
    // A reply sealed under the device's session key; empty without one.
    QByteArray sealReply(const QString &appId, const QJsonObject &reply) const;
    // Session bytes towards the device / opened from it.
    QByteArray sealBytes(const QString &appId, const QByteArray &plain) const;
    QByteArray openBytes(const QString &appId, const QByteArray &cipher) const;
    bool hasSession(const QString &appId) const { return m_sessionKeys.contains(appId); }
    QByteArray sessionKey(const QString &appId) const { return m_sessionKeys.value(appId); }

    // A sign-in receipt: "api", "server_time" and the further fields given (the member names of
    // TovraLoginReceipt in lower case with underscores: "switchboard_address", "network_id",
    // "directory_server", "sync_list", "user_settings", "account_state" ...).
    static QJsonObject loginReceipt(int api, qint64 serverTime, const QJsonObject &fields = {});

    // The server's registration key pair (made on first use); its public half as PEM "PUBLIC KEY"
    // text for tovraCryptoSetServerKeys.
    QByteArray registrationPublicKeyPem();
    // Opens a registration envelope: the request object and the key its reply is sealed with.
    bool openRegistration(const QString &jsonSecure, QJsonObject *request, QByteArray *replyKey,
        QString *jsonId = nullptr);
    static QByteArray sealRegistrationReply(const QByteArray &replyKey, const QJsonObject &reply);

private:
    QByteArray m_registrationPrivate; // DER
    QByteArray m_registrationPublic; // curve byte + point
    QHash<QString, QByteArray> m_refreshKeys; // by app id
    QHash<QString, QByteArray> m_sessionKeys; // by app id, serialised cipher keys
};

} // namespace tovratest
