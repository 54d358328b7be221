import QtQuick 2.15
import QtMultimedia 5.15
import "../style.js" as TovraStyle
import "../widgets"

// Player of a verification video: the picture under a tint while it plays, a black surface with a
// play button while it does not; a click starts or stops it. No size of its own: hosts fill a panel.
Item {
    id: root

    // A URL, or a local file's bare path as the native side names its copies: a bare path given to
    // the player as it stands would be read as an address inside the program's resources.
    property var source: ""
    property bool showPlayButton: true
    // "playing", "paused" or "stopped" once the player has changed state; empty before.
    property string videoPreviewState: ""

    signal stopped()
    signal endOfMedia()
    // Declared for the hosts; nothing here emits it.
    signal closed()

    // True once the video has played to its end, until it plays again or its source changes: a
    // host tells the end from a stop while it handles stopped().
    readonly property bool atEnd: player.status === MediaPlayer.EndOfMedia

    readonly property bool __playing: player.playbackState === MediaPlayer.PlayingState

    MediaPlayer {
        id: player
        objectName: "player"
        autoPlay: false
        source: root.__playable(root.source)

        onPlaybackStateChanged: {
            if (playbackState === MediaPlayer.PlayingState) {
                root.videoPreviewState = "playing";
            } else if (playbackState === MediaPlayer.PausedState) {
                root.videoPreviewState = "paused";
            } else if (playbackState === MediaPlayer.StoppedState) {
                root.videoPreviewState = "stopped";
                root.stopped();
            }
        }
        onStatusChanged: {
            if (status === MediaPlayer.EndOfMedia) {
                console.log("END OF MEDIA REACHED");
                root.endOfMedia();
            }
        }
    }

    VideoView {
        objectName: "videoOutput"
        anchors.fill: parent
        source: player
        fillMode: VideoOutput.PreserveAspectCrop
        visible: root.__playing
    }

    Rectangle {
        objectName: "surface"
        anchors.fill: parent
        color: root.__playing ? TovraStyle.tovraOrangeLight : TovraStyle.pureBlack
        opacity: root.__playing ? 0.65 : 1.0
    }

    Image {
        objectName: "playButton"
        anchors.centerIn: parent
        source: "qrc:/images/button_video_play.png"
        visible: !root.__playing && root.showPlayButton
    }

    MouseArea {
        objectName: "clickArea"
        anchors.fill: parent
        onClicked: {
            if (root.__playing) {
                console.log("STOP PLAYBACK");
                player.stop();
            } else if ((player.playbackState === MediaPlayer.StoppedState
                        || player.status === MediaPlayer.EndOfMedia
                        || player.playbackState === MediaPlayer.PausedState)
                       && root.showPlayButton) {
                // The player's own play: a paused video goes on where it was.
                console.log("START/RESTART PLAYBACK");
                player.play();
            }
        }
    }

    function __playable(value) {
        var text = value === undefined || value === null ? "" : String(value);
        if (text.charAt(0) !== "/")
            return text;
        return "file://" + text.split("/").map(encodeURIComponent).join("/");
    }

    function stop() {
        console.log("videopreview: stop");
        player.stop();
    }

    // Always from the start, also from a paused position.
    function play() {
        console.log("videopreview: stop2");
        player.stop();
        console.log("videopreview: play");
        player.play();
    }

    function pause() {
        player.pause();
    }

    // Diagnostics the hosts may call; they change nothing.
    function printaudioroles() {
        console.log("videopreview: audio roles " + JSON.stringify(player.supportedAudioRoles()));
    }

    function printavailability(inAvailability) {
        console.log("videopreview: availability " + inAvailability);
    }
}
