// The e-mail and user-name validator under an environment's rules: the e-mail test, the server's
// user-name pattern (unanchored, invalid, overlong), the length bounds and its signals.

#include "core/api/EnvironmentMgr.h"
#include "ui/front/EmailValidator.h"

#include <QSignalSpy>
#include <QtTest>

// Drives the validator through an EnvironmentMgr that holds the e-mail mode and the user-name
// pattern. Setting the text is what produces a new verdict: the tests write the rules or the force
// flag first, then call setEmail and read valid(). Changing the flag alone leaves the old verdict
// standing. In the tests that use an environment it is declared before the validator, so it is
// destroyed after the object that was given its address.
class tst_EmailValidator : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs this with validity() by the _data suffix and runs that test once per row.
    void validity_data();
    void validity();
    void withoutEnvironmentNothingIsValid();
    // The trailing underscore is needed because Qt defines signals as a macro.
    void signals_();
    void forcingDoesNotRevalidate();
    void rulesChangeTakesEffect();
};

void tst_EmailValidator::validity_data()
{
    QTest::addColumn<bool>("emailMode");
    QTest::addColumn<bool>("force");
    QTest::addColumn<QString>("rules");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("valid");

    const QString names = QStringLiteral("^[a-z0-9._-]{3,15}$");
    QTest::newRow("e-mail mode, address") << true << false << names << "ann@example.com" << true;
    QTest::newRow("e-mail mode, address with spaces around")
        << true << false << names << "  ann@example.com " << true;
    // The name matches the pattern, so the refusal shows that e-mail mode sets the pattern aside.
    QTest::newRow("e-mail mode, user name") << true << false << names << "annie" << false;
    // Forcing selects the e-mail test even though the environment's own mode is off.
    QTest::newRow("forced, address") << false << true << names << "ann@example.com" << true;
    QTest::newRow("forced, user name") << false << true << names << "annie" << false;
    QTest::newRow("rules, name") << false << false << names << "annie" << true;
    QTest::newRow("rules, refused name") << false << false << names << "Ann!e" << false;
    // The pattern accepts any text, so this refusal comes from a separate minimum of three
    // characters.
    QTest::newRow("two characters, rules match all") << false << false << ".*"
                                                     << "ab" << false;
    QTest::newRow("three characters") << false << false << ".*"
                                      << "abc" << true;
    // A search finds the 7 inside the value; a match of the whole value against one digit would
    // fail.
    QTest::newRow("unanchored rules match anywhere") << false << false << "[0-9]"
                                                     << "ann7x" << true;
    QTest::newRow("invalid pattern") << false << false << "([a-z"
                                     << "annie" << false;
    // The pattern is 5 + 200 * 6 = 1205 characters long. It is well formed and would match the
    // value, so its length alone is the reason for the refusal.
    QTest::newRow("pattern past the length bound")
        << false << false << QStringLiteral("[a-z]") + QStringLiteral("(?:x?)").repeated(200)
        << "annie" << false;
    // The bound is inclusive: exactly kMaxValueLength characters pass, and one more fails although
    // the pattern still matches.
    QTest::newRow("value at the length bound")
        << false << false << "^a+$" << QString(EmailValidator::kMaxValueLength, QLatin1Char('a'))
        << true;
    QTest::newRow("value past the length bound")
        << false << false << "^a+$"
        << QString(EmailValidator::kMaxValueLength + 1, QLatin1Char('a')) << false;
}

void tst_EmailValidator::validity()
{
    QFETCH(bool, emailMode);
    QFETCH(bool, force);
    QFETCH(QString, rules);
    QFETCH(QString, value);
    EnvironmentMgr environment;
    environment.setEmailAsUserIdMode(emailMode);
    environment.setUserNameRules(rules);
    EmailValidator validator;
    validator.setEnvironment(&environment);
    validator.setForceEmailCheck(force);
    validator.setEmail(value);
    QTEST(validator.valid(), "valid");
    // Reading through the meta-object must agree with the getter, since property users take that
    // path.
    QCOMPARE(validator.property("valid").toBool(), validator.valid());
}

void tst_EmailValidator::withoutEnvironmentNothingIsValid()
{
    // No runtime runs in this test: the runtime's environment is missing too.
    EmailValidator validator;
    validator.setForceEmailCheck(true);
    validator.setEmail(QStringLiteral("ann@example.com"));
    QVERIFY(!validator.valid());
}

void tst_EmailValidator::signals_()
{
    EnvironmentMgr environment;
    environment.setUserNameRules(QStringLiteral("^[a-z]+$"));
    EmailValidator validator;
    validator.setEnvironment(&environment);
    // The spies start after the environment is set, so the counts cover the setEmail calls below
    // and nothing earlier.
    QSignalSpy email(&validator, &EmailValidator::emailChanged);
    QSignalSpy valid(&validator, &EmailValidator::validChanged);

    validator.setEmail(QStringLiteral("annie"));
    QCOMPARE(email.count(), 1);
    QCOMPARE(valid.count(), 1);
    validator.setEmail(QStringLiteral("annie")); // the same text again
    QCOMPARE(email.count(), 1);
    QCOMPARE(valid.count(), 1);
    validator.setEmail(QStringLiteral("bobby")); // still valid: only the text announces itself
    QCOMPARE(email.count(), 2);
    QCOMPARE(valid.count(), 1);
    // The 0 falls outside [a-z], so the verdict flips from true to false and both signals fire.
    validator.setEmail(QStringLiteral("b0bby"));
    QCOMPARE(email.count(), 3);
    QCOMPARE(valid.count(), 2);
    QVERIFY(!validator.valid());
}

void tst_EmailValidator::forcingDoesNotRevalidate()
{
    EnvironmentMgr environment;
    environment.setUserNameRules(QStringLiteral("^[a-z]+$"));
    EmailValidator validator;
    validator.setEnvironment(&environment);
    validator.setEmail(QStringLiteral("annie"));
    QVERIFY(validator.valid());
    QSignalSpy forced(&validator, &EmailValidator::forceEmailCheckChanged);
    QSignalSpy valid(&validator, &EmailValidator::validChanged);
    validator.setForceEmailCheck(true);
    validator.setForceEmailCheck(true); // announced every time it is written
    QCOMPARE(forced.count(), 2);
    QVERIFY(validator.valid());
    QCOMPARE(valid.count(), 0);
    // The name still fits the pattern; it fails because the flag set above applies from this call
    // on.
    validator.setEmail(QStringLiteral("bobby")); // now checked as an address
    QVERIFY(!validator.valid());
    QCOMPARE(valid.count(), 1);
}

void tst_EmailValidator::rulesChangeTakesEffect()
{
    EnvironmentMgr environment;
    environment.setUserNameRules(QStringLiteral("^[a-z]+$"));
    EmailValidator validator;
    validator.setEnvironment(&environment);
    validator.setEmail(QStringLiteral("ann99"));
    QVERIFY(!validator.valid());
    // The validator keeps no stale copy of the pattern: the next setEmail must see the new one.
    // Every step uses a different text, because an unchanged text announces nothing and can't be
    // relied on to trigger a check.
    environment.setUserNameRules(QStringLiteral("^[a-z0-9]+$"));
    validator.setEmail(QStringLiteral("ann98"));
    QVERIFY(validator.valid());
    // A broken pattern from the server refuses everything until it is mended.
    environment.setUserNameRules(QStringLiteral("[a-z"));
    validator.setEmail(QStringLiteral("ann97"));
    QVERIFY(!validator.valid());
    environment.setUserNameRules(QStringLiteral("^[a-z0-9]+$"));
    validator.setEmail(QStringLiteral("ann96"));
    QVERIFY(validator.valid());
}

QTEST_MAIN(tst_EmailValidator)
#include "tst_EmailValidator.moc"
