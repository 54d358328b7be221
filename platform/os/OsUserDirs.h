#pragma once

#include <QString>

namespace os {

// A folder that belongs to the current user alone (mode 0700, owned by the user): the XDG
// runtime folder. Empty when no such folder can be had; callers must then not fall back to a
// shared folder such as /tmp.
QString privateRuntimeDir();

} // namespace os
