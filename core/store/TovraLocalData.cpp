/*
 * Removes local files and drops the database. cleanDataFolder combines two ways: files in the data
 * root go through deleteFile, which overwrites the content before removing it, while the
 * attachment, preview and, on request, verify folders are swept by age in cleanDirectory, which
 * removes without overwriting. The random bytes come from OpenSSL, with a Qt generator as the
 * substitute. Failures do not stop a sweep; the remaining entries are still tried.
 */
#include "core/store/TovraLocalData.h"

#include "core/runtime/TovraDirectories.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraMachineIdentity.h"
#include "core/store/TovraStoreHost.h"
#include "core/store/TovraStoreLog.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTime>

#include <openssl/rand.h>
#include <vector>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

bool writeChunk(QFile *file, const unsigned char *bytes)
{
    // A short write counts as a failure and ends the overwriting.
    return file->write(reinterpret_cast<const char *>(bytes), TovraLocalData::kOverwriteChunk)
        == TovraLocalData::kOverwriteChunk;
}

// Writes whole chunks only, so the last one may run past the old end: a file one byte longer than
// a chunk gets two chunks. Nothing is written when remaining is 0.
void fallbackOverwrite(QFile *file, qint64 remaining)
{
    QRandomGenerator generator(quint32(QTime::currentTime().msecsSinceStartOfDay()));
    std::vector<unsigned char> chunk(TovraLocalData::kOverwriteChunk);
    while (remaining > 0) {
        // Each step fills two bytes from one generated value, so the chunk size has to be even.
        for (int i = 0; i < TovraLocalData::kOverwriteChunk; i += 2) {
            const quint32 value = generator.generate();
            chunk[size_t(i)] = static_cast<unsigned char>(value & 0xff);
            chunk[size_t(i) + 1] = static_cast<unsigned char>((value >> 8) & 0xff);
        }
        if (!writeChunk(file, chunk.data()))
            return;
        remaining -= TovraLocalData::kOverwriteChunk;
    }
}

void randomOverwrite(QFile *file, qint64 remaining)
{
    std::vector<unsigned char> buffer(TovraLocalData::kOverwriteChunk);
    while (remaining > 0) {
        if (RAND_bytes(buffer.data(), TovraLocalData::kOverwriteChunk) != 1) {
            qCDebug(lcStore) << "the openssl is not seeded enough.  Using fallback; ie. qrand()";
            // Continues at the current file position with what is left, so chunks already written
            // are not repeated.
            fallbackOverwrite(file, remaining);
            return;
        }
        if (!writeChunk(file, buffer.data()))
            return;
        remaining -= TovraLocalData::kOverwriteChunk;
    }
}

QDateTime creationTime(const QFileInfo &info)
{
    const QDateTime birth = info.birthTime();
    // Not every file system records a birth time; the inode change time stands in then.
    return birth.isValid() ? birth : info.metadataChangeTime();
}

} // namespace

bool TovraLocalData::deleteFile(const QString &path)
{
    const QFileInfo info(path);
    const qint64 size = info.exists() ? info.size() : 0;
    {
        // The inner scope ends the file object before the path is removed. Opening read-write
        // creates a missing file, which is then removed again.
        QFile file(path);
        // Read-write keeps the existing bytes in place, so the random data lands on them; a
        // write-only open would truncate first and overwrite nothing.
        if (file.open(QIODevice::ReadWrite)) {
            if (size <= 0)
                qCDebug(lcStore) << "Warning: TovraAppContext::deleteFile(), size=" << size
                                 << ", and thus not overwriting file=" << path;
            if (RAND_status() == 1)
                randomOverwrite(&file, size);
            else
                fallbackOverwrite(&file, size);
            // Flush hands Qt's buffer to the system and fsync pushes it to the device. Both must
            // precede the removal, or the random data might never reach the disk.
            file.flush();
#ifdef Q_OS_UNIX
            ::fsync(file.handle());
#endif
            file.close();
        }
    }
    // Tried even if the file could not be opened or fully overwritten; the result speaks only of
    // the removal.
    return QFile::remove(path);
}

void TovraLocalData::cleanDirectory(const QDir &directory, const QStringList &nameFilters,
    bool includeDirectories, qint64 maxAgeSeconds)
{
    // The time is taken once, so all entries are measured against the same moment.
    cleanDirectory(
        directory, nameFilters, includeDirectories, maxAgeSeconds, QDateTime::currentDateTime());
}

void TovraLocalData::cleanDirectory(const QDir &directory, const QStringList &nameFilters,
    bool includeDirectories, qint64 maxAgeSeconds, const QDateTime &now)
{
    QDir::Filters filters = QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    if (includeDirectories)
        filters |= QDir::Dirs;
    const QFileInfoList entries = directory.entryInfoList(nameFilters, filters, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        // With a limit of 2, an entry 2 seconds old stays and one of 3 seconds goes. A creation
        // time in the future gives a negative age and is kept too.
        if (creationTime(entry).secsTo(now) <= maxAgeSeconds)
            continue;
        // A link to a directory falls through to the plain removal, which deletes the link and
        // leaves its target alone.
        if (entry.isDir() && !entry.isSymLink()) {
            if (includeDirectories)
                QDir(entry.absoluteFilePath()).removeRecursively();
            continue;
        }
        const QString path = entry.absoluteFilePath();
        if (!QFile::remove(path)) {
            qCDebug(lcStore) << "FILE CLEANUP: Failed removing file: " << path;
            // The state is recorded only while the database is open, since a cleanup can also run
            // without one.
            if (TovraDBAdapter::isOpen())
                TovraDBAdapter::setFileState(path, 0);
        }
    }
}

void TovraLocalData::cleanDataFolder(VerifyFiles verifyFiles)
{
    // The names taken out here are kept; any other file the function lists is overwritten and
    // deleted. A new file that must survive a reset has to be excluded before the loop.
    QStringList names = runtimeDataRootFiles();
    names.removeOne(QStringLiteral("settings"));
    names.removeOne(QStringLiteral("bootstrap"));
    names.removeOne(QStringLiteral("ds.tvr"));
    // The device identity is derived from "ds.tvr" and this secret together: both survive a reset.
    names.removeOne(QString::fromLatin1(TovraMachineIdentity::kSecretFileName));
    for (const QString &name : qAsConst(names))
        deleteFile(runtimeDataFilePath(name));

    const QStringList all = { QStringLiteral("*") };
    // Subdirectories are left alone, and files created within the last two seconds survive.
    cleanDirectory(runtimeAttachmentsRootDir(), all, false, 2);
    if (verifyFiles == VerifyFiles::Remove)
        cleanDirectory(runtimeVerifyDir(), all, false, 2);
    cleanDirectory(runtimeAttachmentFilesDir(), all, false, 2);
    cleanDirectory(runtimePreviewDir(), all, false, 2);
}

void TovraLocalData::wipeLocalDatabase()
{
    TovraStoreHost *host = storeHost();
    // The session is closed before its database is dropped; without a host or an active session
    // the drop still happens.
    if (host && host->sessionActive())
        host->closeSession();
    TovraDBAdapter::dropDatabase();
}
