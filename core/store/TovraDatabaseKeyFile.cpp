#include "core/store/TovraDatabaseKeyFile.h"

#include "core/runtime/TovraSecretText.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraStoreHost.h"
#include "core/store/TovraStoreLog.h"

#include <QDebug>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>

namespace {

// The current key is used by the sign-in flows outside the database mutex.
QMutex &keyMutex()
{
    static QMutex mutex;
    return mutex;
}

TovraSecretText &currentKeySlot()
{
    static TovraSecretText key;
    return key;
}

void replaceCurrentKey(const QString &key)
{
    QMutexLocker locker(&keyMutex());
    currentKeySlot() = key;
}

QString deriveKey(const QString &password, const QByteArray &blob, TovraDatabaseStatus *status)
{
    TovraStoreHost *host = storeHost();
    *status = TovraDatabaseStatus::Failed;
    return host ? host->databaseKeyFromPassword(password, blob, status) : QString();
}

QByteArray decodeBlob(const QString &password, const QByteArray &blob)
{
    TovraStoreHost *host = storeHost();
    return host ? host->decodeServerText(blob, host->serverHash(password)) : QByteArray();
}

TovraDatabaseStatus readKeyFile(QByteArray *content)
{
    QFile file(TovraDBAdapter::keyFilePath());
    if (!file.exists())
        return TovraDatabaseStatus::KeyFileMissing;
    if (!file.open(QIODevice::ReadOnly))
        return TovraDatabaseStatus::KeyFileUnreadable;
    *content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return TovraDatabaseStatus::KeyFileUnreadable;
    return content->isEmpty() ? TovraDatabaseStatus::KeyFileEmpty : TovraDatabaseStatus::Ok;
}

} // namespace

QString TovraDatabaseKeyFile::create(const QByteArray &keyBlob, const QString &password, bool *ok)
{
    if (ok)
        *ok = false;
    if (keyBlob.isEmpty())
        return {};
    // Derived before writing: a blob that yields no key must not replace a working key file.
    TovraDatabaseStatus derived = TovraDatabaseStatus::Failed;
    QString key = deriveKey(password, keyBlob, &derived);
    if (key.isEmpty())
        return {};

    // Written whole or not at all: a crash or a full disk keeps the previous file.
    // Owner-only before the first byte goes in; the rename keeps the mode.
    QSaveFile file(TovraDBAdapter::keyFilePath());
    if (!file.open(QIODevice::WriteOnly)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(keyBlob) != keyBlob.size() || !file.flush() || !file.commit()) {
        qCDebug(lcStore) << "DATABASE: Could not write the key file" << file.errorString();
        file.cancelWriting();
        TovraDBAdapter::wipeString(key);
        return {};
    }
    replaceCurrentKey(key);
    if (ok)
        *ok = true;
    return key;
}

QString TovraDatabaseKeyFile::load(const QString &password, int mode, TovraDatabaseStatus *status)
{
    QByteArray blob;
    const TovraDatabaseStatus fileStatus = readKeyFile(&blob);
    if (fileStatus != TovraDatabaseStatus::Ok) {
        blob.fill('\0');
        replaceCurrentKey(QString());
        if (status)
            *status = fileStatus;
        return {};
    }
    if (mode == 1) {
        QByteArray decoded = decodeBlob(password, blob);
        blob.fill('\0');
        blob = decoded;
        decoded.fill('\0');
    }
    // In the server-hash mode an empty decoded blob means the password's hash did not decode it.
    TovraDatabaseStatus derived = TovraDatabaseStatus::WrongPassword;
    QString key = blob.isEmpty() ? QString() : deriveKey(password, blob, &derived);
    blob.fill('\0');
    replaceCurrentKey(key);
    if (key.isEmpty() && derived == TovraDatabaseStatus::Ok)
        derived = TovraDatabaseStatus::Failed; // a host that answers no key with no reason
    if (status)
        *status = key.isEmpty() ? derived : TovraDatabaseStatus::Ok;
    TovraDBAdapter::wipeString(key);
    return currentKey();
}

QString TovraDatabaseKeyFile::currentKey()
{
    QMutexLocker locker(&keyMutex());
    return currentKeySlot().text();
}

QByteArray TovraDatabaseKeyFile::readBlob(int mode)
{
    QByteArray blob;
    if (readKeyFile(&blob) != TovraDatabaseStatus::Ok)
        return {};
    if (mode == 1 && !blob.isEmpty())
        return decodeBlob(QString(), blob);
    return blob;
}

QByteArray TovraDatabaseKeyFile::readRawBlob()
{
    QByteArray blob;
    readKeyFile(&blob);
    return blob;
}

void TovraDatabaseKeyFile::forget()
{
    replaceCurrentKey(QString());
    QFile::remove(TovraDBAdapter::keyFilePath());
}

void TovraDatabaseKeyFile::clearCurrentKey()
{
    replaceCurrentKey(QString());
}
