#pragma once

#include <QString>

class TovraSettingsSources;

// The remembered password ("pcc.tvr" / "pcd.tvr" in the data folder), read through the core
// password cache. This program never writes the two files; it reads and removes what an earlier
// installation may have left. GUI thread.

// Empty when a file is missing; both files are removed when they do not give a password.
QString tovraReadRememberedPassword();
// Makes sure the session's sign-out time is initialised, then removes both files.
void tovraRemoveRememberedPassword();

// What the core settings store reads at start-up: the environment's sign-in policy, the session's
// key cache and the remembered password. One per process.
TovraSettingsSources *tovraControllerSettingsSources();
