/*
 * Keeps the table layout as compact text specs and turns them into forms that tests can compare or
 * execute. A lookup by table name picks one table's specs out of the full list, and a parser
 * splits each spec into name, type, default and flags. The fixture builder chains both to produce
 * SQL for a table that lacks some columns or has additional ones. Nothing is cached or shared:
 * each call builds its result afresh from the one literal list, so a layout change is made there
 * alone.
 */
#pragma once

// The table layout of a new database, written out independently of the product's statements:
// "name TYPE" plus "*" for the primary key, "!" for NOT NULL and "=<default>" for a declared
// default.

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

namespace StoreTest {

// One spec in parsed form. Name and type keep the spelling of the spec, so "msgID text" yields the
// lower-case type "text".
struct ExpectedColumn
{
    QString name;
    QString type;
    QString defaultValue; // as PRAGMA table_info reports it; empty for none
    // Set only by an explicit "!". A primary key does not imply it, just as SQLite's table_info
    // reports notnull as 0 for a plain INTEGER PRIMARY KEY.
    bool notNull = false;
    bool primaryKey = false;
};

using ExpectedTable = QPair<QString, QStringList>;

// Specs are split at single spaces, so a type or default must contain none: "VARCHAR(150)" works,
// "VARCHAR (150)" would not. Tables without a "*" column, such as Tovra_ConvoUser, have no
// declared primary key.
inline QVector<ExpectedTable> expectedSchema()
{
    return {
        { QStringLiteral("Tovra_Account"),
            { "_id INTEGER *", "userName BLOB", "appID BLOB", "nextLoginTime BIGINT",
                "failedLoginCount INTEGER", "afEnable INTEGER", "afSpeed INTEGER",
                "needsBackup INTEGER", "isNewUser INTEGER", "connectPopup INTEGER",
                "wasSynced INTEGER", "devTest BLOB", "wsSeed BLOB", "defaultTTL BLOB",
                "sessionTimeout BLOB", "vibrateEnabled INTEGER", "highE INTEGER",
                "lastAPID INTEGER", "gcmID TEXT", "lastScanTime INTEGER", "lastMsgId INTEGER =0",
                "isFriendFinderEnabled INTEGER =1", "sortMode INTEGER",
                "migrationDoneV3 INTEGER =1", "lastLogoutTime TEXT", "ePrivateKey BLOB",
                "ePrivateKeyMig INTEGER =1", "userSigningKey BLOB", "bVersion INTEGER =0",
                "bootTime BIGINT =0", "lastEnterpriseDirectoryUpdate BIGINT =0", "networkId TEXT",
                "networkName TEXT", "networkAdminEmail TEXT", "networkImage BLOB",
                "networkVersion INTEGER =0", "verifyInfo BLOB", "envJson BLOB", "refreshKey BLOB",
                "rootKeys BLOB" } },
        { QStringLiteral("Tovra_App"),
            { "_id INTEGER *", "appIDHAsh TEXT", "appIDSec BLOB", "pubKey BLOB", "user TEXT",
                "pubKey2 BLOB", "verified INTEGER", "ecSigningKeySig BLOB", "needsSync INTEGER" } },
        { QStringLiteral("Tovra_Convo"),
            { "_id INTEGER *", "vGroupID TEXT", "unreadMessages INTEGER", "lastUser INTEGER",
                "lastTimestamp INTEGER", "account INTEGER", "needsInfo INTEGER",
                "vGroupTagSec BLOB", "isSticky INTEGER", "isHidden INTEGER",
                "isConvoStarred INTEGER", "destructTime INTEGER",
                "shouldDisplayInConvoList INTEGER", "convoType INTEGER", "masterOfRoom INTEGER",
                "roomPurpose VARCHAR(150)", "createdBy INTEGER", "createdDate VARCHAR(35)",
                "guiVerificationState INTEGER", "keyVerLastMsgType INTEGER", "bor INTEGER =-1",
                "lastSortingTimestamp INTEGER =0", "lastInboxTimestamp INTEGER =0",
                "lastReadTimestamp INTEGER =0", "lastViewTimestamp INTEGER =0",
                "lastRecoverTimestamp INTEGER =0" } },
        { QStringLiteral("Tovra_ConvoUser"),
            { "user INTEGER", "convo INTEGER", "userSigningKey BLOB" } },
        { QStringLiteral("Tovra_RoomMaster"), { "master INTEGER", "room INTEGER" } },
        { QStringLiteral("Tovra_Message"),
            { "_id INTEGER *", "state INTEGER =0", "msgID text", "vGroupID TEXT", "class INTEGER",
                "readTimestamp INTEGER =0", "timestamp INTEGER", "usec INTEGER =0", "type TEXT",
                "convo INTEGER", "destructTime INTEGER", "appSender INTEGER", "userSender INTEGER",
                "senderAppID TEXT", "senderUserID TEXT", "bodyKey BLOB", "bodyText STRING",
                "bodyData BLOB", "tMsgID STRING", "ttl INTEGER", "needsSync INTEGER =0",
                "isRead INTEGER =0", "bor INTEGER =-1", "isMsgStarred INTEGER =0",
                "msgFileName TEXT =NULL" } },
        { QStringLiteral("Tovra_Thumbnail"),
            { "_id INTEGER *", "msgRef INTEGER !", "thumbId INTEGER !", "imgBlob BLOB !" } },
        { QStringLiteral("Tovra_User"),
            { "_id INTEGER *", "userIDHash TEXT", "userIDSec BLOB", "userAliasHash TEXT",
                "userAlias BLOB", "userNameSec BLOB", "uspsSec BLOB", "userImageSec BLOB",
                "isHidden INTEGER", "account INTEGER", "isNew INTEGER", "isStarred INTEGER =0",
                "isBlocked INTEGER =0", "timeFound INTEGER =0", "timeLastActive INTEGER =0",
                "sendToVerifiedAppsOnly INTEGER", "advancedIdentityVerification INTEGER",
                "Verified INTEGER", "useSecureMedia INTEGER", "userSigningKey BLOB",
                "profileTimeStamp INTEGER", "networkFlag INTEGER", "firstName VARCHAR(36)",
                "middleName VARCHAR(36)", "lastName VARCHAR(36)", "userCustomName TEXT" } },
        { QStringLiteral("Tovra_KeyPair"),
            { "dnd INTEGER", "expireTime INTEGER", "identifier INTEGER", "privateKey BLOB",
                "publicKey BLOB", "timestamp INTEGER", "threshold INTEGER" } },
        { QStringLiteral("Tovra_Error"),
            { "_id INTEGER *", "msgRef INTEGER", "userRef TEXT", "code INTEGER",
                "stringSec BLOB" } },
        { QStringLiteral("Tovra_SyncMsgEvents"),
            { "convoID INTEGER", "msgID TEXT", "msgKey BLOB", "senderUserIDHash TEXT",
                "senderAppIDHash TEXT", "msgType TEXT", "ctlMsgType TEXT", "timestamp INTEGER" } },
        { QStringLiteral("Tovra_Tombstone"), { "vgroupId VARCHAR(100)", "timestamp INTEGER" } },
        { QStringLiteral("Tovra_Files"),
            { "fileName TEXT", "state INTEGER", "destructTime INTEGER =0" } },
    };
}

// Splits by position: name first, type second, then markers in whatever order. "bor INTEGER =-1"
// gives name "bor", type "INTEGER" and default "-1", with both flags left false.
inline ExpectedColumn parseColumn(const QString &spec)
{
    const QStringList parts = spec.split(QLatin1Char(' '));
    ExpectedColumn column;
    // value() returns an empty string when the index is past the end, so a spec without a type
    // gives an empty type instead of an out-of-range access.
    column.name = parts.value(0);
    column.type = parts.value(1);
    // A marker that matches none of the three forms is skipped silently, so a typing mistake in a
    // spec shows up only as a missing property.
    for (int i = 2; i < parts.size(); ++i) {
        const QString &p = parts.at(i);
        if (p == QLatin1String("*"))
            column.primaryKey = true;
        else if (p == QLatin1String("!"))
            column.notNull = true;
        else if (p.startsWith(QLatin1Char('=')))
            column.defaultValue = p.mid(1);
    }
    return column;
}

// Exact, case-sensitive search by table name, although SQLite itself ignores case in table names.
// An unknown name gives an empty list, not an error.
inline QStringList expectedColumns(const QString &table)
{
    const QVector<ExpectedTable> all = expectedSchema();
    for (const ExpectedTable &t : all) {
        if (t.first == table)
            return t.second;
    }
    return {};
}

// "CREATE TABLE" text for a fixture: the table as above without the named columns, plus extra ones.
inline QString fixtureCreate(
    const QString &table, const QStringList &omit, const QStringList &extra = {})
{
    QStringList defs;
    const QStringList columns = expectedColumns(table);
    for (const QString &spec : columns) {
        const ExpectedColumn c = parseColumn(spec);
        // Compares whole names case-sensitively, so the spelling in the list counts: "appIDHAsh"
        // must be passed exactly so. A name that matches no column has no effect.
        if (omit.contains(c.name))
            continue;
        // For "_id INTEGER *" this becomes "_id INTEGER PRIMARY KEY", which SQLite treats as an
        // alias of the rowid and fills in by itself on insert.
        QString def = c.name + QLatin1Char(' ') + c.type;
        if (c.primaryKey)
            def += QStringLiteral(" PRIMARY KEY");
        if (c.notNull)
            def += QStringLiteral(" NOT NULL");
        // The default is pasted as raw SQL, so "=NULL" becomes DEFAULT NULL, while a text default
        // would need its own quotes in the spec. An empty value means that no clause is written.
        if (!c.defaultValue.isEmpty())
            def += QStringLiteral(" DEFAULT ") + c.defaultValue;
        defs.append(def);
    }
    // Extra entries are complete column definitions in SQL, not specs: the "*", "!" and "="
    // markers are not translated here. They come after the regular columns.
    defs += extra;
    // Tovra_Thumbnail without imgBlob gives "CREATE TABLE Tovra_Thumbnail (_id INTEGER PRIMARY
    // KEY, msgRef INTEGER NOT NULL, thumbId INTEGER NOT NULL)". With no columns left and no extras
    // the parentheses are empty, which SQLite rejects.
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(table, defs.join(QStringLiteral(", ")));
}

} // namespace StoreTest
