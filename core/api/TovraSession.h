#pragma once

#include "core/runtime/TovraManager.h"

#include <QByteArray>
#include <QImage>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <memory>

struct TovraConvoBackupReceipt;

class TovraAppClock;
class TovraRootKeysSource;
struct TovraSessionCtx;

namespace TovraCore {

class TovraAccount;
class TovraContactMan;
class TovraDeviceMan;
class TovraInbox;
class TovraStateSyncMan;
class TovraUserKeyUpdateMan;

// The sign-in reply as the program keeps it (copied from the core library's receipt, which is freed
// at once). Owned by the caller of processLoginResponse. Without a receipt only apiCode is set.
struct TovraLoginResult
{
    bool updateAvailable = false;
    bool upgradeRequired = false;
    int serverTime = -1;
    bool receiptFlag4 = false;
    int unlockState = -1;
    int receiptNumber28 = -1;
    QString loginMessage;
    int apiCode = -1;
    QStringList syncList;
    int receiptInteger12 = -1;
    bool passwordChanged = false;
    bool deviceSuspended = false;
    int receiptNumber15 = -1;
    QString switchboardAddress;
    QString switchboardToken;
    QString fileStorage1, fileStorage2, fileStorage3, fileStorage4;
    bool messageSuppressed = false;
    QString networkId;
    int networkVersion = -1;
    QByteArray verifyInfo;
    QString userSettingsJson;
    QString directoryServerAddress;
    QString receiptText30;
    bool furtherStepPending = false;
    QString ssoToken1, ssoToken2;
    bool migrationFlag = false;
};

// The signed-in session: opens the core library's session context for the account, keeps the
// account and the identity values asked for often, owns the per-session managers and the app clock.
// At most one is active, reached through activeSession(). Created by sign-in on the GUI thread and
// destroyed only by closeSession; worker threads read it (and its cached values) while it lives,
// and reach its managers only under a TovraSessionHold.
class TovraSession : public TovraManager
{
public:
    static constexpr int kBuildNumber = 4390501;
    static constexpr int kCachedModeTimeout = -1000000;

    // Opens the session; test hasStatus() afterwards and delete a failed (or inert) object. On
    // success the session takes the account (given back with reap() at its end); otherwise the
    // caller keeps it. An empty password opens from the storage-key cache.
    TovraSession(TovraAccount *account, const QString &password, const QString &userSid,
        int buildNumber = kBuildNumber);
    ~TovraSession() override;
    TovraSession(const TovraSession &) = delete;
    TovraSession &operator=(const TovraSession &) = delete;

    static TovraSession *activeSession();
    // True when this object became the active session.
    bool isActive() const { return activeSession() == this; }

    // Ends the active session: waits (unless force) at most 30 s for the busy services, then for
    // every TovraSessionHold to end (refusing new ones meanwhile), stops the clock, drops the
    // conversations and the cached users (and the signed-in user's record), deletes the session
    // and logs the core context out. GUI thread.
    static bool closeSession(bool force);
    // Logs the core library's session context out without touching the session object.
    static void logout();
    // Logs a previous handle out, then stores the new one (null allowed).
    static void setActiveContext(TovraSessionCtx *context);

    // The sign-in reply; always a result (apiCode 9 for an unreadable one).
    std::unique_ptr<TovraLoginResult> processLoginResponse(const QByteArray &reply);
    void startAppClock(qint64 serverTime, bool keepTime);
    void stopAppClock();
    TovraAppClock *appClock() const { return m_appClock.get(); }

    // The sign-in request text; empty on error (the core status goes to status()).
    QString loginRequestString(const QString &userId, bool flagA, quint8 flagB,
        const QString &text1, const QString &text2, const QString &text3);
    // 1 when the password opens the account's database key file.
    int unlockWithPassword(const QString &password);

    QString appId();
    QString userName();
    QString networkId() const;
    void setNetworkId(const QString &id);
    int loginValue() const { return m_networkVersion.load(); }
    void setLoginValue(int version) { m_networkVersion.store(version); }
    QString switchboardAddress() const;
    void setSwitchboardAddress(const QString &address);
    QString switchboardToken() const;
    // An empty token (a relogin that carried none) keeps the current one.
    void setSwitchboardToken(const QString &token);

    // The session time-out in seconds; fills the cache on first use (3600 without a stored value).
    int sessionTimeout();
    int setSessionTimeout(int seconds);
    // The default message lifetime in seconds (86400 without a stored value); false on a failed
    // core-library call.
    bool defaultLifetime(int *lifetime);
    void setHighE(qint64 value);
    QString gcmId() const;
    void setBootTime(qint64 value);

    TovraAccount *account() const { return m_account; }
    TovraDeviceMan *deviceMan() const { return m_deviceMan.get(); }
    TovraContactMan *contactMan() const { return m_contactMan.get(); }
    TovraStateSyncMan *stateSyncMan() const { return m_stateSyncMan.get(); }
    TovraUserKeyUpdateMan *userKeyUpdateMan() const { return m_userKeyUpdateMan.get(); }

    // Cached key files (data root): "skc.tvr"/"skd.tvr" and "dkc.tvr"/"dkd.tvr", written
    // atomically and readable by the owner only.
    QString createStorageKeyCache();
    bool createDeviceKeyCache(const QString &databaseKey, const QString &password);
    static QByteArray loadStorageKeyCache();
    static QString databaseKeyFromCache();
    static QString databaseKeyFromDeviceKeyCache();
    static void removeStorageKeyCache();
    static void removeDeviceKeyCache();

    // The active core-library context's operations, for the program's api host. Any thread; each
    // answers "none" (false, empty) without an active context.
    static bool hasActiveContext();
    static bool encryptServerSessionBytes(const QByteArray &plain, QByteArray *cipher);
    static bool decryptServerSessionBytes(const QByteArray &cipher, QByteArray *plain);
    static QString contextUserNameHash();
    static QString contextAppId();
    static QString contextDevId();

private:
    int openCoreSession(const QString &password, const QByteArray &keyMaterial,
        const QString &userSid, int buildNumber);
    void readTimeoutCache();

    TovraAccount *m_account = nullptr;
    mutable QMutex m_mutex; // guards the texts below
    QString m_appId;
    QString m_userName;
    QString m_switchboardAddress;
    QString m_switchboardToken;
    QString m_networkId;
    std::atomic<int> m_networkVersion { 0 };
    std::atomic<int> m_sessionTimeout { 0 };
    std::atomic<int> m_defaultTTL { 0 };
    std::unique_ptr<TovraAppClock> m_appClock;
    std::unique_ptr<TovraDeviceMan> m_deviceMan;
    std::unique_ptr<TovraContactMan> m_contactMan;
    std::unique_ptr<TovraUserKeyUpdateMan> m_userKeyUpdateMan;
    std::unique_ptr<TovraStateSyncMan> m_stateSyncMan;
};

} // namespace TovraCore

// A hold on the signed-in session for work on another thread that reaches the session's managers
// (a contact lookup's reply being read on the task thread). While any hold lives, closeSession
// waits before it takes the session down; once closing has begun no hold is given, so later work
// finds no session. Empty when there is no session or it is closing. Any thread; hold it on the
// stack for the work only, and never wait for the GUI thread while holding it.
class TovraSessionHold
{
public:
    TovraSessionHold();
    ~TovraSessionHold();
    TovraSessionHold(const TovraSessionHold &) = delete;
    TovraSessionHold &operator=(const TovraSessionHold &) = delete;

    explicit operator bool() const { return m_session != nullptr; }
    TovraCore::TovraSession *session() const { return m_session; }

private:
    TovraCore::TovraSession *m_session = nullptr;
};
// How many holds a closing session is waiting for; 0 when no close is waiting. Any thread.
int tovraSessionHoldsAwaited();

// The busy-service list that closeSession waits to see empty. Any thread.
void tovraAddBusyService(const QString &name);
void tovraRemoveBusyService(const QString &name);
QStringList tovraBusyServices();
// Blocks until the busy-service list is empty or ms passed, running no events; true when empty.
bool tovraWaitForIdleServices(int ms);
// How long closeSession waits for the busy services (30 s; tests shorten it).
void tovraSetCloseSessionWaitMs(int ms);

// Wrappers of the core library's server texts (call convention of core/runtime/CFBridge.h).
// Session bytes of the active context; empty with *status other than 1 on failure.
QByteArray tovraEncServerSessionBytes(const QByteArray &data, int *status);
// True when the reply's status is no error; *status gets the core status.
bool tovraProcessIntResponse(const QByteArray &reply, int *status);
QString tovraPasswordFromCache(
    const QString &userSid, const QByteArray &first, const QByteArray &second, int *status);

// The active session's message-check request text; *status gets the core status. The text is
// returned as the library made it: the caller judges the status.
QString tovraMessageCheckRequestString(int *status);
// The inbox stubs (state 0) of a message-check reply, in reply order; the caller owns them. A
// sender not yet in the global user list is created from the reply's user record and its stub
// marked newSender. *status gets the core status, *apiCode the server API code; an empty reply
// gives -1 and -2 without asking the core library. No stubs unless the status is 1 and the code 0.
QList<TovraCore::TovraInbox *> tovraMessageCheckResults(
    const QByteArray &reply, int *status, int *apiCode);
// The active session's bare request text (identity header only); *status gets the core status.
QString tovraDefaultServerHeaderString(int *status);
// The signed-in user's signing key (public data) and its hash; empty without a session.
QByteArray tovraUserSigningKey();
QByteArray tovraUserSigningKeyHash();

// User profiles ("/getUserProfile.php", "/setUserProfile.php"). The request texts are empty when
// *status is an error.
QString tovraUserProfileGetRequestString(
    const QString &userId, qint32 profileTimeStamp, int *status);
// The profile of a reply as text key to bytes ("modified", "profile_image", "first_name",
// "last_name", "network_id"; texts as UTF-8); *status gets the core status, *apiCode the server
// code (0, 2 not a valid user, 20 unchanged since the stamp sent). Empty unless the reply opened.
QMap<QString, QByteArray> tovraUserProfileGetResult(
    const QByteArray &reply, int *status, int *apiCode);
// data: the picture as the server-session bytes of tovraEncServerSessionBytes.
QString tovraUserProfileSetRequestString(const QByteArray &data, int *status);
// True when the reply accepted the picture; *status gets the core status.
bool tovraUserProfileSetResult(const QByteArray &reply, int *status);

// Password accounts: password change, the move to the newer server API, short replies.
// The "/doChangePw.php" text of the active session; empty on failure (materials A and B come from
// the registration check that proved the old password).
QString passwordChangeRequestString(const QString &oldPassword, const QString &newPassword,
    const QByteArray &materialA, const QByteArray &materialB);
// The "/migrate_117.php" text of the active session; empty with *status an error on failure.
QString tovraMigrationRequestString(
    const QByteArray &seed, const QByteArray &newRefreshKey, int *status);
// The server code of a short session reply (0 accepted); *status gets the core status.
int tovraIntReplyCode(const QByteArray &reply, int *status);
// A new random 32-byte key.
QByteArray tovraRandomKey();
// Provisioning of company accounts and the device link (TovraSessionProvisioning.cpp).
// The four parts of a provisioning step ("json_secure", "json_id", "json" with every value
// redacted, "key" that opens the reply); empty for an empty map or when the request cannot be
// sealed. Text, int and 64-bit integer values are sent; others are left out.
QMap<QString, QString> tovraProvisionUserRequestJson(
    const QVariantMap &fields, const QByteArray &verificationData);
// The reply of a provisioning step opened with key: texts as QString, bytes as QByteArray,
// numbers as qint64. *status gets the core status, *apiCode the server code.
QVariantMap tovraProvisionUserResult(
    const QByteArray &reply, const QString &key, int *status, int *apiCode);
// The verification data of a provisioning step encrypted for the "blob" part; empty on failure.
QByteArray tovraProvisionEncodeVerificationData(const QByteArray &data);
// The open session as the source of the signed-in account's root keys for a device link: asks
// the active session when the keys are needed (none without one). GUI thread.
const TovraRootKeysSource *tovraOpenSessionRootKeys();

// Contacts of an older client generation (TovraSessionLegacy.cpp).
// Where the older client kept its data: "Tovra" beside the data folder.
QString tovraLegacyDataFolder();
// The legacy migrator library beside the program.
QString tovraLegacyLibraryPath();
// Reads the older client's contact list with the user's passphrase through the library; the
// number of contacts offered, or the core status of the failure (-16 nothing to read, -19 the
// list does not open).
int tovraLoadLegacyContacts(
    const QString &libraryPath, const QString &legacyFolder, const QString &passphrase);
// Merges the offered contacts into the user list (found or created by alias; name, hidden,
// starred and the network flag set; saved), marks a contact backup when there were any, then
// ends the library's legacy state. True when done.
bool tovraImportLegacyContacts();
// ---- Verification data, verify info, word lists, QR codes, contact lookups and call set-up
// (TovraSessionVerify.cpp; call set-up in TovraSessionInitCall.cpp)
// The video encrypted under a new verification-data key, which becomes the library's default
// verify info; empty on failure.
QByteArray tovraEncryptVerificationData(const QByteArray &data);
// Request texts of "/getVerificationData.php" (a user's video, user id in clear) and
// "/setVerificationData.php" (the encrypted video, which also travels as the form's "blob"); empty
// when *status is an error.
QString tovraVerificationDataGetRequestString(const QString &userId, int *status);
QString tovraVerificationDataSetRequestString(const QByteArray &encrypted, int *status);
// The video of a reply opened with the user's verification-data key, its version and the hash of
// the encrypted video (the form a verify info and a verification request carry); empty with
// *status the core status when it does not open.
QByteArray tovraVerificationDataResult(const QByteArray &reply, const QByteArray &key, int *version,
    int *status, QString *dataHash = nullptr);
// Makes the library's default verify info the session's own; the info's bytes, empty when none.
QByteArray tovraCommitDefaultVerifyInfo();
// Installs a "vinfo" text pushed from another own device; the default info's bytes afterwards.
QByteArray tovraSetVerifyInfo(const QString &text);
// Of the session's own verify info; empty when there is none.
QString tovraContextVerifyDataHash();
QByteArray tovraContextVerifyDataKey();
// The key-verification phrase of the data; empty (and logged) when the library makes none.
QStringList tovraWordsFromData(const QByteArray &data);
// Loads the word list file (one word a line); false when it cannot be read or is refused.
bool tovraLoadWordList(const QString &path);
// The parts of a conversation backup receipt ("json_secure" text and "blob"); frees the receipt.
bool tovraTakeConvoBackupReceipt(TovraConvoBackupReceipt *receipt, QString *text, QByteArray *blob);
// The server API code of a key upload reply; *status the core status.
int tovraKeyUploadResult(const QByteArray &reply, int *status);
// The codes of a "/getQRCode.php" reply; *apiCode the server code, *status the core status.
QStringList tovraQRCodesResult(const QByteArray &reply, int *apiCode, int *status);
// ---- Network membership and account security (TovraSessionAccount.cpp), call initiation
// (TovraSessionInitCall.cpp)

// One network as the server describes it: its information, or an invitation to it.
struct TovraNetworkInfo
{
    QString id; // what join and refuse take
    QString name;
    qint32 version = 0;
    QImage image; // null when the record carried no picture, or one of an unknown format
    QStringList admins; // the administrators' e-mail addresses, first one shown
};

// The picture of a network record: a "data:image/png;base64" or "data:image/jpg;base64" text
// decoded (characters outside the Base64 alphabet are skipped); null for any other text.
QImage tovraNetworkImageFromData(const QString &data);
// The request texts are empty when *status is an error.
QString tovraNetworkInfoRequestString(int *status);
// The network of a reply, or none; *apiCode gets the server code, *status the core status.
std::unique_ptr<TovraNetworkInfo> tovraNetworkInfoResult(
    const QByteArray &reply, int *apiCode, int *status);
QString tovraNetworkInvitesRequestString(int *status);
// The invitations of a reply in reply order; none unless *status is 1.
QList<TovraNetworkInfo> tovraNetworkInvitesResult(
    const QByteArray &reply, int *apiCode, int *status);
// Empty texts in the lists are left out.
QString tovraJoinNetworkRequestString(
    const QString &networkId, const QStringList &ids, int *status);
QString tovraRefuseNetworkRequestString(const QStringList &ids, int *status);
QString tovraInviteUsersRequestString(
    const QStringList &phones, const QStringList &emails, int *status);
// The server code of a suspend reply; *status gets the core status.
int tovraSuspendDeviceResult(const QByteArray &reply, int *status);
// The server code of a link, unlink or verify reply (0 = done).
int tovraIDConnectResult(const QByteArray &reply);
// Turns two-factor authentication off (disable) or on with the authenticator's code. The core
// library gives no status: an empty text is its failure.
QString tovraConfirmTwoFactorRequestString(bool disable, const QString &code);
// "/initCall.php" for the call's other participants.
QString tovraInitCallRequestString(const QStringList &participants, int *status);
// "roomURI" and "eventID" (read from the reply's "eventId") of an accepting reply; empty otherwise,
// with *status the core status, or -1 for a reply that refused.
QMap<QString, QString> tovraInitCallResult(const QByteArray &reply, int *status);
