// The session's key files in the data root, through the core library's cache calls.
#include "core/api/TovraSessionKeyFiles.h"

#include "core/api/TovraSession.h"
#include "core/api/TovraSessionPassword.h"
#include "core/runtime/CFBridge.h"
#include "core/runtime/TovraActiveSession.h"
#include "core/runtime/TovraCFRef.h"
#include "core/runtime/TovraDirectories.h"
#include "core/store/TovraMachineIdentity.h"
#include "platform/tovracore/TovraCore.h"

#include <QFile>
#include <QSaveFile>

namespace {

// Keeps two pairs of files, each made of a key part and a cipher part, from which the database key
// can be had again. A create call lets the core library make a pair from the active session,
// copies it out of the library's record and succeeds only when both files were written. Reading
// needs both files of a pair and the user SID of the machine. The storage pair is tried first and
// the device pair is the fallback.
const char kStorageKeyFile[] = "skc.tvr";
const char kStorageCipherFile[] = "skd.tvr";
const char kDeviceKeyFile[] = "dkc.tvr";
const char kDeviceCipherFile[] = "dkd.tvr";
const char kDeviceSettingsFile[] = "ds.tvr";

QString dataFile(const char *name)
{
    return runtimeDataFilePath(QLatin1String(name));
}

// Empty when missing or unreadable.
QByteArray readDataFile(const char *name)
{
    QFile file(dataFile(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Key material: the file appears whole or not at all, readable by its owner only.
bool writeKeyFile(const char *name, const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return false;
    // QSaveFile writes to a temporary file and puts it in place at commit, so an earlier key file
    // stays intact until the new one is complete.
    QSaveFile file(dataFile(name));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Done before the first byte is written, so the key is not in the file while others could
    // still read it.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        return false;
    }
    // A short write counts as a failure too: 20 of 32 bytes written leads to cancelWriting, and
    // the earlier file stays.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void removeDataFile(const char *name)
{
    QFile::remove(dataFile(name));
}

// The two values of a cache record, copied out before the record is freed.
struct CachePair
{
    QByteArray cipherData;
    QByteArray key;
};

// Takes over the record: the fields are converted with false because freePasswordCache releases
// them with the record. A null record gives an empty pair, which the callers notice by its empty
// key.
CachePair takeCache(TovraPasswordCache *cache)
{
    CachePair pair;
    if (cache) {
        pair.cipherData = cfDataToQByteArray(cache->cipherData, false);
        pair.key = cfDataToQByteArray(cache->key, false);
        freePasswordCache(cache);
    }
    return pair;
}

} // namespace

namespace TovraCore {

QString TovraSessionKeyFiles::createStorageKeyCache(TovraSession &session)
{
    int status = 0;
    const CachePair pair
        = takeCache(activeSessionCreateCachedKeys(activeSessionContext(), &status));
    // Gets the same status variable, so the check below also covers an error that this call
    // reports. The pair is already copied and its record freed by then.
    session.setRegistrationContext(&status);
    if (tovraIsError(status) || pair.key.isEmpty())
        return {};
    const bool keyWritten = writeKeyFile(kStorageKeyFile, pair.key);
    const bool cipherWritten = writeKeyFile(kStorageCipherFile, pair.cipherData);
    // A pair with an empty cipher part ends here as well, because writeKeyFile refuses empty
    // bytes.
    if (!keyWritten || !cipherWritten)
        return {};
    // Reached only with both files written, so a failed write leaves the session's time-out alone.
    session.setSessionTimeout(TovraSession::kCachedModeTimeout);
    // The new pair is opened straight away, as loadStorageKeyCache would do it, so the returned
    // database key comes from the cached data itself.
    TovraCFRef<CFDataRef> keys;
    {
        const auto key = cfOwn(qByteArrayToCFData(pair.key));
        const auto cipher = cfOwn(qByteArrayToCFData(pair.cipherData));
        const auto sid = cfOwn(qStringToCFString(TovraMachineIdentity::userSid()));
        int keyStatus = 0;
        keys.reset(activeSessionGetCachedKeysWithCache(
            nullptr, key.get(), cipher.get(), sid.get(), &keyStatus));
    }
    if (!keys)
        return {};
    int textStatus = 0;
    CFStringRef text = tovraDataBaseCachedKeysToDBKey(keys.get(), &textStatus);
    return cfStringToQString(text, true);
}

bool TovraSessionKeyFiles::createDeviceKeyCache(const QString &databaseKey, const QString &password)
{
    if (password.isEmpty())
        return false;
    int status = 0;
    const CachePair pair = takeCache(activeSessionCreatePasswordCache(
        activeSessionContext(), cfOwn(qStringToCFString(databaseKey)).get(), &status));
    if (tovraIsError(status) || pair.key.isEmpty())
        return false;
    const bool keyWritten = writeKeyFile(kDeviceKeyFile, pair.key);
    const bool cipherWritten = writeKeyFile(kDeviceCipherFile, pair.cipherData);
    return keyWritten && cipherWritten;
}

QByteArray TovraSessionKeyFiles::loadStorageKeyCache()
{
    const QByteArray key = readDataFile(kStorageKeyFile);
    if (key.isEmpty())
        return {};
    const QByteArray cipher = readDataFile(kStorageCipherFile);
    if (cipher.isEmpty())
        return {};
    const auto k = cfOwn(qByteArrayToCFData(key));
    const auto c = cfOwn(qByteArrayToCFData(cipher));
    const auto sid = cfOwn(qStringToCFString(TovraMachineIdentity::userSid()));
    int status = 0;
    CFDataRef keys
        = activeSessionGetCachedKeysWithCache(nullptr, k.get(), c.get(), sid.get(), &status);
    return cfDataToQByteArray(keys, true);
}

// The storage pair opens to key bytes that still have to be turned into the database key's text,
// while the device pair yields the text directly. The fallback is taken only when no storage keys
// could be loaded.
QString TovraSessionKeyFiles::databaseKeyFromCache()
{
    const QByteArray keys = loadStorageKeyCache();
    if (keys.isEmpty())
        return databaseKeyFromDeviceKeyCache();
    int status = 0;
    CFStringRef text
        = tovraDataBaseCachedKeysToDBKey(cfOwn(qByteArrayToCFData(keys)).get(), &status);
    return cfStringToQString(text, true);
}

// Unlike the storage pair, which is opened with a null context, this pair is opened through
// tovraPasswordFromCache with the active session's context.
QString TovraSessionKeyFiles::databaseKeyFromDeviceKeyCache()
{
    const QByteArray key = readDataFile(kDeviceKeyFile);
    const QByteArray cipher = readDataFile(kDeviceCipherFile);
    if (key.isEmpty() || cipher.isEmpty())
        return {};
    int status = 0;
    return tovraPasswordFromCache(TovraMachineIdentity::userSid(), key, cipher, &status);
}

void TovraSessionKeyFiles::removeStorageKeyCache()
{
    // Without an active session there is no mode to leave, and just the files are removed.
    if (TovraSession *session = TovraSession::activeSession())
        session->leaveCachedKeyMode();
    removeDataFile(kStorageKeyFile);
    removeDataFile(kStorageCipherFile);
}

void TovraSessionKeyFiles::removeDeviceKeyCache()
{
    removeDataFile(kDeviceKeyFile);
    removeDataFile(kDeviceCipherFile);
}

QByteArray TovraSessionKeyFiles::deviceSettings()
{
    return readDataFile(kDeviceSettingsFile);
}

} // namespace TovraCore
