import QtQuick 2.15
import QtMultimedia 5.15
import QtTest 1.2
import TovraTest 1.0
import "qrc:/verification"

// The three camera views, each loaded alone by the URL the recorder's loader uses, against the
// recorder stand-in. This machine has no camera service, so the camera element neither starts nor
// takes a capture mode; the synthetic camera feeds the viewfinder instead.
Item {
    id: scene
    width: 400
    height: 400

    // A camera left as it comes: the settings the views leave alone keep these values.
    Camera {
        id: defaultCamera
        cameraState: Camera.UnloadedState
    }

    SyntheticCamera { id: synthetic; running: false }

    // The synthetic camera's full frame: red on the left half, blue on the right.
    Row {
        id: redBlue
        x: -1000
        Rectangle { width: 320; height: 480; color: "red" }
        Rectangle { width: 320; height: 480; color: "blue" }
    }

    TestCase {
        name: "CameraViews"
        when: windowShown

        readonly property string windowsView: "qrc:/qml/CameraContentWindows.qml"
        readonly property string linuxView: "qrc:/qml/CameraContentLinux.qml"
        readonly property string otherView: "qrc:/qml/CameraContent.qml"

        function init() {
            windowsCameraRecorder.clear();
        }

        function cleanup() {
            synthetic.running = false;
            synthetic.target = null;
        }

        function load(url) {
            var component = Qt.createComponent(url);
            compare(component.status, Component.Ready, component.errorString());
            var view = createTemporaryObject(component, scene, { width: 300, height: 300 });
            verify(view);
            return view;
        }

        function grab(item) {
            // The result object lives only during the callback: take its picture there.
            var image = null;
            item.grabToImage(function (result) { image = result.image; });
            tryVerify(function () { return image !== null; });
            return image;
        }

        function isColour(image, x, y, name) {
            var p = QrReader.pixel(image, x, y);
            var r = Math.round(p.r * 255), g = Math.round(p.g * 255), b = Math.round(p.b * 255);
            var a = Math.round(p.a * 255);
            if (name === "red")
                return a === 255 && r > 200 && g < 60 && b < 60;
            return a === 255 && b > 200 && r < 60 && g < 60;
        }

        function camera(view) {
            return view.source;
        }

        function test_settings_data() {
            return [
                { tag: "windows", url: windowsView, filtered: true,
                  resolution: defaultCamera.videoRecorder.resolution, frameRate: defaultCamera.videoRecorder.frameRate,
                  container: defaultCamera.videoRecorder.mediaContainer, audio: defaultCamera.videoRecorder.audioCodec },
                { tag: "linux", url: linuxView, filtered: true,
                  resolution: Qt.size(320, 240), frameRate: 15, container: "mp4",
                  audio: defaultCamera.videoRecorder.audioCodec },
                { tag: "other", url: otherView, filtered: false,
                  resolution: Qt.size(160, 160), frameRate: defaultCamera.videoRecorder.frameRate,
                  container: defaultCamera.videoRecorder.mediaContainer, audio: "amr-wb" },
            ];
        }

        function test_settings(data) {
            var view = load(data.url);
            compare(view.fillMode, VideoOutput.PreserveAspectCrop);
            compare(camera(view), findChild(view, "camera"));
            compare(view.filters.length, data.filtered ? 1 : 0);
            if (data.filtered)
                compare(view.filters[0], windowsCameraRecorder);
            var recorder = camera(view).videoRecorder;
            compare(recorder.resolution, data.resolution);
            compare(recorder.frameRate, data.frameRate);
            compare(recorder.mediaContainer, data.container);
            compare(recorder.audioCodec, data.audio);
        }

        // What each function asks of the native recorder, in order.
        function test_functions_data() {
            return [
                { tag: "windows startCamera", url: windowsView, call: "startCamera", calls: [] },
                { tag: "windows record", url: windowsView, call: "record", calls: ["record"] },
                { tag: "windows stop", url: windowsView, call: "stop", calls: ["stop"] },
                { tag: "linux startCamera", url: linuxView, call: "startCamera", calls: [] },
                { tag: "linux record", url: linuxView, call: "record", calls: ["record"] },
                { tag: "linux stop", url: linuxView, call: "stop", calls: ["stop"] },
                { tag: "other startCamera", url: otherView, call: "startCamera", calls: [] },
                { tag: "other record", url: otherView, call: "record", calls: ["deleteVideoFiles2"] },
                { tag: "other stop", url: otherView, call: "stop", calls: [] },
            ];
        }

        function test_functions(data) {
            var view = load(data.url);
            view[data.call]();
            compare(windowsCameraRecorder.calls, data.calls);
        }

        // Windows and Linux record through the filter: the viewfinder's frames pass the native
        // recorder, and still reach the screen.
        // The live picture shows on this scene graph too: filling the square view, cropped at the
        // sides, not mirrored.
        function test_pictureShows_data() {
            return [{ tag: "windows", url: windowsView }, { tag: "linux", url: linuxView },
                    { tag: "other", url: otherView }];
        }

        function test_pictureShows(data) {
            var view = load(data.url);
            synthetic.image = grab(redBlue);
            synthetic.target = view;
            synthetic.running = true;
            tryVerify(function () { return synthetic.framesSent >= 2; }, TimeScale.scaledMs(10000));
            var shown = null;
            tryVerify(function () {
                shown = grab(view);
                return isColour(shown, 40, 150, "red");
            }, TimeScale.scaledMs(10000), "the camera picture is drawn");
            verify(isColour(shown, 260, 150, "blue"));
            // Cropped, not fitted: the top and bottom rows are picture too.
            verify(isColour(shown, 40, 1, "red"));
            verify(isColour(shown, 260, 298, "blue"));
            // The sides of the frame are cut: the view is 300 wide, the frame 400 at its height.
            compare(view.contentRect, Qt.rect(-50, 0, 400, 300));
            compare(view.sourceRect, Qt.rect(0, 0, 640, 480));
        }

        function test_framesPassTheRecorder_data() {
            return [{ tag: "windows", url: windowsView, seen: true }, { tag: "linux", url: linuxView, seen: true },
                    { tag: "other", url: otherView, seen: false }];
        }

        function test_framesPassTheRecorder(data) {
            var view = load(data.url);
            var before = windowsCameraRecorder.framesSeen;
            synthetic.target = view;
            synthetic.image = "qrc:/images/icon_verify_key.png";
            synthetic.running = true;
            tryVerify(function () { return synthetic.framesSent >= 6; }, TimeScale.scaledMs(10000));
            if (data.seen) {
                tryVerify(function () { return windowsCameraRecorder.framesSeen > before; },
                          TimeScale.scaledMs(10000));
                verify(view.sourceRect.width > 0);
            } else {
                // Frames drawn by the viewfinder all the same; none of them went by the recorder.
                tryVerify(function () { return view.sourceRect.width > 0; }, TimeScale.scaledMs(10000));
                compare(windowsCameraRecorder.framesSeen, before);
            }
        }
    }
}
