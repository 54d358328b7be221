/*
 * Turns command objects into calls on the session adapter, and turns what the adapter, the host
 * and the call window report into event objects. A command is answered by a "done" event that
 * repeats its name, while reports and call progress travel as events of their own. Callbacks that
 * may come from other threads are queued to this object's thread before they touch its state. The
 * real scene, when set, takes precedence over the recording window and also gets the commands not
 * known here.
 */
#include "support/callpeer/CallPeer.h"

#include "calls/ConnectionManager.h"
#include "calls/KaloLock.h"
#include "calls/KaloProxy.h"
#include "calls/KaloProxyAdapter.h"
#include "support/callpeer/CallPeerProtocol.h"
#include "support/callpeer/CallPeerWindow.h"
#include "support/callpeer/PeerCallHost.h"
#include "support/callpeer/RecordingCallWindow.h"
#include "support/callpeer/StreamStatistics.h"

#include <QJsonArray>
#include <QMetaObject>
#include <QPointer>

using namespace callpeer;

namespace {

// An invalid variant becomes JSON null, so an argument without a value still keeps its place in
// the list.
QJsonValue jsonOf(const QVariant &value)
{
    return value.isValid() ? QJsonValue::fromVariant(value) : QJsonValue();
}

} // namespace

CallPeer::CallPeer(bool recordingWindow, QObject *parent)
    : QObject(parent)
{
    // Notices come from the call client's threads: carried to this thread before they go out.
    QPointer<CallPeer> self(this);
    m_host = std::make_unique<PeerCallHost>([self](const QString &name, const QVariantList &args) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, name, args] {
                if (!self)
                    return;
                // The window hears of the notice before the event goes out, so a listener that
                // reacts to the event finds the window already told.
                if (self->m_windowMode)
                    self->m_windowMode->notice(name, args);
                QJsonArray values;
                for (const QVariant &arg : args)
                    values.append(jsonOf(arg));
                self->emitEvent(ev::kHost, { { "notice", name }, { "args", values } });
            },
            Qt::QueuedConnection);
    });
    if (recordingWindow) {
        m_window = std::make_unique<RecordingCallWindow>();
        RecordingCallWindow *window = m_window.get();
        connect(window, &RecordingCallWindow::rootCalled, this,
            [this](const QString &function, const QVariant &argument) {
                QJsonObject fields { { "fn", function } };
                if (argument.isValid())
                    fields["arg"] = jsonOf(argument);
                emitEvent(ev::kRoot, fields);
            });
        connect(window, &RecordingCallWindow::tileChanged, this,
            [this](const QString &user, const QString &change, const QVariant &value) {
                QJsonObject fields { { "user", user }, { "change", change } };
                if (value.isValid())
                    fields["value"] = jsonOf(value);
                emitEvent(ev::kTile, fields);
            });
    }
    // The adapter asks for the trust data through this function instead of getting it now, so
    // start() can set m_trust for each call.
    m_adapter = std::make_unique<KaloProxyAdapter>([this] { return m_trust; });
    connect(
        m_adapter.get(), &KaloProxyAdapter::connectionError, this,
        [this](const QString &message) {
            if (m_windowMode)
                m_windowMode->connectionError(message);
            emitEvent(ev::kConnectionError, { { "message", message } });
        },
        Qt::QueuedConnection);
    // The timer stands still until a watch command gives it an interval; each tick then sends all
    // three reports.
    connect(&m_watch, &QTimer::timeout, this, [this] {
        reportTiles();
        reportAudio();
        reportStreams();
    });
}

CallPeer::~CallPeer()
{
    // The session loop has to end while the window and its tiles still exist.
    shutDown();
    // The adapter goes first: its loop may still post to the window's tiles.
    m_adapter.reset();
    m_window.reset();
}

void CallPeer::setWindow(CallPeerWindow *window)
{
    m_windowMode = window;
}

// Blocks the calling thread until the loop is done. Without an adapter there is nothing to wait
// for.
void CallPeer::shutDown()
{
    if (!m_adapter)
        return;
    m_adapter->stop(false);
    m_adapter->waitForFinished();
}

void CallPeer::emitEvent(const char *name, QJsonObject fields)
{
    fields.insert(QStringLiteral("event"), QLatin1String(name));
    emit event(fields);
}

// The error text goes out with failures alone. An undefined value leaves the field out, whereas a
// null value is sent as null.
void CallPeer::done(const QString &command, bool ok, const QString &error, const QJsonValue &value)
{
    QJsonObject fields { { "cmd", command }, { "ok", ok } };
    if (!ok)
        fields["error"] = error;
    if (!value.isUndefined())
        fields["value"] = value;
    emitEvent(ev::kDone, fields);
}

// Commands are compared by name, one after the other. The adapter commands report ok once the
// adapter has been called, so "done" there means the request was passed on, not that its effect is
// complete.
void CallPeer::handle(const QJsonObject &command)
{
    const QString name = command.value(QStringLiteral("cmd")).toString();
    const QString text = command.value(QStringLiteral("name")).toString();
    KaloProxyAdapter *adapter = m_adapter.get();
    if (name == QLatin1String(cmd::kStart)) {
        // start() sends its own "done", as it can fail in several ways.
        start(command);
    } else if (name == QLatin1String(cmd::kStop)) {
        // A missing "end" counts as true, the opposite of shutDown(), which passes false.
        adapter->stop(command.value(QStringLiteral("end")).toBool(true));
        done(name, true);
    } else if (name == QLatin1String(cmd::kMuteAudio)) {
        adapter->muteAudio();
        done(name, true);
    } else if (name == QLatin1String(cmd::kUnmuteAudio)) {
        adapter->unmuteAudio();
        done(name, true);
    } else if (name == QLatin1String(cmd::kCameraOff)) {
        adapter->muteCamera();
        done(name, true);
    } else if (name == QLatin1String(cmd::kCameraOn)) {
        adapter->unmuteCamera();
        done(name, true);
    } else if (name == QLatin1String(cmd::kHold) || name == QLatin1String(cmd::kResume)) {
        // One adapter call serves both commands: hold passes true, resume false.
        adapter->putCallOnHold(name == QLatin1String(cmd::kHold));
        done(name, true);
    } else if (name == QLatin1String(cmd::kShare)) {
        adapter->startScreenShare(command.value(QStringLiteral("screen")).toInt(1),
            command.value(QStringLiteral("app")).toBool(false));
        done(name, true);
    } else if (name == QLatin1String(cmd::kStopShare)) {
        adapter->stopScreenShare();
        done(name, true);
    } else if (name == QLatin1String(cmd::kSelectSpeaker)) {
        adapter->selectSpeaker(text);
        done(name, true);
    } else if (name == QLatin1String(cmd::kSelectMicrophone)) {
        adapter->selectMicrophone(text);
        done(name, true);
    } else if (name == QLatin1String(cmd::kSelectCamera)) {
        adapter->selectCamera(text);
        done(name, true);
    } else if (name == QLatin1String(cmd::kTiles)) {
        // Here and in the two queries below, "done" comes before the report, so a reader must go
        // on reading after it.
        done(name, true);
        reportTiles();
    } else if (name == QLatin1String(cmd::kStreams)) {
        done(name, true);
        reportStreams();
    } else if (name == QLatin1String(cmd::kAudio)) {
        done(name, true);
        reportAudio();
    } else if (name == QLatin1String(cmd::kWatch)) {
        // A missing "ms" reads as 0 and stops the timer. With 500 the reports come about twice a
        // second, and a new interval replaces the old one.
        const int ms = command.value(QStringLiteral("ms")).toInt();
        if (ms > 0)
            m_watch.start(ms);
        else
            m_watch.stop();
        done(name, true);
    } else if (name == QLatin1String(cmd::kQuit)) {
        // The session loop has ended before "done" goes out, and the program is told to quit last,
        // so the answer precedes the end.
        shutDown();
        done(name, true);
        emit quitRequested();
    } else if (m_windowMode) {
        // The window may answer later, when this object could be gone; hence the guarded pointer.
        // The window calls back for a command it knows, and false means that no answer will come
        // from it, so one is given here.
        QPointer<CallPeer> self(this);
        const bool known = m_windowMode->handle(
            command, [self, name](bool ok, const QString &error, const QJsonValue &value) {
                if (self)
                    self->done(name, ok, error, value);
            });
        if (!known)
            done(name, false, QStringLiteral("unknown command"));
    } else if (name == QLatin1String(cmd::kShot)) {
        // A known command that lacks its window gets a clearer error than an unknown one.
        done(name, false, QStringLiteral("no call window to photograph"));
    } else {
        done(name, false, QStringLiteral("unknown command"));
    }
}

// Checks the command first, then sets the identity, trust data and camera state, and starts the
// adapter last, so the session finds them in place. Each way out sends exactly one "done".
void CallPeer::start(const QJsonObject &command)
{
    const QString relay = command.value(QStringLiteral("relay")).toString();
    const QString room = command.value(QStringLiteral("room")).toString();
    const QString user = command.value(QStringLiteral("user")).toString();
    const QByteArray key
        = QByteArray::fromBase64(command.value(QStringLiteral("key")).toString().toLatin1());
    if (relay.isEmpty() || room.isEmpty() || user.isEmpty()) {
        done(QLatin1String(cmd::kStart), false, QStringLiteral("relay, room and user needed"));
        return;
    }
    // Checked before anything is changed, so a refused start leaves the running call's identity
    // and trust data alone.
    if (m_adapter->isRunning()) {
        done(QLatin1String(cmd::kStart), false, QStringLiteral("a call runs"));
        return;
    }
    m_host->setSelf({ user, user, command.value(QStringLiteral("display")).toString() });
    m_trust = command.value(QStringLiteral("trust")).toString().toLatin1();
    // Told ahead of the adapter's start, so the window also hears of a start that then fails.
    if (m_windowMode)
        m_windowMode->callStarting(command);
    // The camera is off unless the command asks for it, whatever an earlier call left behind.
    if (command.value(QStringLiteral("camera")).toBool(false))
        m_adapter->unmuteCamera();
    else
        m_adapter->muteCamera();
    if (!m_adapter->start(room, key, relay)) {
        done(QLatin1String(cmd::kStart), false, QStringLiteral("the session did not start"));
        return;
    }
    QPointer<CallPeer> self(this);
    m_adapter->onFinished([self] {
        if (self)
            self->emitEvent(ev::kFinished);
    });
    // Says that the session started; its end is told separately by the finished event.
    done(QLatin1String(cmd::kStart), true);
}

namespace {

// The hub's counts for a subscription, into fields of a tile or stream.
void addHubStatistics(QJsonObject &entry, const QString &subscriptionId)
{
    // When the hub has no figures for the subscription, the entry stays as it was. Counts go out
    // as doubles, which hold whole numbers exactly up to 2^53.
    KaloHubStreamStatistics s {};
    if (KaloHubGetStatistics(subscriptionId.toUtf8().constData(), &s) != KALO_OK)
        return;
    entry[hub::kReceived] = double(s.received);
    entry[hub::kDecoded] = double(s.decoded);
    entry[hub::kReplayed] = double(s.replayed);
    entry[hub::kRejected] = double(s.rejected);
    entry[hub::kLost] = double(s.lost);
}

} // namespace

void CallPeer::reportTiles()
{
    // The subscriptions are copied under the lock and the statistics fetched after it is released,
    // so the lock is held briefly. Without a connection manager the map stays empty and the tiles
    // go out without hub counts.
    std::map<QString, ConnectionManager::VideoSubscription> subscriptions;
    {
        KaloLockGuard hold;
        if (gConnectionManager)
            subscriptions = gConnectionManager->videoSubscriptions();
    }
    QJsonArray tiles = m_windowMode ? m_windowMode->tileStatistics()
        : m_window                  ? m_window->tileStatistics()
                                    : QJsonArray();
    for (int i = 0; i < tiles.size(); ++i) {
        QJsonObject tile = tiles.at(i).toObject();
        // The tile's stream name is the key into the map. A tile with no subscription keeps the
        // window's own figures.
        const auto it = subscriptions.find(tile.value(QLatin1String(tile::kStream)).toString());
        if (it == subscriptions.end())
            continue;
        addHubStatistics(tile, it->second.subscriptionId);
        // toObject() gave a copy, so the extended tile has to be written back into the array.
        tiles.replace(i, tile);
    }
    emitEvent(ev::kTilesReport, { { "tiles", tiles } });
}

void CallPeer::reportAudio()
{
    std::map<QString, ConnectionManager::AudioSubscription> subscriptions;
    {
        KaloLockGuard hold;
        if (gConnectionManager)
            subscriptions = gConnectionManager->audioSubscriptions();
    }
    QJsonArray streams;
    for (const auto &entry : subscriptions) {
        // A stream without speaker statistics is left out of the report altogether; one that lacks
        // just the hub's counts is still listed.
        KaloAVSpeakerStatistics s {};
        if (KaloAVSpeakerGetStatistics(entry.second.subscriptionId.toUtf8().constData(), &s)
            != KALO_OK)
            continue;
        QJsonObject stream { { audio::kStream, entry.second.key },
            { audio::kUser, entry.second.userId }, { audio::kFrames, double(s.frames) },
            { audio::kLevel, s.level }, { audio::kTone, s.tone } };
        addHubStatistics(stream, entry.second.subscriptionId);
        streams.append(stream);
    }
    emitEvent(ev::kAudioReport, { { "streams", streams } });
}

void CallPeer::reportStreams()
{
    emitEvent(ev::kStreamsReport, { { "streams", subscriptionStatistics() } });
}
