// A conversation backup of a signed-in session through the program's hosts: the members whose
// keys this device cannot give are validated against the server before the upload, and a member
// whose key changed holds the backup back.

#include "core/api/ApiTestSupport.h"
#include "core/api/TovraVerifyContexts.h"
#include "core/model/TovraConvo.h"
#include "support/world/World.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

using D = tovratest::TovraLoopbackDeployment;
using TovraCore::TovraConvo;
using TovraCore::TovraUser;

class tst_TovraBackupValidation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void membersAreValidatedBeforeTheUpload_data();
    void membersAreValidatedBeforeTheUpload();

private:
    tovratest::World m_fixture;
};

void tst_TovraBackupValidation::initTestCase()
{
    QVERIFY(m_fixture.setUpSignedIn({ QStringLiteral("bob") }));
}

void tst_TovraBackupValidation::init()
{
    QVERIFY(m_fixture.open());
    QVERIFY(m_fixture.service->setConvoBackupHold(false)); // every login holds them back
}

void tst_TovraBackupValidation::cleanup()
{
    m_fixture.close();
    TovraConvo::convoBackupNeeded = false;
}

void tst_TovraBackupValidation::membersAreValidatedBeforeTheUpload_data()
{
    QTest::addColumn<bool>("keyChanged");
    QTest::newRow("member confirmed: uploaded") << false;
    QTest::newRow("member's key changed: held") << true;
}

void tst_TovraBackupValidation::membersAreValidatedBeforeTheUpload()
{
    QFETCH(bool, keyChanged);
    // Bob as a conversation restored from elsewhere knows him: by name, without his key.
    int status = 0;
    TovraUser *bob = TovraUser::createUserWithUsername(QStringLiteral("bob"), &status);
    QVERIFY(bob);
    QVERIFY(bob->signingKey().isEmpty());
    auto *convo = new TovraConvo(TovraConvo::computeVGroupID({ bob }, TovraConvo::OneToOne),
        QString(), { bob }, 3600, TovraConvo::OneToOne, true, 0);
    QVERIFY(convo->id != -1);

    QStringList validated;
    D &deployment = *m_fixture.deployment;
    deployment.addEndpoint("/getUserInfo.php", [&](const D::Request &request) {
        D::SessionRequest opened;
        if (!deployment.openSessionRequest(request, &opened))
            return D::refusal();
        for (const QJsonValue &user : opened.body.value(QStringLiteral("users")).toArray())
            validated << user.toString();
        if (!keyChanged)
            return D::Reply { 200,
                deployment.accounts().handleValidation(opened.appId, opened.text) };
        // The server no longer vouches for the key this device would back up for Bob.
        return deployment.sealed(opened.appId,
            { { QStringLiteral("api"), 0 },
                { QStringLiteral("vid"), opened.body.value(QStringLiteral("vid")) },
                { QStringLiteral("results"),
                    QJsonArray { QJsonObject { { QStringLiteral("code"), -33 } } } } });
    });
    const int requestsBefore = deployment.requests().size();

    TovraConvo::convoBackupNeeded = true;
    TovraConvoBackupContext backup;
    QVERIFY(m_fixture.run(&backup));

    QList<QByteArray> paths;
    const QList<D::Request> requests = deployment.requests();
    for (int i = requestsBefore; i < requests.size(); ++i)
        paths << requests.at(i).path.mid(requests.at(i).path.lastIndexOf('/'));
    QCOMPARE(validated, QStringList { QStringLiteral("bob") });
    if (!keyChanged) {
        QCOMPARE(paths, (QList<QByteArray> { "/getUserInfo.php", "/setGroupBackup.php" }));
        QVERIFY2(backup.succeeded(), qPrintable(backup.errorText));
        QVERIFY(!TovraConvo::convoBackupNeeded);
        QCOMPARE(bob->signingKey(), deployment.accounts().userSigningKey(QStringLiteral("bob")));
    } else {
        QCOMPARE(paths, QList<QByteArray> { "/getUserInfo.php" }); // nothing uploaded
        QCOMPARE(backup.apiStatus, -33);
        QVERIFY(backup.errorText.contains(QLatin1String("bob")));
        QVERIFY(TovraConvo::convoBackupNeeded); // still needed: asked again on the next tick
    }
}

QTEST_GUILESS_MAIN(tst_TovraBackupValidation)
#include "tst_TovraBackupValidation.moc"
