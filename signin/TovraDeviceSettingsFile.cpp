/*
 * Loads and stores the device salt as raw bytes; an unreadable file and an empty one both read as
 * an empty array.
 */
#include "signin/TovraDeviceSettingsFile.h"

#include "core/runtime/TovraDirectories.h"

#include <QFile>
#include <QSaveFile>

namespace {
QString path()
{
    return runtimeDataFilePath(QStringLiteral("ds.tvr"));
}
} // namespace

namespace TovraDeviceSettingsFile {

QByteArray read()
{
    QFile file(path());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool write(const QByteArray &salt)
{
    if (salt.isEmpty())
        return false;
    // The bytes go to a temporary file that replaces the old one only in commit(), so a failed
    // step leaves the earlier salt.
    QSaveFile file(path());
    if (!file.open(QIODevice::WriteOnly)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(salt) != salt.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace TovraDeviceSettingsFile
