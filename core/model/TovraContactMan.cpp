/*
 * Tracks whether the contacts need a backup, posts backup and restore requests through the model
 * host, and converts between the user list and the library's request texts and replies. The need
 * is held twice: an atomic pending flag that startContactBackup checks, and needsBackup in the
 * account row, which outlasts the process. A good reply clears both, and restoreContactsIfNewer
 * sets the pending flag again from the stored one. The status of each library call is passed to
 * setRegistrationContext straight afterwards.
 */
#include "core/model/TovraContactMan.h"

#include "core/model/TovraAccount.h"
#include "core/model/TovraModelCore.h"
#include "core/model/TovraModelHost.h"
#include "core/model/TovraModelLog.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraGlobalLists.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>
#include <QRecursiveMutex>

namespace TovraCore {

namespace {

TovraAccount *currentAccount()
{
    return TovraModel::account();
}

} // namespace

TovraContactMan::TovraContactMan()
{
    // Queued signals copy their arguments through the meta-type system, so the list type must be
    // registered before signalGetProfile can cross threads.
    qRegisterMetaType<QList<TovraCore::TovraUser *>>();
    m_thread.start(QThread::InheritPriority);
    // From here on queued slot calls run in the event loop of m_thread. Qt allows the move only
    // from the object's current thread and without a parent object.
    moveToThread(&m_thread);
}

TovraContactMan::~TovraContactMan()
{
    // quit only asks the event loop to end, and wait blocks until the thread has finished.
    // Destroying a QThread that still runs would abort the program.
    m_thread.quit();
    m_thread.wait();
}

void TovraContactMan::setAccountNeedsBackup(bool needed)
{
    TovraAccount *account = currentAccount();
    if (!account)
        return;
    // Covers the field changes and the save together, so no other holder of the mutex sees the new
    // flag without its write. save() takes the same mutex again, which works because it is
    // recursive.
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    account->needsBackup = needed;
    account->dirty = true;
    account->save();
}

bool TovraContactMan::markBackupNeeded()
{
    // Set before the account is looked up, so a backup can still be sent during this run when
    // there is no account or the write fails, although the result is then false.
    m_backupPending = true;
    TovraAccount *account = currentAccount();
    if (!account)
        return false;
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    account->needsBackup = true;
    account->dirty = true;
    account->save();
    // save() tells whether it inserted; a write that failed leaves the account dirty.
    return !account->dirty;
}

void TovraContactMan::clearBackupNeeded()
{
    m_backupPending = false;
    setAccountNeedsBackup(false);
}

void TovraContactMan::startContactBackup()
{
    // Posting does not clear the flag; only a good reply does. A request that was not posted can
    // therefore be tried again by another call.
    if (!m_backupPending)
        return;
    TovraModelHost *host = modelHost();
    if (!host || !host->postContactBackup(this))
        qCDebug(lcModel) << "CONTACT BACKUP: request not posted.";
}

bool TovraContactMan::startContactRestore()
{
    TovraModelHost *host = modelHost();
    return host && host->postContactRestore(this);
}

bool TovraContactMan::restoreContactsIfNewer(qint32 version)
{
    TovraAccount *account = currentAccount();
    // With a stored bVersion of 3, a server version of 5 leads to a restore and 3 does not. The
    // value -1 does so even without an account, while any other version needs one to compare with.
    if (version == -1 || (account && account->bVersion < version)) {
        startContactRestore();
        return true;
    }
    if (account && account->needsBackup) {
        m_backupPending = true;
        setAccountNeedsBackup(true);
    }
    return false;
}

QList<TovraUser *> TovraContactMan::allContactUsers()
{
    QList<TovraUser *> users;
    TovraUserList *list = tovraUserList();
    const QStringList keys = list->getKeys();
    for (const QString &key : keys) {
        // The keys are a snapshot, so an entry may have left the list by now. findItem then gives
        // null, the cast passes it on, and the key is skipped.
        if (auto *user = dynamic_cast<TovraUser *>(list->findItem(key)))
            users.append(user);
    }
    return users;
}

int TovraContactMan::countNonNetworkUsers()
{
    int count = 0;
    const QList<TovraUser *> users = allContactUsers();
    for (const TovraUser *user : users) {
        if (user->networkFlag == 0)
            ++count;
    }
    return count;
}

QByteArray TovraContactMan::backupUploadData()
{
    const QList<TovraUser *> users = allContactUsers();
    const qint64 time = TovraModel::appClockNow();
    int status = 0;
    const QByteArray blob = ModelCore::contactBackupUploadData(users, time, &status);
    // Passed on after success as well, so that the manager status describes the latest call.
    setRegistrationContext(&status);
    return blob;
}

QString TovraContactMan::backupRequestString(const QByteArray &blob, int userCount)
{
    int status = 0;
    const QString text = ModelCore::contactBackupRequestString(
        blob, TovraModel::appClockNow(), userCount, &status);
    setRegistrationContext(&status);
    return text;
}

QString TovraContactMan::restoreRequestString()
{
    int status = 0;
    const QString text = ModelCore::contactRestoreRequestString(&status);
    setRegistrationContext(&status);
    return text;
}

std::unique_ptr<ContactBackupResult> TovraContactMan::processBackupResult(
    const QByteArray &reply, int *errorCode)
{
    int status = 0;
    int code = -1;
    ModelCore::ContactBackupReply backup
        = ModelCore::processContactBackupReply(reply, &code, &status);
    setRegistrationContext(&status);
    if (errorCode)
        *errorCode = code;
    if (!backup.present)
        return nullptr;
    auto result = std::make_unique<ContactBackupResult>();
    result->version = backup.version;
    result->users = backup.users;
    // Reached only with a backup present: code 0 without one has already returned null and leaves
    // the need for a backup in place.
    if (code == 0)
        clearBackupNeeded();
    return result;
}

void TovraContactMan::emitGetProfile(const QList<TovraUser *> &users, bool needsBackup)
{
    emit signalGetProfile(users, needsBackup);
}

void TovraContactMan::slotContactBackupComplete(QObject *context)
{
    emit signalContactBackupComplete();
    // deleteLater may be called from any thread and leaves the deletion to the event loop of the
    // context's own thread, so a context living elsewhere is not destroyed from here.
    if (context)
        context->deleteLater();
}

void TovraContactMan::slotContactRestoreComplete(QObject *context)
{
    emit signalContactRestoreComplete();
    if (context)
        context->deleteLater();
}

} // namespace TovraCore
