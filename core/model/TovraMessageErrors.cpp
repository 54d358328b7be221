/*
 * Reads, keeps and deletes the error records that belong to messages. Row ids are fetched under
 * the database mutex, and the TovraError objects are built from them after it is released. The
 * kept objects live in the message's errors list, and errorsLoaded tells that the table need not
 * be asked again. Loading for one message or for many replaces the objects in that list, so
 * pointers taken from it earlier become invalid.
 */
#include "core/model/TovraMessageErrors.h"

#include "core/model/TovraMessage.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraError.h"

#include <QHash>
#include <QMutexLocker>
#include <QPair>
#include <QSqlQuery>
#include <QVariant>

namespace TovraCore {

// Never returns null: a failed query gives an empty list, just like a message without errors.
QList<TovraError *> *TovraMessageErrors::read(TovraMessage &message)
{
    auto *list = new QList<TovraError *>;
    QList<qint32> rowIds;
    {
        QMutexLocker locker(&TovraDBAdapter::databaseMutex());
        QSqlQuery query(TovraDBAdapter::database());
        if (query.prepare(QStringLiteral("SELECT _id from Tovra_Error WHERE msgRef = ?"))) {
            query.addBindValue(message.id);
            if (query.exec())
                while (query.next())
                    rowIds.append(query.value(0).toInt());
        }
    }
    for (qint32 rowId : qAsConst(rowIds))
        list->append(new TovraError(rowId, &message));
    return list;
}

void TovraMessageErrors::clear(TovraMessage &message)
{
    // An id of -1 means the message has no row, so no stored error can refer to it.
    if (message.id != -1)
        TovraError::deleteForMessage(message.id);
    qDeleteAll(message.errors);
    message.errors.clear();
}

void TovraMessageErrors::remove(TovraMessage &message, const QString &userIdHash)
{
    if (message.id != -1)
        TovraError::deleteForMessageAndUser(message.id, userIdHash);
    // Runs backwards so that removeAt does not shift entries still to be visited.
    for (int i = message.errors.size() - 1; i >= 0; --i) {
        TovraError *error = message.errors.at(i);
        const bool matches
            = userIdHash.isEmpty() ? error->userRef().isEmpty() : error->userRef() == userIdHash;
        if (matches) {
            message.errors.removeAt(i);
            delete error;
        }
    }
}

const QList<TovraError *> &TovraMessageErrors::cached(TovraMessage &message)
{
    if (!message.errorsLoaded) {
        message.errorsLoaded = true;
        // A message without a row keeps the errors it holds in memory but still counts as loaded,
        // so later calls do not query for it.
        if (message.id != -1) {
            QList<TovraError *> *stored = read(message);
            qDeleteAll(message.errors);
            message.errors = *stored;
            delete stored;
        }
    }
    return message.errors;
}

void TovraMessageErrors::loadCached(const QList<TovraMessage *> &messages)
{
    QHash<qint32, TovraMessage *> byRowId;
    for (TovraMessage *message : messages) {
        // Null entries, messages already loaded and those without a row are left out; the latter
        // have no key to match on.
        if (message && !message->errorsLoaded && message->id != -1)
            byRowId.insert(message->id, message);
    }
    if (byRowId.isEmpty())
        return;
    QList<QPair<qint32, qint32>> rows; // error row, message row
    {
        QMutexLocker locker(&TovraDBAdapter::databaseMutex());
        QSqlQuery query(TovraDBAdapter::database());
        // One pass over the error table: a conversation holds few errors and many messages.
        if (!query.exec(
                QStringLiteral("SELECT _id, msgRef FROM Tovra_Error WHERE msgRef IS NOT NULL")))
            return;
        while (query.next()) {
            const qint32 messageRow = query.value(1).toInt();
            if (byRowId.contains(messageRow))
                rows.append({ query.value(0).toInt(), messageRow });
        }
    }
    // Reached only after a successful query. Messages without any error are marked as loaded too,
    // which spares them a query of their own in cached.
    for (TovraMessage *message : qAsConst(byRowId)) {
        qDeleteAll(message->errors);
        message->errors.clear();
        message->errorsLoaded = true;
    }
    for (const auto &row : qAsConst(rows)) {
        TovraMessage *message = byRowId.value(row.second);
        message->errors.append(new TovraError(row.first, message));
    }
}

} // namespace TovraCore
