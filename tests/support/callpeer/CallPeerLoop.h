#pragma once
// The program around a CallPeer: its command line (synthetic devices, window mode) and the loop
// that carries commands in from stdin and events out to stdout (CallPeerProtocol.h).

#include <QJsonObject>

#include <functional>

class CallPeer;
class QCoreApplication;
class QGuiApplication;

// Puts the devices the command line names in place; false (after saying why) on a bad list.
// window: whether --window was given.
bool useDevicesFromArguments(QGuiApplication &app, bool *window);
// Runs the peer until "quit" or the end of input; the program's exit code.
int runCallPeer(QGuiApplication &app, CallPeer &peer);

// One event line on stdout.
void writeEvent(const QJsonObject &event);
// The line loop alone, for a program with commands of its own (the account mode): says "ready",
// hands every command object to handle (a line that is no object gets an "error" event) and, at
// the end of input, a "quit" command; runs the event loop until the application quits.
int runCommandLoop(QCoreApplication &app, const std::function<void(const QJsonObject &)> &handle);
