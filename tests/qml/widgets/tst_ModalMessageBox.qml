import QtQuick 2.9
import QtTest 1.2
import "qrc:/widgets"
import "qrc:/style.js" as TovraStyle

Item {
    id: scene
    width: 1024
    height: 768

    ModalMessageBox { id: box; visible: false; width: scene.width; height: scene.height }

    QtObject {
        id: nativeWrapper
        property var received: []
        function msgBoxCallback(buttonIndex) { received = received.concat([buttonIndex]); }
    }

    TestCase {
        name: "ModalMessageBox"
        when: windowShown

        property var answers: []
        function record(index) { answers = answers.concat([index]); }
        function btn(i) { return findChild(box, "button" + i); }
        function blocked() { return tovraWindow.dragDropArea.blockers.indexOf("msgdialog") >= 0; }

        function init() {
            answers = [];
            nativeWrapper.received = [];
            box.callback = undefined;
            box.titleText = qsTr("Notice");
            box.messageText = "";
            box.buttons = [qsTr("OK")];
            box.cancelIndex = -1;
            box.richText = false;
        }

        function cleanup() {
            if (box.visible)
                box.closeMessageBox(-1);
        }

        function test_defaults() {
            box.callback = record;
            box.show();
            verify(Qt.colorEqual(box.color, "#99999999"));
            verify(blocked());
            compare(findChild(box, "titleTextLabel").text, "Notice");
            verify(btn(0).primary);
            compare(btn(0).style, "large");
            verify(!findChild(box, "userMsgNoScroll").visible);   // empty message: no view
            verify(!findChild(box, "userMsgFlick").visible);
            var closedBefore = tovraWindow.messageBoxClosedCount;
            mouseClick(btn(0));
            compare(answers, [0]);
            verify(!box.visible);
            verify(!blocked());
            compare(tovraWindow.messageBoxClosedCount, closedBefore + 1);
        }

        function test_onlyFirstButtonIsPrimaryAndEachReportsItsIndex() {
            box.buttons = ["Retry", "Cancel", "Help"];
            box.show(nativeWrapper);   // the older box takes no argument
            box.callback = nativeWrapper;
            verify(btn(0).primary);
            verify(!btn(1).primary);
            verify(!btn(2).primary);
            mouseClick(btn(2));
            compare(nativeWrapper.received, [2]);
        }

        function test_noButtons() {
            box.buttons = undefined;
            box.callback = record;
            box.show();
            compare(btn(0), null);
            box.closeMessageBox("");
            compare(answers, [-1]);
        }

        function test_shortMessageWidth() {
            box.titleText = "Hi";
            box.messageText = "A short line.";
            box.show();
            var rect = findChild(box, "messageBoxRect");
            var holder = findChild(box, "buttonRowHolder");
            var t = findChild(box, "titleTextLabel");
            var m = findChild(box, "userMsgNoScroll");
            var widest = Math.max(holder.width, m.implicitWidth, t.implicitWidth);
            fuzzyCompare(rect.width, widest + 80, 5);   // font metrics and layout differ by a pixel or two
            verify(rect.width < 520);
            verify(m.visible);
            verify(!findChild(box, "userMsgFlick").visible);
        }

        function test_longMessageCapsAndScrolls() {
            var words = [];
            for (var i = 0; i < 600; ++i)
                words.push("word" + i);
            box.messageText = words.join(" ");
            box.show();
            compare(findChild(box, "messageBoxRect").width, 520);
            compare(findChild(box, "itemsCol").width, 440);
            var flick = findChild(box, "userMsgFlick");
            verify(flick.visible);
            verify(!findChild(box, "userMsgNoScroll").visible);
            compare(flick.height, 273);
            verify(flick.contentHeight > 273);
            compare(findChild(box, "userMsg").width, 440 - TovraStyle.zoom(16));
        }

        function test_exactlyOneViewForAnyLength_data() {
            return [ { tag: "10", lines: 10 }, { tag: "11", lines: 11 }, { tag: "12", lines: 12 }, { tag: "13", lines: 13 } ];
        }
        function test_exactlyOneViewForAnyLength(data) {
            var lines = [];
            for (var i = 0; i < data.lines; ++i)
                lines.push("Line " + i);
            box.messageText = lines.join("\n");
            box.show();
            var plain = findChild(box, "userMsgNoScroll").visible;
            var scrolling = findChild(box, "userMsgFlick").visible;
            verify(plain !== scrolling);
            compare(plain, data.lines <= 10);
        }

        function test_textIsPlainUnlessCallerBuiltMarkup() {
            box.messageText = "<b>Eve</b>";
            box.show();
            compare(findChild(box, "userMsgNoScroll").textFormat, Text.PlainText);
            compare(findChild(box, "titleTextLabel").textFormat, Text.PlainText);
            box.richText = true;
            compare(findChild(box, "userMsgNoScroll").textFormat, Text.AutoText);
        }

        function test_replacedNoticeIsAnsweredAsCancelled() {
            box.callback = nativeWrapper;
            box.show();
            box.callback = record;
            box.show();
            compare(nativeWrapper.received, [-1]);
            mouseClick(btn(0));
            compare(answers, [0]);
            compare(nativeWrapper.received, [-1]);
        }

        function test_hostDismissal() {
            box.callback = nativeWrapper;
            box.buttons = undefined;
            box.show();
            box.closeMessageBox("");
            compare(nativeWrapper.received, [-1]);
            box.cancelIndex = 0;
            box.show();
            box.dismiss();
            compare(nativeWrapper.received, [-1, 0]);
        }

        function test_pressesAndKeysDoNotClose() {
            box.show();
            mouseClick(box, 5, 5);
            keyClick(Qt.Key_Escape);
            verify(box.visible);
        }
    }
}
