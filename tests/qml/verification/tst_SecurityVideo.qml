import QtQuick 2.15
import QtMultimedia 5.15
import QtTest 1.2
import TovraTest 1.0
import "qrc:/style.js" as TovraStyle
import "qrc:/verification"

// The recorder's flow: its steps in order against a stand-in camera view (CameraViewStandIn.qml,
// served for the three camera-view URLs) and the recorder stand-in, whose one log holds the
// view's commands, the recorder's calls and the panel texts. The time unit is a few ms; only the
// order of the steps is checked, never their timing.
Item {
    id: scene
    width: 700
    height: 900

    readonly property string firstFile: "file:///tmp/verify/first.mp4"
    readonly property var nineWords: ["apple", "brick", "cloud", "dune", "ember", "frost", "grove", "harbor", "ivory"]

    QmlFileRedirect { id: redirect }

    Component {
        id: recorderComponent
        SecurityVideo {
            width: 600
            height: 800
            color: "transparent"
        }
    }

    SignalSpy { id: acceptedSpy; signalName: "videoAccepted" }
    SignalSpy { id: startedSpy; signalName: "sigRecordingStarted" }

    TestCase {
        name: "SecurityVideoFlow"
        when: windowShown

        property var recorder: null
        property string savedOs: ""

        function initTestCase() {
            savedOs = TovraStyle.os;
            var standIn = Qt.resolvedUrl("CameraViewStandIn.qml");
            redirect.redirect("qrc:/qml/CameraContentWindows.qml", standIn);
            redirect.redirect("qrc:/qml/CameraContentLinux.qml", standIn);
            redirect.redirect("qrc:/qml/CameraContent.qml", standIn);
        }

        function init() {
            TovraStyle.os = "linux";
            tovraSettings.verificationVideoTimeUnit = 5;
            securityVideoHelper.randomWords = nineWords;
            securityVideoHelper.resets = 0;
            windowsCameraRecorder.clear();
            windowsCameraRecorder.videoFileName = firstFile;
        }

        function cleanup() {
            if (recorder)
                recorder.stopAll();
            recorder = null;
            TovraStyle.os = savedOs;
        }

        // A recorder made under the current platform name, logging its panel texts with their
        // point sizes into the recorder stand-in's log.
        function makeRecorder() {
            recorder = createTemporaryObject(recorderComponent, scene);
            var message = child("messageText");
            message.textChanged.connect(function () {
                windowsCameraRecorder.note("text:" + message.text + "|" + message.font.pointSize);
            });
            acceptedSpy.target = recorder;
            startedSpy.target = recorder;
            acceptedSpy.clear();
            startedSpy.clear();
            return recorder;
        }

        function child(name) {
            return findChild(recorder, name);
        }

        function log() {
            return windowsCameraRecorder.calls;
        }

        // A view the loader lets go is deleted later, at no fixed point in the log.
        function withoutDestroyed() {
            return log().filter(function (e) { return e !== "view.destroyed"; });
        }

        function clearLog() {
            windowsCameraRecorder.clearCalls();
        }

        function waitForState(state) {
            tryCompare(recorder, "securityVideoState", state, TimeScale.scaledMs(10000));
        }

        // As a user would: on the laid-out page (the review buttons' column places them late).
        function clickButton(name) {
            var button = child(name);
            tryVerify(function () { return !isPolishScheduled(button.parent); });
            mouseClick(button);
        }

        // Runs script steps by hand; the tests that hold a state set a time unit that never ends.
        function step(count) {
            var timer = child("videoRecordTimer");
            for (var i = 0; i < count; ++i)
                timer.triggered();
        }

        // The panel text of a word step: three words, each on its own line, one highlighted; the
        // words go in escaped.
        function group(words, highlighted) {
            var first = highlighted - highlighted % 3;
            var parts = [];
            for (var i = first; i < first + 3; ++i)
                parts.push((i === highlighted ? "<font color=\"white\">" : "<font color=\"#80FFFFFF\">")
                           + words[i] + "</font>");
            return parts.join(" <br/> ");
        }

        function test_recordingSteps_data() {
            return [
                { tag: "linux", os: "linux", big: 60, words: 30, rest: 15 },
                { tag: "windows", os: "windows", big: 60, words: 30, rest: 15 },
                { tag: "osx", os: "osx", big: 80, words: 40, rest: 20 },
            ];
        }

        function test_recordingSteps(data) {
            TovraStyle.os = data.os;
            // On "osx" the camera's own file is converted for the review.
            if (data.os === "osx")
                windowsCameraRecorder.transcodedFileName = TestMedia.oneSecondClip.toString();
            makeRecorder();
            recorder.openCamera();
            clearLog();

            clickButton("recordVideoButton");
            // At once: the countdown starts with an empty panel and the view gets its file.
            compare(recorder.securityVideoState, "prerecord");
            compare(startedSpy.count, 1);
            compare(child("messageText").text, "");
            verify(child("videoRecordTimer").running);
            compare(recorder.counter, -3);
            compare(log(), ["text:|" + data.rest, "view.outputLocation:" + firstFile]);

            waitForState("reviewing");
            var expected = ["text:|" + data.rest, "view.outputLocation:" + firstFile,
                            "text:3|" + data.big, "text:2|" + data.big];
            if (data.os === "osx")
                expected.push("view.record@prerecord");
            expected.push("text:1|" + data.big, "text:|" + data.big);
            if (data.os !== "osx")
                expected.push("view.record@recording");
            for (var w = 0; w < 9; ++w)
                expected.push("text:" + group(nineWords, w) + "|" + data.words);
            expected.push("text:|" + data.words, "view.stop@reviewing");
            if (data.os === "osx")
                expected.push("macTranscode");
            compare(log(), expected);

            // Stopped inside the step that set "reviewing"; that step's increment came after.
            verify(!child("videoRecordTimer").running);
            compare(recorder.counter, -2);
            // The instructions do not come back.
            recorder.securityVideoState = "initial";
            compare(child("messageText").text, "");
        }

        function test_statesInOrder() {
            makeRecorder();
            recorder.openCamera();
            var states = [];
            recorder.securityVideoStateChanged.connect(function () { states.push(recorder.securityVideoState); });
            clickButton("recordVideoButton");
            waitForState("reviewing");
            compare(states, ["prerecord", "recording", "finishing", "reviewing"]);
            compare(child("recordingText").visible, false);
        }

        // Words go into rich text: markup in a word shows as text, and a word the list lacks as
        // nothing.
        function test_wordsEscapedAndMissing() {
            securityVideoHelper.randomWords = ["<b>bold</b>", "a&b", "\"q\""];
            makeRecorder();
            recorder.openCamera();
            clickButton("recordVideoButton");
            waitForState("reviewing");
            var texts = log().filter(function (e) { return e.indexOf("text:<font") === 0; });
            compare(texts.length, 9);
            compare(texts[0], "text:" + group(["&lt;b&gt;bold&lt;/b&gt;", "a&amp;b", "&quot;q&quot;"], 0) + "|30");
            compare(texts[3], "text:" + group(["", "", "", "", "", ""], 3) + "|30");
            for (var i = 0; i < texts.length; ++i)
                verify(texts[i].indexOf("undefined") < 0 && texts[i].indexOf("<b>") < 0, texts[i]);
        }

        // Without a camera view the script still runs to "reviewing".
        function test_recordsWithoutView() {
            makeRecorder();
            clickButton("recordVideoButton");
            waitForState("reviewing");
            compare(log().filter(function (e) { return e.indexOf("view.") === 0; }), []);
        }

        function test_isRecording_data() {
            return [
                { tag: "initial", state: "initial", done: false, recording: false },
                { tag: "prerecord", state: "prerecord", done: true, recording: true },
                { tag: "recording", state: "recording", done: true, recording: true },
                { tag: "finishing", state: "finishing", done: true, recording: true },
                { tag: "reviewing, compressing", state: "reviewing", done: false, recording: true },
                { tag: "reviewing, done", state: "reviewing", done: true, recording: false },
                { tag: "approved, compressing", state: "approved", done: false, recording: false },
                { tag: "approved", state: "approved", done: true, recording: false },
            ];
        }

        function test_isRecording(data) {
            tovraSettings.verificationVideoTimeUnit = 3600000;   // the state stays where it is put
            makeRecorder();
            windowsCameraRecorder.compressionDone = data.done;
            recorder.securityVideoState = data.state;
            compare(recorder.isRecording(), data.recording);
        }

        function test_cameraViewByPlatform_data() {
            return [
                { tag: "windows", os: "windows", url: "qrc:/qml/CameraContentWindows.qml" },
                { tag: "linux", os: "linux", url: "qrc:/qml/CameraContentLinux.qml" },
                { tag: "osx", os: "osx", url: "qrc:/qml/CameraContent.qml" },
                { tag: "other", os: "freebsd", url: "qrc:/qml/CameraContent.qml" },
            ];
        }

        function test_cameraViewByPlatform(data) {
            TovraStyle.os = data.os;
            makeRecorder();
            compare(child("contentLoader").item, null);
            recorder.openCamera();
            compare(child("contentLoader").source.toString(), data.url);
            var first = child("contentLoader").item;
            verify(first);
            compare(first.parent, child("videoRecorderPanel"));
            compare(first.width, 300);
            compare(first.height, 300);

            // Opening again stops the view and builds a new one for the same URL.
            clearLog();
            recorder.openCamera();
            verify(child("contentLoader").item !== first);
            compare(child("contentLoader").source.toString(), data.url);
            compare(withoutDestroyed(), ["view.stop@initial", "view.created"]);
            tryVerify(function () { return log().indexOf("view.destroyed") >= 0; });

            recorder.contentReset();
            compare(child("contentLoader").item, null);
            clearLog();
            recorder.contentReset();   // nothing loaded: nothing to stop
            compare(log(), []);
        }

        function test_turnOnCamera() {
            makeRecorder();
            userSelfProvisioningHelper.turnOnCamera();   // nothing loaded: no call, no error
            recorder.openCamera();
            clearLog();
            userSelfProvisioningHelper.turnOnCamera();
            compare(log(), ["view.startCamera@initial"]);
        }

        // Gaining focus always starts over with a fresh camera view.
        function test_focusGained_data() {
            return [
                { tag: "initial", state: "initial" },
                { tag: "reviewing", state: "reviewing" },
                { tag: "approved", state: "approved" },
            ];
        }

        function test_focusGained(data) {
            tovraSettings.verificationVideoTimeUnit = 3600000;
            makeRecorder();
            recorder.openCamera();
            var before = child("contentLoader").item;
            recorder.securityVideoState = data.state;
            clearLog();
            recorder.focus = true;
            compare(recorder.securityVideoState, "initial");
            verify(child("contentLoader").item && child("contentLoader").item !== before);
            compare(withoutDestroyed(), ["view.stop@initial", "view.created"]);
        }

        // Losing focus while recording stops the recording but keeps the state; the next focus
        // starts over.
        function test_focusLostWhileRecording_data() {
            return [{ tag: "recording", state: "recording", steps: 4 },
                    { tag: "finishing", state: "finishing", steps: 14 }];
        }

        function test_focusLostWhileRecording(data) {
            tovraSettings.verificationVideoTimeUnit = 3600000;
            makeRecorder();
            recorder.focus = true;
            clickButton("recordVideoButton");
            step(data.steps);
            compare(recorder.securityVideoState, data.state);
            clearLog();
            recorder.focus = false;
            compare(recorder.securityVideoState, data.state);
            verify(!child("videoRecordTimer").running);
            compare(withoutDestroyed(), ["view.stop@" + data.state]);

            clearLog();
            recorder.focus = true;
            compare(recorder.securityVideoState, "initial");
            compare(withoutDestroyed(), ["view.stop@initial", "view.created"]);
        }

        // A countdown under way goes on without the focus.
        function test_focusLostInCountdown() {
            makeRecorder();
            recorder.focus = true;
            clickButton("recordVideoButton");
            recorder.focus = false;
            compare(recorder.securityVideoState, "prerecord");
            waitForState("reviewing");
            verify(log().indexOf("view.record@recording") >= 0);
        }

        // On "osx" the camera view is let go 5 s after the focus leaves "initial" (the test fires
        // the timer), without being stopped; other platforms keep it.
        function test_focusLostInInitial_data() {
            return [{ tag: "osx", os: "osx", unloads: true }, { tag: "linux", os: "linux", unloads: false }];
        }

        function test_focusLostInInitial(data) {
            TovraStyle.os = data.os;
            makeRecorder();
            recorder.focus = true;
            var delayTimer = child("delayTimer");
            clearLog();
            recorder.focus = false;
            compare(delayTimer.running, data.unloads);
            if (!data.unloads) {
                verify(child("contentLoader").item !== null);
                return;
            }
            compare(delayTimer.interval, 5000);
            compare(delayTimer.repeat, false);
            // Focus back within the 5 s does not cancel the unload.
            recorder.focus = true;
            delayTimer.stop();
            clearLog();
            delayTimer.triggered();
            compare(child("contentLoader").item, null);
            compare(child("contentLoader").source.toString(), "");
            compare(withoutDestroyed(), []);
            tryVerify(function () { return log().indexOf("view.destroyed") >= 0; });
        }

        // Reaching "reviewing" before the video is assembled: nothing can be approved or retaken.
        function reachReview() {
            windowsCameraRecorder.compressionDone = false;
            recorder.openCamera();
            clickButton("recordVideoButton");
            waitForState("reviewing");
            verify(!child("approveVideoButton").enabled);
            verify(!child("redoVideoButton").enabled);
            clickButton("approveVideoButton");
            clickButton("redoVideoButton");
            compare(recorder.securityVideoState, "reviewing");
            compare(acceptedSpy.count, 0);
            compare(securityVideoHelper.resets, 0);
            verify(!child("videoPreview").visible);
            verify(recorder.isRecording());
        }

        function test_approveAfterAssembly() {
            makeRecorder();
            reachReview();
            windowsCameraRecorder.videoFileName = TestMedia.oneSecondClip.toString();
            windowsCameraRecorder.compressionDone = true;
            verify(child("videoPreview").visible);
            compare(child("videoPreview").source.toString(), TestMedia.oneSecondClip.toString());
            verify(!recorder.isRecording());

            clickButton("approveVideoButton");
            compare(recorder.securityVideoState, "approved");
            compare(acceptedSpy.count, 1);
            compare(acceptedSpy.signalArguments[0][0], TestMedia.oneSecondClip.toString());
            verify(!child("videoPreview").visible);
            compare(child("videoPreview").source.toString(), "qrc:///images/black.mp4");
        }

        function test_retakeAfterAssembly() {
            makeRecorder();
            reachReview();
            windowsCameraRecorder.videoFileName = TestMedia.oneSecondClip.toString();
            windowsCameraRecorder.compressionDone = true;
            clearLog();
            clickButton("redoVideoButton");
            compare(securityVideoHelper.resets, 1);
            compare(recorder.securityVideoState, "initial");
            compare(log(), ["view.startCamera@initial"]);
            compare(acceptedSpy.count, 0);
        }

        // The review plays the assembled video with the words replayed in step; its stop returns
        // the recorder to "initial" and empties the panel.
        function test_reviewReplaysWords() {
            makeRecorder();
            reachReview();
            windowsCameraRecorder.videoFileName = "qrc:///images/black.mp4";
            windowsCameraRecorder.compressionDone = true;
            clearLog();
            mouseClick(child("videoPreview"));
            tryCompare(child("videoPreview"), "videoPreviewState", "playing", TimeScale.scaledMs(10000));
            verify(child("videoPreviewTimer").running);
            tryVerify(function () { return recorder.previewCounter > 12; }, TimeScale.scaledMs(10000));
            mouseClick(child("videoPreview"));   // stops it
            compare(recorder.securityVideoState, "initial");
            verify(!child("videoPreviewTimer").running);
            compare(child("messageText").text, "");

            var texts = log().filter(function (e) { return e.indexOf("text:") === 0; });
            var expected = [];
            for (var w = 0; w < 9; ++w)
                expected.push("text:" + group(nineWords, w) + "|30");
            expected.push("text:|30");
            compare(texts.slice(0, 10), expected);
        }

        // Watching the review to its end keeps the recording: the recorder stays in review with
        // Continue and Retake, and the video can be played again.
        function test_reviewPlayedToEnd() {
            makeRecorder();
            reachReview();
            windowsCameraRecorder.videoFileName = TestMedia.oneSecondClip.toString();
            windowsCameraRecorder.compressionDone = true;
            var preview = child("videoPreview");
            var states = [];
            recorder.securityVideoStateChanged.connect(function () { states.push(recorder.securityVideoState); });
            mouseClick(preview);
            tryCompare(preview, "videoPreviewState", "playing", TimeScale.scaledMs(10000));
            tryCompare(preview, "videoPreviewState", "stopped", TimeScale.scaledMs(10000));
            compare(states, []);
            compare(recorder.securityVideoState, "reviewing");
            verify(preview.visible);
            verify(preview.showPlayButton);
            verify(child("approveVideoButton").visible && child("approveVideoButton").enabled);
            verify(child("redoVideoButton").visible && child("redoVideoButton").enabled);
            verify(!child("videoPreviewTimer").running);
            compare(child("messageText").text, "");

            mouseClick(preview);
            tryCompare(preview, "videoPreviewState", "playing", TimeScale.scaledMs(10000));
            clickButton("approveVideoButton");
            compare(acceptedSpy.count, 1);
            compare(acceptedSpy.signalArguments[0][0], TestMedia.oneSecondClip.toString());
        }

        // A recording that leaves no video (the microphone does not open or writes nothing, the
        // camera gives no picture, the assembly fails), whenever the recorder says so: the script
        // stops, the panel says why, and the user can record again with the camera on or leave.
        function test_failedRecordingStartsOver_data() {
            return [
                { tag: "countdown", steps: 2, state: "prerecord" },
                { tag: "microphone at the start", steps: 4, state: "recording" },
                { tag: "words", steps: 8, state: "recording" },
                { tag: "finishing", steps: 14, state: "finishing" },
                { tag: "review, nothing assembled", steps: -1, state: "reviewing" },
            ];
        }

        function test_failedRecordingStartsOver(data) {
            var message = "There was a problem while recording your video.";
            makeRecorder();
            if (data.steps < 0) {
                reachReview();
            } else {
                tovraSettings.verificationVideoTimeUnit = 3600000;
                recorder.openCamera();
                clickButton("recordVideoButton");
                step(data.steps);
            }
            compare(recorder.securityVideoState, data.state);
            clearLog();
            windowsCameraRecorder.recordingFailed(message);

            compare(recorder.securityVideoState, "initial");
            verify(!child("videoRecordTimer").running);
            verify(!recorder.isRecording());
            compare(child("messageText").text, message);
            compare(child("messageText").font.pointSize, TovraStyle.fontSize(20));
            // A camera still recording is stopped first, so it writes no file nobody uses.
            var views = log().filter(function (e) { return e.indexOf("view.") === 0; });
            compare(views, data.steps < 0 ? ["view.startCamera@initial"]
                                          : ["view.stop@initial", "view.startCamera@initial"]);
            verify(child("recordVideoButton").visible && child("recordVideoButton").enabled);
            verify(!child("approveVideoButton").visible);
            verify(!child("videoPreview").visible);
            compare(acceptedSpy.count, 0);

            // Record again: the message gives way to the countdown.
            clickButton("recordVideoButton");
            compare(recorder.securityVideoState, "prerecord");
            compare(child("messageText").text, "");
        }

        // The reason stays while the user is on the screen, not into the next visit.
        function test_failureTextGoesWithANewCamera() {
            makeRecorder();
            reachReview();
            windowsCameraRecorder.recordingFailed("no sound");
            compare(child("messageText").text, "no sound");
            recorder.focus = true;
            compare(recorder.securityVideoState, "initial");
            compare(child("messageText").text, "");
        }

        // Not a recording of this screen's: nothing changes.
        function test_failureOutsideARecordingIgnored_data() {
            return [{ tag: "initial", state: "initial" }, { tag: "approved", state: "approved" }];
        }

        function test_failureOutsideARecordingIgnored(data) {
            tovraSettings.verificationVideoTimeUnit = 3600000;
            makeRecorder();
            recorder.openCamera();
            recorder.securityVideoState = data.state;
            clearLog();
            windowsCameraRecorder.recordingFailed("late");
            compare(recorder.securityVideoState, data.state);
            compare(child("messageText").text.indexOf("late"), -1);
            compare(log(), []);
        }

        // Approving while the review plays or is paused: the hidden preview's new source stops the
        // player, and the recorder stays "approved" while the host compresses and sends the video.
        function test_approveWhilePlaying_data() {
            return [{ tag: "playing", pause: false }, { tag: "paused", pause: true }];
        }

        function test_approveWhilePlaying(data) {
            makeRecorder();
            reachReview();
            windowsCameraRecorder.videoFileName = "qrc:///images/black.mp4";
            windowsCameraRecorder.compressionDone = true;
            var preview = child("videoPreview");
            mouseClick(preview);
            tryCompare(preview, "videoPreviewState", "playing", TimeScale.scaledMs(10000));
            if (data.pause) {
                preview.pause();
                tryCompare(preview, "videoPreviewState", "paused", TimeScale.scaledMs(10000));
            }
            clickButton("approveVideoButton");
            compare(acceptedSpy.count, 1);
            compare(acceptedSpy.signalArguments[0][0], "qrc:///images/black.mp4");
            // Hiding the review stops the player; that stop is the approval's, not the user's:
            // the spinner stays until the host has the answer, and Record is not offered.
            tryCompare(preview, "videoPreviewState", "stopped", TimeScale.scaledMs(10000));
            compare(recorder.securityVideoState, "approved");
            verify(child("busyIndicator").visible);
            verify(!child("recordVideoButton").visible);
            verify(!child("approveVideoButton").visible);
            // The host's answer ends it.
            recorder.securityVideoState = "initial";
            verify(!child("busyIndicator").visible);
            verify(child("recordVideoButton").visible);
        }

        // While a recorded video is still being compressed or sent, no new recording starts:
        // Record waits, and takes the press once the video is let go.
        function test_recordWaitsWhileTheVideoIsInUse() {
            tovraSettings.verificationVideoTimeUnit = 3600000;
            makeRecorder();
            recorder.openCamera();
            windowsCameraRecorder.videoInUse = true;
            var record = child("recordVideoButton");
            verify(record.visible);
            verify(!record.enabled);
            clickButton("recordVideoButton");
            compare(recorder.securityVideoState, "initial");
            compare(startedSpy.count, 0);
            windowsCameraRecorder.videoInUse = false;
            verify(record.enabled);
            clickButton("recordVideoButton");
            compare(recorder.securityVideoState, "prerecord");
            compare(startedSpy.count, 1);
        }

        // On "osx" the camera's own file is taken, converted, and the converted file reviewed.
        function test_osxTakesTheCameraFile() {
            TovraStyle.os = "osx";
            windowsCameraRecorder.transcodedFileName = TestMedia.oneSecondClip.toString();
            makeRecorder();
            recorder.openCamera();
            clickButton("recordVideoButton");
            waitForState("reviewing");
            compare(recorder.videoFilename, "file:///tmp/verify/recorded-by-camera.mp4");
            compare(windowsCameraRecorder.videoFileName, TestMedia.oneSecondClip.toString());
            verify(windowsCameraRecorder.compressionDone);
            compare(child("videoPreview").source.toString(), TestMedia.oneSecondClip.toString());
            verify(child("videoPreview").visible);
            clickButton("approveVideoButton");
            compare(acceptedSpy.signalArguments[0][0], "file:///tmp/verify/recorded-by-camera.mp4");
        }

        // On "osx" with no file from the camera, the conversion fails as the recorder's does: the
        // screen starts over at once with the reason and the camera on, and offers no review.
        function test_osxCameraMadeNoFile() {
            TovraStyle.os = "osx";
            makeRecorder();
            recorder.openCamera();
            clickButton("recordVideoButton");
            tryVerify(function () { return log().indexOf("macTranscode") >= 0; }, TimeScale.scaledMs(10000));

            var message = "There was a problem while making your video.  Please record it again.";
            compare(recorder.securityVideoState, "initial");
            verify(!recorder.isRecording());
            verify(!windowsCameraRecorder.compressionDone);
            compare(child("messageText").text, message);
            var after = log().slice(log().indexOf("macTranscode") + 1);
            compare(after.filter(function (e) { return e.indexOf("view.") === 0; }), ["view.startCamera@initial"]);
            verify(child("recordVideoButton").visible);
            verify(!child("approveVideoButton").visible);
            verify(!child("videoPreview").visible);
            compare(acceptedSpy.count, 0);
        }

        function test_stopAllKeepsState() {
            tovraSettings.verificationVideoTimeUnit = 3600000;
            makeRecorder();
            recorder.openCamera();
            clickButton("recordVideoButton");
            step(4);
            compare(recorder.securityVideoState, "recording");
            clearLog();
            recorder.stopAll();
            verify(!child("videoRecordTimer").running);
            compare(recorder.securityVideoState, "recording");
            compare(log().filter(function (e) { return e.indexOf("view.") === 0; }), ["view.stop@recording"]);
        }
    }
}
