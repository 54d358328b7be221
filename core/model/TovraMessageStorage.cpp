// Message rows: single and batched writes, removal with thumbnails, local copies and decode context,
// deletion by server id, and the cache of a message's error records.

#include "core/model/TovraApp.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraDecodeContext.h"
#include "core/model/TovraMessage.h"
#include "core/model/TovraModelHost.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraError.h"
#include "core/store/TovraGlobalLists.h"
#include "core/store/TovraSchema.h"

#include <QDebug>
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace TovraCore {

namespace {

namespace M = TovraSchema::Message;

// The file transfer service's command that removes an attachment's local copies.
constexpr int kRemoveLocalCopies = 4;

// Statement order of the 25 written columns; _id first.
const QStringList &writtenColumns()
{
    static const QStringList columns = { M::_id,          M::msgID,        M::vGroupID,   M::state,
                                         M::msgClass,     M::readTimestamp, M::timestamp, M::usec,
                                         M::type,         M::senderAppID,  M::senderUserID, M::bodyKey,
                                         M::bodyText,     M::bodyData,     M::ttl,        M::needsSync,
                                         M::destructTime, M::isRead,       M::bor,        M::convo,
                                         M::appSender,    M::userSender,   M::tMsgID,     M::isMsgStarred,
                                         M::msgFileName };
    return columns;
}

QString placeholder(const QString &column)
{
    return QLatin1Char(':') + column;
}

// Each statement text is built once for the life of the process.
const QString &insertStatement()
{
    static const QString text = [] {
        QStringList holders;
        for (const QString &column : writtenColumns())
            holders.append(placeholder(column));
        return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(M::table, writtenColumns().join(QLatin1Char(',')), holders.join(QLatin1Char(',')));
    }();
    return text;
}

const QString &updateStatement()
{
    static const QString text = [] {
        QStringList sets;
        for (const QString &column : writtenColumns().mid(1))
            sets.append(column + QLatin1Char('=') + placeholder(column));
        return QStringLiteral("UPDATE %1 SET %2 WHERE %3=%4")
            .arg(M::table, sets.join(QLatin1Char(',')), M::_id, placeholder(M::_id));
    }();
    return text;
}

const QString &readStateStatement()
{
    static const QString text = QStringLiteral("UPDATE %1 SET %2=:%2,%3=:%3,%4=:%4,%5=:%5,%6=:%6 WHERE %7=:%7")
                                    .arg(M::table, M::readTimestamp, M::ttl, M::destructTime, M::isRead, M::bor,
                                         M::_id);
    return text;
}

QVariant nullInt()
{
    return QVariant(QVariant::Int);
}

void deleteThumbnails(qint32 messageRowId)
{
    QSqlQuery query(TovraDBAdapter::database());
    if (query.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                          .arg(TovraSchema::Thumbnail::table, TovraSchema::Thumbnail::msgRef))) {
        query.addBindValue(messageRowId);
        query.exec();
    }
}

void reportHighestSequenceNumber(qint64 highest)
{
    if (highest == 0)
        return;
    TovraModel::setLastMsgId(highest);
}

} // namespace

qint32 TovraMessage::nextMessageId()
{
    QSqlQuery query(TovraDBAdapter::database());
    if (query.exec(QStringLiteral("SELECT MAX(_id) from Tovra_Message")) && query.next())
        return query.value(0).toInt() + 1;
    return 1;
}

void TovraMessage::bindAll(QSqlQuery &query) const
{
    // Every column is bound for every record (NULL where the record has no value), so that a
    // statement reused across a batch never carries a previous record's value.
    query.bindValue(placeholder(M::_id), id);
    query.bindValue(placeholder(M::msgID), msgID);
    query.bindValue(placeholder(M::vGroupID), vGroupID);
    query.bindValue(placeholder(M::state), state);
    query.bindValue(placeholder(M::msgClass), isInbox() ? 1 : 2);
    query.bindValue(placeholder(M::readTimestamp), qint64(readTimestamp));
    query.bindValue(placeholder(M::timestamp), qint64(timestamp));
    query.bindValue(placeholder(M::usec), usec);
    query.bindValue(placeholder(M::type), type);
    query.bindValue(placeholder(M::senderAppID), senderAppID);
    query.bindValue(placeholder(M::senderUserID), senderUserID);
    query.bindValue(placeholder(M::bodyKey), bodyKey);
    query.bindValue(placeholder(M::bodyText), bodyText);
    query.bindValue(placeholder(M::bodyData), bodyData);
    query.bindValue(placeholder(M::ttl), qint64(ttl));
    query.bindValue(placeholder(M::needsSync), needsSync ? 1 : 0);
    query.bindValue(placeholder(M::destructTime), qint64(destructTime));
    query.bindValue(placeholder(M::isRead), isRead ? 1 : 0);
    query.bindValue(placeholder(M::bor), qint64(bor));
    query.bindValue(placeholder(M::convo), convo && convo->id != -1 ? QVariant(convo->id) : nullInt());
    const bool inbox = isInbox();
    query.bindValue(placeholder(M::appSender), inbox && senderApp ? QVariant(senderApp->id) : nullInt());
    query.bindValue(placeholder(M::userSender), inbox && senderUser ? QVariant(senderUser->id) : nullInt());
    query.bindValue(placeholder(M::tMsgID), inbox ? QVariant(QVariant::String) : QVariant(tMsgID));
    query.bindValue(placeholder(M::isMsgStarred), isMsgStarred ? 1 : 0);
    query.bindValue(placeholder(M::msgFileName), msgFileName);
}

bool TovraMessage::Save()
{
    if (!saveEnabled)
        return true;
    if (deleted) {
        qDebug() << "MESSAGE SAVE: Failed, Omitted message that has previously been deleted.";
        return false;
    }
    if (!isInbox() && !convo)
        return false;
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    const bool insert = id == -1;
    QSqlQuery query(TovraDBAdapter::database());
    if (!query.prepare(insert ? insertStatement() : updateStatement()))
        return false;
    if (insert)
        id = nextMessageId();
    bindAll(query);
    if (!query.exec()) {
        qDebug() << "MESSAGE SAVE: Failed," << query.lastError().text();
        // A failed insert leaves the record unstored, so that a later save inserts it again rather
        // than updating whichever row holds the identifier it was given.
        if (insert)
            id = -1;
        return false;
    }
    dirty = false;
    return true;
}

int TovraMessage::bulkWrite(const QList<TovraMessage *> &messages, bool markDownloaded, bool insert)
{
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlDatabase db = TovraDBAdapter::database();
    QSqlQuery query(db);
    if (!query.prepare(insert ? insertStatement() : updateStatement()))
        return 0;
    qint32 next = insert ? nextMessageId() : 0;
    qint64 highest = 0;
    int count = 0;
    QList<TovraMessage *> inserted;
    db.transaction();
    for (TovraMessage *message : messages) {
        if (!message)
            continue;
        if (message->deleted) {
            qDebug() << (insert ? "BULK INSERT MESSAGE: Failed, Omitted message that has previously been deleted."
                                : "BULK UPDATE MESSAGE: Failed, Omitted message that has previously been deleted.");
            highest = qMax(highest, message->seqNumber);
            continue;
        }
        if (!insert && message->id == -1) {
            qDebug() << "BULK UPDATE MESSAGE: Failed, Omitted message as it is INSERT (New) rather than an UPDATE "
                        "(Existing).";
            continue;
        }
        if (markDownloaded)
            message->state = Downloaded;
        if (insert)
            message->id = next;
        message->bindAll(query);
        if (!query.exec()) {
            if (insert)
                message->id = -1;
            continue;
        }
        ++count;
        if (insert) {
            ++next;
            inserted.append(message);
        }
        message->dirty = false;
        highest = qMax(highest, message->seqNumber);
    }
    if (!db.commit()) {
        qDebug() << (insert ? "BULK INSERT MESSAGE: Failed, transaction commit failure."
                            : "BULK UPDATE MESSAGE: Failed, transaction commit failure.");
        db.rollback();
        // Nothing of the batch was stored: the inserted records are unstored again.
        for (TovraMessage *message : qAsConst(inserted))
            message->id = -1;
        return 0;
    }
    locker.unlock();
    reportHighestSequenceNumber(highest);
    return count;
}

int TovraMessage::bulkInsert(const QList<TovraMessage *> &messages, bool markDownloaded)
{
    return bulkWrite(messages, markDownloaded, true);
}

int TovraMessage::bulkUpdate(const QList<TovraMessage *> &messages, bool markDownloaded)
{
    return bulkWrite(messages, markDownloaded, false);
}

int TovraMessage::deltaUpdate(const QList<TovraMessage *> &messages)
{
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlDatabase db = TovraDBAdapter::database();
    QSqlQuery query(db);
    if (!query.prepare(readStateStatement()))
        return 0;
    int count = 0;
    db.transaction();
    for (TovraMessage *message : messages) {
        if (!message || message->deleted || message->id == -1)
            continue;
        query.bindValue(placeholder(M::_id), message->id);
        query.bindValue(placeholder(M::readTimestamp), qint64(message->readTimestamp));
        query.bindValue(placeholder(M::ttl), qint64(message->ttl));
        query.bindValue(placeholder(M::destructTime), qint64(message->destructTime));
        query.bindValue(placeholder(M::bor), qint64(message->bor));
        query.bindValue(placeholder(M::isRead), message->isRead ? 1 : 0);
        if (query.exec())
            ++count;
    }
    if (!db.commit()) {
        qDebug() << "DELTA UPDATE: Failed, transaction commit failure.";
        db.rollback();
        return 0;
    }
    return count;
}

void TovraMessage::deleteByMsgID(const QString &msgID_)
{
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    qint32 rowId = -1;
    qint32 convoRowId = -1;
    {
        QSqlQuery query(TovraDBAdapter::database());
        if (!query.prepare(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ?").arg(M::_id, M::convo, M::table, M::msgID)))
            return;
        query.addBindValue(msgID_);
        if (!query.exec() || !query.next())
            return;
        rowId = query.value(0).toInt();
        convoRowId = query.value(1).isNull() ? -1 : query.value(1).toInt();
    }
    auto deleteRowAndThumbnails = [&] {
        QSqlQuery query(TovraDBAdapter::database());
        if (query.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(M::table, M::msgID))) {
            query.addBindValue(msgID_);
            query.exec();
        }
        deleteThumbnails(rowId);
    };

    TovraConvo *owner = convoRowId == -1 ? nullptr : TovraConvo::findConvoById(convoRowId);
    if (!owner) {
        deleteRowAndThumbnails();
        return;
    }
    if (owner->messageList.count() > 0) {
        auto *message = static_cast<TovraMessage *>(owner->messageList.findItem(msgID_));
        if (message) {
            message->remove(true);
            message->reap();
        }
        return;
    }
    if (owner->unreadMessages > 0) {
        --owner->unreadMessages;
        owner->dirty = true;
        owner->Save();
        getConvoList()->emitChangedItem(owner);
    }
    deleteRowAndThumbnails();
}

void TovraMessage::remove(bool immediate)
{
    if (deleted)
        return;
    if (!immediate) {
        deleted = true;
        return;
    }
    if (convo) {
        const QString key = getMsgID();
        // Only this record: another object stored under the same key stays listed.
        if (convo->messageList.findItem(key) == this)
            convo->messageList.removeItem(key);
    }
    deleteRows();
}

void TovraMessage::deleteRows()
{
    if (deleted)
        return;
    clearErrors();
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    for (const FileInfo &file : qAsConst(files)) {
        for (const CloudFileEntry &entry : file.metadata.cloudEntries)
            runtimeFileCommand(kRemoveLocalCopies, entry.guid);
        if (file.selectedVariant >= 0 && file.selectedVariant < file.variants.size()) {
            for (const CloudFileEntry &entry : file.variants.at(file.selectedVariant).cloudEntries)
                runtimeFileCommand(kRemoveLocalCopies, entry.guid);
        }
    }
    if (id != -1) {
        QSqlQuery query(TovraDBAdapter::database());
        if (query.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(M::table, M::_id))) {
            query.addBindValue(id);
            query.exec();
        }
    }
    bodyText.clear();
    deleted = true;
    if (id != -1)
        deleteThumbnails(id);
    locker.unlock();
    TovraDecodeContext::closeDecodeCtx(getMsgID());
    unlocked = false;
}

QList<TovraError *> *TovraMessage::getErrors()
{
    auto *list = new QList<TovraError *>;
    QList<qint32> rowIds;
    {
        QMutexLocker locker(&TovraDBAdapter::databaseMutex());
        QSqlQuery query(TovraDBAdapter::database());
        if (query.prepare(QStringLiteral("SELECT _id from Tovra_Error WHERE msgRef = ?"))) {
            query.addBindValue(id);
            if (query.exec())
                while (query.next())
                    rowIds.append(query.value(0).toInt());
        }
    }
    for (qint32 rowId : qAsConst(rowIds))
        list->append(new TovraError(rowId, this));
    return list;
}

void TovraMessage::clearErrors()
{
    if (id != -1)
        TovraError::deleteForMessage(id);
    qDeleteAll(errors);
    errors.clear();
}

void TovraMessage::removeErrors(const QString &userIdHash)
{
    if (id != -1)
        TovraError::deleteForMessageAndUser(id, userIdHash);
    for (int i = errors.size() - 1; i >= 0; --i) {
        TovraError *error = errors.at(i);
        const bool matches = userIdHash.isEmpty() ? error->userRef().isEmpty() : error->userRef() == userIdHash;
        if (matches) {
            errors.removeAt(i);
            delete error;
        }
    }
}

} // namespace TovraCore
