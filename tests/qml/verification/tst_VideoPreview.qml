import QtQuick 2.15
import QtMultimedia 5.15
import QtTest 1.2
import TovraTest 1.0
import "qrc:/style.js" as TovraStyle
import "qrc:/verification"

// The verification-video player on real clips: the one-second test clip and the 25 s blank clip
// from the resources (long enough to pause in).
Item {
    id: scene
    width: 400
    height: 400

    readonly property string longClip: "qrc:///images/black.mp4"

    Component {
        id: previewComponent
        VideoPreview {
            width: 300
            height: 300
        }
    }

    SignalSpy { id: stoppedSpy; signalName: "stopped" }
    SignalSpy { id: endSpy; signalName: "endOfMedia" }

    TestCase {
        name: "VideoPreview"
        when: windowShown

        property var preview: null

        function init() {
            preview = createTemporaryObject(previewComponent, scene);
            stoppedSpy.clear();
            endSpy.clear();
            stoppedSpy.target = preview;
            endSpy.target = preview;
        }

        function child(name) {
            return findChild(preview, name);
        }

        function waitForState(state) {
            tryCompare(preview, "videoPreviewState", state, TimeScale.scaledMs(10000));
        }

        function playing() {
            return child("player").playbackState === MediaPlayer.PlayingState;
        }

        function test_atRest() {
            preview.source = TestMedia.oneSecondClip;
            compare(preview.videoPreviewState, "");
            verify(!child("videoOutput").visible);
            compare(String(child("surface").color), TovraStyle.pureBlack.toLowerCase());
            compare(child("surface").opacity, 1.0);
            verify(child("playButton").visible);
            compare(child("playButton").status, Image.Ready);
            compare(child("playButton").sourceSize, Qt.size(51, 59));
            // A new source does not start playing.
            compare(child("player").playbackState, MediaPlayer.StoppedState);
            preview.showPlayButton = false;
            verify(!child("playButton").visible);
        }

        function test_playsToTheEnd() {
            preview.source = TestMedia.oneSecondClip;
            preview.play();
            waitForState("playing");
            verify(child("videoOutput").visible);
            compare(String(child("surface").color), TovraStyle.tovraOrangeLight.toLowerCase());
            compare(child("surface").opacity, 0.65);
            verify(!child("playButton").visible);
            // play() on a stopped player stops nothing first.
            compare(stoppedSpy.count, 0);

            waitForState("stopped");
            tryCompare(endSpy, "count", 1);
            compare(stoppedSpy.count, 1);
            verify(!child("videoOutput").visible);
            verify(child("playButton").visible);
        }

        // The recorder and the helper hand over their copies as bare local paths, which may hold
        // blanks, commas and "#".
        function test_playsABarePath() {
            var odd = TestMedia.bareCopyOfOneSecondClip();
            verify(odd.charAt(0) === "/");
            preview.source = odd;
            compare(String(preview.source), odd);
            preview.play();
            waitForState("playing");
            waitForState("stopped");
            tryCompare(endSpy, "count", 1);
        }

        // Clicks by player state, with the play button shown or not.
        function test_click_data() {
            return [
                { tag: "stopped, button", from: "stopped", button: true, after: "playing", stops: 0 },
                { tag: "stopped, no button", from: "stopped", button: false, after: "", stops: 0 },
                { tag: "playing, button", from: "playing", button: true, after: "stopped", stops: 1 },
                { tag: "playing, no button", from: "playing", button: false, after: "stopped", stops: 1 },
                { tag: "paused, button", from: "paused", button: true, after: "playing", stops: 0 },
                { tag: "paused, no button", from: "paused", button: false, after: "paused", stops: 0 },
            ];
        }

        function test_click(data) {
            preview.source = longClip;
            if (data.from !== "stopped") {
                preview.play();
                waitForState("playing");
            }
            if (data.from === "paused") {
                preview.pause();
                waitForState("paused");
            }
            preview.showPlayButton = data.button;
            stoppedSpy.clear();

            // The player takes a play, pause or stop at once; only the pipeline follows later.
            mouseClick(preview);
            compare(playing(), data.after === "playing");
            waitForState(data.after);
            compare(stoppedSpy.count, data.stops);
            preview.stop();
        }

        // A click on a paused video goes on from where it was; play() starts from the beginning,
        // stopping first.
        function test_resumeVersusPlay() {
            preview.source = longClip;
            preview.play();
            waitForState("playing");
            tryVerify(function () { return child("player").position >= 300; }, TimeScale.scaledMs(10000));
            preview.pause();
            waitForState("paused");
            var pausedAt = child("player").position;
            verify(pausedAt >= 300);

            mouseClick(preview);
            waitForState("playing");
            compare(stoppedSpy.count, 0);
            verify(child("player").position >= pausedAt);

            preview.pause();
            waitForState("paused");
            preview.play();
            waitForState("playing");
            compare(stoppedSpy.count, 1);
            verify(child("player").position < pausedAt);
            preview.stop();
        }

        // With the button off a click never starts playback, but play() does and a click still
        // stops it.
        function test_noButtonStillPlaysAndStops() {
            preview.source = longClip;
            preview.showPlayButton = false;
            preview.play();
            waitForState("playing");
            preview.play();   // stops first, then plays again
            tryCompare(stoppedSpy, "count", 1);
            waitForState("playing");
            mouseClick(preview);
            waitForState("stopped");
            compare(stoppedSpy.count, 2);
        }

        function test_stopOnStoppedSaysNothing() {
            preview.source = longClip;
            preview.stop();
            compare(stoppedSpy.count, 0);
            preview.play();
            waitForState("playing");
            preview.stop();
            waitForState("stopped");
            compare(stoppedSpy.count, 1);
            preview.stop();
            compare(stoppedSpy.count, 1);
        }

        function grab(item) {
            // The result object lives only during the callback: take its picture there.
            var image = null;
            item.grabToImage(function (result) { image = result.image; });
            tryVerify(function () { return image !== null; });
            return image;
        }

        // The played picture shows under the tint on this scene graph too, filling the square
        // panel (cropped at the sides) and not mirrored: red on the left, blue on the right.
        function test_pictureUnderTheTint() {
            preview.source = TestMedia.redBlueClip;
            preview.play();
            waitForState("playing");
            var tint = Qt.lighter(TovraStyle.tovraOrangeLight, 1.0);
            function near(value, picture, tinted) {
                return Math.abs(value - (0.35 * picture + 0.65 * tinted)) < 0.1;
            }
            function shows(image, x, y, r, b) {
                var p = QrReader.pixel(image, x, y);
                return p.a > 0.99 && near(p.r, r, tint.r) && near(p.b, b, tint.b);
            }
            var shown = null;
            tryVerify(function () {
                shown = grab(preview);
                return shows(shown, 60, 150, 1, 0);
            }, TimeScale.scaledMs(10000), "the video is drawn under the tint");
            verify(shows(shown, 240, 150, 0, 1));
            verify(shows(shown, 60, 1, 1, 0));
            verify(shows(shown, 240, 298, 0, 1));
            preview.stop();
        }

        // After the end a click plays the video again.
        function test_clickAfterEnd() {
            preview.source = TestMedia.oneSecondClip;
            mouseClick(preview);
            waitForState("playing");
            tryCompare(endSpy, "count", 1, TimeScale.scaledMs(10000));
            waitForState("stopped");
            mouseClick(preview);
            waitForState("playing");
            tryCompare(endSpy, "count", 2, TimeScale.scaledMs(10000));
            compare(stoppedSpy.count, 2);
        }
    }
}
