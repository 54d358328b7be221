// The tester's command (scripts/try-two.sh, "make try-two"): the loopback deployment and two
// programs signed in to two demo accounts, left to the tester. Ctrl+C (or both windows closed)
// ends all three; the folder they wrote in goes with them. A test deployment only: it forgets
// everything when it stops.
//
//   tovra_try_two <deployment executable> <program executable>

#include "E2eDriver.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonObject>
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
    QCoreApplication app(argc, argv);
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
    // The network lets its users call each other, with video.
    {
        QJsonObject settings = run.deployment().userSettings();
        settings.insert(QStringLiteral("CALLING"),
            QJsonObject { { QStringLiteral("canStart11Call"), true },
                { QStringLiteral("canVideoCall"), true } });
        run.deployment().setUserSettings(settings);
    }
    // Side by side rather than one over the other.
    bool ready = run.start(args.at(1), args.at(2), 2, &error, [](int i) {
        return QStringList { QStringLiteral("-geometry"),
            i == 0 ? QStringLiteral("+0+0") : QStringLiteral("+900+40") };
    });
    const QStringList accounts = run.deployment().accounts();
    for (int i = 0; ready && i < 2; ++i)
        ready = run.client(i).loadBootstrap(run.deployment().bootstrapFile(), &error)
            && run.client(i).startSignIn(accounts.at(i), run.deployment().password(), &error);
    for (int i = 0; ready && i < 2; ++i)
        ready = run.client(i).waitForMainView(accounts.at(i), &error);
    if (interrupted) {
        out << "try-two: interrupted; everything ended\n";
        return 1;
    }
    if (!ready) {
        const QString evidence
            = QDir::current().absoluteFilePath(QStringLiteral("try-two-failure"));
        QDir(evidence).removeRecursively();
        run.saveEvidence(evidence);
        err << "try-two: " << error << "\nwindows and logs saved in " << evidence << '\n';
        return 1;
    }
    out << "\nTEST DEPLOYMENT at " << run.deployment().address()
        << " (on this machine only; it forgets everything when it stops)\n"
        << "Two windows are signed in: " << accounts.join(QStringLiteral(" and "))
        << ", both with the password " << run.deployment().password() << "\n"
        << "Ctrl+C ends the deployment and both programs and removes what they wrote.\n";
    out.flush();

    // Both windows closed (the programs quit): nothing left to try.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &app, [&run, &app] {
        if (!run.client(0).isRunning() && !run.client(1).isRunning())
            app.quit();
    });
    watch.start(500);
    app.exec();
    out << "try-two: ending the deployment and both programs\n";
    out.flush();
    run.stop();
    return 0;
}
