#pragma once
// "make run": the loopback deployment and two programs signed in to its two demo accounts, the
// windows side by side, calls on synthetic devices where the machine has no camera or microphone
// of its own. Shared by the tester's command (try_two_main.cpp) and the test that walks the
// README's steps through it (tst_TesterRun), so that both run the same set-up.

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

class TesterRun
{
public:
    explicit TesterRun(Run &run)
        : m_run(run)
    { }
    // The deployment (calls with video allowed) and both programs, each signed in through its
    // sign-in screen after loading the deployment's bootstrap file; false with *error set.
    bool start(const QString &deploymentExe, const QString &programExe, const QRect &screen,
        bool syntheticDevices, QString *error);
    bool syntheticDevices() const { return m_synthetic; }
    // What the terminal says once both windows are signed in.
    QString greeting();
    // Once in a while: a call window that opened in either program is moved over its own main
    // window, once (both would open at the screen's corner, one over the other).
    void tendCallWindows();
    // Once in a while: a program at its sign-in screen that holds no registration token was reset
    // ("Reset your device" forgets the deployment's file too) and is pointed at the deployment
    // again: the file loaded, then the program started anew, as a file loaded on an earlier run
    // offers the sign-in screen's Register line. The clients started anew, with *error set for
    // those that did not come back.
    QStringList tendDeviceResets(QString *error);

private:
    Run &m_run;
    QString m_programExe;
    QRect m_screen;
    bool m_started = false; // both programs signed in once: their file was loaded
    bool m_tending = false; // a program is being started anew
    bool m_synthetic = false;
    bool m_callPlaced[2] = { false, false }; // per client: its open call window was moved
};

} // namespace e2e
