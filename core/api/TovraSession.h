#pragma once

#include "core/api/TovraSessionHold.h"
#include "core/api/TovraSessionKeyFiles.h"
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

class TovraAppClock;
struct TovraSessionCtx;

namespace TovraCore {

class TovraAccount;
class TovraContactMan;
class TovraDeviceMan;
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

    // The cached key files (TovraSessionKeyFiles), kept here for the session's callers.
    QString createStorageKeyCache() { return TovraSessionKeyFiles::createStorageKeyCache(*this); }
    static bool createDeviceKeyCache(const QString &databaseKey, const QString &password)
    {
        return TovraSessionKeyFiles::createDeviceKeyCache(databaseKey, password);
    }
    static QByteArray loadStorageKeyCache() { return TovraSessionKeyFiles::loadStorageKeyCache(); }
    static QString databaseKeyFromCache() { return TovraSessionKeyFiles::databaseKeyFromCache(); }
    static QString databaseKeyFromDeviceKeyCache()
    {
        return TovraSessionKeyFiles::databaseKeyFromDeviceKeyCache();
    }
    static void removeStorageKeyCache() { TovraSessionKeyFiles::removeStorageKeyCache(); }
    static void removeDeviceKeyCache() { TovraSessionKeyFiles::removeDeviceKeyCache(); }
    // Back from the cached-key time-out (3600 s) when the session is in it.
    void leaveCachedKeyMode();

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
