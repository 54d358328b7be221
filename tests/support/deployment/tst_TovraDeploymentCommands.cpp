// The command lines a test sends a running deployment: networks made, users invited, an account's
// network read back; every line answered under its own tag, a bad line refused without effect.
#include "support/deployment/TovraDeploymentCommands.h"
#include "support/deployment/TovraLoopbackDeployment.h"

#include <QJsonObject>
#include <QTcpSocket>
#include <QtTest>

using tovratest::TovraDeploymentCommands;
using tovratest::TovraLoopbackDeployment;

// Feeds command lines to a TovraDeploymentCommands built over a TovraLoopbackDeployment, and
// checks both the text of the answer and the state the deployment is left in. An answer repeats
// the tag that opened the line, then says ok, a value or an error. Each test function, and each
// data row, builds its own deployment, so networks, invitations and relay state do not carry over.
// Only relayGoesDownAndComesBack starts the deployment; the other tests work on an unstarted one,
// which is what the "no relay" answers depend on.
class tst_TovraDeploymentCommands : public QObject
{
    Q_OBJECT

private slots:
    void linesAreAnswered_data();
    void linesAreAnswered();
    void invitationReachesTheAccount();
    void followedMailLinkConfirmsTheAddress();
    void relayGoesDownAndComesBack();
};

void tst_TovraDeploymentCommands::linesAreAnswered_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("answer");
    QTest::newRow("network") << "7 network N1 admin@northwind.example Northwind Traders"
                             << "answer 7 ok";
    QTest::newRow("network without a name") << "8 network N1 admin@northwind.example"
                                            << "answer 8 error usage: network <id> <admin> <name>";
    // All three arguments are present, yet id 0 is answered with the usage text. 0 is also what
    // network-of reports below for an account that was given no network.
    QTest::newRow("the consumer network") << "9 network 0 admin@x.example Nobody"
                                          << "answer 9 error usage: network <id> <admin> <name>";
    // The user demo1 was not created either; the answer names the network as what is missing.
    QTest::newRow("invitation to an unknown network") << "10 invite demo1 N9"
                                                      << "answer 10 error no network N9";
    QTest::newRow("invitation without a network")
        << "11 invite demo1"
        << "answer 11 error usage: invite <user> <network id>";
    // An account the deployment has not met is answered with 0, not with an error.
    QTest::newRow("network of a new account") << "12 network-of demo1"
                                              << "answer 12 0";
    QTest::newRow("mail link without an address")
        << "15 confirm-email ann"
        << "answer 15 error usage: confirm-email <address>";
    // The relay is not listening here either, so the usage answer shows that arguments are checked
    // before the relay is looked for.
    QTest::newRow("relay frames with an argument") << "16 relay-frames demo1"
                                                   << "answer 16 error usage: relay-frames";
    QTest::newRow("relay frames before the relay listens") << "17 relay-frames"
                                                           << "answer 17 error no relay";
    QTest::newRow("relay stop before the relay listens") << "18 relay-stop"
                                                         << "answer 18 error no relay";
    QTest::newRow("relay start with an argument") << "19 relay-start now"
                                                  << "answer 19 error usage: relay-start";
    QTest::newRow("relay freeze before the relay listens") << "20 relay-freeze"
                                                           << "answer 20 error no relay";
    QTest::newRow("relay thaw with an argument") << "21 relay-thaw now"
                                                 << "answer 21 error usage: relay-thaw";
    QTest::newRow("relay refuse without on or off") << "22 relay-refuse"
                                                    << "answer 22 error usage: relay-refuse on|off";
    QTest::newRow("relay refuse before the relay listens") << "23 relay-refuse on"
                                                           << "answer 23 error no relay";
    QTest::newRow("unknown verb") << "13 delete demo1"
                                  << "answer 13 error unknown command delete";
    // The verb is empty, so the expected text ends in a space; trimming either side would break
    // the comparison.
    QTest::newRow("tag alone") << "14"
                               << "answer 14 error unknown command ";
    // A blank line has no tag to answer under. QCOMPARE takes a null and an empty QString as
    // equal, so either passes.
    QTest::newRow("blank line") << "   " << QString();
}

void tst_TovraDeploymentCommands::linesAreAnswered()
{
    QFETCH(QString, line);
    QFETCH(QString, answer);
    TovraLoopbackDeployment deployment(makeTestCertificate(QStringLiteral("localhost"), true));
    TovraDeploymentCommands commands(deployment);
    QCOMPARE(commands.answer(line), answer);
    // Only a well-formed network line makes one.
    QCOMPARE(deployment.accountSecurity().hasNetwork(QStringLiteral("N1")),
        answer == QLatin1String("answer 7 ok"));
    // Holds for all rows, the invite lines included: a refused invitation must leave nothing on
    // the account.
    QVERIFY(deployment.accountSecurity().invitesOf(QStringLiteral("demo1")).isEmpty());
}

void tst_TovraDeploymentCommands::invitationReachesTheAccount()
{
    TovraLoopbackDeployment deployment(makeTestCertificate(QStringLiteral("localhost"), true));
    TovraDeploymentCommands commands(deployment);
    // The doubled and trailing spaces in the name must not turn the line into a usage error.
    QCOMPARE(commands.answer(QStringLiteral("1 network N2 it@acme.example Acme  Ltd ")),
        QStringLiteral("answer 1 ok"));
    QCOMPARE(commands.answer(QStringLiteral("2 invite demo1 N2")), QStringLiteral("answer 2 ok"));
    QCOMPARE(deployment.accountSecurity().invitesOf(QStringLiteral("demo1")),
        QStringList { QStringLiteral("N2") });
    // The account's network is set directly, so the next answer does not rest on the invitation
    // having been accepted.
    deployment.accountSecurity().setNetworkOf(QStringLiteral("demo1"), QStringLiteral("N2"));
    // The account was set as demo1 and is asked for as DEMO1: the lookup ignores case.
    QCOMPARE(commands.answer(QStringLiteral("3 network-of DEMO1")), QStringLiteral("answer 3 N2"));
}

void tst_TovraDeploymentCommands::followedMailLinkConfirmsTheAddress()
{
    TovraLoopbackDeployment deployment(makeTestCertificate(QStringLiteral("localhost"), true));
    TovraDeploymentCommands commands(deployment);
    auto &server = deployment.selfProvisioning();
    server.addInviteCode(QStringLiteral("K7Q"));
    // Wraps the fields as a "provision" request and unwraps the "fields" of the reply. A reply
    // without them gives an empty object, so later lookups yield empty or zero values.
    const auto ask = [&server](const QJsonObject &fields) {
        return server.step({ { QStringLiteral("provision"), fields } }, QByteArray())
            .value(QStringLiteral("fields"))
            .toObject();
    };
    // Step 1 opens the transaction with the invite code added above; its id ties the later checks
    // to this address.
    const QString id = ask({ { QStringLiteral("step"), 1 }, { QStringLiteral("product"), 1 },
                               { QStringLiteral("email"), QStringLiteral("ann@corp.example") },
                               { QStringLiteral("icode"), QStringLiteral("K7Q") } })
                           .value(QStringLiteral("transaction_id"))
                           .toString();
    // The same check is sent before and after the command, so the change of "email" from 0 to 1
    // comes from the command alone.
    const QJsonObject check { { QStringLiteral("step"), 2 },
        { QStringLiteral("transaction_id"), id } };
    QCOMPARE(ask(check).value(QStringLiteral("email")).toInt(), 0);
    // The address is written in another case than in step 1 and must still match.
    QCOMPARE(commands.answer(QStringLiteral("4 confirm-email Ann@Corp.example")),
        QStringLiteral("answer 4 ok"));
    QCOMPARE(ask(check).value(QStringLiteral("email")).toInt(), 1);
}

void tst_TovraDeploymentCommands::relayGoesDownAndComesBack()
{
    TovraLoopbackDeployment deployment(makeTestCertificate(QStringLiteral("localhost"), true));
    // The relay commands need a listening relay; without this start they would answer "no relay".
    QVERIFY(deployment.start());
    TovraDeploymentCommands commands(deployment);
    // Read before the stop, because the port is needed while the relay is down and to check that
    // the restart took the same one.
    const quint16 port = deployment.relay().port();
    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(peer.waitForConnected(10000));
    // A connection that was up drops, and no new one is taken while it is down.
    QCOMPARE(commands.answer(QStringLiteral("1 relay-stop")), QStringLiteral("answer 1 ok"));
    QTRY_COMPARE(peer.state(), QAbstractSocket::UnconnectedState);
    // A relay that was started and then stopped is told apart from one that never listened, which
    // answers "no relay".
    QCOMPARE(commands.answer(QStringLiteral("2 relay-stop")),
        QStringLiteral("answer 2 error the relay is not running"));
    QTcpSocket refused;
    refused.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(!refused.waitForConnected(10000));
    // Back on the same port.
    QCOMPARE(commands.answer(QStringLiteral("3 relay-start")), QStringLiteral("answer 3 ok"));
    QCOMPARE(deployment.relay().port(), port);
    QTcpSocket again;
    again.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(again.waitForConnected(10000));
    // The peers only connected and sent nothing, so no frame has been forwarded.
    QCOMPARE(
        commands.answer(QStringLiteral("4 relay-frames")), QStringLiteral("answer 4 forwarded=0"));
    QCOMPARE(commands.answer(QStringLiteral("5 relay-refuse on")), QStringLiteral("answer 5 ok"));
    QCOMPARE(commands.answer(QStringLiteral("6 relay-refuse off")), QStringLiteral("answer 6 ok"));
}

QTEST_GUILESS_MAIN(tst_TovraDeploymentCommands)

#include "tst_TovraDeploymentCommands.moc"
