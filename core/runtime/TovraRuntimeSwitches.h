#pragma once

#include <QString>
#include <QStringList>

// Command-line switches of a non-GUI host, as read by the runtime at construction.
struct TovraRuntimeSwitches
{
    bool helpRequested = false; // "-?", "-help", "--help": usage, then exit code 0
    bool encrypt = true; // "-crypt" / "-nocrypt"
    QString userId; // "-user=<id>": account SID override and database suffix
    bool exclusive = true; // "-noexclusive" clears it
    bool dbDump = false; // "-dbdump"
    bool vDump = false; // "-vdump"
    bool cDump = false; // "-cdump <vGroupID>"
    QString cDumpGroupId;
    bool userCapTest = false; // "-usercaptest <count>"
    int userCapTestCount = 0;
    bool debugSyncingConvos = false;
    bool debugContactBackup = false;
    bool openGlFix = false; // "-openglfix": QML_USE_GLYPHCACHE_WORKAROUND=1
    QStringList diagnostics; // what the parser reports (usage text is separate)
};

// Reads the switches from the argument list (program name first). A GUI host takes none of them:
// every argument that begins with "-" is only reported. Pure: no side effects.
TovraRuntimeSwitches parseRuntimeSwitches(const QStringList &arguments, bool forGuiHost);

// The process-wide switches the runtime read at construction (defaults before that).
const TovraRuntimeSwitches &runtimeSwitches();
void setRuntimeSwitches(const TovraRuntimeSwitches &switches);

QString runtimeUsageText();
