#pragma once
// Test-only server half of the core library: makes accounts and devices offline, keeps what a
// server keeps (public device records, handed-out ephemeral keys, session keys) and opens and
// seals the texts the client exchanges with it. Never linked into the program.

#include "platform/tovracore/TovraCore.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QVector>

#include <functional>

namespace tovratest {

// What the program stores for one device of an account, and what it needs to open a session.
struct DeviceAccount
{
    QString userName;
    QString password;
    QString sid;
    QByteArray userNameSealed, appIdSealed, ePrivateKey, userSigningKey, refreshKey, verifyInfo;
    qint64 lastApid = 0;
    QByteArray keyBlob; // "<db>.tvr"
    QByteArray deviceSettings; // "ds.tvr"
    QString appId;
    QByteArray rootKeys; // the account's root keys (the account record keeps them)
};

// The public record the server hands out for a device.
struct DevicePublic
{
    QString userName;
    QString appId;
    QString appIdHash;
    QByteArray chain;
    QByteArray deviceId;
    QByteArray nodeSignature;
    QVector<QByteArray> ephemeralKeys; // uploaded, serialised; handed out one by one
    QByteArray handedOutKey; // set by handOut
    QByteArray fallbackKey; // uploaded as fallback: handed out when no one-time key is left
};

// What the server gives each recipient device of a posted message.
struct Delivery
{
    QString msgId;
    QByteArray postReply; // for the sender
    QHash<QString, QByteArray> downloads; // by recipient app id hash: its download reply
    // The same downloads unsealed, also for devices that have not signed in yet (a mailbox keeps
    // them until the device comes and seals them then).
    QHash<QString, QJsonObject> plainDownloads;
};

// A user's profile as the server keeps it.
struct UserProfile
{
    QString firstName;
    QString lastName;
    QString networkId; // the company network the user belongs to; empty for none
    QByteArray picture; // JPEG as uploaded; empty for none
    qint64 modified = 0; // stamp of the last change, seconds since 1970
};

class TovraTestServer
{
public:
    // A new account with its first device; false on failure.
    bool createAccount(
        const QString &userName, const QString &password, const QString &sid, DeviceAccount *out);
    // A further device of an existing account (same root keys, new node identity).
    bool addDevice(
        const QString &userName, const QString &password, const QString &sid, DeviceAccount *out);
    // The account starts over with a new identity (new root keys, so a new signing key) and one
    // new device; its earlier devices are gone and their server session keys dropped. False for an
    // unknown account.
    bool renewIdentity(
        const QString &userName, const QString &password, const QString &sid, DeviceAccount *out);
    // Adds a device that registered over the wire (its account is made with its first device).
    void addRegisteredDevice(const DevicePublic &device, const QByteArray &signingKey);
    // Opens a session for the device and gives it a server session key (the sign-in stand-in).
    TovraSessionCtx *signIn(const DeviceAccount &account, int *status);
    // The user signing key (public data) of an account.
    QByteArray userSigningKey(const QString &userName) const;
    QVector<DevicePublic> devices(const QString &userName) const;
    // Opens a session request of a signed-in device.
    bool openRequest(const QString &appId, const QString &jsonSecure, QJsonObject *request) const;
    QByteArray sealReply(const QString &appId, const QJsonObject &reply) const;
    // A blob sealed for oldPassword, sealed again for newPassword (the same storage keys).
    static QByteArray resealKeyBlob(
        const QByteArray &blob, const QString &oldPassword, const QString &newPassword);
    // Takes the keys of a key upload text of a signed-in device.
    bool acceptKeyUpload(const QString &appId, const QString &uploadText);
    // The user's devices (except exceptAppId), each with one uploaded key handed out (its
    // fallback key once none is left); devices without a key are left out.
    QVector<DevicePublic> handOut(const QString &userName, const QString &exceptAppId = QString());
    // Routes a posted message to its listed recipients without opening the packet.
    bool deliver(const QString &senderAppId, const QString &requestText, const QByteArray &blob,
        Delivery *out);
    // Conversation and contact backups of the device's account ("setGroupBackup",
    // "getGroupBackup", "setContacts", "getContacts"); the reply, empty for a refused request.
    QByteArray handleBackup(
        const QString &appId, const QString &requestText, const QByteArray &blob = QByteArray());
    // "setVerificationData" (blob = the encrypted video, checked against the request's hash) and
    // "getVerificationData" of any user's video; the reply, empty for a refused request.
    QByteArray handleVerification(
        const QString &appId, const QString &requestText, const QByteArray &blob = QByteArray());
    // The verify info kept for the account as the "vinfo" text pushed to its devices; empty when
    // none was uploaded.
    QString verifyInfoText(const QString &userName) const;
    // The stored encrypted video of a user (for tests that alter it).
    QByteArray &storedVideo(const QString &userName);
    // A reply carrying someone else's backup, as a misbehaving server would send it.
    QByteArray foreignBackupReply(const QString &appId, const QString &ofUser, bool contacts) const;
    // The account's stored contact backup as a "getContacts" reply sealed for the device (what the
    // push channel hands a device with a contact backup frame); empty for an unknown device.
    QByteArray contactBackupReply(const QString &appId) const;
    // The sealed reply to a user validation ("validateUsers", "searchUser") of a signed-in
    // device; empty for a refused request. An update answers each user asked for, in order, with
    // its devices other than the asking one, each with a handed-out key; an unknown user gets
    // code 2 and no record. A search answers one result for a known name, none otherwise.
    QByteArray handleValidation(const QString &appId, const QString &requestText);
    // The session key a sign-in elsewhere adopted for the device (serialised cipher key), so that
    // one key serves the whole session.
    void setSessionKey(const QString &appId, const QByteArray &key) { m_sessionKeys[appId] = key; }
    QByteArray sessionKey(const QString &appId) const { return m_sessionKeys.value(appId); }

    // ---- Profiles, directory and session bytes (TovraTestServerProfiles.cpp)
    void setProfile(const QString &userName, const UserProfile &profile);
    UserProfile profile(const QString &userName) const;
    // "getUserProfile" (code 2 for an unknown user, 20 when the request's "modified" equals the
    // stored stamp, else the profile with the picture in Base64) and "setUserProfile" (blob = the
    // picture as session bytes, bound by the request's hash; "reset_image" removes the picture;
    // either way the stamp becomes now). The sealed reply; empty for a refused request.
    QByteArray handleProfile(
        const QString &appId, const QString &requestText, const QByteArray &blob, qint64 now);
    // The directory entries of the users whose name or full name contains term (ignoring case),
    // ordered by name: "username", "uname", "full_name", "networks" (the user's network, when it
    // has one) and "in_network" true for users of the asking device's own network.
    QJsonArray searchDirectory(const QString &appId, const QString &term) const;
    // Session bytes towards the signed-in device / opened from it; empty without a session or for
    // bytes that do not open.
    QByteArray sealBytes(const QString &appId, const QByteArray &plain) const;
    QByteArray openBytes(const QString &appId, const QByteArray &cipher) const;

    // ---- Contact lookups, QR codes and calls (TovraTestServerContacts.cpp)
    // An e-mail address or phone number by which a contact lookup finds the user (besides the
    // user name itself).
    void addContactAddress(const QString &userName, const QString &address);
    // "contactScan" / "contactQuery": the users owning any address of the entries, tagged as
    // asked, each with its signing key and "in_network" when it shares the asker's network.
    // "header" (the QR code request): the account's authenticator code. "initCall": a new
    // meeting's "state" {"roomURI", "eventId"} for invited users that exist (api 2 otherwise).
    // The sealed reply; empty for a refused request.
    QByteArray handleContactLookup(const QString &appId, const QString &requestText);
    QByteArray handleQRCode(const QString &appId, const QString &requestText);
    QByteArray handleInitCall(const QString &appId, const QString &requestText);
    // The reply fields sent for op instead of the normal answer (cleared with an empty object),
    // as a misbehaving or refusing server would send them; "tag" is added when op asks for one,
    // "vid" for "searchUser" (answers a normal search cannot give, such as code 51).
    void setReplyOverride(const QString &op, const QJsonObject &reply);
    // A user-name search that finds nobody answers one result without a user (code 2, as a
    // validation does) instead of no result at all.
    void setReportsSearchMisses(bool reports) { m_reportsSearchMisses = reports; }
    // The text of the account's authenticator code.
    static QString qrCodeText(const QString &userName);
    // Where "initCall" holds a new meeting: given its event id, makes the event known to the
    // conference relay and gives the relay's address for "roomURI". Unset: a made-up address
    // that reaches nobody.
    void setCallRoom(const std::function<QString(const QString &eventId)> &room)
    {
        m_callRoom = room;
    }

private:
    struct Account
    {
        QByteArray rootKeys;
        QByteArray signingKey;
        QVector<DevicePublic> devices;
        QByteArray convoBackup;
        QByteArray contactBackup;
        qint64 contactVersion = 0;
        QByteArray video; // encrypted verification video
        QByteArray videoInfo; // sealed verify info, never opened here
    };
    Account *accountOfApp(const QString &appId);
    bool addDeviceRecord(const QString &userName, const QString &password, const QString &sid,
        const QByteArray &rootKeys, DeviceAccount *out);
    QHash<QString, Account> m_accounts; // by lower-cased user name
    QHash<QString, QByteArray> m_sessionKeys; // by app id
    QHash<QString, UserProfile> m_profiles; // by lower-cased user name
    QHash<QString, QString> m_contactAddresses; // lower-cased address -> lower-cased user name
    QHash<QString, QJsonObject> m_replyOverrides; // by op
    bool m_reportsSearchMisses = false;
    std::function<QString(const QString &eventId)> m_callRoom;
    // The lower-cased name of the account the device belongs to; empty for an unknown device.
    QString accountNameOfApp(const QString &appId) const;
    DevicePublic *deviceByAppId(const QString &appId);
    const DevicePublic *deviceByAppIdHash(const QString &appIdHash) const;
};

} // namespace tovratest
