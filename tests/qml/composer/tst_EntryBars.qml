import QtQuick 2.15
import QtTest 1.2
import TovraTest 1.0
import "qrc:/composer"
import "qrc:/style.js" as TovraStyle

// What both entry bars do alike with the open conversation, one data set per bar: drafts, state,
// height, the right-click menu, the file dialog, emoji, the spell checker and the placeholder.
// A bar's row names its component; the bar names its parts by objectName: "msgInput",
// "paperclip", "emo", "emoj", "menu" and "fileDialog".
Item {
    id: scene
    width: 800
    height: 700

    Component { id: plainBar; MessageEntry { } }

    readonly property var bars: [
        { tag: "MessageEntry", component: plainBar }
    ]

    WarningWatch { id: warnings }

    TestCase {
        id: test
        name: "EntryBars"
        when: windowShown

        function initTestCase() { warnings.start(); }
        function cleanupTestCase() { warnings.stop(); }

        // Any QML warning a case caused fails it.
        function cleanup() {
            var seen = warnings.take();
            verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
        }

        property Item bar: null

        // Every bar crossed with the case rows (each row's tag after the bar's).
        function perBar(rows) {
            var out = [];
            for (var b = 0; b < scene.bars.length; ++b) {
                var cases = rows || [{ tag: "" }];
                for (var r = 0; r < cases.length; ++r) {
                    var row = {};
                    for (var key in cases[r])
                        row[key] = cases[r][key];
                    row.tag = scene.bars[b].tag + (cases[r].tag ? ", " + cases[r].tag : "");
                    row.component = scene.bars[b].component;
                    out.push(row);
                }
            }
            return out;
        }

        function part(name) {
            var found = findChild(bar, name);
            verify(found, name);
            return found;
        }

        function init() {
            tovraWindow.resetRecords();
            convoActivator.reset();
            spellCheckHelper.reset();
            clipboard.setText("");
            tovraDashboardData.isServerConnected = true;
        }

        function makeBar(data) {
            convoActivator.openConvo("convo-a");
            bar = createTemporaryObject(data.component, scene, { y: 450, width: 700 });
            verify(bar);
            bar.y = Qt.binding(function () { return scene.height - bar.height; });
            waitForRendering(bar);
            bar.msgInput.forceActiveFocus();
            return bar.msgInput;
        }

        function typeText(text) {
            for (var i = 0; i < text.length; ++i)
                keyClick(text.charAt(i));
        }

        // A point in the middle of the character at index in the field.
        function pointAt(field, index) {
            var a = field.positionToRectangle(index);
            var b = field.positionToRectangle(index + 1);
            return { x: (a.x + b.x) / 2, y: a.y + a.height / 2 };
        }

        function rightClick(field, index) {
            var p = pointAt(field, index);
            mouseClick(field, p.x, p.y, Qt.RightButton);
        }

        function test_draftPerConversation_data() { return perBar(); }
        function test_draftPerConversation(data) {
            var field = makeBar(data);
            typeText("hello a");
            mouseClick(part("emo"));
            verify(part("emoj").visible);

            convoActivator.openConvo("convo-b");
            compare(field.text, "");
            verify(!part("emoj").visible);
            typeText("to b");

            mouseClick(part("emo"));
            convoActivator.openConvo("convo-a");
            compare(field.text, "hello a");
            compare(field.cursorPosition, 7);
            verify(!part("emoj").visible);
            convoActivator.openConvo("convo-b");
            compare(field.text, "to b");
            compare(field.cursorPosition, 4);
        }

        function test_draftClearedEmptiesTheField_data() { return perBar(); }
        function test_draftClearedEmptiesTheField(data) {
            var field = makeBar(data);
            typeText("sent");
            keyClick(Qt.Key_Return);
            compare(tovraWindow.messagesEntered, 1);
            convoActivator.clearCurrentDraft();
            compare(field.text, "");
            compare(field.cursorPosition, 0);
            compare(convoActivator.getDraftMessage(), "");
        }

        function test_resetEmptiesFieldAndDraft_data() { return perBar(); }
        function test_resetEmptiesFieldAndDraft(data) {
            var field = makeBar(data);
            typeText("gone");
            bar.reset();
            compare(field.text, "");
            compare(convoActivator.getDraftMessage(), "");
        }

        // A room without its member list yet: its draft shown, nothing typed, sent or attached.
        function test_notSyncedConversation_data() { return perBar(); }
        function test_notSyncedConversation(data) {
            var field = makeBar(data);
            convoActivator.drafts["room"] = "kept draft";
            var writes = convoActivator.draftWrites.length;
            convoActivator.openConvo("room", "notsynced");
            compare(field.text, "kept draft");
            verify(!field.enabled);
            verify(field.readOnly);
            compare(convoActivator.draftWrites.length, writes);
            mouseClick(part("paperclip"));
            compare(tovraWindow.dragDropArea.blockers, []);
            compare(part("fileDialog").dialog, null);
            rightClick(field, 1);
            verify(!part("menu").visible);

            convoActivator.convoState = "synced";
            verify(field.enabled);
            verify(!field.readOnly);
            field.forceActiveFocus();
            field.cursorPosition = field.text.length;
            typeText("!");
            compare(convoActivator.getDraftMessage(), "kept draft!");
        }

        function test_heightStaysInItsBounds_data() { return perBar(); }
        function test_heightStaysInItsBounds(data) {
            var field = makeBar(data);
            var low = TovraStyle.zoom(22) + 2 * TovraStyle.zoom(12);
            var high = TovraStyle.zoom(115) + 2 * TovraStyle.zoom(12);
            var empty = bar.height;
            verify(empty >= low);
            verify(empty < high);
            typeText("a");
            for (var i = 0; i < 12; ++i)
                keyClick(Qt.Key_Return, Qt.ShiftModifier);
            typeText("b");
            compare(bar.height, high);
            var view = findChild(bar, "scrollView");
            verify(view.contentHeight > view.height);
            // The caret stays in view at the bottom.
            verify(view.contentY > 0);
            for (i = 0; i < 13; ++i)
                keyClick(Qt.Key_Backspace);
            compare(field.text, "a");
            compare(bar.height, empty);
        }

        // Which rows a right click offers.
        function test_rightClickMenu_data() {
            return perBar([
                { tag: "flagged word", text: "teh cat", at: 1,
                  labels: ["<b>the</b>", "<b>tea</b>", "<b>ten</b>", "<b>tech</b>"] },
                { tag: "flagged word, clipboard", text: "teh cat", at: 1, clip: "x",
                  labels: ["<b>the</b>", "<b>tea</b>", "<b>ten</b>", "<b>tech</b>", "", "Paste"],
                  sigs: ["suggestion0", "suggestion1", "suggestion2", "suggestion3", "", "paste"] },
                { tag: "suggestion with markup", text: "my pasword", at: 5,
                  labels: ["<b>&lt;b&gt;password&lt;/b&gt;</b>", "<b>pass word</b>"] },
                { tag: "selection", text: "teh cat", select: [4, 7], at: 5,
                  labels: ["Cut", "Copy"], sigs: ["cut", "copy"], keeps: "cat" },
                { tag: "selection, clipboard", text: "teh cat", select: [4, 7], at: 5, clip: "x",
                  labels: ["Cut", "Copy", "Paste"], keeps: "cat" },
                { tag: "word outside the selection", text: "teh cat", select: [4, 7], at: 1,
                  labels: ["<b>the</b>", "<b>tea</b>", "<b>ten</b>", "<b>tech</b>"] },
                { tag: "clipboard only", text: "the cat", at: 5, clip: "x", labels: ["Paste"] },
                { tag: "nothing", text: "the cat", at: 5, labels: null }
            ]);
        }
        function test_rightClickMenu(data) {
            var field = makeBar(data);
            if (data.clip)
                clipboard.setText(data.clip);
            field.text = data.text;
            if (data.select)
                field.select(data.select[0], data.select[1]);
            rightClick(field, data.at);
            var menu = part("menu");
            if (data.labels === null) {
                verify(!menu.visible);
                return;
            }
            verify(menu.visible);
            compare(menu.labels, data.labels);
            if (data.sigs)
                compare(menu.sigs, data.sigs);
            compare(field.selectedText, data.keeps ? data.keeps : "");
            // Bottom edge at the click, in the bar's coordinates.
            var p = pointAt(field, data.at);
            var click = field.mapToItem(menu.parent, p.x, p.y);
            // (The click lands on whole pixels.)
            fuzzyCompare(menu.x, click.x, 1);
            fuzzyCompare(menu.y + menu.height, click.y, 1);
        }

        function test_suggestionReplacesTheWordClicked_data() {
            return perBar([
                { tag: "first suggestion", text: "oh teh cat", at: 5, sig: "suggestion0",
                  expected: "oh the cat", caret: 6 },
                { tag: "second suggestion", text: "oh teh cat", at: 3, sig: "suggestion1",
                  expected: "oh tea cat", caret: 6 },
                { tag: "markup inserted as text", text: "pasword", at: 2, sig: "suggestion0",
                  expected: "<b>password</b>", caret: 15 }
            ]);
        }
        function test_suggestionReplacesTheWordClicked(data) {
            var field = makeBar(data);
            field.text = data.text;
            rightClick(field, data.at);
            var menu = part("menu");
            verify(menu.visible);
            menu.menuItemClicked(data.sig);
            compare(field.text, data.expected);
            compare(field.cursorPosition, data.caret);
            compare(convoActivator.getDraftMessage(), data.expected);
        }

        function test_cutCopyPaste_data() { return perBar(); }
        function test_cutCopyPaste(data) {
            var field = makeBar(data);
            field.text = "one two";
            field.select(4, 7);
            rightClick(field, 5);
            var menu = part("menu");
            menu.menuItemClicked("copy");
            compare(clipboard.text(), "two");
            compare(field.text, "one two");
            menu.menuItemClicked("cut");
            compare(field.text, "one ");
            field.cursorPosition = 0;
            menu.menuItemClicked("paste");
            compare(field.text, "twoone ");
            compare(convoActivator.getDraftMessage(), "twoone ");
        }

        function test_fileDialog_data() { return perBar(); }
        function test_fileDialog(data) {
            makeBar(data);
            var picker = part("fileDialog");
            mouseClick(part("paperclip"));
            var dialog = picker.dialog;
            verify(dialog);
            verify(dialog.visible);
            compare(tovraWindow.dragDropArea.blockers, ["uploadfiledialog"]);
            compare(dialog.folder, dialog.docsUrl);
            verify(dialog.selectMultiple);
            verify(!dialog.selectFolder);
            dialog.reject();
            verify(!dialog.visible);
            compare(tovraWindow.dragDropArea.blockers, []);
            compare(tovraWindow.droppedFiles, []);

            // Wherever the user went last time, the next opening starts in the documents.
            dialog.folder = "file:///tmp";
            mouseClick(part("paperclip"));
            compare(picker.dialog, dialog);
            compare(dialog.folder, dialog.docsUrl);
            compare(tovraWindow.dragDropArea.blockers, ["uploadfiledialog"]);
            dialog.close();
            var urls = ["file:///home/me/a.txt", "file:///home/me/b c.png"];
            picker.acceptUrls(urls);
            compare(tovraWindow.dragDropArea.blockers, []);
            compare(tovraWindow.droppedFiles.length, 1);
            compare(tovraWindow.droppedFiles[0].length, 2);
            compare(String(tovraWindow.droppedFiles[0][0]), urls[0]);
            compare(String(tovraWindow.droppedFiles[0][1]), urls[1]);
        }

        function test_emoji_data() { return perBar(); }
        function test_emoji(data) {
            var field = makeBar(data);
            typeText("ab");
            field.cursorPosition = 1;
            var picker = part("emoj");
            mouseClick(part("emo"));
            verify(picker.visible);
            picker.emojiClicked("\ud83d\ude00");
            picker.emojiClicked("\u2764");
            verify(picker.visible);
            compare(field.text, "a\ud83d\ude00\u2764b");
            compare(convoActivator.getDraftMessage(), field.text);
            // Keys the field consumes leave it open; a typed key closes it.
            keyClick(Qt.Key_Escape);
            verify(picker.visible);
            keyClick(Qt.Key_X);
            verify(!picker.visible);
            mouseClick(part("emo"));
            verify(picker.visible);
            mouseClick(part("emo"));
            verify(!picker.visible);
        }

        function test_spellChecker_data() { return perBar(); }
        function test_spellChecker(data) {
            var field = makeBar(data);
            compare(spellCheckHelper.documents.length, 1);
            compare(spellCheckHelper.documents[0], field.textDocument);
            typeText("ab");
            compare(spellCheckHelper.typingCalls, [true, false, true, false]);
            compare(field.typing, false);
            // A send is no typing.
            keyClick(Qt.Key_Return);
            compare(spellCheckHelper.typingCalls.length, 4);
        }

        function test_placeholder_data() {
            return perBar([
                { tag: "no lifetime", ttl: 0, bor: 0, expected: "Expires in Off" },
                { tag: "expiry", ttl: 7200, bor: 0, expected: "Expires in 2 Hours" },
                { tag: "burn-on-read first", ttl: 7200, bor: 60, expected: "Expires in 1 Minute" },
                { tag: "capped", ttl: 99999999, bor: 0, expected: "Expires in 30 Days" },
                { tag: "burn-on-read capped", ttl: 60, bor: 99999999, expected: "Expires in 30 Days" }
            ]);
        }
        function test_placeholder(data) {
            var field = makeBar(data);
            convoActivator.openConvo("convo-t", "synced", data.ttl, data.bor);
            compare(field.placeholderText, data.expected);
        }
    }
}
