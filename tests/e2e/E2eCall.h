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
// The caller's and the callee's ring limits (30 s each), and the summary after them.
constexpr int kRingOutMs = 30000 + kStepMs;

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
// The program's message box shows, its text holds text; closed as a user does.
bool boxShownAndClosed(Client &client, const QString &text, QString *error);
// The box the program shows when its call broke off, read and closed as a user does.
bool connectionProblemShownAndClosed(Client &client, QString *error);
// The ids of the call entries (type 5 rows) of the one-to-one convoId at client (opened there).
bool callEntryIds(Client &client, const QString &convoId, QSet<QString> *ids, QString *error);
// Runs the event loop until a call entry of convoId not among before reads status at client;
// *msgId (when given) its id.
bool newCallEntryReads(Client &client, const QString &convoId, const QSet<QString> &before,
    const QString &status, QString *error, QString *msgId = nullptr);
// Runs the event loop until the bubble of the call entry msgId in the open conversation shows
// line1 (any headline when empty) and line2 and no link to join the call; a received entry's
// cover clicked first, as its reader does. Its row must be drawn inside the message list: a row
// not made, or scrolled away, fails rather than passing for one without a link.
bool callEntryShows(Client &client, const QString &msgId, const QString &line1,
    const QString &line2, QString *error);
// Asks the run's deployment to do command (relay-stop, relay-freeze, ...); false with *error
// naming the command and the answer unless it answers ok.
bool relayCommand(Run &run, const QString &command, QString *error);

// A (client 0) and B (client 1) of a run, in the one-to-one A makes with B, for stages of calls
// between them. The entries a call leaves in the one-to-one are those not among the ones noted
// before it.
class CallingPair
{
public:
    explicit CallingPair(Run &run)
        : m_run(run)
    { }

    // Before the run starts: both programs' sound goes through ALSA's null device (each home's
    // .asoundrc), the network's users find each other in its directory and may call each other
    // with video, and each program has its synthetic call devices. False with *error when a home
    // cannot be written.
    bool prepare(QString *error);
    // A makes the one-to-one with B and greets him in it; B opens it.
    bool meet(QString *error);

    Client &a() { return m_run.client(0); }
    Client &b() { return m_run.client(1); }
    QString nameOf(int client) { return m_run.deployment().accounts().at(client); }
    const QString &convo() const { return m_convo; }

    // Notes the ids of the call entries the one-to-one holds at each now.
    bool noteCallEntries(QString *error);
    // Those noted at client.
    const QSet<QString> &entriesBefore(Client &client);
    // Notes the call entries, then A calls B (placeCall).
    bool aCallsB(QString *error);
    // B answers A's call; both calls connect (answerCall).
    bool bAnswers(QString *error);
    // B declines A's call on his banner: it goes, and A's call window closes.
    bool bDeclines(QString *error);
    // Client's program (killed before) started again on its folder and signed in.
    bool startAgain(Client &client, const QString &program, QString *error);
    // Runs the event loop until a call entry of the one-to-one not noted before reads status at
    // client.
    bool newCallEntryReads(Client &client, const QString &status, QString *error);
    // The same at both.
    bool bothNewCallEntriesRead(const QString &status, QString *error);
    // The call entries of the one-to-one at client not noted before: exactly one, and none of
    // the conversation's call entries offers to join a call (as the model's rows say).
    bool oneNewCallEntryNoneJoinable(Client &client, QString *error);
    // The call's bubble at client in the one-to-one left open since before the call (opened
    // anew, its rows would be drawn afresh): the one new call entry, reading status, shows status
    // and line2 and no link to join (callEntryShows).
    bool newCallEntryShows(
        Client &client, const QString &status, const QString &line2, QString *error);
    // The one-to-one is the conversation open at client.
    bool stillOpen(Client &client, QString *error);
    // A whole call: A calls B and B answers, each hears the other, A hangs up; both call windows
    // close, and both conversations show the call ended.
    bool fullCall(QString *error);

private:
    Run &m_run;
    QString m_convo;
    QSet<QString> m_entriesBefore[2];
};

} // namespace e2e::call
