import QtQuick 2.9
import QtTest 1.2
import "qrc:/widgets/ToolTipCreator.js" as ToolTipCreator

Item {
    id: scene
    width: 600
    height: 400

    Item {
        id: host
        x: 100
        y: 100
        width: 200
        height: 80
        signal reset()
    }

    TestCase {
        name: "ToolTip"
        when: windowShown

        property var tip: null

        // Short fades and countdown so the cases run quickly; the defaults are checked separately.
        function make(extra) {
            var props = { x: 10, y: 10, fadeInDelay: 60, fadeOutDelay: 60, autoHideDelay: 150 };
            for (var k in extra)
                props[k] = extra[k];
            tip = ToolTipCreator.create("Unverified users are in this conversation", host, props);
            verify(tip !== null);
            return tip;
        }

        function timer(t) { return findChild(t, "hideTimer"); }

        function test_showDuringFadeInRestartsNothingButShownRestartsCountdown() {
            var t = make({ autoHideDelay: 400 });
            t.show();
            t.show();   // during the fade-in: no countdown yet
            verify(!timer(t).running);
            tryVerify(function () { return timer(t).running; });
            t.show();
            verify(timer(t).running);
            compare(t.state, "showing");
        }

        function isGone(item) {
            for (var i = 0; i < host.children.length; ++i)
                if (host.children[i] === item)
                    return false;
            return true;
        }

        function cleanup() {
            for (var i = host.children.length - 1; i >= 0; --i)
                host.children[i].destroy();
            tryCompare(host.children, "length", 0);
            mouseMove(scene, 590, 390);
        }

        function test_defaults() {
            var t = ToolTipCreator.create("tip", host);
            compare(t.parent, host);
            compare(t.opacity, 0);
            compare(t.fadeInDelay, 500);
            compare(t.fadeOutDelay, 500);
            compare(t.autoHide, true);
            compare(t.autoHideDelay, 5000);
            compare(t.destroyOnHide, true);
            compare(t.width, t.textItem.width + 30);
            compare(t.height, t.textItem.height + 30);
            compare(t.textItem.textFormat, Text.PlainText);
            // Default place: centred on the parent, bottom one eighth of its height above its bottom.
            fuzzyCompare(t.x + t.width / 2, host.width / 2, 1);
            fuzzyCompare(t.y + t.height, host.height - host.height / 8, 1);
            compare(host.children[host.children.length - 1], t);
        }

        function test_propertiesWithAnchorsAndWithout() {
            var t = ToolTipCreator.create("a", host, { anchors: { left: host.left, leftMargin: 7 } });
            compare(t.x, 7);
            var u = ToolTipCreator.create("b", host, { x: 12, y: 34 });
            compare(u.x, 12);
            compare(u.y, 34);
            var map = {};
            var w = ToolTipCreator.create("c", host, map);
            compare(map.text, "c");   // the caller's map is filled in
            compare(w.x, 0);
            compare(w.y, 0);
        }

        function test_sizeFollowsText() {
            var t = make({});
            var w = t.width;
            t.text = "a much longer text than before, on one line";
            verify(t.width > w);
            var h = t.height;
            t.text = "line one\nline two\nline three";
            verify(t.height > h);
            compare(t.height, t.textItem.height + 30);
            t.text = "";
            compare(t.width, t.textItem.width + 30);
        }

        function test_showStaysThenHidesAndDestroys() {
            var t = make({});
            t.show();
            tryCompare(t, "opacity", 1);
            tryCompare(t, "state", "hidden");
            tryVerify(function () { return isGone(t); });
        }

        function test_hideDuringFadeIn() {
            var t = make({ fadeInDelay: 2000 });
            t.show();
            tryVerify(function () { return t.opacity > 0; });
            t.hide();
            var from = t.opacity;
            verify(from < 1);
            tryVerify(function () { return isGone(t); });
        }

        function test_showDuringFadeOutKeepsIt() {
            var t = make({ fadeOutDelay: 2000, autoHide: false });
            t.show();
            tryCompare(t, "opacity", 1);
            t.hide();
            tryVerify(function () { return t.opacity < 1; });
            t.show();
            tryCompare(t, "opacity", 1);
            verify(!isGone(t));
            compare(t.state, "showing");
        }

        function test_hideNeverShownAndTwice() {
            var t = make({ destroyOnHide: false });
            var hidden = 0;
            t.stateChanged.connect(function () { hidden += t.state === "hidden" ? 1 : 0; });
            t.hide();
            t.hide();
            compare(hidden, 1);
            compare(t.opacity, 0);
            verify(!isGone(t));
        }

        function test_autoHideOffStaysUntilHidden() {
            var t = make({ autoHide: false });
            t.show();
            tryCompare(t, "opacity", 1);
            verify(!timer(t).running);   // the fade-in has completed without starting the countdown
            compare(t.state, "showing");
            mouseClick(t);
            tryVerify(function () { return isGone(t); });
        }

        function test_parentResetHides() {
            var t = make({ autoHide: false });
            t.show();
            tryCompare(t, "opacity", 1);
            host.reset();
            compare(t.state, "hidden");
            tryVerify(function () { return isGone(t); });
        }

        function test_pointerInsideStopsCountdownAndLeavingHides() {
            var t = make({ autoHideDelay: 100 });
            t.show();
            tryCompare(t, "opacity", 1);
            verify(timer(t).running);
            mouseMove(t, 5, 5);
            mouseMove(t, 6, 6);
            tryVerify(function () { return !timer(t).running; });
            compare(t.state, "showing");
            mouseMove(scene, 590, 390);
            tryVerify(function () { return isGone(t); });
        }

        function test_destroyOnHideFalseCanShowAgain() {
            var t = make({ destroyOnHide: false });
            t.show();
            tryCompare(t, "opacity", 1);
            t.hide();
            tryCompare(t, "opacity", 0);
            verify(!isGone(t));
            t.show();
            tryCompare(t, "opacity", 1);
        }
    }
}
