import QtQuick 2.15
import QtTest 1.2
import TovraTest 1.0
import "qrc:/style.js" as TovraStyle
import "qrc:/verification"

// What the recorder page shows for each state, assembly flag and file name, and its two wordings.
// The time unit never ends here, so a state stays where the test puts it.
Item {
    id: scene
    width: 900
    height: 900

    Component {
        id: recorderComponent
        SecurityVideo {
            width: 600
            height: 800
            color: "transparent"
        }
    }

    TestCase {
        name: "SecurityVideoScreen"
        when: windowShown

        property var recorder: null

        function init() {
            tovraSettings.verificationVideoTimeUnit = 3600000;
            windowsCameraRecorder.clear();
            recorder = createTemporaryObject(recorderComponent, scene);
        }

        function cleanup() {
            recorder.stopAll();
        }

        function child(name) {
            return findChild(recorder, name);
        }

        function veil() {
            return child("veil");
        }

        function test_visibility_data() {
            var file = TestMedia.oneSecondClip.toString();
            return [
                { tag: "initial", state: "initial", done: true, file: file, veil: true, preview: false,
                  strip: true, stripHeight: 40, record: true, status: "", review: false, busy: false },
                { tag: "prerecord", state: "prerecord", done: true, file: file, veil: true, preview: false,
                  strip: true, stripHeight: 0, record: false, status: "", review: false, busy: false },
                { tag: "recording", state: "recording", done: true, file: file, veil: true, preview: false,
                  strip: true, stripHeight: 0, record: false, status: "Recording", review: false, busy: false },
                { tag: "finishing", state: "finishing", done: true, file: file, veil: true, preview: false,
                  strip: true, stripHeight: 0, record: false, status: "Finishing up", review: false, busy: false },
                { tag: "reviewing, assembling", state: "reviewing", done: false, file: file, veil: true,
                  preview: false, strip: false, stripHeight: 0, record: false, status: "", review: true,
                  busy: false },
                { tag: "reviewing, no file", state: "reviewing", done: true, file: "", veil: true,
                  preview: false, strip: false, stripHeight: 0, record: false, status: "", review: true,
                  busy: false },
                { tag: "reviewing, ready", state: "reviewing", done: true, file: file, veil: false,
                  preview: true, strip: false, stripHeight: 0, record: false, status: "", review: true,
                  busy: false },
                { tag: "approved", state: "approved", done: true, file: file, veil: true, preview: false,
                  strip: true, stripHeight: 0, record: false, status: "", review: false, busy: true },
            ];
        }

        function test_visibility(data) {
            windowsCameraRecorder.videoFileName = data.file;
            windowsCameraRecorder.compressionDone = data.done;
            recorder.securityVideoState = data.state;

            compare(veil().visible, data.veil);
            compare(child("videoPreview").visible, data.preview);
            compare(child("recordButtonRectangle").visible, data.strip);
            compare(child("recordButtonRectangle").height, data.stripHeight);
            compare(child("recordVideoButton").visible, data.record);
            compare(child("recordDot").visible, data.record);
            compare(child("recordingText").visible, data.status !== "");
            if (data.status !== "")
                compare(child("recordingText").text, data.status);
            compare(child("approveVideoButton").visible, data.review);
            compare(child("redoVideoButton").visible, data.review);
            compare(child("approveVideoButton").enabled, data.done);
            compare(child("redoVideoButton").enabled, data.done);
            compare(child("busyIndicator").visible, data.busy);
            compare(child("busyIndicator").playing, data.busy);
            compare(child("videoQualityTipsTitle").visible, data.state === "initial");
            // Always there.
            verify(child("securityVideoLabel1").visible);
            verify(child("tovraVantaLogo4").visible);
            verify(child("messageText").visible);
        }

        // The assembly finishing during the review shows the preview and frees both buttons in
        // one update.
        function test_assemblyFinishesDuringReview() {
            windowsCameraRecorder.videoFileName = TestMedia.oneSecondClip.toString();
            recorder.securityVideoState = "reviewing";
            verify(veil().visible);
            verify(!child("redoVideoButton").enabled);
            var veilChanges = 0;
            veil().visibleChanged.connect(function () { veilChanges += 1; });
            windowsCameraRecorder.compressionDone = true;
            compare(veilChanges, 1);
            verify(!veil().visible);
            verify(child("videoPreview").visible);
            verify(child("approveVideoButton").enabled);
            verify(child("redoVideoButton").enabled);
        }

        function test_wording_data() {
            return [
                { tag: "first video", redo: false, title: "Identity Verification Video", approve: "Continue" },
                { tag: "retake", redo: true, title: "Retake Verification Video", approve: "Done" },
            ];
        }

        function test_wording(data) {
            recorder.redoStyle = data.redo;
            compare(child("securityVideoLabel1").text, data.title);
            compare(child("approveVideoButton").btnLabelText, data.approve);
            compare(child("redoVideoButton").btnLabelText, "Retake");
            compare(child("recordVideoButton").btnLabelText, "Record video");
            compare(child("messageText").text, "Center yourself in the screen.<br/>Read the highlighted words."
                    + "<br/>Speak clearly.<br/>Press Record to begin.");
            // Kept empty: the place for a subtitle and tips carries no text.
            compare(child("securityVideoLabel2").text, "");
            verify(child("securityVideoLabel2").height > 0);
        }

        // The panel and the buttons keep their size and stay centred whatever the page's size; the
        // status text stands 30 below the panel.
        function test_layout_data() {
            return [{ tag: "narrow", width: 400 }, { tag: "wide", width: 880 }];
        }

        function test_layout(data) {
            recorder.width = data.width;
            var panel = child("videoRecorderPanel");
            compare(panel.width, 300);
            compare(panel.height, 300);
            compare(panel.x + panel.width / 2, data.width / 2);
            compare(child("recordVideoButton").width, 300);
            compare(child("recordButtonRectangle").width, 300);
            compare(child("recordButtonRectangle").y, panel.y + panel.height + 20);
            compare(child("tovraVantaLogo4").height, 75);
            compare(child("tovraVantaLogo4").status, Image.Ready);

            recorder.securityVideoState = "recording";
            var status = child("recordingText");
            var top = status.mapToItem(recorder, 0, 0).y;
            compare(top, panel.y + panel.height + 30);
            fuzzyCompare(status.mapToItem(recorder, status.width / 2, 0).x, data.width / 2, 1);

            recorder.securityVideoState = "reviewing";
            var approve = child("approveVideoButton");
            var redo = child("redoVideoButton");
            tryVerify(function () { return !isPolishScheduled(approve.parent); });
            compare(approve.width, 300);
            compare(approve.mapToItem(recorder, 0, 0).y, panel.y + panel.height + 20);
            compare(redo.mapToItem(recorder, 0, 0).y, panel.y + panel.height + 20 + approve.height + 10);
            fuzzyCompare(approve.mapToItem(recorder, approve.width / 2, 0).x, data.width / 2, 1);
        }
    }
}
