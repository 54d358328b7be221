import QtQuick 2.9
import QtTest 1.2
import "qrc:/widgets"
import "qrc:/style.js" as TovraStyle

Item {
    id: scene
    width: 1024
    height: 768

    NewModalMessageBox { id: box; visible: false; width: scene.width; height: scene.height }
    NewModalMessageBox { id: joinBox; visible: false; primaryIndex: 2; width: scene.width; height: scene.height }

    Rectangle { id: focusThief; width: 10; height: 10; focus: false }

    QtObject {
        id: nativeWrapper
        property var received: []
        function msgBoxCallback(buttonIndex) { received = received.concat([buttonIndex]); }
    }

    TestCase {
        name: "NewModalMessageBox"
        when: windowShown

        property var answers: []
        function record(index) { answers = answers.concat([index]); }

        function btn(i, b) { return findChild(b || box, "button" + i); }
        function blocked() { return tovraWindow.dragDropArea.blockers.indexOf("msgdialog") >= 0; }

        function init() {
            answers = [];
            nativeWrapper.received = [];
            box.callback = undefined;
            box.titleText = qsTr("NOTICE");
            box.messageText = "";
            box.buttons = [qsTr("OK")];
            box.cancelIndex = -1;
            box.richText = false;
            box.resetStyle(false);
        }

        function cleanup() {
            if (box.visible)
                box.closeMessageBox(-1);
            if (joinBox.visible)
                joinBox.closeMessageBox(-1);
        }

        function test_defaults() {
            box.callback = record;
            box.show();
            verify(box.visible);
            verify(Qt.colorEqual(box.color, "#99999999"));
            verify(blocked());
            compare(findChild(box, "titleTextLabel").text, "NOTICE");
            var ok = btn(0);
            compare(ok.btnLabelText, "OK");
            verify(ok.primary);
            verify(Qt.colorEqual(ok.btnColor, branding.primaryColor));
            compare(ok.width, findChild(box, "itemsCol").width);
            compare(findChild(box, "itemsCol").width, 300);
            var closedBefore = tovraWindow.messageBoxClosedCount;
            mouseClick(ok);
            compare(answers, [0]);
            verify(!box.visible);
            verify(!blocked());
            compare(tovraWindow.messageBoxClosedCount, closedBefore + 1);
        }

        // These tests run on the software scene graph, which draws no shader effect: the panel must
        // be drawn as itself there, not only through a shadow layer, while its overlay blocks input.
        // (The offscreen platform cannot grab software-rendered pixels; the gallery shows them.)
        function test_panelDrawnWithoutShaderEffects() {
            box.show();
            waitForRendering(scene);
            var panel = findChild(box, "messageBoxRect");
            var shadow = findChild(box, "messageBoxShadow");
            compare(GraphicsInfo.api, GraphicsInfo.Software);
            verify(panel.visible);
            verify(panel.width > 0 && panel.height > 0);
            verify(!panel.layer.enabled, "panel drawn only through its layer effect");
            verify(shadow === null || !shadow.visible, "shader shadow shown on the software scene graph");
            verify(Qt.colorEqual(panel.color, TovraStyle.pureWhite));
        }

        function test_nativeCallbackGetsPressedIndex() {
            box.buttons = ["Cancel", "Delete"];
            box.show(nativeWrapper);
            compare(box.callback, nativeWrapper);
            mouseClick(btn(1));
            compare(nativeWrapper.received, [1]);
        }

        function test_falsyArgumentKeepsCallback() {
            box.callback = record;
            box.show(undefined);
            mouseClick(btn(0));
            compare(answers, [0]);
        }

        function test_missingCallbackStillCloses() {
            box.callback = { notACallback: true };
            box.show();
            var closedBefore = tovraWindow.messageBoxClosedCount;
            mouseClick(btn(0));
            verify(!box.visible);
            compare(tovraWindow.messageBoxClosedCount, closedBefore + 1);
        }

        function test_buttonStrip_data() {
            return [
                { tag: "none", buttons: [], spacing: 0 },
                { tag: "one", buttons: ["OK"], spacing: 0 },
                { tag: "two touch", buttons: ["No", "Yes"], spacing: 0 },
                { tag: "three parted", buttons: ["Cancel", "Start New Call", "Yes"], spacing: 1 },
            ];
        }
        function test_buttonStrip(data) {
            box.buttons = data.buttons;
            box.show();
            var row = findChild(box, "buttonRow");
            compare(row.spacing, data.spacing);
            var n = data.buttons.length;
            var col = findChild(box, "itemsCol").width;
            if (n === 0) {
                compare(col, 300);
                return;
            }
            var expected = (col - data.spacing * (n - 1)) / n;
            for (var i = 0; i < n; ++i) {
                compare(findChild(box, "cell" + i).width, expected);
                compare(btn(i).btnLabelText, data.buttons[i].toUpperCase());
            }
        }

        function test_primaryIndex() {
            box.buttons = ["Cancel", "Start New Call", "Yes"];
            box.primaryIndex = 2;
            box.show();
            verify(!btn(0).primary);
            verify(btn(2).primary);
            verify(Qt.colorEqual(btn(2).btnColor, branding.primaryColor));
            verify(Qt.colorEqual(btn(0).btnColor, TovraStyle.pureWhite));
            verify(Qt.colorEqual(btn(0).btnTextColorActive, "#595959"));
            box.primaryIndex = 7;
            for (var i = 0; i < 3; ++i)
                verify(!btn(i).primary);
        }

        function test_longLabelsWidenTheColumn() {
            box.buttons = ["A very long first button label", "Another quite long label", "Third"];
            box.show();
            var widest = box.calcButtonMinWidth();
            verify(widest > 120);
            var expected = widest * 3 + 2;
            verify(expected > 300);
            compare(findChild(box, "itemsCol").width, expected);
            compare(findChild(box, "cell0").width, findChild(box, "cell2").width);
        }

        function test_heightAndScrolling() {
            box.messageText = "One short line.";
            box.show();
            var col = findChild(box, "itemsCol");
            var flick = findChild(box, "userMsgFlick");
            var title = findChild(box, "titleTextLabel");
            var holder = findChild(box, "buttonRowHolder");
            compare(col.height, TovraStyle.zoom(27) - 1 + title.height + 30 + flick.height + holder.height);
            compare(findChild(box, "messageBoxRect").height, col.height + 2);
            var lines = [];
            for (var i = 0; i < 30; ++i)
                lines.push("Line " + i);
            box.messageText = lines.join("\n");
            compare(flick.height, 273);
            verify(flick.contentHeight > 273);
            var tall = col.height;
            box.messageText = lines.concat(lines).join("\n");
            compare(col.height, tall);
        }

        function test_messageWidthAndAlignment() {
            box.messageText = "Some text";
            box.show();
            var msg = findChild(box, "userMsg");
            compare(msg.width, 300 - 60);
            compare(msg.horizontalAlignment, Text.AlignLeft);
            box.alignCenter = true;
            compare(msg.horizontalAlignment, Text.AlignHCenter);
        }

        function test_titleLimit() {
            box.titleText = "a title that is certainly longer than the room left for it in the box";
            box.show();
            var title = findChild(box, "titleTextLabel");
            compare(title.width, 300 - 90);
            verify(title.lineCount > 1);
            box.titleTextMaxWidth = 100;
            compare(title.width, 100);
            box.titleTextMaxWidth = 250;   // cap not below column - pad: ignored
            compare(title.width, 300 - 90);
            compare(box.calcTitleTextWidth(300, 50), 50);
        }

        function test_textIsPlainUnlessCallerBuiltMarkup() {
            box.titleText = "<i>Alice</i>";
            box.messageText = "<b>hi</b> & <u>you</u>";
            box.show();
            var msg = findChild(box, "userMsg");
            compare(msg.textFormat, Text.PlainText);
            compare(findChild(box, "titleTextLabel").textFormat, Text.PlainText);
            box.richText = true;
            compare(msg.textFormat, Text.AutoText);
        }

        function test_replacedNoticeIsAnsweredAsCancelled() {
            var first = [], second = [];
            box.callback = function (i) { first.push(i); };
            box.show();
            box.callback = function (i) { second.push(i); };
            box.messageText = "second";
            box.show();
            compare(first, [-1]);
            compare(second, []);
            verify(box.visible);
            var closedBefore = tovraWindow.messageBoxClosedCount;
            mouseClick(btn(0));
            compare(first, [-1]);
            compare(second, [0]);
            compare(tovraWindow.messageBoxClosedCount, closedBefore + 1);
        }

        function test_replacedNativeNoticeIsAnsweredWithCancelIndex() {
            box.buttons = ["Cancel", "Yes"];
            box.cancelIndex = 0;
            box.show(nativeWrapper);
            box.callback = record;
            box.show();
            compare(nativeWrapper.received, [0]);
        }

        function test_hostDismissalIsNotButtonZero_data() {
            return [
                { tag: "empty string", index: "", cancelIndex: -1, expected: -1 },
                { tag: "undefined", index: undefined, cancelIndex: -1, expected: -1 },
                { tag: "cancel button is 0", index: "", cancelIndex: 0, expected: 0 },
                { tag: "a real index", index: 1, cancelIndex: -1, expected: 1 },
            ];
        }
        function test_hostDismissalIsNotButtonZero(data) {
            box.buttons = ["OK", "Later"];
            box.cancelIndex = data.cancelIndex;
            box.callback = record;
            box.show(nativeWrapper);
            box.closeMessageBox(data.index);
            compare(nativeWrapper.received, [data.expected]);
            verify(!box.visible);
        }

        function test_dismissReportsCancelIndex() {
            box.callback = record;
            box.show();
            box.dismiss();
            compare(answers, [-1]);
        }

        function test_resetDeviceStylingDoesNotLeak() {
            box.buttons = ["Cancel", "Reset"];
            box.primaryIndex = 1;
            box.primaryBgColor = "#D0021B";
            box.alignCenter = true;
            box.msgPad = 45;
            box.show();
            verify(Qt.colorEqual(btn(1).btnColor, "#D0021B"));
            mouseClick(btn(0));
            // The next general notice sets only texts, buttons and callback.
            box.buttons = ["OK", "Details"];
            box.messageText = "General";
            box.show();
            compare(box.primaryIndex, 0);
            verify(Qt.colorEqual(box.primaryBgColor, branding.primaryColor));
            verify(!box.alignCenter);
            compare(box.msgPad, 60);
            verify(btn(0).primary);
        }

        function test_resetDeviceStylingDoesNotLeakIntoReplacement() {
            box.buttons = ["Cancel", "Reset"];
            box.primaryIndex = 1;
            box.primaryBgColor = "#D0021B";
            box.alignCenter = true;
            box.show();
            box.messageText = "General";
            box.buttons = ["OK"];
            box.show();
            compare(box.primaryIndex, 0);
            verify(!box.alignCenter);
            verify(Qt.colorEqual(box.primaryBgColor, branding.primaryColor));
        }

        function test_declaredStylingStays() {
            joinBox.buttons = ["Cancel", "Start New Call", "Yes"];
            joinBox.show(record);
            verify(btn(2, joinBox).primary);
            mouseClick(btn(2, joinBox));
            compare(answers, [2]);
            compare(joinBox.primaryIndex, 2);
        }

        function test_callbackShowingAgain() {
            var sawHidden = null;
            box.callback = function (i) {
                sawHidden = !box.visible;
                box.callback = undefined;
                box.show();
            };
            box.show();
            var closedBefore = tovraWindow.messageBoxClosedCount;
            mouseClick(btn(0));
            verify(sawHidden);
            verify(box.visible);
            compare(tovraWindow.messageBoxClosedCount, closedBefore + 1);
            verify(!blocked());   // the closing still clears the shared blocker after the callback
        }

        function test_backdropAndKeysDoNotClose() {
            box.callback = record;
            box.show();
            mouseClick(box, 5, 5);
            mouseClick(findChild(box, "messageBoxRect"), 3, 3);
            keyClick(Qt.Key_Escape);
            keyClick(Qt.Key_Return);
            verify(box.visible);
            compare(answers, []);
        }

        function test_focusReturnsWhenPointerEnters() {
            box.width = 500;
            box.show();
            mouseMove(scene, 1000, 700);
            focusThief.forceActiveFocus();
            verify(!box.focus);
            mouseMove(scene, 20, 20);
            mouseMove(scene, 22, 22);
            tryVerify(function () { return box.focus; });
            box.width = Qt.binding(function () { return scene.width; });
        }

        function test_closingOneOfTwoClearsSharedBlocker() {
            box.show();
            joinBox.show(record);
            box.closeMessageBox(0);
            verify(!blocked());
            verify(joinBox.visible);
        }
    }
}
