import QtQuick 2.15
import QtTest 1.2
import TovraTest 1.0
import "qrc:/devices"

// The scanners' viewfinder on its own, fed by the synthetic camera: the live picture shows, and
// the decoder still searches the central half of the frame.
Item {
    id: scene
    width: 600
    height: 600

    Component {
        id: viewfinderComponent
        QrViewfinder { width: 400; height: 400; shown: true; scanning: true }
    }

    // The synthetic camera's full frame: red on the left half, blue on the right.
    Row {
        id: redBlue
        x: -1000
        Rectangle { width: 320; height: 480; color: "red" }
        Rectangle { width: 320; height: 480; color: "blue" }
    }

    SyntheticCamera { id: synthetic; running: false }

    TestCase {
        name: "QrViewfinder"
        when: windowShown

        function cleanup() {
            synthetic.running = false;
            synthetic.target = null;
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

        function test_livePicture() {
            var viewfinder = createTemporaryObject(viewfinderComponent, scene);
            verify(viewfinder);
            synthetic.image = grab(redBlue);
            synthetic.target = findChild(viewfinder, "videoOutput");
            synthetic.running = true;
            var shown = null;
            // Outside the aiming square, which tints the middle.
            tryVerify(function () {
                shown = grab(viewfinder);
                return isColour(shown, 20, 200, "red");
            }, TimeScale.scaledMs(10000), "the camera picture is drawn");
            verify(isColour(shown, 380, 200, "blue"));
            verify(isColour(shown, 20, 2, "red"));
            verify(isColour(shown, 380, 397, "blue"));
            // The central half each way, in frame pixels.
            compare(findChild(viewfinder, "zxingFilter").captureRect, Qt.rect(160, 120, 320, 240));
        }
    }
}
