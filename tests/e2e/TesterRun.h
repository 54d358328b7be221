#pragma once
// "make run": the loopback deployment and two programs signed in to its two demo accounts, the
// windows side by side, calls that show a picture both ways (callDevices()). Shared by the tester's
// command (try_two_main.cpp) and the test that walks the README's steps through it (tst_TesterRun),
// so that both run the same set-up.

#include "E2eDriver.h"

#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>

namespace e2e {

// Where client (0 or 1) of two goes on a screen of that available geometry (device pixels): the
// program's arguments (-geometry) and its QT_SCALE_FACTOR, the largest at or below 1 that fits two
// main windows side by side (not below 0.75: on a smaller screen they overlap).
struct WindowPlace
{
    QStringList arguments;
    double scale = 1;
    QRect native; // the window's rectangle on the screen, in device pixels
};
WindowPlace windowPlace(const QRect &screen, int client);

// Qt lists a camera and a named microphone on this machine.
bool machineHasCallDevices();
// Client's synthetic devices (TOVRA_KALO_DEVICES, honoured by test builds): a moving test pattern
// of its own colour, a tone of its own pitch and a speaker that plays to nobody.
QProcessEnvironment syntheticCallDevices(int client);
QString syntheticCameraColour(int client);
int syntheticTone(int client);
// Client's call devices in "make run" (empty: the machine's own), and what the terminal says of
// them. Two programs on one machine cannot share a camera: the right window (client 1) always
// sends the synthetic picture and tone; the left one uses the machine's camera, microphone and
// speaker when it has them (machineDevices), else synthetic ones too.
QProcessEnvironment callDevices(int client, bool machineDevices);
QString callDevicesNote(bool machineDevices);

class TesterRun
{
public:
    explicit TesterRun(Run &run)
        : m_run(run)
    { }
    // The deployment (calls with video allowed) and both programs with their call devices
    // (callDevices()), each signed in through its sign-in screen after loading the deployment's
    // bootstrap file; false with *error set.
    bool start(const QString &deploymentExe, const QString &programExe, const QRect &screen,
        bool machineDevices, QString *error);
    // What the terminal says once both windows are signed in.
    QString greeting();
    // A failed start's windows and logs, kept in a new folder under the system's temporary folder
    // (make run starts in the source tree, which they must not litter): the folder, empty when
    // none could be made.
    QString keepFailureEvidence();

    // One pass of the watch make run keeps over its programs: tendCallWindows(), then
    // tendDeviceResets(). The driver's commands wait for their replies in an event loop, where
    // anything else may run: a pass asked for while one runs does nothing (ran false), so that
    // no reply is read by another pass's command.
    struct Pass
    {
        bool ran = false;
        QStringList restarted; // clients started anew
        QString failed; // why some did not come back
    };
    Pass tend();
    // Everything is being ended (Ctrl+C): a pass that runs restarts nothing, later ones do nothing.
    void stop() { m_stopped = true; }

private:
    // A call window that opened in either program is moved over its own main window, once (both
    // would open at the screen's corner, one over the other).
    void tendCallWindows();
    // A program at its sign-in screen that holds no registration token was reset
    // ("Reset your device" forgets the deployment's file too) and is pointed at the deployment
    // again: the file loaded, then the program started anew, as a file loaded on an earlier run
    // offers the sign-in screen's Register line. The clients started anew, with *error set for
    // those that did not come back.
    QStringList tendDeviceResets(QString *error);

    Run &m_run;
    QString m_programExe;
    QRect m_screen;
    bool m_started = false; // both programs signed in once: their file was loaded
    bool m_passing = false; // tend() runs
    bool m_stopped = false;
    bool m_machineDevices = false;
    bool m_callPlaced[2] = { false, false }; // per client: its open call window was moved
};

} // namespace e2e
