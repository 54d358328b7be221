/*
 * Opens the encrypted database, compacts it, prepares the stub query and the indexes, migrates the
 * layout and then lets the host apply the stored user settings if a session is active. The
 * database mutex is held throughout, so other users of the connection wait until the layout is
 * current or the file is closed again.
 */
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraDBMigrationLadder.h"
#include "core/store/TovraSchemaSql.h"
#include "core/store/TovraStoreHost.h"
#include "core/store/TovraStoreLog.h"

#include <QDebug>
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

bool TovraDBAdapter::initializeDB(int unused, const QString &key, bool *lockFailed,
    tovraDBEvent *listener, TovraDatabaseStatus *status)
{
    Q_UNUSED(unused)
    QMutexLocker locker(&databaseMutex());
    // Set ahead of the check so that the early return reports it; openDatabase gets the same
    // pointer for what follows.
    if (status)
        *status = TovraDatabaseStatus::AlreadyOpen;
    if (database().isOpen()) {
        qCDebug(lcStore) << "DATABASE: Database is already open, this is an error";
        return false;
    }
    if (!openDatabase(key, lockFailed, status)) {
        qCDebug(lcStore) << "DATABASE: Can't get access to the database";
        return false;
    }

    {
        // SQLite refuses VACUUM inside a transaction, so it runs before the ladder begins its own;
        // a failure costs only the compaction.
        QSqlQuery vacuum(database());
        if (!vacuum.prepare(QStringLiteral("VACUUM")) || !vacuum.exec())
            qCDebug(lcStore) << "DATABASE: error vacuuming =" << vacuum.lastError().text();
    }

    prepareInboxStubQuery();

    // An index that exists already makes its statement fail harmlessly.
    executeStatement(TovraSchemaSql::keyPairIdentIndex());
    executeStatement(TovraSchemaSql::convoLastTimestampIndex());
    executeStatement(TovraSchemaSql::messageMsgIdIndex());
    executeStatement(TovraSchemaSql::messageVGroupIdIndex());
    executeStatement(TovraSchemaSql::messageConvoIndex());
    executeStatement(TovraSchemaSql::messageTimeIndex());
    executeStatement(TovraSchemaSql::messageUnreadIndex());
    executeStatement(TovraSchemaSql::messageFileNameIndex());

    if (!TovraDBMigrationLadder::climb(listener)) {
        // Closed so that a partly migrated file is not left open for other callers.
        closeDatabase();
        if (status)
            *status = TovraDatabaseStatus::MigrationFailed;
        return false;
    }

    TovraStoreHost *host = storeHost();
    if (host && host->sessionActive())
        host->applyStoredUserSettings();
    return true;
}
