#pragma once

#include "core/api/TovraRequestContext.h"

#include <QList>
#include <QString>

class Contact;
namespace TovraCore {
class TovraContactMan;
class TovraUser;
} // namespace TovraCore

// Restores the contacts of a contact backup the server pushed (the same data a restore request
// fetches) into the signed-in account, as a restore does; the server's code (0 = success), -1
// when the backup cannot be read or nobody is signed in. Runs on the caller's thread.
int restoreContactsFromBackup(const QByteArray &blob);

// Asks the server which users own e-mail addresses or phone numbers ("/getXUsers.php"): one value
// (the context owns the record it makes for it) or a batch of address-book entries (the caller's).
class TovraContactValidateContext : public TovraRequestContext
{
    Q_OBJECT
public:
    TovraContactValidateContext(const QString &value, bool isEmail, int requestId = 0);
    TovraContactValidateContext(
        const QList<Contact *> &contacts, bool phonesOnly, int requestId = 0);
    ~TovraContactValidateContext() override;

    bool makeRequest() override;
    bool processResponse() override;
    void emitCompleted() override;

    Contact *contact = nullptr; // owned
    QList<Contact *> contacts; // not owned
    QList<TovraCore::TovraUser *> results; // the data model's
    bool phonesOnly = false;

signals:
    void signalRequestCompleted(TovraContactValidateContext *context);
};

// Uploads the encrypted list of all known users as the account's contact backup
// ("/setContacts.php").
class TovraContactBackupContext : public TovraRequestContext
{
    Q_OBJECT
public:
    explicit TovraContactBackupContext(int requestId = 0);

    bool makeRequest() override;
    bool processResponse() override;
    void emitCompleted() override;

signals:
    void signalRequestCompleted(TovraContactBackupContext *context);
};

// Downloads the contact backup ("/getContacts.php") and merges it into the local users.
class TovraContactRestoreContext : public TovraRequestContext
{
    Q_OBJECT
public:
    explicit TovraContactRestoreContext(int requestId = 0);

    bool makeRequest() override;
    bool processResponse() override;
    void emitCompleted() override;

    // Merges the backup's users (version v); the number of users it changed.
    static int mergeBackupUsers(const QList<TovraCore::TovraUser *> &users, int version);
    // Reads a backup as the server hands it out and merges it (the reply's steps without the
    // request); the server's code, -1 when it cannot be read.
    static int applyBackup(TovraCore::TovraContactMan *manager, const QByteArray &backup);

signals:
    void signalRequestCompleted(TovraContactRestoreContext *context);
};

// Adds one user by user name without a request of its own: validates the user's keys, then
// fetches the profile. It always completes; a failed step leaves its failure in status, apiStatus
// and errorText.
class TovraContactCreateContext : public TovraRequestContext
{
    Q_OBJECT
public:
    TovraContactCreateContext(const QString &userName, int requestId = 0);

    bool makeRequest() override;
    bool processResponse() override;
    void emitCompleted() override;
    bool processLocal() override;

    qint32 createState = 0;
    TovraCore::TovraUser *user = nullptr; // the data model's; null when none could be made

signals:
    void signalRequestCompleted(TovraContactCreateContext *context);

private:
    // Keeps the first failure of a step.
    void noteFailure(int stepStatus, int stepApiStatus, const QString &text);
};

// Refreshes the profiles of all known users (or of profileUsers when set) without a request of
// its own.
class TovraContactManagementContext : public TovraRequestContext
{
    Q_OBJECT
public:
    enum State { ProfileLoad = 0, Done = 1 };

    explicit TovraContactManagementContext(int requestId = 0);

    bool makeRequest() override;
    bool processResponse() override;
    void emitCompleted() override;
    bool processLocal() override;

    qint32 managementState = ProfileLoad;
    QList<TovraCore::TovraUser *> profileUsers;

signals:
    void signalRequestCompleted(TovraContactManagementContext *context);
};
