#pragma once

#include <QString>
#include <QStringList>

// The server endpoint table: one full URL per endpoint, rebuilt from the base URL in force whenever
// a base URL changes. Safe to read from any thread; a rebuild is atomic for readers (they see the
// whole old table or the whole new one).

// In the order the table is filled.
enum class TovraEndpoint {
    NewMessageCheck,
    PostMessage,
    GetUserInfo,
    DownloadMessage,
    DoLogin,
    GetQRCode,
    ConfirmTwoFactor,
    RegisterBotUserCheck,
    RegisterBotUser,
    RegisterUserCheck,
    RegisterUser,
    SetUserProperty,
    GetSelfInfo,
    DoSuspend,
    LinkExternalID,
    VerifyUserRegistrationCode,
    GetContacts,
    SetContacts,
    GetXUsers,
    RotateKey,
    SetUserSig,
    DoKill,
    DoChangePw,
    DoKillx,
    GetEDirectory,
    SetGroupBackup,
    GetGroupBackup,
    SetUserProfile,
    GetUserProfile,
    ProvisionUser,
    GetNetworkInfo,
    GetNetworkInvites,
    JoinNetwork,
    RefuseNetwork,
    InviteUsers,
    SetVerificationData,
    GetVerificationData,
    InitCall,
    PushBug,
    Migrate117,
    GetOpenIdConnectInfo,
    ProvisionSSOUser,
    CreateAccount,
    ResetAccount,
    GetSalt,
    AccountAuth,
    LegacyMigration,
    AddDevice,
    PushNewDevice,
    GetUserStatus,
};
constexpr int kEndpointCount = 50;

// The path of an endpoint ("/doLogin.php"); empty for a value outside the table.
QString endpointPath(TovraEndpoint endpoint);
// The full URL of an endpoint as last built; empty for a value outside the table.
QString endpointUrl(TovraEndpoint endpoint);
// All 50 URLs in fill order, taken in one read.
QStringList endpointUrls();

// Recomputes the 50 URLs from the base URL in force. Does not touch directorySearchUrl.
void initApiPathTable();

QString apiBaseUrl(); // configured when set, else default
QString apiUrl(const QString &path); // apiBaseUrl + path
QString directoryBaseUrl(); // configured when set, else default
QString directoryServiceUrl(const QString &path); // directoryBaseUrl + path
QString directorySearchUrl(); // directoryServiceUrl("/directory/search") as last built

QString configuredApiBaseUrl();
QString defaultApiBaseUrl();
QString configuredDirectoryBaseUrl();
QString defaultDirectoryBaseUrl();

// Base-URL changes. Each rebuilds what depends on it before returning.
// Both defaults (runtime start, stored defaults): the 50 URLs and directorySearchUrl.
void setDefaultBaseUrls(const QString &apiBase, const QString &directoryBase);
// The configured server base (empty: the default applies): the 50 URLs and directorySearchUrl.
void setConfiguredApiBaseUrl(const QString &apiBase);
// The configured directory base: directorySearchUrl only.
void setConfiguredDirectoryBaseUrl(const QString &directoryBase);
