/*
 * Reads this process's session number from procfs and parses it, giving an empty result on any
 * failure.
 */
#include "platform/os/OsSession.h"

#include <QFile>

namespace os {

std::optional<quint32> parseLogonSessionId(const QByteArray &text)
{
    bool ok = false;
    const qulonglong value = text.trimmed().toULongLong(&ok);
    // The bound also keeps the cast lossless: 4294967294 passes, 4294967295 gives nothing.
    if (!ok || value >= 0xFFFFFFFFull)
        return std::nullopt;
    return static_cast<quint32>(value);
}

std::optional<quint32> currentLogonSessionId()
{
#ifdef Q_OS_LINUX
    QFile file(QStringLiteral("/proc/self/sessionid"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return parseLogonSessionId(file.read(32));
#else
    return std::nullopt;
#endif
}

} // namespace os
