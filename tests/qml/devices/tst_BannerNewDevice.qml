import QtQuick 2.15
import QtTest 1.2
import TovraTest 1.0
import "qrc:/devices"

Item {
    id: scene
    width: 1000
    height: 700

    // What lies beneath the banner in the messaging view.
    Rectangle {
        id: beneath
        anchors.fill: parent
        color: "#EEEEEE"
        focus: true
        property int keys: 0
        Keys.onPressed: ++keys
        MouseArea {
            id: beneathArea
            anchors.fill: parent
            property int wheels: 0
            onWheel: ++wheels
        }
    }

    Component {
        id: bannerComponent
        BannerNewDevice {}
    }

    SignalSpy { id: pressSpy; target: beneathArea; signalName: "pressed" }
    SignalSpy { id: clickSpy; target: beneathArea; signalName: "clicked" }

    TestCase {
        name: "BannerNewDevice"
        when: windowShown

        property var banner: null
        property var strip: null
        property var catcher: null
        property int mismatches: 0

        function init() {
            banner = createTemporaryObject(bannerComponent, scene);
            strip = findChild(banner, "topbanner2");
            catcher = findChild(banner, "mouseEventCatcher2");
            mismatches = 0;
            // At every step of every slide the root is visible exactly while y is not -150.
            strip.yChanged.connect(function () {
                if (banner.visible !== (strip.y !== -150))
                    ++mismatches;
            });
            pressSpy.clear();
            clickSpy.clear();
            beneathArea.wheels = 0;
            beneath.keys = 0;
            beneath.forceActiveFocus();
        }

        function shown() {
            banner.show();
            tryCompare(strip, "y", 0);
            tryCompare(strip, "opacity", 1);
        }

        function test_startsHidden() {
            compare(strip.state, "hidden");
            compare(strip.y, -150);
            compare(strip.opacity, 0);
            verify(!banner.visible);
            verify(!catcher.visible && !catcher.enabled);
            compare(strip.height, 150);
            compare(strip.width, scene.width);
            mouseClick(scene, 500, 75);
            compare(clickSpy.count, 1);
        }

        function test_showSlidesInAndBlocksAtOnce() {
            banner.show();
            // The catcher's flags are set at once; it shows with the root on the first frame.
            verify(catcher.enabled);
            tryVerify(function () { return strip.y > -150 && strip.y < 0; });
            verify(banner.visible);
            verify(catcher.visible);
            tryCompare(strip, "y", 0);
            tryCompare(strip, "opacity", 1);
            compare(mismatches, 0);
            compare(findChild(banner, "topLbl2").text.indexOf("you’re adding Tovra on a new device"), 16);
        }

        function test_showWhileShownAndHideWhileHiddenChangeNothing() {
            var moves = 0;
            strip.yChanged.connect(function () { ++moves; });
            banner.hide();
            compare(moves, 0);
            verify(!banner.visible);
            shown();
            moves = 0;
            banner.show();
            // One more frame drawn: an animation started by show() would have moved the strip.
            beneath.color = "#EFEFEF";
            waitForRendering(beneath);
            compare(moves, 0);
            compare(strip.y, 0);
        }

        // While shown nothing beneath takes a press, click or wheel; the keyboard still works.
        function test_inputBlocked_data() {
            return [
                { tag: "on the strip", x: 300, y: 30 },
                { tag: "below the strip", x: 500, y: 400 },
                { tag: "bottom corner", x: 995, y: 695 }
            ];
        }

        function test_inputBlocked(data) {
            shown();
            mouseClick(scene, data.x, data.y);
            mouseDoubleClickSequence(scene, data.x, data.y);
            mouseWheel(scene, data.x, data.y, 0, -120);
            compare(pressSpy.count, 0);
            compare(clickSpy.count, 0);
            compare(beneathArea.wheels, 0);
            keyClick(Qt.Key_A);
            compare(beneath.keys, 1);
            verify(banner.visible);
        }

        function test_okHidesAndReleasesInput() {
            shown();
            var ok = findChild(banner, "okBtn2");
            mouseClick(ok, ok.width / 2, ok.height / 2);
            compare(strip.state, "hidden");
            verify(!catcher.visible && !catcher.enabled);
            // Still sliding up: visible, and input already passes.
            verify(banner.visible);
            mouseClick(scene, 500, 400);
            compare(clickSpy.count, 1);
            tryCompare(strip, "y", -150);
            compare(strip.opacity, 0);
            verify(!banner.visible);
            compare(mismatches, 0);
            mouseWheel(scene, 500, 400, 0, -120);
            compare(beneathArea.wheels, 1);
        }

        function test_okDuringSlideInTurnsBack() {
            banner.show();
            tryVerify(function () { return strip.y > -120; });
            var ok = findChild(banner, "okBtn2");
            var reached = strip.y;
            mouseClick(ok, ok.width / 2, ok.height / 2);
            verify(!catcher.enabled);
            // From where it was, back up: never further down than it had come.
            var lowest = reached;
            strip.yChanged.connect(function () { lowest = Math.max(lowest, strip.y); });
            tryCompare(strip, "y", -150);
            verify(lowest < reached + 20, "went on down to " + lowest);
            verify(!banner.visible);
            compare(mismatches, 0);
        }

        function test_okHoverColour() {
            shown();
            var ok = findChild(banner, "okBtn2");
            mouseMove(ok, ok.width / 2, ok.height / 2);
            tryVerify(function () { return Qt.colorEqual(ok.border.color, "#50e3c2"); });
            mouseMove(scene, 10, 600);
            tryVerify(function () { return Qt.colorEqual(ok.border.color, "white"); });
        }

        function test_pictureLoads() {
            var picture = findChild(banner, "topbannerVelvet2");
            tryCompare(picture, "status", Image.Ready);
            compare([picture.sourceSize.width, picture.sourceSize.height], [120, 28]);
            compare(picture.x, 60);
        }
    }
}
