/*
 * Prepares the process before it holds keys: it turns off core dumps and finds a folder that only
 * this user can enter. privateInstanceFolder prefers the session's runtime folder and otherwise
 * makes one under the given parent, and isPrivateFolder judges both candidates by the same test.
 */
#include "app/ProcessHardening.h"

#include "core/runtime/StartupConfig.h"
#include "core/runtime/TovraDirectories.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder only this user can enter: ours, a real folder (no link), no access for group or others.
bool isPrivateFolder(const QString &path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return false;
    // lstat describes a link itself, not its target, so a link to a folder fails the S_ISDIR test.
    struct stat st = {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode)
        && st.st_uid == ::geteuid() && (st.st_mode & 0077) == 0;
}

} // namespace

bool disableCoreDumps()
{
    const struct rlimit none = { 0, 0 };
    // Both steps run before the results are combined, so a failure of the first does not skip the
    // second. With the hard limit at 0 too, an unprivileged process cannot raise it again.
    const bool limited = ::setrlimit(RLIMIT_CORE, &none) == 0;
    const bool undumpable = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    return limited && undumpable;
}

QString privateInstanceFolder(const QString &fallbackParent, QString *why)
{
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (isPrivateFolder(runtimeDir))
        return QDir(runtimeDir).absolutePath();

    const QString folder
        = fallbackParent.isEmpty() ? QString() : fallbackParent + QStringLiteral("/run");
    // The order matters: the parent must exist and be closed to others before "run" is set up
    // inside it. Both are then checked again on disk.
    if (!folder.isEmpty() && QDir().mkpath(fallbackParent) && makeOwnerOnlyFolder(fallbackParent)
        && makeOwnerOnlyFolder(folder) && isPrivateFolder(fallbackParent)
        && isPrivateFolder(folder))
        return QDir(folder).absolutePath();

    if (why) {
        *why = QStringLiteral(
            "No private folder for the instance lock: XDG_RUNTIME_DIR (%1) is not a folder of "
            "this user with mode 0700, and %2 could not be made one.")
                   .arg(runtimeDir.isEmpty() ? QStringLiteral("unset") : runtimeDir,
                       folder.isEmpty() ? QStringLiteral("the data folder") : folder);
    }
    return QString();
}

QString programDataLocation()
{
    // Qt's per-application data location on this system: the generic one, organisation,
    // application.
    const QString generic = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (generic.isEmpty())
        return QString();
    return generic + QLatin1Char('/') + QLatin1String(kOrganizationName) + QLatin1Char('/')
        + QLatin1String(kApplicationName);
}
