/*
 * Turns one conversation's message list into rows for the message view, newest at row 0.
 * setMessageList takes a sorted snapshot and links the list's announcements, which then arrive as
 * queued calls to the add, change and delete slots. Each row pairs a message record, which the
 * model does not own, with a display item it does own and builds lazily through itemAt. data()
 * answers from that item, except for roles that need the older neighbour, the conversation or the
 * branding. The refresh methods are passes that announce values which changed without a list
 * change. Every detach or attach bumps m_attachment, so calls still queued from an earlier link do
 * nothing.
 */
#include "ui/models/MessageModel.h"

#include "core/model/TovraConvo.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraMessage.h"
#include "core/store/TovraMessageList.h"
#include "ui/TovraUiLog.h"
#include "ui/models/ConvoItem.h"
#include "ui/models/ConvoModel.h"
#include "ui/models/MessageItem.h"
#include "ui/models/NotifyListLink.h"
#include "ui/models/TovraViewModelHost.h"

#include <QDebug>

#include <algorithm>
#include <optional>

namespace {

// The one check mark image that StatusImageRole answers with; the host's value only decides
// whether it is shown.
const QString kStatusCheckImage = QStringLiteral("ic_check_mark_timestamp_14_x_11");
// Two hours, the same span MessageItem::isJoinable() uses; if they differ, latestCallInfo offers
// calls whose rows no longer show as joinable, or the reverse.
constexpr qint64 kJoinableSeconds = 7200;

// The row's time in milliseconds, as the row's item shows it; a plain number because a local
// date-time for each of thousands of rows costs more than the rest of attaching.
qint64 messageTime(const TovraCore::TovraMessage *m)
{
    // Widened before the multiplication, so seconds since 1970 times 1000 cannot overflow 32 bits.
    // Timestamp 1000 with usec 250999 gives 1000250; the rest below a millisecond is cut off.
    return qint64(m->timestamp) * 1000 + m->usec / 1000;
}

qint32 effectiveClass(const TovraCore::TovraMessage *m)
{
    // A record whose class is unsupported is judged by its type instead, so slotConvoMessageAdded
    // can still tell a control message from an ordinary one.
    return m->msgClass == TovraCore::TovraMessage::ClassUnsupported
        ? TovraCore::TovraMessage::messageClassForType(m->type)
        : m->msgClass;
}

bool isBadgeBreaker(int msgType)
{
    // When the older neighbour has one of these types, the row above it shows its badge even if
    // both come from the same sender. Type 5 is the one latestCallInfo treats as a call.
    return msgType == 0 || msgType == 1 || msgType == 4 || msgType == 5;
}

} // namespace

MessageModel::MessageModel(ConvoModel *convoModel, ConvoItem *convoItem, QObject *parent)
    : QAbstractListModel(parent)
    , m_convoModel(convoModel)
    , m_convoItem(convoItem)
{
    // Without a conversation model the host stays null until setViewModelHost supplies one;
    // isOpenConversation() is then false and the status image falls back to the check mark.
    if (convoModel)
        m_host = convoModel->viewModelHost();
}

MessageModel::~MessageModel()
{
    // Row has no destructor, so whoever drops a row must delete its item. The message records
    // belong to others and are left alone.
    for (const Row &row : qAsConst(m_rows))
        delete row.item;
}

int MessageModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent has no children, as Qt expects of list models.
    return parent.isValid() ? 0 : m_rows.size();
}

QHash<int, QByteArray> MessageModel::roleNames() const
{
    // Built once and shared by all instances. Delegates bind to these strings, so renaming one
    // breaks the views without a build error, and a new role needs an entry here.
    static const QHash<int, QByteArray> names = {
        { MsgRole, "messageText" },
        { PlainMsgRole, "plainMessageText" },
        { CanShowBadgeRole, "canShowBadge" },
        { CanShowDayRole, "canShowDay" },
        { SortedTimeStampRole, "sortedTimeStamp" },
        { TimeStampRole, "timeStamp" },
        { TsSecs, "tsSecs" },
        { TsUsecs, "tsUsecs" },
        { RemainingTtlRole, "remainingttl" },
        { IsSecureRoomRole, "isSecureRoom" },
        { IsReadRole, "isReadMsg" },
        { ConvoIdRole, "convoId" },
        { MsgIdRole, "msgId" },
        { MsgInboxRole, "msgInbox" },
        { CanCopyMsgRole, "canCopyMsg" },
        { SentMsgRole, "sentMsg" },
        { CanResendMsgRole, "canResendMsg" },
        { HeaderDateRole, "headerDate" },
        { StatusImageRole, "statusImage" },
        { ErrorMsgsRole, "errorMsgs" },
        { CanShowErrorMsgsRole, "canShowErrorMsgs" },
        { MsgTypeRole, "msgType" },
        { SenderServerIdRole, "senderServerId" },
        { SenderUserIdRole, "senderUserId" },
        { SenderUserIdHashRole, "senderUserIdHash" },
        { IsStarredRole, "isStarred" },
        { ProcessingRole, "processing" },
        { CreateRoomNameRole, "createroomName" },
        { CreateRoomPurposeRole, "createroomPurpose" },
        { CreateRoomCreatorRole, "createroomCreator" },
        { FileBasicTypeRole, "basicType" },
        { FileBasicExtensionRole, "basicExtension" },
        { FileThumbImgRole, "thumbImg" },
        { FilePreviewImgRole, "previewImg" },
        { FilePreviewImgHeightRole, "previewImgHeight" },
        { FilePreviewImgWidthRole, "previewImgWidth" },
        { FileAudioDurationRole, "audioDuration" },
        { FileFileNameRole, "fileName" },
        { FileCloudFileNameRole, "cloudFileName" },
        { FileHrFileSizeRole, "hrFileSize" },
        { FileHrFileTypeRole, "hrFileType" },
        { FileHrMimeRole, "hrMime" },
        { FileKeyRole, "filekey" },
        { FilePreviewKeyRole, "filepreviewkey" },
        { FileIsScreenshotRole, "isScreenshot" },
        { CallMsgTypeRole, "callMsgType" },
        { CallIDRole, "callID" },
        { CallKeyRole, "callKey" },
        { CallURIRole, "callURI" },
        { CallIsJoinableRole, "isJoinable" },
        { CallParticipantsRole, "participants" },
        { CallStartMsgIdRole, "callStartMsgId" },
        { CallDurationRole, "callDuration" },
        { CallStatusMsgRole, "callStatusMsg" },
        { CallSubStatusMsgRole, "callSubStatusMsg" },
        { CallIsMeetingRole, "callIsMeeting" },
        { ProcessedMsgRole, "processedMsg" },
        { StrippedProcessedMsgRole, "strippedProcessedMsg" },
    };
    return names;
}

MessageItem *MessageModel::itemAt(int row) const
{
    // The caller guarantees that row is in range. m_rows is mutable so that const readers such as
    // data() can build the item here on first use.
    Row &r = m_rows[row];
    if (!r.item) {
        r.item = new MessageItem(r.message, m_clock);
        // The sort time is read again together with the item, since the record may have changed
        // after the row was attached.
        r.time = messageTime(r.message);
    }
    // Items live on the heap, so the returned pointer stays good when the list reallocates, until
    // the row is removed.
    return r.item;
}

QVariant MessageModel::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    // The range test depends on the enum order: a role placed before MsgRole or after
    // StrippedProcessedMsgRole would get an invalid value. m_closing keeps views that read during
    // shutDown() from reaching rows.
    if (m_closing || !index.isValid() || row < 0 || row >= m_rows.size() || role < MsgRole
        || role > StrippedProcessedMsgRole)
        return {};
    const MessageItem *item = itemAt(row);
    switch (role) {
    case CanShowBadgeRole: {
        // The next row is the older message, and the oldest row has none, so it shows its badge.
        // With senders A, A, B from row 0 down and no breaker types, row 0 hides the badge while
        // rows 1 and 2 show it.
        if (row + 1 >= m_rows.size())
            return true;
        const MessageItem *older = itemAt(row + 1);
        return isBadgeBreaker(older->msgType) || older->senderUserName != item->senderUserName;
    }
    case CanShowDayRole:
        if (row + 1 >= m_rows.size())
            return true;
        // The day heading goes on the oldest message of a day: the one whose older neighbour has
        // another date. This read may build the neighbour's item too.
        return itemAt(row + 1)->time.date() != item->time.date();
    case IsSecureRoomRole:
        return m_convoModel ? m_convoModel->roomsOnly() : false;
    case ConvoIdRole:
        return m_convoItem ? m_convoItem->vgroupID() : QString();
    case CreateRoomNameRole:
        return m_convoItem ? m_convoItem->convoName() : QString();
    case CreateRoomPurposeRole:
        return m_convoItem ? m_convoItem->convoPurpose() : QString();
    case CreateRoomCreatorRole:
        return m_convoItem ? m_convoItem->convoCreator() : QString();
    case StatusImageRole: {
        // A message still going out, or one that can be sent again, gets no check mark.
        if (item->sending || item->canResendMsg)
            return QString();
        const std::optional<QString> source
            = m_host ? m_host->chatMsgBubbleStatusCheckImgSrc() : std::nullopt;
        // Three cases: no host or no value gives the check mark, a null string hides it, and a
        // non-null string gives the check mark as well. The host's string itself is never
        // returned.
        return source && source->isNull() ? QString() : kStatusCheckImage;
    }
    default:
        return item->roleValue(role);
    }
}

bool MessageModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const int row = index.row();
    if (!index.isValid() || row < 0 || row >= m_rows.size())
        return false;
    // Only the results the view writes back are writable; the other roles come from the message
    // record or the conversation.
    if (role != ProcessingRole && role != ProcessedMsgRole && role != StrippedProcessedMsgRole)
        return false;
    MessageItem *item = itemAt(row);
    if (!item) {
        qCDebug(lcUi) << "NULL item found!";
        return false;
    }
    if (role == ProcessingRole)
        item->processing = value.toBool();
    else if (role == ProcessedMsgRole)
        item->processedText = value.toString();
    else
        item->strippedProcessedText = value.toString();
    // Values are kept in the display item, not in the record, and are announced even when equal to
    // the old ones. A view that writes in answer to this signal must therefore stop by itself.
    emit dataChanged(index, index, { role });
    return true;
}

void MessageModel::setProcessedMessageText(int i, const QString &t)
{
    // A row number out of range yields an invalid index, which setData refuses, so a late call for
    // a row that is gone has no effect.
    setData(index(i), t, ProcessedMsgRole);
}

void MessageModel::setStrippedProcessedMessageText(int i, const QString &t)
{
    setData(index(i), t, StrippedProcessedMsgRole);
}

void MessageModel::setProcessingMsg(int i, bool flag)
{
    setData(index(i), flag, ProcessingRole);
}

void MessageModel::setMessageList(TovraMessageList *list)
{
    // The old rows go first, with their own removal signals, so the insertion below can count on
    // starting at row 0.
    clear();
    // A list attached before is followed no longer (and the same one not twice); what it queued
    // before now is dropped.
    ++m_attachment;
    if (m_list)
        disconnect(m_list, nullptr, this, nullptr);
    m_list = list;
    // A null list just detaches, leaving the model empty.
    if (!list)
        return;
    QList<TovraCore::TovraMessage *> messages;
    // The list's lock is held from this snapshot until unlock() below. An early return in between
    // would leave the list locked, and linking after the unlock could miss a change.
    const QList<TovraDBObject *> objects = list->getItems(false);
    messages.reserve(objects.size());
    for (TovraDBObject *object : objects) {
        auto *m = static_cast<TovraCore::TovraMessage *>(object);
        // Only a file may lack body text. Other empty messages get no row now but can gain one
        // later through applyListChange.
        if (m && (m->type == TovraCore::TovraMessage::TypeFile || !m->bodyText.isEmpty()))
            messages.append(m);
    }
    std::sort(messages.begin(), messages.end(),
        [](const TovraCore::TovraMessage *a, const TovraCore::TovraMessage *b) {
            // Descending position, which puts the newest message at row 0 as the rest of the model
            // expects.
            return a->position() > b->position();
        });
    // With no messages the last row would be -1, a range beginInsertRows does not accept.
    if (!messages.isEmpty()) {
        // The rows' display records are built when first read.
        beginInsertRows(QModelIndex(), 0, messages.size() - 1);
        m_rows.reserve(messages.size());
        for (TovraCore::TovraMessage *m : qAsConst(messages))
            m_rows.append(Row { m, nullptr, messageTime(m) });
        endInsertRows();
    }
    // Queued even from this thread: a change made here under the list's lock is handled after
    // the unlock and in the order the list made it, behind changes a worker made before it.
    linkNotifyList(list, this, &m_attachment, &MessageModel::slotConvoMessageAdded,
        &MessageModel::applyListChange, &MessageModel::slotConvoMessageDeleted);
    list->unlock();
    // The error records of all rows in one query rather than one per row; after the list's lock,
    // which must never be held while waiting for the database. Released records are reaped
    // only later, so the pointers stay good.
    TovraCore::TovraMessage::loadErrorIds(messages);
    // Emitted for an empty list too, and only after the unlock, so slots on this signal do not run
    // under the list's lock.
    emit countChanged();
}

int MessageModel::rowOf(const TovraDBObject *message) const
{
    // Compares pointers only and never reads the object, so it also works for a record that has
    // just been taken off its list. The answer is -1 when there is no such row.
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).message == message)
            return i;
    }
    return -1;
}

int MessageModel::insertionRow(qint64 time, int scanLimit) const
{
    int i = 0;
    // Rows strictly newer are passed, so a message goes above those of equal time. With times 50,
    // 40, 40, 30 a new 40 lands at row 1. scanLimit must not exceed the row count; if no earlier
    // place is found, it is the answer.
    while (i < scanLimit && m_rows.at(i).time > time)
        ++i;
    return i;
}

bool MessageModel::isOpenConversation() const
{
    return m_host && m_convoItem && m_host->currentItem() == m_convoItem;
}

void MessageModel::slotConvoMessageAdded(TovraDBObject *object)
{
    // After markShuttingDown() the list's calls may still arrive, but they no longer touch the
    // rows or signal the conversation model.
    if (m_state == ShuttingDown)
        return;
    if (!object) {
        qCDebug(lcUi)
            << "EXCEPTION: MessageModel::slotConvoMessageAdded() receiving a NULL message "
               "object. Ignored.";
        return;
    }
    // A message announced twice must not get two rows, so the second announcement is handled as a
    // change.
    if (rowOf(object) >= 0) {
        slotConvoMessageChanged(object);
        return;
    }
    auto *m = static_cast<TovraCore::TovraMessage *>(object);
    // A control message gets a row only if it has text, and it never raises the activity signals
    // below.
    if (effectiveClass(m) == TovraCore::TovraMessage::ClassControl) {
        if (!m->bodyText.isEmpty())
            addRow(m);
        return;
    }
    addRow(m);
    if (m_convoModel) {
        // Incoming messages that are unread and not calls count as inbox activity. The cast relies
        // on isInbox() having been tested first.
        if (m->isInbox() && m->type != TovraCore::TovraMessage::TypeCall && !m->isRead)
            emit m_convoModel->inboxActivity(static_cast<TovraCore::TovraInbox *>(m));
        // Sent for every message that is not a control message, even when addRow found nothing to
        // show.
        emit m_convoModel->messageActivity(m);
    }
}

void MessageModel::applyListChange(TovraDBObject *object)
{
    // Changes are announced outside the list's lock, so one can arrive after another thread took
    // the message off the list: it must not bring the row back. A message the list still holds
    // may become a row here (one that had nothing to show before).
    if (object && rowOf(object) < 0) {
        const auto *m = static_cast<const TovraCore::TovraMessage *>(object);
        // Comparing the pointer, not just the ID, also turns away an old record after the list has
        // taken another one with the same ID.
        if (!m_list || m_list->findItem(m->getMsgID()) != object)
            return;
    }
    // Handles all three cases: null is logged, a message with a row becomes a change, and one
    // without a row is added.
    slotConvoMessageAdded(object);
}

void MessageModel::addRow(TovraCore::TovraMessage *message)
{
    if (!message) {
        qCDebug(lcUi) << "error, could not NULL message to message model";
        return;
    }
    // Built before any row exists, because the item's display text, not the record's body text,
    // decides whether there is something to show.
    auto *item = new MessageItem(message, m_clock);
    if (item->text.isEmpty()) {
        delete item;
        return;
    }
    // The place must be known before beginInsertRows. The whole list is scanned, so a late message
    // with an old time goes among its peers and not on top.
    const int i = insertionRow(messageTime(message), m_rows.size());
    beginInsertRows(QModelIndex(), i, i);
    m_rows.insert(i, Row { message, item, messageTime(message) });
    endInsertRows();
    emit countChanged();
    emit itemAdded();
    // The new row changes what the row above it shows. Slots run by the signals above may have
    // emptied the model, hence the second look at the rows. Inserting at row 0 of several
    // announces rows 0 to 1.
    if (isOpenConversation() && !m_rows.isEmpty())
        emit dataChanged(index(std::max(i - 1, 0)), index(std::min(i + 1, m_rows.size() - 1)),
            { CanShowDayRole, CanShowBadgeRole });
}

void MessageModel::announceNeighbours(int from, int to)
{
    // Clamping lets callers pass i - 1 without checks: for row 0 the range is -1 to -1, the loop
    // does not run and nothing is announced.
    for (int row = std::max(from, 0); row <= std::min(to, m_rows.size() - 1); ++row)
        emit dataChanged(index(row), index(row), { CanShowDayRole, CanShowBadgeRole });
}

void MessageModel::slotConvoMessageChanged(TovraDBObject *object)
{
    if (m_state == ShuttingDown)
        return;
    if (!object) {
        qCDebug(lcUi)
            << "EXCEPTION: MessageModel::slotConvoMessageChanged() receiving a NULL message "
               "object. Ignored.";
        return;
    }
    const int i = rowOf(object);
    if (i < 0)
        return;
    auto *m = static_cast<TovraCore::TovraMessage *>(object);
    // Must be asked before itemAt(), which builds the item and would make each row look as if it
    // had been read.
    const bool wasBuilt = m_rows.at(i).item != nullptr;
    MessageItem *item = itemAt(i);
    QVector<int> roles;
    const bool timeChanged = item->update(m, &roles);
    // Kept in step with the item even when the row stays in place, because insertionRow compares
    // these times for other messages.
    m_rows[i].time = messageTime(m);
    // What the neighbours show depends on this row's time, sender and type.
    const bool neighboursChange = roles.contains(SortedTimeStampRole)
        || roles.contains(SenderUserIdRole) || roles.contains(MsgTypeRole);
    if (neighboursChange) {
        roles.append(CanShowDayRole);
        roles.append(CanShowBadgeRole);
    }
    int b = i;
    // Scanning stops at the row itself, so b is never greater than i and the row can only move
    // toward the newest end. With times 50, 40, 30, if the last becomes 45, b is 1.
    if (timeChanged)
        b = insertionRow(m_rows.at(i).time, i);
    if (b == i) {
        // A row nobody read yet shows nothing that could be stale.
        if (wasBuilt && !roles.isEmpty())
            emit dataChanged(index(i), index(i), roles);
        // Only the newer neighbour looks at this row, as its older one; the row below does not
        // depend on it.
        if (neighboursChange)
            announceNeighbours(i - 1, i - 1);
    } else {
        // For a move upward, beginMoveRows and QList::move take the same target number. A move
        // downward would need b + 1 in the first, so extending the scan past i means changing this
        // call too.
        beginMoveRows(QModelIndex(), i, i, QModelIndex(), b);
        m_rows.move(i, b);
        endMoveRows();
        if (!roles.isEmpty())
            emit dataChanged(index(b), index(b), roles);
        // The new newer neighbour, and the row that took the old place's older side.
        announceNeighbours(b - 1, b - 1);
        // With i 4 and b 1, the message that was at row 3 now sits at row 4 and compares itself
        // with row 5, no longer with the moved message.
        announceNeighbours(i, i);
    }
    // The conversation is told even when no role of the row changed.
    if (m_convoModel)
        m_convoModel->slotConvoChanged(m->convo);
}

void MessageModel::slotConvoMessageDeleted(TovraDBObject *object)
{
    if (m_state == ShuttingDown || !object)
        return;
    // The object is only looked up by address here and not read.
    const int i = rowOf(object);
    if (i < 0)
        return;
    qCDebug(lcUi) << "removing message " << i;
    beginRemoveRows(QModelIndex(), i, i);
    const Row row = m_rows.takeAt(i);
    endRemoveRows();
    emit countChanged();
    // Freed after the removal and count signals, so a slot still holding the item during them does
    // not read freed memory.
    delete row.item;
    // Row i is now the message that was below the removed one. Removing the last of three rows (i
    // is 2) leaves two, and both bounds become 1.
    if (isOpenConversation() && !m_rows.isEmpty())
        emit dataChanged(index(std::max(i - 1, 0)), index(std::min(i, m_rows.size() - 1)),
            { CanShowDayRole, CanShowBadgeRole });
}

void MessageModel::clear()
{
    // Also avoids announcing a removal of rows 0 to -1.
    if (m_rows.isEmpty())
        return;
    beginRemoveRows(QModelIndex(), 0, m_rows.size() - 1);
    QList<Row> removed;
    // The rows are moved out between the two calls, so slots of the signals that follow see an
    // empty model, and the items are freed only after those slots have run.
    removed.swap(m_rows);
    endRemoveRows();
    emit countChanged();
    for (const Row &row : qAsConst(removed))
        delete row.item;
}

void MessageModel::shutDown()
{
    // Set before the reset begins, so reads made by its slots get invalid values, and the refresh
    // loops that test it stop.
    m_closing = true;
    const bool hadRows = !m_rows.isEmpty();
    // One reset, not a removal nested in it.
    beginResetModel();
    QList<Row> removed;
    removed.swap(m_rows);
    // Disconnecting does not take back calls already queued; the new number makes them drop
    // themselves.
    ++m_attachment;
    if (m_list) {
        disconnect(m_list, nullptr, this, nullptr);
        m_list = nullptr;
    }
    endResetModel();
    for (const Row &row : qAsConst(removed))
        delete row.item;
    if (hadRows)
        emit countChanged();
}

void MessageModel::refreshAll()
{
    if (m_rows.isEmpty())
        return;
    // These three roles are read from the conversation item at each call, so announcing them is
    // enough and no row has to be updated.
    emit dataChanged(index(0), index(m_rows.size() - 1),
        { CreateRoomNameRole, CreateRoomPurposeRole, CreateRoomCreatorRole });
}

void MessageModel::refreshReadStates()
{
    int last = -1;
    // Collects the union of the changed roles, so that a single signal can cover all rows.
    QVector<int> announced { IsReadRole };
    for (int i = 0; i < m_rows.size(); ++i) {
        MessageItem *item = m_rows.at(i).item;
        TovraCore::TovraMessage *m = m_rows.at(i).message;
        // Unread rows nobody has read yet get their flag when first read.
        if (!item || !m->isInbox())
            continue;
        // Leading rows that agree are passed; after a change, the first built incoming row that
        // agrees ends the scan. If rows 1 and 2 changed and row 3 did not, rows 0 to 2 are
        // announced. This counts on changed rows lying together.
        if (item->isReadMsg != m->isRead) {
            QVector<int> roles;
            item->update(m, &roles);
            m_rows[i].time = messageTime(m);
            for (int role : qAsConst(roles)) {
                if (!announced.contains(role))
                    announced.append(role);
            }
            last = i;
        } else if (last >= 0) {
            break;
        }
    }
    if (last >= 0)
        emit dataChanged(index(0), index(last), announced);
}

void MessageModel::refreshRemainingTtl()
{
    // The size and m_closing are tested each round because a slot of dataChanged may remove rows
    // or shut the model down.
    for (int i = 0; i < m_rows.size() && !m_closing; ++i) {
        MessageItem *item = m_rows.at(i).item;
        // Rows without an item are skipped, as nobody has read a label from them that could be
        // stale.
        if (item && item->needsUpdatingRemainingTTL())
            emit dataChanged(index(i), index(i), { RemainingTtlRole });
    }
}

void MessageModel::refreshJoinLinks()
{
    for (int i = 0; i < m_rows.size() && !m_closing; ++i) {
        MessageItem *item = m_rows.at(i).item;
        // needsUpdatingJoinable() reports a change only once. Calling it elsewhere without
        // announcing the role would leave the view with a stale join link.
        if (item && item->needsUpdatingJoinable())
            emit dataChanged(index(i), index(i), { CallIsJoinableRole });
    }
}

void MessageModel::refreshHeaderDates()
{
    for (int i = 0; i < m_rows.size(); ++i) {
        MessageItem *item = m_rows.at(i).item;
        if (!item)
            continue;
        // updateHeaderDate() returns nothing, so the old label is kept to find out whether it
        // changed.
        const QString before = item->headerDate;
        item->updateHeaderDate();
        if (item->headerDate != before)
            emit dataChanged(index(i), index(i), { HeaderDateRole });
    }
}

MessageItem *MessageModel::findItem(const QString &msgId)
{
    for (int i = 0; i < m_rows.size(); ++i) {
        const Row &row = m_rows.at(i);
        // Rows without an item are matched by their record's ID, so a search builds at most the
        // item it returns. That item stays owned by the model and goes away with its row.
        const QString id = row.item ? row.item->msgId : row.message->getMsgID();
        if (id == msgId)
            return itemAt(i);
    }
    return nullptr;
}

QVariantMap MessageModel::latestCallInfo()
{
    const qint64 now = m_clock.now();
    // With now at 10000 the limit is 2800: a call start at 2801 still counts, one at 2800 does
    // not.
    const qint64 limit = now - kJoinableSeconds;
    for (int i = 0; i < m_rows.size(); ++i) {
        const MessageItem *item = itemAt(i);
        if (item->msgType == 5) {
            // The first match from the top is the newest. Call rows that do not qualify are passed
            // over and do not end the scan.
            if (item->time.toSecsSinceEpoch() > limit && item->callMsgType == 0) {
                return { { QStringLiteral("callID"), item->callID },
                    { QStringLiteral("callKey"), item->callKey },
                    { QStringLiteral("callURI"), item->callURI },
                    { QStringLiteral("callSenderUserIdHash"), item->senderUserIdHash },
                    { QStringLiteral("callStartMsgId"), item->callStartMsgId },
                    { QStringLiteral("callParticipants"), item->participants } };
            }
        } else if (item->time.toSecsSinceEpoch() < limit) {
            // Rows run from new to old, so an ordinary message beyond the limit ends the search
            // and keeps older rows from being built.
            break;
        }
    }
    return {};
}
