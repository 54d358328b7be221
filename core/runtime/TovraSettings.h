#pragma once

#include "core/runtime/TovraSecretText.h"

#include <QSettings>
#include <QString>

#include <functional>

class TovraAppContext;

// What initialize() needs from the layers above this library: the environment manager's sign-in
// policy, the session's key cache and the controller's remembered password. The owner fills it in
// before initialize(). An unset function means the source is absent: the policies read false and
// nothing is remembered or removed.
struct TovraSettingsSources
{
    std::function<bool()> alwaysReauthenticate;
    std::function<bool()> is2FAEnabled;
    // Calls the handler each time the always-re-authenticate policy changes, for as long as the
    // receiver lives (connect with the receiver as context).
    std::function<void(QObject *receiver, std::function<void()> handler)>
        watchAlwaysReauthenticate;
    std::function<QString()> readRememberedPassword;
    std::function<void()> removeRememberedPassword;
    std::function<QString()> databaseKeyFromCache;
};

// Persistent per-user choices and sign-in counters. Every setter writes through to the store
// before it returns. The remembered password and the cached database key live in memory only.
// Lives on the GUI thread.
class TovraSettings : public QSettings
{
    Q_OBJECT
public:
    TovraSettings();
    ~TovraSettings() override;

    void setSources(TovraSettingsSources sources);

    // Once per start-up, after the tray icon exists; appContext is only tested for presence.
    void initialize(TovraAppContext *appContext);

    int incrementFailedLoginAttempts();
    void resetFailedLoginAttempts();

    void setAlwaysReauthDisplay(bool value);

    bool autoLogin() const;
    void setAutoLogin(bool value);

    bool autoUnlockMessages() const;
    void setAutoUnlockMessages(bool value);

    QString ssoNetworkId() const;
    bool hasSsoNetworkId() const;
    void setSsoNetworkId(const QString &networkId);

    bool changePwEnabled() const;

    bool contactsPermission() const;
    void setContactsPermission(bool value);

    int forceDeviceLockout() const;
    void setForceDeviceLockout(int limit);

    QString downloadDirectory() const;
    void setDownloadDirectory(const QString &path);

    bool firstLogin() const;
    void setFirstLogin(bool value);

    bool friendFinder() const;
    void setFriendFinder(bool value);

    QString lastAttemptedUser() const;
    void setLastAttemptedUser(const QString &userName); // empty removes the key

    QString lastSuccessfulUser() const;
    void setLastSuccessfulUser(const QString &userName);

    bool rememberPassword() const;
    void setRememberPassword(bool value);

    // In memory only; never written to the store.
    QString password() const { return m_password.text(); }
    void clearPassword();
    QString cachedDatabaseKey() const { return m_cachedDatabaseKey.text(); }

private:
    void writeValue(const QString &key, const QVariant &value);
    void onAlwaysReauthenticateChanged();
    bool policyAlwaysReauthenticate() const;

    TovraSettingsSources m_sources;
    TovraSecretText m_password;
    TovraSecretText m_cachedDatabaseKey;
};
