/*
 * Checks what parseRuntimeSwitches makes of a command line, for a host without a GUI (false as
 * second argument) and for a GUI host (true). Without a GUI, the table in nonGuiHost_data supplies
 * argument lists, and describe() folds the parsed result into a short text, so that one comparison
 * covers the fields and a second one the diagnostics. A field left at its default adds nothing to
 * that text. With a GUI, the same kind of switch must change nothing and be reported instead.
 */
#include "core/runtime/TovraRuntimeSwitches.h"

#include <QtTest>

class tst_TovraRuntimeSwitches : public QObject
{
    Q_OBJECT
private slots:
    void nonGuiHost_data();
    void nonGuiHost();
    void guiHostTakesNoSwitch();
};

using Args = QStringList;

void tst_TovraRuntimeSwitches::nonGuiHost_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("expected"); // key=value pairs of what differs from the defaults
    QTest::addColumn<QStringList>("diagnostics");

    const QString none;
    QTest::newRow("program name only") << Args { "prog" } << none << Args {};
    // The first argument is skipped even when it is spelled like a switch, so encrypt stays on.
    QTest::newRow("program name is not a switch") << Args { "-nocrypt" } << none << Args {};
    QTest::newRow("plain arguments ignored")
        << Args { "prog", "nocrypt", "dbdump" } << none << Args {};
    QTest::newRow("unknown switch ignored") << Args { "prog", "-bogus" } << none << Args {};
    // nocrypt is missing from the expected text: once help is requested, a later switch must not
    // show up.
    QTest::newRow("-?") << Args { "prog", "-?", "-nocrypt" } << "help" << Args {};
    QTest::newRow("-help") << Args { "prog", "-help" } << "help" << Args {};
    QTest::newRow("--help") << Args { "prog", "--help" } << "help" << Args {};
    QTest::newRow("-nocrypt") << Args { "prog", "-nocrypt" } << "nocrypt" << Args {};
    QTest::newRow("-crypt after -nocrypt")
        << Args { "prog", "-nocrypt", "-crypt" } << none << Args {};
    QTest::newRow("-user=") << Args { "prog", "-user=alice" } << "user=alice" << Args {};
    QTest::newRow("-user= without id") << Args { "prog",
        "-user=" } << none << Args { "Invalid syntax for -user=, missing <id>, ignoring." };
    QTest::newRow("-noexclusive") << Args { "prog", "-noexclusive" } << "noexclusive" << Args {};
    QTest::newRow("-dbdump -vdump")
        << Args { "prog", "-dbdump", "-vdump" } << "dbdump vdump" << Args {};
    // -cdump takes the next argument as its id and parsing goes on behind it: G123 is used up,
    // then -dbdump is read as a switch.
    QTest::newRow("-cdump with id")
        << Args { "prog", "-cdump", "G123", "-dbdump" } << "cdump=G123 dbdump" << Args {};
    QTest::newRow("-cdump last") << Args { "prog",
        "-cdump" } << none << Args { "Invalid syntax for -cdump, missing <vgroupId>, ignoring." };
    // An argument that is itself a switch is not taken as the id, so -vdump still takes effect and
    // cDump stays off.
    QTest::newRow("-cdump followed by a switch")
        << Args { "prog", "-cdump", "-vdump" } << "vdump"
        << Args { "Invalid syntax for -cdump, missing <vgroupId>, ignoring." };
    QTest::newRow("-usercaptest 25")
        << Args { "prog", "-usercaptest", "25" } << "usercaptest=25" << Args {};
    QTest::newRow("-usercaptest last")
        << Args { "prog", "-usercaptest" } << none
        << Args { "Invalid syntax for -usercaptest, missing <num users>, ignoring." };
    QTest::newRow("-usercaptest not a number")
        << Args { "prog", "-usercaptest", "many" } << none
        << Args { "Invalid syntax for -usercaptest, missing <num users>, ignoring." };
    QTest::newRow("debug flags") << Args { "prog", "-debugsyncingconvos", "-debugcontactbackup" }
                                 << "debugsyncingconvos debugcontactbackup" << Args {};
    QTest::newRow("-openglfix") << Args { "prog", "-openglfix" } << "openglfix" << Args {};
}

// The parts come in this fixed order whatever the order of the arguments, so expected texts must
// follow it. encrypt and exclusive are on by default, which is why they are tested for false.
static QString describe(const TovraRuntimeSwitches &s)
{
    QStringList parts;
    if (s.helpRequested)
        parts << "help";
    if (!s.encrypt)
        parts << "nocrypt";
    if (!s.userId.isEmpty())
        parts << "user=" + s.userId;
    if (!s.exclusive)
        parts << "noexclusive";
    if (s.cDump)
        parts << "cdump=" + s.cDumpGroupId;
    if (s.dbDump)
        parts << "dbdump";
    if (s.vDump)
        parts << "vdump";
    if (s.userCapTest)
        parts << "usercaptest=" + QString::number(s.userCapTestCount);
    if (s.debugSyncingConvos)
        parts << "debugsyncingconvos";
    if (s.debugContactBackup)
        parts << "debugcontactbackup";
    if (s.openGlFix)
        parts << "openglfix";
    return parts.join(' ');
}

void tst_TovraRuntimeSwitches::nonGuiHost()
{
    QFETCH(QStringList, args);
    QFETCH(QString, expected);
    QFETCH(QStringList, diagnostics);

    const TovraRuntimeSwitches switches = parseRuntimeSwitches(args, false);
    QCOMPARE(describe(switches), expected);
    QCOMPARE(switches.diagnostics, diagnostics);
}

void tst_TovraRuntimeSwitches::guiHostTakesNoSwitch()
{
    const TovraRuntimeSwitches switches = parseRuntimeSwitches(
        Args { "prog", "-nocrypt", "-user=bob", "-?", "plain", "-openglfix" }, true);
    QCOMPARE(describe(switches), QString());
    // The extra parentheses keep the QCOMPARE macro from splitting the braced list at its commas.
    // prog and plain go unreported.
    QCOMPARE(switches.diagnostics,
        (Args { "Unrecognized option: -nocrypt", "Unrecognized option: -user=bob",
            "Unrecognized option: -?", "Unrecognized option: -openglfix" }));
}

QTEST_GUILESS_MAIN(tst_TovraRuntimeSwitches)
#include "tst_TovraRuntimeSwitches.moc"
