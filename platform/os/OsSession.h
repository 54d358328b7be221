#pragma once

#include <QtGlobal>

#include <optional>

namespace os {

// Number of the login session the current process belongs to. Empty when the system keeps no
// such number for the process (no audit session, or not a Linux host).
std::optional<quint32> currentLogonSessionId();

// Parses the text of /proc/<pid>/sessionid; the kernel writes (uint32)-1 for "no session".
std::optional<quint32> parseLogonSessionId(const QByteArray &text);

} // namespace os
