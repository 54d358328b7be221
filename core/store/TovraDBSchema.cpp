/*
 * Creates the tables and indexes of the local database, and maps the columns of a message query to
 * their positions. Table and column names come from TovraSchema and the column and index SQL from
 * TovraSchemaSql, so a renamed column is changed there and not here. The two methods are
 * independent: one runs statements under the database mutex, the other only reads the record it is
 * given.
 */
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraSchema.h"
#include "core/store/TovraSchemaSql.h"

#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QSqlQuery>
#include <QSqlRecord>

void TovraDBAdapter::createSchema()
{
    using namespace TovraSchemaSql;
    namespace S = TovraSchema;
    // Held over the whole list, so that no other thread taking this mutex sees a half-built
    // schema.
    QMutexLocker locker(&databaseMutex());
    const QString create = QStringLiteral("CREATE TABLE ");
    // The order matters: SQLite refuses an index on a table that does not exist yet, so an index
    // has to come after its table. The column text directly follows the table name and must bring
    // its own parentheses.
    const QStringList statements = {
        create + S::Account::table + accountColumns(),
        create + S::Convo::table + convoColumns(),
        convoLastTimestampIndex(),
        create + S::Message::table + messageColumns(),
        messageMsgIdIndex(),
        messageVGroupIdIndex(),
        messageConvoIndex(),
        messageTimeIndex(),
        messageUnreadIndex(),
        messageFileNameIndex(),
        create + S::App::table + appColumns(),
        create + S::User::table + userColumns(),
        create + S::ConvoUser::table + convoUserColumns(),
        create + S::KeyPair::table + keyPairColumns(),
        create + S::Error::table + errorColumns(),
        appUserIndex(),
        create + S::Thumbnail::table + thumbnailColumns(),
        keyPairIdentIndex(),
        create + S::RoomMaster::table + roomMasterColumns(),
        create + S::SyncMsgEvents::table + syncMsgEventsColumns(),
        create + S::Tombstone::table + tombstoneColumns(),
        create + S::Files::table + filesColumns(),
    };
    // A failing statement does not stop the others; the migration ladder that follows checks the
    // result.
    for (const QString &statement : statements) {
        QSqlQuery query = runDatabaseQuery(statement);
        query.finish();
    }
}

// Looks the names up once so that a caller can read many rows by position. A column that the query
// did not select gets -1: for a record of _id, state and msgID those three are 0, 1 and 2, and ttl
// is -1. The result fits only records with the same column order.
MessageColumnIndexes TovraDBAdapter::messageColumnIndexes(const QSqlRecord &record)
{
    namespace M = TovraSchema::Message;
    MessageColumnIndexes c;
    c._id = record.indexOf(M::_id);
    c.state = record.indexOf(M::state);
    c.msgID = record.indexOf(M::msgID);
    c.vGroupID = record.indexOf(M::vGroupID);
    c.msgClass = record.indexOf(M::msgClass);
    c.readTimestamp = record.indexOf(M::readTimestamp);
    c.timestamp = record.indexOf(M::timestamp);
    c.usec = record.indexOf(M::usec);
    c.type = record.indexOf(M::type);
    c.convo = record.indexOf(M::convo);
    c.destructTime = record.indexOf(M::destructTime);
    c.appSender = record.indexOf(M::appSender);
    c.userSender = record.indexOf(M::userSender);
    c.senderAppID = record.indexOf(M::senderAppID);
    c.senderUserID = record.indexOf(M::senderUserID);
    c.bodyKey = record.indexOf(M::bodyKey);
    c.bodyText = record.indexOf(M::bodyText);
    c.bodyData = record.indexOf(M::bodyData);
    c.tMsgID = record.indexOf(M::tMsgID);
    c.ttl = record.indexOf(M::ttl);
    c.bor = record.indexOf(M::bor);
    c.needsSync = record.indexOf(M::needsSync);
    c.isRead = record.indexOf(M::isRead);
    c.isMsgStarred = record.indexOf(M::isMsgStarred);
    c.msgFileName = record.indexOf(M::msgFileName);
    return c;
}
