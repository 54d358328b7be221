/*
 * Removes messages whose destructTime has passed. File messages go first, each loaded as a record
 * so that its removal also takes what lies outside the message table. A single DELETE then clears
 * the remaining expired rows that were downloaded or sent. Both passes use the same clock reading.
 */
#include "core/model/TovraMessageMaintenance.h"

#include "core/model/TovraConvo.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraModelHost.h"
#include "core/model/TovraModelLog.h"
#include "core/model/TovraOutbox.h"
#include "core/store/TovraDBAdapter.h"

#include <QDebug>
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

using TovraCore::TovraInbox;
using TovraCore::TovraMessage;
using TovraCore::TovraOutbox;

int TovraMessageMaintenance::deleteExpiredMessages()
{
    const qint64 now = TovraModel::appClockNow();
    if (!TovraDBAdapter::isOpen())
        return 0;
    // Must come before the DELETE, which also matches file rows: once those are gone, no record
    // could be loaded to remove their thumbnails and local copies.
    expireFileMessages(now);
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlQuery query(TovraDBAdapter::database());
    // The test for above zero spares 0, -1 and -3, which are not times. States 1 and 4 are
    // Downloaded and Sent, so an unsent message stays.
    if (!query.prepare(QStringLiteral(
            "DELETE FROM Tovra_Message WHERE destructTime > 0 AND destructTime <= ? AND "
            "(state = 1 OR state = 4)"))) {
        qCDebug(lcModel) << "queryDeleteOldMessage: Could not delete old messages, Error="
                         << query.lastError().text();
        return 0;
    }
    query.addBindValue(now);
    if (!query.exec()) {
        qCDebug(lcModel) << "queryDeleteOldMessage: Could not delete old messages, Error="
                         << query.lastError().text();
        return 0;
    }
    // Counts the rows of this statement only, not the file messages removed before it.
    const int deleted = query.numRowsAffected();
    qCDebug(lcModel) << "DATABASE LOAD: deleted " << deleted << " expired messages.";
    return deleted;
}

void TovraMessageMaintenance::expireFileMessages(qint64 time)
{
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QList<TovraMessage *> expired;
    {
        // The query has its own block so that it is finished before the removals below change the
        // table it reads.
        QSqlQuery query(TovraDBAdapter::database());
        // The type column has text affinity: the file type is compared as the text '6000'.
        if (!query.prepare(QStringLiteral(
                "SELECT * from Tovra_Message WHERE destructTime > 0 AND destructTime <= ? "
                "AND type = '6000'")))
            return;
        query.addBindValue(time);
        if (!query.exec())
            return;
        const MessageColumnIndexes columns = TovraDBAdapter::messageColumnIndexes(query.record());
        while (query.next()) {
            // 1 is a received message and 2 an outgoing one; rows of another kind are skipped.
            const int kind = query.value(columns.msgClass).toInt();
            if (kind == 1)
                expired.append(new TovraInbox(TovraMessage::Downloaded, query, columns));
            else if (kind == 2)
                expired.append(new TovraOutbox(TovraMessage::Sent, query, columns));
        }
    }
    for (TovraMessage *message : qAsConst(expired)) {
        // A message of a conversation whose messages are loaded is removed through that record, so
        // that the list announces it.
        TovraMessage *listed = nullptr;
        if (message->convo)
            listed = static_cast<TovraMessage *>(
                message->convo->messageList.findItem(message->getMsgID()));
        // The loaded conversation may hold its own record for the same row. Removing that one
        // avoids leaving a stale entry in the list.
        if (listed && listed != message) {
            listed->remove(true);
            listed->reap();
            message->deleted = true; // its rows went with the listed record
        } else {
            message->remove(true);
        }
        message->reap();
    }
}
