/*
 * Checks the texts for a moment relative to a given now, and for a length of time in seconds. Qt
 * Test calls each _data function first and then runs the matching slot once per row. Now and the
 * locale are passed in, so neither the real clock nor the system's language affects the expected
 * strings.
 */
#include "app/TimeTexts.h"

#include <QTest>

using namespace TimeTexts;

class tst_TimeTexts : public QObject
{
    Q_OBJECT
private slots:
    void relative_data();
    void relative();
    void duration_data();
    void duration();
};

namespace {

// Converts local wall-clock time, the same zone as the now values, so the calendar days in the
// rows hold in whatever zone the test runs.
qint64 localSecs(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::LocalTime).toSecsSinceEpoch();
}

} // namespace

void tst_TimeTexts::relative_data()
{
    QTest::addColumn<QString>("localeName");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<qint64>("moment");
    QTest::addColumn<QString>("text");

    const QDateTime noon(QDate(2026, 3, 10), QTime(12, 0), Qt::LocalTime);
    const QDateTime afterMidnight(QDate(2026, 3, 1), QTime(0, 30), Qt::LocalTime);
    // 15:04 lies three hours after now and still reads as today: the calendar day counts, not
    // whether the moment has passed.
    QTest::newRow("en_US today, pm in lower case")
        << "en_US" << noon << localSecs(2026, 3, 10, 15, 4) << "Today, 3:04 pm";
    QTest::newRow("en_US today, early")
        << "en_US" << noon << localSecs(2026, 3, 10, 0, 1) << "Today, 12:01 am";
    QTest::newRow("en_US yesterday")
        << "en_US" << noon << localSecs(2026, 3, 9, 9, 5) << "Yesterday, 9:05 am";
    // Only 31 minutes earlier, yet yesterday, since midnight and the month's end lie between.
    QTest::newRow("en_US yesterday across a month")
        << "en_US" << afterMidnight << localSecs(2026, 2, 28, 23, 59) << "Yesterday, 11:59 pm";
    QTest::newRow("en_US older: short date-time, ap")
        << "en_US" << noon << localSecs(2026, 3, 8, 21, 7) << "3/8/26 9:07 pm";
    // Future days get no word of their own and fall back to the date form.
    QTest::newRow("en_US tomorrow is a date")
        << "en_US" << noon << localSecs(2026, 3, 11, 8, 0) << "3/11/26 8:00 am";
    // The C locale gives a 24-hour time with seconds and no am or pm.
    QTest::newRow("C today") << "C" << noon << localSecs(2026, 3, 10, 15, 4) << "Today, 15:04:00";
    QTest::newRow("C yesterday") << "C" << noon << localSecs(2026, 3, 9, 9, 5)
                                 << "Yesterday, 09:05:00";
    QTest::newRow("C older") << "C" << noon << localSecs(2026, 3, 8, 21, 7)
                             << "8 Mar 2026 21:07:00";
}

void tst_TimeTexts::relative()
{
    QFETCH(QString, localeName);
    QFETCH(QDateTime, now);
    QFETCH(qint64, moment);
    QFETCH(QString, text);
    QCOMPARE(formatRelativeDateTime(moment, now, QLocale(localeName)), text);
}

void tst_TimeTexts::duration_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    // 90061 seconds split into one of each unit; only the seconds are padded to two digits.
    QTest::newRow("one of each") << qint64(86400 + 3600 + 60 + 1) << "* 1d 1h 1m 01s";
    QTest::newRow("zero") << qint64(0) << "* 0d 0h 0m 00s";
    QTest::newRow("ten seconds") << qint64(10) << "* 0d 0h 0m 10s";
    QTest::newRow("a day less a second") << qint64(86399) << "* 0d 23h 59m 59s";
    QTest::newRow("an hour and a second") << qint64(3601) << "* 0d 1h 0m 01s";
    // Days are the largest unit, so 40 days do not turn into months.
    QTest::newRow("many days") << qint64(40 * 86400 + 5) << "* 40d 0h 0m 05s";
    QTest::newRow("negative counts as zero") << qint64(-1) << "* 0d 0h 0m 00s";
}

void tst_TimeTexts::duration()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(formatDuration(seconds), text);
}

QTEST_GUILESS_MAIN(tst_TimeTexts)
#include "tst_TimeTexts.moc"
