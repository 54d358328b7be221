// callpeer: one call client driven by JSON lines on stdin, reporting on stdout
// (CallPeerProtocol.h). For the two-peer tests; not installed. Window mode is the program
// callpeer_window beside it (it brings the QML front end along), which --window runs in this
// one's place.

#include "support/callpeer/CallPeer.h"
#include "support/callpeer/CallPeerLoop.h"

#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    bool window = false;
    if (!useDevicesFromArguments(app, &window))
        return 2;
    if (window) {
        const QByteArray path = QFile::encodeName(
            QCoreApplication::applicationDirPath() + QStringLiteral("/callpeer_window"));
        argv[0] = const_cast<char *>(path.constData());
        ::execv(path.constData(), argv);
        std::fprintf(stderr, "callpeer: no window mode at %s\n", path.constData());
        return 2;
    }
    CallPeer peer;
    return runCallPeer(app, peer);
}
