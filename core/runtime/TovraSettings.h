#pragma once

#include "core/runtime/TovraSecretText.h"

#include <QSettings>
#include <QString>

#include <functional>

class TovraAppContext;

// What initialize() needs from the layers above this library: the environment manager's sign-in
// policy, the session's key cache and the controller's remembered password. The runtime host
// provides it; without one (or without a host) the policies read false and nothing is remembered
// or removed. Called on the GUI thread.
class TovraSettingsSources
{
public:
    virtual ~TovraSettingsSources() = default;
    virtual bool alwaysReauthenticate() = 0;
    virtual bool is2FAEnabled() = 0;
    // Calls the handler each time the always-re-authenticate policy changes, for as long as the
    // receiver lives (connect with the receiver as context).
    virtual void watchAlwaysReauthenticate(QObject *receiver, std::function<void()> handler) = 0;
    virtual QString readRememberedPassword() = 0;
    virtual void removeRememberedPassword() = 0;
    virtual QString databaseKeyFromCache() = 0;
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

    TovraSecretText m_password;
    TovraSecretText m_cachedDatabaseKey;
};
