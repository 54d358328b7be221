#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace TovraCore {

// The media session of a call, as call control drives it. Implemented by the conferencing
// client; call control holds it without owning it. At most one session runs at a time.
class TovraAudioVideoSessionManager
{
public:
    virtual ~TovraAudioVideoSessionManager() = default;

    // Starts the session loop for the relay event on serverAddress with the call's stream key;
    // false when a session is already running (nothing is started then).
    virtual bool start(
        const QString &eventId, const QByteArray &callKey, const QString &serverAddress)
        = 0;
    // Asks a running session to stop; endCall: the relay ends the call for everybody when the
    // session closes. Returns before the loop has ended.
    virtual void stop(bool endCall) = 0;
    // Blocks until the session loop has ended; returns at once when none runs.
    virtual void waitForFinished() = 0;
    // Runs fn once the running session loop has ended, or at once when none runs.
    virtual void onFinished(std::function<void()> fn) = 0;
    virtual bool isRunning() const = 0;
    // A new stream key for a call this client starts.
    virtual QByteArray generateSessionKey() = 0;
};

} // namespace TovraCore
