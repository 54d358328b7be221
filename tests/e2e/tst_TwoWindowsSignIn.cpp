// Two real program processes against the loopback deployment's executable, driven through their
// windows: each loads the deployment's bootstrap file, signs in through the sign-in screen to an
// account of its own, reaches the main view and signs out through the badge's menu. A failed step
// saves both windows and all logs under failures/<test function>/<step> in the build folder.

#include "E2eDriver.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QTest>

#include <functional>

class tst_TwoWindowsSignIn : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void bothLoadTheDeploymentsBootstrap();
    void bothSignInThroughTheSignInScreen();
    void bothSignOut();

private:
    // Runs body; on failure saves the evidence, fails the test naming the step and returns false.
    bool step(const QString &name, const std::function<bool(QString *)> &body);
    // body for every client, one after the other.
    bool eachClient(const QString &name, const std::function<bool(e2e::Client &, QString *)> &body);

    e2e::Run m_run;
};

bool tst_TwoWindowsSignIn::step(const QString &name, const std::function<bool(QString *)> &body)
{
    return m_run.step(QStringLiteral(TOVRA_E2E_FAILURE_DIR), name, body);
}

bool tst_TwoWindowsSignIn::eachClient(
    const QString &name, const std::function<bool(e2e::Client &, QString *)> &body)
{
    for (int i = 0; i < m_run.clientCount(); ++i) {
        e2e::Client &client = m_run.client(i);
        if (!step(client.name() + QLatin1Char(' ') + name,
                [&](QString *error) { return body(client, error); }))
            return false;
    }
    return true;
}

void tst_TwoWindowsSignIn::initTestCase()
{
    step(QStringLiteral("the deployment and two programs start"), [this](QString *error) {
        return m_run.start(
            QStringLiteral(TOVRA_E2E_DEPLOYMENT), QStringLiteral(TOVRA_E2E_PROGRAM), 2, error);
    });
}

void tst_TwoWindowsSignIn::cleanupTestCase()
{
    m_run.stop();
}

void tst_TwoWindowsSignIn::bothLoadTheDeploymentsBootstrap()
{
    eachClient(
        QStringLiteral("loads the bootstrap file"), [this](e2e::Client &client, QString *error) {
            return client.loadBootstrap(m_run.deployment().bootstrapFile(), error);
        });
}

void tst_TwoWindowsSignIn::bothSignInThroughTheSignInScreen()
{
    const QStringList accounts = m_run.deployment().accounts();
    QCOMPARE(accounts, (QStringList { QStringLiteral("demo1"), QStringLiteral("demo2") }));
    // Both sign in at once: each derives its keys while the other does.
    if (!eachClient(QStringLiteral("fills in the sign-in screen and presses Return"),
            [&](e2e::Client &client, QString *error) {
                const int i = client.name().right(1).toInt() - 1;
                return client.startSignIn(accounts.at(i), m_run.deployment().password(), error);
            }))
        return;
    eachClient(QStringLiteral("shows the main view"), [&](e2e::Client &client, QString *error) {
        const int i = client.name().right(1).toInt() - 1;
        return client.waitForMainView(accounts.at(i), error);
    });
}

void tst_TwoWindowsSignIn::bothSignOut()
{
    eachClient(QStringLiteral("signs out through the badge's menu"),
        [](e2e::Client &client, QString *error) { return client.signOut(error); });
    // Signed out, the programs go on running.
    for (int i = 0; i < m_run.clientCount(); ++i)
        QVERIFY2(m_run.client(i).isRunning(), qPrintable(m_run.client(i).name()));
}

QTEST_GUILESS_MAIN(tst_TwoWindowsSignIn)
#include "tst_TwoWindowsSignIn.moc"
