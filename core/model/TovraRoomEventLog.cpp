/*
 * Keeps a conversation's log of control messages in memory and in a database table, so that
 * message records can be made again from it. Events are built from messages or recovery records,
 * and processCtlMessageEvent() sorts them by command: an authoritative one replaces the whole log,
 * a non-authoritative one is appended behind it. The first event is therefore the authoritative
 * one, and its timestamp decides whether a newcomer is too old. Load or save sets the conversation
 * id and pointer that the later calls rely on. The log owns the events it holds and frees them
 * when cleared.
 */
#include "core/model/TovraRoomEventLog.h"

#include "core/model/TovraApp.h"
#include "core/model/TovraControlCommands.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraModelCore.h"
#include "core/model/TovraModelLog.h"
#include "core/model/TovraUser.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraSchema.h"
#include "core/store/TovraScopedTransaction.h"
#include "proto/MessageBody.pb.h"

#include <QDebug>
#include <QMutexLocker>
#include <QReadLocker>
#include <QRecursiveMutex>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QWriteLocker>

namespace TovraCore {

namespace {

namespace S = TovraSchema::SyncMsgEvents;

constexpr int kMinimumIdLength = 32;
constexpr int kMinimumKeyLength = 32;

} // namespace

DbMsgEvent::DbMsgEvent(const QString &msgID_, const QByteArray &msgKey_,
    const QString &senderUserIDHash_, const QString &senderAppIDHash_, int msgType_,
    int ctlMsgType_, int timestamp_)
    : msgID(msgID_)
    , msgKey(msgKey_)
    , senderUserIDHash(senderUserIDHash_)
    , senderAppIDHash(senderAppIDHash_)
    , msgType(msgType_)
    , ctlMsgType(ctlMsgType_)
    , timestamp(timestamp_)
{ }

DbMsgEvent::DbMsgEvent(const MessageBody_Control_StateRecoveryResponse_MsgInfo &info)
    : msgID(QString::fromStdString(info.msgid()))
    , msgKey(QByteArray::fromStdString(info.key()))
    , senderUserIDHash(QString::fromStdString(info.senderuser()))
    , senderAppIDHash(QString::fromStdString(info.senderapp()))
    , msgType(int(info.type()))
    , ctlMsgType(0)
    , timestamp(int(quint32(info.timestamp() & 0xffffffffu)))
{ }

// The sender fields are the hashed ids the message travelled with: a device that rebuilds the room
// from the event derives the message record from them, and finds its sender by them.
DbMsgEvent *DbMsgEvent::fromInbox(TovraMessage *message, int ctlMsgType)
{
    if (!message)
        return nullptr;
    // The id stored on the message wins; the sender's record is only a fallback. If neither gives
    // one, the field stays empty and isValid() is false.
    QString user = message->senderUserID;
    if (user.isEmpty())
        if (TovraUser *sender = message->getSenderUser())
            user = sender->userIdHash();
    QString app = message->senderAppID;
    if (app.isEmpty())
        if (TovraApp *senderApp = message->getSenderApp())
            app = senderApp->appIDHash;
    // Allocated with new and owned by the caller until a log accepts it.
    return new DbMsgEvent(message->getMsgID(), message->bodyKey, user, app, message->type,
        ctlMsgType, message->timestamp);
}

// Same as fromInbox(), except that the fallbacks are the signed-in user and this session's device,
// since an outgoing message may not carry its sender fields yet.
DbMsgEvent *DbMsgEvent::fromOutbox(TovraMessage *message, int ctlMsgType)
{
    if (!message)
        return nullptr;
    QString user = message->senderUserID;
    if (user.isEmpty())
        if (TovraUser *self = TovraUser::getSelfUser())
            user = self->userIdHash();
    QString app = message->senderAppID;
    if (app.isEmpty())
        app = ModelCore::sessionAppIdHash();
    return new DbMsgEvent(message->getMsgID(), message->bodyKey, user, app, message->type,
        ctlMsgType, message->timestamp);
}

// Checks form only: the type range is inclusive, so 4004 passes and 4005 fails, ids need at least
// 32 characters and the key at least 32 bytes. Nothing is looked up or decrypted.
bool DbMsgEvent::isValid() const
{
    return msgType >= 4001 && msgType <= 4004 && msgID.size() >= kMinimumIdLength
        && senderUserIDHash.size() >= kMinimumIdLength && senderAppIDHash.size() >= kMinimumIdLength
        && msgKey.size() >= kMinimumKeyLength && timestamp != 0;
}

TovraGroupControlSyncMgr::TovraGroupControlSyncMgr() = default;

TovraGroupControlSyncMgr::~TovraGroupControlSyncMgr()
{
    clearEvents();
}

// Takes no lock itself, because updAuthoritativeCtlMessageEvent() calls it while holding the write
// lock. Pointers to held events are dangling afterwards.
void TovraGroupControlSyncMgr::clearEvents()
{
    qDeleteAll(m_events);
    m_events.clear();
}

bool TovraGroupControlSyncMgr::hasMsgEvents() const
{
    QReadLocker locker(&m_lock);
    return !m_events.isEmpty();
}

int TovraGroupControlSyncMgr::authoritativeTimestamp() const
{
    QReadLocker locker(&m_lock);
    // Returns 0 for an empty log; isValid() rejects a zero timestamp, so no valid event gives the
    // same answer.
    return m_events.isEmpty() ? 0 : m_events.first()->timestamp;
}

int TovraGroupControlSyncMgr::eventCount() const
{
    QReadLocker locker(&m_lock);
    return m_events.size();
}

DbMsgEvent TovraGroupControlSyncMgr::eventAt(int index) const
{
    QReadLocker locker(&m_lock);
    // Returns a copy, which stays usable after the lock is released and the log is cleared. An
    // index out of range gives a default event.
    return index >= 0 && index < m_events.size() ? *m_events.at(index) : DbMsgEvent();
}

bool TovraGroupControlSyncMgr::loadAllDbMsgEvents(qint32 convoId, TovraConvo *convo)
{
    // Set before the check, so after a call with -1 the writing methods refuse as well. The events
    // already in memory are kept in that case.
    m_id = convoId;
    m_convo = convo;
    if (convoId == -1) {
        qCDebug(lcModel) << "INVALID CONVO ID: TovraGroupControlSyncMgr::loadAllDbMsgEvents()";
        return false;
    }
    // The list is emptied before the query, so a failed prepare or exec leaves it empty, not with
    // the previous conversation's events.
    clearEvents();
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlQuery query(TovraDBAdapter::database());
    const QString sql = QStringLiteral("SELECT %1,%2,%3,%4,%5,%6,%7 from %8 where %9 = ?")
                            .arg(S::msgID, S::msgKey, S::senderUserIDHash, S::senderAppIDHash,
                                S::msgType, S::ctlMsgType, S::timestamp, S::table, S::convoID);
    if (!query.prepare(sql)) {
        qCDebug(lcModel) << "TovraGroupControlSyncMgr::loadAllDbMsgEvents()"
                         << query.lastError().text();
        return false;
    }
    // The id is bound as text here, in insertRow() and in deleteRows(); keep the three alike so
    // that they match the same rows.
    query.addBindValue(QString::number(convoId));
    if (!query.exec()) {
        qCDebug(lcModel) << "TovraGroupControlSyncMgr::loadAllDbMsgEvents()"
                         << query.lastError().text();
        return false;
    }
    while (query.next()) {
        // The control command is stored by name and turned back into its number here, the reverse
        // of insertRow().
        m_events.append(new DbMsgEvent(query.value(0).toString(), query.value(1).toByteArray(),
            query.value(2).toString(), query.value(3).toString(), query.value(4).toString().toInt(),
            controlCommandFromName(query.value(5).toString()), int(query.value(6).toLongLong())));
    }
    return true;
}

bool TovraGroupControlSyncMgr::saveAllDbMsgEvents(qint32 convoId, TovraConvo *convo)
{
    m_id = convoId;
    m_convo = convo;
    if (convoId == -1) {
        qCDebug(lcModel) << "INVALID CONVO ID: TovraGroupControlSyncMgr::saveAllDbMsgEvents()";
        return false;
    }
    // One transaction around the loop: the first failed insert returns before commit(), so a
    // partial log is not committed.
    TovraScopedTransaction transaction("TovraGroupControlSyncMgr::saveAllDbMsgEvents()");
    if (!transaction.began())
        return false;
    for (const DbMsgEvent *event : qAsConst(m_events)) {
        if (!addDbMsgEvent(event))
            return false;
    }
    return transaction.commit();
}

// Writes under m_id, so the conversation id must be set first; the callers check it. OR IGNORE
// skips a row that breaks a uniqueness constraint and still succeeds, so true does not prove that
// a new row was written.
bool TovraGroupControlSyncMgr::insertRow(const DbMsgEvent *event)
{
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlQuery query(TovraDBAdapter::database());
    const QString sql
        = QStringLiteral("INSERT OR IGNORE into %1 (%2) VALUES ( ?, ?, ?, ?, ?, ?, ?, ?)")
              .arg(S::table,
                  QStringList { S::convoID, S::msgID, S::msgKey, S::senderUserIDHash,
                      S::senderAppIDHash, S::msgType, S::ctlMsgType, S::timestamp }
                      .join(QLatin1Char(',')));
    if (!query.prepare(sql)) {
        qCDebug(lcModel) << "TovraGroupControlSyncMgr::addDbMsgEvent()" << query.lastError().text();
        return false;
    }
    query.addBindValue(QString::number(m_id));
    query.addBindValue(event->msgID);
    query.addBindValue(event->msgKey);
    query.addBindValue(event->senderUserIDHash);
    query.addBindValue(event->senderAppIDHash);
    query.addBindValue(event->msgType);
    query.addBindValue(controlCommandName(event->ctlMsgType));
    query.addBindValue(event->timestamp);
    if (!query.exec()) {
        qCDebug(lcModel) << "TovraGroupControlSyncMgr::addDbMsgEvent()" << query.lastError().text();
        return false;
    }
    return true;
}

bool TovraGroupControlSyncMgr::addDbMsgEvent(const DbMsgEvent *event)
{
    if (m_id == -1) {
        qCDebug(lcModel) << "INVALID CONVO ID: TovraGroupControlSyncMgr::addDbMsgEvent()";
        return false;
    }
    if (!event)
        return false;
    return insertRow(event);
}

bool TovraGroupControlSyncMgr::deleteRows()
{
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlQuery query(TovraDBAdapter::database());
    if (!query.prepare(QStringLiteral("DELETE from %1 where %2 = ?").arg(S::table, S::convoID))) {
        qCDebug(lcModel) << "TovraGroupControlSyncMgr::clearAllDbMsgEvents()"
                         << query.lastError().text();
        return false;
    }
    query.addBindValue(QString::number(m_id));
    if (!query.exec()) {
        qCDebug(lcModel) << "TovraGroupControlSyncMgr::clearAllDbMsgEvents()"
                         << query.lastError().text();
        return false;
    }
    return true;
}

bool TovraGroupControlSyncMgr::clearAllDbMsgEvents()
{
    if (m_id == -1) {
        qCDebug(lcModel) << "INVALID CONVO ID: TovraGroupControlSyncMgr::clearAllDbMsgEvents()";
        return false;
    }
    // With nothing in memory this returns false and leaves the table untouched, so false does not
    // always mean a database error.
    if (m_events.isEmpty())
        return false;
    clearEvents();
    return deleteRows();
}

// Makes the event the log's only entry. On true the log owns it; on false the list is unchanged,
// and an event not already held still belongs to the caller.
bool TovraGroupControlSyncMgr::updAuthoritativeCtlMessageEvent(DbMsgEvent *event)
{
    QWriteLocker writeLocker(&m_lock);
    if (!event)
        return false;
    if (m_id == -1) {
        qCDebug(lcModel)
            << "INVALID CONVO ID: TovraGroupControlSyncMgr::updAuthoritativeCtlMessageEvent()";
        return false;
    }
    // Only an older event is refused: with the first at 100, 99 fails, while 100 replaces it.
    if (!m_events.isEmpty() && event->timestamp < m_events.first()->timestamp)
        return false;

    // The old rows go and the new one comes in one step: a failed insert must not leave the room
    // without its known state. Inside a caller's transaction this nests.
    TovraScopedTransaction transaction(
        "TovraGroupControlSyncMgr::updAuthoritativeCtlMessageEvent()");
    if (!transaction.began())
        return false;
    // Deletion is skipped when the list is empty. The list in memory changes only after the
    // commit, so a failure at any step keeps the old events.
    if (!(m_events.isEmpty() || deleteRows()) || !insertRow(event) || !transaction.commit())
        return false;
    // An event the log holds already becomes the only one; it is not freed with the others.
    m_events.removeAll(event);
    clearEvents();
    m_events.append(event);
    return true;
}

bool TovraGroupControlSyncMgr::addNonAuthoritativeCtlMessageEvent(DbMsgEvent *event)
{
    if (!event || m_id == -1)
        return false;
    // Such an event only adds to an authoritative one, so an empty log refuses it.
    if (m_events.isEmpty())
        return false;
    // Compared with the last event, not the first, so appending keeps timestamps from going
    // backwards: after 200, 199 is refused and 200 accepted.
    if (event->timestamp < m_events.last()->timestamp)
        return false;
    // Held already: listing it twice would free it twice.
    if (m_events.contains(event))
        return true;
    if (!addDbMsgEvent(event))
        return false;
    m_events.append(event);
    return true;
}

// Commands 1 and 2 replace the log in any conversation, 4 only in a room, and 3 appends. On false
// the log has not taken the event, so the caller must still deal with it.
bool TovraGroupControlSyncMgr::processCtlMessageEvent(DbMsgEvent *event)
{
    if (!event)
        return false;
    switch (event->ctlMsgType) {
    case 1:
    case 2:
        return updAuthoritativeCtlMessageEvent(event);
    case 4:
        // Without a conversation pointer the kind is unknown, and the command is refused.
        if (m_convo && m_convo->convoType == TovraConvo::Room)
            return updAuthoritativeCtlMessageEvent(event);
        return false;
    case 3:
        return addNonAuthoritativeCtlMessageEvent(event);
    default:
        return false;
    }
}

// Turns a logged event back into an incoming message record in the undownloaded state. Ids, type
// and times come from the library's answer, not straight from the event. The caller owns the
// result; null means no event or no message from the library.
TovraInbox *TovraGroupControlSyncMgr::createInboxFromEvent(
    const DbMsgEvent *event, const QString &vGroupID)
{
    if (!event)
        return nullptr;
    ModelCore::EventMessageMeta meta;
    if (!ModelCore::messageMetaFromEvent(vGroupID, event->msgID, event->msgType, event->msgKey,
            event->senderUserIDHash, event->senderAppIDHash, event->timestamp, &meta))
        return nullptr;
    return new TovraInbox(TovraMessage::Undownloaded, true, meta.msgID, meta.vGroupID, meta.type, 0,
        meta.timestamp, meta.usec, meta.senderAppID, meta.senderUserID, 0);
}

void TovraGroupControlSyncMgr::dumpEvents() const
{
    QReadLocker locker(&m_lock);
    for (const DbMsgEvent *event : m_events) {
        // The message key unlocks the message: it stays out of the diagnostics.
        qCDebug(lcModel) << "SYNC EVENT:" << event->msgID << event->senderUserIDHash
                         << event->senderAppIDHash << event->msgType
                         << controlCommandName(event->ctlMsgType) << event->timestamp;
    }
}

} // namespace TovraCore
