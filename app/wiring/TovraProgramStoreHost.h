/*
 * Declares the host through which store code reaches the session, the settings and the core
 * library without including their headers. It has no data members, so calls share no state of its
 * own; whatever they share lives in the session, the environment manager and the database.
 */
#pragma once

#include "core/store/TovraStoreHost.h"

// The store's host in the program: the signed-in session, the environment manager and the core
// library's keying and pre-registration calls. Any thread.
class TovraProgramStoreHost : public TovraStoreHost
{
public:
    bool sessionActive() override;
    void applyStoredUserSettings() override;
    QString secureAlias(const QString &userName, int *status) override;
    QByteArray encryptString(const QString &plain, int *status) override;
    QString decryptString(const QByteArray &cipher, int *status) override;
    bool legacyDownload() override;
    void closeSession() override;
    void databaseClosing() override;
    // An empty result means no key was derived; status, when not null, receives the reason.
    QString databaseKeyFromPassword(
        const QString &password, const QByteArray &keyBlob, TovraDatabaseStatus *status) override;
    QByteArray serverHash(const QString &password) override;
    QByteArray decodeServerText(const QByteArray &keyBlob, const QByteArray &serverHash) override;
    void preRegistrationInit(TovraPreRegistrationRecord **record) override;
    // Takes the address of the caller's pointer, as preRegistrationInit does, so pair the two on
    // the same variable.
    void preRegistrationFree(TovraPreRegistrationRecord **record) override;
    bool preRegistrationHasUserSigningKey(const TovraPreRegistrationRecord *record) override;
    void preRegistrationNewUserSigningKey(TovraPreRegistrationRecord **record) override;
    QByteArray preRegistrationUserSigningKeyHash(TovraPreRegistrationRecord *record) override;
    qint64 reapClockSeconds() override;
};
