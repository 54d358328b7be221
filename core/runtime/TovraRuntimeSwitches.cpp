/*
 * Turns a command line into one switches value and keeps the copy the process reads. The parser
 * touches no shared state: its result takes effect once it is passed to setRuntimeSwitches(), and
 * runtimeSwitches() hands out a reference to that stored copy. A switch with a missing or bad
 * value leaves its fields as they were and adds a line to diagnostics. For a non-GUI host, a
 * dashed argument that no branch matches is skipped without a report.
 */
#include "core/runtime/TovraRuntimeSwitches.h"

namespace {
TovraRuntimeSwitches s_switches;

// True when a next argument exists and does not begin with a dash. In "-cdump -vdump" the second
// word is therefore not taken as the group id but parsed as its own switch on the next pass.
bool takesValue(const QStringList &arguments, int index)
{
    return index + 1 < arguments.size() && !arguments.at(index + 1).startsWith(QLatin1Char('-'));
}
} // namespace

TovraRuntimeSwitches parseRuntimeSwitches(const QStringList &arguments, bool forGuiHost)
{
    TovraRuntimeSwitches result;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        if (!arg.startsWith(QLatin1Char('-')))
            continue;
        if (forGuiHost) {
            result.diagnostics << QStringLiteral("Unrecognized option: ") + arg;
            continue;
        }
        if (arg == QLatin1String("-?") || arg == QLatin1String("-help")
            || arg == QLatin1String("--help")) {
            result.helpRequested = true;
            return result; // the process ends here; later switches do not matter
        } else if (arg == QLatin1String("-crypt")) {
            // When both encryption switches are given, the last one wins.
            result.encrypt = true;
        } else if (arg == QLatin1String("-nocrypt")) {
            result.encrypt = false;
        } else if (arg.startsWith(QLatin1String("-user="))) {
            // An empty id keeps an earlier one: "-user=a -user=" still ends with "a".
            const QString id = arg.mid(6);
            if (id.isEmpty())
                result.diagnostics
                    << QStringLiteral("Invalid syntax for -user=, missing <id>, ignoring.");
            else
                result.userId = id;
        } else if (arg == QLatin1String("-noexclusive")) {
            result.exclusive = false;
        } else if (arg == QLatin1String("-dbdump")) {
            result.dbDump = true;
        } else if (arg == QLatin1String("-vdump")) {
            result.vDump = true;
        } else if (arg == QLatin1String("-cdump")) {
            if (takesValue(arguments, i)) {
                result.cDump = true;
                // The increment consumes the value, so the loop does not look at it again.
                result.cDumpGroupId = arguments.at(++i);
            } else {
                result.diagnostics << QStringLiteral("Invalid syntax for ") + arg
                        + QStringLiteral(", missing <vgroupId>, ignoring.");
            }
        } else if (arg == QLatin1String("-usercaptest")) {
            bool ok = false;
            // Without a value ok stays false, so the fallback 0 is reported, not accepted, while
            // an explicit "-usercaptest 0" turns the test on with count 0. Text that is no int is
            // reported too; the loop then skips it because it has no dash.
            const int count = takesValue(arguments, i) ? arguments.at(i + 1).toInt(&ok, 10) : 0;
            if (ok && count >= 0) {
                result.userCapTest = true;
                result.userCapTestCount = count;
                ++i;
            } else {
                result.diagnostics << QStringLiteral("Invalid syntax for ") + arg
                        + QStringLiteral(", missing <num users>, ignoring.");
            }
        } else if (arg == QLatin1String("-debugsyncingconvos")) {
            result.debugSyncingConvos = true;
        } else if (arg == QLatin1String("-debugcontactbackup")) {
            result.debugContactBackup = true;
        } else if (arg == QLatin1String("-openglfix")) {
            result.openGlFix = true;
        }
    }
    return result;
}

const TovraRuntimeSwitches &runtimeSwitches()
{
    return s_switches;
}

void setRuntimeSwitches(const TovraRuntimeSwitches &switches)
{
    s_switches = switches;
}

QString runtimeUsageText()
{
    return QStringLiteral(
        "Usage: [options]\n"
        "  -?, -help, --help       show this text and exit\n"
        "  -crypt                  open the database encrypted (default)\n"
        "  -nocrypt                open the database without a key\n"
        "  -user=<id>              use a separate account identity and database for <id>\n"
        "  -noexclusive            do not lock the database for exclusive use\n"
        "  -dbdump                 dump the database after loading\n"
        "  -vdump                  dump composed messages\n"
        "  -cdump <vgroupId>       dump one conversation after loading\n"
        "  -usercaptest <num>      generate <num> additional test users\n"
        "  -debugsyncingconvos     trace conversation syncing\n"
        "  -debugcontactbackup     trace the contact backup\n"
        "  -openglfix              set QML_USE_GLYPHCACHE_WORKAROUND=1\n");
}
