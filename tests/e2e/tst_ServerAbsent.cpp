// Sign-in and registration where no server answers: a build made without a server address (the
// placeholder) says that no server is set up and how to get one; a server named by a loaded
// bootstrap file that has gone away is named as one that cannot be reached. Each program is a
// fresh test-build process in a real window.

#include "E2eDriver.h"

#include <QTest>
#include <QUrl>

#include <functional>

// Each test function makes its own e2e::Run, so ending the deployment in one does not touch the
// next. The tests share one pattern: bring a program to the point where it knows no server or a
// vanished one, let it try, and compare the notice word for word through noticeReads().
class tst_ServerAbsent : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function, so a skip here leaves out just the one that is
    // about to run.
    void init();
    void noServerAtSignIn();
    void noServerAtRegistration();
    void unreachableServerAtSignIn();
    // Signed in once, signed out; then the server goes away.
    void unreachableServerAtSignInAgain();
    void unreachableServerAtCompanyRegistration();

private:
    // Takes the run as an argument because each test has its own. The body reports its reason
    // through the QString pointer.
    bool step(e2e::Run &run, const QString &name, const std::function<bool(QString *)> &body)
    {
        return run.step(QStringLiteral(TOVRA_E2E_FAILURE_DIR), name, body);
    }
    // The notice box shows text; then OK closes it.
    static bool noticeReads(e2e::Client &client, const QString &text, QString *error);
};

namespace {

// Compared as a whole with the box's text, so a change of the program's wording, even of one
// space, has to be made here too.
const QString kNoServer = QStringLiteral(
    "No server is set up: this program was built without a server address. To try it, run "
    "\"make run\" in its source folder (a test deployment on this computer); to use a real "
    "server, build it there with \"make release SERVER_URL=https://host[:port] "
    "[SERVER_PIN=<base64>]\".");

// Used where no server answers, so no account has to match it. The test that really signs in takes
// the deployment's password.
const QString kPassword = QStringLiteral("Tried-pass-4711");

} // namespace

void tst_ServerAbsent::init()
{
    // The placeholder is a host under .invalid; a tree configured with a server has none.
    if (!QStringLiteral(TOVRA_E2E_SERVER_URL).endsWith(QLatin1String(".invalid"))
        && QByteArray(QTest::currentTestFunction()).startsWith("noServer"))
        QSKIP("this build names a server (TOVRA_SERVER_URL)");
}

// Waits for the box, reads it, and compares before closing it. It returns true only after the box
// is gone, so a second call in a row cannot take the old notice for a new one.
bool tst_ServerAbsent::noticeReads(e2e::Client &client, const QString &text, QString *error)
{
    const int wait = e2e::scaledMs(e2e::kSessionMs);
    if (!client.waitFor(QStringLiteral("messageBox"), QStringLiteral("visible"),
            QStringLiteral("true"), wait, error))
        return false;
    const QString shown
        = client.read(QStringLiteral("messageBox"), QStringLiteral("messageText"), error);
    // A failed read keeps its own error and is not reported as a wrong text.
    if (!error->isEmpty())
        return false;
    // Both texts go into the error, so a failure shows what the program said. The box is left open
    // in that case.
    if (shown != text) {
        *error = QStringLiteral("the notice reads \"%1\", not \"%2\"").arg(shown, text);
        return false;
    }
    // The first button of the box is its OK button.
    return client.click(QStringLiteral("messageBox/button0"), error)
        && client.waitFor(QStringLiteral("messageBox"), QStringLiteral("visible"),
            QStringLiteral("false"), e2e::scaledMs(e2e::kStepMs), error);
}

void tst_ServerAbsent::noServerAtSignIn()
{
    e2e::Run run;
    // The body never calls loadBootstrap(), so the program has only the address it was built with.
    // After the notice the login screen must still be there.
    step(run, QStringLiteral("a program without a bootstrap file signs in"), [&](QString *error) {
        return run.start(QStringLiteral(TOVRA_E2E_DEPLOYMENT), QStringLiteral(TOVRA_E2E_PROGRAM), 1,
                   error)
            && run.client(0).startSignIn(QStringLiteral("alice"), kPassword, error)
            && noticeReads(run.client(0), kNoServer, error)
            && run.client(0).waitFor(QStringLiteral("loginScreen"), QStringLiteral("visible"),
                QStringLiteral("true"), e2e::scaledMs(e2e::kStepMs), error);
    });
}

void tst_ServerAbsent::noServerAtRegistration()
{
    e2e::Run run;
    // The same state as in the sign-in test, reached through registration. Here the check after
    // the notice is that the register button can be pressed again.
    step(run, QStringLiteral("a program without a bootstrap file registers"), [&](QString *error) {
        return run.start(QStringLiteral(TOVRA_E2E_DEPLOYMENT), QStringLiteral(TOVRA_E2E_PROGRAM), 1,
                   error)
            && run.client(0).startRegistration(QStringLiteral("alice"), kPassword, error)
            && noticeReads(run.client(0), kNoServer, error)
            // The screen leaves its busy state for another try.
            && run.client(0).waitFor(QStringLiteral("messengerRegistrationScreen/register_button"),
                QStringLiteral("enabled"), QStringLiteral("true"), e2e::scaledMs(e2e::kStepMs),
                error);
    });
}

void tst_ServerAbsent::unreachableServerAtSignIn()
{
    e2e::Run run;
    // Kept outside the step, since the expected notice is built from it after the deployment has
    // ended.
    QString address;
    if (!step(run,
            QStringLiteral("the deployment's bootstrap file loaded, then the deployment ends"),
            [&](QString *error) {
                // The order makes the case: the file is loaded first, so the program knows a
                // server, and only then does the deployment stop. Without the file the notice
                // would be about a missing server, not an unreachable one.
                if (!(run.start(QStringLiteral(TOVRA_E2E_DEPLOYMENT),
                          QStringLiteral(TOVRA_E2E_PROGRAM), 1, error)
                        && run.client(0).loadBootstrap(run.deployment().bootstrapFile(), error)))
                    return false;
                address = run.deployment().address();
                run.deployment().stop();
                return true;
            }))
        return;
    const QString server
        = QUrl(address).host() + QLatin1Char(':') + QString::number(QUrl(address).port());
    step(run, QStringLiteral("the sign-in names the server it cannot reach"), [&](QString *error) {
        // value(0) gives an empty name if there are no accounts, where at(0) would assert.
        return run.client(0).startSignIn(run.deployment().accounts().value(0), kPassword, error)
            && noticeReads(run.client(0),
                QStringLiteral("The server %1 cannot be reached. Check this computer's network "
                               "connection, or try again later.")
                    .arg(server),
                error);
    });
}

void tst_ServerAbsent::unreachableServerAtSignInAgain()
{
    e2e::Run run;
    QString server;
    if (!step(run, QStringLiteral("signed in and out, then the deployment ends"),
            [&](QString *error) {
                // A full sign-in and sign-out while the server still answers, so the next try
                // starts from a login screen that has been used before.
                if (!(run.start(QStringLiteral(TOVRA_E2E_DEPLOYMENT),
                          QStringLiteral(TOVRA_E2E_PROGRAM), 1, error)
                        && run.client(0).loadBootstrap(run.deployment().bootstrapFile(), error)
                        && run.client(0).signIn(run.deployment().accounts().value(0),
                            run.deployment().password(), error)
                        && run.client(0).signOut(error)))
                    return false;
                // Worked out before stop(), while the deployment is still running.
                const QUrl address(run.deployment().address());
                server = address.host() + QLatin1Char(':') + QString::number(address.port());
                run.deployment().stop();
                return true;
            }))
        return;
    step(run, QStringLiteral("the sign-in names the server it cannot reach"), [&](QString *error) {
        e2e::Client &client = run.client(0);
        // Only the password is typed. The test thus counts on the login screen still holding the
        // name of the account that signed out; a field emptied by signing out would make it fail.
        return client.click(QStringLiteral("loginScreen/inputPassword"), error)
            && client.type(run.deployment().password(), error)
            && client.key(QStringLiteral("Return"), error)
            && noticeReads(client,
                QStringLiteral("The server %1 cannot be reached. Check this computer's network "
                               "connection, or try again later.")
                    .arg(server),
                error);
    });
}

// Nothing reached the server, so nothing was sent: after the notice the address page sends again
// at once, with what was typed.
void tst_ServerAbsent::unreachableServerAtCompanyRegistration()
{
    e2e::Run run;
    // Given to both starts of the program below. The restart must get the same arguments, or it
    // would not open the edition whose address page is tested.
    const QStringList edition { QStringLiteral("--edition"), QStringLiteral("professional") };
    const QString pager = QStringLiteral("registrationScreen");
    const QString button = pager + QStringLiteral("/step1_registerBtn");
    QString server;
    // Its users sign in with their addresses: the address field checks an address.
    run.deployment().setSelfProvisioning({ { QStringLiteral("emailUserIds"), true } });
    if (!step(run, QStringLiteral("a company edition's address page, then the deployment ends"),
            [&](QString *error) {
                if (!(run.start(QStringLiteral(TOVRA_E2E_DEPLOYMENT),
                          QStringLiteral(TOVRA_E2E_PROGRAM), 1, error,
                          [&edition](int) { return edition; })
                        && run.client(0).loadBootstrap(run.deployment().bootstrapFile(), error)))
                    return false;
                const QUrl address(run.deployment().address());
                server = address.host() + QLatin1Char(':') + QString::number(address.port());
                // A file loaded in this run takes the registration line away; a new start keeps
                // the server without that mark.
                e2e::Client &client = run.client(0);
                // The program is stopped first, then the deployment, and the second start uses the
                // same run folder, so what the first start stored there is found again. From its
                // first moment the new process has no server to reach.
                client.stop();
                run.deployment().stop();
                return client.start(QStringLiteral(TOVRA_E2E_PROGRAM), run.folder(), error, edition)
                    && client.waitFor(QStringLiteral("loginScreen"), QStringLiteral("visible"),
                        QStringLiteral("true"), e2e::scaledMs(e2e::kStepMs), error)
                    && client.click(QStringLiteral("loginScreen/labelAccountRegistration"), error)
                    && client.waitFor(pager + QStringLiteral("/step1_email"),
                        QStringLiteral("visible"), QStringLiteral("true"),
                        e2e::scaledMs(e2e::kStepMs), error);
            }))
        return;
    step(run, QStringLiteral("the notice names the server; the page sends again at once"),
        [&](QString *error) {
            e2e::Client &client = run.client(0);
            // The fields' own text inputs take the focus: a click, then the keys.
            const auto typeInto = [&client, error](const QString &field, const QString &text) {
                return client.click(field, error) && client.type(text, error)
                    && client.waitFor(
                        field, QStringLiteral("text"), text, e2e::scaledMs(e2e::kStepMs), error);
            };
            // Once the button is enabled, a press: the notice names the server.
            const auto sendShowsNotice = [&client, &button, &server, error] {
                return client.waitFor(button, QStringLiteral("enabled"), QStringLiteral("true"),
                           e2e::scaledMs(e2e::kStepMs), error)
                    && client.click(button, error)
                    && noticeReads(client,
                        QStringLiteral("The server %1 cannot be reached. Check this computer's "
                                       "network connection, or try again later.")
                            .arg(server),
                        error);
            };
            // The two calls at the end press the button twice with nothing typed between them. The
            // second shows that the page kept its fields and is ready again once the notice is
            // closed.
            return typeInto(
                       pager + QStringLiteral("/step1_email"), QStringLiteral("ann@acme.example"))
                && typeInto(pager + QStringLiteral("/step1_invitecode"), QStringLiteral("AC-1"))
                && sendShowsNotice() && sendShowsNotice();
        });
}

// Creates the application object whose event loop the waits run on. The tested programs run in
// processes of their own.
QTEST_MAIN(tst_ServerAbsent)
#include "tst_ServerAbsent.moc"
