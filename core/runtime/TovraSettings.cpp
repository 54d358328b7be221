/*
 * Stores the user's sign-in choices and counters in QSettings and holds two secrets in memory. The
 * setters go through writeValue(), which syncs at once, and the getters supply a default for a key
 * that was never written. initialize() settles the start-up state: it fills in defaults,
 * subscribes to the re-authentication policy, then lets that policy or two-factor sign-in switch
 * automatic sign-in off, or else loads or removes the remembered password. Policies and secrets
 * come from the runtime host's sources, so the host must be installed before initialize() for them
 * to count.
 */
#include "core/runtime/TovraSettings.h"

#include "core/runtime/TovraRuntimeGlobals.h"
#include "core/runtime/TovraRuntimeHost.h"

#include <QCoreApplication>
#include <QStandardPaths>

namespace {

// These strings are the names in the store. Changing one orphans the values already saved under
// it, and the getter falls back to its default.
const QString kFailedLoginAttempts = QStringLiteral("failedLoginAttempts");
const QString kAlwaysReauthDisplay = QStringLiteral("always_reauth_display");
const QString kAutoLogin = QStringLiteral("autologin");
const QString kAutoUnlockMessages = QStringLiteral("autounlockmsgs");
const QString kSsoNetworkId = QStringLiteral("sso_networkId");
const QString kChangePwEnabled = QStringLiteral("changepwenabled");
const QString kContactsPermission = QStringLiteral("contactspermission");
const QString kForceDeviceLockout = QStringLiteral("forceDeviceLockout");
const QString kDownloads = QStringLiteral("downloads");
const QString kFirstLogin = QStringLiteral("first_login");
const QString kFriendFinder = QStringLiteral("friend_finder");
const QString kLastAttemptedUser = QStringLiteral("last_attempted_user");
const QString kLastSuccessfulUser = QStringLiteral("last_successful_user");
const QString kRememberPassword = QStringLiteral("rememberPassword");

// Looked up on each call and not cached, so installing or removing a host takes effect at the next
// call. Null when either the host or its sources are absent.
TovraSettingsSources *settingsSources()
{
    TovraRuntimeHost *host = runtimeHost();
    return host ? host->settingsSources() : nullptr;
}

} // namespace

// main() names the application "TovraLumo"; the store is filed under that name as organisation.
TovraSettings::TovraSettings()
    : QSettings(QSettings::NativeFormat, QSettings::UserScope, QCoreApplication::applicationName(),
        QStringLiteral("StillHarbor"))
{ }

// The secrets wipe themselves.
TovraSettings::~TovraSettings() = default;

void TovraSettings::initialize(TovraAppContext *appContext)
{
    setValue(kChangePwEnabled, true);

    if (downloadDirectory().isEmpty()) {
        // locate() returns an empty string when the directory does not exist; the setting then
        // stays empty and the next start tries again.
        setValue(kDownloads,
            QStandardPaths::locate(
                QStandardPaths::DownloadLocation, QString(), QStandardPaths::LocateDirectory));
    }

    TovraSettingsSources *sources = settingsSources();
    // Subscribes before the first policy check below, so the handler covers changes from here on
    // and the check covers the present state.
    if (sources)
        sources->watchAlwaysReauthenticate(this, [this] { onAlwaysReauthenticateChanged(); });

    const bool twoFactor = sources && sources->is2FAEnabled();
    if (policyAlwaysReauthenticate() || twoFactor) {
        // This branch neither loads the remembered password nor removes it.
        setAutoLogin(false);
    } else if (appContext) {
        if (autoLogin()) {
            if (sources) {
                // Each holder copies the characters into its own buffer, so the local string is a
                // second copy and has to be wiped separately. wipe() zeroes it only while no other
                // QString shares it.
                QString password = sources->readRememberedPassword();
                m_password = password;
                TovraSecretText::wipe(password);
                QString key = sources->databaseKeyFromCache();
                m_cachedDatabaseKey = key;
                TovraSecretText::wipe(key);
            }
        } else if (sources) {
            sources->removeRememberedPassword();
        }
    }

    // Mirrors the automatic sign-in choice; its sync also stores the values written above.
    setRememberPassword(autoLogin());
}

// Works in one direction: when the policy is lifted, automatic sign-in stays off until it is set
// again.
void TovraSettings::onAlwaysReauthenticateChanged()
{
    if (policyAlwaysReauthenticate())
        setAutoLogin(false);
}

bool TovraSettings::policyAlwaysReauthenticate() const
{
    TovraSettingsSources *sources = settingsSources();
    return sources && sources->alwaysReauthenticate();
}

void TovraSettings::writeValue(const QString &key, const QVariant &value)
{
    setValue(key, value);
    sync();
}

// The new count is in the store before it is returned, so a restart does not lose it. A stored 2
// becomes 3; a missing value counts as 0 and gives 1.
int TovraSettings::incrementFailedLoginAttempts()
{
    const int count = value(kFailedLoginAttempts, 0).toInt() + 1;
    writeValue(kFailedLoginAttempts, count);
    return count;
}

void TovraSettings::resetFailedLoginAttempts()
{
    writeValue(kFailedLoginAttempts, 0);
}

void TovraSettings::setAlwaysReauthDisplay(bool value)
{
    writeValue(kAlwaysReauthDisplay, value);
}

bool TovraSettings::autoLogin() const
{
    // Single-sign-on networks always sign in automatically.
    return hasSsoNetworkId() || value(kAutoLogin, false).toBool();
}

// Changes only the stored choice: while a single-sign-on network id is stored, autoLogin() still
// returns true.
void TovraSettings::setAutoLogin(bool value)
{
    writeValue(kAutoLogin, value);
}

bool TovraSettings::autoUnlockMessages() const
{
    // With nothing stored, the default follows clientVariant: off for 0, on for any other value.
    return value(kAutoUnlockMessages, clientVariant != 0).toBool();
}

void TovraSettings::setAutoUnlockMessages(bool value)
{
    writeValue(kAutoUnlockMessages, value);
}

QString TovraSettings::ssoNetworkId() const
{
    return value(kSsoNetworkId).toString();
}

bool TovraSettings::hasSsoNetworkId() const
{
    return !ssoNetworkId().isEmpty();
}

void TovraSettings::setSsoNetworkId(const QString &networkId)
{
    writeValue(kSsoNetworkId, networkId);
}

bool TovraSettings::changePwEnabled() const
{
    return value(kChangePwEnabled, false).toBool();
}

bool TovraSettings::contactsPermission() const
{
    return value(kContactsPermission, false).toBool();
}

void TovraSettings::setContactsPermission(bool value)
{
    writeValue(kContactsPermission, value);
}

int TovraSettings::forceDeviceLockout() const
{
    return value(kForceDeviceLockout, 0).toInt();
}

void TovraSettings::setForceDeviceLockout(int limit)
{
    writeValue(kForceDeviceLockout, limit);
}

QString TovraSettings::downloadDirectory() const
{
    return value(kDownloads).toString();
}

void TovraSettings::setDownloadDirectory(const QString &path)
{
    writeValue(kDownloads, path);
}

bool TovraSettings::firstLogin() const
{
    return value(kFirstLogin, true).toBool();
}

void TovraSettings::setFirstLogin(bool value)
{
    writeValue(kFirstLogin, value);
}

bool TovraSettings::friendFinder() const
{
    return value(kFriendFinder, false).toBool();
}

void TovraSettings::setFriendFinder(bool value)
{
    writeValue(kFriendFinder, value);
}

QString TovraSettings::lastAttemptedUser() const
{
    return value(kLastAttemptedUser).toString();
}

void TovraSettings::setLastAttemptedUser(const QString &userName)
{
    // remove() bypasses writeValue(), so this path needs its own sync(). Afterwards
    // lastAttemptedUser() returns an empty string.
    if (userName.isEmpty()) {
        remove(kLastAttemptedUser);
        sync();
        return;
    }
    writeValue(kLastAttemptedUser, userName);
}

QString TovraSettings::lastSuccessfulUser() const
{
    return value(kLastSuccessfulUser).toString();
}

void TovraSettings::setLastSuccessfulUser(const QString &userName)
{
    writeValue(kLastSuccessfulUser, userName);
}

bool TovraSettings::rememberPassword() const
{
    return value(kRememberPassword, false).toBool();
}

void TovraSettings::setRememberPassword(bool value)
{
    writeValue(kRememberPassword, value);
}

// Wipes the copy in memory only; the rememberPassword setting and the cached database key stay.
void TovraSettings::clearPassword()
{
    m_password.clear();
}
