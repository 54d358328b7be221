/*
 * Pins the exact wording that two lookup functions return: TovraAPICodeStrings::codeText() for
 * server API codes and TovraStatusStrings::statusText() for library statuses. Both tables are
 * data-driven, one row per code, and compare the whole string, so spaces, line breaks and spelling
 * all count. Two further tests cover what a table row cannot show: how the optional argument
 * replaces %1, and texts that end in a support address. The only shared state is clientVariant,
 * which must be set before the first lookup.
 */
#include "core/api/TovraAPICodeStrings.h"
#include "core/api/TovraStatusStrings.h"
#include "core/runtime/TovraRuntimeGlobals.h"

#include <QtTest>

// The user-facing texts of server API codes and core-library statuses, spelling as shipped.
class tst_TovraStatusTexts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { clientVariant = 0; } // as the program starts the runtime; read once
    void apiCodeTexts_data();
    void apiCodeTexts();
    void placeholderOnlyWhereTheTextHasOne();
    void supportAddressEndsSuspensionTexts();
    void statusTexts_data();
    void statusTexts();
};

void tst_TovraStatusTexts::apiCodeTexts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    // The rows look codes up without an argument, so %1 is expected to remain in the text as it
    // is.
    const QString unknown
        = QStringLiteral("An unknown error has occurred while %1. \nIf you continue to see this "
                         "message please contact Tovra support.");
    QTest::newRow("-2") << -2 << "Tovra status unknown.";
    QTest::newRow("0") << 0 << "Tovra status OK.";
    // This wording belongs to clientVariant 0, the value set in initTestCase().
    QTest::newRow("6 (start-up mode 0)") << 6 << "Tovra ID already exists";
    QTest::newRow("9") << 9 << "Validation Error";
    QTest::newRow("12") << 12
                        << "The username you entered does not currently have Sync mode enabled. \n"
                           "Please enable it from the Account screen on an existing device.";
    // The double spaces after the full stops are part of the text; tidying them in only one place
    // breaks the comparison.
    QTest::newRow("14 two spaces") << 14
                                   << "A maximum amount of attempts has been reached while trying "
                                      "to Sync this Tovra ID within the "
                                      "last 24 hours.  Please try again after waiting 24 hours.  "
                                      "If you believe this is an error, "
                                      "please contact Tovra support.";
    // Here the spaces before and after the line breaks count as well, and %1 stands for the device
    // tag.
    QTest::newRow("15 quotes")
        << 15
        << "You have previously logged in to Tovra using an Android device \nwith the tag %1. "
           "\nTap "
           "\"Continue\" to suspend your old app and continue or tap \"Cancel\"  \nto go back and "
           "change the tag you have selected.";
    QTest::newRow("25") << 25 << "Voice connection error.";
    // Two codes share one text, so a text cannot be mapped back to a single code.
    QTest::newRow("50 same as 25") << 50 << "Voice connection error.";
    // The spelling is compared as it stands: changing it means changing the table and this row
    // together.
    QTest::newRow("28 occured") << 28
                                << "An unknown error has occured while registering your account.  "
                                   "If you continue to see this "
                                   "message, please contact Tovra support.";
    QTest::newRow("31") << 31 << "attempt to join the specified network is invalid/unauthorized";
    QTest::newRow("57 invlaid")
        << 57 << "SSO Session tokens are invlaid for login, please reauthenticate to log back in.";
    QTest::newRow("-34") << -34 << "No verified apps found for %1";
    // 32 and 49 lie in gaps between codes that do have entries, such as 31 and 50, and -100 lies
    // far outside. The fallback has to catch both kinds.
    QTest::newRow("32 has no entry") << 32 << unknown;
    QTest::newRow("-100 has no entry") << -100 << unknown;
    QTest::newRow("49 has no entry") << 49 << unknown;
}

void tst_TovraStatusTexts::apiCodeTexts()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(TovraAPICodeStrings::codeText(code), text);
}

void tst_TovraStatusTexts::placeholderOnlyWhereTheTextHasOne()
{
    // The argument replaces %1 where the text has one; without an argument the placeholder stays
    // visible, and a text without a placeholder ignores the argument.
    QCOMPARE(TovraAPICodeStrings::codeText(2, QStringLiteral("alice")),
        QStringLiteral("alice is not a valid tovraID."));
    QCOMPARE(TovraAPICodeStrings::codeText(2), QStringLiteral("%1 is not a valid tovraID."));
    QCOMPARE(TovraAPICodeStrings::codeText(9, QStringLiteral("alice")),
        QStringLiteral("Validation Error"));
    // The fallback for codes without an entry takes the argument too, here as the activity that
    // failed.
    QVERIFY(TovraAPICodeStrings::codeText(77, QStringLiteral("uploading your message"))
                .startsWith(QStringLiteral(
                    "An unknown error has occurred while uploading your message. \n")));
}

void tst_TovraStatusTexts::supportAddressEndsSuspensionTexts()
{
    const QString three = TovraAPICodeStrings::codeText(3);
    QVERIFY(three.startsWith(QStringLiteral("Your Tovra ID has been suspended. If you feel this is "
                                            "in error please contact us by email at ")));
    // Checks that an address follows without spelling it out. section() returns what comes after
    // the last '@', so "mail a@b" gives "b" and must end in "@b". With no '@' it returns the whole
    // text, and the suffix, one character longer, cannot match.
    QVERIFY(three.endsWith(QLatin1Char('@') + three.section(QLatin1Char('@'), -1)));
    QVERIFY(TovraAPICodeStrings::codeText(4).startsWith(QStringLiteral(
        "Your account is currently suspended. \nIf you feel this is in error, please contact ")));
    // This text needs two insertions: the argument fills the name, while the contact at the end
    // comes from the lookup itself. Only the part before the contact is compared.
    QVERIFY(TovraAPICodeStrings::codeText(-33, QStringLiteral("bob"))
                .startsWith(
                    QStringLiteral("Automatic verification of bob key has failed. If this error "
                                   "persists, please contact ")));
}

void tst_TovraStatusTexts::statusTexts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    // Statuses count the other way round from API codes: here 1 is success and 0 an error, whereas
    // API code 0 is the OK text.
    QTest::newRow("1") << 1 << "Success!";
    QTest::newRow("0") << 0 << "Internal error inside the libTovraCore library.";
    QTest::newRow("-5 two spaces")
        << -5
        << "A session was attempted to be created while another session is already in progress.  "
           "Like "
           "registration, a TovraSession must be a singleton. A logout must happen on the previous "
           "session before starting a new one.";
    QTest::newRow("-7") << -7 << "Login Error - Incorrect Password";
    QTest::newRow("-11 documention")
        << -11
        << "You are attempting to call a compose context function that is not available in the "
           "current "
           "compose type. Please check the documention of TovraComposeCtx";
    QTest::newRow("-25 visa versa") << -25
                                    << "You are trying to perform a TxtMessage/Attachment function "
                                       "on an audio message or visa versa";
    QTest::newRow("-26 messsage") << -26 << "The messsage you are attempting to open is corrupted";
    QTest::newRow("-31") << -31 << "A ECC Key downloaded had a bad signature";
    QTest::newRow("-201") << -201 << "Please quit all instances and Tovra Apps and restart";
    // An unknown status has its number written into the text. -32 directly follows the known -31,
    // and 2 lies just above the success value.
    QTest::newRow("-32 unknown") << -32 << "Unknown error -32";
    QTest::newRow("2 unknown") << 2 << "Unknown error 2";
}

void tst_TovraStatusTexts::statusTexts()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    // The status lookup takes the code alone, so unlike the API texts there is no placeholder to
    // fill.
    QCOMPARE(TovraStatusStrings::statusText(code), text);
}

QTEST_GUILESS_MAIN(tst_TovraStatusTexts)
#include "tst_TovraStatusTexts.moc"
