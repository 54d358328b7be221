// A company edition's user and the networks of the loopback deployment, one program signed in
// through the sign-in screen, everything done by clicks and key presses on the real screens. The
// networks and the invitations are made while the program runs, through the deployment's command
// channel. Invited to a network while on the consumer network "0", she is in it at her next
// sign-in without a question; invited to a second one, the invitation's tile offers it and its
// join moves her there; "Leave Network" from the user menu refuses a wrong password and with the
// right one takes her back to "0". The network the deployment keeps for the account and the one
// her window names agree at every stage. A failed step saves the window and its log under
// failures/<test function>/<step> in the build folder. With TOVRA_SHOT_DIR set, the tile's two
// layers and the filled "Leave Network" drawer are saved there, light and dark.

#include "E2eDriver.h"

#include <QTest>

#include <functional>

namespace {

using e2e::kSessionMs;
using e2e::kStepMs;

const QString kBox = QStringLiteral("messageBox");
const QString kLogin = QStringLiteral("loginScreen");
// The main window's invitation tile, for N2 (the registration pages have tiles of that name too).
const QString kTile = QStringLiteral("networkTile[networkId=N2]");
// Only the invitation tile has the banner.
const QString kBanner = QStringLiteral("pickBanner");
const QString kDashboard = QStringLiteral("@tovraDashboardData");

} // namespace

class tst_CompanyNetworks : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    // In this order: each case goes on from the state the one before left.
    void invitationOnTheConsumerNetworkJoinsAtOnce();
    void secondInvitationIsJoinedThroughItsTile();
    void leavingNeedsHerPassword();

private:
    bool step(const QString &name, const std::function<bool(QString *)> &body);
    e2e::Client &a() { return m_run.client(0); }
    QString user() { return m_run.deployment().accounts().value(0); }
    int waitMs(int ms) const { return e2e::scaledMs(ms); }

    // A command to the running deployment that must succeed.
    bool tell(const QString &command, QString *error);
    // The deployment's network of her account is id.
    bool deploymentSays(const QString &id, QString *error);
    // Join requests the deployment received so far.
    int joinsSeen();
    // A join came after joinsBefore of them, and the deployment keeps her in id.
    bool joinedAt(int joinsBefore, const QString &id, QString *error);
    // Signs out through the user menu and in again through the sign-in screen, the name kept or
    // typed afresh: her invitations are looked at with every sign-in.
    bool signInAgain(QString *error);
    // A click into a field, what it held selected, then the text typed.
    bool typeInto(const QString &field, const QString &text, QString *error);
    // The joined network the window names, once it reads name (empty: none).
    bool windowNames(const QString &name, QString *error);

    e2e::Run m_run;
};

bool tst_CompanyNetworks::step(const QString &name, const std::function<bool(QString *)> &body)
{
    return m_run.step(QStringLiteral(TOVRA_E2E_FAILURE_DIR), name, body);
}

bool tst_CompanyNetworks::tell(const QString &command, QString *error)
{
    const QString answer = m_run.deployment().ask(command, waitMs(kStepMs));
    if (answer == QLatin1String("ok"))
        return true;
    *error = QStringLiteral("the deployment answered \"%1\" to \"%2\"").arg(answer, command);
    return false;
}

int tst_CompanyNetworks::joinsSeen()
{
    int joins = 0;
    for (const QString &event : m_run.deployment().events())
        joins += event.startsWith(QLatin1String("request "))
            && event.contains(QLatin1String("/joinNetwork.php"));
    return joins;
}

bool tst_CompanyNetworks::joinedAt(int joinsBefore, const QString &id, QString *error)
{
    // The deployment answers its command channel after the request it received before.
    if (!m_run.deployment().waitForEvents(
            [&](const QStringList &) { return joinsSeen() > joinsBefore; }, waitMs(kSessionMs))) {
        *error = QStringLiteral("no join reached the deployment");
        return false;
    }
    return deploymentSays(id, error);
}

bool tst_CompanyNetworks::deploymentSays(const QString &id, QString *error)
{
    const QString kept
        = m_run.deployment().ask(QStringLiteral("network-of ") + user(), waitMs(kStepMs));
    if (kept == id)
        return true;
    *error = QStringLiteral("the deployment keeps her in \"%1\", not \"%2\"").arg(kept, id);
    return false;
}

bool tst_CompanyNetworks::typeInto(const QString &field, const QString &text, QString *error)
{
    return a().click(field, error) && a().key(QStringLiteral("Ctrl+A"), error)
        && a().key(QStringLiteral("Backspace"), error) && a().type(text, error)
        && a().waitFor(field, QStringLiteral("text"), text, waitMs(kStepMs), error);
}

bool tst_CompanyNetworks::signInAgain(QString *error)
{
    // A company badge names her by first and last name: the session's user id tells.
    return a().signOut(error) && typeInto(kLogin + QStringLiteral("/inputEmail"), user(), error)
        && typeInto(kLogin + QStringLiteral("/inputPassword"), m_run.deployment().password(), error)
        && a().waitFor(kLogin + QStringLiteral("/loginBtn"), QStringLiteral("enabled"),
            QStringLiteral("true"), waitMs(kStepMs), error)
        && a().key(QStringLiteral("Return"), error)
        && a().waitFor(QStringLiteral("messageView"), QStringLiteral("visible"),
            QStringLiteral("true"), waitMs(kSessionMs), error)
        && a().waitFor(kDashboard, QStringLiteral("myUserId"), user(), waitMs(kStepMs), error)
        && a().dismissNewDeviceBanner(error);
}

bool tst_CompanyNetworks::windowNames(const QString &name, QString *error)
{
    return a().waitFor(
        kDashboard, QStringLiteral("joinedNetworkName"), name, waitMs(kSessionMs), error);
}

void tst_CompanyNetworks::initTestCase()
{
    // A network whose users may leave it.
    m_run.deployment().setUserSettings({ { QStringLiteral("canLeaveNetwork"), true } });
    step(QStringLiteral("the deployment and a company edition start; she signs in"),
        [&](QString *error) {
            if (!m_run.start(QStringLiteral(TOVRA_E2E_DEPLOYMENT),
                    QStringLiteral(TOVRA_E2E_PROGRAM), 1, error, [](int) {
                        return QStringList { QStringLiteral("--edition"),
                            QStringLiteral("professional") };
                    }))
                return false;
            // Its first start asks for the configuration file; loading it is not at test here.
            return a().loadBootstrap(m_run.deployment().bootstrapFile(), error)
                && typeInto(kLogin + QStringLiteral("/inputEmail"), user(), error)
                && typeInto(
                    kLogin + QStringLiteral("/inputPassword"), m_run.deployment().password(), error)
                && a().key(QStringLiteral("Return"), error)
                && a().waitFor(QStringLiteral("messageView"), QStringLiteral("visible"),
                    QStringLiteral("true"), waitMs(kSessionMs), error)
                && a().waitFor(
                    kDashboard, QStringLiteral("myUserId"), user(), waitMs(kStepMs), error)
                && a().dismissNewDeviceBanner(error) && deploymentSays(QStringLiteral("0"), error)
                && tell(
                    QStringLiteral("network N1 admin@northwind.example Northwind Traders"), error)
                && tell(QStringLiteral("network N2 it@acme.example Acme Labs"), error);
        });
}

void tst_CompanyNetworks::cleanupTestCase()
{
    m_run.stop();
}

void tst_CompanyNetworks::invitationOnTheConsumerNetworkJoinsAtOnce()
{
    QVERIFY(!QTest::currentTestFailed());
    step(QStringLiteral("invited to N1 on \"0\": in N1 at the next sign-in"), [&](QString *error) {
        const int joins = joinsSeen();
        return tell(QStringLiteral("invite ") + user() + QStringLiteral(" N1"), error)
            && signInAgain(error) && joinedAt(joins, QStringLiteral("N1"), error)
            && windowNames(QStringLiteral("Northwind Traders"), error)
            // Joined without a question: no tile came.
            && a().waitFor(kBanner, QStringLiteral("visible"), QStringLiteral("false"),
                waitMs(kStepMs), error);
    });
}

void tst_CompanyNetworks::secondInvitationIsJoinedThroughItsTile()
{
    if (!step(QStringLiteral("invited to N2 while in N1: the tile offers it"), [&](QString *error) {
            return tell(QStringLiteral("invite ") + user() + QStringLiteral(" N2"), error)
                && signInAgain(error)
                && a().waitFor(kTile, QStringLiteral("visible"), QStringLiteral("true"),
                    waitMs(kSessionMs), error)
                && a().waitFor(kTile + QStringLiteral("/") + kBanner, QStringLiteral("visible"),
                    QStringLiteral("true"), waitMs(kStepMs), error)
                && a().waitFor(kTile + QStringLiteral("/networkNameLbl"), QStringLiteral("text"),
                    QStringLiteral("Acme Labs"), waitMs(kStepMs), error)
                && a().shots(QStringLiteral("network-tile-banner"), error);
        }))
        return;
    // Nothing is joined before she chooses.
    const int joins = joinsSeen();
    QCOMPARE(m_run.deployment().ask(QStringLiteral("network-of ") + user(), waitMs(kStepMs)),
        QStringLiteral("N1"));
    step(QStringLiteral("the tile's join moves her to N2"), [&](QString *error) {
        return a().click(kTile + QStringLiteral("/pickArea"), error)
            && a().waitFor(kTile + QStringLiteral("/networkSelectPage"), QStringLiteral("visible"),
                QStringLiteral("true"), waitMs(kStepMs), error)
            && a().shots(QStringLiteral("network-tile-page"), error)
            && a().click(kTile + QStringLiteral("/joinArea"), error)
            && a().waitFor(
                kTile, QStringLiteral("visible"), QStringLiteral("false"), waitMs(kStepMs), error)
            && joinedAt(joins, QStringLiteral("N2"), error)
            && windowNames(QStringLiteral("Acme Labs"), error);
    });
}

void tst_CompanyNetworks::leavingNeedsHerPassword()
{
    const QString drawer = QStringLiteral("leaveNetworkView");
    const QString field = drawer + QStringLiteral("/#inputPassword");
    const auto open = [&](QString *error) {
        return a().click(QStringLiteral("userProfile/menuArrow"), error)
            && a().waitFor(QStringLiteral("userPopup"), QStringLiteral("visible"),
                QStringLiteral("true"), waitMs(kStepMs), error)
            && a().click(QStringLiteral("userPopup/mainlabel[text=Leave Network]"), error)
            && a().waitFor(
                drawer, QStringLiteral("visible"), QStringLiteral("true"), waitMs(kStepMs), error)
            && a().waitFor(drawer + QStringLiteral("/panel"), QStringLiteral("x"),
                QStringLiteral("0"), waitMs(kStepMs), error);
    };
    // Typed, confirmed, then "Leave" in the box that asks.
    const auto leaveWith = [&](const QString &password, QString *error) {
        return open(error) && typeInto(field, password, error)
            && a().shots(QStringLiteral("leave-network"), error)
            && a().click(drawer + QStringLiteral("/#confirmButton"), error)
            && a().waitFor(kBox, QStringLiteral("messageText"),
                QStringLiteral("You will leave this network.\nAre you sure?"), waitMs(kStepMs),
                error)
            && a().click(kBox + QStringLiteral("/button0"), error);
    };
    // A refusal keeps the drawer open beside the box that says why.
    if (!step(QStringLiteral("a wrong password leaves nothing"), [&](QString *error) {
            return leaveWith(QStringLiteral("not-her-password"), error)
                && a().waitFor(kBox, QStringLiteral("messageText"),
                    QStringLiteral("Incorrect credentials - please try again."), waitMs(kStepMs),
                    error)
                && a().click(kBox + QStringLiteral("/button0"), error)
                && a().waitFor(kBox, QStringLiteral("visible"), QStringLiteral("false"),
                    waitMs(kStepMs), error)
                && a().waitFor(drawer, QStringLiteral("visible"), QStringLiteral("true"),
                    waitMs(kStepMs), error)
                && a().click(drawer + QStringLiteral("/closeDrawerArea"), error)
                && a().waitFor(drawer, QStringLiteral("visible"), QStringLiteral("false"),
                    waitMs(kStepMs), error);
        }))
        return;
    const int joins = joinsSeen();
    QCOMPARE(joins, 2);
    QCOMPARE(m_run.deployment().ask(QStringLiteral("network-of ") + user(), waitMs(kStepMs)),
        QStringLiteral("N2"));
    step(QStringLiteral("her password takes her back to \"0\""), [&](QString *error) {
        return leaveWith(m_run.deployment().password(), error)
            && a().waitFor(
                drawer, QStringLiteral("visible"), QStringLiteral("false"), waitMs(kStepMs), error)
            && joinedAt(joins, QStringLiteral("0"), error) && windowNames(QString(), error);
    });
}

QTEST_GUILESS_MAIN(tst_CompanyNetworks)

#include "tst_CompanyNetworks.moc"
