// Devices of one company account on the loopback deployment, each a program of its own on a fresh
// profile, signed on through the deployment's identity provider (the test plays the browser on the
// provider's page). A registers the account: the master recovery key is saved as a picture into a
// temporary folder, A is signed in and greeted once by the new-device banner. B signs on to the
// same account and shows its QR code; A opens Device Management and Add Device, and its scanner is
// shown B's window grab cropped to the code and its white margin: B registers and signs in with
// the banner. A's manager lists both and suspends B. A code of other text gives "ADD DEVICE
// ERROR" and posts nothing. C signs on, has no other device, types a wrong key ("Invalid recovery
// key", Add This Device again), then drops the saved picture on the viewfinder and registers.
// A failed step saves every window and log under failures/<test function>/<step> in the build
// folder. With TOVRA_SHOT_DIR set, the main moments are saved there, light and dark.

#include "E2eDriver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QZXing.h>
#include <qrencode.h>

#include <functional>
#include <memory>

namespace {

using e2e::kSessionMs;
using e2e::kStepMs;
using e2e::texts;

const QString kNetwork = QStringLiteral("e2e-company");
const QString kUser = QStringLiteral("erin@e2e-company.test");
const QString kPushPath = QStringLiteral("request /117/src/pushNewDevice.php");
const QString kBanner = QStringLiteral("messageView/bannerNewDevice2");
const QString kBox = QStringLiteral("messageBox");
const QString kManager = QStringLiteral("deviceManagerView");
const QString kScanner = QStringLiteral("addOtherDeviceView");
const QString kDevices = QStringLiteral("deviceManagerView/lvMembers");
// What a user might hold up to the scanner by mistake: a code, but not another device's.
const QString kForeignText = QStringLiteral("https://menu.example.org/lunch?table=12");

// A QR code of text drawn with a quiet zone, scale pixels per module.
QImage drawnCode(const QString &text, int scale)
{
    const QByteArray bytes = text.toUtf8();
    std::unique_ptr<QRcode, void (*)(QRcode *)> code(
        QRcode_encodeData(bytes.size(), reinterpret_cast<const unsigned char *>(bytes.constData()),
            0, QR_ECLEVEL_M),
        QRcode_free);
    if (!code)
        return QImage();
    const int quiet = 4;
    const int side = (code->width + 2 * quiet) * scale;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            if (code->data[y * code->width + x] & 1)
                painter.fillRect((x + quiet) * scale, (y + quiet) * scale, scale, scale, Qt::black);
        }
    }
    return image;
}

// The text of the QR code in the picture file, as a scanner reads it; empty when none is found.
QString codeIn(const QString &file)
{
    QZXing decoder;
    decoder.setDecoder(QZXing::DecoderFormat_QR_CODE);
    return decoder.decodeImage(QImage(file));
}

} // namespace

class tst_DevicesAndRecovery : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    // In this order: each case goes on from the state the one before left.
    void firstDeviceRegistersAndSavesTheKey();
    void secondDeviceJoinsByItsCode();
    void managerListsBothAndSuspendsTheOther();
    void codeOfOtherTextIsRefused();
    void thirdDeviceJoinsByTheSavedKey();

private:
    bool step(const QString &name, const std::function<bool(QString *)> &body);
    e2e::Client &a() { return m_run.client(0); }
    e2e::Client &b() { return m_run.client(1); }
    e2e::Client &c() { return m_run.client(2); }
    int waitMs(int ms) const { return e2e::scaledMs(ms); }
    int pushesSoFar();
    // Runs the event loop until the deployment has had count answers to a shown code.
    bool waitForPushes(int count, QString *error);

    // The splash's "SIGN IN WITH SSO", the company ID, and the provider's page as a browser.
    bool signOn(e2e::Client &client, QString *error);
    bool shown(e2e::Client &client, const QString &path, bool visible, QString *error);
    // The main view of the account, greeted by the banner, whose OK is pressed.
    bool greetedByBanner(e2e::Client &client, const QString &shotName, QString *error);
    // The message box shows a title starting with title and a text holding text; the button of
    // that index is pressed, then the box is gone.
    bool answerBox(
        e2e::Client &client, const QString &title, const QString &text, int button, QString *error);
    bool drawerOpen(e2e::Client &client, const QString &drawer, QString *error);
    // "Device Management" from the user menu; true once the drawer is open.
    bool openDeviceManager(e2e::Client &client, QString *error);
    // The manager's rows' app ids once they are exactly these (in any order).
    bool managerLists(e2e::Client &client, QStringList appIds, QString *error);
    // The window light and dark under TOVRA_SHOT_DIR; a failed grab only warns.
    void shots(e2e::Client &client, const QString &name);

    e2e::Run m_run;
    bool m_broken = false; // a case failed: the ones after it have nothing to go on from
    QTemporaryDir m_keyFolder; // where A saves the recovery key, as a user's documents
    QString m_keyPicture;
    QString m_keyText;
    QString m_aId, m_bId;
};

bool tst_DevicesAndRecovery::step(const QString &name, const std::function<bool(QString *)> &body)
{
    return m_run.step(QStringLiteral(TOVRA_E2E_FAILURE_DIR), name, body);
}

int tst_DevicesAndRecovery::pushesSoFar()
{
    int count = 0;
    for (const QString &event : m_run.deployment().events())
        count += event.startsWith(kPushPath) ? 1 : 0;
    return count;
}

bool tst_DevicesAndRecovery::waitForPushes(int count, QString *error)
{
    if (m_run.deployment().waitForEvents(
            [&](const QStringList &) { return pushesSoFar() == count; }, waitMs(kSessionMs)))
        return true;
    *error = QStringLiteral("%1 answers to a device code reached the server, not %2")
                 .arg(pushesSoFar())
                 .arg(count);
    return false;
}

void tst_DevicesAndRecovery::shots(e2e::Client &client, const QString &name)
{
    QString error;
    if (!client.shots(name, &error))
        qWarning("%s", qPrintable(error));
}

bool tst_DevicesAndRecovery::shown(
    e2e::Client &client, const QString &path, bool visible, QString *error)
{
    return client.waitFor(path, QStringLiteral("visible"),
        visible ? QStringLiteral("true") : QStringLiteral("false"), waitMs(kSessionMs), error);
}

bool tst_DevicesAndRecovery::signOn(e2e::Client &client, QString *error)
{
    return client.loadBootstrapFromStart(m_run.deployment().bootstrapFile(), error)
        && client.startSsoSignIn(kNetwork, error)
        && client.completeSsoSignIn(kUser, m_run.deployment().certificateFile(), error);
}

bool tst_DevicesAndRecovery::greetedByBanner(
    e2e::Client &client, const QString &shotName, QString *error)
{
    if (!(shown(client, QStringLiteral("messageView"), true, error)
            && client.waitFor(kBanner + QStringLiteral("/topbanner2"), QStringLiteral("y"),
                QStringLiteral("0"), waitMs(kStepMs), error)))
        return false;
    shots(client, shotName);
    return client.click(kBanner + QStringLiteral("/okButtonMA"), error)
        && shown(client, kBanner, false, error);
}

bool tst_DevicesAndRecovery::answerBox(
    e2e::Client &client, const QString &title, const QString &text, int button, QString *error)
{
    if (!shown(client, kBox, true, error))
        return false;
    const QString seenTitle = client.read(kBox, QStringLiteral("titleText"), error);
    const QString seenText = client.read(kBox, QStringLiteral("messageText"), error);
    if (!error->isEmpty())
        return false;
    if (!seenTitle.startsWith(title) || !seenText.contains(text)) {
        *error = client.name()
            + QStringLiteral(": the box reads \"%1\" / \"%2\", not \"%3\" / \"…%4…\"")
                  .arg(seenTitle, seenText, title, text);
        return false;
    }
    return client.click(kBox + QStringLiteral("/button%1").arg(button), error)
        && shown(client, kBox, false, error);
}

bool tst_DevicesAndRecovery::drawerOpen(e2e::Client &client, const QString &drawer, QString *error)
{
    // A click while the drawer slides may land on what it passes: wait until it has stopped.
    return shown(client, drawer, true, error)
        && client.waitFor(drawer, QStringLiteral("x"), QStringLiteral("0"), waitMs(kStepMs), error);
}

bool tst_DevicesAndRecovery::openDeviceManager(e2e::Client &client, QString *error)
{
    return client.click(QStringLiteral("userProfile/menuArrow"), error)
        && shown(client, QStringLiteral("userPopup"), true, error)
        && client.click(QStringLiteral("userPopup/mainlabel[text=Device Management]"), error)
        && drawerOpen(client, kManager, error);
}

bool tst_DevicesAndRecovery::managerLists(e2e::Client &client, QStringList appIds, QString *error)
{
    appIds.sort();
    return client.waitForRows(
        kDevices, QStringLiteral("appName"),
        [&](const QJsonArray &rows) {
            QStringList seen = texts(rows);
            seen.sort();
            return seen == appIds;
        },
        waitMs(kSessionMs), error);
}

void tst_DevicesAndRecovery::initTestCase()
{
    QVERIFY(m_keyFolder.isValid());
    m_run.deployment().setSsoNetwork(kNetwork);
    QVERIFY(step(QStringLiteral("the deployment and three programs start"), [&](QString *error) {
        // The edition whose start screen offers single sign-on.
        return m_run.start(QStringLiteral(TOVRA_E2E_DEPLOYMENT), QStringLiteral(TOVRA_E2E_PROGRAM),
            3, error, [](int) {
                return QStringList { QStringLiteral("--edition"),
                    QStringLiteral("professional,nextgen") };
            });
    }));
}

void tst_DevicesAndRecovery::init()
{
    if (m_broken)
        QSKIP("an earlier case failed");
}

void tst_DevicesAndRecovery::cleanup()
{
    m_broken = m_broken || QTest::currentTestFailed();
}

void tst_DevicesAndRecovery::cleanupTestCase()
{
    m_run.stop();
}

void tst_DevicesAndRecovery::firstDeviceRegistersAndSavesTheKey()
{
    const QString save = QStringLiteral("recoveryKeySave");
    QVERIFY(step(
        QStringLiteral("A signs on to a new account: the recovery key shows"), [&](QString *error) {
            return signOn(a(), error) && shown(a(), save, true, error)
                && a().waitFor(save + QStringLiteral("/saveButton"), QStringLiteral("enabled"),
                    QStringLiteral("true"), waitMs(kStepMs), error);
        }));
    QString error;
    // The key as the code holds it; the text shows it in groups of four.
    m_keyText = a().read(save, QStringLiteral("codestring"), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY2(m_keyText.size() > 40, qPrintable(m_keyText));
    QCOMPARE(
        a().read(save, QStringLiteral("textstring"), &error).remove(QLatin1Char(' ')), m_keyText);
    shots(a(), QStringLiteral("a-recovery-key-save"));

    m_keyPicture = m_keyFolder.filePath(QStringLiteral("my recovery key.png"));
    QVERIFY(step(QStringLiteral("A saves the key as a picture and is signed in, greeted once"),
        [&](QString *error) {
            return a().click(save + QStringLiteral("/saveMA"), error)
                && a().answerFileDialog({ m_keyPicture }, error)
                && greetedByBanner(a(), QStringLiteral("a-banner"), error);
        }));
    const QFileInfo saved(m_keyPicture);
    QVERIFY(saved.exists());
    QCOMPARE(saved.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    QVERIFY(!QImage(m_keyPicture, "PNG").isNull());
    QCOMPARE(codeIn(m_keyPicture), m_keyText);
    m_aId = a().call(QStringLiteral("@tovraDashboardData"), QStringLiteral("getAppID"), {}, &error)
                .toString();
    QVERIFY2(!m_aId.isEmpty(), qPrintable(error));
}

void tst_DevicesAndRecovery::secondDeviceJoinsByItsCode()
{
    const QString display = QStringLiteral("addThisDeviceQRDisplay");
    QVERIFY(step(
        QStringLiteral("B signs on to the account and shows its QR code"), [&](QString *error) {
            return signOn(b(), error) && shown(b(), QStringLiteral("addThisDevice"), true, error)
                && b().click(QStringLiteral("addThisDevice/displayQRCodeMA"), error)
                && shown(b(), display, true, error);
        }));
    QString error;

    // B's window as A's camera sees it: the code and its white margin, nothing else.
    const QString grab = QDir(m_run.folder()).filePath(QStringLiteral("b-window.png"));
    const QString code = QDir(m_run.folder()).filePath(QStringLiteral("b-code.png"));
    QVERIFY(
        step(QStringLiteral("B's window is grabbed and cropped to its code"), [&](QString *error) {
            const bool painted = QTest::qWaitFor(
                [&] {
                    if (!b().grab(grab, error))
                        return true;
                    const QJsonObject box
                        = b().find(display + QStringLiteral("/qrDisplayArea"), error);
                    const QImage window(grab);
                    // The code is drawn from the canvas's top-left corner; its quiet zone is the
                    // white panel around it.
                    const int margin = 16;
                    const QRect area(int(box.value(QStringLiteral("x")).toDouble()) - margin,
                        int(box.value(QStringLiteral("y")).toDouble()) - margin,
                        int(box.value(QStringLiteral("width")).toDouble()) + 2 * margin,
                        int(box.value(QStringLiteral("height")).toDouble()) + 2 * margin);
                    const QImage cropped = window.copy(area);
                    // Drawn once its top-left module is dark.
                    return !cropped.isNull() && qGray(cropped.pixel(margin + 1, margin + 1)) < 64
                        && cropped.save(code, "PNG");
                },
                waitMs(kStepMs));
            return painted && error->isEmpty();
        }));
    shots(b(), QStringLiteral("b-qr-display"));

    const int pushes = pushesSoFar();
    QVERIFY(step(QStringLiteral("A opens Device Management and Add Device"), [&](QString *error) {
        return openDeviceManager(a(), error) && managerLists(a(), { m_aId }, error)
            && a().click(kManager + QStringLiteral("/hdrButtonTextArea"), error)
            && drawerOpen(a(), kScanner, error);
    }));
    QVERIFY(step(QStringLiteral("A's scanner sees B's code: B registers and is signed in"),
        [&](QString *error) {
            if (!a().feedCamera(kScanner + QStringLiteral("/videoOutput"), code, error))
                return false;
            shots(a(), QStringLiteral("a-scanner-b-code"));
            return shown(a(), kScanner, false, error) && waitForPushes(pushes + 1, error)
                && greetedByBanner(b(), QStringLiteral("b-banner"), error)
                && a().feedCamera(QString(), QString(), error);
        }));
    QCOMPARE(pushesSoFar(), pushes + 1); // one code on many frames: one answer
    m_bId = b().call(QStringLiteral("@tovraDashboardData"), QStringLiteral("getAppID"), {}, &error)
                .toString();
    QVERIFY2(!m_bId.isEmpty() && m_bId != m_aId, qPrintable(error));
    // A's banner greeted its first sign-in only.
    QCOMPARE(a().find(kBanner, &error).value(QStringLiteral("visible")).toBool(), false);
}

void tst_DevicesAndRecovery::managerListsBothAndSuspendsTheOther()
{
    // Back from the manager and in again: the list is asked for afresh.
    QVERIFY(step(QStringLiteral("A's manager lists both devices"), [&](QString *error) {
        return shown(a(), kManager, true, error)
            && a().click(kManager + QStringLiteral("/deviceMgrHdr/backButtonArea"), error)
            && shown(a(), kManager, false, error) && openDeviceManager(a(), error)
            && managerLists(a(), { m_aId, m_bId }, error);
    }));
    shots(a(), QStringLiteral("a-manager-two-devices"));
    const QString bRow = kDevices + QStringLiteral("/lvItem[appName=%1]").arg(m_bId);
    QString error;
    QVERIFY2(
        a().find(kDevices + QStringLiteral("/lvItem[appName=%1]/thisDeviceFlag").arg(m_aId), &error)
            .value(QStringLiteral("visible"))
            .toBool(),
        qPrintable(error));
    QVERIFY(step(QStringLiteral("A suspends B"), [&](QString *error) {
        return a().click(bRow + QStringLiteral("/suspendDeviceXMouseArea"), error)
            && answerBox(a(), QStringLiteral("Suspend\n"), QString(), 1, error) // "Suspend"
            && managerLists(a(), { m_aId }, error);
    }));
    // The server keeps the suspended device in its list, flagged: asked afresh, the manager
    // must not offer it again with its suspend button.
    QVERIFY(step(
        QStringLiteral("A's manager, closed and opened again, lists A alone"), [&](QString *error) {
            return a().click(kManager + QStringLiteral("/deviceMgrHdr/backButtonArea"), error)
                && shown(a(), kManager, false, error) && openDeviceManager(a(), error)
                && managerLists(a(), { m_aId }, error);
        }));
    // The deployment knows no sign-in time of the device: no date from 1970.
    QCOMPARE(a().read(kDevices + QStringLiteral("/lvItem[appName=%1]/lastLoginTime").arg(m_aId),
                 QStringLiteral("text"), &error),
        QStringLiteral("Last Login: ") + QChar(0x2014));
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void tst_DevicesAndRecovery::codeOfOtherTextIsRefused()
{
    const QString foreign = QDir(m_run.folder()).filePath(QStringLiteral("foreign-code.png"));
    QVERIFY(drawnCode(kForeignText, 4).save(foreign, "PNG"));
    const int pushes = pushesSoFar();
    QVERIFY(step(QStringLiteral("A scans a code of other text: refused, nothing posted"),
        [&](QString *error) {
            return a().click(kManager + QStringLiteral("/hdrButtonTextArea"), error)
                && drawerOpen(a(), kScanner, error)
                && a().feedCamera(kScanner + QStringLiteral("/videoOutput"), foreign, error)
                && shown(a(), kScanner, false, error) && a().feedCamera(QString(), QString(), error)
                && shown(a(), kBox, true, error);
        }));
    shots(a(), QStringLiteral("a-invalid-code"));
    QVERIFY(step(QStringLiteral("the box names the invalid code"), [&](QString *error) {
        return answerBox(a(), QStringLiteral("ADD DEVICE ERROR"),
            QStringLiteral("Error = Invalid QR code."), 0, error);
    }));
    QCOMPARE(pushesSoFar(), pushes);
}

void tst_DevicesAndRecovery::thirdDeviceJoinsByTheSavedKey()
{
    const QString add = QStringLiteral("addThisDevice");
    const QString scan = QStringLiteral("recoveryKeyScan");
    QVERIFY(step(QStringLiteral("C signs on and has no other device"), [&](QString *error) {
        return signOn(c(), error) && shown(c(), add, true, error)
            && c().click(add + QStringLiteral("/noDeviceMA"), error)
            && shown(c(), scan, true, error);
    }));
    // The key as written down, with one character in the middle wrong: the whole field is
    // filled, so the key is refused for what it says, not for its length.
    QString wrong = m_keyText;
    const int middle = wrong.size() / 2;
    wrong[middle] = wrong.at(middle) == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    QString shownWrong; // as the field's mask shows it, in groups of four
    for (int i = 0; i < wrong.size(); i += 4)
        shownWrong += (i ? QStringLiteral("-") : QString()) + wrong.mid(i, 4);
    QVERIFY(step(QStringLiteral("a wrong typed key is refused and Add This Device is back"),
        [&](QString *error) {
            // The button gives the field the focus, at its start.
            return c().click(scan + QStringLiteral("/manualKeyEntryArea"), error)
                && shown(c(), scan + QStringLiteral("/manualKeyEntry"), true, error)
                && c().type(wrong.toLower(), error)
                && c().waitFor(scan + QStringLiteral("/entryInput"), QStringLiteral("text"),
                    shownWrong, waitMs(kStepMs), error)
                && c().click(scan + QStringLiteral("/inputBtnArea"), error)
                && shown(c(), kBox, true, error) && shown(c(), add, true, error);
        }));
    shots(c(), QStringLiteral("c-invalid-key"));
    QVERIFY(step(QStringLiteral("the box says the key is invalid"), [&](QString *error) {
        return answerBox(c(), QStringLiteral("SSO Sign In Error"),
            QStringLiteral("Invalid recovery key"), 0, error);
    }));
    QVERIFY(step(QStringLiteral("the saved picture dropped on the viewfinder registers C"),
        [&](QString *error) {
            bool taken = false;
            if (!(c().click(add + QStringLiteral("/noDeviceMA"), error)
                    && shown(c(), scan, true, error)
                    && c().drop(
                        scan + QStringLiteral("/fileDragArea"), { m_keyPicture }, &taken, error)))
                return false;
            if (!taken) {
                *error = QStringLiteral("the viewfinder did not take the picture");
                return false;
            }
            return greetedByBanner(c(), QStringLiteral("c-banner"), error);
        }));
    QString error;
    const QString cId
        = c().call(QStringLiteral("@tovraDashboardData"), QStringLiteral("getAppID"), {}, &error)
              .toString();
    QVERIFY2(!cId.isEmpty() && cId != m_aId && cId != m_bId, qPrintable(error));
}

QTEST_MAIN(tst_DevicesAndRecovery)
#include "tst_DevicesAndRecovery.moc"
