// The account drawers of the user menu on the loopback deployment, one program signed in through
// the sign-in screen, everything done by clicks and key presses on the real screens. "Change
// Password": the same password is refused with its text; a wrong current password three times
// signs her out; the right one changes it ("Your password has been changed."), after which the new
// password signs in and the old one is refused. "Terminate Account": a wrong password is refused
// ("Incorrect credentials - please try again.") and the account kept; the right one terminates it
// at the deployment, leaves no database or key file behind and shows the sign-in screen with an
// empty identity field. A failed step saves the window and its log under failures/<test
// function>/<step> in the build folder.

#include "E2eDriver.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTest>

#include <functional>

namespace {

using e2e::kSessionMs;
using e2e::kStepMs;

const QString kNewPassword = QStringLiteral("Brand-new-pass-42");
const QString kBox = QStringLiteral("messageBox");
const QString kLogin = QStringLiteral("loginScreen");

} // namespace

class tst_AccountDrawers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    // In this order: each case goes on from the state the one before left.
    void samePasswordIsRefused();
    void wrongCurrentPasswordThreeTimesSignsOut();
    void passwordIsChanged();
    void wrongPasswordKeepsTheAccount();
    void terminationLeavesNothingBehind();

private:
    bool step(const QString &name, const std::function<bool(QString *)> &body);
    e2e::Client &a() { return m_run.client(0); }
    QString user() { return m_run.deployment().accounts().value(0); }
    int waitMs(int ms) const { return e2e::scaledMs(ms); }

    // Chooses the entry of her user menu; true once the drawer has slid in (panel: the item that
    // slides, the drawer itself unless it has a panel).
    bool openFromMenu(
        const QString &label, const QString &drawer, const QString &panel, QString *error);
    // A click on a field of an open drawer, then the text typed.
    bool typeInto(const QString &field, const QString &text, QString *error);
    // Her password change from the drawer, as typed.
    bool changePassword(const QString &current, const QString &fresh, QString *error);
    // Waits for the message box with this text, then presses its first button.
    bool boxSaysThenOk(const QString &text, QString *error);
    // The sign-in screen, the name kept or typed, the password typed and Return.
    bool signInWith(const QString &password, QString *error);
    // The password is refused at the sign-in screen: the main view does not come.
    bool signInRefused(const QString &password, QString *error);

    e2e::Run m_run;
    QString m_password;
};

bool tst_AccountDrawers::step(const QString &name, const std::function<bool(QString *)> &body)
{
    return m_run.step(QStringLiteral(TOVRA_E2E_FAILURE_DIR), name, body);
}

bool tst_AccountDrawers::openFromMenu(
    const QString &label, const QString &drawer, const QString &panel, QString *error)
{
    return a().click(QStringLiteral("userProfile/menuArrow"), error)
        && a().waitFor(QStringLiteral("userPopup"), QStringLiteral("visible"),
            QStringLiteral("true"), waitMs(kStepMs), error)
        && a().click(QStringLiteral("userPopup/mainlabel[text=%1]").arg(label), error)
        && a().waitFor(
            drawer, QStringLiteral("visible"), QStringLiteral("true"), waitMs(kStepMs), error)
        && a().waitFor(panel, QStringLiteral("x"), QStringLiteral("0"), waitMs(kStepMs), error)
        && a().waitFor(
            panel, QStringLiteral("opacity"), QStringLiteral("1"), waitMs(kStepMs), error);
}

bool tst_AccountDrawers::typeInto(const QString &field, const QString &text, QString *error)
{
    return a().click(field, error) && a().type(text, error)
        && a().waitFor(field, QStringLiteral("text"), text, waitMs(kStepMs), error);
}

bool tst_AccountDrawers::changePassword(
    const QString &current, const QString &fresh, QString *error)
{
    const QString drawer = QStringLiteral("changePasswordView");
    return openFromMenu(QStringLiteral("Change Password"), drawer, drawer, error)
        && typeInto(drawer + QStringLiteral("/#inputOldPassword"), current, error)
        && typeInto(drawer + QStringLiteral("/#inputPasswordChange"), fresh, error)
        && typeInto(drawer + QStringLiteral("/#inputPasswordChange2"), fresh, error)
        && a().waitFor(drawer + QStringLiteral("/#changePasswordBtn"), QStringLiteral("enabled"),
            QStringLiteral("true"), waitMs(kStepMs), error)
        && a().click(drawer + QStringLiteral("/#changePasswordBtn"), error)
        && a().waitFor(
            drawer, QStringLiteral("visible"), QStringLiteral("false"), waitMs(kStepMs), error);
}

bool tst_AccountDrawers::boxSaysThenOk(const QString &text, QString *error)
{
    return a().waitFor(
               kBox, QStringLiteral("visible"), QStringLiteral("true"), waitMs(kSessionMs), error)
        && a().waitFor(kBox, QStringLiteral("messageText"), text, waitMs(kStepMs), error)
        && a().click(kBox + QStringLiteral("/button0"), error)
        && a().waitFor(
            kBox, QStringLiteral("visible"), QStringLiteral("false"), waitMs(kStepMs), error);
}

bool tst_AccountDrawers::signInWith(const QString &password, QString *error)
{
    if (!a().waitFor(
            kLogin, QStringLiteral("visible"), QStringLiteral("true"), waitMs(kSessionMs), error))
        return false;
    const QString shown
        = a().read(kLogin + QStringLiteral("/inputEmail"), QStringLiteral("text"), error);
    if (!error->isEmpty())
        return false;
    if (shown.isEmpty())
        return a().signIn(user(), password, error);
    // Whatever an attempt before left in the field goes first.
    return a().click(kLogin + QStringLiteral("/inputPassword"), error)
        && a().key(QStringLiteral("Ctrl+A"), error) && a().type(password, error)
        && a().waitFor(kLogin + QStringLiteral("/loginBtn"), QStringLiteral("enabled"),
            QStringLiteral("true"), waitMs(kStepMs), error)
        && a().key(QStringLiteral("Return"), error) && a().waitForMainView(user(), error);
}

bool tst_AccountDrawers::signInRefused(const QString &password, QString *error)
{
    return a().waitFor(
               kLogin, QStringLiteral("visible"), QStringLiteral("true"), waitMs(kSessionMs), error)
        && a().click(kLogin + QStringLiteral("/inputPassword"), error)
        && a().key(QStringLiteral("Ctrl+A"), error) && a().type(password, error)
        && a().waitFor(kLogin + QStringLiteral("/loginBtn"), QStringLiteral("enabled"),
            QStringLiteral("true"), waitMs(kStepMs), error)
        && a().key(QStringLiteral("Return"), error)
        // The screen's own refusal; the main view never came.
        && a().waitFor(kLogin + QStringLiteral("/invalidCredentialsRect"), QStringLiteral("shown"),
            QStringLiteral("true"), waitMs(kSessionMs), error)
        && a().waitFor(QStringLiteral("messageView"), QStringLiteral("visible"),
            QStringLiteral("false"), waitMs(kStepMs), error);
}

void tst_AccountDrawers::initTestCase()
{
    // A network that lets its users change their password.
    m_run.deployment().setUserSettings({ { QStringLiteral("canChangePassword"), true } });
    if (!step(QStringLiteral("the deployment and the program start"), [&](QString *error) {
            return m_run.start(QStringLiteral(TOVRA_E2E_DEPLOYMENT),
                       QStringLiteral(TOVRA_E2E_PROGRAM), 1, error)
                && a().loadBootstrap(m_run.deployment().bootstrapFile(), error)
                && a().signIn(user(), m_run.deployment().password(), error);
        }))
        return;
    m_password = m_run.deployment().password();
}

void tst_AccountDrawers::cleanupTestCase()
{
    m_run.stop();
}

void tst_AccountDrawers::samePasswordIsRefused()
{
    QVERIFY(!m_password.isEmpty());
    step(QStringLiteral("the same password again is refused with its text"), [&](QString *error) {
        return changePassword(m_password, m_password, error)
            && boxSaysThenOk(
                QStringLiteral("The new password must be different from the old password"), error)
            && a().waitFor(QStringLiteral("messageView"), QStringLiteral("visible"),
                QStringLiteral("true"), waitMs(kStepMs), error);
    });
}

void tst_AccountDrawers::wrongCurrentPasswordThreeTimesSignsOut()
{
    for (int attempt = 1; attempt <= 2; ++attempt) {
        if (!step(QStringLiteral("wrong current password, attempt %1").arg(attempt),
                [&](QString *error) {
                    return changePassword(QStringLiteral("not-her-password-%1").arg(attempt),
                               kNewPassword, error)
                        && boxSaysThenOk(QStringLiteral("Internal Failure"), error);
                }))
            return;
    }
    if (!step(QStringLiteral("the third wrong one signs her out"), [&](QString *error) {
            return changePassword(QStringLiteral("not-her-password-3"), kNewPassword, error)
                && a().waitFor(kBox, QStringLiteral("messageText"),
                    QStringLiteral("Invalid password attempts has been exceeded"),
                    waitMs(kSessionMs), error)
                && a().waitFor(kLogin, QStringLiteral("visible"), QStringLiteral("true"),
                    waitMs(kSessionMs), error)
                && a().waitFor(QStringLiteral("messageView"), QStringLiteral("visible"),
                    QStringLiteral("false"), waitMs(kStepMs), error);
        }))
        return;
    step(QStringLiteral("her password still signs in"), [&](QString *error) {
        const QString shown = a().read(kBox, QStringLiteral("visible"), error);
        if (shown == QLatin1String("true") && !a().click(kBox + QStringLiteral("/button0"), error))
            return false;
        return signInWith(m_password, error);
    });
}

void tst_AccountDrawers::passwordIsChanged()
{
    if (!step(QStringLiteral("the right password changes it"), [&](QString *error) {
            return changePassword(m_password, kNewPassword, error)
                && boxSaysThenOk(QStringLiteral("Your password has been changed."), error);
        }))
        return;
    const QString old = m_password;
    m_password = kNewPassword;
    if (!step(QStringLiteral("signed out, the old password is refused"),
            [&](QString *error) { return a().signOut(error) && signInRefused(old, error); }))
        return;
    step(QStringLiteral("the new password signs in"),
        [&](QString *error) { return signInWith(kNewPassword, error); });
}

void tst_AccountDrawers::wrongPasswordKeepsTheAccount()
{
    const QString drawer = QStringLiteral("terminateAccountView");
    const QString field = drawer + QStringLiteral("/#inputPassword");
    step(QStringLiteral("a wrong password terminates nothing"), [&](QString *error) {
        return openFromMenu(QStringLiteral("Terminate Account"), drawer,
                   drawer + QStringLiteral("/panel"), error)
            && typeInto(field, QStringLiteral("not-her-password"), error)
            && a().click(drawer + QStringLiteral("/#confirmButton"), error)
            && a().waitFor(kBox, QStringLiteral("messageText"),
                QStringLiteral("This will remove your account.\nAre you sure?"), waitMs(kStepMs),
                error)
            && a().click(kBox + QStringLiteral("/button0"), error) // "Terminate"
            && boxSaysThenOk(QStringLiteral("Incorrect credentials - please try again."), error)
            && a().waitFor(
                drawer, QStringLiteral("visible"), QStringLiteral("false"), waitMs(kStepMs), error)
            && a().waitFor(QStringLiteral("messageView"), QStringLiteral("visible"),
                QStringLiteral("true"), waitMs(kStepMs), error);
    });
    const QStringList events = m_run.deployment().events();
    QVERIFY2(!events.contains(QStringLiteral("terminated ") + user()), "terminated at once");
    for (const QString &event : events)
        QVERIFY2(!(event.startsWith(QStringLiteral("request "))
                     && event.contains(QStringLiteral("/doKill.php"))),
            qPrintable(event));
}

void tst_AccountDrawers::terminationLeavesNothingBehind()
{
    const QString drawer = QStringLiteral("terminateAccountView");
    if (!step(QStringLiteral("her password terminates the account"), [&](QString *error) {
            return openFromMenu(QStringLiteral("Terminate Account"), drawer,
                       drawer + QStringLiteral("/panel"), error)
                && typeInto(drawer + QStringLiteral("/#inputPassword"), m_password, error)
                && a().key(QStringLiteral("Return"), error)
                && a().waitFor(
                    kBox, QStringLiteral("visible"), QStringLiteral("true"), waitMs(kStepMs), error)
                && a().click(kBox + QStringLiteral("/button0"), error) // "Terminate"
                && m_run.deployment().waitForEvents(
                    [&](const QStringList &events) {
                        return events.contains(QStringLiteral("terminated ") + user());
                    },
                    waitMs(kSessionMs));
        }))
        return;
    step(QStringLiteral("the sign-in screen waits for a new user"), [&](QString *error) {
        return a().waitFor(kLogin, QStringLiteral("visible"), QStringLiteral("true"),
                   waitMs(kSessionMs), error)
            && a().waitFor(kLogin + QStringLiteral("/inputEmail"), QStringLiteral("text"),
                QString(), waitMs(kStepMs), error)
            && a().waitFor(QStringLiteral("messageView"), QStringLiteral("visible"),
                QStringLiteral("false"), waitMs(kStepMs), error);
    });
    // Nothing of the account stays in her data folder: no database, no key file. The device
    // settings file "ds.tvr" belongs to the machine's device identity and stays on purpose.
    const QString data = QDir(m_run.folder()).filePath(QStringLiteral("client1/data"));
    QStringList left;
    QDirIterator it(data, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (QFileInfo(file).fileName() == QLatin1String("ds.tvr"))
            continue;
        if (file.endsWith(QLatin1String(".db")) || file.endsWith(QLatin1String(".tvr"))
            || file.contains(QLatin1String(".db-")))
            left << file;
    }
    QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));
}

QTEST_GUILESS_MAIN(tst_AccountDrawers)

#include "tst_AccountDrawers.moc"
