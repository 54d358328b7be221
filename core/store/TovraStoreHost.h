#pragma once

#include "core/store/TovraDatabaseStatus.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

struct TovraPreRegistrationRecord; // the core library's record

// What the store needs from the layers above it: the signed-in session, the core library's keying
// and pre-registration calls, and the reaper's clock. The program installs its implementation once
// at start-up on the GUI thread, before any database work; it is read from any thread, so every
// method must be callable from any thread. Without a host the store behaves as with no session:
// no key (the database does not open), nothing encrypted, nothing forwarded.
class TovraStoreHost
{
public:
    virtual ~TovraStoreHost() = default;

    // Installs the host (null removes it). The host must outlive every store call.
    static void install(TovraStoreHost *host);
    static TovraStoreHost *current();

    // An active signed-in session exists.
    virtual bool sessionActive() = 0;
    // Database initialisation, last step: hand the account's stored envJson to the environment
    // manager's user-settings parser without storing it again.
    virtual void applyStoredUserSettings() = 0;
    // The secure alias of a user name; *status 1 on success.
    virtual QString secureAlias(const QString &userName, int *status) = 0;
    // The active session's value encryption; *status 1 on success.
    virtual QByteArray encryptString(const QString &plain, int *status) = 0;
    virtual QString decryptString(const QByteArray &cipher, int *status) = 0;
    // The environment manager's legacyDownload setting.
    virtual bool legacyDownload() = 0;
    // Closes the active session (not forced); the local data wipe calls it first.
    virtual void closeSession() = 0;
    // Called by closeDatabase under the database mutex after the cached records left the lists:
    // forgets the signed-in user's own user record.
    virtual void databaseClosing() = 0;

    // The database key text (64 hexadecimal digits) for password and key blob; empty on failure,
    // with `status` telling WrongPassword from KeyFileDamaged (or Failed). Must give the same text
    // every time for the same inputs.
    virtual QString databaseKeyFromPassword(
        const QString &password, const QByteArray &keyBlob, TovraDatabaseStatus *status)
        = 0;
    // The server hash of the password (UTF-8 bytes).
    virtual QByteArray serverHash(const QString &password) = 0;
    // The stored blob decoded with the password's server hash.
    virtual QByteArray decodeServerText(const QByteArray &keyBlob, const QByteArray &serverHash)
        = 0;

    // The core library's pre-registration record: made into *record, freed from it (null after),
    // its user signing key made once and its hash read.
    virtual void preRegistrationInit(TovraPreRegistrationRecord **record) = 0;
    virtual void preRegistrationFree(TovraPreRegistrationRecord **record) = 0;
    virtual bool preRegistrationHasUserSigningKey(const TovraPreRegistrationRecord *record) = 0;
    virtual void preRegistrationNewUserSigningKey(TovraPreRegistrationRecord **record) = 0;
    virtual QByteArray preRegistrationUserSigningKeyHash(TovraPreRegistrationRecord *record) = 0;

    // Seconds on the clock that times the release of records (wall-clock seconds in the program).
    virtual qint64 reapClockSeconds() = 0;
};

inline TovraStoreHost *storeHost()
{
    return TovraStoreHost::current();
}
