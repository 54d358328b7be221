#pragma once
// Event tests of the second set of two-peer tests: root functions, tile changes, host notices and
// the subscriptions' statistics in a peer's event stream.

#include "PeerDriver.h"
#include "support/callpeer/CallPeerProtocol.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <functional>

namespace peerevents {

inline QString eventName(const QJsonObject &e)
{
    return e.value(QStringLiteral("event")).toString();
}

// The call client invoked the root function fn (with arg, when arg is not undefined).
inline bool isRoot(
    const QJsonObject &e, const char *fn, const QJsonValue &arg = QJsonValue::Undefined)
{
    return eventName(e) == QLatin1String(callpeer::ev::kRoot)
        && e.value(QStringLiteral("fn")).toString() == QLatin1String(fn)
        && (arg.isUndefined() || e.value(QStringLiteral("arg")) == arg);
}

inline bool isTileChange(const QJsonObject &e, const QString &user, const char *change)
{
    return eventName(e) == QLatin1String(callpeer::ev::kTile)
        && e.value(QStringLiteral("user")).toString() == user
        && e.value(QStringLiteral("change")).toString() == QLatin1String(change);
}

inline bool isNotice(const QJsonObject &e, const char *notice)
{
    return eventName(e) == QLatin1String(callpeer::ev::kHost)
        && e.value(QStringLiteral("notice")).toString() == QLatin1String(notice);
}

// The large view's tile in a "tiles" report (its stream id is ":activeSpeaker"); empty when none.
inline QJsonObject largeViewOf(const QJsonArray &tiles)
{
    const QString id = QStringLiteral(":activeSpeaker");
    for (const QJsonValue &value : tiles) {
        const QJsonObject tile = value.toObject();
        if (tile.value(QLatin1String(callpeer::tile::kStream)).toString() == id)
            return tile;
    }
    return {};
}

// The events of peer from index from on that pass test.
inline int countEvents(const PeerProcess &peer, const PeerProcess::EventTest &test, int from = 0)
{
    int n = 0;
    const auto &events = peer.events();
    for (size_t i = size_t(from); i < events.size(); ++i)
        n += test(events[i]) ? 1 : 0;
    return n;
}

// The subscription of that kind ("video", "audio") to user's stream in a "streams" report;
// empty when none.
inline QJsonObject subscriptionOf(const QJsonObject &report, const char *kind, const QString &user)
{
    for (const QJsonValue &value : report.value(QStringLiteral("streams")).toArray()) {
        const QJsonObject s = value.toObject();
        if (s.value(QLatin1String(callpeer::stream::kKind)).toString() == QLatin1String(kind)
            && s.value(QLatin1String(callpeer::stream::kUser)).toString() == user)
            return s;
    }
    return {};
}

inline double count(const QJsonObject &subscription, const char *field)
{
    return subscription.value(QLatin1String(field)).toDouble();
}

// The first "streams" report from index from on that passes test (the peer must watch).
inline QJsonObject waitStreams(
    PeerProcess &peer, const std::function<bool(const QJsonObject &)> &test, int from = 0)
{
    return peer.waitEvent(
        [&](const QJsonObject &e) {
            return eventName(e) == QLatin1String(callpeer::ev::kStreamsReport) && test(e);
        },
        from);
}

// Waits, from index from on, for a run of 30 of speaker's pictures at listener without one sound
// frame of speaker: the sound has stopped while the pictures go on (speaker's camera must be on,
// listener must watch). Unmuted, sound frames come faster than pictures and on the same link, so
// the run cannot happen by chance however slow the machine; frames still on their way only move
// the run's start. False on time-out; lastSound then holds the sound frames received so far.
inline bool waitSoundStops(
    PeerProcess &listener, const QString &speaker, int from, double *lastSound = nullptr)
{
    double received = -1;
    double picturesAtLastSound = 0;
    const QJsonObject quiet = waitStreams(
        listener,
        [&](const QJsonObject &report) {
            const QJsonObject sound = subscriptionOf(report, "audio", speaker);
            const QJsonObject pictures = subscriptionOf(report, "video", speaker);
            if (sound.isEmpty() || pictures.isEmpty())
                return false;
            const double now = count(sound, callpeer::stream::kReceived);
            const double seen = count(pictures, callpeer::stream::kReceived);
            if (now != received) {
                received = now;
                picturesAtLastSound = seen;
                return false;
            }
            return seen >= picturesAtLastSound + 30;
        },
        from);
    if (lastSound)
        *lastSound = received;
    return !quiet.isEmpty();
}

} // namespace peerevents
