import QtQuick 2.9
import QtTest 1.2
import TovraTest 1.0
import "qrc:/contacts"
import "qrc:/style.js" as TovraStyle

// The unverified-member bars: one per listed member in list order, re-verify and dismiss by user
// name, the explanation tooltip, and names shown as typed.
Item {
    id: scene
    width: 900
    height: 400

    WarningWatch { id: warnings }
    ConnectionProbe { id: probe }

    Component {
        id: popDownComponent
        UnverifiedUserPopDown { width: 880 }
    }

    TestCase {
        id: testCase
        name: "UnverifiedUserPopDown"
        when: windowShown

        property var popDown: null

        function initTestCase() { warnings.start(); }
        function cleanupTestCase() { warnings.stop(); }

        function init() {
            unverifiedUsersHelper.clear();
            tovraWindow.contactCalls = [];
            popDown = createTemporaryObject(popDownComponent, scene);
        }

        function cleanup() {
            var seen = warnings.take();
            verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
        }

        function bar(i) {
            var found = findChild(popDown, "blueBar" + i);
            verify(found !== null, "no bar " + i);
            return found;
        }

        function sentenceOf(i) {
            return findChild(bar(i), "lbl1").text;
        }

        function three() {
            unverifiedUsersHelper.setUnverified(["ann@example.org", "bob@example.org", "cid@example.org"],
                                                { "ann@example.org": "Ann", "bob@example.org": "Bob",
                                                  "cid@example.org": "Cid" });
            tryCompare(popDown, "height", 3 * TovraStyle.zoom(40));
            waitForRendering(popDown);
        }

        function test_heightFollowsList() {
            compare(popDown.height, 0);
            three();
            tryCompare(popDown, "height", 3 * TovraStyle.zoom(40));
            for (var i = 0; i < 3; ++i)
                compare(bar(i).y, i * TovraStyle.zoom(40));
            compare(sentenceOf(0), "Room member <b>Ann</b> has become unverified.");
            compare(sentenceOf(2), "Room member <b>Cid</b> has become unverified.");
            unverifiedUsersHelper.setUnverified([], {});
            tryCompare(popDown, "height", 0);
        }

        function test_dismissMiddleOfThree() {
            three();
            var close = findChild(bar(1), "xMouseArea");
            mouseClick(close);
            compare(unverifiedUsersHelper.ignored, ["bob@example.org"]);
            tryCompare(popDown, "height", 2 * TovraStyle.zoom(40));
            compare(sentenceOf(0), "Room member <b>Ann</b> has become unverified.");
            compare(sentenceOf(1), "Room member <b>Cid</b> has become unverified.");
        }

        // Re-verify asks for the bar's own user in the popup's "send" state; the bar stays.
        function test_reverify() {
            three();
            mouseClick(findChild(bar(2), "lbl2"));
            compare(tovraWindow.contactCalls, ["startSendVerificationVideoFor1to1|cid@example.org|0"]);
            compare(popDown.height, 3 * TovraStyle.zoom(40));
            // A click on the bar beside the word does nothing.
            mouseClick(bar(2), bar(2).width / 2, bar(2).height / 2);
            compare(tovraWindow.contactCalls.length, 1);
            compare(unverifiedUsersHelper.ignored, []);
        }

        function test_hiddenTakesNoInput() {
            three();
            popDown.visible = false;
            verify(!findChild(bar(0), "reverifyMouseArea").enabled);
            verify(!findChild(bar(0), "xMouseArea").enabled);
            verify(!findChild(bar(0), "tooltipMouseArea").enabled);
        }

        // Two entries without waiting make two tooltips at one place; a model change hides them
        // and leaves the bars.
        function test_tooltips() {
            three();
            var icon = findChild(bar(1), "toolTipImage");
            var tipParent = findChild(popDown, "toolTipParent");
            mouseMove(icon, icon.width / 2, icon.height / 2);
            mouseMove(scene, 5, 395);
            mouseMove(icon, icon.width / 2, icon.height / 2);
            var tips = [];
            for (var i = 0; i < tipParent.children.length; ++i)
                tips.push(tipParent.children[i]);
            compare(tips.length, 2);
            compare(tips[0].x, icon.x + icon.width / 2 - 104);
            compare(tips[0].y, icon.y + icon.height / 2 + TovraStyle.zoom(40) + 25);
            compare([tips[1].x, tips[1].y], [tips[0].x, tips[0].y]);
            verify(tips[0].text.indexOf("the room by re-verifying them.") > 0);
            tryCompare(tips[0], "opacity", 1);
            unverifiedUsersHelper.modelChanged();
            tryCompare(tipParent.children, "length", 0, TimeScale.scaledMs(3000));
            compare(popDown.height, 3 * TovraStyle.zoom(40));
        }

        // Another user's display name is text: markup shows as typed and fetches nothing.
        function test_hostileNameLiteral() {
            var hostile = "<img src=\"http://127.0.0.1:" + probe.port + "/x\"><i>Eve</i> & co";
            unverifiedUsersHelper.setUnverified(["eve@example.org"], { "eve@example.org": hostile });
            tryCompare(popDown, "height", TovraStyle.zoom(40));
            var label = findChild(bar(0), "lbl1");
            waitForRendering(label);
            compare(label.textFormat, Text.StyledText);
            verify(label.text.indexOf("&lt;img src=&quot;http://127.0.0.1:" + probe.port) > 0, label.text);
            verify(label.text.indexOf("<img") < 0);
            wait(200);
            compare(probe.connections, 0);
            // No name recorded: the bold part is empty.
            unverifiedUsersHelper.setUnverified(["x@example.org"], {});
            compare(sentenceOf(0), "Room member <b></b> has become unverified.");
        }
    }
}
