#include "core/store/TovraDBAdapter.h"

#include "core/runtime/TovraDirectories.h"
#include "core/runtime/TovraRuntimeGlobals.h"
#include "core/store/TovraDBObject.h"
#include "core/store/TovraGlobalLists.h"
#include "core/store/TovraSchema.h"
#include "core/store/TovraSqlCipherDriver.h"
#include "core/store/TovraStoreHost.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// SQLite result codes that mean another connection holds the file.
const QString kSqliteBusy = QStringLiteral("5");
const QString kSqliteLocked = QStringLiteral("6");

QString &fileNameSlot()
{
    static QString name = TovraSchema::databaseFileName;
    return name;
}

// The current key is used by the sign-in flows outside the database mutex.
QMutex &keyMutex()
{
    static QMutex mutex;
    return mutex;
}

QString &currentKeySlot()
{
    static QString key;
    return key;
}

void replaceCurrentKey(const QString &key)
{
    QMutexLocker locker(&keyMutex());
    TovraDBAdapter::wipeString(currentKeySlot());
    currentKeySlot() = key;
}

// SQLCipher's raw key: 32 bytes as 64 hexadecimal digits. Anything else must never reach the
// statement text, where it could change the statement.
bool isRawKeyText(const QString &key)
{
    static const QRegularExpression hex(QStringLiteral("\\A[0-9A-Fa-f]{64}\\z"));
    return hex.match(key).hasMatch();
}

QString deriveKey(const QString &password, const QByteArray &blob)
{
    TovraStoreHost *host = storeHost();
    return host ? host->databaseKeyFromPassword(password, blob) : QString();
}

QByteArray decodeBlob(const QString &password, const QByteArray &blob)
{
    TovraStoreHost *host = storeHost();
    return host ? host->decodeServerText(blob, host->serverHash(password)) : QByteArray();
}

bool readKeyFile(QByteArray *content)
{
    QFile file(TovraDBAdapter::keyFilePath());
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return false;
    *content = file.readAll();
    return true;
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
        qDebug() << "DATABASE: You can NOT change the name on the database if it's open!";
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

QString TovraDBAdapter::createDatabaseKey(const QByteArray &keyBlob, const QString &password, bool *ok)
{
    if (ok)
        *ok = false;
    if (keyBlob.isEmpty())
        return {};
    // Derived before writing: a blob that yields no key must not replace a working key file.
    QString key = deriveKey(password, keyBlob);
    if (key.isEmpty())
        return {};

    // Written whole or not at all: a crash or a full disk keeps the previous file.
    QSaveFile file(keyFilePath());
    if (!file.open(QIODevice::WriteOnly) || file.write(keyBlob) != keyBlob.size() || !file.flush()
        || !file.commit()) {
        qDebug() << "DATABASE: Could not write the key file" << file.errorString();
        file.cancelWriting();
        wipeString(key);
        return {};
    }
    replaceCurrentKey(key);
    if (ok)
        *ok = true;
    return key;
}

QString TovraDBAdapter::loadDatabaseKey(const QString &password, const QString &unused, int mode)
{
    Q_UNUSED(unused)
    QByteArray blob;
    if (!readKeyFile(&blob) || blob.isEmpty()) {
        replaceCurrentKey(QString());
        return {};
    }
    if (mode == 1)
        blob = decodeBlob(password, blob);
    const QString key = blob.isEmpty() ? QString() : deriveKey(password, blob);
    blob.fill('\0');
    replaceCurrentKey(key);
    return currentDatabaseKey();
}

QString TovraDBAdapter::currentDatabaseKey()
{
    QMutexLocker locker(&keyMutex());
    return currentKeySlot();
}

QByteArray TovraDBAdapter::readKeyBlob(int mode)
{
    QByteArray blob;
    if (!readKeyFile(&blob))
        return {};
    if (mode == 1 && !blob.isEmpty())
        return decodeBlob(QString(), blob);
    return blob;
}

QByteArray TovraDBAdapter::readRawKeyBlob()
{
    QByteArray blob;
    readKeyFile(&blob);
    return blob;
}

void TovraDBAdapter::forgetDatabaseKey()
{
    replaceCurrentKey(QString());
    QFile::remove(keyFilePath());
}

bool TovraDBAdapter::openDatabase(const QString &key, bool *lockFailed)
{
    QMutexLocker locker(&databaseMutex());
    bool lockFlag = false;
    if (lockFailed)
        *lockFailed = false;
    if (databaseEncrypted && !isRawKeyText(key)) {
        // Refused before the file is touched, so a bad key never leaves an empty file behind.
        qDebug() << "DATABASE: Error setting key for the database";
        return false;
    }

    registerSqlCipherDriver();
    const QString path = runtimeDataFilePath(databaseFileName());
    const bool isNew = !databaseFileExists();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QString::fromLatin1(TovraSqlCipherDriver::kDriverName));
        db.setDatabaseName(path);
        if (!db.open()) {
            qDebug() << "DATABASE: Error opening database" << db.lastError().driverText();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
            return false;
        }
        sharedConnection() = db;
    }

    auto fail = [&]() {
        closeDatabase();
        // A file this call created holds nothing; leaving it would make the next attempt take it
        // for an existing database.
        if (isNew)
            QFile::remove(path);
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
            qDebug() << "DATABASE: Error setting key for the database";
            return fail();
        }
    }

    executeStatement(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"));
    executeStatement(QStringLiteral("PRAGMA synchronous = OFF"));
    executeStatement(QStringLiteral("PRAGMA temp_store = MEMORY"));

    if (isNew)
        createSchema();

    if (databaseEncrypted) {
        bool probeOk = false;
        QString errorCode;
        {
            QSqlQuery probe = runDatabaseQuery(QStringLiteral("SELECT COUNT(*) from ") + TovraSchema::User::table);
            probeOk = probe.isActive();
            errorCode = probe.lastError().nativeErrorCode();
            probe.finish();
        }
        if (!probeOk) {
            // The probe reads the file: when another process holds it, the read fails as busy, which
            // says nothing about the key.
            if (errorCode == kSqliteBusy || errorCode == kSqliteLocked) {
                lockFlag = true;
                qDebug() << "DATABASE: database is locked by another process";
            } else {
                qDebug() << "DATABASE: Password error opening database";
            }
            if (lockFailed)
                *lockFailed = lockFlag;
            return fail();
        }
    }

    if (!databaseExclusive) {
        qDebug() << "DATABASE: Database is NOT set for exclusive lock because you specified -noexclusive at start";
        return true;
    }
    lockFlag = true;
    if (executeStatement(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"))
        && executeStatement(QStringLiteral("begin EXCLUSIVE")) && executeStatement(QStringLiteral("commit")))
        lockFlag = false;
    if (lockFailed)
        *lockFailed = lockFlag;
    if (!lockFlag)
        return true;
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
        qDebug() << "DATABASE: Trying to close DB. CONNECTION NAME is" << connection.connectionName();
    connection.close();
    connection = QSqlDatabase();
    if (QSqlDatabase::contains(name))
        QSqlDatabase::removeDatabase(name);
    replaceCurrentKey(QString());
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
