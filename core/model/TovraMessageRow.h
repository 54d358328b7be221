#pragma once

#include <QList>
#include <QString>

class QSqlQuery;
class TovraBoundStatement;
struct MessageColumnIndexes;

namespace TovraCore {

class TovraMessage;

// The SQL of a message: the row's statements and binding, single and batched writes, the read-state
// update, the row loaders and the removal of a row with its thumbnails. Holds no state; every call
// takes the database mutex itself (it is recursive, callers may hold it already).
class TovraMessageRow
{
public:
    // Insert (id -1) or full update of one row. False on a failed write; a failed insert leaves the
    // record unstored (id -1).
    static bool save(TovraMessage &message);
    // One transaction for the batch. Nothing is written, and the records stay as they were, when
    // the transaction cannot begin or commit. Returns the number of rows written.
    static int bulkWrite(const QList<TovraMessage *> &messages, bool markDownloaded, bool insert);
    // The read data (read time, lifetime, expiry, burn-on-read, read flag) of each listed record,
    // in one transaction; 0 when it cannot begin or commit.
    static int deltaUpdate(const QList<TovraMessage *> &messages);
    // Callers hold the database mutex.
    static qint32 nextMessageId();

    static void loadStub(TovraMessage &message, qint32 state, const QSqlQuery &query);
    // False when the message stays an orphan (no conversation for its vGroupID).
    static bool load(TovraMessage &message, qint32 defaultState, const QSqlQuery &query,
        const MessageColumnIndexes &columns);

    // The row id and conversation row id (-1 without one) of the row with that server id; false
    // when there is none.
    static bool findRow(const QString &msgID, qint32 *rowId, qint32 *convoRowId);
    // The row and its thumbnails, together.
    static void deleteRow(qint32 rowId);
    // The row with that server id and its thumbnails, together.
    static void deleteRowByMsgID(const QString &msgID, qint32 rowId);

private:
    static void bind(TovraBoundStatement &statement, const TovraMessage &message);
};

} // namespace TovraCore
