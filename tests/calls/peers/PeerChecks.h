#pragma once
// What the two-peer tests look for in a peer's reports: colours near a camera's, tiles with
// frames, tones heard.

#include "PeerDriver.h"
#include "support/callpeer/CallPeerProtocol.h"

#include <QColor>

#include <cstdlib>

namespace peerchecks {

// The two peers every test starts, and the colours their synthetic cameras show.
inline const QString kAlice = QStringLiteral("alice");
inline const QString kBob = QStringLiteral("bob");
inline const QColor kRed(255, 0, 0);
inline const QColor kGreen(0, 255, 0);
inline const QColor kBlue(0, 0, 255);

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

// Runs the event loop until viewer shows user's camera again (that colour, no avatar), with
// frames newer than those it had seen: after a pause, old pictures prove nothing.
inline bool waitPicturesAgain(PeerProcess &viewer, const QString &user, const QColor &colour)
{
    const double before = frames(PeerProcess::tileOf(viewer.lastTiles(), user));
    return viewer.waitTiles([&](const QJsonArray &tiles) {
        const QJsonObject tile = PeerProcess::tileOf(tiles, user);
        return frames(tile) > before + 5 && showsColour(tiles, user, colour)
            && !tile.value(QLatin1String(callpeer::tile::kShowAvatar)).toBool();
    });
}

} // namespace peerchecks
