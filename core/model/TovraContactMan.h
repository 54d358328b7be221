#pragma once

#include "core/model/TovraUser.h"
#include "core/runtime/TovraManager.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <memory>

class Contact;

namespace TovraCore {

class TovraAccount;
class TovraContactMan;

// The users of a processed contact backup and the backup's version.
struct ContactBackupResult
{
    QList<TovraUser *> users;
    int version = 0;
};

// The users a contact lookup found and the server's code for the reply (0 when it was good).
struct ContactQueryResult
{
    int reserved = 0;
    QList<TovraUser *> users;
    int errorCode = 0;
};

// The session's gateway for the contact backup: bookkeeping of whether one is needed, the blob and
// request strings built by the core library, and the processing of backup replies. Its methods are
// called directly from the task worker, the GUI thread and the switchboard; the two slots run on
// the manager's own thread. Every core-library call leaves its status in the manager status.
class TovraContactMan : public QObject, public TovraManager
{
    Q_OBJECT
public:
    TovraContactMan();
    ~TovraContactMan() override;

    // Backup bookkeeping. markBackupNeeded is true when the mark reached the database.
    bool markBackupNeeded();
    void clearBackupNeeded();
    bool backupPending() const { return m_backupPending.load(); }
    // Posts a backup only while one is pending.
    void startContactBackup();
    bool startContactRestore();
    // Restores when the server's version is -1 or newer than the account's bVersion; otherwise
    // turns a stored needsBackup back into a pending backup. True when a restore was started.
    bool restoreContactsIfNewer(qint32 version);

    // Building and reading the backup (the request contexts' side).
    QList<TovraUser *> allContactUsers();
    int countNonNetworkUsers();
    QByteArray backupUploadData();
    QString backupRequestString(const QByteArray &blob, int userCount);
    QString restoreRequestString();
    // Null when the core library gave no result. The pending flags are cleared only when
    // *errorCode is 0, so a refused backup is sent again.
    std::unique_ptr<ContactBackupResult> processBackupResult(
        const QByteArray &reply, int *errorCode);

    void emitGetProfile(const QList<TovraUser *> &users, bool needsBackup = false);

    // Contact lookups (TovraContactManLookup.cpp): the request texts of a scan over contacts (their
    // e-mail addresses left out when phonesOnly) tagged with tag, and of a query over one contact
    // tagged with its id; empty on failure. The reply's users are listed; with code 0 each is
    // decoded and saved.
    QString contactScanString(
        const QList<Contact *> &contacts, bool phonesOnly, const QString &tag);
    QString contactQueryString(const Contact *contact);
    ContactQueryResult processContactQueryResult(
        const QByteArray &reply, const QString &text, bool markFoundNow);
    ContactQueryResult contactQueryResult(const QByteArray &reply, const Contact *contact);
    ContactQueryResult contactScanResult(const QByteArray &reply, const QString &tag);

signals:
    void signalContactBackupComplete();
    void signalContactRestoreComplete();
    void signalGetProfile(QList<TovraCore::TovraUser *> users, bool needsBackup = false);

public slots:
    // context: the finished request context, scheduled for deletion here.
    void slotContactBackupComplete(QObject *context);
    void slotContactRestoreComplete(QObject *context);

private:
    void setAccountNeedsBackup(bool needed);
    QThread m_thread;
    std::atomic<bool> m_backupPending { false };
};

} // namespace TovraCore

Q_DECLARE_METATYPE(QList<TovraCore::TovraUser *>)
