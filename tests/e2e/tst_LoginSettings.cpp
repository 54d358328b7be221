// The login and message settings drawers through the real main window and its user menu, against
// the loopback deployment: automatic unlocking and auto-login switched on (a wrong password
// first), the program restarted on the same data: signed in directly with both switches on;
// auto-login switched off and restarted again: the sign-in screen. A failed step saves the window
// and the logs under failures/<test function>/<step> in the build folder. With TOVRA_SHOT_DIR set,
// the window with each drawer open is saved there, light and dark ("login-settings-light.png"...).

#include "E2eDriver.h"

#include <QDir>
#include <QTest>

#include <functional>

// Drives a separately started program by item paths such as "loginSettingsView/optionAutoLogin",
// sending clicks and keys and then waiting for a property to reach a value. Each case is split
// into named steps, and a step is a chain of conditions that stops at its first failure and passes
// that error text up. The cases share one run and one data folder, so the settings a case leaves
// behind are what the next one starts from. Switches are checked in the drawer and also through
// "@tovraSettings", which shows that the setting behind the switch changed too.
class tst_LoginSettings : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    // Qt Test runs these slots in the order they are declared, and the cases rely on it. The first
    // leaves isAutoLoginEnabled and isAutoUnlockMessages both true, the second only looks at them
    // after a restart, and the third turns auto-login off and expects automatic unlocking to have
    // stayed true.
    void switchesOnWithAWrongPasswordFirst();
    void restartSignsInDirectly();
    void autoLoginOffRestartShowsSignIn();

private:
    bool step(const QString &name, const std::function<bool(QString *)> &body)
    {
        return m_run.step(QStringLiteral(TOVRA_E2E_FAILURE_DIR), name, body);
    }
    e2e::Client &client() { return m_run.client(0); }
    // Through the badge's menu, as a user: the drawer of that entry, opened and slid in.
    bool openFromMenu(const QString &label, const QString &drawer, QString *error);
    bool closeDrawer(const QString &drawer, QString *error);
    bool restart(QString *error);

    // Holds the deployment, the program and their folder for the whole class. A restart replaces
    // the process but keeps this object, which is how the settings carry over.
    e2e::Run m_run;
    // Tells only whether the signed-in start worked, not whether earlier cases passed. When
    // several cases fail, look at the first one: the later ones may just lack the settings it
    // should have left.
    bool m_ready = false;
};

namespace {
const QString kLogin = QStringLiteral("loginSettingsView");
const QString kMessage = QStringLiteral("messageSettingsView");
const QString kAutoLogin = QStringLiteral("loginSettingsView/optionAutoLogin");
const QString kPassword = QStringLiteral("loginSettingsView/verifyPassword");
const QString kAutoUnlock = QStringLiteral("messageSettingsView/optionAutoUnlockMsgs");
const QString kTrue = QStringLiteral("true");
const QString kFalse = QStringLiteral("false");
} // namespace

// The label picks the menu entry by its text, so "Login Settings" becomes the path
// userPopup/mainlabel[text=Login Settings], and a renamed entry breaks the test here. The drawer
// counts as ready when it is visible and "opening" has gone back to false; clicking sooner could
// miss an item that is still moving.
bool tst_LoginSettings::openFromMenu(const QString &label, const QString &drawer, QString *error)
{
    const int wait = e2e::scaledMs(e2e::kStepMs);
    return client().click(QStringLiteral("userProfile/menuArrow"), error)
        && client().waitFor(
            QStringLiteral("userPopup"), QStringLiteral("visible"), kTrue, wait, error)
        && client().click(QStringLiteral("userPopup/mainlabel[text=%1]").arg(label), error)
        && client().waitFor(drawer, QStringLiteral("visible"), kTrue, wait, error)
        && client().waitFor(drawer, QStringLiteral("opening"), kFalse, wait, error);
}

// Waits until the drawer is hidden, so that the next click on the user menu does not meet a drawer
// still on its way out.
bool tst_LoginSettings::closeDrawer(const QString &drawer, QString *error)
{
    return client().click(drawer + QStringLiteral("/closeDrawerArea"), error)
        && client().waitFor(
            drawer, QStringLiteral("visible"), kFalse, e2e::scaledMs(e2e::kStepMs), error);
}

// Ends the program as the desktop would and starts it again on the same folders.
bool tst_LoginSettings::restart(QString *error)
{
    // The old process has to end first, so that the new one reads the settings it left in the
    // folder. Callers still wait for the screen they expect, messageView or loginScreen.
    client().stop();
    return client().start(QStringLiteral(TOVRA_E2E_PROGRAM), m_run.folder(), error);
}

void tst_LoginSettings::initTestCase()
{
    // The result is kept rather than verified here; each case checks it before touching the
    // client.
    m_ready = m_run.startSignedIn(QStringLiteral(TOVRA_E2E_FAILURE_DIR),
        QStringLiteral(TOVRA_E2E_DEPLOYMENT), QStringLiteral(TOVRA_E2E_PROGRAM), 1);
}

void tst_LoginSettings::cleanupTestCase()
{
    m_run.stop();
}

void tst_LoginSettings::switchesOnWithAWrongPasswordFirst()
{
    QVERIFY(m_ready);
    const int wait = e2e::scaledMs(e2e::kStepMs);
    if (!step(QStringLiteral("message settings: automatic unlocking on"), [&](QString *error) {
            // The switch must read unchecked before the click, because a click toggles it:
            // starting from on, it would turn the setting off. The pictures are taken before the
            // drawer closes.
            if (!openFromMenu(QStringLiteral("Message Settings"), kMessage, error)
                || !client().waitFor(kAutoUnlock, QStringLiteral("checked"), kFalse, wait, error)
                || !client().click(kAutoUnlock, error)
                || !client().waitFor(QStringLiteral("@tovraSettings"),
                    QStringLiteral("isAutoUnlockMessages"), kTrue, wait, error)
                || !client().shots(QStringLiteral("message-settings"), error))
                return false;
            return closeDrawer(kMessage, error);
        }))
        return;

    if (!step(QStringLiteral("login settings: switched on, a wrong password refused"),
            [&](QString *error) {
                // Nothing clicks the password field before the typing, so this also needs the
                // field to have the keyboard focus once the switch has been clicked.
                if (!openFromMenu(QStringLiteral("Login Settings"), kLogin, error)
                    || !client().waitFor(kAutoLogin, QStringLiteral("checked"), kFalse, wait, error)
                    || !client().waitFor(QStringLiteral("leftSideOverlay"),
                        QStringLiteral("visible"), kTrue, wait, error)
                    || !client().click(kAutoLogin, error)
                    || !client().waitFor(kPassword, QStringLiteral("visible"), kTrue, wait, error)
                    || !client().type(QStringLiteral("not-the-password"), error)
                    || !client().key(QStringLiteral("Return"), error)
                    || !client().waitFor(QStringLiteral("messageBox"), QStringLiteral("visible"),
                        kTrue, wait, error))
                    return false;
                const QString text = client().read(
                    QStringLiteral("messageBox"), QStringLiteral("messageText"), error);
                // Compared as a whole, so any change to the program's wording fails here, with the
                // text actually seen in the error.
                if (text != QLatin1String("Incorrect credentials - please try again.")) {
                    *error = QStringLiteral("the box reads \"%1\"").arg(text);
                    return false;
                }
                // After the refusal the field must still be shown, but emptied: the next step
                // types the right password into it, and leftover characters would be joined to
                // that. The setting must still be off, although the switch was clicked.
                return client().click(QStringLiteral("messageBox/button0"), error)
                    && client().waitFor(QStringLiteral("messageBox"), QStringLiteral("visible"),
                        kFalse, wait, error)
                    && client().waitFor(kPassword, QStringLiteral("visible"), kTrue, wait, error)
                    && client().waitFor(kPassword, QStringLiteral("text"), QString(), wait, error)
                    && client().waitFor(QStringLiteral("leftSideOverlay"),
                        QStringLiteral("visible"), kTrue, wait, error)
                    && client().waitFor(QStringLiteral("@tovraSettings"),
                        QStringLiteral("isAutoLoginEnabled"), kFalse, wait, error)
                    && client().shots(QStringLiteral("login-settings-waiting"), error);
            }))
        return;

    step(QStringLiteral("login settings: the right password turns auto-login on"),
        [&](QString *error) {
            // The message box was clicked in the step before, so the field is clicked to bring the
            // focus back before typing.
            return client().click(kPassword, error)
                && client().type(m_run.deployment().password(), error)
                && client().key(QStringLiteral("Return"), error)
                && client().waitFor(kPassword, QStringLiteral("visible"), kFalse, wait, error)
                && client().waitFor(QStringLiteral("@tovraSettings"),
                    QStringLiteral("isAutoLoginEnabled"), kTrue, wait, error)
                && client().waitFor(kAutoLogin, QStringLiteral("checked"), kTrue, wait, error)
                && client().waitFor(
                    QStringLiteral("messageBox"), QStringLiteral("visible"), kFalse, wait, error)
                && closeDrawer(kLogin, error);
        });
}

void tst_LoginSettings::restartSignsInDirectly()
{
    QVERIFY(m_ready);
    const int wait = e2e::scaledMs(e2e::kStepMs);
    const QString user = m_run.deployment().accounts().value(0);
    if (!step(
            QStringLiteral("restarted: signed in without the sign-in screen"), [&](QString *error) {
                // No name or password is typed here, so reaching messageView can only come from
                // auto-login. That wait gets the longer session time because it spans program
                // start and sign-in. The banner is dismissed last, leaving the main view clear for
                // the menu clicks that follow.
                return restart(error)
                    && client().waitFor(QStringLiteral("messageView"), QStringLiteral("visible"),
                        kTrue, e2e::scaledMs(e2e::kSessionMs), error)
                    && client().waitFor(QStringLiteral("userProfile/name"), QStringLiteral("text"),
                        user, wait, error)
                    && client().dismissNewDeviceBanner(error);
            }))
        return;
    step(QStringLiteral("both switches show on"), [&](QString *error) {
        return openFromMenu(QStringLiteral("Login Settings"), kLogin, error)
            && client().waitFor(kAutoLogin, QStringLiteral("checked"), kTrue, wait, error)
            && closeDrawer(kLogin, error)
            && openFromMenu(QStringLiteral("Message Settings"), kMessage, error)
            && client().waitFor(kAutoUnlock, QStringLiteral("checked"), kTrue, wait, error)
            && closeDrawer(kMessage, error);
    });
}

void tst_LoginSettings::autoLoginOffRestartShowsSignIn()
{
    QVERIFY(m_ready);
    const int wait = e2e::scaledMs(e2e::kStepMs);
    if (!step(QStringLiteral("login settings: auto-login switched off"), [&](QString *error) {
            // Relies on the switch being on from the earlier cases. Unlike switching on, switching
            // off must not ask for the password, hence the check that the field is hidden.
            return openFromMenu(QStringLiteral("Login Settings"), kLogin, error)
                && client().click(kAutoLogin, error)
                && client().waitFor(QStringLiteral("@tovraSettings"),
                    QStringLiteral("isAutoLoginEnabled"), kFalse, wait, error)
                && client().waitFor(kAutoLogin, QStringLiteral("checked"), kFalse, wait, error)
                && client().waitFor(kPassword, QStringLiteral("visible"), kFalse, wait, error)
                && closeDrawer(kLogin, error);
        }))
        return;
    step(QStringLiteral("restarted: the sign-in screen, and the account still signs in"),
        [&](QString *error) {
            const QString user = m_run.deployment().accounts().value(0);
            // The setting is read again from the new process, which shows that "off" was stored.
            // After signing in by hand, automatic unlocking must still be on: turning off one
            // switch must not reset the other.
            return restart(error)
                && client().waitFor(QStringLiteral("loginScreen"), QStringLiteral("visible"), kTrue,
                    e2e::scaledMs(e2e::kSessionMs), error)
                && client().waitFor(QStringLiteral("@tovraSettings"),
                    QStringLiteral("isAutoLoginEnabled"), kFalse, wait, error)
                && client().signIn(user, m_run.deployment().password(), error)
                && client().waitFor(QStringLiteral("@tovraSettings"),
                    QStringLiteral("isAutoUnlockMessages"), kTrue, wait, error);
        });
}

// The windows belong to the program under test, so the test itself runs without a GUI application
// object.
QTEST_GUILESS_MAIN(tst_LoginSettings)
#include "tst_LoginSettings.moc"
