// A company user's self-registration through the classic pager, in a real program process against
// the loopback deployment's executable, typed with key events and clicked with the mouse:
// - the e-mail page refuses a wrong invitation code with the server's box and warns of a public
//   mail domain; the right address and code go on;
// - the pager waits on the confirmation page until the link in the mail is followed at the
//   deployment, then moves on by itself;
// - the phone page texts a code to the typed number; a wrong code shows the error lines, the code
//   the deployment texted goes on;
// - the password page creates the account at the deployment and signs in;
// - the contacts page's "Continue" declines on this system; the network page's join puts the
//   account into the network that invited its address;
// - a forgotten password, confirmed by mail, registers the address afresh: the new password signs
//   in, the old one is refused.
// A failed step saves the window and all logs under failures/<test function>/<step>. With
// TOVRA_SHOT_DIR set, the pages are saved there as they show, light and dark.

#include "E2eDriver.h"

#include <QJsonArray>
#include <QTest>

#include <functional>

namespace {

using e2e::kSessionMs;
using e2e::kStepMs;

const QString kPager = QStringLiteral("registrationScreen");
const QString kLogin = QStringLiteral("loginScreen");
const QString kBox = QStringLiteral("messageBox");
const QString kHelper = QStringLiteral("@userSelfProvisioningHelper");

const QString kEmail = QStringLiteral("morgan@northwind.example");
const QString kCode = QStringLiteral("NW-4821");
const QString kPassword = QStringLiteral("Lantern-harbour-77");
const QString kNewPassword = QStringLiteral("Quiet-meadow-31");
// Typed with a dash; the page composes the number with the default country's code.
const QString kTypedNumber = QStringLiteral("202-555-0143");
const QString kNumber = QStringLiteral("+12025550143");

// The helper's page numbers.
enum Page {
    EnterEmail = 0,
    VerifyEmail = 1,
    EnterPhone = 2,
    VerifyPhone = 3,
    Password = 6,
    Contacts = 7,
    Network = 8
};

} // namespace

class tst_CompanyRegistration : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    // In this order: each case goes on from the state the one before left.
    void emailPageRefusesWrongCodeAndPublicDomain();
    void confirmedAddressMovesThePagerOn();
    void phoneIsVerifiedWithTheTextedCode();
    void passwordCreatesTheAccountAndNetworkIsJoined();
    void forgottenPasswordIsReplaced();

private:
    bool step(const QString &name, const std::function<bool(QString *)> &body);
    e2e::Client &a() { return m_run.client(0); }
    e2e::Deployment &deployment() { return m_run.deployment(); }
    int waitMs(int ms) const { return e2e::scaledMs(ms); }

    // The pager's strip has come to rest on its current page: a click aims where things stand.
    bool pagerAtRest(QString *error);
    // A click into a field, what it held selected and removed, then the text typed.
    bool typeInto(const QString &field, const QString &text, QString *error);
    bool pageIs(Page page, QString *error);
    // The first page shows (the helper names no page until its first answer).
    bool onEmailPage(QString *error);
    // The box with this text, then its first button pressed.
    bool boxSaysThenOk(const QString &text, QString *error);
    // The six digits typed into the code box, then Return.
    bool enterCode(const QString &code, QString *error);
    // A deployment command that must succeed.
    bool tell(const QString &command, QString *error);
    // The sign-in screen's password sign-in of the account; *refused whether the screen refused it.
    bool signIn(const QString &password, QString *error);
    bool signInRefused(const QString &password, QString *error);
    // The deployment received a sign-in: the registration's pages after the password run inside
    // the new session, which the main view shows only once they are done.
    bool signedInAtDeployment(QString *error);

    e2e::Run m_run;
};

bool tst_CompanyRegistration::step(const QString &name, const std::function<bool(QString *)> &body)
{
    return m_run.step(QStringLiteral(TOVRA_E2E_FAILURE_DIR), name, body);
}

bool tst_CompanyRegistration::pagerAtRest(QString *error)
{
    const QString view = kPager + QStringLiteral("/view");
    const bool atRest = QTest::qWaitFor(
        [&] {
            const double x = a().read(view, QStringLiteral("contentX"), error).toDouble();
            const double origin = a().read(view, QStringLiteral("originX"), error).toDouble();
            const double width = a().read(view, QStringLiteral("width"), error).toDouble();
            const int index = a().read(view, QStringLiteral("currentIndex"), error).toInt();
            return error->isEmpty() && width > 0 && qAbs(x - origin - index * width) < 0.5;
        },
        waitMs(kStepMs));
    if (!atRest && error->isEmpty())
        *error = QStringLiteral("the pager's pages are still moving");
    return atRest;
}

bool tst_CompanyRegistration::typeInto(const QString &field, const QString &text, QString *error)
{
    // The sign-in screen has no strip.
    if (field.startsWith(kPager) && !pagerAtRest(error))
        return false;
    return a().click(field, error) && a().key(QStringLiteral("Ctrl+A"), error)
        && a().key(QStringLiteral("Backspace"), error) && a().type(text, error)
        && a().waitFor(field, QStringLiteral("text"), text, waitMs(kStepMs), error);
}

bool tst_CompanyRegistration::pageIs(Page page, QString *error)
{
    return a().waitFor(
        kHelper, QStringLiteral("page"), QString::number(int(page)), waitMs(kSessionMs), error);
}

bool tst_CompanyRegistration::onEmailPage(QString *error)
{
    return a().waitFor(kPager + QStringLiteral("/step1_email"), QStringLiteral("visible"),
        QStringLiteral("true"), waitMs(kStepMs), error);
}

bool tst_CompanyRegistration::boxSaysThenOk(const QString &text, QString *error)
{
    return a().waitFor(
               kBox, QStringLiteral("visible"), QStringLiteral("true"), waitMs(kSessionMs), error)
        && a().waitFor(kBox, QStringLiteral("messageText"), text, waitMs(kStepMs), error)
        && a().click(kBox + QStringLiteral("/button0"), error)
        && a().waitFor(
            kBox, QStringLiteral("visible"), QStringLiteral("false"), waitMs(kStepMs), error);
}

bool tst_CompanyRegistration::enterCode(const QString &code, QString *error)
{
    const QString box = kPager + QStringLiteral("/codeContainer");
    if (!pagerAtRest(error) || !a().click(box + QStringLiteral("/codeArea"), error))
        return false;
    for (const QChar digit : code) {
        if (!a().key(QString(digit), error))
            return false;
    }
    return a().waitFor(box, QStringLiteral("confCode"), code, waitMs(kStepMs), error)
        && a().key(QStringLiteral("Return"), error);
}

bool tst_CompanyRegistration::tell(const QString &command, QString *error)
{
    const QString answer = deployment().ask(command, waitMs(kStepMs));
    if (answer == QLatin1String("ok"))
        return true;
    *error = QStringLiteral("the deployment answered \"%1\" to \"%2\"").arg(answer, command);
    return false;
}

bool tst_CompanyRegistration::signIn(const QString &password, QString *error)
{
    return a().waitFor(
               kLogin, QStringLiteral("visible"), QStringLiteral("true"), waitMs(kSessionMs), error)
        && typeInto(kLogin + QStringLiteral("/inputEmail"), kEmail, error)
        && typeInto(kLogin + QStringLiteral("/inputPassword"), password, error)
        && a().waitFor(kLogin + QStringLiteral("/loginBtn"), QStringLiteral("enabled"),
            QStringLiteral("true"), waitMs(kStepMs), error)
        && a().key(QStringLiteral("Return"), error);
}

bool tst_CompanyRegistration::signInRefused(const QString &password, QString *error)
{
    return signIn(password, error)
        && a().waitFor(kLogin + QStringLiteral("/invalidCredentialsRect"), QStringLiteral("shown"),
            QStringLiteral("true"), waitMs(kSessionMs), error)
        && a().waitFor(QStringLiteral("messageView"), QStringLiteral("visible"),
            QStringLiteral("false"), waitMs(kStepMs), error);
}

bool tst_CompanyRegistration::signedInAtDeployment(QString *error)
{
    const bool signedIn = deployment().waitForEvents(
        [](const QStringList &events) {
            return events.join(QLatin1Char('\n')).contains(QLatin1String("/doLogin.php"));
        },
        waitMs(kSessionMs));
    if (!signedIn)
        *error = QStringLiteral("the deployment received no sign-in");
    return signedIn;
}

void tst_CompanyRegistration::initTestCase()
{
    // One invitation code naming no number (the user types it), no identity video, the address
    // confirmed only when the test follows the mail's link, and the network that invites it.
    deployment().setSelfProvisioning(
        { { QStringLiteral("invites"),
              QJsonArray { QJsonObject { { QStringLiteral("code"), kCode } } } },
            { QStringLiteral("steps"), QJsonArray { 2, 3, 4, 5 } },
            // Its users sign in with their addresses: the e-mail fields check addresses.
            { QStringLiteral("emailUserIds"), true },
            { QStringLiteral("networks"),
                QJsonArray { QJsonObject { { QStringLiteral("id"), QStringLiteral("N1") },
                    { QStringLiteral("name"), QStringLiteral("Northwind Traders") },
                    { QStringLiteral("admins"),
                        QJsonArray { QStringLiteral("admin@northwind.example") } } } } },
            { QStringLiteral("networkInvites"),
                QJsonArray { QJsonObject { { QStringLiteral("user"), kEmail },
                    { QStringLiteral("network"), QStringLiteral("N1") } } } } });
    const QStringList edition { QStringLiteral("--edition"), QStringLiteral("professional") };
    step(QStringLiteral("a company edition pointed at the deployment shows its sign-in"),
        [&](QString *error) {
            if (!m_run.start(QStringLiteral(TOVRA_E2E_DEPLOYMENT),
                    QStringLiteral(TOVRA_E2E_PROGRAM), 1, error,
                    [&edition](int) { return edition; })
                || !a().loadBootstrap(deployment().bootstrapFile(), error))
                return false;
            // A file loaded in this run marks the environment as configured, which takes the
            // registration line away; the next start keeps the deployment without the mark.
            a().stop();
            return a().start(QStringLiteral(TOVRA_E2E_PROGRAM), m_run.folder(), error, edition)
                && a().waitFor(kLogin, QStringLiteral("visible"), QStringLiteral("true"),
                    waitMs(kStepMs), error)
                && a().click(kLogin + QStringLiteral("/labelAccountRegistration"), error)
                && a().waitFor(kPager, QStringLiteral("visible"), QStringLiteral("true"),
                    waitMs(kStepMs), error)
                && onEmailPage(error);
        });
}

void tst_CompanyRegistration::cleanupTestCase()
{
    m_run.stop();
}

void tst_CompanyRegistration::emailPageRefusesWrongCodeAndPublicDomain()
{
    QVERIFY(!QTest::currentTestFailed());
    const QString email = kPager + QStringLiteral("/step1_email");
    const QString code = kPager + QStringLiteral("/step1_invitecode");
    const QString button = kPager + QStringLiteral("/step1_registerBtn");
    if (!step(QStringLiteral("a wrong invitation code is refused"), [&](QString *error) {
            return typeInto(email, kEmail, error)
                && typeInto(code, QStringLiteral("NW-0000"), error)
                && a().waitFor(button, QStringLiteral("enabled"), QStringLiteral("true"),
                    waitMs(kStepMs), error)
                && pagerAtRest(error) && a().shots(QStringLiteral("registration-email"), error)
                && a().click(button, error)
                && boxSaysThenOk(QStringLiteral("Invitation code is invalid."), error)
                && onEmailPage(error);
        }))
        return;
    if (!step(QStringLiteral("a public mail domain is warned of"), [&](QString *error) {
            return typeInto(code, kCode, error)
                && typeInto(email, QStringLiteral("morgan@gmail.com"), error)
                && a().waitFor(button, QStringLiteral("enabled"), QStringLiteral("true"),
                    waitMs(kStepMs), error)
                && a().key(QStringLiteral("Return"), error)
                && a().waitFor(kPager + QStringLiteral("/publicEmailWarningContainer"),
                    QStringLiteral("visible"), QStringLiteral("true"), waitMs(kSessionMs), error)
                && pagerAtRest(error)
                && a().shots(QStringLiteral("registration-public-domain"), error)
                && onEmailPage(error);
        }))
        return;
    step(QStringLiteral("the right address and code go on"), [&](QString *error) {
        return typeInto(email, kEmail, error)
            && a().waitFor(kPager + QStringLiteral("/publicEmailWarningContainer"),
                QStringLiteral("visible"), QStringLiteral("false"), waitMs(kStepMs), error)
            && a().waitFor(
                button, QStringLiteral("enabled"), QStringLiteral("true"), waitMs(kStepMs), error)
            && a().click(button, error) && pageIs(VerifyEmail, error);
    });
}

void tst_CompanyRegistration::confirmedAddressMovesThePagerOn()
{
    step(QStringLiteral("the pager waits for the mail's link"), [&](QString *error) {
        // The program looked at the address at least once before the link is followed.
        return deployment().waitForEvents(
                   [](const QStringList &events) {
                       int looks = 0;
                       for (const QString &event : events)
                           looks += event.contains(QLatin1String("/provisionUser.php"));
                       // two refused begins, the begin, then the first look
                       return looks >= 4;
                   },
                   waitMs(kSessionMs))
            && a().waitFor(kHelper, QStringLiteral("verifiedEmail"), QStringLiteral("false"),
                waitMs(kStepMs), error)
            && pageIs(VerifyEmail, error) && pagerAtRest(error)
            && a().shots(QStringLiteral("registration-verify-email"), error);
    });
    step(QStringLiteral("the followed link moves it on"), [&](QString *error) {
        return tell(QStringLiteral("confirm-email ") + kEmail, error)
            && a().waitFor(kHelper, QStringLiteral("verifiedEmail"), QStringLiteral("true"),
                waitMs(kSessionMs), error)
            && pageIs(EnterPhone, error);
    });
}

void tst_CompanyRegistration::phoneIsVerifiedWithTheTextedCode()
{
    QString texted;
    if (!step(QStringLiteral("the typed number gets a code"), [&](QString *error) {
            const QString send = kPager + QStringLiteral("/sendSMSBtn");
            if (!(typeInto(kPager + QStringLiteral("/countryCodeSelector/phoneEntry"), kTypedNumber,
                      error)
                    && a().waitFor(send, QStringLiteral("enabled"), QStringLiteral("true"),
                        waitMs(kStepMs), error)
                    && pagerAtRest(error) && a().shots(QStringLiteral("registration-phone"), error)
                    && a().click(send, error) && pageIs(VerifyPhone, error)))
                return false;
            texted = deployment().waitForTextedCode(kNumber, waitMs(kSessionMs));
            if (texted.size() != 6)
                *error = QStringLiteral("no code texted to ") + kNumber;
            return texted.size() == 6;
        }))
        return;
    if (!step(QStringLiteral("a wrong code shows the error lines"), [&](QString *error) {
            const QString wrong = texted == QLatin1String("100000") ? QStringLiteral("100001")
                                                                    : QStringLiteral("100000");
            return enterCode(wrong, error)
                && a().waitFor(kPager + QStringLiteral("/badSmsCodeLbl"), QStringLiteral("visible"),
                    QStringLiteral("true"), waitMs(kSessionMs), error)
                && a().waitFor(kPager + QStringLiteral("/badSmsCodeLbl2"),
                    QStringLiteral("visible"), QStringLiteral("true"), waitMs(kStepMs), error)
                && pagerAtRest(error) && a().shots(QStringLiteral("registration-wrong-code"), error)
                && pageIs(VerifyPhone, error);
        }))
        return;
    step(QStringLiteral("the texted code goes on to the password"), [&](QString *error) {
        return enterCode(texted, error) && pageIs(Password, error)
            && a().waitFor(kHelper, QStringLiteral("invalidSmsCode"), QStringLiteral("false"),
                waitMs(kStepMs), error);
    });
}

void tst_CompanyRegistration::passwordCreatesTheAccountAndNetworkIsJoined()
{
    if (!step(QStringLiteral("the password creates the account and signs in"), [&](QString *error) {
            const QString create = kPager + QStringLiteral("/createAccountBtn");
            return typeInto(kPager + QStringLiteral("/inputPasswordCreate"), kPassword, error)
                && typeInto(kPager + QStringLiteral("/inputPasswordCreate2"), kPassword, error)
                && a().waitFor(create, QStringLiteral("enabled"), QStringLiteral("true"),
                    waitMs(kStepMs), error)
                && a().click(create, error) && pageIs(Contacts, error)
                && signedInAtDeployment(error);
        }))
        return;
    if (!step(QStringLiteral("\"Continue\" declines the contacts here"), [&](QString *error) {
            const QString proceed = kPager + QStringLiteral("/askContinueBtn");
            return a().waitFor(proceed, QStringLiteral("btnLabelText"), QStringLiteral("Continue"),
                       waitMs(kStepMs), error)
                && pagerAtRest(error) && a().shots(QStringLiteral("registration-contacts"), error)
                && a().click(proceed, error) && pageIs(Network, error)
                && a().waitFor(kPager + QStringLiteral("/networkNameLbl"), QStringLiteral("text"),
                    QStringLiteral("Northwind Traders"), waitMs(kStepMs), error)
                && a().waitFor(kPager + QStringLiteral("/networkAdminEmail"),
                    QStringLiteral("text"), QStringLiteral("admin@northwind.example"),
                    waitMs(kStepMs), error)
                && pagerAtRest(error) && a().shots(QStringLiteral("registration-network"), error);
        }))
        return;
    // The contacts were declined: nothing was asked of the address book.
    QVERIFY(
        !deployment().events().join(QLatin1Char('\n')).contains(QLatin1String("/inviteUsers.php")));
    step(
        QStringLiteral("the join puts the account into the inviting network"), [&](QString *error) {
            if (!(pagerAtRest(error) && a().click(kPager + QStringLiteral("/joinArea"), error)
                    && a().waitFor(QStringLiteral("messageView"), QStringLiteral("visible"),
                        QStringLiteral("true"), waitMs(kSessionMs), error)
                    && a().waitFor(QStringLiteral("@tovraDashboardData"),
                        QStringLiteral("joinedNetworkName"), QStringLiteral("Northwind Traders"),
                        waitMs(kSessionMs), error)))
                return false;
            const QString network
                = deployment().ask(QStringLiteral("network-of ") + kEmail, waitMs(kStepMs));
            if (network != QLatin1String("N1"))
                *error = QStringLiteral("the deployment keeps the account in \"%1\"").arg(network);
            // The session the registration signed in is the one the main view shows.
            return network == QLatin1String("N1")
                && a().waitFor(QStringLiteral("@tovraDashboardData"), QStringLiteral("myUserId"),
                    kEmail, waitMs(kStepMs), error)
                && a().dismissNewDeviceBanner(error);
        });
}

void tst_CompanyRegistration::forgottenPasswordIsReplaced()
{
    if (!step(QStringLiteral("the forgotten-password road asks for the address"),
            [&](QString *error) {
                return a().signOut(error)
                    && a().click(kLogin + QStringLiteral("/labelForgotPassword"), error)
                    && a().waitFor(kPager + QStringLiteral("/continueButton"),
                        QStringLiteral("visible"), QStringLiteral("true"), waitMs(kStepMs), error)
                    && pagerAtRest(error)
                    && a().shots(QStringLiteral("registration-forgotten"), error)
                    && a().click(kPager + QStringLiteral("/continueButton"), error)
                    && a().waitFor(kPager + QStringLiteral("/step1_invitecode"),
                        QStringLiteral("visible"), QStringLiteral("false"), waitMs(kStepMs), error)
                    && typeInto(kPager + QStringLiteral("/step1_email"), kEmail, error)
                    && a().waitFor(kPager + QStringLiteral("/step1_registerBtn"),
                        QStringLiteral("enabled"), QStringLiteral("true"), waitMs(kStepMs), error)
                    && a().key(QStringLiteral("Return"), error) && pageIs(VerifyEmail, error);
            }))
        return;
    if (!step(QStringLiteral("the confirmed address takes a new password"), [&](QString *error) {
            const QString create = kPager + QStringLiteral("/createAccountBtn");
            return tell(QStringLiteral("confirm-email ") + kEmail, error) && pageIs(Password, error)
                && typeInto(kPager + QStringLiteral("/inputPasswordCreate"), kNewPassword, error)
                && typeInto(kPager + QStringLiteral("/inputPasswordCreate2"), kNewPassword, error)
                && a().waitFor(create, QStringLiteral("enabled"), QStringLiteral("true"),
                    waitMs(kStepMs), error)
                && a().click(create, error)
                && a().waitFor(QStringLiteral("@tovraDashboardData"), QStringLiteral("myUserId"),
                    kEmail, waitMs(kSessionMs), error);
        }))
        return;
    if (!step(QStringLiteral("signed out, the old password is refused"), [&](QString *error) {
            // Whatever page the registration shows after its sign-in, the main view comes.
            return a().waitFor(QStringLiteral("messageView"), QStringLiteral("visible"),
                       QStringLiteral("true"), waitMs(kSessionMs), error)
                && a().dismissNewDeviceBanner(error) && a().signOut(error)
                && signInRefused(kPassword, error);
        }))
        return;
    step(QStringLiteral("the new password signs in"), [&](QString *error) {
        return signIn(kNewPassword, error)
            && a().waitFor(QStringLiteral("messageView"), QStringLiteral("visible"),
                QStringLiteral("true"), waitMs(kSessionMs), error)
            && a().waitFor(QStringLiteral("@tovraDashboardData"), QStringLiteral("myUserId"),
                kEmail, waitMs(kStepMs), error);
    });
}

QTEST_GUILESS_MAIN(tst_CompanyRegistration)

#include "tst_CompanyRegistration.moc"
