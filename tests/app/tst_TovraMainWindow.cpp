// The main window end to end: the program's controller with its QML front end over the real main
// scene, against the loopback deployment. A user creates an account from the first screen, signs
// out through the badge's menu, mistypes the password on the sign-in screen and signs in.
//
// TOVRA_SHOT_DIR=<folder> also saves the main view on the light and the dark palettes there.

#include "app/DeveloperOptions.h"
#include "app/StartupSteps.h"
#include "app/support/TovraMainWorld.h"
#include "core/runtime/TovraSettings.h"
#include "ui/Branding.h"
#include "ui/front/tovraQuickMain.h"
#include "ui/models/DashboardData.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMetaMethod>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QZXing.h>

#include <algorithm>
#include <cmath>

using namespace TovraMainTest;

namespace {

// Contrast ratio of two colours as readability guidelines define it: 1 (same) to 21.
double contrast(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF())
            + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

const QString kUser = QStringLiteral("miraholt");
const QString kPassword = QStringLiteral("mira-pass-7");
const QString kWrongPassword = QStringLiteral("mira-pass-8");

} // namespace

class tst_TovraMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void opensOnTheSignInScreen();
    void createdAccountSignsIn();
    void userMenuSignsOut();
    void wrongPasswordThenRight();
    void mainViewOnBothPalettes();
    void noSceneWarnings();

private:
    QQuickWindow *window() const { return tovraQuickMain::mainRoot(); }
    QQuickItem *item(const char *name) const;
    QQuickItem *child(QQuickItem *parent, const char *name) const;
    // Items below parent in the drawn tree (list delegates included), by object name.
    QList<QQuickItem *> drawn(QQuickItem *parent, const char *name) const;
    bool visible(const char *name) const;
    QString text(QQuickItem *parent, const char *name) const;
    void click(QQuickItem *target);
    // Key presses and releases to the window, one character at a time.
    void typeText(const QString &text);
    DashboardData *dashboard() const;
    Branding *branding() const;
    // The screens of the sign-in host and the main view that are visible now, by object name.
    QStringList visibleScreens() const;
    QString explain() const;
    // The window as drawn; saved as <name>.png in TOVRA_SHOT_DIR when that is set.
    void shoot(const QString &name);

    World m_world;
};

QQuickItem *tst_TovraMainWindow::item(const char *name) const
{
    return window() ? window()->findChild<QQuickItem *>(QLatin1String(name)) : nullptr;
}

QQuickItem *tst_TovraMainWindow::child(QQuickItem *parent, const char *name) const
{
    return parent ? parent->findChild<QQuickItem *>(QLatin1String(name)) : nullptr;
}

QList<QQuickItem *> tst_TovraMainWindow::drawn(QQuickItem *parent, const char *name) const
{
    QList<QQuickItem *> found;
    if (!parent)
        return found;
    const QList<QQuickItem *> children = parent->childItems();
    for (QQuickItem *childItem : children) {
        if (childItem->objectName() == QLatin1String(name))
            found << childItem;
        found << drawn(childItem, name);
    }
    return found;
}

bool tst_TovraMainWindow::visible(const char *name) const
{
    QQuickItem *found = item(name);
    return found && found->isVisible();
}

QString tst_TovraMainWindow::text(QQuickItem *parent, const char *name) const
{
    QQuickItem *found = child(parent, name);
    return found ? found->property("text").toString() : QStringLiteral("<no %1>").arg(name);
}

void tst_TovraMainWindow::click(QQuickItem *target)
{
    QVERIFY(target);
    QVERIFY2(target->isVisible(), qPrintable(target->objectName()));
    const QPointF centre
        = target->mapToScene(QPointF(target->width() / 2.0, target->height() / 2.0));
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

void tst_TovraMainWindow::typeText(const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(window(), c.toLatin1());
}

DashboardData *tst_TovraMainWindow::dashboard() const
{
    return tovraQuickMain::instance() ? tovraQuickMain::instance()->dashboardData() : nullptr;
}

Branding *tst_TovraMainWindow::branding() const
{
    tovraQuickMain *front = tovraQuickMain::instance();
    if (!front || !front->engine())
        return nullptr;
    return qobject_cast<Branding *>(front->engine()
                                        ->rootContext()
                                        ->contextProperty(QStringLiteral("branding"))
                                        .value<QObject *>());
}

QStringList tst_TovraMainWindow::visibleScreens() const
{
    static const char *const screens[]
        = { "splashScreen", "loginScreen", "loginScreenNG", "loginScreenSSO", "registrationScreen",
              "registrationNativeScreen", "messengerRegistrationScreen",
              "messengerRegistrationScreenNG", "contactFinderScreen", "resetAccountScreen",
              "migrationScreenSSO", "bootStrapScreen", "bootStrapScreenNG", "addThisDevice",
              "addThisDeviceQRDisplay", "recoveryKeySave", "recoveryKeyScan", "messageView" };
    QStringList shown;
    for (const char *name : screens) {
        if (visible(name))
            shown << QLatin1String(name);
    }
    return shown;
}

QString tst_TovraMainWindow::explain() const
{
    return visibleScreens().join(QLatin1Char(',')) + QStringLiteral(" | ") + m_world.explain();
}

void tst_TovraMainWindow::shoot(const QString &name)
{
    const QSharedPointer<QQuickItemGrabResult> grab = window()->contentItem()->grabToImage();
    QVERIFY(grab);
    QSignalSpy ready(grab.data(), &QQuickItemGrabResult::ready);
    QVERIFY(ready.wait(kWaitMs));
    const QImage shot = grab->image();
    QCOMPARE(shot.size(), window()->size() * window()->devicePixelRatio());
    const QString shotDir = qEnvironmentVariable("TOVRA_SHOT_DIR");
    if (!shotDir.isEmpty()) {
        const QString file = QDir(shotDir).filePath(name + QStringLiteral(".png"));
        QVERIFY2(shot.save(file), qPrintable(file));
    }
}

void tst_TovraMainWindow::initTestCase()
{
    QVERIFY(m_world.setUp("tst_TovraMainWindow"));
    // What the program registers before its front end exists.
    registerStartupQmlTypes();
    Q_INIT_RESOURCE(tovra);
    Q_INIT_RESOURCE(tovra_images);
    QZXing::registerQMLTypes();

    TovraMainOptions options;
    options.frontEndFactory = [](tovraMain *controller) -> TovraFrontEnd * {
        auto *front = new tovraQuickMain(controller);
        applyStartPalette(front->engine(), QString());
        return front;
    };
    options.listenToPowerEvents = false;
    options.useDefaultUpdateFeed = false;
    m_world.main = tovraMain::instance(qobject_cast<QApplication *>(qApp), true, options);
    QVERIFY(m_world.main);
    m_world.main->onStartup();
    QVERIFY2(window(), "the main scene did not load");
    QVERIFY(QTest::qWaitForWindowExposed(window()));
    window()->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(window()));
}

void tst_TovraMainWindow::cleanupTestCase()
{
    m_world.tearDown();
}

void tst_TovraMainWindow::opensOnTheSignInScreen()
{
    QCOMPARE(m_world.state(), INITIALIZED);
    // Nobody used this device yet: the classic sign-in screen, and only it, with an open name
    // field and the way to register.
    QTRY_COMPARE(visibleScreens(), QStringList { QStringLiteral("loginScreen") });
    QQuickItem *login = item("loginScreen");
    QQuickItem *email = child(login, "inputEmail");
    QCOMPARE(email->property("text").toString(), QString());
    QVERIFY(!email->property("readOnly").toBool());
    QVERIFY(child(login, "labelAccountRegistration")->isVisible());
    QVERIFY(!child(login, "loginBtn")->property("enabled").toBool());
    QVERIFY(!dashboard()->loginCompleted());
    QCOMPARE(window()->title(), branding()->productName());
    // Sign-ins with a provider's tokens and finished sign-on registrations reach this controller.
    QCOMPARE(m_world.main->frontEnd()->oidcWorkFlow()->controller(),
        static_cast<TovraSSOController *>(m_world.main));
}

void tst_TovraMainWindow::createdAccountSignsIn()
{
    const int registrations = m_world.requestsEndingWith("/registerUser.php");
    QObject *root = window();
    const int signal = root->metaObject()->indexOfSignal("createAccount(QString,QString)");
    QVERIFY(signal >= 0);
    QVERIFY(root->metaObject()->method(signal).invoke(
        root, Q_ARG(QString, kUser), Q_ARG(QString, kPassword)));

    QVERIFY2(m_world.waitForState(STARTED), qPrintable(explain()));
    QCOMPARE(m_world.requestsEndingWith("/registerUser.php"), registrations + 1);
    QTRY_VERIFY2(dashboard()->loginCompleted(), qPrintable(explain()));
    QTRY_COMPARE(visibleScreens(), QStringList { QStringLiteral("messageView") });
    QVERIFY(visible("landing"));
    QVERIFY(!visible("registrationAndLoginView"));
    QCOMPARE(m_world.main->coreSettings()->lastSuccessfulUser(), kUser);
    // The badge names the signed-in user.
    QTRY_COMPARE(text(item("userProfile"), "name"), kUser);
}

void tst_TovraMainWindow::userMenuSignsOut()
{
    QVERIFY(m_world.state() == STARTED);
    // The menu is made on the first click of its arrow.
    QVERIFY(!visible("userPopup"));
    click(child(item("userProfile"), "menuArrow"));
    QTRY_VERIFY(visible("userPopup"));
    QQuickItem *menu = item("userPopup");

    // The menu's last lines: sign-out, then quit.
    QQuickItem *logOut = nullptr;
    QStringList labels;
    const QList<QQuickItem *> lines = drawn(menu, "mainlabel");
    for (QQuickItem *line : lines) {
        const QString label = line->property("text").toString();
        labels << label;
        if (label == QLatin1String("Log Out"))
            logOut = line;
    }
    QVERIFY2(logOut, qPrintable(labels.join(QLatin1Char('/'))));
    QCOMPARE(labels.mid(labels.size() - 2),
        (QStringList { QStringLiteral("Log Out"), QStringLiteral("Quit") }));
    shoot(QStringLiteral("user-menu"));
    if (QTest::currentTestFailed())
        return;
    click(logOut);

    QTRY_VERIFY2_WITH_TIMEOUT(m_world.state() != STARTED, qPrintable(explain()), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(
        visibleScreens(), QStringList { QStringLiteral("loginScreen") }, kWaitMs);
    QVERIFY(!menu->isVisible());
    QVERIFY(!dashboard()->loginCompleted());
    // The "Logging Out" notice went with the main view.
    QTRY_VERIFY(!visible("logoutMessageBox"));
    QVERIFY(!TovraCore::TovraSession::activeSession());

    // The device's one account is filled in and locked; the password is asked for.
    QQuickItem *login = item("loginScreen");
    QQuickItem *email = child(login, "inputEmail");
    QCOMPARE(email->property("text").toString(), kUser);
    QVERIFY(email->property("readOnly").toBool());
    QCOMPARE(child(login, "inputPassword")->property("text").toString(), QString());
    QVERIFY(!child(login, "loginBtn")->property("enabled").toBool());
}

void tst_TovraMainWindow::wrongPasswordThenRight()
{
    QQuickItem *login = item("loginScreen");
    QVERIFY(login && login->isVisible());
    QQuickItem *password = child(login, "inputPassword");
    QQuickItem *email = child(login, "inputEmail");
    QQuickItem *button = child(login, "loginBtn");
    QQuickItem *error = child(login, "invalidCredentialsRect");
    QVERIFY(password && email && button && error);
    // Typed keys reach the password field.
    QTRY_VERIFY(window()->activeFocusItem());
    QVERIFY2(password->isAncestorOf(window()->activeFocusItem()),
        qPrintable(window()->activeFocusItem()->objectName()));

    typeText(kWrongPassword);
    QCOMPARE(password->property("text").toString(), kWrongPassword);
    QVERIFY(button->property("enabled").toBool());
    QTest::keyClick(window(), Qt::Key_Return);
    // Signing in: the button says so and takes no second press.
    QVERIFY(dashboard()->loginAnimation());
    QCOMPARE(button->property("btnLabelText").toString(), QStringLiteral("Signing in..."));
    QVERIFY(!password->property("enabled").toBool());

    // Refused: the screen starts over with the error line, red lines under both fields, the
    // password emptied and the button back to "Sign in", waiting for a password.
    QTRY_VERIFY2_WITH_TIMEOUT(error->isVisible() && !dashboard()->loginAnimation()
            && password->property("text").toString().isEmpty(),
        qPrintable(explain()), kWaitMs);
    // Only the screen's own line tells of it: no box, and none left from the session before
    // (the answers it was still waiting for when it ended concern nobody).
    QVERIFY2(
        !visible("messageBox"), qPrintable(item("messageBox")->property("messageText").toString()));
    QVERIFY(password->property("redLine").toBool());
    QVERIFY(email->property("redLine").toBool());
    QCOMPARE(button->property("btnLabelText").toString(), QStringLiteral("Sign in"));
    QVERIFY(!button->property("enabled").toBool());
    QVERIFY(password->property("enabled").toBool());
    QCOMPARE(email->property("text").toString(), kUser);
    QCOMPARE(visibleScreens(), QStringList { QStringLiteral("loginScreen") });
    QVERIFY(m_world.state() != STARTED);
    QVERIFY(!TovraCore::TovraSession::activeSession());
    QTRY_VERIFY(password->isAncestorOf(window()->activeFocusItem()));
    shoot(QStringLiteral("sign-in-refused"));
    if (QTest::currentTestFailed())
        return;

    // Typing again clears the error; the right password signs in.
    typeText(kPassword);
    QCOMPARE(password->property("text").toString(), kPassword);
    QVERIFY(button->property("enabled").toBool());
    QVERIFY(!error->isVisible());
    QVERIFY(!password->property("redLine").toBool());
    World::clearTransitions();
    const int selfInfos = m_world.requestsEndingWith("/getSelfInfo.php");
    click(button);

    QVERIFY2(m_world.waitForState(STARTED), qPrintable(explain()));
    QTRY_VERIFY2(dashboard()->loginCompleted(), qPrintable(explain()));
    QTRY_COMPARE(visibleScreens(), QStringList { QStringLiteral("messageView") });
    QVERIFY(visible("landing"));
    QCOMPARE(dashboard()->myUserId(), kUser);
    QTRY_COMPARE(text(item("userProfile"), "name"), kUser);
    // No box was left over the main view.
    QVERIFY(!visible("messageBox"));
    QVERIFY(!visible("logoutMessageBox"));
    // The session's own account and devices are fetched while it is open, without a box.
    QTRY_VERIFY_WITH_TIMEOUT(m_world.requestsEndingWith("/getSelfInfo.php") > selfInfos, kWaitMs);
    QTRY_VERIFY(dashboard()->loginCompleted());
    QVERIFY(!visible("messageBox"));
}

void tst_TovraMainWindow::mainViewOnBothPalettes()
{
    QVERIFY(visible("messageView"));
    Branding *catalogue = branding();
    QVERIFY(catalogue);
    QQuickItem *leftSide = item("leftSide");
    QQuickItem *badge = item("userProfile");
    QVERIFY(leftSide && badge);

    struct Palette
    {
        const char *name;
        bool dark;
    };
    for (const Palette &palette : { Palette { "light", false }, Palette { "dark", true } }) {
        QVERIFY(applyStartPalette(tovraQuickMain::instance()->engine(), palette.name));
        QCOMPARE(catalogue->testDarkThemeOn(), palette.dark);
        // The screens follow the catalogue.
        QCOMPARE(
            leftSide->property("color").value<QColor>(), QColor(catalogue->snListAreaBgColor()));
        QCOMPARE(badge->property("color").value<QColor>(), QColor(catalogue->snHeaderBgColor()));
        // The user's name stands out from the header on both: at least 3:1.
        const QColor name = child(badge, "name")->property("color").value<QColor>();
        QVERIFY2(
            contrast(name, QColor(catalogue->snHeaderBgColor())) >= 3.0, qPrintable(name.name()));
        if (!palette.dark)
            QCOMPARE(name, QColor(catalogue->snHeaderUserNameTextColor()));
        shoot(QStringLiteral("main-view-%1").arg(palette.name));
        if (QTest::currentTestFailed())
            return;
    }
    QVERIFY(applyStartPalette(tovraQuickMain::instance()->engine(), QStringLiteral("light")));
    QVERIFY(!catalogue->testDarkThemeOn());
}

void tst_TovraMainWindow::noSceneWarnings()
{
    // The whole road drew without a warning from the scene (they name the file and line).
    QCOMPARE(World::logged(QStringLiteral(".qml:")), 0);
}

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QApplication app(argc, argv);
    tst_TovraMainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_TovraMainWindow.moc"
