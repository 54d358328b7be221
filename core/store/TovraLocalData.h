#pragma once

#include <QDateTime>
#include <QDir>
#include <QString>
#include <QStringList>

// Removal of local files and data: overwrite-then-remove, aged-file cleanup of the data folders,
// and the file and database parts of an account reset.
class TovraLocalData
{
public:
    TovraLocalData() = delete;

    static constexpr int kOverwriteChunk = 16384;

    // Overwrites the file's bytes in place with random data (size rounded up to whole 16,384-byte
    // chunks), syncs, then removes it. Returns whether the file was removed. Any thread.
    static bool deleteFile(const QString &path);
    // Removes entries older than maxAgeSeconds; files that resist are recorded in Tovra_Files
    // (state 0) while the database is open.
    static void cleanDirectory(const QDir &directory, const QStringList &nameFilters,
        bool includeDirectories, qint64 maxAgeSeconds);
    // The same with the age measured against `now`: the caller's clock (birth times cannot be
    // set back, so a clock is how an age is given).
    static void cleanDirectory(const QDir &directory, const QStringList &nameFilters,
        bool includeDirectories, qint64 maxAgeSeconds, const QDateTime &now);
    enum class VerifyFiles { Remove, Keep };
    // Account reset: every data-root file but "settings", "bootstrap", "ds.tvr" and the
    // machine-identity secret, then the temp folders. The verify folder's files stay with Keep:
    // a recorded video still being compressed or sent is there.
    static void cleanDataFolder(VerifyFiles verifyFiles = VerifyFiles::Remove);
    // Account reset: closes the session (when one is active) and the database.
    static void wipeLocalDatabase();
};
