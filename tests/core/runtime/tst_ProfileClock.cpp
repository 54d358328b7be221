#include "core/runtime/ProfileClock.h"
#include "core/runtime/TovraMessageSink.h"
#include "core/runtime/TovraRuntimeGlobals.h"

#include <QTest>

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
};

void tst_ProfileClock::disabledMarksDoNothing_data()
{
    QTest::addColumn<int>("mode");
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
    const QtMessageHandler installed = qInstallMessageHandler(nullptr);
    QVERIFY(installed == &tovraDiscardMessage);
}

QTEST_GUILESS_MAIN(tst_ProfileClock)
#include "tst_ProfileClock.moc"
