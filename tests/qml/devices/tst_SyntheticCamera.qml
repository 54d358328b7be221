import QtQuick 2.15
import QtMultimedia 5.5
import QtTest 1.2
import QZXing 2.3
import TovraTest 1.0
import "qrc:/devices"

Item {
    id: scene
    width: 800
    height: 600

    // A code as a screen shows it: on white, with a margin.
    Rectangle {
        id: codeFrame
        width: 165
        height: 165
        color: "white"
        QRCode {
            id: code
            x: 10
            y: 10
            width: 145
            height: 145
            level: "M"
        }
    }

    // One camera per output: with the camera service installed, a camera gives its picture to one
    // output only, and the other would be left without a surface to feed.
    Camera {
        id: camera
        cameraState: Camera.UnloadedState
    }

    Camera {
        id: secondCamera
        cameraState: Camera.UnloadedState
    }

    Row {
        y: 200
        VideoOutput {
            id: firstOutput
            width: 320
            height: 240
            source: camera
            fillMode: VideoOutput.PreserveAspectCrop
            filters: [firstFilter]
        }
        VideoOutput {
            id: secondOutput
            width: 320
            height: 240
            source: secondCamera
            filters: [secondFilter]
        }
    }

    QZXingFilter {
        id: firstFilter
        captureRect: Qt.rect(0, 0, 640, 480)
        decoder {
            enabledDecoders: QZXing.DecoderFormat_QR_CODE
            tryHarder: false
        }
    }

    QZXingFilter {
        id: secondFilter
        // Only the central half each way, as the scanner screens search.
        captureRect: Qt.rect(160, 120, 320, 240)
        decoder {
            enabledDecoders: QZXing.DecoderFormat_QR_CODE
            tryHarder: false
        }
    }

    SyntheticCamera { id: synthetic }

    SignalSpy { id: paintSpy; target: code; signalName: "paint" }

    // The filter's decoder is a constant object; set once, not bound.
    SignalSpy { id: firstTags; signalName: "tagFound"; Component.onCompleted: target = firstFilter.decoder }
    SignalSpy { id: secondTags; signalName: "tagFound"; Component.onCompleted: target = secondFilter.decoder }

    TestCase {
        name: "SyntheticCamera"
        when: windowShown

        function grab(item) {
            // The result object lives only during the callback: take its picture there.
            var image = null;
            item.grabToImage(function (result) { image = result.image; });
            tryVerify(function () { return image !== null; });
            return image;
        }

        function drawn(value) {
            paintSpy.clear();
            code.value = value;
            tryVerify(function () { return paintSpy.count > 0; });
            return grab(codeFrame);
        }

        function cleanup() {
            synthetic.target = null;
            synthetic.image = undefined;
            synthetic.running = true;
            firstTags.clear();
            secondTags.clear();
        }

        function test_frameOfADrawnCodeDecodes() {
            synthetic.image = drawn("7Q2M9XKD4HN3C0TBW8R6VJ5YPZGE1SFA");
            synthetic.target = firstOutput;
            tryVerify(function () { return firstTags.count > 0; }, TimeScale.scaledMs(10000));
            compare(firstTags.signalArguments[0][0], "7Q2M9XKD4HN3C0TBW8R6VJ5YPZGE1SFA");
            // The output's source is still the screen's camera; frames keep coming.
            compare(firstOutput.source, camera);
            var sent = synthetic.framesSent;
            tryVerify(function () { return synthetic.framesSent > sent + 1; });
        }

        function test_newTargetIsFedInstead() {
            synthetic.image = drawn("first target");
            synthetic.target = firstOutput;
            tryVerify(function () { return firstTags.count > 0; }, TimeScale.scaledMs(10000));
            synthetic.image = drawn("second target");
            synthetic.target = secondOutput;
            tryVerify(function () { return secondTags.count > 0; }, TimeScale.scaledMs(10000));
            compare(secondTags.signalArguments[0][0], "second target");
            // The first output's surface was stopped: none of its tags reads the new code.
            for (var i = 0; i < firstTags.count; ++i)
                compare(firstTags.signalArguments[i][0], "first target");
        }

        function test_newPictureIsSent() {
            synthetic.target = firstOutput;
            synthetic.image = drawn("before");
            tryVerify(function () { return firstTags.count > 0; }, TimeScale.scaledMs(10000));
            synthetic.image = drawn("after");
            tryVerify(function () {
                return firstTags.signalArguments[firstTags.count - 1][0] === "after";
            }, TimeScale.scaledMs(10000));
        }

        function test_stoppedOrWithoutPictureSendsNothing() {
            synthetic.target = firstOutput;
            synthetic.image = "/nonexistent/picture.png";
            compare(synthetic.framesSent, 0);
            synthetic.image = drawn("stopped");
            synthetic.running = false;
            compare(synthetic.framesSent, 0);
            synthetic.running = true;
            tryVerify(function () { return synthetic.framesSent > 0; });
            // A picture file by URL.
            synthetic.image = "qrc:/images/Syncing_icon.png";
            tryVerify(function () { return synthetic.framesSent > 1; });
        }
    }
}
