/*
 * Checks that profiling marks give zero while profiling is off or when there is nothing to
 * measure, and that the message handler drops all messages but fatal ones. Both depend on
 * process-wide state: cleanup() switches profilingEnabled off again, while the tests that replace
 * the message handler or redirect stderr undo this themselves.
 */
#include "core/runtime/ProfileClock.h"
#include "core/runtime/TovraMessageSink.h"
#include "core/runtime/TovraRuntimeGlobals.h"

#include <QTemporaryFile>
#include <QTest>

#include <cstdio>
#include <unistd.h>

class tst_ProfileClock : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { profilingEnabled = false; }
    void disabledMarksDoNothing_data();
    void disabledMarksDoNothing();
    void enabledSegmentEndWithoutStart();
    void enabledStartModesReturnZero();
    void messageSinkSwallowsEverything();
    void messageSinkLetsFatalMessagesOut();
};

void tst_ProfileClock::disabledMarksDoNothing_data()
{
    QTest::addColumn<int>("mode");
    // The modes travel as plain int, the type in which mark() is given them here;
    // enabledStartModesReturnZero() uses this to pass 7.
    QTest::newRow("application start") << int(ProfileClock::ApplicationStart);
    QTest::newRow("segment start") << int(ProfileClock::SegmentStart);
    QTest::newRow("segment end") << int(ProfileClock::SegmentEnd);
}

void tst_ProfileClock::disabledMarksDoNothing()
{
    QFETCH(int, mode);
    profilingEnabled = false;
    QCOMPARE(ProfileClock::mark(QStringLiteral("CLIENT START"), mode, true), qint64(0));
}

void tst_ProfileClock::enabledSegmentEndWithoutStart()
{
    // The GUI program never enables profiling, so a segment end there has never started.
    profilingEnabled = true;
    // Test slots run in the order of their declaration, so this comes before
    // enabledStartModesReturnZero() marks a segment start. Moved behind it, the test could no
    // longer count on nothing having started.
    QCOMPARE(ProfileClock::mark(QStringLiteral("end"), ProfileClock::SegmentEnd), qint64(0));
}

void tst_ProfileClock::enabledStartModesReturnZero()
{
    profilingEnabled = true;
    QCOMPARE(ProfileClock::mark(QStringLiteral("start"), ProfileClock::ApplicationStart, true),
        qint64(0));
    QCOMPARE(
        ProfileClock::mark(QStringLiteral("seg"), ProfileClock::SegmentStart, true), qint64(0));
    QCOMPARE(ProfileClock::mark(QStringLiteral("bad"), 7), qint64(0));
}

void tst_ProfileClock::messageSinkSwallowsEverything()
{
    installEmptyMessageHandler();
    qWarning("SINK TEST: must go nowhere");
    // Passing null returns the handler installed so far and puts Qt's default one back. This
    // happens before the check, so that a failure is not reported under the silent handler.
    const QtMessageHandler installed = qInstallMessageHandler(nullptr);
    QVERIFY(installed == &tovraDiscardMessage);
}

void tst_ProfileClock::messageSinkLetsFatalMessagesOut()
{
    // What the sink writes for each kind, with stderr caught in a file. Qt aborts after a fatal
    // message has been handed over, so the sink is called as Qt would call it.
    QTemporaryFile caught;
    QVERIFY(caught.open());
    // Empties the buffer first, so that earlier output does not end up in the file and spoil the
    // exact comparison.
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    QVERIFY(saved >= 0);
    QVERIFY(::dup2(caught.handle(), STDERR_FILENO) >= 0);
    const QMessageLogContext context("file.cpp", 12, "function", "category");
    tovraDiscardMessage(QtDebugMsg, context, QStringLiteral("SINK TEST: a debug line"));
    tovraDiscardMessage(QtInfoMsg, context, QStringLiteral("SINK TEST: an info line"));
    tovraDiscardMessage(QtWarningMsg, context, QStringLiteral("SINK TEST: a warning"));
    tovraDiscardMessage(QtCriticalMsg, context, QStringLiteral("SINK TEST: a critical line"));
    tovraDiscardMessage(QtFatalMsg, context, QStringLiteral("SINK TEST: the fatal reason"));
    // Must come before stderr is put back, or text still buffered would go to the real stderr and
    // be missing from the file.
    std::fflush(stderr);
    QVERIFY(::dup2(saved, STDERR_FILENO) >= 0);
    ::close(saved);
    // The duplicated descriptor shares its position with the file, which stands at the end after
    // the writing.
    QVERIFY(caught.seek(0));
    const QByteArray written = caught.readAll();
    // The exact match shows three things at once: the four other kinds wrote nothing, the fatal
    // text ends in a newline, and the file and function of the context are not printed.
    QCOMPARE(written, QByteArray("SINK TEST: the fatal reason\n"));
}

QTEST_GUILESS_MAIN(tst_ProfileClock)
#include "tst_ProfileClock.moc"
