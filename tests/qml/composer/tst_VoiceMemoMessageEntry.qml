import QtQuick 2.9
import QtTest 1.2
import com.tovra.interfaces 1.0
import TovraTest 1.0
import "qrc:/composer"
import "qrc:/style.js" as TovraStyle

// The voice-memo entry bar against the fake recorder: what shows in each recorder state, the
// recording and playback clocks, the questions asked when a recording ends, calls, conversation
// switches, sending, and the buttons' hover.
Item {
    id: scene
    width: 700
    height: 200

    Component {
        id: barComponent
        VoiceMemoMessageEntry {
            width: scene.width
            y: 100
        }
    }

    WarningWatch { id: warnings }

    SignalSpy {
        id: frameSpy
        signalName: "frameChanged"
    }

    TestCase {
        id: testCase
        name: "VoiceMemoMessageEntry"
        when: windowShown

        property var bar: null

        function child(name) {
            var item = findChild(bar, name);
            verify(item, "no item " + name);
            return item;
        }

        function boxes() {
            return tovraWindow.messageBoxes;
        }

        function lastBox() {
            var list = tovraWindow.messageBoxes;
            verify(list.length > 0, "no message box");
            return list[list.length - 1];
        }

        function initTestCase() { warnings.start(); }
        function cleanupTestCase() { warnings.stop(); }

        function init() {
            voiceMemoRecorder.clear();
            tovraWindow.resetRecords();
            tovraDashboardData.inCall = false;
            tovraDashboardData.isServerConnected = true;
            incomingCallHelper.callRinging = false;
            convoActivator.reset();
            convoActivator.openConvo("convo-1");
            bar = createTemporaryObject(barComponent, scene);
            verify(bar);
        }

        function cleanup() {
            bar = null;
            var seen = warnings.take();
            verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
        }

        // Through the real clock: Recording starts it, the tick reads the recorder's length.
        function recordFor(ms) {
            voiceMemoRecorder.state = VoiceMemoRecorder.Recording;
            voiceMemoRecorder.recordingElapsed = ms;
            tryCompare(bar, "recordingTime", ms);
        }

        // The press area of a glyph button (its mouseArea), or an area named directly.
        function pressArea(name) {
            var item = child(name);
            return item.mouseArea !== undefined ? item.mouseArea : item;
        }

        function click(name) {
            var area = pressArea(name);
            mouseClick(area, area.width / 2, area.height / 2);
        }

        function test_stateViews_data() {
            return [
                { tag: "Idle", state: VoiceMemoRecorder.Idle, views: "input", enabled: ["mic", "paperclip", "emoji"] },
                { tag: "Initialize", state: VoiceMemoRecorder.Initialize, views: "record", enabled: [] },
                { tag: "Recording", state: VoiceMemoRecorder.Recording, views: "record", enabled: ["stop"] },
                { tag: "StopRecording", state: VoiceMemoRecorder.StopRecording, views: "record", enabled: [] },
                { tag: "Converting", state: VoiceMemoRecorder.Converting, views: "record", enabled: [] },
                { tag: "Converted", state: VoiceMemoRecorder.Converted, views: "record", enabled: [] },
                { tag: "Playback", state: VoiceMemoRecorder.Playback, views: "play",
                  enabled: ["delete", "play", "send"] },
                { tag: "Playing", state: VoiceMemoRecorder.Playing, views: "play",
                  enabled: ["delete", "play", "send"] },
                { tag: "Paused", state: VoiceMemoRecorder.Paused, views: "play",
                  enabled: ["delete", "play", "send"] },
                { tag: "StopPlaying", state: VoiceMemoRecorder.StopPlaying, views: "play", enabled: ["delete"] },
                { tag: "ErrorState", state: VoiceMemoRecorder.ErrorState, views: "", enabled: [] }
            ];
        }

        // StoppedRecording is left out: entering it asks a question (test_endOfRecording).
        function test_stateViews(data) {
            voiceMemoRecorder.state = data.state;
            compare(child("msgInputContainer").visible, data.views === "input");
            compare(child("voiceRecordBar").visible, data.views === "record");
            compare(child("voicePlayBar").visible, data.views === "play");
            compare(child("sendButton").visible, data.views === "play");
            compare(child("paperclip").visible, data.views === "input");
            compare(child("emo").visible, data.views === "input");
            verify(child("msgInputSep").visible);

            var buttons = { mic: "mic", stop: "stopRecordButton", "delete": "deleteRecordingButton",
                            play: "playButton", send: "sendButton",
                            paperclip: "pcMouseArea", emoji: "emoMouseArea" };
            for (var key in buttons) {
                var area = pressArea(buttons[key]);
                var expected = data.enabled.indexOf(key) >= 0;
                compare(area.enabled && area.parent.enabled, expected, key + " enabled");
                compare(area.hoverEnabled, expected, key + " hover");
            }
        }

        function test_playButtonImage_data() {
            return [
                { tag: "Playback shows play", state: VoiceMemoRecorder.Playback, play: true },
                { tag: "Paused shows play", state: VoiceMemoRecorder.Paused, play: true },
                { tag: "Playing shows pause", state: VoiceMemoRecorder.Playing, play: false },
                { tag: "StopPlaying shows pause", state: VoiceMemoRecorder.StopPlaying, play: false }
            ];
        }

        function test_playButtonImage(data) {
            voiceMemoRecorder.state = data.state;
            var button = child("playButton");
            compare(button.name, data.play ? branding.vmEntryPlayBtnImgSrc : branding.vmEntryPauseBtnImgSrc);
            compare(button.backgroundName, data.play ? branding.vmEntryPlayBtnBgImgSrc
                                                     : branding.vmEntryPauseBtnBgImgSrc);
        }

        function test_printTimestamp_data() {
            return [
                { tag: "0", ms: 0, text: "0:00" },
                { tag: "5,300", ms: 5300, text: "0:05" },
                { tag: "9,999", ms: 9999, text: "0:09" },
                { tag: "10,000", ms: 10000, text: "0:10" },
                { tag: "59,999", ms: 59999, text: "0:59" },
                { tag: "60,000", ms: 60000, text: "1:00" },
                { tag: "61,000", ms: 61000, text: "1:01" },
                { tag: "754,000", ms: 754000, text: "12:34" },
                { tag: "3,600,000 is not wrapped into hours", ms: 3600000, text: "60:00" }
            ];
        }

        function test_printTimestamp(data) {
            compare(bar.printTimestamp(data.ms), data.text);
        }

        function test_recordingClock() {
            voiceMemoRecorder.recordingElapsed = 4200;
            voiceMemoRecorder.state = VoiceMemoRecorder.Initialize;
            compare(child("timerDisplay").text, "0:00");
            voiceMemoRecorder.state = VoiceMemoRecorder.Recording;
            // Starting resets the clock and the dots before the first tick.
            compare(bar.recordingTime, 0);
            compare(child("recordProgessDots").frame, 0);
            tryCompare(child("timerDisplay"), "text", "0:04");
            voiceMemoRecorder.recordingElapsed = 7000;
            tryCompare(child("timerDisplay"), "text", "0:07");
            var dots = child("recordProgessDots");
            compare(dots.source, bar.dotSources[dots.frame]);
            // The dots run through the eight frames and start over.
            var seen = {};
            tryVerify(function () { seen[dots.frame] = true; return Object.keys(seen).length === 8; }, TimeScale.scaledMs(5000));
            tryCompare(dots, "frame", 0);
            compare(voiceMemoRecorder.calls, []);
        }

        function test_tickStopsAtLimit_data() {
            return [
                { tag: "59,999 keeps recording", ms: 59999, stops: false },
                { tag: "60,000 stops", ms: 60000, stops: true },
                { tag: "60,150 stops", ms: 60150, stops: true }
            ];
        }

        function test_tickStopsAtLimit(data) {
            recordFor(data.ms);
            if (!data.stops) {
                // Three more ticks; none may stop a recording under the limit.
                frameSpy.target = child("recordProgessDots");
                frameSpy.clear();
                tryVerify(function () { return frameSpy.count >= 3; });
                compare(voiceMemoRecorder.calls, []);
                compare(voiceMemoRecorder.state, VoiceMemoRecorder.Recording);
                return;
            }
            tryCompare(voiceMemoRecorder, "state", VoiceMemoRecorder.StoppedRecording);
            compare(voiceMemoRecorder.calls, ["stop"]);
            compare(child("audioTimer").running, false);
            compare(child("timerDisplay").text, "1:00");
            compare(lastBox().title, "Maximum Voice Memo Length ");
            lastBox().callback(1);
            compare(bar.duration, data.ms);
            compare(voiceMemoRecorder.state, VoiceMemoRecorder.Playback);
            compare(child("playTimerDisplay").text, "1:00");
        }

        function test_endOfRecording_data() {
            var interrupted = { title: "Voice Memo Recording Interrupted ",
                                msg: "Your voice memo recording has been interrupted. ",
                                buttons: ["DELETE", "OK"], primaryIndex: 1 };
            var tip = { title: "Voice Memo Tip", msg: "Click and record at least a 2 second Voice Memo",
                        buttons: ["OK"], primaryIndex: 0 };
            var tooLong = { title: "Maximum Voice Memo Length ",
                            msg: "Voice memo recordings have a maximum length of 60 Seconds.",
                            buttons: ["DELETE", "OK"], primaryIndex: 1 };
            return [
                { tag: "stopped before the first tick counts as 0", ms: 0, ringing: false, box: tip },
                { tag: "999 is too short", ms: 999, ringing: false, box: tip },
                { tag: "1,000 goes to playback", ms: 1000, ringing: false, box: null },
                { tag: "30,000 goes to playback", ms: 30000, ringing: false, box: null },
                { tag: "interrupted before any tick", ms: 0, ringing: true, box: interrupted },
                { tag: "interrupted beats too short", ms: 600, ringing: true, box: interrupted },
                { tag: "interrupted normal length", ms: 20000, ringing: true, box: interrupted }
            ];
        }

        function test_endOfRecording(data) {
            if (data.ms > 0)
                recordFor(data.ms);
            else
                voiceMemoRecorder.state = VoiceMemoRecorder.Recording;
            if (data.ringing)
                incomingCallHelper.callRinging = true;
            else
                click("stopRecordButton");
            compare(voiceMemoRecorder.calls[0], "stop");
            compare(child("audioTimer").running, false);
            if (data.box === null) {
                compare(boxes().length, 0);
                compare(voiceMemoRecorder.calls, ["stop", "convert"]);
                compare(bar.duration, data.ms);
                compare(voiceMemoRecorder.state, VoiceMemoRecorder.Playback);
                compare(child("playTimerDisplay").text, bar.printTimestamp(data.ms));
                compare(child("playProgress").value, 0);
                return;
            }
            compare(boxes().length, 1);
            var box = lastBox();
            compare(box.kind, "new");
            compare(box.title, data.box.title);
            compare(box.msg, data.box.msg);
            compare(box.buttons, data.box.buttons);
            compare(box.primaryIndex, data.box.primaryIndex);
            compare(box.ttMaxWidth, TovraStyle.zoom(210));
            compare(box.mtMaxWidth, TovraStyle.zoom(240));
            // Until the answer comes, the recording bar stays with the clock frozen.
            compare(voiceMemoRecorder.state, VoiceMemoRecorder.StoppedRecording);
            verify(child("voiceRecordBar").visible);
            compare(child("timerDisplay").text, bar.printTimestamp(data.ms));
        }

        function test_boxAnswers_data() {
            return [
                { tag: "interrupted: OK keeps", ringing: true, ms: 20000, index: 1, keeps: true },
                { tag: "interrupted: OK keeps a short memo", ringing: true, ms: 600, index: 1, keeps: true },
                { tag: "interrupted: DELETE drops", ringing: true, ms: 20000, index: 0, keeps: false },
                { tag: "too long: OK keeps", ringing: false, ms: 60000, index: 1, keeps: true },
                { tag: "too long: DELETE drops", ringing: false, ms: 60000, index: 0, keeps: false },
                { tag: "tip: OK drops", ringing: false, ms: 600, index: 0, keeps: false }
            ];
        }

        function test_boxAnswers(data) {
            recordFor(data.ms);
            if (data.ringing)
                incomingCallHelper.callRinging = true;
            else if (data.ms < 60000)
                click("stopRecordButton");
            tryCompare(voiceMemoRecorder, "state", VoiceMemoRecorder.StoppedRecording);
            compare(boxes().length, 1);
            lastBox().callback(data.index);
            compare(voiceMemoRecorder.calls, ["stop", data.keeps ? "convert" : "reset"]);
            compare(bar.duration, data.keeps ? data.ms : 0);
            compare(voiceMemoRecorder.state, data.keeps ? VoiceMemoRecorder.Playback : VoiceMemoRecorder.Idle);
            compare(child("msgInputContainer").visible, !data.keeps);
            compare(child("voicePlayBar").visible, data.keeps);
        }

        function test_micClick() {
            bar.callInterrupt = true; // left over from an interrupted recording
            click("mic");
            compare(voiceMemoRecorder.calls, ["record"]);
            compare(bar.callInterrupt, false);
            compare(boxes().length, 0);
            verify(child("voiceRecordBar").visible);
        }

        function test_micDuringCall() {
            tovraDashboardData.inCall = true;
            click("mic");
            compare(voiceMemoRecorder.calls, []);
            compare(voiceMemoRecorder.state, VoiceMemoRecorder.Idle);
            var box = lastBox();
            compare(box.title, "VOICE MEMO DISABLED");
            compare(box.msg, "Voice memo recordings are disabled during active calls.");
            compare(box.buttons, ["OK"]);
            compare(box.primaryIndex, 0);
            compare(box.ttMaxWidth, TovraStyle.zoom(210));
            compare(box.mtMaxWidth, TovraStyle.zoom(240));
            box.callback(0);
            compare(voiceMemoRecorder.calls, ["reset"]);
        }

        function test_micNeedsSyncedEnabledBar_data() {
            return [
                { tag: "synced, enabled", convoState: "synced", barEnabled: true, enabled: true },
                { tag: "not synced", convoState: "notsynced", barEnabled: true, enabled: false },
                { tag: "bar disabled", convoState: "synced", barEnabled: false, enabled: false }
            ];
        }

        function test_micNeedsSyncedEnabledBar(data) {
            convoActivator.convoState = data.convoState;
            bar.enabled = data.barEnabled;
            compare(child("mic").enabled, data.enabled);
            click("mic");
            compare(voiceMemoRecorder.calls, data.enabled ? ["record"] : []);
        }

        function test_ringing_data() {
            return [
                { tag: "recording, enabled", state: VoiceMemoRecorder.Recording, barEnabled: true, stops: true },
                { tag: "recording, bar disabled", state: VoiceMemoRecorder.Recording, barEnabled: false,
                  stops: false },
                { tag: "initializing", state: VoiceMemoRecorder.Initialize, barEnabled: true, stops: false },
                { tag: "idle", state: VoiceMemoRecorder.Idle, barEnabled: true, stops: false },
                { tag: "playing", state: VoiceMemoRecorder.Playing, barEnabled: true, stops: false }
            ];
        }

        function test_ringing(data) {
            voiceMemoRecorder.state = data.state;
            bar.enabled = data.barEnabled;
            incomingCallHelper.callRinging = true;
            compare(voiceMemoRecorder.calls, data.stops ? ["stop"] : []);
            compare(bar.callInterrupt, data.stops);
            // The end of the ringing changes nothing.
            voiceMemoRecorder.calls = [];
            incomingCallHelper.callRinging = false;
            compare(voiceMemoRecorder.calls, []);
        }

        function test_callStarting_data() {
            return [
                { tag: "bar enabled", barEnabled: true },
                { tag: "bar disabled", barEnabled: false }
            ];
        }

        // Unlike a ringing call, a call that starts ends the recording whether the bar is enabled.
        function test_callStarting(data) {
            recordFor(15000);
            bar.enabled = data.barEnabled;
            tovraDashboardData.inCall = true;
            compare(voiceMemoRecorder.calls, ["stop"]);
            compare(bar.callInterrupt, true);
            compare(lastBox().title, "Voice Memo Recording Interrupted ");
            // The flag outlives the recording until the next microphone click.
            lastBox().callback(0);
            compare(bar.callInterrupt, true);
        }

        function test_callStartingWhileNotRecording() {
            voiceMemoRecorder.state = VoiceMemoRecorder.Playback;
            tovraDashboardData.inCall = true;
            compare(voiceMemoRecorder.calls, []);
            compare(bar.callInterrupt, false);
        }

        function test_playPauseResume() {
            recordFor(5300);
            click("stopRecordButton");
            compare(voiceMemoRecorder.state, VoiceMemoRecorder.Playback);
            var clock = child("playTimerDisplay");
            var progress = child("playProgress");
            compare(clock.text, "0:05");
            compare(progress.value, 0);

            voiceMemoRecorder.playbackElapsed = 0;
            click("playButton");
            compare(voiceMemoRecorder.state, VoiceMemoRecorder.Playing);
            // Playback starts from the memo's length on the clock, then counts up.
            tryCompare(clock, "text", "0:00");
            voiceMemoRecorder.playbackElapsed = 2120;
            tryCompare(clock, "text", "0:02");
            tryCompare(progress, "value", 2120 / 5300);
            compare(bar.playingTime, 2120);

            click("playButton");
            compare(voiceMemoRecorder.state, VoiceMemoRecorder.Paused);
            verify(bar.waitToResume);
            compare(child("audioPlayTimer").running, false);

            click("playButton");
            compare(voiceMemoRecorder.state, VoiceMemoRecorder.Playing);
            // Resumed: the clock goes on where it was instead of jumping back to the length.
            compare(clock.text, "0:02");
            compare(bar.playingTime, 2120);
            verify(bar.waitToResume);
            voiceMemoRecorder.playbackElapsed = 4000;
            tryCompare(clock, "text", "0:04");
            compare(voiceMemoRecorder.calls, ["stop", "convert", "play", "pause", "resume"]);

            // The end of the audio: StopPlaying, then Playback with the clock back at the length.
            voiceMemoRecorder.state = VoiceMemoRecorder.StopPlaying;
            voiceMemoRecorder.state = VoiceMemoRecorder.Playback;
            compare(clock.text, "0:05");
            compare(progress.value, 0);
            compare(bar.waitToResume, false);
        }

        function test_progressFull_data() {
            return [
                { tag: "no recording time", recorded: 0, elapsed: 300 },
                { tag: "past the recording's end", recorded: 2000, elapsed: 2600 }
            ];
        }

        function test_progressFull(data) {
            if (data.recorded > 0) {
                recordFor(data.recorded);
                click("stopRecordButton");
            }
            compare(bar.recordingTime, data.recorded);
            voiceMemoRecorder.playbackElapsed = data.elapsed;
            voiceMemoRecorder.state = VoiceMemoRecorder.Playing;
            tryCompare(child("playProgress"), "value", 1);
            compare(child("playLine").width, child("playLine").parent.width);
        }

        function test_conversationSwitch_data() {
            return [
                { tag: "Recording is dropped unsaved", state: VoiceMemoRecorder.Recording, barEnabled: true,
                  calls: ["stopNoSave"] },
                { tag: "Initialize", state: VoiceMemoRecorder.Initialize, barEnabled: true, calls: ["reset"] },
                { tag: "Playback", state: VoiceMemoRecorder.Playback, barEnabled: true, calls: ["reset"] },
                { tag: "Playing", state: VoiceMemoRecorder.Playing, barEnabled: true, calls: ["reset"] },
                { tag: "Paused", state: VoiceMemoRecorder.Paused, barEnabled: true, calls: ["reset"] },
                { tag: "StopPlaying", state: VoiceMemoRecorder.StopPlaying, barEnabled: true, calls: ["reset"] },
                { tag: "ErrorState", state: VoiceMemoRecorder.ErrorState, barEnabled: true, calls: ["reset"] },
                { tag: "Idle", state: VoiceMemoRecorder.Idle, barEnabled: true, calls: [] },
                { tag: "bar disabled, Recording", state: VoiceMemoRecorder.Recording, barEnabled: false,
                  calls: [] },
                { tag: "bar disabled, Playback", state: VoiceMemoRecorder.Playback, barEnabled: false,
                  calls: [] }
            ];
        }

        function test_conversationSwitch(data) {
            bar.msgInput.text = "typed in one";
            var picker = child("emoj");
            picker.visible = true;
            voiceMemoRecorder.state = data.state;
            bar.enabled = data.barEnabled;
            convoActivator.drafts["convo-2"] = "draft of two";
            convoActivator.openConvo("convo-2");
            compare(voiceMemoRecorder.calls, data.calls);
            compare(boxes().length, 0);
            if (!data.barEnabled) {
                compare(voiceMemoRecorder.state, data.state);
                compare(bar.msgInput.text, "typed in one");
                verify(picker.visible);
                return;
            }
            compare(voiceMemoRecorder.state, VoiceMemoRecorder.Idle);
            verify(child("msgInputContainer").visible);
            compare(bar.msgInput.text, "draft of two");
            compare(bar.msgInput.cursorPosition, "draft of two".length);
            verify(!picker.visible);
            // Coming back restores what was typed there.
            convoActivator.openConvo("convo-1");
            compare(bar.msgInput.text, "typed in one");
        }

        function test_send_data() {
            return [
                { tag: "disconnected", connected: false, result: true, state: VoiceMemoRecorder.Playback },
                { tag: "connected, ready", connected: true, result: true, state: VoiceMemoRecorder.Playback },
                { tag: "connected, paused", connected: true, result: true, state: VoiceMemoRecorder.Paused },
                { tag: "refused", connected: true, result: false, state: VoiceMemoRecorder.Playback }
            ];
        }

        function test_send(data) {
            tovraDashboardData.isServerConnected = data.connected;
            voiceMemoRecorder.sendResult = data.result;
            convoActivator.openConvo("convo-7");
            voiceMemoRecorder.state = data.state;
            click("sendButton");
            if (!data.connected) {
                compare(voiceMemoRecorder.calls, []);
                compare(tovraWindow.connectionErrors, 1);
                compare(boxes().length, 0);
                compare(voiceMemoRecorder.state, data.state);
                return;
            }
            compare(voiceMemoRecorder.calls, ["sendVoiceMemo:convo-7"]);
            if (data.result) {
                compare(boxes().length, 0);
                compare(voiceMemoRecorder.state, VoiceMemoRecorder.Idle);
                verify(child("msgInputContainer").visible);
                return;
            }
            // Refused: the user is told, and the memo stays for another try.
            compare(boxes().length, 1);
            var box = lastBox();
            compare(box.title, "Voice Memo");
            compare(box.msg, "The voice memo could not be sent.");
            compare(box.buttons, ["OK"]);
            compare(box.primaryIndex, 0);
            compare(voiceMemoRecorder.state, data.state);
            verify(child("voicePlayBar").visible);
        }

        function test_sendDisabledInStopPlaying() {
            voiceMemoRecorder.state = VoiceMemoRecorder.StopPlaying;
            var send = child("sendButton");
            verify(send.visible);
            verify(!send.enabled);
            click("sendButton");
            click("playButton");
            compare(voiceMemoRecorder.calls, []);
            compare(boxes().length, 0);
            // Delete still works.
            click("deleteRecordingButton");
            compare(voiceMemoRecorder.calls, ["reset"]);
            verify(child("msgInputContainer").visible);
        }

        function test_textHidesMicAndSend() {
            var mic = child("mic");
            var scroll = child("scrollView");
            verify(mic.visible);
            compare(scroll.x + scroll.width, mic.x);
            bar.msgInput.text = "hello";
            verify(!mic.visible);
            // The text still ends where the microphone would be.
            compare(scroll.x + scroll.width, mic.x);
            voiceMemoRecorder.state = VoiceMemoRecorder.Playback;
            verify(child("voicePlayBar").visible);
            verify(!child("sendButton").visible);
            verify(!child("sendButton").enabled);
            bar.msgInput.text = "";
            verify(child("sendButton").visible);
            // reset() clears the text only.
            voiceMemoRecorder.calls = [];
            bar.msgInput.text = "more";
            bar.reset();
            compare(bar.msgInput.text, "");
            compare(voiceMemoRecorder.calls, []);
            compare(voiceMemoRecorder.state, VoiceMemoRecorder.Playback);
        }

        // A pill for one line, rounded corners from the second on.
        function test_cornerRadius() {
            var frame = child("msgInputContainer");
            bar.msgInput.text = "one";
            compare(frame.radius, TovraStyle.zoom(34));
            bar.msgInput.text = "one\ntwo";
            compare(frame.radius, TovraStyle.zoom(12));
        }

        function test_hover_data() {
            return [
                { tag: "mic", button: "mic", state: VoiceMemoRecorder.Idle,
                  on: branding.vmEntryMicBtnOnColor, off: branding.vmEntryMicBtnOffColor },
                { tag: "stop", button: "stopRecordButton", state: VoiceMemoRecorder.Recording,
                  on: branding.vmEntryStopRecordBtnOnColor, off: branding.vmEntryStopRecordBtnOffColor },
                { tag: "delete", button: "deleteRecordingButton", state: VoiceMemoRecorder.Playback,
                  on: branding.vmEntryDelRecBtnOnColor, off: branding.vmEntryDelRecBtnOffColor },
                { tag: "play", button: "playButton", state: VoiceMemoRecorder.Playback,
                  on: branding.vmEntryPlayBtnOnColor, off: branding.vmEntryPlayBtnOffColor },
                { tag: "send", button: "sendButton", state: VoiceMemoRecorder.Playback,
                  on: branding.vmEntrySendBtnOnColor, off: branding.vmEntrySendBtnOffColor }
            ];
        }

        // A button lights only when the pointer moves over it in the active window.
        function test_hover(data) {
            voiceMemoRecorder.state = data.state;
            var button = child(data.button);
            mouseMove(scene, 1, 1);
            button.windowActive = false;
            mouseMove(button, button.width / 2, button.height / 2);
            mouseMove(button, button.width / 2 + 1, button.height / 2 + 1);
            compare(button.hoverState, false);
            compare(button.color, data.off);

            button.windowActive = true;
            mouseMove(button, button.width / 2, button.height / 2);
            tryCompare(button, "hoverState", true);
            compare(button.color, data.on);

            // Losing the window's activation darkens it; so does leaving it.
            button.windowActive = false;
            compare(button.hoverState, false);
            button.windowActive = true;
            mouseMove(button, button.width / 2 + 1, button.height / 2);
            tryCompare(button, "hoverState", true);
            mouseMove(scene, 1, 1);
            tryCompare(button, "hoverState", false);
        }
    }
}
