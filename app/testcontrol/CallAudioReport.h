#pragma once

#include <QJsonArray>

// What the running call's audio subscriptions have played, one object per stream: "user",
// "stream", "frames", "level" (peak of the last frame, 0-32767) and "tone" (its dominant
// frequency in Hz). Only synthetic speakers measure what they play: with real ones, or without a
// call, the list is empty. Any thread.
QJsonArray callAudioReport();
