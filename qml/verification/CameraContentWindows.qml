import QtQuick 2.15
import QtMultimedia 5.15
import "../widgets"

// Live camera of the verification recorder on Windows. The native recorder, as the viewfinder's
// filter, sees every frame and makes the recording; stopping it leaves the camera running so the
// live picture stays.
VideoView {
    source: camera
    fillMode: VideoOutput.PreserveAspectCrop
    filters: [windowsCameraRecorder]

    Camera {
        id: camera
        objectName: "camera"
    }

    function startCamera() {
        camera.start();
    }

    function record() {
        camera.start();
        windowsCameraRecorder.record();
    }

    function stop() {
        windowsCameraRecorder.stop();
    }
}
