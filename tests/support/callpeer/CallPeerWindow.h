#pragma once
// What a callpeer's window mode adds to the peer: the real call window, told what the program's
// front end would tell it (the call's start, the host's notices, a failed connection), its tiles
// reported, and the window commands (CallPeerProtocol.h) run on it. On the GUI thread.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariantList>

#include <functional>

class CallPeerWindow
{
public:
    virtual ~CallPeerWindow() = default;

    // Every video tile of the window, as a "tiles" event lists them.
    virtual QJsonArray tileStatistics() const = 0;
    // The start command of a call about to start: the window is prepared for it.
    virtual void callStarting(const QJsonObject &start) = 0;
    // A host notice of the call client (PeerCallHost), on the GUI thread.
    virtual void notice(const QString &name, const QVariantList &args) = 0;
    virtual void connectionError(const QString &message) = 0;

    // The answer to a window command: ok, why not, and a value for the commands that read one.
    using Done = std::function<void(bool ok, const QString &error, const QJsonValue &value)>;
    // Runs command when it is a window command (now or later, answering through done once);
    // false, with done not called, when it is none.
    virtual bool handle(const QJsonObject &command, const Done &done) = 0;
};
