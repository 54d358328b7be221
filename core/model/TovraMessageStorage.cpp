// A message's storage operations over its row class: removal with local copies and decode context,
// deletion by server id, and the cache of a message's error records.

#include "core/model/TovraApp.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraDecodeContext.h"
#include "core/model/TovraMessage.h"
#include "core/model/TovraMessageRow.h"
#include "core/model/TovraModelHost.h"
#include "core/model/TovraModelLog.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraError.h"
#include "core/store/TovraGlobalLists.h"
#include "core/store/TovraSchema.h"

#include <QDebug>
#include <QHash>
#include <QMutexLocker>
#include <QPair>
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

} // namespace

qint32 TovraMessage::nextMessageId()
{
    return TovraMessageRow::nextMessageId();
}

bool TovraMessage::Save()
{
    if (!saveEnabled)
        return true;
    if (deleted) {
        qCDebug(lcModel)
            << "MESSAGE SAVE: Failed, Omitted message that has previously been deleted.";
        return false;
    }
    if (!isInbox() && !convo)
        return false;
    return TovraMessageRow::save(*this);
}

int TovraMessage::bulkInsert(const QList<TovraMessage *> &messages, bool markDownloaded)
{
    return TovraMessageRow::bulkWrite(messages, markDownloaded, true);
}

int TovraMessage::bulkUpdate(const QList<TovraMessage *> &messages, bool markDownloaded)
{
    return TovraMessageRow::bulkWrite(messages, markDownloaded, false);
}

int TovraMessage::deltaUpdate(const QList<TovraMessage *> &messages)
{
    return TovraMessageRow::deltaUpdate(messages);
}

void TovraMessage::deleteByMsgID(const QString &msgID_)
{
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    qint32 rowId = -1;
    qint32 convoRowId = -1;
    {
        QSqlQuery query(TovraDBAdapter::database());
        if (!query.prepare(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ?")
                               .arg(M::_id, M::convo, M::table, M::msgID)))
            return;
        query.addBindValue(msgID_);
        if (!query.exec() || !query.next())
            return;
        rowId = query.value(0).toInt();
        convoRowId = query.value(1).isNull() ? -1 : query.value(1).toInt();
    }
    auto deleteRowAndThumbnails = [&] { TovraMessageRow::deleteRowByMsgID(msgID_, rowId); };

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
    if (owner->takeUnread()) {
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
    if (id != -1)
        TovraMessageRow::deleteRow(id);
    bodyText.clear();
    deleted = true;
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
        const bool matches
            = userIdHash.isEmpty() ? error->userRef().isEmpty() : error->userRef() == userIdHash;
        if (matches) {
            errors.removeAt(i);
            delete error;
        }
    }
}

const QList<TovraError *> &TovraMessage::errorIds()
{
    if (!errorsLoaded) {
        errorsLoaded = true;
        if (id != -1) {
            QList<TovraError *> *stored = getErrors();
            qDeleteAll(errors);
            errors = *stored;
            delete stored;
        }
    }
    return errors;
}

void TovraMessage::loadErrorIds(const QList<TovraMessage *> &messages)
{
    QHash<qint32, TovraMessage *> byRowId;
    for (TovraMessage *message : messages) {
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
