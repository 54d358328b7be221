import QtQuick 2.9

// The video player as the verification screens use it, served in place of the real one: playback
// states follow play() and stop() at once; the test ends a playback with finish().
Item {
    id: player

    property url source
    property bool showPlayButton: true
    property string videoPreviewState: ""
    property var calls: []

    signal endOfMedia()

    // As the player: stopped first, so playback always starts from the beginning.
    function play() {
        calls = calls.concat(["play"]);
        if (videoPreviewState === "playing")
            videoPreviewState = "stopped";
        videoPreviewState = "playing";
    }
    function stop() {
        calls = calls.concat(["stop"]);
        videoPreviewState = "stopped";
    }
    function pause() { videoPreviewState = "paused"; }
    function finish() {
        videoPreviewState = "stopped";
        endOfMedia();
    }
}
