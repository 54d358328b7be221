#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// What the store needs of the signed-in session and the core library, set once at start-up by the
// session layer. Every hook may be left empty: the store then behaves as with no active session.
struct TovraStoreSession
{
    // An active signed-in session exists.
    std::function<bool()> sessionActive;
    // Database initialisation, last step: hand the account's stored envJson to the environment
    // manager's user-settings parser without storing it again.
    std::function<void()> applyStoredUserSettings;
    // TovraUser::getSecureAlias of a user name (core library); *status 1 on success.
    std::function<QString(const QString &userName, int *status)> secureAlias;
    // activeSessionEncryptString / activeSessionDecryptString; *status 1 on success.
    std::function<QByteArray(const QString &plain, int *status)> encryptString;
    std::function<QString(const QByteArray &cipher, int *status)> decryptString;
    // The environment manager's legacyDownload setting.
    std::function<bool()> legacyDownload;
    // Closes the active session (not forced); the local data wipe calls it first.
    std::function<void()> closeSession;
    // Called by closeDatabase under the database mutex after the cached records left the lists:
    // forgets the signed-in user's own user record.
    std::function<void()> databaseClosing;
};

void setStoreSession(const TovraStoreSession &session);
TovraStoreSession storeSession();
