import QtQuick 2.9
import com.tovra.interfaces 1.0
import "../style.js" as TovraStyle

// The voice-memo entry's bar while a memo records: "Recording", the running dots, the elapsed
// time and the stop button. A part of VoiceMemoMessageEntry: it reads the entry's `root` and
// `msgInput` by name.
VoiceMemoBarFrame {
    id: bar

    readonly property alias audioTimer: audioTimer
    readonly property alias recordProgessDots: recordProgessDots
    readonly property alias timerDisplay: timerDisplay

    color: branding.vmEntryRecordBarBgColor
    border.color: branding.vmEntryRecordBarBorderColor

    Timer {
        id: audioTimer
        objectName: "audioTimer"
        interval: 100
        repeat: true
        running: root.recorderState == VoiceMemoRecorder.Recording
        onTriggered: {
            recordProgessDots.frame = recordProgessDots.frame === root.dotSources.length - 1
                    ? 0 : recordProgessDots.frame + 1;
            root.recordingTime = voiceMemoRecorder.recordingElapsedTime();
            timerDisplay.text = root.printTimestamp(root.recordingTime);
            // Called again on later ticks until the recorder has left Recording.
            if (root.recordingTime >= root.maxRecordTime)
                voiceMemoRecorder.stop();
        }
    }

    VoiceMemoBarText {
        id: recordBarLabel
        objectName: "recordBarLabel"
        text: "Recording"
        anchors.left: parent.left
        color: branding.vmEntryRecordBarLabelTextColor
    }

    Image {
        id: recordProgessDots
        objectName: "recordProgessDots"
        property int frame: 0
        anchors.centerIn: parent
        source: root.dotSources[frame]
    }

    VoiceMemoBarText {
        id: timerDisplay
        objectName: "timerDisplay"
        text: qsTr("0:00")
        anchors.right: stopRecordButton.left
        anchors.rightMargin: TovraStyle.zoom(8)
        color: branding.vmEntryTimerDisplayTextColor
    }

    HoverGlyphButton {
        id: stopRecordButton
        objectName: "stopRecordButton"
        name: branding.vmEntryStopRecordBtnImgSrc
        backgroundName: branding.vmEntryStopRecordBtnBgImgSrc
        color: hoverState ? branding.vmEntryStopRecordBtnOnColor : branding.vmEntryStopRecordBtnOffColor
        backgroundColor: hoverState ? branding.vmEntryStopRecordBtnOnBgColor
                                    : branding.vmEntryStopRecordBtnOffBgColor
        width: TovraStyle.zoom(24)
        height: TovraStyle.zoom(24)
        anchors.right: parent.right
        anchors.rightMargin: TovraStyle.zoom(11)
        anchors.bottom: parent.bottom
        anchors.bottomMargin: TovraStyle.zoom(7)
        visible: msgInput.text.length <= 0
        live: root.recorderState == VoiceMemoRecorder.Recording
        enabled: live
        onClicked: voiceMemoRecorder.stop()
    }
}
