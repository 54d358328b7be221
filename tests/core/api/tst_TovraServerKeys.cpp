/*
 * Checks the fixed tables that turn control-command names into numbers and back, the order of the
 * switchboard header names, and the split of a sync time into seconds and a remainder. One data
 * table feeds three lookups per row, so a row holds only if name, number and message type agree. A
 * separate test lists inputs that fall to a default. The tests share no state and can run in any
 * order.
 */
#include "core/api/TovraServerKeys.h"

#include <QtTest>

// Control-command names and the device-sync time split.
class tst_TovraServerKeys : public QObject
{
    Q_OBJECT
private slots:
    void commandNamesMapBothWays_data();
    void commandNamesMapBothWays();
    void unknownValuesMapToTheirDefaults();
    void switchboardHeadersInOrder();
    void syncTimestampSplit();
};

void tst_TovraServerKeys::commandNamesMapBothWays_data()
{
    // Command numbers and message types run separately, with no fixed offset: 6 goes with 4005 but
    // 7 with 4011. A new row needs both values looked up.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("messageType");
    QTest::newRow("create") << "create room" << 1 << 4001;
    QTest::newRow("leave") << "leave room" << 3 << 4003;
    QTest::newRow("delete") << "delete room" << 6 << 4005;
    QTest::newRow("recall") << "recall/delete message" << 7 << 4011;
    QTest::newRow("recovery request") << "recovery request" << 8 << 4006;
    QTest::newRow("history response") << "history response" << 11 << 4009;
    // The spelling belongs to the expected text: the correctly spelled form is checked below to
    // give 0.
    QTest::newRow("attibutes typo") << "message attibutes" << 12 << 4012;
    QTest::newRow("sync attributes") << "sync msgs attributes request" << 13 << 4013;
}

void tst_TovraServerKeys::commandNamesMapBothWays()
{
    QFETCH(QString, text);
    QFETCH(int, number);
    QFETCH(int, messageType);
    QCOMPARE(controlCommandFromName(text), number);
    QCOMPARE(controlCommandName(number), text);
    QCOMPARE(controlMessageTypeName(messageType), text);
}

void tst_TovraServerKeys::unknownValuesMapToTheirDefaults()
{
    const QString unknown = QStringLiteral("UNKNOWN CONTROL MESSAGE");
    QCOMPARE(controlCommandFromName(QStringLiteral("Create Room")), 0); // case-sensitive
    QCOMPARE(controlCommandFromName(QStringLiteral("message attributes")), 0);
    QCOMPARE(controlCommandFromName(QString()), 0);
    QCOMPARE(controlCommandFromName(QStringLiteral("getcontext")), 5);
    QCOMPARE(controlCommandName(5), unknown); // 5 does not map back
    QCOMPARE(controlCommandName(0), unknown);
    QCOMPARE(controlCommandName(14), unknown);
    QCOMPARE(controlMessageTypeName(4010), unknown);
    QCOMPARE(controlMessageTypeName(0), unknown);
    QCOMPARE(controlMessageTypeName(1000), unknown);
}

void tst_TovraServerKeys::switchboardHeadersInOrder()
{
    QStringList names;
    for (const QLatin1String &name : TovraServerKeys::kSbHeaders)
        names << name;
    // List equality covers order and count as well as spelling, so an added or moved header fails
    // here.
    QCOMPARE(names,
        (QStringList { "tovra-user", "tovra-appid", "tovra-auth-token", "tovra-platform",
            "tovra-network-id", "tovra-api-version", "tovra-last-msg-id", "legacy-download" }));
}

void tst_TovraServerKeys::syncTimestampSplit()
{
    const TovraSyncTimestamp t = splitSyncTimestamp(1500000);
    QCOMPARE(t.secs, qint64(1));
    QCOMPARE(t.usecs, qint64(500000));
    // Divided by 1000000 this leaves 1700000000 seconds and 123456 over; a 32-bit step on the way
    // would lose the value.
    const TovraSyncTimestamp big = splitSyncTimestamp(Q_INT64_C(1700000000123456));
    QCOMPARE(big.secs, Q_INT64_C(1700000000));
    QCOMPARE(big.usecs, qint64(123456));
}

QTEST_GUILESS_MAIN(tst_TovraServerKeys)
#include "tst_TovraServerKeys.moc"
