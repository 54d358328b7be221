#pragma once

#include "core/runtime/SceneContract.h"

// The call window's scene (qml/calls/CallGrid.qml, served at the URL below): the root functions
// native code calls (with their argument counts), the root signals it connects, the root
// properties it writes, and the functions of its video tiles (qml/calls/CallCell.qml, on the
// tile's KaloVideoWindow item). The front-end controller and the call client both name them only
// here; tst_SceneContract checks every entry against the loaded scene.
namespace CallWindowScene {

inline constexpr char kUrl[] = "qrc:/qml/CallGrid.qml";

// `raise` is the window's own slot, not a scene function; it is called the same way.
#define TOVRA_CALL_WINDOW_FUNCTIONS(X)                                                             \
    X(closeCallWindow, 0)                                                                          \
    X(createCallTile, 1)                                                                           \
    X(getFloatingCallControlsWindow, 0)                                                            \
    X(networkUnstable, 1)                                                                          \
    X(setActiveSpeaker, 1)                                                                         \
    X(setOtherCallUser, 1)                                                                         \
    X(setRemoteScreenShareState, 1)                                                                \
    X(setScreenShareState, 1)                                                                      \
    X(setScreenSharer, 1)                                                                          \
    X(setViewMode, 1)                                                                              \
    X(showAndRaise, 0)                                                                             \
    X(showInviteNotificationToast, 2)                                                              \
    X(updateAudioMuteState, 1)                                                                     \
    X(updateCameraMuteState, 1)                                                                    \
    X(raise, 0)

#define TOVRA_CALL_WINDOW_SIGNALS(X)                                                               \
    X(signalStopAudioVideoSession, "()")                                                           \
    X(signalAddVideo, "()")                                                                        \
    X(signalDropVideo, "()")                                                                       \
    X(signalStartScreenShare, "(int,bool)")                                                        \
    X(signalStopScreenShare, "()")                                                                 \
    X(signalMuteAudio, "()")                                                                       \
    X(signalUnmuteAudio, "()")                                                                     \
    X(signalHoldCall, "(bool)")                                                                    \
    X(additionalUsersSelected, "(QString)")

#define TOVRA_CALL_WINDOW_PROPERTIES(X) X(isIncoming) X(numParticipantsJoined)

#define TOVRA_CALL_TILE_FUNCTIONS(X)                                                               \
    X(showAvatar, 0)                                                                               \
    X(hideAvatar, 0)

namespace fn {
TOVRA_CALL_WINDOW_FUNCTIONS(TOVRA_SCENE_FUNCTION)
inline constexpr SceneFunction kAll[] = { TOVRA_CALL_WINDOW_FUNCTIONS(TOVRA_SCENE_FUNCTION_ROW) };
} // namespace fn

namespace sig {
TOVRA_CALL_WINDOW_SIGNALS(TOVRA_SCENE_SIGNAL)
inline constexpr SceneSignal kAll[] = { TOVRA_CALL_WINDOW_SIGNALS(TOVRA_SCENE_SIGNAL_ROW) };
} // namespace sig

namespace prop {
TOVRA_CALL_WINDOW_PROPERTIES(TOVRA_SCENE_PROPERTY)
inline constexpr SceneProperty kAll[] = { TOVRA_CALL_WINDOW_PROPERTIES(TOVRA_SCENE_PROPERTY_ROW) };
} // namespace prop

namespace tile {
TOVRA_CALL_TILE_FUNCTIONS(TOVRA_SCENE_FUNCTION)
inline constexpr SceneFunction kAll[] = { TOVRA_CALL_TILE_FUNCTIONS(TOVRA_SCENE_FUNCTION_ROW) };
} // namespace tile

} // namespace CallWindowScene
