// The self-registration server half as a test sets it up: its step list, the address confirmed at
// the first check, and the texted code handed to whoever reads the phone.
#include "support/tovracore/TovraSelfProvisioningTestServer.h"

#include <QJsonObject>
#include <QtTest>

using tovratest::TovraSelfProvisioningTestServer;

// Drives a self-registration server through its numbered steps and compares the result code and
// next step in its replies. The file-local helpers build each request as JSON and pick single
// values out of the reply; the transaction id from the opening reply must go into the later steps.
// Every test builds its own server, so no accounts, codes or transactions carry over between
// tests. Within a test the order matters, since what the server answers depends on the steps,
// confirmations and registrations before it.
class tst_TovraSelfProvisioningSteps : public QObject
{
    Q_OBJECT

private slots:
    // QtTest pairs this slot with the test of the same name by its _data suffix: it isn't run as a
    // test itself, and the test runs once for each row it adds.
    void invitationWalksTheStepList_data();
    void invitationWalksTheStepList();
    void addressWaitsForItsLinkByDefault();
    void forgottenPasswordIgnoresTheStepList();
    void registrationGivesTheAddressItsAccount();
    void passwordResetNeedsTheConfirmedAddressOnce();
    void tokenUserWithAnAccountIsToldItExists();
};

namespace {

// Wraps the fields in the "provision" object the server expects, so callers write only the step's
// own fields. The second argument stays empty in all these tests.
QJsonObject ask(TovraSelfProvisioningTestServer &server, QJsonObject fields)
{
    return server.step({ { QStringLiteral("provision"), fields } }, QByteArray());
}

// The result code of a reply, 0 for success. A missing or non-numeric code gives -1, so a
// malformed reply can't pass for success.
int api(const QJsonObject &reply)
{
    return reply.value(QStringLiteral("api")).toInt(-1);
}

// The next step a reply names, -1 for none.
int next(const QJsonObject &reply)
{
    return reply.value(QStringLiteral("fields"))
        .toObject()
        .value(QStringLiteral("next_step"))
        .toInt(-1);
}

// Opens an invitation with step 1. The invite code is fixed, so a test has to add K7Q to the
// server before calling this.
QJsonObject begin(TovraSelfProvisioningTestServer &server, const QString &email)
{
    return ask(server,
        { { QStringLiteral("step"), 1 }, { QStringLiteral("product"), 1 },
            { QStringLiteral("email"), email },
            { QStringLiteral("icode"), QStringLiteral("K7Q") } });
}

// The id that ties later steps to this registration; empty if the reply carries none, which the
// callers that check it treat as failure.
QString transactionOf(const QJsonObject &reply)
{
    return reply.value(QStringLiteral("fields"))
        .toObject()
        .value(QStringLiteral("transaction_id"))
        .toString();
}

} // namespace

void tst_TovraSelfProvisioningSteps::invitationWalksTheStepList_data()
{
    QTest::addColumn<QList<int>>("steps");
    QTest::addColumn<int>("afterCode");
    QTest::addColumn<int>("afterConfirmation");
    // Both rows go from the code (step 4) to the confirmation (step 5). They differ only after it:
    // the first list still has 8 to offer, the second is used up, so next() finds no step and
    // gives -1.
    QTest::newRow("with the video") << QList<int> { 2, 3, 4, 5, 8 } << 5 << 8;
    QTest::newRow("without the video") << QList<int> { 2, 3, 4, 5 } << 5 << -1;
}

void tst_TovraSelfProvisioningSteps::invitationWalksTheStepList()
{
    QFETCH(QList<int>, steps);
    QFETCH(int, afterCode);
    QFETCH(int, afterConfirmation);
    TovraSelfProvisioningTestServer server;
    server.addInviteCode(QStringLiteral("K7Q"), QStringLiteral("+447700900123"));
    server.setSteps(steps);
    // Without this the step 2 check below would answer 2 again until confirmEmail() is called.
    server.setConfirmAtFirstCheck(true);
    QStringList texted;
    // Each text adds two entries, number then code, so a size of 2 after step 3 means exactly one
    // text was sent.
    server.setTextedHandler(
        [&texted](const QString &cell, const QString &code) { texted << cell << code; });

    const QJsonObject begun = begin(server, QStringLiteral("Morgan@Example-Company.com"));
    QCOMPARE(api(begun), 0);
    QCOMPARE(next(begun), 2);
    const QString id = transactionOf(begun);
    const QJsonObject checked
        = ask(server, { { QStringLiteral("step"), 2 }, { QStringLiteral("transaction_id"), id } });
    QCOMPARE(
        checked.value(QStringLiteral("fields")).toObject().value(QStringLiteral("email")).toInt(),
        1);
    QCOMPARE(next(checked), 3);

    const QJsonObject sent = ask(server,
        { { QStringLiteral("step"), 3 }, { QStringLiteral("transaction_id"), id },
            { QStringLiteral("cell"), QStringLiteral("+447700900123") } });
    QCOMPARE(next(sent), 4);
    QCOMPARE(texted.size(), 2);
    QCOMPARE(texted.at(0), QStringLiteral("+447700900123"));
    QCOMPARE(texted.at(1).size(), 6);

    // The guess must differ from the code really texted. 100000 serves unless that is the code
    // itself, in which case 100001 is used, so the refusal never depends on chance.
    const QString wrong = texted.at(1) == QLatin1String("100000") ? QStringLiteral("100001")
                                                                  : QStringLiteral("100000");
    QCOMPARE(api(ask(server,
                 { { QStringLiteral("step"), 4 }, { QStringLiteral("transaction_id"), id },
                     { QStringLiteral("cell_auth"), wrong } })),
        int(TovraSelfProvisioningTestServer::WrongCode));
    // The same transaction goes on after the wrong guess: one failed try doesn't end the
    // registration.
    const QJsonObject verified = ask(server,
        { { QStringLiteral("step"), 4 }, { QStringLiteral("transaction_id"), id },
            { QStringLiteral("cell_auth"), texted.at(1) } });
    QCOMPARE(api(verified), 0);
    QCOMPARE(next(verified), afterCode);
    const QJsonObject confirmed
        = ask(server, { { QStringLiteral("step"), 5 }, { QStringLiteral("transaction_id"), id } });
    QCOMPARE(api(confirmed), 0);
    QCOMPARE(next(confirmed), afterConfirmation);
}

void tst_TovraSelfProvisioningSteps::addressWaitsForItsLinkByDefault()
{
    TovraSelfProvisioningTestServer server;
    server.addInviteCode(QStringLiteral("K7Q"));
    const QString id = transactionOf(begin(server, QStringLiteral("ann@example.com")));
    // The address is still unconfirmed, so the server names step 2 again, meaning the client
    // should keep asking. Once confirmEmail() has run, the same request moves on to 3.
    const QJsonObject first
        = ask(server, { { QStringLiteral("step"), 2 }, { QStringLiteral("transaction_id"), id } });
    QCOMPARE(next(first), 2);
    server.confirmEmail(QStringLiteral("ann@example.com"));
    QCOMPARE(next(ask(server,
                 { { QStringLiteral("step"), 2 }, { QStringLiteral("transaction_id"), id } })),
        3);
}

void tst_TovraSelfProvisioningSteps::forgottenPasswordIgnoresTheStepList()
{
    TovraSelfProvisioningTestServer server;
    server.addAccount(QStringLiteral("ann@example.com"));
    // This list holds neither 6 nor 7, yet the forgotten password still goes from 6 to 7 and then
    // ends with no next step, where an invitation would follow the list.
    server.setSteps({ 2, 3, 4, 5 });
    server.setConfirmAtFirstCheck(true);
    const QJsonObject begun = ask(server,
        { { QStringLiteral("step"), 6 }, { QStringLiteral("product"), 1 },
            { QStringLiteral("email"), QStringLiteral("ann@example.com") } });
    QCOMPARE(next(begun), 7);
    const QJsonObject checked = ask(server,
        { { QStringLiteral("step"), 7 },
            { QStringLiteral("transaction_id"), transactionOf(begun) } });
    QCOMPARE(api(checked), 0);
    QCOMPARE(next(checked), -1);
}

// Walks an invitation's registration to its confirmation (step 5); its transaction id.
QString confirmedRegistration(TovraSelfProvisioningTestServer &server, const QString &email)
{
    QString cell;
    QString code;
    // Must be set before step 3, because the code sent there is needed for step 4. It replaces any
    // handler the test had set on this server.
    server.setTextedHandler([&](const QString &number, const QString &texted) {
        cell = number;
        code = texted;
    });
    const QString id = transactionOf(begin(server, email));
    // Adds the step number and the shared transaction id to the fields and returns only the result
    // code, so any nonzero value, including the -1 for a missing code, counts as failure.
    const auto stepOf = [&](int number, QJsonObject fields) {
        fields.insert(QStringLiteral("step"), number);
        fields.insert(QStringLiteral("transaction_id"), id);
        return api(ask(server, fields));
    };
    // The order of the operands matters: || evaluates left to right, so code is read for step 4
    // only after step 3 has filled it. The first failing step stops the walk, and the caller gets
    // an empty id.
    if (stepOf(2, {}) != 0 || stepOf(3, { { QStringLiteral("cell"), QStringLiteral("+15550100") } })
        || stepOf(4, { { QStringLiteral("cell_auth"), code } }) || stepOf(5, {}))
        return QString();
    return id;
}

void tst_TovraSelfProvisioningSteps::registrationGivesTheAddressItsAccount()
{
    TovraSelfProvisioningTestServer server;
    server.addInviteCode(QStringLiteral("K7Q"));
    server.setSteps({ 2, 3, 4, 5 });
    server.setConfirmAtFirstCheck(true);
    const QString id = confirmedRegistration(server, QStringLiteral("ann@example.com"));
    QVERIFY(!id.isEmpty());
    // Another address's registration, or an unknown transaction, gives it nothing.
    server.noteRegistered(QStringLiteral("bob@example.com"), id);
    // Here the address is right but the transaction is unknown. The begin() that follows still
    // returns 0, which shows that neither this call nor the one before it made an account for ann.
    server.noteRegistered(QStringLiteral("ann@example.com"), QStringLiteral("1"));
    QCOMPARE(api(begin(server, QStringLiteral("ann@example.com"))), 0);
    // A second address completes its registration with the same invite code, so the code isn't
    // used up by the first.
    const QString second = confirmedRegistration(server, QStringLiteral("ann2@example.com"));
    QVERIFY(!second.isEmpty());

    // Address and transaction now belong together, and the different capitals don't matter. From
    // here a new invitation for ann is refused as existing, while a forgotten password is
    // accepted.
    server.noteRegistered(QStringLiteral("Ann@Example.com"), id);
    QCOMPARE(api(begin(server, QStringLiteral("ann@example.com"))),
        int(TovraSelfProvisioningTestServer::EmailExists));
    const QJsonObject forgotten = ask(server,
        { { QStringLiteral("step"), 6 }, { QStringLiteral("product"), 1 },
            { QStringLiteral("email"), QStringLiteral("ann@example.com") } });
    QCOMPARE(api(forgotten), 0);
    QCOMPARE(next(forgotten), 7);
}

void tst_TovraSelfProvisioningSteps::passwordResetNeedsTheConfirmedAddressOnce()
{
    TovraSelfProvisioningTestServer server;
    server.addAccount(QStringLiteral("ann@example.com"));
    const QString id = transactionOf(ask(server,
        { { QStringLiteral("step"), 6 }, { QStringLiteral("product"), 1 },
            { QStringLiteral("email"), QStringLiteral("ann@example.com") } }));
    QVERIFY(!id.isEmpty());
    // The link in the mail not followed yet.
    QVERIFY(!server.allowsPasswordReset(QStringLiteral("ann@example.com"), id));
    // Asking before the link is followed names step 7 again, just as step 2 repeats for an
    // invitation.
    QCOMPARE(next(ask(server,
                 { { QStringLiteral("step"), 7 }, { QStringLiteral("transaction_id"), id } })),
        7);
    server.confirmEmail(QStringLiteral("ann@example.com"));
    QCOMPARE(api(ask(server,
                 { { QStringLiteral("step"), 7 }, { QStringLiteral("transaction_id"), id } })),
        0);
    // Once confirmed, the reset is allowed whatever the capitals, but only for this pair: another
    // address, or the id with one digit added, is refused.
    QVERIFY(server.allowsPasswordReset(QStringLiteral("ANN@example.com"), id));
    QVERIFY(!server.allowsPasswordReset(QStringLiteral("bob@example.com"), id));
    QVERIFY(!server.allowsPasswordReset(QStringLiteral("ann@example.com"), id + QLatin1Char('1')));
    // An invitation's transaction is no password reset.
    server.addInviteCode(QStringLiteral("K7Q"));
    const QString invitation = transactionOf(begin(server, QStringLiteral("cy@example.com")));
    QVERIFY(!server.allowsPasswordReset(QStringLiteral("cy@example.com"), invitation));

    // Noting the new registration spends the transaction, so the pair accepted above no longer
    // allows a reset.
    server.noteRegistered(QStringLiteral("ann@example.com"), id);
    QVERIFY(!server.allowsPasswordReset(QStringLiteral("ann@example.com"), id));
}

void tst_TovraSelfProvisioningSteps::tokenUserWithAnAccountIsToldItExists()
{
    TovraSelfProvisioningTestServer server;
    server.addRegistrationToken(QStringLiteral("demo1"), QStringLiteral("T0K"));
    QSet<QString> accounts;
    // The lambda looks at the test's own set each time it is called, so inserting a name below
    // changes the server's answers without setting the check again.
    server.setAccountCheck([&](const QString &name) { return accounts.contains(name); });
    const auto beginWith = [&](const QString &user, const QString &token) {
        return api(ask(server,
            { { QStringLiteral("step"), 0 }, { QStringLiteral("product"), 1 },
                { QStringLiteral("username"), user }, { QStringLiteral("regtoken"), token } }));
    };
    // The first device registers the account; a further one is told it exists and so registers
    // with the password; a wrong token is refused either way.
    QCOMPARE(beginWith(QStringLiteral("Demo1"), QStringLiteral("T0K")), 0);
    // The set holds the lower-case name and QSet compares exactly, so the "Demo1" sent next is
    // found only because the server passes the name on in lower case.
    accounts.insert(QStringLiteral("demo1"));
    QCOMPARE(beginWith(QStringLiteral("Demo1"), QStringLiteral("T0K")),
        int(TovraSelfProvisioningTestServer::EmailExists));
    QCOMPARE(beginWith(QStringLiteral("demo1"), QStringLiteral("WRONG")),
        int(TovraSelfProvisioningTestServer::InvalidResult));

    // The network's token lets an account made on another screen in on a further device, but
    // opens no registration of its own.
    server.setNetworkToken(QStringLiteral("N3T"));
    accounts.insert(QStringLiteral("annalumo"));
    QCOMPARE(beginWith(QStringLiteral("AnnaLumo"), QStringLiteral("N3T")),
        int(TovraSelfProvisioningTestServer::EmailExists));
    // T0K was registered for demo1 alone, so it doesn't let annalumo in even though that account
    // exists.
    QCOMPARE(beginWith(QStringLiteral("annalumo"), QStringLiteral("T0K")),
        int(TovraSelfProvisioningTestServer::InvalidResult));
    QCOMPARE(beginWith(QStringLiteral("newcomer"), QStringLiteral("N3T")),
        int(TovraSelfProvisioningTestServer::InvalidResult));
}

// Runs the slots under a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_TovraSelfProvisioningSteps)

#include "tst_TovraSelfProvisioningSteps.moc"
