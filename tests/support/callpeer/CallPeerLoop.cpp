/*
 * Turns a process into a peer driven over pipes: arguments become a synthetic device list, JSON
 * lines on stdin become calls to a handler, and events become JSON lines on stdout. The line loop
 * knows no commands apart from the quit it makes up at the end of input, so the handler decides
 * what each object means. With a CallPeer, its event signal feeds the same writer, and its quit
 * request ends the loop before it is shut down.
 */
#include "support/callpeer/CallPeerLoop.h"

#include "platform/kalo/Kalo.h"
#include "support/callpeer/CallPeer.h"
#include "support/callpeer/CallPeerProtocol.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

bool useDevicesFromArguments(QGuiApplication &app, bool *window)
{
    QCommandLineParser parser;
    const QCommandLineOption camera(QStringLiteral("camera"), QStringLiteral("camera colour"),
        QStringLiteral("colour"), QStringLiteral("red"));
    const QCommandLineOption tone(QStringLiteral("tone"), QStringLiteral("microphone tone (Hz)"),
        QStringLiteral("hz"), QStringLiteral("440"));
    const QCommandLineOption devices(QStringLiteral("devices"),
        QStringLiteral("more synthetic devices"), QStringLiteral("list"));
    const QCommandLineOption windowMode(
        QStringLiteral("window"), QStringLiteral("the real call window scene"));
    parser.addOptions({ camera, tone, devices, windowMode });
    // Exits the process itself on an unknown option, so false below only ever means a refused
    // device list.
    parser.process(app);
    *window = parser.isSet(windowMode);
    // Without options this gives "camera:red;microphone:440;speaker:null"; --devices "camera:blue"
    // adds ";camera:blue" at the end.
    QString list = QStringLiteral("camera:%1;microphone:%2;speaker:null")
                       .arg(parser.value(camera), parser.value(tone));
    if (!parser.value(devices).isEmpty())
        list += QLatin1Char(';') + parser.value(devices);
    if (KaloAVSetDevices(list.toUtf8().constData()) != KALO_OK) {
        std::fprintf(stderr, "callpeer: bad device list: %s\n", qPrintable(list));
        return false;
    }
    return true;
}

void writeEvent(const QJsonObject &object)
{
    const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    // Stdout to a pipe is block-buffered, so without the flush a reader would wait for events
    // already written.
    std::fflush(stdout);
}

int runCommandLoop(QCoreApplication &app, const std::function<void(const QJsonObject &)> &handle)
{
    // Commands, a line at a time; the end of input ends the program as "quit" would.
    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // At the end of input the descriptor stays readable, so a notifier left enabled would fire
        // again and again.
        if (got <= 0) {
            input.setEnabled(false);
            handle({ { QStringLiteral("cmd"), QLatin1String(callpeer::cmd::kQuit) } });
            return;
        }
        pending.append(buffer, int(got));
        int end;
        // One read may hold several lines or part of one; an unfinished tail stays in pending
        // until its newline arrives.
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (line.isEmpty())
                continue;
            const QJsonDocument document = QJsonDocument::fromJson(line);
            if (!document.isObject())
                writeEvent({ { QStringLiteral("event"), QLatin1String(callpeer::ev::kError) },
                    { QStringLiteral("message"), QStringLiteral("not a JSON object") } });
            else
                handle(document.object());
        }
    });
    writeEvent({ { QStringLiteral("event"), QLatin1String(callpeer::ev::kReady) },
        { QStringLiteral("pid"), double(QCoreApplication::applicationPid()) } });
    return app.exec();
}

int runCallPeer(QGuiApplication &app, CallPeer &peer)
{
    QObject::connect(&peer, &CallPeer::event, &writeEvent);
    // Queued, so the handler that asked to quit returns first, along with any lines left from the
    // same read.
    QObject::connect(
        &peer, &CallPeer::quitRequested, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    const int code
        = runCommandLoop(app, [&peer](const QJsonObject &command) { peer.handle(command); });
    peer.shutDown();
    return code;
}
