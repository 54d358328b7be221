#pragma once
// The program around a CallPeer: its command line (synthetic devices, window mode) and the loop
// that carries commands in from stdin and events out to stdout (CallPeerProtocol.h).

class CallPeer;
class QGuiApplication;

// Puts the devices the command line names in place; false (after saying why) on a bad list.
// window: whether --window was given.
bool useDevicesFromArguments(QGuiApplication &app, bool *window);
// Runs the peer until "quit" or the end of input; the program's exit code.
int runCallPeer(QGuiApplication &app, CallPeer &peer);
