#include "platform/os/OsUserDirs.h"

#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace os {

QString privateRuntimeDir()
{
    // Qt checks ownership and mode 0700 and creates /tmp/runtime-<user> when the variable is unset.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        return QString();
    struct stat st = {};
    if (::lstat(QFile::encodeName(dir).constData(), &st) != 0 || !S_ISDIR(st.st_mode)
        || st.st_uid != ::geteuid() || (st.st_mode & 0077) != 0)
        return QString();
    return dir;
}

} // namespace os
