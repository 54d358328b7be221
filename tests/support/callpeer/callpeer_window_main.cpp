// callpeer_window: callpeer with the real call window scene (callpeer --window runs it), so that
// the call window can be tested and photographed against another peer. Not installed.

#include "support/callpeer/CallPeer.h"
#include "support/callpeer/CallPeerLoop.h"
#include "support/callpeer/CallPeerScene.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    // Widgets as in the program: the shared screen's scale menu is a native one.
    QApplication app(argc, argv);
    bool window = true;
    if (!useDevicesFromArguments(app, &window))
        return 2;
    CallPeer peer(false);
    CallPeerScene scene(peer.adapter());
    QString error;
    if (!scene.load(&error)) {
        std::fprintf(stderr, "callpeer_window: %s\n", qPrintable(error));
        return 1;
    }
    peer.setWindow(&scene);
    const int code = runCallPeer(app, peer);
    // The peer's session is over: nothing reaches the window any more.
    peer.setWindow(nullptr);
    return code;
}
