/*
 * Spells out once, as shared strings, the names from which SQL text is put together, with one
 * nested namespace per table. Each table name is "Tovra_" followed by its namespace's name, and
 * the other constants beside it are columns. Being inline const, each string is a single object
 * for the whole program, however many sources include the header. The strings have to match the
 * tables in database files already on disk: changing one breaks queries against those files unless
 * the table is altered too, while a C++ name can change freely together with its uses.
 */
#pragma once

#include <QString>

// Process-wide names of the database file, its tables and their columns. SQL is built from these
// and query results are read by them. Column names are matched by SQLite without regard to case, so
// App::appIDHash reads the column declared "appIDHAsh" and User::UserIDSec reads "userIDSec".
namespace TovraSchema {

// A bare file name without a folder: whoever opens the database has to put a path in front, as on
// its own it would resolve against the process's working directory.
inline const QString databaseFileName = QStringLiteral("tovra_db.sqlite");

namespace Account {
// Every nested namespace has a constant called table, so keep the qualifier, as in Account::table.
// With using-directives for two of them in one scope, a bare table is ambiguous and does not
// compile.
inline const QString table = QStringLiteral("Tovra_Account");
// Spelled the same in Account, App, Convo, Message, Thumbnail, User and Error, so a statement
// joining two of these has to write the table as well, such as Tovra_App._id; SQLite rejects a
// bare _id there as ambiguous. The leading underscore is legal in C++ because a lower-case letter
// follows it and the name is not in the global namespace.
inline const QString _id = QStringLiteral("_id");
inline const QString userName = QStringLiteral("userName");
inline const QString appID = QStringLiteral("appID");
inline const QString afEnable = QStringLiteral("afEnable");
inline const QString afSpeed = QStringLiteral("afSpeed");
inline const QString needsBackup = QStringLiteral("needsBackup");
inline const QString isNewUser = QStringLiteral("isNewUser");
inline const QString connectPopup = QStringLiteral("connectPopup");
inline const QString wasSynced = QStringLiteral("wasSynced");
inline const QString devTest = QStringLiteral("devTest");
inline const QString wsSeed = QStringLiteral("wsSeed");
inline const QString defaultTTL = QStringLiteral("defaultTTL");
inline const QString sessionTimeout = QStringLiteral("sessionTimeout");
inline const QString vibrateEnabled = QStringLiteral("vibrateEnabled");
inline const QString highE = QStringLiteral("highE");
inline const QString lastAPID = QStringLiteral("lastAPID");
inline const QString gcmID = QStringLiteral("gcmID");
inline const QString lastScanTime = QStringLiteral("lastScanTime");
inline const QString lastMsgId = QStringLiteral("lastMsgId");
inline const QString isFriendFinderEnabled = QStringLiteral("isFriendFinderEnabled");
inline const QString sortMode = QStringLiteral("sortMode");
inline const QString migrationDoneV3 = QStringLiteral("migrationDoneV3");
inline const QString lastLogoutTime = QStringLiteral("lastLogoutTime");
// ePrivateKey and ePrivateKeyMig are two columns, not two spellings of one: a statement that
// writes or clears the first leaves the second as it was.
inline const QString ePrivateKey = QStringLiteral("ePrivateKey");
inline const QString ePrivateKeyMig = QStringLiteral("ePrivateKeyMig");
// ConvoUser and User have a column of this name too, each holding its own value.
inline const QString userSigningKey = QStringLiteral("userSigningKey");
inline const QString bVersion = QStringLiteral("bVersion");
inline const QString bootTime = QStringLiteral("bootTime");
inline const QString lastEnterpriseDirectoryUpdate
    = QStringLiteral("lastEnterpriseDirectoryUpdate");
inline const QString networkId = QStringLiteral("networkId");
inline const QString networkName = QStringLiteral("networkName");
inline const QString networkAdminEmail = QStringLiteral("networkAdminEmail");
inline const QString networkImage = QStringLiteral("networkImage");
inline const QString networkVersion = QStringLiteral("networkVersion");
inline const QString verifyInfo = QStringLiteral("verifyInfo");
inline const QString envJson = QStringLiteral("envJson");
inline const QString refreshKey = QStringLiteral("refreshKey");
inline const QString rootKeys = QStringLiteral("rootKeys");
inline const QString lastLoginTime = QStringLiteral("lastLoginTime");
} // namespace Account

namespace App {
inline const QString table = QStringLiteral("Tovra_App");
inline const QString _id = QStringLiteral("_id");
inline const QString appIDHash = QStringLiteral("appIDHash");
inline const QString appIDSec = QStringLiteral("appIDSec");
inline const QString pubKey = QStringLiteral("pubKey");
// The constant user and the namespace User differ only in case, which C++ tells apart: App::user
// is a column of Tovra_App, while User::table names another table.
inline const QString user = QStringLiteral("user");
inline const QString pubKey2 = QStringLiteral("pubKey2");
inline const QString verified = QStringLiteral("verified");
inline const QString ecSigningKeySig = QStringLiteral("ecSigningKeySig");
// pube, pubet and pubid are a letter or two apart and all are QStrings, so a slip between them
// compiles and shows only when the query runs.
inline const QString pube = QStringLiteral("pube");
inline const QString pubet = QStringLiteral("pubet");
inline const QString pubid = QStringLiteral("pubid");
} // namespace App

namespace Convo {
inline const QString table = QStringLiteral("Tovra_Convo");
inline const QString _id = QStringLiteral("_id");
// Message has a vGroupID column as well. A join on it qualifies both sides: Tovra_Convo.vGroupID =
// Tovra_Message.vGroupID.
inline const QString vGroupID = QStringLiteral("vGroupID");
inline const QString unreadMessages = QStringLiteral("unreadMessages");
inline const QString lastUser = QStringLiteral("lastUser");
inline const QString lastTimestamp = QStringLiteral("lastTimestamp");
inline const QString account = QStringLiteral("account");
inline const QString needsInfo = QStringLiteral("needsInfo");
inline const QString vGroupTagSec = QStringLiteral("vGroupTagSec");
inline const QString isSticky = QStringLiteral("isSticky");
inline const QString isHidden = QStringLiteral("isHidden");
inline const QString isConvoStarred = QStringLiteral("isConvoStarred");
// destructTime and bor are named in both Convo and Message. An UPDATE statement names one table,
// so code that wants both changed needs two statements.
inline const QString destructTime = QStringLiteral("destructTime");
inline const QString shouldDisplayInConvoList = QStringLiteral("shouldDisplayInConvoList");
inline const QString convoType = QStringLiteral("convoType");
inline const QString masterOfRoom = QStringLiteral("masterOfRoom");
inline const QString roomPurpose = QStringLiteral("roomPurpose");
inline const QString createdBy = QStringLiteral("createdBy");
inline const QString createdDate = QStringLiteral("createdDate");
inline const QString guiVerificationState = QStringLiteral("guiVerificationState");
inline const QString keyVerLastMsgType = QStringLiteral("keyVerLastMsgType");
inline const QString bor = QStringLiteral("bor");
// Convo names six columns ending in Timestamp, from lastTimestamp to lastRecoverTimestamp. They
// are stored separately: setting one leaves the other five alone, and an ORDER BY follows only the
// column it names.
inline const QString lastSortingTimestamp = QStringLiteral("lastSortingTimestamp");
inline const QString lastInboxTimestamp = QStringLiteral("lastInboxTimestamp");
inline const QString lastReadTimestamp = QStringLiteral("lastReadTimestamp");
inline const QString lastViewTimestamp = QStringLiteral("lastViewTimestamp");
inline const QString lastRecoverTimestamp = QStringLiteral("lastRecoverTimestamp");
inline const QString convoFlags = QStringLiteral("convoFlags");
} // namespace Convo

namespace ConvoUser {
// No _id is named for this table, so a statement built from these names picks its rows by the
// columns below, for instance by user and convo together.
inline const QString table = QStringLiteral("Tovra_ConvoUser");
inline const QString user = QStringLiteral("user");
inline const QString convo = QStringLiteral("convo");
inline const QString userSigningKey = QStringLiteral("userSigningKey");
} // namespace ConvoUser

namespace RoomMaster {
inline const QString table = QStringLiteral("Tovra_RoomMaster");
// master and room are columns of this table alone; Convo::masterOfRoom is a separate value in
// Tovra_Convo.
inline const QString master = QStringLiteral("master");
inline const QString room = QStringLiteral("room");
} // namespace RoomMaster

namespace Message {
inline const QString table = QStringLiteral("Tovra_Message");
inline const QString _id = QStringLiteral("_id");
inline const QString state = QStringLiteral("state");
// msgID and tMsgID are different columns: a lookup by one does not find a row that holds the value
// only in the other.
inline const QString msgID = QStringLiteral("msgID");
inline const QString vGroupID = QStringLiteral("vGroupID");
// "class" is a C++ keyword.
inline const QString msgClass = QStringLiteral("class");
inline const QString readTimestamp = QStringLiteral("readTimestamp");
inline const QString timestamp = QStringLiteral("timestamp");
inline const QString usec = QStringLiteral("usec");
inline const QString type = QStringLiteral("type");
inline const QString convo = QStringLiteral("convo");
inline const QString destructTime = QStringLiteral("destructTime");
// appSender, userSender, senderAppID and senderUserID are four columns built from nearly the same
// words in a different order. Swapping two of them still compiles, so check which one a query
// means.
inline const QString appSender = QStringLiteral("appSender");
inline const QString userSender = QStringLiteral("userSender");
inline const QString senderAppID = QStringLiteral("senderAppID");
inline const QString senderUserID = QStringLiteral("senderUserID");
inline const QString bodyKey = QStringLiteral("bodyKey");
inline const QString bodyText = QStringLiteral("bodyText");
inline const QString bodyData = QStringLiteral("bodyData");
inline const QString tMsgID = QStringLiteral("tMsgID");
inline const QString ttl = QStringLiteral("ttl");
inline const QString needsSync = QStringLiteral("needsSync");
inline const QString isRead = QStringLiteral("isRead");
inline const QString bor = QStringLiteral("bor");
inline const QString isMsgStarred = QStringLiteral("isMsgStarred");
inline const QString msgFileName = QStringLiteral("msgFileName");
} // namespace Message

namespace Thumbnail {
inline const QString table = QStringLiteral("Tovra_Thumbnail");
inline const QString _id = QStringLiteral("_id");
// Error has a msgRef column too; a query that reads both tables has to say which one it wants.
inline const QString msgRef = QStringLiteral("msgRef");
inline const QString thumbId = QStringLiteral("thumbId");
inline const QString imgBlob = QStringLiteral("imgBlob");
} // namespace Thumbnail

namespace User {
inline const QString table = QStringLiteral("Tovra_User");
inline const QString _id = QStringLiteral("_id");
inline const QString userIDHash = QStringLiteral("userIDHash");
inline const QString UserIDSec = QStringLiteral("userIDSec");
inline const QString userAliasHash = QStringLiteral("userAliasHash");
inline const QString userAlias = QStringLiteral("userAlias");
inline const QString userNameSec = QStringLiteral("userNameSec");
inline const QString uspsSec = QStringLiteral("uspsSec");
inline const QString userImageSec = QStringLiteral("userImageSec");
inline const QString isHidden = QStringLiteral("isHidden");
inline const QString account = QStringLiteral("account");
inline const QString isNew = QStringLiteral("isNew");
inline const QString isStarred = QStringLiteral("isStarred");
inline const QString isBlocked = QStringLiteral("isBlocked");
inline const QString timeFound = QStringLiteral("timeFound");
inline const QString timeLastActive = QStringLiteral("timeLastActive");
inline const QString sendToVerifiedAppsOnly = QStringLiteral("sendToVerifiedAppsOnly");
inline const QString advancedIdentityVerification = QStringLiteral("advancedIdentityVerification");
// Capitalised here but not in App::verified. C++ needs the exact case of the constant, whereas
// SQLite takes either spelling for the column.
inline const QString Verified = QStringLiteral("Verified");
inline const QString useSecureMedia = QStringLiteral("useSecureMedia");
inline const QString userSigningKey = QStringLiteral("userSigningKey");
inline const QString profileTimeStamp = QStringLiteral("profileTimeStamp");
inline const QString networkFlag = QStringLiteral("networkFlag");
inline const QString firstName = QStringLiteral("firstName");
inline const QString middleName = QStringLiteral("middleName");
inline const QString lastName = QStringLiteral("lastName");
inline const QString userCustomName = QStringLiteral("userCustomName");
} // namespace User

namespace KeyPair {
inline const QString table = QStringLiteral("Tovra_KeyPair");
inline const QString dnd = QStringLiteral("dnd");
inline const QString expireTime = QStringLiteral("expireTime");
inline const QString identifier = QStringLiteral("identifier");
inline const QString privateKey = QStringLiteral("privateKey");
inline const QString publicKey = QStringLiteral("publicKey");
inline const QString timestamp = QStringLiteral("timestamp");
inline const QString threshold = QStringLiteral("threshold");
} // namespace KeyPair

namespace Error {
inline const QString table = QStringLiteral("Tovra_Error");
inline const QString _id = QStringLiteral("_id");
inline const QString msgRef = QStringLiteral("msgRef");
inline const QString userRef = QStringLiteral("userRef");
inline const QString code = QStringLiteral("code");
inline const QString stringSec = QStringLiteral("stringSec");
} // namespace Error

namespace SyncMsgEvents {
inline const QString table = QStringLiteral("Tovra_SyncMsgEvents");
// This table says convoID where ConvoUser and Message say convo, so a condition written for one of
// them cannot be reused here unchanged.
inline const QString convoID = QStringLiteral("convoID");
inline const QString msgID = QStringLiteral("msgID");
inline const QString msgKey = QStringLiteral("msgKey");
inline const QString senderUserIDHash = QStringLiteral("senderUserIDHash");
inline const QString senderAppIDHash = QStringLiteral("senderAppIDHash");
inline const QString msgType = QStringLiteral("msgType");
inline const QString ctlMsgType = QStringLiteral("ctlMsgType");
inline const QString timestamp = QStringLiteral("timestamp");
} // namespace SyncMsgEvents

namespace Tombstone {
inline const QString table = QStringLiteral("Tovra_Tombstone");
// Spelled vgroupId here and vGroupID in Convo and Message. SQLite treats the two as the same name
// but C++ does not, so Tombstone::vGroupID does not compile.
inline const QString vgroupId = QStringLiteral("vgroupId");
inline const QString timestamp = QStringLiteral("timestamp");
} // namespace Tombstone

namespace Files {
inline const QString table = QStringLiteral("Tovra_Files");
inline const QString fileName = QStringLiteral("fileName");
// 0 stands for a file that TovraLocalData::cleanDirectory could not remove. Message::state shares
// the spelling but belongs to another table, so its values are not to be read the same way.
inline const QString state = QStringLiteral("state");
} // namespace Files

} // namespace TovraSchema
