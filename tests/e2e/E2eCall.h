#pragma once
// Calls between programs of the driver: the call window's commands, what its tiles show and what
// the program hears, each program's synthetic call devices, and the one-to-one a call runs in.

#include "E2eDriver.h"

#include <QColor>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QSet>
#include <QString>

namespace e2e::call {

// A call's set-up goes through the deployment and its relay: as slow as a session step.
constexpr int kCallMs = kSessionMs;

// A command of the control socket run on the program's call window.
QJsonObject onCallWindow(Client &client, QJsonArray command, int timeoutMs);
// True when the reply says ok; else *error names the client and the reply's error.
bool succeeded(Client &client, const QJsonObject &reply, QString *error);
bool clickInCall(Client &client, const QString &path, QString *error);
bool waitInCall(Client &client, const QString &path, const QString &property, const QString &value,
    int timeoutMs, QString *error);
// The call window as <name>.png for people to look at, only when TOVRA_SHOT_DIR is set.
bool callShot(Client &client, const QString &name, QString *error);
// Runs the event loop until the tile at path shows that colour (the window grabbed into file).
bool tileShows(Client &client, const QString &path, const QColor &expected, const QString &file,
    int timeoutMs, QString *error);
// Runs the event loop until the program has played user's stream at that tone (within 15 Hz).
bool hears(Client &client, const QString &user, int toneHz, int timeoutMs, QString *error);

// Client i's synthetic camera (its colour), microphone (its tone) and a speaker that measures what
// it plays, as the program's environment.
QColor cameraColour(int client);
int microphoneTone(int client);
QProcessEnvironment devices(int client);
// The network's calling rights that let its users call each other with video.
QJsonObject callingAllowed();

// A new one-to-one with the user of that name, made through the New Conversation drawer of the
// one-to-one list as a user makes it (the directory finds him); *convoId its id once it is open and
// listed.
bool newOneToOne(Client &client, const QString &userName, QString *convoId, QString *error);

// The caller presses the header's call button in the open one-to-one with calleeName: her call
// window shows and the callee's main window rings.
bool placeCall(Client &caller, Client &callee, const QString &calleeName, QString *error);
// The callee accepts on the banner; both calls connect, each with the other's tile, and both
// windows count two seconds of it (a summary of a call under a second reads as cancelled).
bool answerCall(Client &caller, const QString &callerName, Client &callee,
    const QString &calleeName, QString *error);
// Runs the event loop until the call window of client has counted that many seconds of the call.
bool callLasts(Client &client, int seconds, QString *error);
// The call window of client goes, the program knows it is in no call, and its banner does not
// ring.
bool callGone(Client &client, int timeoutMs, QString *error);
// The box the program shows when its call broke off, read and closed as a user does.
bool connectionProblemShownAndClosed(Client &client, QString *error);
// The ids of the call entries (type 5 rows) of the one-to-one convoId at client (opened there).
bool callEntryIds(Client &client, const QString &convoId, QSet<QString> *ids, QString *error);
// Runs the event loop until a call entry of convoId not among before reads status at client.
bool newCallEntryReads(Client &client, const QString &convoId, const QSet<QString> &before,
    const QString &status, QString *error);

} // namespace e2e::call
