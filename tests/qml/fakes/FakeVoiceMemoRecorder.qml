import QtQuick 2.9
import com.tovra.interfaces 1.0

// Stand-in for the voice-memo recorder: the native type's states and its synchronous transitions,
// without audio. A test sets `state` where the native recorder would wait for a device (Initialize
// to Recording, Playback to Playing, the end of playback) and sets the elapsed times it reports.
// Every command is recorded in `calls` ("name" or "name:argument").
QtObject {
    property int state: VoiceMemoRecorder.Idle
    property int recordingElapsed: 0
    property int playbackElapsed: 0
    property bool sendResult: true
    property var calls: []

    // As the native type's; never raised here, listed so that screens may connect to it.
    signal uploadAccepted(var item, var wavFile)

    function clear() {
        state = VoiceMemoRecorder.Idle;
        recordingElapsed = 0;
        playbackElapsed = 0;
        sendResult = true;
        calls = [];
    }

    function note(call) { calls = calls.concat([call]); }

    function record() {
        note("record");
        if (state === VoiceMemoRecorder.Idle)
            state = VoiceMemoRecorder.Initialize;
    }
    function stop() {
        note("stop");
        state = state === VoiceMemoRecorder.Recording ? VoiceMemoRecorder.StoppedRecording
                                                       : VoiceMemoRecorder.Idle;
    }
    function stopNoSave() {
        note("stopNoSave");
        state = VoiceMemoRecorder.Idle;
    }
    function reset() {
        note("reset");
        state = VoiceMemoRecorder.Idle;
    }
    function convert() {
        note("convert");
        state = state === VoiceMemoRecorder.StoppedRecording ? VoiceMemoRecorder.Playback
                                                              : VoiceMemoRecorder.Idle;
    }
    function play() {
        note("play");
        state = state === VoiceMemoRecorder.Playback ? VoiceMemoRecorder.Playing : VoiceMemoRecorder.Idle;
    }
    function pause() {
        note("pause");
        state = state === VoiceMemoRecorder.Playing ? VoiceMemoRecorder.Paused : VoiceMemoRecorder.Idle;
    }
    function resume() {
        note("resume");
        state = state === VoiceMemoRecorder.Paused ? VoiceMemoRecorder.Playing : VoiceMemoRecorder.Idle;
    }
    function stopPlayback() {
        note("stopPlayback");
        if (state !== VoiceMemoRecorder.Playing) {
            state = VoiceMemoRecorder.Idle;
            return;
        }
        state = VoiceMemoRecorder.StopPlaying;
        state = VoiceMemoRecorder.Playback;
    }
    // The native recorder refuses (false) when nothing was converted and then keeps its state.
    function sendVoiceMemo(vgroupId) {
        note("sendVoiceMemo:" + vgroupId);
        if (!sendResult)
            return false;
        state = VoiceMemoRecorder.Idle;
        return true;
    }
    function recordingElapsedTime() { return recordingElapsed; }
    function playbackElapsedTime() { return playbackElapsed; }
}
