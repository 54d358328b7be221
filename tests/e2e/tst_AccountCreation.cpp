// A new user's first steps in real program processes against the loopback deployment's
// executable, typed with key events into the real screens:
// - a company edition's first start shows the configuration-file screen; a wrong passphrase is
//   refused with a box and leaves the program as it was, the right one points it at the
//   deployment, where an account then signs in;
// - the product edition, pointed at the deployment by a configuration file loaded on an earlier
//   run, creates an account on the consumer screen: a name that is taken brings the server's
//   answer in a box and leaves the form filled, the next name creates the account, the sign-in
//   follows and the main view shows.
// A failed step saves the window and all logs under failures/<test function>/<step>. With
// TOVRA_SHOT_DIR set, the filled consumer screen, its box for a taken name and the refused
// configuration file are saved there ("consumer-filled.png", "consumer-taken.png",
// "configuration-refused.png").

#include "E2eDriver.h"

#include <QDir>
#include <QTest>

#include <functional>

// Drives a running program from outside and judges it by what its screens, its models and the
// deployment report. Each test owns one Run, which holds the deployment and a single program, and
// moves through named steps. A step's body returns true, or false with the reason in its error
// string. The steps share the state of the program on screen, so each one builds on the form, file
// or box that the step before left behind, and a failed step ends the test. The helpers outside
// the class follow the same bool-and-error convention, so they chain with && inside a body.
class tst_AccountCreation : public QObject
{
    Q_OBJECT
private slots:
    void companyFirstStartLoadsTheConfigurationFile();
    void productCreatesAnAccount();

private:
    // Passes the body on to Run::step with the one failure folder that both tests use. The result
    // matters to callers: every step but a test's last returns from the test on false, because the
    // next body would act on a screen that never came up.
    bool step(e2e::Run &run, const QString &name, const std::function<bool(QString *)> &body)
    {
        return run.step(QStringLiteral(TOVRA_E2E_FAILURE_DIR), name, body);
    }
};

namespace {

// Root object names of the two screens. A child is addressed by appending "/" and its name, so a
// renamed screen needs a change only here.
const QString kBootStrap = QStringLiteral("bootStrapScreen");
const QString kConsumer = QStringLiteral("messengerRegistrationScreen");

// Clicks into a field and types the text with key events, replacing what it held.
bool typeInto(e2e::Client &client, const QString &field, const QString &text, QString *error)
{
    // The click gives the field the focus that the key events need, then select-all and Backspace
    // empty it. The chain stops at the first failure and keeps that call's error. The closing wait
    // compares the whole text, so a lost key or a leftover character fails here and not at some
    // later button.
    return client.click(field, error) && client.key(QStringLiteral("Ctrl+A"), error)
        && client.key(QStringLiteral("Backspace"), error) && client.type(text, error)
        && client.waitFor(field, QStringLiteral("text"), text, e2e::scaledMs(e2e::kStepMs), error);
}

// Exact, case-sensitive comparison of a value already read; it does not wait. The error is written
// only on a mismatch, so a passing check leaves an earlier message alone.
bool expect(const QString &what, const QString &actual, const QString &wanted, QString *error)
{
    if (actual == wanted)
        return true;
    *error = QStringLiteral("%1 reads \"%2\", not \"%3\"").arg(what, actual, wanted);
    return false;
}

// Requests the deployment received so far.
int requestsSeen(e2e::Deployment &deployment)
{
    // The count covers the deployment's whole event list, so it means something only as a
    // difference between two moments. The space in the prefix belongs to the match: of "request
    // a", "requested b" and "request c", two count.
    int requests = 0;
    for (const QString &event : deployment.events())
        requests += event.startsWith(QLatin1String("request ")) ? 1 : 0;
    return requests;
}

} // namespace

void tst_AccountCreation::companyFirstStartLoadsTheConfigurationFile()
{
    // Local to the test, so the other test gets its own deployment and program. The client and
    // deployment references taken below point into it and must not outlive it.
    e2e::Run run;
    if (!step(
            run, QStringLiteral("the deployment and a company edition start"), [&](QString *error) {
                return run.start(QStringLiteral(TOVRA_E2E_DEPLOYMENT),
                    QStringLiteral(TOVRA_E2E_PROGRAM), 1, error, [](int) {
                        // Extra command-line arguments for the started program. The callback's
                        // number is ignored because only one program is started.
                        return QStringList { QStringLiteral("--edition"),
                            QStringLiteral("enterprise") };
                    });
            }))
        return;
    e2e::Client &client = run.client(0);
    e2e::Deployment &deployment = run.deployment();
    // Taken once the program is up and before any screen is used, so requests made during the
    // start do not count. The wrong-passphrase step expects this exact number again: a step added
    // in between must not cause a request.
    const int requestsBefore = requestsSeen(deployment);

    if (!step(run, QStringLiteral("the first start shows the configuration-file screen"),
            [&](QString *error) {
                return client.waitFor(kBootStrap, QStringLiteral("visible"), QStringLiteral("true"),
                           e2e::scaledMs(e2e::kStepMs), error)
                    && client.waitFor(kBootStrap + QStringLiteral("/continueButton"),
                        QStringLiteral("enabled"), QStringLiteral("false"),
                        e2e::scaledMs(e2e::kStepMs), error);
            }))
        return;

    if (!step(run, QStringLiteral("the sealed file is chosen through the file dialog"),
            [&](QString *error) {
                // The click has to come first, as it opens the dialog that the next call answers.
                // The field then shows the bare file name, not the path, and Continue becomes
                // enabled on the file alone, while the passphrase is still untyped.
                return client.click(kBootStrap + QStringLiteral("/chooseFile"), error)
                    && client.answerFileDialog({ deployment.sealedBootstrapFile() }, error)
                    && client.waitFor(kBootStrap + QStringLiteral("/fileField"),
                        QStringLiteral("text"), QStringLiteral("bootstrap.tovra"),
                        e2e::scaledMs(e2e::kStepMs), error)
                    && client.waitFor(kBootStrap + QStringLiteral("/continueButton"),
                        QStringLiteral("enabled"), QStringLiteral("true"),
                        e2e::scaledMs(e2e::kStepMs), error);
            }))
        return;

    if (!step(run, QStringLiteral("a wrong passphrase is refused and changes nothing"),
            [&](QString *error) {
                // Appending "x" makes a passphrase that is sure to differ from the right one,
                // whatever the deployment's password is. Return submits the form from the
                // passphrase field, and the wait for the box keeps the reads below from running
                // too early.
                if (!(typeInto(client, kBootStrap + QStringLiteral("/inputPassPhrase"),
                          deployment.password() + QStringLiteral("x"), error)
                        && client.key(QStringLiteral("Return"), error)
                        && client.waitFor(QStringLiteral("messageBox"), QStringLiteral("visible"),
                            QStringLiteral("true"), e2e::scaledMs(e2e::kStepMs), error)))
                    return false;
                // These four reads happen while the box is still open and share one error string,
                // which is looked at once after the last of them.
                const QString text = client.read(
                    QStringLiteral("messageBox"), QStringLiteral("messageText"), error);
                const QString title
                    = client.read(QStringLiteral("messageBox"), QStringLiteral("titleText"), error);
                const QString onPrem = client.read(
                    QStringLiteral("@environmentMgr"), QStringLiteral("isOnPrem"), error);
                const QString shown = client.read(kBootStrap, QStringLiteral("visible"), error);
                // The error is tested before any comparison: a failed read would otherwise go on
                // into expect, whose mismatch message would replace the real cause. The box must
                // name the file by its full native path, unlike the field.
                if (!error->isEmpty()
                    || !expect(QStringLiteral("the box"), text,
                        QStringLiteral("The passphrase does not open the configuration file %1. "
                                       "Please check it and try again.")
                            .arg(QDir::toNativeSeparators(deployment.sealedBootstrapFile())),
                        error)
                    || !expect(QStringLiteral("the box's title"), title,
                        QStringLiteral("Configuration file error"), error)
                    || !expect(QStringLiteral("isOnPrem"), onPrem, QStringLiteral("false"), error)
                    || !expect(QStringLiteral("the screen's visibility"), shown,
                        QStringLiteral("true"), error))
                    return false;
                // An unchanged count shows that the refusal came without asking the deployment.
                if (requestsSeen(deployment) != requestsBefore) {
                    *error = QStringLiteral("the program reached the deployment");
                    return false;
                }
                // The picture is taken before the click that closes the box. The file name must
                // still be in its field afterwards, because the next step types only a passphrase
                // and does not choose the file again.
                return client.shot(QStringLiteral("configuration-refused"), error)
                    && client.click(QStringLiteral("messageBox/button0"), error)
                    && client.waitFor(QStringLiteral("messageBox"), QStringLiteral("visible"),
                        QStringLiteral("false"), e2e::scaledMs(e2e::kStepMs), error)
                    && client.waitFor(kBootStrap + QStringLiteral("/fileField"),
                        QStringLiteral("text"), QStringLiteral("bootstrap.tovra"),
                        e2e::scaledMs(e2e::kStepMs), error);
            }))
        return;

    if (!step(run, QStringLiteral("the right passphrase points the program at the deployment"),
            [&](QString *error) {
                // typeInto replaces the wrong passphrase. isOnPrem, read as false after the
                // refusal, must now turn true, and no box may be showing.
                return typeInto(client, kBootStrap + QStringLiteral("/inputPassPhrase"),
                           deployment.password(), error)
                    && client.key(QStringLiteral("Return"), error)
                    && client.waitFor(QStringLiteral("loginScreen"), QStringLiteral("visible"),
                        QStringLiteral("true"), e2e::scaledMs(e2e::kStepMs), error)
                    && client.waitFor(QStringLiteral("@environmentMgr"), QStringLiteral("isOnPrem"),
                        QStringLiteral("true"), e2e::scaledMs(e2e::kStepMs), error)
                    && client.waitFor(QStringLiteral("messageBox"), QStringLiteral("visible"),
                        QStringLiteral("false"), e2e::scaledMs(e2e::kStepMs), error);
            }))
        return;

    // A company badge names the user by first and last name: the session's user id tells.
    step(run, QStringLiteral("an account of the deployment signs in"), [&](QString *error) {
        // value(0) yields an empty name instead of failing on an empty account list. The same
        // string is used to sign in and to check myUserId, so the account must be listed in the
        // spelling the session reports.
        const QString user = deployment.accounts().value(0);
        return client.startSignIn(user, deployment.password(), error)
            && client.waitFor(QStringLiteral("messageView"), QStringLiteral("visible"),
                QStringLiteral("true"), e2e::scaledMs(e2e::kSessionMs), error)
            && client.waitFor(QStringLiteral("@tovraDashboardData"), QStringLiteral("myUserId"),
                user, e2e::scaledMs(e2e::kStepMs), error)
            && client.dismissNewDeviceBanner(error);
    });
}

void tst_AccountCreation::productCreatesAnAccount()
{
    e2e::Run run;
    if (!step(run, QStringLiteral("the deployment and the product start"), [&](QString *error) {
            return run.start(
                QStringLiteral(TOVRA_E2E_DEPLOYMENT), QStringLiteral(TOVRA_E2E_PROGRAM), 1, error);
        }))
        return;
    e2e::Client &client = run.client(0);
    e2e::Deployment &deployment = run.deployment();

    // A file loaded in this run marks the environment as configured, which takes the sign-in
    // screen's registration line away; the next start keeps the deployment without the mark.
    if (!step(run, QStringLiteral("a run before points the program at the deployment"),
            [&](QString *error) {
                // This call takes the plain bootstrap file, not the sealed one of the other test,
                // so no passphrase is involved.
                if (!client.loadBootstrap(deployment.bootstrapFile(), error))
                    return false;
                // The same Client is stopped and started again in the run's folder, so the
                // reference held above stays usable for the later steps.
                client.stop();
                return client.start(QStringLiteral(TOVRA_E2E_PROGRAM), run.folder(), error);
            }))
        return;

    if (!step(run, QStringLiteral("the sign-in screen's registration line opens the screen"),
            [&](QString *error) {
                // isOnPrem must read false before the click: that shows the mark is gone, and with
                // it the reason for the registration line to be missing.
                return client.waitFor(QStringLiteral("loginScreen"), QStringLiteral("visible"),
                           QStringLiteral("true"), e2e::scaledMs(e2e::kStepMs), error)
                    && client.waitFor(QStringLiteral("@environmentMgr"), QStringLiteral("isOnPrem"),
                        QStringLiteral("false"), e2e::scaledMs(e2e::kStepMs), error)
                    && client.click(QStringLiteral("loginScreen/labelAccountRegistration"), error)
                    && client.waitFor(kConsumer, QStringLiteral("visible"), QStringLiteral("true"),
                        e2e::scaledMs(e2e::kStepMs), error);
            }))
        return;

    const QString password = QStringLiteral("Four words, not one");
    if (!step(run, QStringLiteral("a taken name brings the server's answer; the form stays"),
            [&](QString *error) {
                // The enabled button is awaited before Return submits the form. The box gets the
                // longer session limit because it depends on the server's answer. Waiting for the
                // label to read "Sign Up" comes before the spinner is read below, since that read
                // takes the value of the moment.
                if (!(typeInto(client, kConsumer + QStringLiteral("/tovra_id"),
                          QStringLiteral("Peer1"), error)
                        && typeInto(client, kConsumer + QStringLiteral("/inputPasswordCreate"),
                            password, error)
                        && typeInto(client, kConsumer + QStringLiteral("/inputPasswordCreate2"),
                            password, error)
                        && client.waitFor(kConsumer + QStringLiteral("/register_button"),
                            QStringLiteral("enabled"), QStringLiteral("true"),
                            e2e::scaledMs(e2e::kStepMs), error)
                        && client.shot(QStringLiteral("consumer-filled"), error)
                        && client.key(QStringLiteral("Return"), error)
                        && client.waitFor(QStringLiteral("messageBox"), QStringLiteral("visible"),
                            QStringLiteral("true"), e2e::scaledMs(e2e::kSessionMs), error)
                        && client.waitFor(kConsumer + QStringLiteral("/register_button"),
                            QStringLiteral("btnLabelText"), QStringLiteral("Sign Up"),
                            e2e::scaledMs(e2e::kStepMs), error)))
                    return false;
                const QString text = client.read(
                    QStringLiteral("messageBox"), QStringLiteral("messageText"), error);
                const QString name = client.read(
                    kConsumer + QStringLiteral("/tovra_id"), QStringLiteral("text"), error);
                const QString confirmation
                    = client.read(kConsumer + QStringLiteral("/inputPasswordCreate2"),
                        QStringLiteral("text"), error);
                const QString spinner = client.read(kConsumer + QStringLiteral("/accountSpinner"),
                    QStringLiteral("visible"), error);
                if (!error->isEmpty())
                    return false;
                // Only an empty text fails, as the wording is the server's own and is not fixed
                // here.
                if (text.isEmpty()) {
                    *error = QStringLiteral("the box has no text");
                    return false;
                }
                // The kept confirmation is more than a courtesy to the user: the next step changes
                // only the name and submits with the passwords typed here.
                return expect(QStringLiteral("the name"), name, QStringLiteral("Peer1"), error)
                    && expect(QStringLiteral("the confirmation"), confirmation, password, error)
                    && expect(QStringLiteral("the busy indicator"), spinner,
                        QStringLiteral("false"), error)
                    && client.shot(QStringLiteral("consumer-taken"), error)
                    && client.click(QStringLiteral("messageBox/button0"), error)
                    && client.waitFor(QStringLiteral("messageBox"), QStringLiteral("visible"),
                        QStringLiteral("false"), e2e::scaledMs(e2e::kStepMs), error)
                    && client.waitFor(kConsumer, QStringLiteral("visible"), QStringLiteral("true"),
                        e2e::scaledMs(e2e::kStepMs), error);
            }))
        return;

    if (!step(run, QStringLiteral("the next name creates the account and signs in"),
            [&](QString *error) {
                // The name is typed as "NewUser1" but the main view is awaited for "newuser1": the
                // account's id is the lower-case form.
                return typeInto(client, kConsumer + QStringLiteral("/tovra_id"),
                           QStringLiteral("NewUser1"), error)
                    && client.waitFor(kConsumer + QStringLiteral("/register_button"),
                        QStringLiteral("enabled"), QStringLiteral("true"),
                        e2e::scaledMs(e2e::kStepMs), error)
                    && client.click(kConsumer + QStringLiteral("/register_button"), error)
                    && client.waitForMainView(QStringLiteral("newuser1"), error);
            }))
        return;

    step(run, QStringLiteral("the deployment knows the device of \"newuser1\""),
        [&](QString *error) {
            // The predicate is given the list of events and passes on one such as "request ...
            // newuser1". The leading space in the suffix keeps a longer name that merely ends in
            // "newuser1" from matching. The wait reports only true or false, so the error is
            // filled in afterwards.
            const bool seen = deployment.waitForEvents(
                [](const QStringList &events) {
                    for (const QString &event : events) {
                        if (event.startsWith(QLatin1String("request "))
                            && event.endsWith(QLatin1String(" newuser1")))
                            return true;
                    }
                    return false;
                },
                e2e::scaledMs(e2e::kStepMs));
            if (!seen)
                *error = QStringLiteral("no request signed by a device of newuser1");
            return seen;
        });
}

// Supplies main(), which runs the private slots in the order they are declared. The moc include
// after it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(tst_AccountCreation)
#include "tst_AccountCreation.moc"
