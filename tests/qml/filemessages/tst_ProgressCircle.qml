import QtQuick 2.9
import QtTest 1.2
import TovraTest 1.0
import "qrc:/filemessages"

// The progress circle as drawn: pixels read back from its canvas at points of the ring (or the
// pie) by angle, clockwise from the top (the offscreen backend grabs no window, so the canvas's
// own picture is read; its rotation puts canvas angle 0 at the top). Covers the defaults, an
// empty arc, full turns, an end before the beginning, the pie over its disc, the repaint rule and
// the timing animation.
Item {
    id: top
    width: 400
    height: 400

    Component {
        id: circleComponent
        ProgressCircle { }
    }

    SignalSpy { id: stopped; signalName: "animationStopped" }

    WarningWatch { id: warnings }

    TestCase {
        id: test
        name: "ProgressCircle"
        when: windowShown

        readonly property color red: "#CC3333"
        readonly property color blue: "#2255EE"
        readonly property color green: "#22AA44"

        function initTestCase() { warnings.start(); }
        function cleanupTestCase() { warnings.stop(); }

        function cleanup() {
            stopped.clear();
            var seen = warnings.take();
            verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
        }

        function make(props) {
            var c = createTemporaryObject(circleComponent, top, props || {});
            verify(c);
            stopped.target = c;
            // The canvas takes its context once the scene has set it up.
            tryCompare(c.canvas, "available", true);
            return c;
        }

        // The canvas pixel at `angle` degrees clockwise from the top, `fromCentre` px out, as
        // {r, g, b, a} in 0..1. The canvas is turned by -90 degrees: its angle 0 shows at the top.
        function pixelAt(c, angle, fromCentre) {
            var a = angle * Math.PI / 180;
            var x = Math.min(Math.floor(c.width / 2 + fromCentre * Math.cos(a)), c.width - 1);
            var y = Math.min(Math.floor(c.height / 2 + fromCentre * Math.sin(a)), c.height - 1);
            var d = c.canvas.getContext("2d").getImageData(x, y, 1, 1).data;
            return { r: d[0] / 255, g: d[1] / 255, b: d[2] / 255, a: d[3] / 255,
                     toString: function () { return "rgba(" + d[0] + "," + d[1] + "," + d[2] + ","
                                                    + d[3] + ")"; } };
        }

        function near(actual, expected) {
            return Math.abs(actual.r - expected.r) < 0.08 && Math.abs(actual.g - expected.g) < 0.08
                   && Math.abs(actual.b - expected.b) < 0.08 && actual.a > 0.9;
        }

        function clear(actual) { return actual.a < 0.1; }

        // Waits for the drawing to show `expected` (a colour or "clear") at each angle of `angles`.
        function expectRing(c, angles, expected, fromCentre) {
            var r = fromCentre === undefined ? c.width / 2 - c.lineWidth / 2 : fromCentre;
            var last = "";
            tryVerify(function () {
                for (var i = 0; i < angles.length; ++i) {
                    var p = pixelAt(c, angles[i], r);
                    var ok = expected === "clear" ? clear(p) : near(p, expected);
                    if (!ok) {
                        last = "at " + angles[i] + "°: " + p;
                        return false;
                    }
                }
                last = "";
                return true;
            }, TimeScale.scaledMs(3000), "drawn as expected");
            compare(last, "", "every point drawn as expected");
        }

        function test_defaults() {
            var c = make();
            compare(c.width, 200);
            compare(c.height, 200);
            compare(c.lineWidth, 20);
            compare(c.arcEnd, 270);
            compare(c.animationDuration, 200);
            verify(!c.arcEndAni.running);
            compare(c.canvas.rotation, -90, "canvas angle 0 at the top, growing clockwise");
            // From the top clockwise to 9 o'clock, no background.
            expectRing(c, [3, 45, 90, 180, 267], red);
            expectRing(c, [280, 315, 350], "clear");
            // The ring is 20 px thick and stays inside the item.
            expectRing(c, [90], red, 99);
            expectRing(c, [90], "clear", 78);
        }

        function test_arcs_data() {
            return [
                { tag: "a quarter", begin: 0, end: 90, on: [5, 45, 85], off: [100, 180, 270, 355] },
                { tag: "empty", begin: 120, end: 120, on: [], off: [0, 90, 120, 180, 270] },
                { tag: "a full turn", begin: 0, end: 360, on: [0, 90, 180, 270, 359], off: [] },
                { tag: "past a full turn", begin: 30, end: 500, on: [0, 29, 90, 180, 270], off: [] },
                { tag: "end before begin", begin: 270, end: 90, on: [275, 315, 0, 45, 85],
                  off: [100, 180, 260] },
            ];
        }

        function test_arcs(data) {
            var c = make({ arcBegin: data.begin, arcEnd: data.end, colorCircle: String(blue),
                           showBackground: true, colorBackground: String(green) });
            if (data.on.length)
                expectRing(c, data.on, blue);
            // Outside the arc the background circle shows.
            if (data.off.length)
                expectRing(c, data.off, green);
        }

        // The voice-memo bubble's ring: 40 px, 2 px thick, its centre line 19 px out, so the
        // stroke runs from 18 px to the item's edge.
        function test_bubbleRing() {
            var c = make({ size: 40, lineWidth: 2, arcBegin: 0, arcEnd: 180, showBackground: true,
                           colorCircle: String(blue), colorBackground: String(green) });
            expectRing(c, [10, 90, 170], blue, 18.5);
            expectRing(c, [190, 270, 350], green, 18.5);
            expectRing(c, [90, 270], "clear", 15);
        }

        function test_pie() {
            var c = make({ isPie: true, arcEnd: 90, showBackground: true, colorCircle: String(blue),
                           colorBackground: String(green) });
            // A sector from the centre out to the edge, over a whole disc.
            expectRing(c, [45], blue, 10);
            expectRing(c, [45], blue, 90);
            expectRing(c, [135, 225, 315], green, 50);
            expectRing(c, [45], "clear", 110);
        }

        function test_pieWithoutBackground() {
            var c = make({ isPie: true, arcBegin: 90, arcEnd: 180, colorCircle: String(blue) });
            expectRing(c, [135], blue, 60);
            expectRing(c, [45, 225, 315], "clear", 60);
        }

        // Only the angles ask for a repaint: a new colour waits for the next request.
        function test_repaintRule() {
            var c = make({ arcEnd: 90, colorCircle: String(blue) });
            expectRing(c, [45], blue);
            c.colorCircle = String(green);
            expectRing(c, [45], blue);
            c.arcEnd = 100;
            expectRing(c, [45, 95], green);
        }

        // The offset turns the finished drawing; the picture itself stays as it was.
        function test_arcOffsetTurnsTheDrawing() {
            var c = make({ arcEnd: 90, colorCircle: String(blue) });
            expectRing(c, [45], blue);
            c.arcOffset = 90;
            compare(c.canvas.rotation, 0);
            expectRing(c, [45], blue);
            expectRing(c, [135], "clear");
        }

        function test_animationTimesOnly() {
            var c = make({ arcEnd: 120, animationDuration: 150 });
            c.arcEndAni.running = true;
            verify(c.arcEndAni.running);
            compare(c.arcEnd, 120, "no from and no to: the arc stays");
            stopped.wait(TimeScale.scaledMs(3000));
            compare(stopped.count, 1);
            compare(c.arcEnd, 120);
            verify(!c.arcEndAni.running);
        }

        function test_animationStoppedEarly() {
            var c = make({ animationDuration: 60000 });
            c.arcEndAni.running = true;
            c.arcEndAni.running = false;
            compare(stopped.count, 1, "at once");
        }

        function test_animationSweeps() {
            var c = make({ arcEnd: 0, animationDuration: 200, colorCircle: String(blue) });
            c.arcEndAni.from = 0;
            c.arcEndAni.to = 360;
            c.arcEndAni.start();
            stopped.wait(TimeScale.scaledMs(3000));
            compare(c.arcEnd, 360);
            expectRing(c, [0, 90, 180, 270], blue);
        }
    }
}
