import QtQuick 2.9

// The recorder as the drawer uses it, served in place of the real one: its state, its two signals
// (raised by the test as the record and approve buttons do) and the calls made on it, in order.
Rectangle {
    id: recorder

    property string securityVideoState: "initial"
    property bool redoStyle: false
    // The camera recorder's compression, which decides isRecording() while reviewing.
    property bool compressionDone: false
    property var calls: []

    signal sigRecordingStarted()
    signal videoAccepted(string url)

    function isRecording() {
        var s = securityVideoState;
        return s === "prerecord" || s === "recording" || s === "finishing"
                || (s === "reviewing" && !compressionDone);
    }
    function openCamera() { calls = calls.concat(["openCamera"]); }
    function contentReset() { calls = calls.concat(["contentReset"]); }
    function stopAll() { calls = calls.concat(["stopAll"]); }

    function pressRecord() {
        securityVideoState = "prerecord";
        sigRecordingStarted();
    }
    function pressApprove(url) {
        securityVideoState = "approved";
        videoAccepted(url);
    }
}
