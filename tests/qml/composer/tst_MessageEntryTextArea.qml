import QtQuick 2.15
import QtTest 1.2
import TovraTest 1.0
import "qrc:/composer"

// The message field on its own: keys, mentions, sending checks and the draft. The window is the
// fake one with a real mention popup over the stand-in member list.
Item {
    id: scene
    width: 500
    height: 400

    MessageEntryTextArea {
        id: field
        y: 300
        width: 400
        padding: 12
    }

    SignalSpy { id: snaps; target: field; signalName: "snapToLast" }

    // As the window does: a popup that changes its height is placed again.
    Connections {
        target: tovraWindow.atMentionPopup
        function onHeightChanged() { field.adjustPopupPosition(); }
    }

    WarningWatch { id: warnings }

    TestCase {
        id: test
        name: "MessageEntryTextArea"
        when: windowShown

        function initTestCase() { warnings.start(); }
        function cleanupTestCase() { warnings.stop(); }

        // Any QML warning a case caused fails it.
        function cleanup() {
            var seen = warnings.take();
            verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
        }

        readonly property var popup: tovraWindow.atMentionPopup

        function repeat(c, n) {
            return new Array(n + 1).join(c);
        }

        function init() {
            tovraDashboardData.isServerConnected = true;
            field.readOnly = false;
            field.text = "";
            tovraWindow.resetRecords();
            convoActivator.reset();
            convoActivator.openConvo("convo-1");
            atMentionsMembersModel.useDefaultMembers();
            field.forceActiveFocus();
            field.typing = false;
            snaps.clear();
        }

        function typeText(text) {
            for (var i = 0; i < text.length; ++i)
                keyClick(text.charAt(i));
        }

        // What each Return or Enter does: send, insert the highlighted member, break the line.
        function test_keys_data() {
            var rows = [];
            var keys = [{ name: "Return", key: Qt.Key_Return, mods: Qt.NoModifier },
                        { name: "Enter", key: Qt.Key_Enter, mods: Qt.NoModifier },
                        { name: "keypad Enter", key: Qt.Key_Enter, mods: Qt.KeypadModifier }];
            for (var i = 0; i < keys.length; ++i) {
                var k = keys[i];
                rows.push({ tag: k.name + ", popup closed", key: k.key, mods: k.mods, mention: false,
                            expected: "send" });
                rows.push({ tag: "Shift+" + k.name + ", popup closed", key: k.key,
                            mods: k.mods | Qt.ShiftModifier, mention: false, expected: "line break" });
                rows.push({ tag: k.name + ", popup open", key: k.key, mods: k.mods, mention: true,
                            expected: "insert" });
                rows.push({ tag: "Shift+" + k.name + ", popup open", key: k.key,
                            mods: k.mods | Qt.ShiftModifier, mention: true, expected: "insert" });
            }
            return rows;
        }

        function test_keys(data) {
            field.text = data.mention ? "hi @ale" : "hi there";
            field.cursorPosition = field.text.length;
            compare(popup.popupOpen, data.mention);
            field.typing = false;

            keyClick(data.key, data.mods);

            // A held Shift is a key press of its own, which the general handler sees.
            var shift = (data.mods & Qt.ShiftModifier) !== 0;
            if (data.expected === "send") {
                compare(tovraWindow.messagesEntered, 1);
                compare(field.text, "hi there");
                compare(field.typing, false);
                compare(snaps.count, 1);
            } else if (data.expected === "insert") {
                compare(field.text, "hi @AlexSample ");
                compare(field.cursorPosition, field.text.length);
                compare(popup.popupOpen, false);
                compare(tovraWindow.messagesEntered, 0);
                compare(field.typing, shift);
                compare(snaps.count, 0);
            } else {
                compare(field.text, "hi there\n");
                compare(tovraWindow.messagesEntered, 0);
                compare(field.typing, true);
                compare(snaps.count, 0);
            }
        }

        // Keys the field keeps to itself, and the ones it hands on as typing.
        function test_otherKeys_data() {
            return [
                { tag: "Escape, popup closed", key: Qt.Key_Escape, mention: false, typing: false },
                { tag: "Escape, popup open", key: Qt.Key_Escape, mention: true, typing: false,
                  closes: true },
                { tag: "Down, popup open", key: Qt.Key_Down, mention: true, typing: false, row: 1 },
                { tag: "Up, popup open", key: Qt.Key_Up, mention: true, typing: false, row: 0 },
                { tag: "Down, popup closed", key: Qt.Key_Down, mention: false, typing: true },
                { tag: "Up, popup closed", key: Qt.Key_Up, mention: false, typing: true },
                { tag: "a letter", key: Qt.Key_X, mention: false, typing: true }
            ];
        }

        function test_otherKeys(data) {
            field.text = data.mention ? "@" : "ab\ncd";
            field.cursorPosition = field.text.length;
            field.typing = false;
            keyClick(data.key);
            compare(field.typing, data.typing);
            if (data.closes)
                compare(popup.popupOpen, false);
            else if (data.mention)
                compare(findChild(popup, "atMentionList").currentIndex, data.row);
            compare(tovraWindow.messagesEntered, 0);
        }

        // Which text before the caret is a mention, and its query.
        function test_mentionDetection_data() {
            return [
                { tag: "inside a word", text: "a@b", open: false },
                { tag: "after a digit", text: "mail 7@", open: false },
                { tag: "after a parenthesis", text: "(@", open: true, query: "" },
                { tag: "after an underscore", text: "_@", open: true, query: "" },
                { tag: "after a non-ASCII letter", text: "\u00e9@", open: true, query: "" },
                { tag: "alone", text: "@", open: true, query: "" },
                { tag: "after a line break", text: "hi\n@al", open: true, query: "al" },
                { tag: "partial name", text: "hi @Al", open: true, query: "al" },
                { tag: "blank after the name", text: "hi @al ", open: false },
                { tag: "caret moved into a mention", text: "hi @alex there", caret: 6, open: true,
                  query: "al" },
                { tag: "caret moved past the blank", text: "hi @alex there", caret: 10, open: false },
                { tag: "no row matches", text: "@zzz", open: false }
            ];
        }

        function test_mentionDetection(data) {
            field.text = data.text;
            field.cursorPosition = data.caret === undefined ? data.text.length : data.caret;
            compare(popup.popupOpen, data.open);
            if (data.open) {
                compare(popup.query, data.query);
                compare(field.getMentionText(), "@" + field.text.substring(
                            field.text.lastIndexOf("@", field.cursorPosition) + 1, field.cursorPosition));
            }
        }

        function test_typingFiltersAndPlacesThePopup() {
            field.text = "hello ";
            field.cursorPosition = field.text.length;
            typeText("@");
            verify(popup.popupOpen);
            compare(findChild(popup, "atMentionList").count, 4);
            typeText("k");
            compare(popup.query, "k");
            compare(findChild(popup, "atMentionList").count, 1);
            // Bottom edge on the top of the caret's line, left edge on the caret.
            var rect = field.positionToRectangle(field.cursorPosition);
            var caret = field.mapToItem(null, rect.x, rect.y);
            compare(popup.x, caret.x);
            compare(popup.y + popup.height, caret.y);
            typeText(" ");
            verify(!popup.popupOpen);
            compare(popup.query, "");
        }

        function test_insertion_data() {
            return [
                { tag: "spaces removed, tail kept", text: "hello @ki there", caret: 9,
                  member: "@Kim de la Test", expected: "hello @KimdelaTest  there", expectedCaret: 19 },
                { tag: "at the end", text: "@", caret: 1, member: "@all", expected: "@all ",
                  expectedCaret: 5 },
                { tag: "only the last at sign", text: "@a @b", caret: 5, member: "@alex",
                  expected: "@a @alex ", expectedCaret: 9 },
                { tag: "no at sign before the caret", text: "hello @x", caret: 3, member: "@alex",
                  expected: "hello @x", expectedCaret: 3 }
            ];
        }

        function test_insertion(data) {
            field.text = data.text;
            field.cursorPosition = data.caret;
            field.insertAtMention(data.member);
            compare(field.text, data.expected);
            compare(field.cursorPosition, data.expectedCaret);
            compare(popup.popupOpen, false);
            compare(convoActivator.getDraftMessage(), data.expected);
        }

        function test_handleSelected() {
            field.text = "hey @k";
            field.cursorPosition = field.text.length;
            verify(popup.popupOpen);
            field.handleSelected("");
            compare(field.text, "hey @k");
            field.handleSelected("KimdelaTest");
            compare(field.text, "hey @KimdelaTest ");
            // Closed popup: a late click changes nothing.
            field.handleSelected("alex");
            compare(field.text, "hey @KimdelaTest ");
        }

        // The three checks before newMessageEntered(); a refused text stays as it is.
        function test_send_data() {
            return [
                { tag: "disconnected", text: "hello", connected: false, expected: "connection" },
                { tag: "empty", text: "", expected: "whitespace" },
                { tag: "whitespace", text: "  \n\t \n", expected: "whitespace" },
                { tag: "one letter and blank lines", text: "a\n\n  \n ", expected: "sent" },
                { tag: "9,999", text: repeat("a", 9999), expected: "sent" },
                { tag: "10,000", text: repeat("a", 10000), expected: "too long" },
                { tag: "10,000 ending in a blank", text: repeat("a", 9999) + " ", expected: "sent" },
                { tag: "9,999 and blank lines", text: repeat("a", 9999) + "\n \n\n", expected: "sent" },
                // The controller trims the very end only: blanks before an inner line end count.
                { tag: "inner line-end blanks at the limit",
                  text: repeat("a", 5000) + "   \n" + repeat("b", 4996), expected: "too long" },
                { tag: "inner line-end blanks below the limit",
                  text: repeat("a", 5000) + "   \n" + repeat("b", 4995), expected: "sent" },
                // A Unicode space is kept by the controller's trim, so it counts here too.
                { tag: "em space at the limit", text: repeat("a", 9999) + "\u2003",
                  expected: "too long" }
            ];
        }

        function test_send(data) {
            tovraDashboardData.isServerConnected = data.connected !== false;
            field.text = data.text;
            keyClick(Qt.Key_Return);
            compare(field.text, data.text);
            compare(convoActivator.getDraftMessage(), data.text);
            compare(snaps.count, 1);
            compare(tovraWindow.messagesEntered, data.expected === "sent" ? 1 : 0);
            compare(tovraWindow.connectionErrors, data.expected === "connection" ? 1 : 0);
            var boxes = tovraWindow.messageBoxes;
            if (data.expected === "whitespace" || data.expected === "too long") {
                compare(boxes.length, 1);
                compare(boxes[0].msg, data.expected === "whitespace"
                        ? "This message contains only whitespaces, it will not be sent."
                        : "This message is too long to send.");
            } else {
                compare(boxes.length, 0);
            }
        }

        function test_myTrimRight_data() {
            return [
                { tag: "line ends", text: "a  \nb \n", expected: "a\nb" },
                { tag: "blank lines collapse", text: "a\n\n\nb", expected: "a\nb" },
                { tag: "only whitespace", text: " \n\t ", expected: "" },
                { tag: "nothing to trim", text: "a b", expected: "a b" }
            ];
        }

        function test_myTrimRight(data) {
            compare(field.myTrimRight(data.text), data.expected);
        }

        function test_draftFollowsEveryChange() {
            typeText("hi");
            compare(convoActivator.draftWrites.slice(-2), ["h", "hi"]);
            field.insert(2, " you");
            compare(convoActivator.getDraftMessage(), "hi you");
            keyClick(Qt.Key_Backspace);
            compare(convoActivator.getDraftMessage(), "hi yo");
        }

        function test_readOnlyWritesNoDraft() {
            field.text = "kept";
            var writes = convoActivator.draftWrites.length;
            field.readOnly = true;
            field.text = "set by the host @";
            compare(convoActivator.draftWrites.length, writes);
            compare(convoActivator.getDraftMessage(), "kept");
        }

        function test_caretBlinksOnlyWithFocus() {
            var cursor = findChild(field, "cursor");
            var blink = findChild(field, "blink");
            verify(cursor);
            compare(blink.interval, 500);
            verify(blink.running);
            var shown = cursor.blinkOn;
            tryCompare(cursor, "blinkOn", !shown, TimeScale.scaledMs(2000));
            compare(cursor.visible, !shown);
            scene.forceActiveFocus();
            verify(!field.activeFocus);
            verify(!blink.running);
            verify(!cursor.visible);
        }

        function test_maxHeightIsSixLines() {
            var h = field.maxHeight();
            verify(h > 0);
            var line = Qt.createQmlObject("import QtQuick 2.15; FontMetrics {}", scene);
            line.font = field.font;
            compare(h, line.boundingRect("A").height * 6);
            line.destroy();
        }
    }
}
