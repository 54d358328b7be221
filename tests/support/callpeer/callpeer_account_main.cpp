// callpeer's account mode on its own:
//   callpeer_account --deployment <bootstrap file> --user <name> --data <folder>
// The password is the first line of standard input (never the command line, where other users
// could read it). The call window is callpeer's recording root with real video tiles. After the
// password, callpeer's line loop (CallPeerLoop.h): one JSON object per line in: the account's
// commands ({"cmd": "call", "user": "demo2"}, "accept", "decline", "hangup"), callpeer's
// "cameraOn", "cameraOff", "tiles" and "watch", and "quit". One per line out: "ready", the
// account's events (CallPeerAccount.h), callpeer's "tiles" report and one {"event": "done", "cmd",
// "ok", "error"} per command. Other lines on the standard output (the call client's own error
// lines) are no JSON objects.

#include "calls/KaloProxyAdapter.h"
#include "support/callpeer/CallPeerAccount.h"
#include "support/callpeer/CallPeerLoop.h"
#include "support/callpeer/CallPeerProtocol.h"
#include "support/callpeer/RecordingCallWindow.h"

#include <QApplication>
#include <QTextStream>
#include <QTimer>

#include <unistd.h>

int main(int argc, char *argv[])
{
    QString error;
    if (!CallPeerAccount::prepareProcess(&error)) {
        QTextStream(stderr) << "callpeer: " << error << '\n';
        return 1;
    }
    QApplication app(argc, argv);
    CallPeerAccount::Options options;
    if (!CallPeerAccount::fromArguments(app.arguments(), &options, &error) || !error.isEmpty()) {
        QTextStream(stderr) << "callpeer: "
                            << (error.isEmpty() ? QStringLiteral("--deployment is missing") : error)
                            << '\n';
        return 2;
    }
    // Byte by byte: the command lines after it stay unread for the command channel.
    QByteArray password;
    char c = 0;
    while (::read(STDIN_FILENO, &c, 1) == 1 && c != '\n')
        password.append(c);
    options.password = QString::fromUtf8(password);
    if (options.password.isEmpty()) {
        QTextStream(stderr) << "callpeer: give the password as the first line of standard input\n";
        return 2;
    }
    // Before the call client's first session: the tiles register with it.
    RecordingCallWindow window;
    auto reportTiles = [&window] {
        writeEvent({ { QStringLiteral("event"), QLatin1String(callpeer::ev::kTilesReport) },
            { QStringLiteral("tiles"), window.tileStatistics() } });
    };
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &app, reportTiles);
    CallPeerAccount account(options);
    QObject::connect(&account, &CallPeerAccount::report, &app, &writeEvent);
    if (!account.start(&error)) {
        QTextStream(stderr) << "callpeer: " << error << '\n';
        return 1;
    }
    bool quitting = false;
    return runCommandLoop(app, [&](const QJsonObject &command) {
        if (quitting)
            return;
        const QString name = command.value(QStringLiteral("cmd")).toString();
        if (name == QLatin1String(callpeer::cmd::kQuit)) {
            quitting = true;
            QCoreApplication::quit();
            return;
        }
        // Every command is answered by one "done", as callpeer's are.
        QString refusal;
        KaloProxyAdapter *adapter = account.adapter();
        if (name == QLatin1String(callpeer::cmd::kTiles)) {
            reportTiles();
        } else if (name == QLatin1String(callpeer::cmd::kWatch)) {
            const int ms = command.value(QStringLiteral("ms")).toInt();
            if (ms > 0)
                watch.start(ms);
            else
                watch.stop();
        } else if (name == QLatin1String(callpeer::cmd::kCameraOn)
            || name == QLatin1String(callpeer::cmd::kCameraOff)) {
            if (!adapter)
                refusal = QStringLiteral("no call client");
            else if (name == QLatin1String(callpeer::cmd::kCameraOn))
                adapter->unmuteCamera();
            else
                adapter->muteCamera();
        } else {
            bool handled = false;
            if (!account.handle(command, &handled, &refusal) && !handled)
                refusal = QStringLiteral("unknown command");
        }
        QJsonObject done { { QStringLiteral("event"), QLatin1String(callpeer::ev::kDone) },
            { QStringLiteral("cmd"), name }, { QStringLiteral("ok"), refusal.isEmpty() } };
        if (!refusal.isEmpty())
            done.insert(QStringLiteral("error"), refusal);
        writeEvent(done);
    });
}
