import QtQuick 2.9
import QtQuick.Controls 2.2
import com.tovra.interfaces 1.0
import "../style.js" as TovraStyle

// The voice-memo entry's bar once a memo is recorded: delete, the playback line, the time and
// play/pause. A part of VoiceMemoMessageEntry: it reads the entry's `root` by name.
VoiceMemoBarFrame {
    id: bar

    readonly property alias audioPlayTimer: audioPlayTimer
    readonly property alias playProgress: playProgress
    readonly property alias playTimerDisplay: playTimerDisplay

    color: branding.vmEntryPlayBarBgColor
    border.color: branding.vmEntryPlayBarBorderColor

    HoverGlyphButton {
        id: deleteRecordingButton
        objectName: "deleteRecordingButton"
        name: branding.vmEntryDelRecBtnImgSrc
        backgroundName: branding.vmEntryDelRecBtnBgImgSrc
        color: hoverState ? branding.vmEntryDelRecBtnOnColor : branding.vmEntryDelRecBtnOffColor
        backgroundColor: hoverState ? branding.vmEntryDelRecBtnOnBgColor : branding.vmEntryDelRecBtnOffBgColor
        width: TovraStyle.zoom(26)
        height: TovraStyle.zoom(26)
        anchors.left: parent.left
        anchors.leftMargin: TovraStyle.zoom(9)
        anchors.verticalCenter: parent.verticalCenter
        live: bar.visible
        enabled: live
        onClicked: voiceMemoRecorder.reset()
    }

    Timer {
        id: audioPlayTimer
        objectName: "audioPlayTimer"
        interval: 50
        repeat: true
        running: root.recorderState == VoiceMemoRecorder.Playing
        onTriggered: {
            root.playingTime = voiceMemoRecorder.playbackElapsedTime();
            playTimerDisplay.text = root.printTimestamp(root.playingTime);
            playProgress.value = root.recordingTime > 0 ? root.playingTime / root.recordingTime : 1;
        }
    }

    Item {
        anchors.left: deleteRecordingButton.right
        anchors.leftMargin: TovraStyle.zoom(20)
        anchors.right: playTimerDisplay.left
        anchors.rightMargin: TovraStyle.zoom(10)
        anchors.verticalCenter: parent.verticalCenter
        height: TovraStyle.zoom(7)

        ProgressBar {
            id: playProgress
            objectName: "playProgress"
            from: 0
            to: 1
            value: 0
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter

            background: Rectangle {
                implicitHeight: TovraStyle.zoom(2)
                color: branding.vmEntryPlayProgressBgColor
                radius: TovraStyle.zoom(2)
            }

            contentItem: Item {
                implicitHeight: TovraStyle.zoom(2)

                Rectangle {
                    id: playLine
                    objectName: "playLine"
                    width: playProgress.visualPosition * parent.width
                    height: parent.height
                    radius: TovraStyle.zoom(2)
                    color: branding.vmEntryPlayProgressFgColor
                }

                Rectangle {
                    objectName: "playKnob"
                    width: TovraStyle.zoom(6)
                    height: TovraStyle.zoom(6)
                    radius: TovraStyle.zoom(6)
                    color: branding.vmEntryPlayProgressFgColor
                    anchors.verticalCenter: playLine.verticalCenter
                    anchors.left: parent.left
                    anchors.leftMargin: playProgress.visualPosition * parent.width - TovraStyle.zoom(2)
                }
            }
        }
    }

    VoiceMemoBarText {
        id: playTimerDisplay
        objectName: "playTimerDisplay"
        text: qsTr("0:00")
        anchors.right: playButton.left
        anchors.rightMargin: TovraStyle.zoom(19)
        color: branding.vmEntryPlayTimerTextColor
    }

    HoverGlyphButton {
        id: playButton
        objectName: "playButton"
        readonly property bool showsPlay: root.recorderState == VoiceMemoRecorder.Playback
                                          || root.recorderState == VoiceMemoRecorder.Paused
        name: showsPlay ? branding.vmEntryPlayBtnImgSrc : branding.vmEntryPauseBtnImgSrc
        backgroundName: showsPlay ? branding.vmEntryPlayBtnBgImgSrc : branding.vmEntryPauseBtnBgImgSrc
        color: showsPlay ? (hoverState ? branding.vmEntryPlayBtnOnColor : branding.vmEntryPlayBtnOffColor)
                         : (hoverState ? branding.vmEntryPauseBtnOnColor : branding.vmEntryPauseBtnOffColor)
        backgroundColor: showsPlay
                         ? (hoverState ? branding.vmEntryPlayBtnOnBgColor : branding.vmEntryPlayBtnOffBgColor)
                         : (hoverState ? branding.vmEntryPauseBtnOnBgColor : branding.vmEntryPauseBtnOffBgColor)
        width: TovraStyle.zoom(26)
        height: TovraStyle.zoom(26)
        anchors.right: parent.right
        anchors.rightMargin: TovraStyle.zoom(11)
        anchors.verticalCenter: parent.verticalCenter
        live: root.memoReady
        enabled: live
        onClicked: {
            if (voiceMemoRecorder.state == VoiceMemoRecorder.Playback)
                voiceMemoRecorder.play();
            else if (voiceMemoRecorder.state == VoiceMemoRecorder.Playing)
                voiceMemoRecorder.pause();
            else
                voiceMemoRecorder.resume();
        }
    }
}
