/*
 * Produces the per-user identifier and the device name. On Windows the identifier is the text form
 * of the process token's SID; elsewhere it is 64 hex digits read from a file in the data root,
 * which is created when the read yields nothing usable. The override lives only in memory behind
 * its own mutex and is appended on each userSid() call, so it never reaches the file and affects
 * only calls made after setUserOverride().
 */
#include "core/store/TovraMachineIdentity.h"

#include "core/runtime/TovraDirectories.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSysInfo>

#ifdef Q_OS_WIN
#include <sddl.h>
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// A function-local static is built on first use, so a caller running during static initialisation
// already finds the mutex; overrideSlot() relies on the same rule.
QMutex &overrideMutex()
{
    static QMutex mutex;
    return mutex;
}

QString &overrideSlot()
{
    static QString name;
    return name;
}

#ifdef Q_OS_WIN

QString platformUserSid()
{
    QString result;
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return result;
    DWORD size = 0;
    // A SID varies in length: this call has no buffer and only reports the size that the second
    // one needs.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size > 0) {
        QByteArray buffer(int(size), '\0');
        if (GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
            // User.Sid points into buffer, which therefore has to live until the conversion is
            // done.
            const auto *user = reinterpret_cast<const TOKEN_USER *>(buffer.constData());
            LPWSTR text = nullptr;
            if (ConvertSidToStringSidW(user->User.Sid, &text)) {
                result = QString::fromWCharArray(text);
                LocalFree(text);
            }
        }
    }
    CloseHandle(token);
    return result;
}

#else

constexpr int kSecretBytes = 32;

bool isSecretText(const QByteArray &text)
{
    // \z instead of $, because $ would also accept a newline after the last digit.
    static const QRegularExpression hex(QStringLiteral("\\A[0-9a-f]{64}\\z"));
    return hex.match(QString::fromLatin1(text)).hasMatch();
}

QByteArray readSecret(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return {};
    // One byte more than the 64 digits: a longer file yields 65 bytes and fails isSecretText()
    // instead of passing as its first 64.
    char buffer[2 * kSecretBytes + 1];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (got <= 0)
        return {};
    const QByteArray text(buffer, int(got));
    return isSecretText(text) ? text : QByteArray();
}

// Written to a private temporary file first and linked into place, so that a reader never sees a
// partial secret and two processes starting together agree on one.
QByteArray createSecret(const QByteArray &path)
{
    unsigned char raw[kSecretBytes];
    if (RAND_bytes(raw, kSecretBytes) != 1)
        return {};
    const QByteArray text = QByteArray(reinterpret_cast<const char *>(raw), kSecretBytes).toHex();
    // Placed beside the target, since link() and rename() cannot cross file systems.
    QByteArray temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data()); // mode 0600
    if (fd < 0)
        return {};
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    const bool written
        = ::write(fd, text.constData(), size_t(text.size())) == text.size() && ::fsync(fd) == 0;
    ::close(fd);
    QByteArray result;
    if (written) {
        // link() fails with EEXIST when the name is taken, where rename() would overwrite a secret
        // that another process already uses.
        if (::link(temp.constData(), path.constData()) == 0) {
            result = text;
        } else if (errno == EEXIST) {
            result = readSecret(path); // another process was first
            // A damaged file in place is replaced, atomically.
            if (result.isEmpty() && ::rename(temp.constData(), path.constData()) == 0)
                return text;
        }
    }
    ::unlink(temp.constData());
    return result;
}

QString platformUserSid()
{
    static QMutex mutex;
    // Held across both read and create, so threads of this process do not create two secrets.
    QMutexLocker locker(&mutex);
    const QByteArray path = QFile::encodeName(
        runtimeDataFilePath(QString::fromLatin1(TovraMachineIdentity::kSecretFileName)));
    QByteArray secret = readSecret(path);
    if (secret.isEmpty())
        secret = createSecret(path);
    return QString::fromLatin1(secret);
}

#endif

} // namespace

QString TovraMachineIdentity::userSid()
{
    // Fetched before the override lock is taken, so file access does not hold up
    // setUserOverride().
    QString sid = platformUserSid();
    QMutexLocker locker(&overrideMutex());
    if (!overrideSlot().isEmpty())
        sid += QLatin1Char(':') + overrideSlot();
    return sid;
}

void TovraMachineIdentity::setUserOverride(const QString &name)
{
    QMutexLocker locker(&overrideMutex());
    overrideSlot() = name;
}

QString TovraMachineIdentity::defaultDeviceName()
{
    return deviceNameForHost(QSysInfo::machineHostName());
}

QString TovraMachineIdentity::deviceNameForHost(const QString &hostName)
{
    static const QRegularExpression localSuffix(QStringLiteral(".local$"));
    QString host = hostName;
    host.remove(localSuffix);
    return QStringLiteral("Desktop ") + host;
}
