#pragma once

#include "core/store/TovraDatabaseStatus.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class QRecursiveMutex;
class QSqlDatabase;
class QSqlQuery;
class QSqlRecord;
class TovraDBObject;
class tovraDBEvent;

// Positions of the columns of a Tovra_Message row in a query result; -1 when the result lacks one.
// Note the order: bor comes before needsSync and isRead.
struct MessageColumnIndexes
{
    qint32 _id = -1;
    qint32 state = -1;
    qint32 msgID = -1;
    qint32 vGroupID = -1;
    qint32 msgClass = -1;
    qint32 readTimestamp = -1;
    qint32 timestamp = -1;
    qint32 usec = -1;
    qint32 type = -1;
    qint32 convo = -1;
    qint32 destructTime = -1;
    qint32 appSender = -1;
    qint32 userSender = -1;
    qint32 senderAppID = -1;
    qint32 senderUserID = -1;
    qint32 bodyKey = -1;
    qint32 bodyText = -1;
    qint32 bodyData = -1;
    qint32 tMsgID = -1;
    qint32 ttl = -1;
    qint32 bor = -1;
    qint32 needsSync = -1;
    qint32 isRead = -1;
    qint32 isMsgStarred = -1;
    qint32 msgFileName = -1;
};

// Static operations over the one process-wide connection to the encrypted database. Every use of
// the connection, from any thread, holds databaseMutex() (recursive) for its whole duration.
class TovraDBAdapter
{
public:
    TovraDBAdapter() = delete;

    static QRecursiveMutex &databaseMutex();
    static QSqlDatabase database();
    static bool isOpen();

    // File and key file.
    static QString databaseFileName();
    static bool setDatabaseName(const QString &name); // refused while open
    static bool databaseFileExists();
    static QString keyFilePath();
    // The files SQLite keeps beside the database while it is open.
    static QStringList databaseCompanionPaths();

    // Writes the key blob to the key file atomically, then derives and stores the database key.
    // Returns the key; empty (and *ok false) when the file could not be written or no key came
    // back.
    static QString createDatabaseKey(
        const QByteArray &keyBlob, const QString &password, bool *ok = nullptr);
    // Derives the key from the stored blob (mode 1: blob decoded with the password's server hash
    // first). A missing or empty key file gives an empty key; *status says why a key is empty.
    static QString loadDatabaseKey(const QString &password, const QString &unused, int mode,
        TovraDatabaseStatus *status = nullptr);
    static QString currentDatabaseKey();
    static QByteArray readKeyBlob(int mode);
    static QByteArray readRawKeyBlob();
    static void forgetDatabaseKey();

    // Opens, keys and exclusively locks the database; called by initializeDB under the mutex.
    // *lockFailed: the key was right (or could not be tested) but another process holds the file.
    static bool openDatabase(
        const QString &key, bool *lockFailed, TovraDatabaseStatus *status = nullptr);
    static void closeDatabase();
    static void dropDatabase();
    // Callers hold the database mutex.
    static QSqlQuery runDatabaseQuery(const QString &sql);
    static bool executeStatement(const QString &sql);
    static void wipeString(QString &text);

    // Schema of a new database.
    static void createSchema();
    static MessageColumnIndexes messageColumnIndexes(const QSqlRecord &record);

    // Opens, compacts, indexes and migrates the database. listener is never null.
    static bool initializeDB(int unused, const QString &key, bool *lockFailed,
        tovraDBEvent *listener, TovraDatabaseStatus *status = nullptr);

    // Shared queries.
    static int deleteInboxMessageStubs();
    static int unreadCount(int convoId, qint64 readPosition);
    // Empties the global user list; its users are reaped (deleted at least 60 s later). Any thread.
    static void clearUserCache();
    // The cached user (from the global user list) whose alias hash matches the name's secure alias.
    static TovraDBObject *findUserByAliasHash(const QString &userName);
    // The name's secure alias as users are stored under it; empty when it cannot be made.
    static QString userAliasHash(const QString &userName);
    // The cached user stored under that alias hash.
    static TovraDBObject *findUserByAlias(const QString &aliasHash);
    static bool messageExists(const QString &msgId, bool downloadedOnly);
    static void prepareInboxStubQuery();
    static QString inboxStubQuery();
    static QStringList storedFileGuids();
    static void exportFileNamesFromStoredMsgData();

    // Pending-file register (Tovra_Files).
    static bool setFileState(const QString &path, int state);
    static QStringList fileNamesWithState(int state);
    static bool deleteFileRecord(const QString &path);
};
