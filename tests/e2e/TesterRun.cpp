/*
 * Sets up two programs side by side on a local deployment, signs them in and looks after them
 * while a person tries them out. start() must succeed first: it stores the paths, screen and
 * device choice that greeting() and the restarts use. tend() is then called again and again,
 * placing call windows and reviving programs whose device was reset, until stop() is called. The
 * free functions work out, for client 0 (left) or 1 (right), the window's place and the call
 * devices, which start() passes on as arguments and environment.
 */
#include "TesterRun.h"

#include <QAudioDeviceInfo>
#include <QCameraInfo>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cmath>

namespace e2e {

namespace {

// The main window's least size (qml/main.qml), in the program's own pixels.
constexpr int kWindowWidth = 1020;
constexpr int kWindowHeight = 675;
constexpr double kLeastScale = 0.75;

} // namespace

WindowPlace windowPlace(const QRect &screen, int client)
{
    WindowPlace place;
    // On 1920 x 1080 the width decides: 1920 / 2040 is 0.941, rounded down to 0.94, which makes
    // each window 959 pixels wide and puts the second at x = 961. On a screen 1366 wide the scale
    // stops at 0.75; windows of 765 pixels then overlap by 164.
    const double fit = std::min(
        double(screen.width()) / (2 * kWindowWidth), double(screen.height()) / kWindowHeight);
    // Two decimals, rounded down so that the two still fit.
    place.scale = std::max(kLeastScale, std::min(1.0, std::floor(fit * 100) / 100));
    const int width = int(std::ceil(kWindowWidth * place.scale));
    const int height = int(std::ceil(kWindowHeight * place.scale));
    // The second at the right edge; on a narrow screen the two overlap in the middle.
    const int x = client == 0 ? screen.x() : std::max(screen.x(), screen.right() + 1 - width);
    // QRect::right() is the last pixel inside the screen, hence the + 1 above. The maximum there
    // keeps the second window from starting left of a screen narrower than itself.
    place.native = QRect(x, screen.y(), width, height);
    // -geometry is read in the program's own (scaled) pixels.
    place.arguments = QStringList { QStringLiteral("-geometry"),
        QStringLiteral("+%1+%2")
            .arg(int(std::lround(x / place.scale)))
            .arg(int(std::lround(screen.y() / place.scale))) };
    return place;
}

bool machineHasCallDevices()
{
    // Both kinds are required, because callDevices() gives the left window either the machine's
    // devices or synthetic ones, never a mixture.
    if (QCameraInfo::availableCameras().isEmpty())
        return false;
    const QList<QAudioDeviceInfo> inputs = QAudioDeviceInfo::availableDevices(QAudio::AudioInput);
    return std::any_of(inputs.cbegin(), inputs.cend(),
        [](const QAudioDeviceInfo &device) { return !device.deviceName().isEmpty(); });
}

QString syntheticCameraColour(int client)
{
    // callDevicesNote() names this colour, and the pitch from syntheticTone(), in plain words, so
    // a change here or there must be made in its text too.
    return client == 0 ? QStringLiteral("#d02020") : QStringLiteral("#2040d0");
}

int syntheticTone(int client)
{
    return client == 0 ? 440 : 660;
}

QProcessEnvironment syntheticCallDevices(int client)
{
    QProcessEnvironment devices;
    // For client 1 the value reads "camera:Test pattern #2040d0;microphone:Tone 660
    // Hz;speaker:Silent".
    devices.insert(QStringLiteral("TOVRA_KALO_DEVICES"),
        QStringLiteral("camera:Test pattern %1;microphone:Tone %2 Hz;speaker:Silent")
            .arg(syntheticCameraColour(client))
            .arg(syntheticTone(client)));
    return devices;
}

QProcessEnvironment callDevices(int client, bool machineDevices)
{
    return machineDevices && client == 0 ? QProcessEnvironment() : syntheticCallDevices(client);
}

QString callDevicesNote(bool machineDevices)
{
    const QString right = QStringLiteral("the right window sends a moving blue test pattern and a "
                                         "660 Hz tone and has a silent speaker (it plays nothing "
                                         "aloud)");
    if (machineDevices)
        return QStringLiteral("Calls: the left window uses this computer's camera, microphone and "
                              "speaker; %1.\n")
            .arg(right);
    return QStringLiteral("Calls: this computer has no camera or microphone of its own, so the "
                          "left window sends a moving red test pattern and a 440 Hz tone and has "
                          "a silent speaker too; %1.\n")
        .arg(right);
}

bool TesterRun::start(const QString &deploymentExe, const QString &programExe, const QRect &screen,
    bool machineDevices, QString *error)
{
    m_machineDevices = machineDevices;
    m_programExe = programExe;
    m_screen = screen;
    // The network lets its users call each other, with video.
    QJsonObject settings = m_run.deployment().userSettings();
    // The settings are read, changed and written back so that the others survive; a CALLING entry
    // already there is replaced whole.
    settings.insert(QStringLiteral("CALLING"),
        QJsonObject {
            { QStringLiteral("canStart11Call"), true }, { QStringLiteral("canVideoCall"), true } });
    m_run.deployment().setUserSettings(settings);
    // The lambda holds copies, so it does not depend on how long this call's arguments live. The
    // scale is added even when callDevices() returns an empty environment, as the left window
    // needs it with real devices too.
    m_run.addClientEnvironment([screen, machineDevices](int i) {
        QProcessEnvironment environment = callDevices(i, machineDevices);
        environment.insert(
            QStringLiteral("QT_SCALE_FACTOR"), QString::number(windowPlace(screen, i).scale));
        return environment;
    });
    if (!m_run.start(deploymentExe, programExe, 2, error,
            [screen](int i) { return windowPlace(screen, i).arguments; }))
        return false;
    const QStringList accounts = m_run.deployment().accounts();
    // Sign-in is started in both programs before either is waited for, so the two proceed at the
    // same time. The bootstrap file comes first, as it points the program at the deployment.
    for (int i = 0; i < 2; ++i) {
        if (!m_run.client(i).loadBootstrap(m_run.deployment().bootstrapFile(), error)
            || !m_run.client(i).startSignIn(accounts.at(i), m_run.deployment().password(), error))
            return false;
    }
    for (int i = 0; i < 2; ++i) {
        if (!m_run.client(i).waitForMainView(accounts.at(i), error))
            return false;
    }
    // Set only now, because until both are signed in a visible sign-in screen is no sign of a
    // reset, and tendDeviceResets() must leave it alone.
    m_started = true;
    return true;
}

QStringList TesterRun::tendDeviceResets(QString *error)
{
    QStringList restarted;
    if (!m_started)
        return restarted;
    const int wait = scaledMs(kStepMs);
    for (int i = 0; i < 2 && i < m_run.clientCount(); ++i) {
        Client &client = m_run.client(i);
        if (!client.isRunning())
            continue;
        // At the sign-in screen without the file's registration token: the device was reset.
        const QJsonObject screen = client.command(
            { QStringLiteral("get"), QStringLiteral("loginScreen"), QStringLiteral("visible") },
            wait);
        if (!screen.value(QStringLiteral("value")).toBool())
            continue;
        const QJsonObject token
            = client.command({ QStringLiteral("get"), QStringLiteral("@environmentMgr"),
                                 QStringLiteral("networkToken") },
                wait);
        // A failed command has no value either, which would look like an empty token. Without the
        // check of "ok", a program that merely did not answer would be restarted.
        if (!token.value(QStringLiteral("ok")).toBool()
            || !token.value(QStringLiteral("value")).toString().isEmpty())
            continue;
        // Each client has its own error text, so a failure of the first neither stops the second
        // from being tried nor marks it as failed.
        QString failed;
        const bool loaded = client.loadBootstrap(m_run.deployment().bootstrapFile(), &failed);
        // Ctrl+C may come while the file loads: then nothing is started again.
        if (m_stopped)
            break;
        if (loaded) {
            // The new process gets the same folder and the same place on the screen as the one it
            // replaces.
            client.stop();
            client.start(m_programExe, m_run.folder(), &failed, windowPlace(m_screen, i).arguments);
        }
        // Errors of both clients are joined by a line break, and a client that failed is left out
        // of the returned list.
        if (!failed.isEmpty()) {
            if (!error->isEmpty())
                error->append(QLatin1Char('\n'));
            error->append(failed);
            continue;
        }
        restarted << client.name();
    }
    return restarted;
}

QString TesterRun::greeting()
{
    // start() signs account i in to client i, so the first belongs to the left window and the
    // second to the right.
    const QStringList accounts = m_run.deployment().accounts();
    QString text;
    QTextStream out(&text);
    out << "\nThis is a LOCAL TEST DEPLOYMENT at " << m_run.deployment().address()
        << ", on this computer only.\n"
        << "It is not a server for real use: it forgets every account and message when it "
           "stops.\n\n"
        << "Accounts: " << accounts.value(0) << " (left window) and " << accounts.value(1)
        << " (right window), both with the password " << m_run.deployment().password() << "\n"
        << "To sign out: the arrow beside your name, then Log Out; the sign-in screen takes the "
           "same account back.\n"
        << "To register a further account in a window: sign out, then \"Reset your device\" at "
           "the foot of the sign-in screen and its box's \"Reset your device\". The window closes "
           "and opens again pointed at this deployment; its sign-in screen then offers Register "
           "(a user name, the password twice, Sign Up).\n";
    out << callDevicesNote(m_machineDevices);
    out << "Both programs are a test build, pointed at this deployment. The program for a real "
           "server: make release SERVER_URL=https://host[:port] [SERVER_PIN=<base64>] (README.md, "
           "\"Using it with a real server\").\n";
    out << "What to try: README.md, \"Looking at it\".\n\n"
        << "To end it: Ctrl+C here, or close both windows. Everything the deployment and both "
           "programs wrote is removed.\n";
    return text;
}

QString TesterRun::keepFailureEvidence()
{
    QTemporaryDir folder(QDir::temp().filePath(QStringLiteral("tovra-make-run-failure-XXXXXX")));
    if (!folder.isValid())
        return QString();
    // Without this the folder would be deleted with the local object on return, and the caller
    // would get a path to nothing.
    folder.setAutoRemove(false);
    m_run.saveEvidence(folder.path());
    return folder.path();
}

TesterRun::Pass TesterRun::tend()
{
    Pass pass;
    if (m_passing || m_stopped)
        return pass;
    // Must be set before the first driver command: while that waits for its reply, the event loop
    // may call tend() again, and the check above then turns the inner call away.
    m_passing = true;
    pass.ran = true;
    tendCallWindows();
    pass.restarted = tendDeviceResets(&pass.failed);
    m_passing = false;
    return pass;
}

void TesterRun::tendCallWindows()
{
    const int wait = scaledMs(kStepMs);
    const QString window = QStringLiteral("window");
    // The command is taken by value, so the prefix goes into a copy: "get", "window", "visible" is
    // sent as "callWindow", "get", "window", "visible".
    const auto callWindow = [wait](Client &client, QJsonArray command) {
        command.prepend(QStringLiteral("callWindow"));
        return client.command(command, wait);
    };
    for (int i = 0; i < 2 && i < m_run.clientCount(); ++i) {
        Client &client = m_run.client(i);
        if (!client.isRunning())
            continue;
        // No call window yet: the command fails and nothing changes.
        const QJsonObject shown
            = callWindow(client, { QStringLiteral("get"), window, QStringLiteral("visible") });
        // A failed command reads as not visible. Clearing the flag lets the window of the next
        // call be placed again.
        if (!shown.value(QStringLiteral("value")).toBool()) {
            m_callPlaced[i] = false;
            continue;
        }
        // Placed once per call window, so that one the user has since dragged elsewhere stays
        // there. The position is read from the main window, without the prefix, and set on the
        // call window.
        if (!m_callPlaced[i]) {
            QString ignored;
            for (const QString &edge : { QStringLiteral("x"), QStringLiteral("y") })
                callWindow(client,
                    { QStringLiteral("set"), window, edge, client.read(window, edge, &ignored) });
            m_callPlaced[i] = true;
        }
    }
}

} // namespace e2e
