/*
 * Compares the open file with an ordered list of columns and tables and adds those it lacks. For
 * each missing one, climb runs the statement that adds it, probes again to confirm the result,
 * runs the follow-up and commits, all in one transaction; the first failure ends the climb. Rungs
 * committed earlier stay in the file, and because presence is probed rather than read from a
 * version number, a later climb goes on from what is still missing. One rung only sets a flag, and
 * the rows it concerns are filled after the last rung.
 */
#include "core/store/TovraDBMigrationLadder.h"

#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraDBEvent.h"
#include "core/store/TovraSchema.h"
#include "core/store/TovraSchemaSql.h"
#include "core/store/TovraScopedTransaction.h"
#include "core/store/TovraStoreLog.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <functional>
#include <vector>

namespace {

namespace S = TovraSchema;

// First announces only if no earlier rung of this climb changed the file, Always announces each
// time its rung is added, and No adds its rung silently.
enum class Announce { First, Always, No };

// One rung of the ladder: a column (or, with an empty column, a table) that older files lack, the
// statement that adds it, and what else goes with the change once it is in place.
struct LadderStep
{
    // Both names are pasted unquoted into the probe, so they must be plain SQL identifiers that
    // match what the statement creates.
    QString table;
    QString column;
    QString statement;
    Announce announce;
    // Runs inside the rung's transaction, after the new column or table has been confirmed; empty
    // when existing rows need no change.
    std::function<void()> followUp;
};

// Tells whether a statement can run, not whether it finds rows: a SELECT over an empty table is
// still active after it executes, while an unknown table or column makes it fail. The state is
// read before finish(), because finishing makes the query inactive.
bool probeSucceeds(const QString &sql)
{
    QSqlQuery query = TovraDBAdapter::runDatabaseQuery(sql);
    const bool active = query.isActive();
    query.finish();
    return active;
}

// Called twice for a missing rung: first to decide whether to add it, then to check that the
// statement worked.
bool isPresent(const LadderStep &step)
{
    if (step.column.isEmpty())
        return probeSucceeds(
            QStringLiteral("SELECT 1 from ") + step.table + QStringLiteral(" LIMIT 1"));
    // The column name stays unquoted on purpose of the probe: SQLite may read an unknown name in
    // double quotes as plain text, and the probe would then succeed for a column that is not
    // there.
    return probeSucceeds(QStringLiteral("SELECT %1 from %2").arg(step.column, step.table));
}

// Reports nothing to its caller. For a rung's own statement climb finds out by probing again; an
// error in a follow-up statement sent through here does not stop the migration.
void run(const QString &sql)
{
    QSqlQuery query = TovraDBAdapter::runDatabaseQuery(sql);
    query.finish();
}

// The second argument carries name, type and default together, as in "bootTime BIGINT DEFAULT 0".
// Rows already in the table read the default, or NULL when none is given, so the default decides
// what old records mean.
QString addColumn(const QString &table, const QString &columnAndType)
{
    return QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(table, columnAndType);
}

QString addIntegerColumn(const QString &table, const QString &column)
{
    return QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 INTEGER DEFAULT 0").arg(table, column);
}

// Older files kept the starred flag in "isStarred"; copy it over and clear the old column.
void moveStarredFlag(const QString &table, const QString &column)
{
    // Files that never had the old column have nothing to move, and the new column keeps its
    // default of 0.
    if (!probeSucceeds(QStringLiteral("SELECT isStarred from %1").arg(table)))
        return;
    // Must come before the next statement, which wipes the values copied here.
    run(QStringLiteral("UPDATE %1 SET %2 = isStarred").arg(table, column));
    run(QStringLiteral("UPDATE %1 SET isStarred = NULL").arg(table));
}

// The pointer is captured by the vGroupID rung and written when that follow-up runs, so the flag
// must outlive the returned vector. Order matters when adding rungs: it decides which one is the
// first change, and a follow-up can rely only on columns that older files have or that an earlier
// rung added.
std::vector<LadderStep> ladder(bool *vGroupIdAdded)
{
    const QString user = S::User::table;
    const QString account = S::Account::table;
    const QString message = S::Message::table;
    const QString convo = S::Convo::table;
    const QString create = QStringLiteral("CREATE TABLE ");
    std::vector<LadderStep> steps = {
        { user, S::User::uspsSec, addColumn(user, QStringLiteral("uspsSec BLOB")), Announce::First,
            {} },
        { account, S::Account::bootTime,
            addColumn(account, QStringLiteral("bootTime BIGINT DEFAULT 0")), Announce::First, {} },
        { account, S::Account::lastEnterpriseDirectoryUpdate,
            addColumn(account, QStringLiteral("lastEnterpriseDirectoryUpdate BIGINT DEFAULT 0")),
            Announce::First, {} },
        { account, S::Account::lastMsgId,
            addColumn(account, QStringLiteral("lastMsgId INTEGER DEFAULT 0")), Announce::First,
            {} },
        { message, S::Message::bodyText, addColumn(message, QStringLiteral("bodyText STRING")),
            Announce::Always, {} },
        { message, S::Message::state, addColumn(message, QStringLiteral("state INTEGER DEFAULT 1")),
            Announce::First,
            [] {
                // The new column gives every old row state 1, which messageExists takes as
                // downloaded. Rows without a conversation are set to 0 here, which makes them
                // stubs that deleteInboxMessageStubs removes.
                run(QStringLiteral("UPDATE Tovra_Message SET state = 0 WHERE convo IS NULL"));
                // Tied to the rung that adds state, so a file that already has that column never
                // runs this deletion.
                run(QStringLiteral("DELETE FROM Tovra_Message WHERE type='4006' OR type='4007'"));
            } },
        { message, S::Message::vGroupID, addColumn(message, QStringLiteral("vGroupID STRING")),
            Announce::First, [vGroupIdAdded] { *vGroupIdAdded = true; } },
        { message, S::Message::needsSync,
            addColumn(message, QStringLiteral("needsSync INTEGER DEFAULT 0")), Announce::First,
            {} },
        { message, S::Message::readTimestamp, addIntegerColumn(message, S::Message::readTimestamp),
            Announce::No, {} },
        { convo, S::Convo::destructTime,
            addColumn(convo, QStringLiteral("destructTime INTEGER DEFAULT -1")), Announce::First,
            {} },
        { convo, S::Convo::convoType,
            addColumn(convo, QStringLiteral("convoType INTEGER DEFAULT 0")), Announce::First, {} },
        { convo, S::Convo::masterOfRoom,
            addColumn(convo, QStringLiteral("masterOfRoom INTEGER DEFAULT 0")), Announce::No, {} },
        { convo, S::Convo::roomPurpose,
            addColumn(convo, QStringLiteral("roomPurpose VARCHAR(150) DEFAULT ''")), Announce::No,
            {} },
        { convo, S::Convo::createdBy,
            addColumn(convo, QStringLiteral("createdBy INTEGER DEFAULT 0")), Announce::No, {} },
        { convo, S::Convo::createdDate,
            addColumn(convo, QStringLiteral("createdDate VARCHAR(35) DEFAULT ''")), Announce::No,
            {} },
        { convo, S::Convo::guiVerificationState,
            addIntegerColumn(convo, S::Convo::guiVerificationState), Announce::No, {} },
        { convo, S::Convo::keyVerLastMsgType, addIntegerColumn(convo, S::Convo::keyVerLastMsgType),
            Announce::No, {} },
        { convo, S::Convo::lastSortingTimestamp,
            addIntegerColumn(convo, S::Convo::lastSortingTimestamp), Announce::No, {} },
        { convo, S::Convo::lastInboxTimestamp,
            addIntegerColumn(convo, S::Convo::lastInboxTimestamp), Announce::No, {} },
        { convo, S::Convo::lastReadTimestamp, addIntegerColumn(convo, S::Convo::lastReadTimestamp),
            Announce::No, {} },
        { convo, S::Convo::lastViewTimestamp, addIntegerColumn(convo, S::Convo::lastViewTimestamp),
            Announce::No, {} },
        { convo, S::Convo::lastRecoverTimestamp,
            addIntegerColumn(convo, S::Convo::lastRecoverTimestamp), Announce::No, {} },
        { convo, S::Convo::convoFlags, addIntegerColumn(convo, S::Convo::convoFlags), Announce::No,
            {} },
        { convo, S::Convo::isConvoStarred, addIntegerColumn(convo, S::Convo::isConvoStarred),
            Announce::No, [convo] { moveStarredFlag(convo, S::Convo::isConvoStarred); } },
        { S::Thumbnail::table, QString(),
            create + S::Thumbnail::table + TovraSchemaSql::thumbnailColumns(), Announce::First,
            {} },
        { S::SyncMsgEvents::table, QString(),
            create + S::SyncMsgEvents::table + TovraSchemaSql::syncMsgEventsColumns(),
            Announce::First, {} },
        { S::Tombstone::table, QString(),
            create + S::Tombstone::table + TovraSchemaSql::tombstoneColumns(), Announce::First,
            {} },
        // Unlike a new file, destructTime gets no default here.
        { S::Files::table, QString(),
            create + S::Files::table
                + QStringLiteral(" (fileName TEXT UNIQUE, state INTEGER, destructTime INTEGER);"),
            Announce::First, {} },
        { user, S::User::profileTimeStamp,
            addColumn(user, QStringLiteral("profileTimeStamp INTEGER DEFAULT 0")), Announce::No,
            {} },
        { account, S::Account::networkId,
            addColumn(account, QStringLiteral("networkId VARCHAR(64) DEFAULT ''")), Announce::No,
            {} },
        { account, S::Account::networkName,
            addColumn(account, QStringLiteral("networkName VARCHAR(64) DEFAULT ''")), Announce::No,
            {} },
        { account, S::Account::networkAdminEmail,
            addColumn(account, QStringLiteral("networkAdminEmail VARCHAR(64) DEFAULT ''")),
            Announce::No, {} },
        { account, S::Account::networkImage,
            addColumn(account, QStringLiteral("networkImage BLOB")), Announce::No, {} },
        { account, S::Account::networkVersion,
            addColumn(account, QStringLiteral("networkVersion INTEGER DEFAULT 0")), Announce::No,
            {} },
        { account, S::Account::verifyInfo, addColumn(account, QStringLiteral("verifyInfo BLOB")),
            Announce::No, {} },
        { account, S::Account::envJson, addColumn(account, QStringLiteral("envJson BLOB")),
            Announce::No, {} },
        { account, S::Account::refreshKey, addColumn(account, QStringLiteral("refreshKey BLOB")),
            Announce::No, {} },
        { account, S::Account::rootKeys, addColumn(account, QStringLiteral("rootKeys BLOB")),
            Announce::No, {} },
        { S::ConvoUser::table, S::ConvoUser::userSigningKey,
            addColumn(S::ConvoUser::table, QStringLiteral("userSigningKey BLOB")), Announce::No,
            {} },
        { message, S::Message::isRead,
            addColumn(message, QStringLiteral("isRead INTEGER DEFAULT 1")), Announce::No, {} },
        { message, S::Message::bor, addColumn(message, QStringLiteral("bor INTEGER DEFAULT -1")),
            Announce::No, {} },
        { message, S::Message::isMsgStarred, addIntegerColumn(message, S::Message::isMsgStarred),
            Announce::No, [message] { moveStarredFlag(message, S::Message::isMsgStarred); } },
        { message, S::Message::msgFileName,
            QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 TEXT DEFAULT NULL")
                .arg(message, S::Message::msgFileName),
            Announce::No,
            [] {
                // initializeDB tries the same index before the ladder runs, when an older file
                // does not have the column yet, so it has to be tried again here.
                run(TovraSchemaSql::messageFileNameIndex());
                TovraDBAdapter::exportFileNamesFromStoredMsgData();
            } },
        { convo, S::Convo::bor, addColumn(convo, QStringLiteral("bor INTEGER DEFAULT -1")),
            Announce::No, {} },
        { user, S::User::networkFlag,
            addColumn(user, QStringLiteral("networkFlag INTEGER DEFAULT 0")), Announce::No, {} },
        { user, S::User::isBlocked, addColumn(user, QStringLiteral("isBlocked INTEGER DEFAULT 0")),
            Announce::No, {} },
        // The older statement that followed this one updated a column Tovra_Message never had and
        // changed nothing; it is left out, and users' timeFound values are kept.
        { user, S::User::timeLastActive,
            addColumn(user, QStringLiteral("timeLastActive INTEGER DEFAULT 0")), Announce::No, {} },
        { user, S::User::userCustomName, addColumn(user, QStringLiteral("userCustomName TEXT")),
            Announce::No, {} },
        // The account's last completed sign-in (ms); a new file receives it here too.
        { account, S::Account::lastLoginTime,
            addColumn(account, QStringLiteral("lastLoginTime BIGINT DEFAULT 0")), Announce::No,
            {} },
    };
    return steps;
}

} // namespace

// Needs a valid listener, since it is called without a null check. A file that already has
// everything passes through the loop with probes only, starts no transaction, tells the listener
// nothing and returns true.
bool TovraDBMigrationLadder::climb(tovraDBEvent *listener)
{
    bool changed = false;
    // Lives beside the steps in this function, so the pointer kept in the vGroupID follow-up stays
    // valid through the loop.
    bool vGroupIdAdded = false;
    const std::vector<LadderStep> steps = ladder(&vGroupIdAdded);
    for (const LadderStep &step : steps) {
        if (isPresent(step))
            continue;
        // If uspsSec and bootTime are both missing, uspsSec announces because changed is still
        // false, and bootTime, also marked First, stays quiet. A missing bodyText announces again
        // whatever came before.
        const bool announceNow
            = step.announce == Announce::Always || (step.announce == Announce::First && !changed);
        // Set only after announceNow has been worked out; the other way round, no rung marked
        // First would ever announce.
        changed = true;
        if (announceNow)
            listener->databaseUpgrading(true);
        // A column and the rows its follow-up changes arrive together.
        TovraScopedTransaction transaction("DATABASE MIGRATION");
        // A rung whose transaction did not begin is never attempted, as its column and row changes
        // could not be undone together.
        bool migrated = transaction.began();
        if (migrated) {
            run(step.statement);
            // A file the ladder cannot bring up to the layout must not be used as if it had.
            migrated = isPresent(step);
        }
        // Skipped when the second probe fails, because the follow-ups use the column that should
        // have been added.
        if (migrated && step.followUp)
            step.followUp();
        // Reached when the transaction did not begin, the change is still missing or the commit
        // failed. The listener is told the upgrade is over before returning, so that it does not
        // go on waiting.
        if (!migrated || !transaction.commit()) {
            transaction.rollback();
            qCDebug(lcStore) << "DATABASE: migration failed for" << step.table << step.column;
            listener->databaseUpgrading(false);
            return false;
        }
    }

    // Fills the new column from the conversation each message belongs to: a message with convo 7
    // takes the vGroupID of the Tovra_Convo row whose _id is 7, and one without a matching
    // conversation gets NULL. It runs after the rungs have been committed, so an error here is
    // logged but does not make climb fail.
    if (vGroupIdAdded) {
        QSqlQuery update(TovraDBAdapter::database());
        if (!update.prepare(QStringLiteral(
                "UPDATE Tovra_Message SET vGroupID = (SELECT c.vGroupID FROM Tovra_Convo c "
                "WHERE Tovra_Message.convo = c._id)"))
            || !update.exec())
            qCDebug(lcStore) << "UPDATE FAILED: " << update.lastError().text();
    }

    // Sent after the vGroupID update, so the listener hears the end only when all row changes are
    // done.
    if (changed)
        listener->databaseUpgrading(false);

    return true;
}
