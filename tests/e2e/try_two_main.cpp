// The tester's command behind "make run" (scripts/try-two.sh): the loopback deployment and two
// programs signed in to two demo accounts, side by side, left to the tester (TesterRun.h). Ctrl+C
// (or both windows closed) ends all three; the folder they wrote in goes with them, except after a
// failed start, whose windows and logs it keeps in a folder it names. A test deployment only: it
// forgets everything when it stops.
//
//   tovra_try_two <deployment executable> <program executable>

#include "E2eDriver.h"
#include "TesterRun.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = { -1, -1 };

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        err << "usage: tovra_try_two <deployment executable> <program executable>\n";
        return 2;
    }
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return 1;
    struct sigaction action
    {
    };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);

    e2e::Run run;
    e2e::TesterRun tester(run);
    // Ctrl+C at any time ends everything: while the programs start or are tended, ending them
    // fails the waits.
    bool interrupted = false;
    QSocketNotifier notifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(
        &notifier, &QSocketNotifier::activated, &app, [&app, &run, &tester, &interrupted] {
            char byte = 0;
            [[maybe_unused]] const ssize_t got = ::read(g_signalPipe[0], &byte, 1);
            interrupted = true;
            tester.stop();
            run.stop();
            app.quit();
        });
    QString error;
    out << "Starting the test deployment and two programs...\n";
    out.flush();
    const QRect screen
        = app.primaryScreen() ? app.primaryScreen()->availableGeometry() : QRect(0, 0, 1920, 1080);
    const bool ready
        = tester.start(args.at(1), args.at(2), screen, e2e::machineHasCallDevices(), &error);
    if (interrupted) {
        out << "make run: interrupted; everything ended\n";
        return 1;
    }
    if (!ready) {
        const QString evidence = tester.keepFailureEvidence();
        err << "make run: " << error << '\n';
        if (evidence.isEmpty())
            err << "no folder could be made for its windows and logs\n";
        else
            err << "windows and logs saved in " << evidence << '\n';
        return 1;
    }
    out << tester.greeting();
    out.flush();

    // A pass half a second after the last one ended: its commands wait in an event loop, and the
    // next pass is only armed once this one is done.
    QTimer watch;
    watch.setSingleShot(true);
    QObject::connect(&watch, &QTimer::timeout, &app, [&run, &app, &tester, &out, &err, &watch] {
        // Both windows closed (the programs quit): nothing left to try.
        if (!run.client(0).isRunning() && !run.client(1).isRunning()) {
            app.quit();
            return;
        }
        const e2e::TesterRun::Pass pass = tester.tend();
        for (const QString &name : pass.restarted)
            out << "make run: the " << (name == run.client(0).name() ? "left" : "right")
                << " window was reset; it opens again pointed at the deployment, with Register\n";
        out.flush();
        if (!pass.failed.isEmpty())
            err << "make run: a reset program could not be pointed at the deployment again: "
                << pass.failed << '\n';
        watch.start();
    });
    watch.start(500);
    app.exec();
    out << "make run: ending the deployment and both programs\n";
    out.flush();
    run.stop();
    return 0;
}
