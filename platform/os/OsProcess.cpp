/*
 * Asks the kernel which program a process runs and which user owns this process or a socket's
 * peer; the functions share no state, and outside Linux the pid and socket lookups report failure.
 */
#include "platform/os/OsProcess.h"

#include <QFileInfo>

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace os {

QString processImageName(qint64 pid)
{
    QString unknown = QStringLiteral("<unknown>");
    if (pid <= 0)
        return unknown;
#ifdef Q_OS_LINUX
    const QByteArray link = "/proc/" + QByteArray::number(pid) + "/exe";
    char target[4096];
    // readlink writes no terminator and cuts a long target silently, so n alone gives the length,
    // at most 4095 bytes here.
    const ssize_t n = ::readlink(link.constData(), target, sizeof(target) - 1);
    if (n <= 0)
        return unknown;
    QString path = QFile::decodeName(QByteArray(target, int(n)));
    // A program replaced on disk while it runs keeps running under its old name.
    const QString deleted = QStringLiteral(" (deleted)");
    if (path.endsWith(deleted))
        path.chop(deleted.size());
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? unknown : name;
#else
    return unknown;
#endif
}

QString programImageSuffix()
{
#ifdef Q_OS_WIN
    return QStringLiteral(".exe");
#else
    return QString();
#endif
}

uint currentUserId()
{
    return uint(::geteuid());
}

bool peerUserId(qintptr socketDescriptor, uint *uid)
{
#ifdef Q_OS_LINUX
    if (socketDescriptor < 0 || !uid)
        return false;
    struct ucred cred = {};
    socklen_t len = sizeof(cred);
    // For a connected Unix socket the kernel reports the credentials recorded at connection time,
    // so a later user change in the peer does not show.
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0
        || len != sizeof(cred))
        return false;
    *uid = uint(cred.uid);
    return true;
#else
    Q_UNUSED(socketDescriptor)
    Q_UNUSED(uid)
    return false;
#endif
}

} // namespace os
