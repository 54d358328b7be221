/*
 * Supplies fixed SQL text: column lists that open with a space and a bracket, ready to follow the
 * table name in CREATE TABLE, and complete CREATE INDEX statements. Nothing here runs SQL or keeps
 * state. The texts refer to each other's tables by literal name, such as Tovra_User(_id), so a
 * rename must be repeated in each text that mentions it. An index statement needs its table to
 * exist and fails if the index does too, since none says IF NOT EXISTS.
 */
#include "core/store/TovraSchemaSql.h"

#include "core/store/TovraSchema.h"

// Declared types and defaults are part of the file format (they decide SQLite's column affinity):
// keep them exactly as they are, spelling included.
namespace TovraSchemaSql {

// _id INTEGER PRIMARY KEY is SQLite's rowid under another name, so an insert that omits it gets a
// number assigned. Other omitted columns become NULL unless they have a DEFAULT; migrationDoneV3
// and ePrivateKeyMig become 1.
QString accountColumns()
{
    return QStringLiteral(
        " (_id INTEGER PRIMARY KEY, userName BLOB, appID BLOB, nextLoginTime BIGINT, "
        "failedLoginCount INTEGER, "
        "afEnable INTEGER, afSpeed INTEGER, needsBackup INTEGER, isNewUser INTEGER, connectPopup "
        "INTEGER, "
        "wasSynced INTEGER, devTest BLOB, wsSeed BLOB, defaultTTL BLOB, sessionTimeout BLOB, "
        "vibrateEnabled INTEGER, highE INTEGER, lastAPID INTEGER, gcmID TEXT, lastScanTime "
        "INTEGER, "
        "lastMsgId INTEGER DEFAULT 0, isFriendFinderEnabled INTEGER default 1, sortMode INTEGER, "
        "migrationDoneV3 INTEGER default 1, lastLogoutTime TEXT, ePrivateKey BLOB, "
        "ePrivateKeyMig INTEGER DEFAULT 1, userSigningKey BLOB, bVersion INTEGER DEFAULT 0, "
        "bootTime BIGINT DEFAULT 0, lastEnterpriseDirectoryUpdate BIGINT DEFAULT 0, networkId "
        "TEXT, "
        "networkName TEXT, networkAdminEmail TEXT, networkImage BLOB, networkVersion INTEGER "
        "DEFAULT 0, "
        "verifyInfo BLOB, envJson BLOB, refreshKey BLOB, rootKeys BLOB)");
}

// UNIQUE allows one row per vGroupID value, though several rows may hold NULL there. SQLite does
// not enforce lengths such as VARCHAR(150).
QString convoColumns()
{
    return QStringLiteral(
        " (_id INTEGER PRIMARY KEY, vGroupID TEXT UNIQUE, unreadMessages INTEGER, lastUser "
        "INTEGER, "
        "lastTimestamp INTEGER, account INTEGER, needsInfo INTEGER, vGroupTagSec BLOB, isSticky "
        "INTEGER, "
        "isHidden INTEGER, isConvoStarred INTEGER, destructTime INTEGER, shouldDisplayInConvoList "
        "INTEGER, "
        "convoType INTEGER, masterOfRoom INTEGER, roomPurpose VARCHAR(150), createdBy INTEGER, "
        "createdDate VARCHAR(35), guiVerificationState INTEGER, keyVerLastMsgType INTEGER, "
        "bor INTEGER DEFAULT -1, lastSortingTimestamp INTEGER DEFAULT 0, lastInboxTimestamp "
        "INTEGER DEFAULT 0, "
        "lastReadTimestamp INTEGER DEFAULT 0, lastViewTimestamp INTEGER DEFAULT 0, "
        "lastRecoverTimestamp INTEGER DEFAULT 0, "
        "FOREIGN KEY(lastUser) REFERENCES Tovra_User(_id), FOREIGN KEY(account) REFERENCES "
        "Tovra_Account(_id))");
}

// msgID is not UNIQUE, so the table itself accepts the same msgID twice. STRING matches none of
// SQLite's type patterns and gives bodyText and tMsgID numeric affinity, where TEXT would give
// text affinity.
QString messageColumns()
{
    return QStringLiteral(
        " (_id INTEGER PRIMARY KEY, state INTEGER DEFAULT 0, msgID text, vGroupID TEXT, class "
        "INTEGER, "
        "readTimestamp INTEGER DEFAULT 0, timestamp INTEGER, usec INTEGER DEFAULT 0, type TEXT, "
        "convo INTEGER, "
        "destructTime INTEGER, appSender INTEGER, userSender INTEGER, senderAppID TEXT, "
        "senderUserID TEXT, "
        "bodyKey BLOB, bodyText STRING, bodyData BLOB, tMsgID STRING, ttl INTEGER, needsSync "
        "INTEGER DEFAULT 0, "
        "isRead INTEGER DEFAULT 0, bor INTEGER DEFAULT -1, isMsgStarred INTEGER DEFAULT 0, "
        "msgFileName TEXT DEFAULT NULL, "
        "FOREIGN KEY(convo) REFERENCES Tovra_Convo(_id), FOREIGN KEY(appSender) REFERENCES "
        "Tovra_App(_id), "
        "FOREIGN KEY(userSender) REFERENCES Tovra_User(_id))");
}

// user refers to the text column userIDHash, not to the numeric _id. SQLite needs such a parent
// column to be unique, which userColumns() provides.
QString appColumns()
{
    return QStringLiteral(
        " (_id INTEGER PRIMARY KEY, appIDHAsh TEXT UNIQUE, appIDSec BLOB, pubKey BLOB, user TEXT, "
        "pubKey2 BLOB, verified INTEGER, ecSigningKeySig BLOB, needsSync INTEGER, "
        "FOREIGN KEY(user) REFERENCES Tovra_User(userIDHash))");
}

// userIDHash must stay UNIQUE because appColumns() and errorColumns() refer to it. Tovra_account
// still finds Tovra_Account, as SQLite ignores ASCII case in table names.
QString userColumns()
{
    return QStringLiteral(
        " (_id INTEGER PRIMARY KEY, userIDHash TEXT UNIQUE, userIDSec BLOB, userAliasHash TEXT, "
        "userAlias BLOB, "
        "userNameSec BLOB, uspsSec BLOB, userImageSec BLOB, isHidden INTEGER, account INTEGER, "
        "isNew INTEGER, "
        "isStarred INTEGER DEFAULT 0, isBlocked INTEGER DEFAULT 0, timeFound INTEGER DEFAULT 0, "
        "timeLastActive INTEGER DEFAULT 0, sendToVerifiedAppsOnly INTEGER, "
        "advancedIdentityVerification INTEGER, "
        "Verified INTEGER, useSecureMedia INTEGER, userSigningKey BLOB, profileTimeStamp INTEGER, "
        "networkFlag INTEGER, firstName VARCHAR(36), middleName VARCHAR(36), lastName VARCHAR(36), "
        "userCustomName TEXT, FOREIGN KEY(account) REFERENCES Tovra_account(_id))");
}

// The index behind UNIQUE(user, convo) starts with user, so it serves a search by user but not one
// by convo alone.
QString convoUserColumns()
{
    return QStringLiteral(" (user INTEGER, convo INTEGER, userSigningKey BLOB, FOREIGN KEY(user) "
                          "REFERENCES Tovra_User(_id), "
                          "FOREIGN KEY(convo) REFERENCES Tovra_Convo(_id) UNIQUE(user, convo))");
}

// With no key or UNIQUE constraint, several rows may share an identifier; keyPairIdentIndex() only
// makes them quicker to find.
QString keyPairColumns()
{
    return QStringLiteral(
        " (dnd INTEGER, expireTime INTEGER, identifier INTEGER, privateKey BLOB, publicKey BLOB, "
        "timestamp INTEGER, threshold INTEGER)");
}

QString errorColumns()
{
    return QStringLiteral(
        " (_id INTEGER PRIMARY KEY, msgRef INTEGER, userRef TEXT, code INTEGER, stringSec BLOB, "
        "FOREIGN KEY(msgRef) REFERENCES Tovra_Message(_id), FOREIGN KEY(userRef) REFERENCES "
        "Tovra_User(userIDHash))");
}

// An insert that leaves out msgRef, thumbId or imgBlob fails. One message may have several rows,
// since msgRef is not unique.
QString thumbnailColumns()
{
    return QStringLiteral(" (_id INTEGER PRIMARY KEY, msgRef INTEGER NOT NULL, thumbId INTEGER NOT "
                          "NULL, imgBlob BLOB NOT NULL, "
                          "FOREIGN KEY(msgRef) REFERENCES Tovra_Message(_id))");
}

QString roomMasterColumns()
{
    return QStringLiteral(
        " (master INTEGER, room INTEGER, FOREIGN KEY(master) REFERENCES Tovra_User(_id), "
        "FOREIGN KEY(room) REFERENCES Tovra_Convo(_id) UNIQUE(master, room))");
}

// The same msgID may appear under two convoID values, but a second row with both equal breaks the
// constraint.
QString syncMsgEventsColumns()
{
    return QStringLiteral(
        " (convoID INTEGER, msgID TEXT, msgKey BLOB, senderUserIDHash TEXT, senderAppIDHash TEXT, "
        "msgType TEXT, "
        "ctlMsgType TEXT, timestamp INTEGER, FOREIGN KEY(convoID) REFERENCES Tovra_Convo(_id) "
        "UNIQUE(convoID, msgID))");
}

QString tombstoneColumns()
{
    return QStringLiteral(" (vgroupId VARCHAR(100) UNIQUE, timestamp INTEGER)");
}

QString filesColumns()
{
    return QStringLiteral(" (fileName TEXT UNIQUE, state INTEGER, destructTime INTEGER DEFAULT 0)");
}

QString convoLastTimestampIndex()
{
    return QStringLiteral("CREATE INDEX Tovra_Convo_lastTimestamp ON Tovra_Convo (lastTimestamp)");
}

QString messageMsgIdIndex()
{
    return QStringLiteral("CREATE INDEX Tovra_Message_msgID_Index ON Tovra_Message (msgID)");
}

QString messageVGroupIdIndex()
{
    return QStringLiteral("CREATE INDEX Tovra_Message_vGroupID_Index ON Tovra_Message (vGroupID)");
}

QString messageConvoIndex()
{
    return QStringLiteral("CREATE INDEX Tovra_Message_convo_Index ON Tovra_Message (convo)");
}

// usec orders messages that share a timestamp: (100, 5) sorts before (100, 9), and both before
// (101, 0).
QString messageTimeIndex()
{
    return QStringLiteral(
        "CREATE INDEX Tovra_Message_time_Index ON Tovra_Message (timestamp, usec)");
}

// Once convo and class are fixed by equality, the entries are already in (timestamp, usec) order,
// so they can be read by time without a sort.
QString messageUnreadIndex()
{
    return QStringLiteral(
        "CREATE INDEX Tovra_Message_unread_Index ON Tovra_Message (convo, class, timestamp, usec)");
}

// The two-argument arg() fills %1 and %2 in one pass, so text inserted for %1 is not searched for
// %2.
QString messageFileNameIndex()
{
    return QStringLiteral("CREATE INDEX Tovra_Message_msgFileName_Index ON %1 (%2)")
        .arg(TovraSchema::Message::table, TovraSchema::Message::msgFileName);
}

QString appUserIndex()
{
    return QStringLiteral("CREATE INDEX Tovra_App_user_Index ON Tovra_App (user)");
}

QString keyPairIdentIndex()
{
    return QStringLiteral("CREATE INDEX Tovra_KeyPair_ident_Index ON Tovra_KeyPair (identifier)");
}

} // namespace TovraSchemaSql
