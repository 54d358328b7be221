#pragma once

// callpeer's account mode: the program's own application controller, without screens, signed in
// to the loopback deployment with a user name and password, driving call control as the program's
// call, answer, decline and hang-up buttons do. The controller makes the session adapter and the
// program's call host, so a call runs exactly as in the program: call control sets the call up at
// the deployment ("/initCall.php"), rings the other side through call messages and starts the
// media session at the relay the deployment names.
//
// What happens is reported as JSON objects {"event": name, ...}:
//   signedIn {user}, signInFailed {reason}
//   ringing {from, status}          a call rings here
//   ringStopped                     the ringing call is gone (answered elsewhere, cancelled)
//   connected {outgoing}            answered (caller) or accepted (callee)
//   callFailed {reason}             a call or an answer did not start
//   ended {reason}                  the call ended (reason: call control's error text, "" for an
//                                   end by the other side or the relay, "hangup" for our own)
//   summary {msgId, text, duration} a call entry of the call's conversation, whenever it is added
//                                   or changes (duration -1 until it holds a summary)
//   entryRemoved {msgId}            a call entry left the conversation (a received summary
//                                   takes the place of the call's start entry)
// Lives on the GUI thread; one per process (the runtime is process-wide).

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class KaloProxyAdapter;
class SqlDriverRegistration;
class tovraMain;

namespace TovraCore {
class TovraConvo;
class TovraUser;
} // namespace TovraCore

class CallPeerAccount : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        QString bootstrapFile; // the deployment's bootstrap document (address, pin, keys)
        QString user;
        QString password; // never from the command line, where other users could read it
        QString dataDir; // this device's data and settings (its own machine identity)
    };

    // Reads "--deployment <bootstrap file> --user <name> --data <folder>" from the arguments (the
    // password is the caller's to read); false when "--deployment" is absent. *error names a
    // missing value.
    static bool fromArguments(const QStringList &arguments, Options *options, QString *error);

    // Before the application object: the hosts of the lower libraries and the SQL driver, as the
    // program's main sets them up. Once per process.
    static bool prepareProcess(QString *error);

    explicit CallPeerAccount(const Options &options, QObject *parent = nullptr);
    ~CallPeerAccount() override;

    // Starts the runtime and the controller, loads the bootstrap document and signs in;
    // "signedIn" or "signInFailed" follows. False when it could not begin.
    bool start(QString *error);

    // A command of this mode: {"cmd": "call", "user": name}, "accept", "decline", "hangup".
    // Returns false when the command is not one of them (*handled false) or is refused now
    // (*handled true, *error says why).
    bool handle(const QJsonObject &command, bool *handled, QString *error);

    // The controller's session adapter (the call client's media side); null before start().
    KaloProxyAdapter *adapter() const;

signals:
    void report(const QJsonObject &event);

private:
    bool call(const QString &userName, QString *error);
    void placeCall(const QString &vGroupId);
    void watchConvo(TovraCore::TovraConvo *convo);
    void reportSummary(const QString &msgId, const QString &text, const QByteArray &body);
    void connectCallControl();
    void emitEvent(const QString &name, QJsonObject fields = {});

    Options m_options;
    tovraMain *m_main = nullptr; // owned (the controller's singleton)
    QList<QMetaObject::Connection> m_connections;
    QString m_pendingCallee; // one-to-one being made for a call
    QString m_watchedConvo; // vGroupId whose call entries are reported
    QHash<QString, QString> m_lastSummary; // msgId -> last reported text and duration
    bool m_signedIn = false;
};
