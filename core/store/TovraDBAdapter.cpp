#include "core/store/TovraDBAdapter.h"

#include "core/runtime/TovraDirectories.h"
#include "core/runtime/TovraRuntimeGlobals.h"
#include "core/store/TovraDBObject.h"
#include "core/store/TovraDatabaseKeyFile.h"
#include "core/store/TovraGlobalLists.h"
#include "core/store/TovraSchema.h"
#include "core/store/TovraSqlCipherDriver.h"
#include "core/store/TovraStoreHost.h"
#include "core/store/TovraStoreLog.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// SQLite primary result codes (the driver reports extended ones; the low byte is the primary code).
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;
constexpr int kSqliteNotADatabase = 26;

int primaryCode(const QString &nativeCode)
{
    bool ok = false;
    const int code = nativeCode.toInt(&ok);
    return ok ? (code & 0xff) : -1;
}

// The database and the files SQLite makes beside it (which it creates with the database's mode)
// hold message data: owner-only, also when an older version left them readable.
bool prepareOwnerOnlyFile(const QString &path, bool create)
{
    const QByteArray native = QFile::encodeName(path);
    if (create) {
        const int fd = ::open(
            native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    struct stat st = {};
    if (::lstat(native.constData(), &st) != 0)
        return !create && errno == ENOENT;
    if (!S_ISREG(st.st_mode))
        return false;
    return (st.st_mode & 07777) == 0600 || ::chmod(native.constData(), 0600) == 0;
}

QString &fileNameSlot()
{
    static QString name = TovraSchema::databaseFileName;
    return name;
}

// SQLCipher's raw key: 32 bytes as 64 hexadecimal digits. Anything else must never reach the
// statement text, where it could change the statement.
bool isRawKeyText(const QString &key)
{
    static const QRegularExpression hex(QStringLiteral("\\A[0-9A-Fa-f]{64}\\z"));
    return hex.match(key).hasMatch();
}

// Hands the cached records of a list to the delayed reaping: other threads may still hold them.
void releaseListItems(TovraNotifyList *list)
{
    const QStringList keys = list->getKeys();
    for (const QString &key : keys) {
        TovraDBObject *item = list->removeItem(key);
        if (item)
            item->reap();
    }
}

} // namespace

QRecursiveMutex &TovraDBAdapter::databaseMutex()
{
    static QRecursiveMutex mutex;
    return mutex;
}

namespace {
// The one connection, kept here rather than looked up by name: Qt hands a named connection only to
// the thread that opened it, while the services, the database thread and the task worker all use it
// under the database mutex.
QSqlDatabase &sharedConnection()
{
    static QSqlDatabase connection;
    return connection;
}
} // namespace

QSqlDatabase TovraDBAdapter::database()
{
    QMutexLocker locker(&databaseMutex());
    return sharedConnection();
}

bool TovraDBAdapter::isOpen()
{
    QMutexLocker locker(&databaseMutex());
    return database().isOpen();
}

QString TovraDBAdapter::databaseFileName()
{
    QMutexLocker locker(&databaseMutex());
    return fileNameSlot();
}

bool TovraDBAdapter::setDatabaseName(const QString &name)
{
    QMutexLocker locker(&databaseMutex());
    if (database().isOpen()) {
        qCDebug(lcStore) << "DATABASE: You can NOT change the name on the database if it's open!";
        return false;
    }
    fileNameSlot() = name;
    return true;
}

bool TovraDBAdapter::databaseFileExists()
{
    return QFile::exists(runtimeDataFilePath(databaseFileName()));
}

QString TovraDBAdapter::keyFilePath()
{
    return runtimeDataFilePath(databaseFileName() + QStringLiteral(".tvr"));
}

QStringList TovraDBAdapter::databaseCompanionPaths()
{
    const QString path = runtimeDataFilePath(databaseFileName());
    return { path + QStringLiteral("-journal"), path + QStringLiteral("-wal"),
        path + QStringLiteral("-shm") };
}

QString TovraDBAdapter::createDatabaseKey(
    const QByteArray &keyBlob, const QString &password, bool *ok)
{
    return TovraDatabaseKeyFile::create(keyBlob, password, ok);
}

QString TovraDBAdapter::loadDatabaseKey(
    const QString &password, const QString &unused, int mode, TovraDatabaseStatus *status)
{
    Q_UNUSED(unused)
    return TovraDatabaseKeyFile::load(password, mode, status);
}

QString TovraDBAdapter::currentDatabaseKey()
{
    return TovraDatabaseKeyFile::currentKey();
}

QByteArray TovraDBAdapter::readKeyBlob(int mode)
{
    return TovraDatabaseKeyFile::readBlob(mode);
}

QByteArray TovraDBAdapter::readRawKeyBlob()
{
    return TovraDatabaseKeyFile::readRawBlob();
}

void TovraDBAdapter::forgetDatabaseKey()
{
    TovraDatabaseKeyFile::forget();
}

bool TovraDBAdapter::openDatabase(const QString &key, bool *lockFailed, TovraDatabaseStatus *status)
{
    QMutexLocker locker(&databaseMutex());
    bool lockFlag = false;
    if (lockFailed)
        *lockFailed = false;
    auto report = [status](TovraDatabaseStatus value) {
        if (status)
            *status = value;
    };
    report(TovraDatabaseStatus::Failed);
    if (databaseEncrypted && !isRawKeyText(key)) {
        // Refused before the file is touched, so a bad key never leaves an empty file behind.
        qCDebug(lcStore) << "DATABASE: Error setting key for the database";
        return false;
    }

    registerSqlCipherDriver();
    const QString path = runtimeDataFilePath(databaseFileName());
    // An empty file is what an interrupted first start leaves: it still needs its schema.
    const bool isNew = !databaseFileExists() || QFileInfo(path).size() == 0;
    // SQLite would create the file with the default mode, and its journal with the file's mode.
    bool ownerOnly = prepareOwnerOnlyFile(path, true);
    const QStringList companions = databaseCompanionPaths();
    for (const QString &companion : companions)
        ownerOnly = prepareOwnerOnlyFile(companion, false) && ownerOnly;
    if (!ownerOnly) {
        qCDebug(lcStore) << "DATABASE: Could not make the database files owner-only";
        if (isNew)
            QFile::remove(path);
        return false;
    }
    {
        QSqlDatabase db
            = QSqlDatabase::addDatabase(QString::fromLatin1(TovraSqlCipherDriver::kDriverName));
        db.setDatabaseName(path);
        if (!db.open()) {
            qCDebug(lcStore) << "DATABASE: Error opening database" << db.lastError().driverText();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
            if (isNew)
                QFile::remove(path);
            return false;
        }
        sharedConnection() = db;
    }

    auto fail = [&]() {
        closeDatabase();
        // A file this call created holds nothing; leaving it would make the next attempt take it
        // for an existing database.
        if (isNew) {
            QFile::remove(path);
            for (const QString &companion : companions)
                QFile::remove(companion);
        }
        return false;
    };

    if (databaseEncrypted) {
        QString statement = QStringLiteral("PRAGMA key = \"x'") + key + QStringLiteral("'\"");
        bool keyed = false;
        {
            QSqlQuery query(database());
            keyed = query.exec(statement);
            query.finish();
        }
        wipeString(statement);
        if (!keyed) {
            qCDebug(lcStore) << "DATABASE: Error setting key for the database";
            return fail();
        }
    }

    executeStatement(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"));
    executeStatement(QStringLiteral("PRAGMA temp_store = MEMORY"));

    if (isNew)
        createSchema();

    if (databaseEncrypted) {
        bool probeOk = false;
        QString errorCode;
        {
            QSqlQuery probe = runDatabaseQuery(
                QStringLiteral("SELECT COUNT(*) from ") + TovraSchema::User::table);
            probeOk = probe.isActive();
            errorCode = probe.lastError().nativeErrorCode();
            probe.finish();
        }
        if (!probeOk) {
            // The probe reads the file: when another process holds it, the read fails as busy,
            // which says nothing about the key.
            const int code = primaryCode(errorCode);
            if (code == kSqliteBusy || code == kSqliteLocked) {
                lockFlag = true;
                report(TovraDatabaseStatus::Locked);
                qCDebug(lcStore) << "DATABASE: database is locked by another process";
            } else {
                if (code == kSqliteNotADatabase || code == kSqliteCorrupt)
                    report(TovraDatabaseStatus::NotADatabase);
                qCDebug(lcStore) << "DATABASE: Password error opening database";
            }
            if (lockFailed)
                *lockFailed = lockFlag;
            return fail();
        }
    }

    // Synchronous OFF with a rollback journal can leave a corrupt file after a power loss. The
    // write-ahead log with NORMAL cannot corrupt it (the newest commits may be lost) and needs no
    // sync per commit; under the exclusive locking mode it keeps its index in memory, not in a
    // shared file. The locking mode was set before the first access in this mode. Where the log
    // cannot be had, the rollback journal stays, with FULL.
    bool writeAheadLog = false;
    {
        QSqlQuery mode = runDatabaseQuery(QStringLiteral("PRAGMA journal_mode = WAL"));
        writeAheadLog = mode.next()
            && mode.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
        mode.finish();
    }
    if (!writeAheadLog)
        qCDebug(lcStore) << "DATABASE: No write-ahead log, keeping the rollback journal";
    executeStatement(writeAheadLog ? QStringLiteral("PRAGMA synchronous = NORMAL")
                                   : QStringLiteral("PRAGMA synchronous = FULL"));

    if (!databaseExclusive) {
        qCDebug(lcStore) << "DATABASE: Database is NOT set for exclusive lock because you "
                            "specified -noexclusive at start";
        report(TovraDatabaseStatus::Ok);
        return true;
    }
    lockFlag = true;
    if (executeStatement(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"))
        && executeStatement(QStringLiteral("begin EXCLUSIVE"))
        && executeStatement(QStringLiteral("commit")))
        lockFlag = false;
    if (lockFailed)
        *lockFailed = lockFlag;
    if (!lockFlag) {
        report(TovraDatabaseStatus::Ok);
        return true;
    }
    report(TovraDatabaseStatus::Locked);
    return fail();
}

void TovraDBAdapter::closeDatabase()
{
    QMutexLocker locker(&databaseMutex());
    releaseListItems(tovraDeviceList());
    releaseListItems(getConvoList());
    releaseListItems(tovraUserList());
    if (TovraStoreHost *host = storeHost())
        host->databaseClosing();

    const QString name = QLatin1String(QSqlDatabase::defaultConnection);
    QSqlDatabase &connection = sharedConnection();
    if (connection.isOpen())
        qCDebug(lcStore) << "DATABASE: Trying to close DB. CONNECTION NAME is"
                         << connection.connectionName();
    connection.close();
    connection = QSqlDatabase();
    if (QSqlDatabase::contains(name))
        QSqlDatabase::removeDatabase(name);
    TovraDatabaseKeyFile::clearCurrentKey();
}

void TovraDBAdapter::dropDatabase()
{
    QMutexLocker locker(&databaseMutex());
    if (database().isOpen())
        closeDatabase();
}

QSqlQuery TovraDBAdapter::runDatabaseQuery(const QString &sql)
{
    QSqlQuery query(database());
    if (query.prepare(sql))
        query.exec();
    return query;
}

bool TovraDBAdapter::executeStatement(const QString &sql)
{
    QSqlQuery query = runDatabaseQuery(sql);
    const QSqlError error = query.lastError();
    query.finish();
    return error.type() == QSqlError::NoError;
}

void TovraDBAdapter::wipeString(QString &text)
{
    if (text.isEmpty())
        return;
    // data() detaches a shared buffer first; copies held elsewhere are their holders' to wipe.
    QChar *chars = text.data();
    const int length = text.size();
    for (int i = 0; i < length; ++i)
        chars[i] = QChar(0);
}
