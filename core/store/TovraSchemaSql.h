#pragma once

#include <QString>

// Column lists (with table constraints) of the tables as a new database creates them; the migration
// ladder creates the tables that older files lack from the same texts.
namespace TovraSchemaSql {

QString accountColumns();
QString convoColumns();
QString messageColumns();
QString appColumns();
QString userColumns();
QString convoUserColumns();
QString keyPairColumns();
QString errorColumns();
QString thumbnailColumns();
QString roomMasterColumns();
QString syncMsgEventsColumns();
QString tombstoneColumns();
QString filesColumns();

// CREATE INDEX statements.
QString convoLastTimestampIndex();
QString messageMsgIdIndex();
QString messageVGroupIdIndex();
QString messageConvoIndex();
QString messageTimeIndex();
QString messageUnreadIndex();
QString messageFileNameIndex();
QString appUserIndex();
QString keyPairIdentIndex();

} // namespace TovraSchemaSql
