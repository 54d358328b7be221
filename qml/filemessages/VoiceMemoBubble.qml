import QtQuick 2.9
import QtQuick.Window 2.2
import Qt.labs.platform 1.0
import VoiceMemoPlayback 1.0
import "../widgets"
import "../messagelist"
import "../style.js" as TovraStyle

// A voice memo: a play button with a progress ring around it while the memo plays or is paused,
// the memo's length (or the time played) beside it, and a turning indicator while the encrypted
// file is fetched and decrypted. A right click offers delete and recall while nothing plays.
FileBubbleFrame {
    id: root
    objectName: "audioFileBubble"

    property var loadingSources: [branding.vmLoading1ImgSrc, branding.vmLoading2ImgSrc,
        branding.vmLoading3ImgSrc, branding.vmLoading4ImgSrc, branding.vmLoading5ImgSrc,
        branding.vmLoading6ImgSrc, branding.vmLoading7ImgSrc, branding.vmLoading8ImgSrc]
    property bool waitToResume: false
    // Whether the playback's state lets the background take a right click.
    readonly property bool __atRest: playback.state === VoiceMemoPlayback.Idle
                                     || playback.state === VoiceMemoPlayback.NotLoaded

    readonly property alias timer: timer
    readonly property alias backgroundArea: backgroundArea
    readonly property alias contextMenu: contextMenu
    readonly property alias loadingSpinner: loadingSpinner
    readonly property alias loadingAni: loadingAni
    readonly property alias playButton: playButton
    readonly property alias playButtonProgress: playButtonProgress
    readonly property alias mouseArea: mouseArea
    readonly property alias playbackTimer: playbackTimer
    readonly property alias playback: playback

    width: TovraStyle.zoom(122)
    height: TovraStyle.zoom(90)

    function printTimestamp(time) {
        var secs = Math.floor(time / 1000);
        var minutes = Math.floor(secs / 60).toLocaleString();
        var seconds = (secs % 60).toLocaleString();
        var pad = "";
        for (var i = seconds.length; i < 2; ++i)
            pad += "0";
        return minutes + ":" + pad + seconds;
    }

    // The memo's length, or 0 while the row has none.
    function __duration() {
        return typeof audioDuration === "number" ? audioDuration : 0;
    }

    Text {
        id: timer
        objectName: "timer"
        anchors.top: parent.top
        anchors.topMargin: TovraStyle.zoom(24)
        anchors.right: parent.right
        anchors.rightMargin: TovraStyle.zoom(18)
        textFormat: Text.PlainText
        renderType: Text.QtRendering
        color: branding.vmMsgBubblePlayTimerTextColor
        font.pointSize: TovraStyle.fontSize(17)
        font.family: tovraWindow.fonts.osReg.name
        font.bold: false
        Component.onCompleted: text = root.printTimestamp(root.__duration())
    }

    MouseArea {
        id: backgroundArea
        objectName: "backgroundArea"
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        enabled: root.__atRest
        hoverEnabled: root.__atRest
        onClicked: {
            if (mouse.button === Qt.RightButton) {
                contextMenu.open();
            }
        }
    }

    Menu {
        id: contextMenu
        objectName: "contextMenu"

        Component.onDestruction: close()

        DeleteMenuItem {
            visible: deleteRecallSupported === true
            onTriggered: root.confirmDeleteRecall(false)
        }
        RecallMenuItem {
            visible: msgInbox === false && deleteRecallSupported === true
            onTriggered: root.confirmDeleteRecall(true)
        }
    }

    Image {
        id: loadingSpinner
        objectName: "loadingSpinner"

        property int frame: 0
        // What the animation drives: frame n shows while the phase is in [n, n + 1), so each of
        // the frames, the last one too, gets an equal share of a pass.
        property real __phase: 0

        anchors.top: parent.top
        anchors.topMargin: TovraStyle.zoom(15)
        anchors.left: parent.left
        anchors.leftMargin: TovraStyle.zoom(21)
        width: TovraStyle.zoom(40)
        height: TovraStyle.zoom(40)
        sourceSize.width: width * 2
        sourceSize.height: height * 2
        source: root.loadingSources[frame]
        visible: playback.state === VoiceMemoPlayback.Loading

        on__PhaseChanged: frame = Math.min(Math.floor(__phase), root.loadingSources.length - 1)

        function restart() {
            __phase = 0;
            frame = 0;
        }
    }

    NumberAnimation {
        id: loadingAni
        objectName: "loadingAni"
        target: loadingSpinner
        property: "__phase"
        duration: 500
        easing.type: Easing.Linear
        to: root.loadingSources.length
        running: loadingSpinner.visible

        onStopped: {
            loadingSpinner.restart();
            if (playback.state === VoiceMemoPlayback.Loading) {
                start();
            } else {
                playButtonProgress.arcEnd = 0;
                timer.text = root.printTimestamp(root.__duration());
            }
        }
    }

    LayeredImage {
        id: playButton
        objectName: "playButton"
        pixelRatio: root.msgStatus.glyphPixelRatio

        property bool hoverState: false
        property bool windowActive: Window.active

        anchors.top: parent.top
        anchors.topMargin: TovraStyle.zoom(15)
        anchors.left: parent.left
        anchors.leftMargin: TovraStyle.zoom(21)
        width: TovraStyle.zoom(40)
        height: TovraStyle.zoom(40)
        visible: playback.state !== VoiceMemoPlayback.Loading
        name: playback.state === VoiceMemoPlayback.Playing ? branding.vmMsgBubblePlayingBtnImgSrc
                                                           : branding.vmMsgBubblePlayBtnImgSrc
        color: hoverState ? branding.vmMsgBubblePlayBtnOnColor : branding.vmMsgBubblePlayBtnOffColor

        onWindowActiveChanged: {
            if (!windowActive)
                hoverState = false;
        }

        ProgressCircle {
            id: playButtonProgress
            objectName: "playButtonProgress"
            size: playButton.height
            showBackground: true
            colorCircle: branding.vmMsgBubblePlayProgressFgColor
            colorBackground: branding.vmMsgBubblePlayProgressBgColor
            lineWidth: 2
            arcBegin: 0
            arcEnd: 0
            visible: playback.state === VoiceMemoPlayback.Playing
                     || playback.state === VoiceMemoPlayback.Paused
            animationDuration: root.__duration()
            arcEndAni.running: playback.state === VoiceMemoPlayback.Playing

            onAnimationStopped: {
                arcEnd = 0;
                arcEndAni.running = false;
            }
        }

        MouseArea {
            id: mouseArea
            objectName: "mouseArea"
            anchors.fill: parent
            enabled: playback.state !== VoiceMemoPlayback.Loading
            hoverEnabled: enabled
            acceptedButtons: Qt.LeftButton

            onPositionChanged: {
                if (playButton.windowActive)
                    playButton.hoverState = true;
            }
            onExited: playButton.hoverState = false

            onClicked: {
                if (playback.state === VoiceMemoPlayback.Playing) {
                    root.waitToResume = true;
                    playback.pause();
                } else if (playback.state === VoiceMemoPlayback.Paused) {
                    playback.resume();
                } else {
                    if (!tovraDashboardData.isServerConnected) {
                        tovraWindow.showServerConnectionError();
                        return;
                    }
                    root.waitToResume = false;
                    playback.load(cloudFileName, filekey, fileName);
                }
            }
        }
    }

    Timer {
        id: playbackTimer
        objectName: "playbackTimer"
        interval: 50
        repeat: true
        running: playback.state === VoiceMemoPlayback.Playing
                 || playback.state === VoiceMemoPlayback.Paused

        onTriggered: {
            var elapsed = playback.playbackElapsedTime();
            timer.text = root.printTimestamp(elapsed);
            // A memo of no length has no share to draw: the ring stays empty.
            playButtonProgress.arcEnd = playback.duration > 0
                    ? Math.min(360, elapsed / playback.duration * 360) : 0;
        }
    }

    VoiceMemoPlayback {
        id: playback
        objectName: "playback"
        duration: root.__duration()

        Component.onCompleted: state = VoiceMemoPlayback.NotLoaded

        onStateChanged: {
            switch (state) {
            case VoiceMemoPlayback.Playback:
                loadingAni.stop();
                playback.play();
                break;
            case VoiceMemoPlayback.Playing:
                if (root.waitToResume)
                    root.waitToResume = false;
                else
                    playbackTimer.start();
                break;
            case VoiceMemoPlayback.Loading:
                loadingSpinner.restart();
                timer.text = root.printTimestamp(root.__duration());
                loadingAni.start();
                break;
            case VoiceMemoPlayback.Idle:
                loadingAni.stop();
                playButtonProgress.arcEnd = 0;
                loadingSpinner.restart();
                playbackTimer.stop();
                timer.text = root.printTimestamp(root.__duration());
                break;
            default:
                break;
            }
        }
    }
}
