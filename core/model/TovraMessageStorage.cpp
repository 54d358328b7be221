// A message's storage operations over its row class: saving, batched writes, and removal with its
// local copies and decode context, by record or by server id.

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
#include "core/store/TovraGlobalLists.h"

#include <QDebug>
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QVariant>

namespace TovraCore {

namespace {

// The file transfer service's command that removes an attachment's local copies.
constexpr int kRemoveLocalCopies = 4;

} // namespace

bool TovraMessage::Save()
{
    // A record with saving switched off reports success without writing, so callers do not treat
    // it as an error. The copies made from synced messages are in this mode.
    if (!saveEnabled)
        return true;
    if (deleted) {
        qCDebug(lcModel)
            << "MESSAGE SAVE: Failed, Omitted message that has previously been deleted.";
        return false;
    }
    // A sent message needs its conversation before it can be stored. A received one may be saved
    // without it, and its conversation column is then NULL.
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

// Holds the mutex from the look-up to the deletion so that the row id stays valid. A message whose
// conversation is in memory with a filled list goes through its record; otherwise the rows are
// deleted directly.
void TovraMessage::deleteByMsgID(const QString &msgID_)
{
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    qint32 rowId = -1;
    qint32 convoRowId = -1;
    if (!TovraMessageRow::findRow(msgID_, &rowId, &convoRowId))
        return;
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
    // With no record in memory, the unread state is settled on the conversation itself. It is
    // saved and announced only if takeUnread reports true; the row goes either way.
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
    // A deferred removal only sets the flag. Row, files and list entry stay, but saves and batch
    // writes leave the record out from now on.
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
        // An index outside the list, such as -1, means that there is no chosen variant whose
        // copies need removing.
        if (file.selectedVariant >= 0 && file.selectedVariant < file.variants.size()) {
            for (const CloudFileEntry &entry : file.variants.at(file.selectedVariant).cloudEntries)
                runtimeFileCommand(kRemoveLocalCopies, entry.guid);
        }
    }
    // A record that was never stored has no row or thumbnails to delete.
    if (id != -1)
        TovraMessageRow::deleteRow(id);
    bodyText.clear();
    deleted = true;
    // This lock is released before the decode context is closed, as that step does not touch the
    // database.
    locker.unlock();
    TovraDecodeContext::closeDecodeCtx(getMsgID());
    // Cleared together with the context, so the record no longer claims to be unlocked.
    unlocked = false;
}

} // namespace TovraCore
