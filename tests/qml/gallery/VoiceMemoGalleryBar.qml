import QtQuick 2.9
import com.tovra.interfaces 1.0
import "qrc:/composer"
import "../fakes"

// One voice-memo bar of the gallery with a recorder of its own (the id shadows the shared fake for
// the bar made here), driven through the recorder's states to a recording of `recordMs` or, with
// `playMs` set, to a playback of a `recordMs` memo at `playMs`.
Item {
    id: frame

    property int recordMs: 0
    property int playMs: -1
    readonly property bool statesSet: playMs < 0 ? bar.recordingTime === recordMs
                                                 : bar.playingTime === playMs && bar.duration === recordMs

    width: 560
    height: bar.height

    FakeVoiceMemoRecorder {
        id: voiceMemoRecorder
        recordingElapsed: frame.recordMs
        playbackElapsed: frame.playMs
    }

    VoiceMemoMessageEntry {
        id: bar
        width: parent.width
    }

    // For a playback: stop after the first tick, so that the bar converts the memo; then play.
    Connections {
        target: bar
        enabled: frame.playMs >= 0
        function onRecordingTimeChanged() {
            if (bar.recordingTime !== frame.recordMs)
                return;
            voiceMemoRecorder.stop();
            voiceMemoRecorder.play();
        }
    }

    Component.onCompleted: voiceMemoRecorder.state = VoiceMemoRecorder.Recording
}
