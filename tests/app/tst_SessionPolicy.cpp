/*
 * Checks the rules that limit message lifetimes and that react to failed logins. The functions
 * under test take plain values and return results, so the tables need no session or device.
 * Lifetimes are tested first for single values and then over a list of conversations. The lockout
 * test runs the decision and its wording together, which also fixes which message wins when
 * several apply.
 */
#include "app/SessionPolicy.h"

#include <QTest>

using namespace SessionPolicy;

class tst_SessionPolicy : public QObject
{
    Q_OBJECT
private slots:
    void allowedLifetime_data();
    void allowedLifetime();
    void lifetimeChangesTouchOnlyOneToOne();
    void lockout_data();
    void lockout();
};

void tst_SessionPolicy::allowedLifetime_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("allowed");
    // Zero means "never", which is longer than any limit, so the result is the maximum and not the
    // smaller number 0.
    QTest::newRow("never under a limit") << 0 << 86400 << 86400;
    QTest::newRow("longer than the limit") << 172800 << 86400 << 86400;
    QTest::newRow("at the limit") << 86400 << 86400 << 86400;
    QTest::newRow("within") << 60 << 86400 << 60;
    QTest::newRow("one second") << 1 << 86400 << 1;
    // A negative value is handled like "never".
    QTest::newRow("negative under a limit") << -5 << 86400 << 86400;
    QTest::newRow("no limit keeps never") << 0 << 0 << 0;
    QTest::newRow("no limit keeps long") << 172800 << 0 << 172800;
    // Zero and negative maximums both switch the limit off, and the value passes through
    // unchanged.
    QTest::newRow("negative maximum is no limit") << 172800 << -1 << 172800;
}

void tst_SessionPolicy::allowedLifetime()
{
    QFETCH(int, value);
    QFETCH(int, maximum);
    QFETCH(int, allowed);
    // Qualified because the test method of the same name would otherwise hide the function.
    QCOMPARE(SessionPolicy::allowedLifetime(value, maximum), allowed);
}

// Each entry holds an id, a kind, the expiry and the burn-on-read time. Only kind 0 may be
// changed, which is why G1 keeps 172800 although the limit is 86400.
void tst_SessionPolicy::lifetimeChangesTouchOnlyOneToOne()
{
    const QVector<ConvoLifetime> convos = {
        { QStringLiteral("A"), 0, 0, 30 }, // expiry "never" → maximum, burn-on-read fine
        { QStringLiteral("S1"), 1, 0, 0 }, // room: untouched
        { QStringLiteral("G1"), 2, 172800, 0 }, // group: untouched
        { QStringLiteral("B"), 0, 3600, 0 }, // expiry fine, burn-on-read 0 → maximum
        { QStringLiteral("C"), 0, 3600, 60 }, // nothing to change
    };
    // The limits are 86400 for expiry and 120 for burn-on-read. A's expiry goes from 0 to 86400
    // and B's burn-on-read from 0 to 120, while C stays as it is, with 3600 and 60 both within the
    // limits.
    const QVector<LifetimeChange> changes = lifetimeChanges(convos, 86400, 120);
    QCOMPARE(changes.size(), 2);
    QCOMPARE(changes[0].vgroupId, QStringLiteral("A"));
    QVERIFY(!changes[0].burnOnRead);
    QCOMPARE(changes[0].from, 0);
    QCOMPARE(changes[0].to, 86400);
    QCOMPARE(changes[1].vgroupId, QStringLiteral("B"));
    QVERIFY(changes[1].burnOnRead);
    QCOMPARE(changes[1].to, 120);

    // With both limits off there is nothing to change, not even for the values that mean "never".
    QVERIFY(lifetimeChanges(convos, 0, 0).isEmpty());
}

void tst_SessionPolicy::lockout_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("failureDetail");
    QTest::addColumn<bool>("accountExists");
    QTest::addColumn<bool>("reset");
    QTest::addColumn<QString>("text");

    const QString server = QStringLiteral("Invalid password");
    const QString resetText
        = QStringLiteral("Too many failed login attempts. Your device has been reset.");
    // The number is the limit minus the count: 2 failures with a limit of 5 leave 3.
    auto device = [](int n) {
        return QStringLiteral("You have %1 attempts left before your device is reset").arg(n);
    };
    // Here the number is the failure detail itself, independent of the local count and limit.
    auto account = [](int n) {
        return QStringLiteral(
            "You have %1 attempts left before your account will be suspended for 24 hours")
            .arg(n);
    };
    // Four attempts are left and the server text is shown; the device warning begins at three.
    QTest::newRow("limit 5, count 1: no warning yet") << 1 << 5 << -1 << true << false << server;
    QTest::newRow("limit 5, count 2") << 2 << 5 << -1 << true << false << device(3);
    QTest::newRow("limit 5, count 4: still plural") << 4 << 5 << -1 << true << false << device(1);
    QTest::newRow("limit 5, count 5 resets") << 5 << 5 << -1 << true << true << resetText;
    QTest::newRow("limit 3, count 1") << 1 << 3 << -1 << true << false << device(2);
    QTest::newRow("limit 3, count 3 resets") << 3 << 3 << -1 << true << true << resetText;
    // The comparison must be "at least", not "equal": a count of 7 is already past a limit of 3.
    QTest::newRow("count past a lowered limit resets") << 7 << 3 << -1 << true << true << resetText;
    QTest::newRow("limit 0: never a device warning") << 2 << 0 << -1 << true << false << server;
    QTest::newRow("limit 0: no reset however high") << 500 << 0 << -1 << true << false << server;
    // Without an account even a count that has reached the limit neither resets nor warns.
    QTest::newRow("no account: the limit does not apply")
        << 3 << 3 << -1 << false << false << server;
    // The count alone would give a device warning with 3 left, but the account warning takes its
    // place.
    QTest::newRow("detail 2 beats the device warning")
        << 2 << 5 << 2 << true << false << account(2);
    QTest::newRow("detail 1 with limit 0") << 9 << 0 << 1 << true << false << account(1);
    QTest::newRow("detail 3") << 1 << 0 << 3 << true << false << account(3);
    // Only details 1 to 3 produce the account warning; 4, 0 and -1 leave the server text.
    QTest::newRow("detail 4 is no warning") << 1 << 0 << 4 << true << false << server;
    QTest::newRow("detail 0 is no warning") << 1 << 0 << 0 << true << false << server;
    QTest::newRow("reset beats the account warning") << 5 << 5 << 2 << true << true << resetText;
}

void tst_SessionPolicy::lockout()
{
    QFETCH(int, count);
    QFETCH(int, limit);
    QFETCH(int, failureDetail);
    QFETCH(bool, accountExists);
    QFETCH(bool, reset);
    QFETCH(QString, text);
    const LockoutOutcome outcome = lockoutOutcome(count, limit, failureDetail, accountExists);
    QCOMPARE(outcome.reset, reset);
    // The server text is passed in as the fallback and must come back unchanged when there is
    // neither a reset nor a warning.
    QCOMPARE(lockoutText(outcome, QStringLiteral("Invalid password")), text);
}

QTEST_GUILESS_MAIN(tst_SessionPolicy)
#include "tst_SessionPolicy.moc"
