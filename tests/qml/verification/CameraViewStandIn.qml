import QtQuick 2.15

// The recorder's camera view without a camera, served in place of the three real ones. Its
// commands go to the recorder stand-in's log, each with the recorder's state at the time, so one
// log orders them against the recorder's own calls.
Item {
    id: view

    // The camera as the recorder reaches it through `source`.
    property QtObject source: QtObject {
        property QtObject videoRecorder: QtObject {
            property url outputLocation
            property url actualLocation: "file:///tmp/verify/recorded-by-camera.mp4"
            onOutputLocationChanged: windowsCameraRecorder.note("view.outputLocation:" + outputLocation)
        }
    }

    Component.onCompleted: windowsCameraRecorder.note("view.created")
    Component.onDestruction: windowsCameraRecorder.note("view.destroyed")

    function startCamera() {
        __note("startCamera");
    }

    function record() {
        __note("record");
    }

    function stop() {
        __note("stop");
    }

    // Placed in the panel, the view's grandparent is the recorder.
    function __note(call) {
        var recorder = parent && parent.parent ? parent.parent : null;
        var state = recorder && recorder.securityVideoState !== undefined ? recorder.securityVideoState : "?";
        windowsCameraRecorder.note("view." + call + "@" + state);
    }
}
