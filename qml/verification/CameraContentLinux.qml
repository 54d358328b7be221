import QtQuick 2.15
import QtMultimedia 5.15
import "../widgets"

// Live camera of the verification recorder on Linux. The native recorder, as the viewfinder's
// filter, sees every frame and makes the recording. The camera's own recorder is configured but
// never started here.
VideoView {
    source: camera
    fillMode: VideoOutput.PreserveAspectCrop
    filters: [windowsCameraRecorder]

    Camera {
        id: camera
        objectName: "camera"
        captureMode: Camera.CaptureVideo
        videoRecorder.resolution: "320x240"
        videoRecorder.frameRate: 15
        videoRecorder.mediaContainer: "mp4"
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
        camera.stop();
    }
}
