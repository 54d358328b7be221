// The tester's command behind "make run" (scripts/try-two.sh): the loopback deployment and two
// programs signed in to two demo accounts, side by side, left to the tester (TesterRun.h). Ctrl+C
// (or both windows closed) ends all three; the folder they wrote in goes with them. A test
// deployment only: it forgets everything when it stops.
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
    // Ctrl+C at any time ends everything: while the programs start, ending them fails the waits.
    bool interrupted = false;
    QSocketNotifier notifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&app, &run, &interrupted] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(g_signalPipe[0], &byte, 1);
        interrupted = true;
        run.stop();
        app.quit();
    });
    QString error;
    out << "Starting the test deployment and two programs...\n";
    out.flush();
    e2e::TesterRun tester(run);
    const QRect screen
        = app.primaryScreen() ? app.primaryScreen()->availableGeometry() : QRect(0, 0, 1920, 1080);
    const bool ready
        = tester.start(args.at(1), args.at(2), screen, !e2e::machineHasCallDevices(), &error);
    if (interrupted) {
        out << "make run: interrupted; everything ended\n";
        return 1;
    }
    if (!ready) {
        const QString evidence
            = QDir::current().absoluteFilePath(QStringLiteral("try-two-failure"));
        QDir(evidence).removeRecursively();
        run.saveEvidence(evidence);
        err << "make run: " << error << "\nwindows and logs saved in " << evidence << '\n';
        return 1;
    }
    out << tester.greeting();
    out.flush();

    // Both windows closed (the programs quit): nothing left to try.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &app, [&run, &app, &tester, &out, &err] {
        if (!run.client(0).isRunning() && !run.client(1).isRunning()) {
            app.quit();
            return;
        }
        tester.tendCallWindows();
        QString failed;
        const QStringList restarted = tester.tendDeviceResets(&failed);
        for (const QString &name : restarted)
            out << "make run: the " << (name == run.client(0).name() ? "left" : "right")
                << " window was reset; it opens again pointed at the deployment, with Register\n";
        out.flush();
        if (!failed.isEmpty())
            err << "make run: a reset program could not be pointed at the deployment again: "
                << failed << '\n';
    });
    watch.start(500);
    app.exec();
    out << "make run: ending the deployment and both programs\n";
    out.flush();
    run.stop();
    return 0;
}
