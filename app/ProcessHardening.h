#pragma once

#include <QString>

// Start-up steps that protect the keys the process will hold.

// No core file, and no ptrace attach or /proc memory read by other processes of the same user: a
// core file of a process holding the open database would carry its key. False when a step failed.
bool disableCoreDumps();

// The private folder for the instance lock and socket: XDG_RUNTIME_DIR when it is a folder the user
// owns with mode 0700, else "run" in fallbackParent (the per-user data location), created or
// tightened to 0700. Never a shared folder such as /tmp, where another user could take the names
// first. Empty, with *why set, when neither can be had.
QString privateInstanceFolder(const QString &fallbackParent, QString *why);

// The per-user data location the runtime will use once the application names are set.
QString programDataLocation();
