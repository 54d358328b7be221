#pragma once
// Identity videos between real programs: the screens' objects, a video recorded from the
// synthetic camera (countdown, nine words, review, Continue), the fetched-back upload checked, and
// a contact's video played with the words read off its overlay. Shared by the tests that verify
// people by their videos.

#include "E2eDriver.h"

#include <QJsonArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace e2e::videowords {

inline const QString kHelper = QStringLiteral("@securityVideoHelper");
inline const QString kConvos = QStringLiteral("@oneToOneModel");
inline const QString kOwn = QStringLiteral("viewEditVideoIdRequest");
inline const QString kRecorder = QStringLiteral("viewEditVideoIdRequest/securityVideoPage");
inline const QString kSend = QStringLiteral("sendVideo");
inline const QString kIncoming = QStringLiteral("receiveVideoIdRequest");
inline const QString kBlankClip = QStringLiteral("qrc:///images/black.mp4");

// The recorder's pace makes the video: nine words take nine units. A viewer's overlay runs by its
// own timer beside the player's clock and, on a loaded machine, its ticks come late while the
// video plays on: a viewer reads at a tenth of the recorder's pace, so that all nine words show
// within the video.
constexpr int kTimeUnitMs = 1000;
constexpr int kViewerTimeUnitMs = 100;
constexpr int kWords = 9;

// GStreamer's feature ranks for programs that record and play identity videos. The microphone is
// ALSA's null device (each home's .asoundrc): OpenAL's source would otherwise win it and never
// deliver a sample. ALSA's null output keeps no clock, so a player behind it runs through a video
// as fast as it decodes and the word overlay sees only its first ticks: without ALSA's and
// OpenAL's outputs, playback falls back to a silent sink that keeps time.
inline constexpr char kQuietSound[] = "openalsrc:NONE,alsasink:NONE,openalsink:NONE";

// Called with a moment's name ("recording", "review") where a picture of the window tells most;
// may be empty.
using Moment = std::function<void(const QString &)>;

// The picture the synthetic camera shows: a face-like drawing in folder; its path, or empty.
QString writeCameraPicture(const QString &folder);

bool setTimeUnit(Client &client, int ms, QString *error);

// The own-video drawer, shown and slid in, on its existing-video page.
bool ownDrawerOpen(Client &client, QString *error);

// Take Video, Record with picture on the camera: the nine words the recorder showed (checked
// against the helper's phrase of nine words), the review played, then Continue: the upload is
// under way.
bool recordOwnVideo(Client &client, const QString &picture, QStringList *words, QString *error,
    const Moment &moment = {});

// Once the own video is uploaded and fetched back: the fetched file (before the copy made for the
// screens) is an H.264 MP4 of 160 by 160 pixels, as ffprobe reads it (not checked, with a note,
// when ffprobe is missing).
bool fetchedOwnVideoIsSmallH264(Client &client, const QString &userName, QString *error);

// The send drawer, once open and the own-video drawer gone from above it: Send Video, then the
// drawer reads sent.
bool sendRequest(Client &client, QString *error);

// True once the screen at path is hidden or was never made (the drawers are made on first use).
bool notShown(Client &client, const QString &path, QString *error);

// The incoming screen shows a contact's video: it is played to its end and the nine words
// highlighted over it, in their order, must be expected (the words its sender read); the overlay's
// texts are named when they are not.
bool playIncoming(Client &client, const QStringList &expected, QString *error);

// Runs the event loop until the one-to-one (its id in kConvos) reads verified (state 4) and,
// opened, lists the contact as verified among its members.
bool waitVerified(Client &client, const QString &convo, const QString &contact, QString *error);

// The highlighted word of each overlay text in turn (texts without one are skipped).
QStringList highlightedWords(const QJsonArray &overlayTexts);

} // namespace e2e::videowords
