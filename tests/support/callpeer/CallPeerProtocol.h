#pragma once
// The line protocol of the callpeer program: one JSON object per line. Commands come on stdin as
// {"cmd": <command>, ...fields}; events go to stdout as {"event": <event>, ...fields}. Every
// command is answered by one "done" event naming it (ok false with an "error" when refused);
// what the call then does arrives as further events, whenever it happens.
//
// Start-up: callpeer [--camera <colour>] [--tone <Hz>] [--devices <list>] [--window]
//   --camera  colour word or #rrggbb of the test-pattern camera (default "red");
//   --tone    frequency of the sine microphone (default 440);
//   --devices more synthetic devices, as the layer's list ("camera:blue;microphone:880;
//             speaker:second;screen:1280x720 green"), after the three above;
//   --window  the real call window scene in place of the recording root (the program
//             callpeer_window beside callpeer, made with the QML tests, takes over).
// The program prints "ready" once it takes commands.

namespace callpeer {

// ---- Commands (field "cmd") ----
namespace cmd {
// Joins a call: fields relay ("host:port"), room (event id), key (call key, base64), user (user
// id, also the user name), display (display name, optional), trust (PEM the relay's TLS is
// trusted with, optional), camera (bool, default false: a call starts with the camera off).
// In window mode the window is prepared as the program's front end prepares it: other (user id,
// optional) makes it a one-to-one call with that user, whose badge rings until someone joins
// (without it, a group call, connected at once); incoming (bool, default false) an accepted
// call rather than a placed one. The window's hang-up then ends the call for everyone, except
// an accepted group call, which it only leaves.
inline constexpr char kStart[] = "start";
// Leaves the call; field end (bool, default true): END_CALL for everyone. "finished" follows.
inline constexpr char kStop[] = "stop";
inline constexpr char kMuteAudio[] = "muteAudio";
inline constexpr char kUnmuteAudio[] = "unmuteAudio";
inline constexpr char kCameraOff[] = "cameraOff";
inline constexpr char kCameraOn[] = "cameraOn";
inline constexpr char kHold[] = "hold";
inline constexpr char kResume[] = "resume";
// Shares screen (field screen, 1 the first; app bool, default false).
inline constexpr char kShare[] = "share";
inline constexpr char kStopShare[] = "stopShare";
// Field name: a device name of the synthetic list.
inline constexpr char kSelectSpeaker[] = "selectSpeaker";
inline constexpr char kSelectMicrophone[] = "selectMicrophone";
inline constexpr char kSelectCamera[] = "selectCamera";
// One "tiles" event now.
inline constexpr char kTiles[] = "tiles";
// One "audio" event now.
inline constexpr char kAudio[] = "audio";
// One "streams" event now.
inline constexpr char kStreams[] = "streams";
// Field ms: a "tiles", an "audio" and a "streams" event every ms milliseconds from now; 0 stops
// them.
inline constexpr char kWatch[] = "watch";
// Field file: a PNG of the call window; field item (optional, an item path as below): only that
// item's part of the window. Window mode only.
inline constexpr char kShot[] = "shot";

// ---- Window mode only: the call window's items and properties ----
// An item path names an object of the scene: absent or "" the window (the root); otherwise
// object names joined by "/", each found anywhere below the one before it, the first below the
// root, e.g. "callControlsRect/muteButton"; a first name "@name" is the context property of that
// name instead (the stand-ins, e.g. "@tovraSettings"). A name that matches no object, or more
// than one, is refused with why.
//
// Fields item, button ("left", default, or "right"), double (bool, default false): a real click
// of the pointer at the item's centre, delivered to whatever the window shows there; refused
// when the item is not shown.
inline constexpr char kClick[] = "click";
// Field item: the pointer moves to the item's centre; without item it leaves the window.
inline constexpr char kHover[] = "hover";
// Fields item, property: the done event's field value holds the property's value (colours and
// other values without a JSON form as their text).
inline constexpr char kGet[] = "get";
// Fields item, property, value: writes the property (a binding on it is lost).
inline constexpr char kSet[] = "set";
// Fields item, fn, args (array, optional): calls a function of the item; its result in value.
inline constexpr char kInvoke[] = "invoke";
// Fields item, property, value, ms: done once the property holds value (the value again in the
// done event), or refused after ms with the last value in error.
inline constexpr char kWaitFor[] = "waitFor";
// Ends a running call without END_CALL, then the program.
inline constexpr char kQuit[] = "quit";
} // namespace cmd

// ---- Events (field "event") ----
namespace ev {
// Takes commands now; field pid.
inline constexpr char kReady[] = "ready";
// The answer to one command: fields cmd, ok, error (when not ok), value (for get, invoke and
// waitFor).
inline constexpr char kDone[] = "done";
// A call-window root function the call client invoked: fields fn, arg (absent without one).
inline constexpr char kRoot[] = "root";
// A tile's change: fields user, change (one of the tile changes below), value (bool, onHold).
inline constexpr char kTile[] = "tile";
// A notice to the host: fields notice (the host function's name), args (array, in order).
inline constexpr char kHost[] = "host";
// The session adapter's connectionError: field message.
inline constexpr char kConnectionError[] = "connectionError";
// The session loop has ended (after stop, a connection error or a lost relay).
inline constexpr char kFinished[] = "finished";
// Field tiles: array of tile statistics (fields below).
inline constexpr char kTilesReport[] = "tiles";
// Field streams: array of subscription statistics (fields of namespace stream).
inline constexpr char kStreamsReport[] = "streams";
// Field streams: array of audio statistics (fields below).
inline constexpr char kAudioReport[] = "audio";
// A line that is no command: field message.
inline constexpr char kError[] = "error";
} // namespace ev

// ---- Tile changes (field "change" of a "tile" event) ----
namespace change {
inline constexpr char kCreated[] = "created";
inline constexpr char kRemoved[] = "removed";
inline constexpr char kShowAvatar[] = "showAvatar";
inline constexpr char kHideAvatar[] = "hideAvatar";
inline constexpr char kOnHold[] = "onHold";
} // namespace change

// ---- Fields of one tile in a "tiles" event (a remote tile also has the hub's counts) ----
namespace tile {
// The tile's userId: a participant's user name or ":preview". The large view belongs to no one
// (the registry finds it by its stream id, not by a user): "" there.
inline constexpr char kUser[] = "user";
// The tile's streamId: the stream key a participant's tile shows (empty until its first frame),
// ":preview" for the preview, ":activeSpeaker" for the large view.
inline constexpr char kStream[] = "stream";
// Frames presented to the tile's surface so far.
inline constexpr char kFrames[] = "frames";
// Size of the last frame presented (0 without one).
inline constexpr char kWidth[] = "width";
inline constexpr char kHeight[] = "height";
// The most common colour of the last frame, "#rrggbb" ("" without a frame).
inline constexpr char kColour[] = "colour";
// The avatar shown in place of the video (after showAvatar, until hideAvatar).
inline constexpr char kShowAvatar[] = "showAvatar";
inline constexpr char kOnHold[] = "onHold";
} // namespace tile

// ---- Fields of one stream in an "audio" event (with the hub's counts) ----
namespace audio {
inline constexpr char kStream[] = "stream"; // stream key
inline constexpr char kUser[] = "user"; // user id of the publisher
inline constexpr char kFrames[] = "frames"; // audio frames the null speaker played
inline constexpr char kLevel[] = "level"; // peak of the last frame, 0-32767
inline constexpr char kTone[] = "tone"; // Hz of the last frame's dominant tone, 0 without one
} // namespace audio

// ---- The hub's counts of a subscription, in a remote tile and an audio stream ----
namespace hub {
inline constexpr char kReceived[] = "received"; // frames that arrived
inline constexpr char kDecoded[] = "decoded";
inline constexpr char kReplayed[] = "replayed"; // dropped: counter accepted before, or too old
inline constexpr char kRejected[] = "rejected"; // dropped: not decryptable, wrong header or kind
inline constexpr char kLost[] = "lost"; // missing between accepted counters
} // namespace hub

// ---- Fields of one subscription in a "streams" event (with the hub's counts) ----
namespace stream {
inline constexpr char kKind[] = "kind"; // "video" or "audio"
inline constexpr char kStream[] = "stream"; // stream key
inline constexpr char kUser[] = "user"; // the name the stream is shown under
using hub::kDecoded;
using hub::kLost;
using hub::kReceived;
using hub::kRejected;
using hub::kReplayed;
} // namespace stream

} // namespace callpeer
