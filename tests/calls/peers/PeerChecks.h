#pragma once
// What the two-peer tests look for in a peer's reports: colours near a camera's, tiles with
// frames, tones heard.

#include "PeerDriver.h"
#include "support/callpeer/CallPeerProtocol.h"

#include <QColor>

#include <cstdlib>

namespace peerchecks {

// A picture's colour after coding: each channel within 48 of the camera's.
inline bool nearColour(const QString &colour, const QColor &expected)
{
    const QColor c(colour);
    return c.isValid() && std::abs(c.red() - expected.red()) < 48
        && std::abs(c.green() - expected.green()) < 48 && std::abs(c.blue() - expected.blue()) < 48;
}

// user's tile has had frames and its last one is of that colour.
inline bool showsColour(const QJsonArray &tiles, const QString &user, const QColor &expected)
{
    const QJsonObject tile = PeerProcess::tileOf(tiles, user);
    return tile.value(QLatin1String(callpeer::tile::kFrames)).toDouble() > 0
        && nearColour(tile.value(QLatin1String(callpeer::tile::kColour)).toString(), expected);
}

inline double frames(const QJsonObject &entry)
{
    return entry.value(QLatin1String(callpeer::tile::kFrames)).toDouble();
}

// The stream of user is heard at that tone (within 15 Hz).
inline bool hears(const QJsonArray &streams, const QString &user, int toneHz)
{
    const QJsonObject stream = PeerProcess::audioOf(streams, user);
    return !stream.isEmpty()
        && std::abs(stream.value(QLatin1String(callpeer::audio::kTone)).toInt() - toneHz) < 15;
}

} // namespace peerchecks
