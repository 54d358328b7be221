#pragma once
// The loopback deployment's push channel: a secure web-socket server on 127.0.0.1 presenting the
// test certificate the clients pin. Lives on the thread that made it (the deployment's).
//
// Login: a client opens "wss://127.0.0.1:<port>" with the eight login headers:
//   "tovra-user"        the user's id hash (the core library's secure alias of the user name);
//                       the normalised user name itself is taken too
//   "tovra-appid"       the device's app id hash; the app id itself is taken too
//   "tovra-auth-token"  the switchboard token of the device's sign-in ("switchboard_token" of the
//                       sign-in receipt, or switchboardToken() for a session signed in offline)
//   "tovra-platform"    any text but the signed-out "Unknown"
//   "tovra-network-id"  present (not checked)
//   "tovra-api-version" "2", the only version spoken here
//   "tovra-last-msg-id" the last message sequence number (MSN) the device holds, decimal >= 0
//   "legacy-download"   "false" (messages are pushed) or "true" (only announced)
// A device that has no session, or headers that do not name one, is closed at once with 1008
// "Login Refused" and gets no frame (there is no key to seal one with). A device with a session
// but any other header wrong gets a sealed Logon with response false, then the close. Otherwise it
// gets the sealed Logon with response true; a non-legacy client then gets, in MSN order, a
// download frame for every message still waiting for the device above the MSN it announced,
// followed by sync_end; announcing an MSN acknowledges (removes from the device's queue) what it
// covers. A legacy client gets one new_message when anything waits.
//
// Frames: every frame is a binary SwitchboardMessage sealed with the session key of the device
// (the server half of the client's server-session bytes). download_message carries
// message_id, message_type, timestamp, micro_secs, read_timestamp (the first open by another
// device of the account, 0 when none), from_uname (the sender's user name, as the HTTP check's
// "sender"), from_appid (the sender's app id hash, as "sender_app"), vgroup_id, message_body (the
// message's download reply as JSON, unsealed, holding the posted packet) and seq_number; MSNs count
// per device from kFirstMsn. Every message posted to a device while it is logged in is pushed at
// once (new_message for a legacy client). A device_sync a client sends is passed on, sealed for
// each, to the other logged-in devices of its account.
//
// Sessions: a fresh sign-in of a device (not a relogin) kicks its open channels: a kick_user with
// code UNKNOWN and the reason kSignedInElsewhere (Base64) sealed with the old key, then a close
// with 1000 and the same text. A relogin keeps the channel; later frames are sealed with the new
// key.

#include "support/TestCertificate.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>

class QJsonObject;
class QWebSocket;
class QWebSocketServer;

namespace tovratest {

class TovraLoopbackDeployment;

class TovraDeploymentSwitchboard : public QObject
{
    Q_OBJECT
public:
    // The first MSN of every device: 1 is what clients announce when they hold nothing.
    static constexpr qint64 kFirstMsn = 2;
    static const char kSignedInElsewhere[];

    TovraDeploymentSwitchboard(
        TovraLoopbackDeployment &deployment, const TestCertificate &certificate);
    ~TovraDeploymentSwitchboard() override;

    bool start();
    // "wss://127.0.0.1:<port>"
    QString address() const;

    // The token the device's switchboard login must carry; made on first use once the device has
    // a session (a fresh sign-in makes a new one); empty without a session.
    QString switchboardToken(const QString &appId);
    // The MSN the device's next message gets.
    qint64 nextMsn(const QString &appId) const;

    // Logged-in channels of the device (all devices when appId is empty).
    int loggedIn(const QString &appId = QString()) const;
    // Test controls, for every open channel of the device: drop without a close handshake, as a
    // lost network does; close with a code and a reason; push a frame (sealed here).
    void dropConnections(const QString &appId);
    void closeConnections(const QString &appId, int code, const QString &reason);
    void pushFrame(const QString &appId, const QByteArray &plainFrame);
    // Account events, pushed to every logged-in channel of the device: a directory update
    // (contact_sync: the device refreshes its contacts' profiles), the account's contact backup
    // (contact_backup: withData, the stored backup as the "getContacts" reply carries it, sealed
    // for the device; without, an empty blob that has the device fetch it) and a network update
    // (network_update: the device asks for its network's description again).
    // A download frame of a message (its plain download reply, as the mailbox keeps it) under the
    // MSN given, as a server that sends a message again or late would; the device's next MSN
    // does not move.
    void pushDownload(const QString &appId, const QJsonObject &download, qint64 msn);
    void pushDirectoryUpdate(const QString &appId);
    void pushContactBackup(const QString &appId, bool withData);
    void pushNetworkUpdate(const QString &appId);
    // While held, accepted logins get no Logon (the client's login timer runs out).
    void setHoldLogon(bool hold) { m_holdLogon = hold; }

    // ---- For the deployment and its families ----

    // A device signed in: a fresh sign-in kicks its channels and renews its token, a relogin
    // re-keys them. Call after the new session key is in force.
    void signedIn(const QString &appId, bool relogin);
    // A message was queued for the device (its download reply, plain).
    void posted(const QString &appIdHash, const QJsonObject &download);

signals:
    void loginAccepted(const QString &appId);
    // reason: "no session", "headers" (the check that failed is logged)
    void loginRefused(const QString &appId, const QString &reason);
    // An opened frame from a logged-in client.
    void frameReceived(const QString &appId, const QByteArray &plainFrame);
    void connectionClosed(const QString &appId);

private:
    struct Channel
    {
        QPointer<QWebSocket> socket;
        QString appId; // empty until logged in
        QString appIdHash;
        QString userName;
        QByteArray key; // the session key the channel seals with
        bool legacy = false;
        bool loggedIn = false; // the Logon was sent: pushes reach it
    };

    void onNewConnection();
    void login(QWebSocket *socket);
    void onFrame(QWebSocket *socket, const QByteArray &frame);
    void onClosed(QWebSocket *socket);
    Channel *channelOf(QWebSocket *socket);
    QVector<Channel *> channelsOf(const QString &appId);
    void send(const Channel &channel, const QByteArray &plain);
    QByteArray downloadFrame(
        const QString &readerUser, const QJsonObject &download, qint64 msn) const;
    qint64 msnOf(const QString &appIdHash, const QString &msgId) const;

    TovraLoopbackDeployment &m_deployment;
    QWebSocketServer *m_server;
    QList<Channel> m_channels; // in connection order
    QHash<QString, QString> m_tokens; // by app id
    QHash<QString, qint64> m_nextMsn; // by app id hash
    QHash<QString, QHash<QString, qint64>> m_msns; // app id hash -> message id -> MSN
    bool m_holdLogon = false;
};

} // namespace tovratest
