#pragma once

// The model's calls into the core library, in Qt terms. Each family of calls has one adapter .cpp,
// the only files of the model that include the library's header (named beside each group below);
// everything else in the model goes through these functions and never sees a library type.
// Statuses are the library's (platform/tovracore/TovraCoreStatus.h); a null status pointer is
// allowed wherever one is taken. They run on the caller's thread and add no locking of their own.
// Three more families keep their adapter behind their own class: users and their records
// (TovraUserExchange.cpp), the conversation backup (TovraConvoBackup.cpp) and the open
// acknowledgement (TovraStateSyncMan.cpp); conversation ids are generateVGroupID (TovraConvo.h,
// TovraVGroupIdCore.cpp) and the account values the free functions of TovraAccount.h
// (TovraAccountCore.cpp).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace TovraCore {

class TovraUser;

namespace ModelCore {

// ---- The signed-in user (TovraSelfUserCore.cpp) -------------------------------------------------

// The active session's user name (the signed-in user's alias hash); false without a session.
bool sessionUserName(QString *name);
// The signed-in user's own record from the session, imported into the user list (not saved);
// null without a session or a record.
TovraUser *importSessionSelfUser();

// ---- Contact backup (TovraContactBackupCore.cpp) ------------------------------------------------

// The encrypted backup blob of these users at the app clock's time; empty on failure, with
// *status TOVRA_STATUS_VALIDATION when the users could not be turned into core records.
QByteArray contactBackupUploadData(const QList<TovraUser *> &users, qint64 time, int *status);
QString contactBackupRequestString(const QByteArray &blob, qint64 time, int userCount, int *status);
QString contactRestoreRequestString(int *status);

// A processed backup reply: its version and users (imported into the user list).
struct ContactBackupReply
{
    bool present = false; // false when the library gave no backup
    int version = 0;
    QList<TovraUser *> users;
};
ContactBackupReply processContactBackupReply(const QByteArray &reply, int *errorCode, int *status);

// ---- Contact lookups (TovraContactLookupCore.cpp) ----------------------------------------------

// One address-book entry of a lookup.
struct ContactLookupEntry
{
    QStringList emails;
    QStringList phones;
    QString name;
    QString id;
};
// Request texts of "/getXUsers.php": a scan over entries tagged with tag, a query over one entry
// tagged with its id. Empty when *status is an error.
QString contactScanString(
    const QList<ContactLookupEntry> &entries, const QString &tag, int *status);
QString contactQueryString(const ContactLookupEntry &entry, int *status);
// The users of a lookup reply tagged text, imported into the user list (fromUserStorageArray with
// markFoundNow); *errorCode the server code (-1 when the reply was not read).
QList<TovraUser *> contactLookupResult(
    const QByteArray &reply, const QString &text, bool markFoundNow, int *errorCode, int *status);

// ---- Room event log (TovraRoomEventLogCore.cpp) -------------------------------------------------

// The hash of the active session's own device id, as messages carry it; empty when the library
// reports an error.
QString sessionAppIdHash();

// The message fields the library derives from a logged control event.
struct EventMessageMeta
{
    QString msgID;
    QString vGroupID;
    qint32 type = 0;
    qint32 timestamp = 0;
    qint32 usec = 0;
    QString senderAppID;
    QString senderUserID;
};
// False when the library made no message from the event.
bool messageMetaFromEvent(const QString &vGroupID, const QString &msgID, qint32 msgType,
    const QByteArray &msgKey, const QString &senderUserIDHash, const QString &senderAppIDHash,
    qint64 timestamp, EventMessageMeta *meta);

// ---- Decode and unlock (TovraDecodeContext.cpp) -------------------------------------------------

// What an unlocked decode context holds; copied out, so it outlives the context.
struct UnlockedMessage
{
    bool unlocked = false; // false when the key does not unlock
    QByteArray messageKey;
    bool hasBody = false;
    qint32 type = 0;
    qint64 ttl = 0;
    qint64 bor = 0;
    QString vGroupID;
    QByteArray body;
};
UnlockedMessage unlockMessage(const QString &msgID, const QByteArray &privateKey);

// The sender's copy the library makes of an unlocked synced message.
struct ConvertedOutbox
{
    qint32 timestamp = 0;
    qint32 type = 0;
    QByteArray messageKey;
    QString msgID;
    qint32 ttl = 0;
    qint32 bor = 0;
    QString senderUserID;
    QString senderAppID;
};
// False (and *status the library's) when no copy was made.
bool convertToOutbox(
    const QString &msgID, qint64 timestamp, qint32 type, int *status, ConvertedOutbox *converted);
// The library's check of a downloaded message for a server error.
int downloadErrorCheck(const QByteArray &downloaded);

} // namespace ModelCore

} // namespace TovraCore
