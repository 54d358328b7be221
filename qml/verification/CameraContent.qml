import QtQuick 2.15
import QtMultimedia 5.15
import "../widgets"

// Live camera of the verification recorder on the other platforms: the camera's own recorder makes
// the file, into the location the recorder screen sets; the native recorder only empties its
// working folder first.
VideoView {
    source: camera
    fillMode: VideoOutput.PreserveAspectCrop

    Camera {
        id: camera
        objectName: "camera"
        captureMode: Camera.CaptureVideo
        videoRecorder.resolution: "160x160"
        videoRecorder.audioCodec: "amr-wb"
    }

    function startCamera() {
        camera.start();
    }

    // Relies on the running camera; the recorder screen started it.
    function record() {
        windowsCameraRecorder.deleteVideoFiles2();
        camera.videoRecorder.record();
    }

    // Stopping the camera ends and finishes the recorded file.
    function stop() {
        camera.stop();
    }
}
