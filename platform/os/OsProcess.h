#pragma once

#include <QString>

namespace os {

// Base file name of the program image a process runs, or "<unknown>" when the process does not
// exist or cannot be inspected.
QString processImageName(qint64 pid);

// File-name suffix of program images on this system ("" here, ".exe" on Windows).
QString programImageSuffix();

// Effective user id of this process.
uint currentUserId();

// User id of the process on the other end of a connected local socket; false when the system
// cannot tell.
bool peerUserId(qintptr socketDescriptor, uint *uid);

} // namespace os
