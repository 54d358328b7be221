import QtQuick 2.9
import QtQuick.Window 2.2
import QtTest 1.2
import TovraTest 1.0
import "qrc:/messagelist" as List

// The text bubble in a list like the message list: layout and sides, the plain text and what it
// writes back, the selection display, the lock, the menu and its actions, search colours.
Item {
    id: top
    width: 1000
    height: 700

    BubbleListScene {
        id: scene
        anchors.fill: parent
    }

    ConnectionProbe { id: probe }

    // The list's real selection, fed as the list feeds it; its state goes to the scene's.
    List.Selection { id: realSelection; listModel: scene.rows }

    SignalSpy { id: deletes; target: tovraWindow; signalName: "messageDeleteMessage" }

    WarningWatch { id: warnings }

    TestCase {
        id: test
        name: "MessageListItem"
        when: windowShown

        // The runner is no widgets application, so the first platform menu made says once that it
        // has no native menu; made here, before the watch. Menus are read and triggered, not opened.
        function initTestCase() {
            show([{ plainMessageText: "first" }]);
            scene.rows.clearRows();
            warnings.start();
        }
        function cleanupTestCase() { warnings.stop(); }

        function init() {
            tovraSettings.isAutoUnlockMessages = false;
            tovraDashboardData.isServerConnected = true;
            environmentMgr.deleteRecallMsgSupported = true;
            scene.__searchResultMsgId = "";
            scene.__selection.reset();
            tovraWindow.resetRecords();
            clipboard.setText("");
            deletes.clear();
        }

        // Any QML warning a case caused fails it.
        function cleanup() {
            scene.rows.clearRows();
            var seen = warnings.take();
            verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
        }

        function repeat(c, n) {
            return new Array(n + 1).join(c);
        }

        // Loads the rows (newest first) and waits for the bubble of each to be laid out.
        function sameColour(actual, expected) {
            verify(Qt.colorEqual(actual, expected), actual + " is not " + expected);
        }

        function show(list) {
            scene.load(list);
            for (var i = 0; i < list.length; ++i)
                tryVerify(function () { return scene.bubble(i) !== null; }, TimeScale.scaledMs(5000), "row " + i);
            // Laid out; waitForRendering would wait out its timeout when no frame is pending.
            waitForItemPolished(scene.view);
            return scene.bubble(0);
        }

        function item(b, name) {
            return findChild(b, name);
        }

        // Links are marked by the text's highlighter on its first pass after the row is made.
        function waitForLink(b, pos) {
            tryVerify(function () { return b.getLink(pos) !== ""; }, TimeScale.scaledMs(5000), "link marked at " + pos);
        }

        function test_width_data() {
            return [
                { tag: "30 characters: narrow", length: 30, share: 0.3 },
                { tag: "31 characters: wide", length: 31, share: 0.6 },
                { tag: "1 character", length: 1, share: 0.3 },
            ];
        }

        function test_width(data) {
            var b = show([{ plainMessageText: repeat("x", data.length) }]);
            compare(b.idNormalMsgtxt.rawTextLength, data.length);
            compare(b.width, scene.view.width - 20);
            compare(b.bubbleMsg.width, b.width * data.share);
        }

        // The text wraps inside the bubble, and the status row sits below it, never over it.
        function test_statusRowBelowText() {
            var b = show([{ plainMessageText: repeat("word ", 120), msgInbox: false, sentMsg: true }]);
            verify(b.idNormalMsgtxt.lineCount > 1);
            var text = b.idNormalMsgtxt;
            var textBottom = text.mapToItem(b.bubbleMsg, 0, text.contentHeight).y;
            var statusTop = b.bubbleMsgStatusArea.mapToItem(b.bubbleMsg, 0, 0).y;
            verify(statusTop >= textBottom, statusTop + " < " + textBottom);
            compare(b.bubbleMsg.height, text.contentHeight + b.bubbleMsgStatusArea.height + 10);
        }

        function test_emptyTextWritesNothing() {
            var b = show([{ plainMessageText: "", msgId: "e" }]);
            compare(b.idNormalMsgtxt.rawTextLength, 0);
            compare(b.idNormalMsgtxt.text, "");
            compare(b.bubbleMsg.width, b.width * 0.3);
            wait(0);
            compare(scene.writes.length, 0);
        }

        // Sender text is data: markup, entities and an image address are shown as typed, written
        // back as typed, and nothing is fetched from the address.
        function test_textIsDrawnLiterally() {
            var literal = "<img src=http://127.0.0.1:" + probe.port + "/x> **b** &amp;";
            var b = show([{ plainMessageText: literal }]);
            compare(b.idNormalMsgtxt.textFormat, TextEdit.PlainText);
            compare(b.idNormalMsgtxt.getText(0, b.idNormalMsgtxt.length), literal);
            tryCompare(scene.writes, "length", 2);
            compare(scene.writes[0].role, "processedMsg");
            compare(scene.writes[0].text, literal);
            compare(scene.writes[1].role, "strippedProcessedMsg");
            compare(scene.writes[1].text, literal);
            compare(scene.rows.value(0, "strippedProcessedMsg"), literal);
            compare(markdownEngine.htmlRequests, 0);
            // A frame is asked for, so the wait ends when it is drawn, not at its timeout.
            scene.view.Window.window.update();
            waitForRendering(scene.view);
            wait(200);
            compare(probe.connections, 0);
            compare(warnings.take(), []);

            // The probe does see a fetch: the same address in rich text is requested.
            var control = Qt.createQmlObject(
                "import QtQuick 2.9; Text { textFormat: Text.RichText }", top);
            control.text = "<img src=\"http://127.0.0.1:" + probe.port + "/x\">";
            tryVerify(function () { return probe.connections > 0; }, TimeScale.scaledMs(5000));
            control.destroy();
        }

        // Day line, name, badge and the space above the bubble, by where the row stands.
        function test_frame_data() {
            return [
                { tag: "first of day and run", day: true, badge: true, showsSender: true },
                { tag: "first of day, same sender", day: true, badge: false, showsSender: true },
                { tag: "first of run", day: false, badge: true, showsSender: true },
                { tag: "continuing", day: false, badge: false, showsSender: false },
            ];
        }

        function test_frame(data) {
            var b = show([{ plainMessageText: "hello", canShowDay: data.day, canShowBadge: data.badge,
                            headerDate: "Tuesday, 15 December" }]);
            compare(b.dateLine.height, data.day ? 50 : 1);
            compare(item(b, "msgSection").text, data.day ? "Tuesday, 15 December" : "");
            compare(item(b, "idline").visible, data.day);
            compare(b.badge.visible, data.showsSender);
            compare(b.idMsgSender.text, data.showsSender ? "Alex Sample" : "");
            compare(b.msgSpacing, data.showsSender ? 25 : 0);
            compare(b.badgeColumn.width, 70);
            compare(b.bubbleMsg.y, b.dateLine.height + b.msgSpacing);
            if (!data.showsSender) {
                compare(b.badgeColumn.height, 1);
                compare(b.height, b.dateLine.height + b.bubbleMsg.height + 6);
            } else {
                compare(b.height, b.dateLine.height
                        + Math.max(b.bubbleMsg.height + 25, b.badgeColumn.height) + 6);
            }
        }

        // Own messages stand on the right with the lip out on the right; others mirrored.
        function test_sides_data() {
            return [
                { tag: "own", sender: "me", self: true },
                { tag: "other", sender: "alex", self: false },
            ];
        }

        function test_sides(data) {
            var b = show([{ plainMessageText: "hi", senderUserId: data.sender, canShowBadge: true,
                            msgInbox: !data.self, sentMsg: data.self }]);
            var bubble = b.bubbleMsg;
            var lip = b.bubbleAccent;
            compare(b.isSelf, data.self);
            if (data.self) {
                compare(b.idMsgSender.text, "Me");
                compare(b.badgeColumn.x + b.badgeColumn.width, b.width);
                compare(bubble.x + bubble.width, b.badgeColumn.x);
                compare(lip.x + lip.width, bubble.width + 7);
                compare(lip.name, branding.msgBubbleLipRightLineImgSrc);
                compare(lip.backgroundName, branding.msgBubbleLipRightFillImgSrc);
                sameColour(bubble.color, branding.chatMsgBubbleSelfBgColor);
                sameColour(lip.backgroundColor, branding.chatMsgBubbleSelfBgColor);
            } else {
                compare(b.badgeColumn.x, 0);
                compare(bubble.x, b.badgeColumn.width);
                compare(lip.x, -7);
                compare(lip.name, branding.msgBubbleLipLeftLineImgSrc);
                compare(lip.backgroundName, branding.msgBubbleLipLeftFillImgSrc);
                sameColour(bubble.color, branding.chatMsgBubbleBgColor);
                sameColour(lip.backgroundColor, branding.chatMsgBubbleBgColor);
            }
            compare(lip.y, 0);
            tryCompare(lip, "status", Image.Ready);
        }

        // Rows 2 to 8 under a selection from (3, 4) to (7, end): each shows its share.
        function test_selectionDisplay_data() {
            return [
                { tag: "end offset 10", endOffset: 10, last: 10 },
                { tag: "end offset -1: to the end", endOffset: -1, last: 20 },
            ];
        }

        function test_selectionDisplay(data) {
            var list = [];
            for (var i = 0; i < 10; ++i)
                list.push({ plainMessageText: "row " + i + " " + repeat("t", 14), msgId: "m" + i });
            show(list);
            scene.__selection.set(true, 3, 4, 7, data.endOffset);
            var expected = { 2: null, 3: [4, 20], 4: [0, 20], 5: [0, 20], 6: [0, 20],
                             7: [0, data.last], 8: null };
            for (var row = 2; row <= 8; ++row) {
                var b = scene.bubble(row);
                var want = expected[row];
                compare(b.__isItemSelected, want !== null, "row " + row);
                compare(b.idNormalMsgtxt.selectionStart, want ? want[0] : b.idNormalMsgtxt.cursorPosition,
                        "row " + row);
                compare(b.idNormalMsgtxt.selectionEnd, want ? want[1] : b.idNormalMsgtxt.cursorPosition,
                        "row " + row);
                compare(item(b, "copyItem").visible, want !== null);
                compare(item(b, "selectMessageItem").visible, want === null);
                compare(item(b, "selectAllItem").visible, want === null);
            }

            // An invalid selection clears every row, those between its ends too.
            scene.__selection.set(false, 3, 4, 7, data.endOffset);
            for (row = 2; row <= 8; ++row) {
                b = scene.bubble(row);
                verify(!b.__isItemSelected, "row " + row);
                compare(b.idNormalMsgtxt.selectedText, "");
                verify(!item(b, "copyItem").visible);
                verify(item(b, "selectMessageItem").visible);
            }
        }

        // What a drag makes of the selection is what the bubbles highlight: inside one row the
        // characters between the two points; across rows every row whole, whatever the offsets.
        function test_dragShownByTheBubbles() {
            var texts = ["newest row here", "the middle row text", "oldest row here"];
            show([{ plainMessageText: texts[0] }, { plainMessageText: texts[1] },
                  { plainMessageText: texts[2] }]);
            var pass = function () {
                scene.__selection.set(realSelection.isValid, realSelection.startItemIndex,
                                      realSelection.startOffset, realSelection.endItemIndex,
                                      realSelection.endOffset);
            };
            var shown = function () {
                return [0, 1, 2].map(function (row) {
                    return scene.bubble(row).idNormalMsgtxt.selectedText;
                });
            };
            realSelection.mousePressed(1, 9);
            realSelection.mouseMoved(1, 4);
            pass();
            compare(shown(), ["", texts[1].substring(4, 9), ""]);
            realSelection.mouseMoved(0, 4);
            pass();
            compare(shown(), [texts[0], texts[1], ""]);
            realSelection.mouseReleased(0, 4);
            realSelection.deselect();
        }

        // A row made after the selection started shows its share at once (the list's onLoaded).
        function test_selectionOnLoad() {
            scene.__selection.set(true, 0, 2, 0, 5);
            var b = show([{ plainMessageText: "abcdefgh" }]);
            compare(b.idNormalMsgtxt.selectedText, "cde");
        }

        function test_lock_data() {
            return [
                { tag: "received unread", inbox: true, read: false, auto: false, locked: true },
                { tag: "received unread, auto-unlock", inbox: true, read: false, auto: true,
                  locked: false },
                { tag: "received read", inbox: true, read: true, auto: false, locked: false },
                { tag: "sent", inbox: false, read: false, auto: false, locked: false },
            ];
        }

        function test_lock(data) {
            tovraSettings.isAutoUnlockMessages = data.auto;
            var b = show([{ plainMessageText: "secret words", msgInbox: data.inbox,
                            sentMsg: !data.inbox, isReadMsg: data.read, canShowBadge: true }]);
            compare(b.bubbleLock.visible, data.locked);
            compare(b.contentArea.enabled, !data.locked);
            var text = b.idNormalMsgtxt;
            var p = text.mapToItem(b, 2, 2);
            compare(b.isSelectable(p.x, p.y), !data.locked);
            if (data.locked) {
                compare(b.bubbleLock.vgroupId, "convo-1");
                compare(b.bubbleLock.isInbox, true);
            }
        }

        // The contract the list drives selection and link clicks with.
        function test_listContract() {
            var b = show([{ plainMessageText: "see https://example.org/a now 5551234",
                            canShowBadge: true }]);
            var text = b.idNormalMsgtxt;
            var linkPos = text.text.indexOf("example");
            waitForLink(b, linkPos);
            var r = text.positionToRectangle(linkPos);
            var p = text.mapToItem(b, r.x + 1, r.y + r.height / 2);
            compare(b.textPositionAt(p.x, p.y), linkPos);
            compare(b.getLink(linkPos), "https://example.org/a");
            compare(b.getLink(1), "");
            verify(b.isSelectable(p.x, p.y));
            var onBadge = b.badge.mapToItem(b, b.badge.width / 2, b.badge.height / 2);
            verify(!b.isSelectable(onBadge.x, onBadge.y));
            var onStatus = b.msgStatus.mapToItem(b, b.msgStatus.width / 2, b.msgStatus.height / 2);
            verify(b.msgStatus.visible);
            verify(!b.isSelectable(onStatus.x, onStatus.y));
        }

        function hoverAt(b, pos) {
            var text = b.idNormalMsgtxt;
            var r = text.positionToRectangle(pos);
            var area = item(b, "textMouseArea");
            mouseMove(area, r.x, r.y + r.height / 2);
            mouseMove(area, r.x + 1, r.y + r.height / 2);
        }

        // Which items a menu opened over the text offers, and what they do.
        function test_menuHoverItems() {
            var b = show([{ plainMessageText: "mail kim@example.org or call 5551234 or https://a.example" }]);
            var text = b.idNormalMsgtxt;
            var copyLink = item(b, "copyLinkItem");
            var copyNumber = item(b, "copyNumberItem");
            verify(!copyLink.visible);
            verify(!copyNumber.visible);

            waitForLink(b, text.text.indexOf("example.org"));
            hoverAt(b, text.text.indexOf("example.org"));
            compare(text.hoverLink, "mailto:kim@example.org");
            verify(copyLink.visible);
            verify(!copyNumber.visible);
            copyLink.triggered();
            compare(clipboard.text(), "kim@example.org");

            hoverAt(b, text.text.indexOf("a.example") + 2);
            compare(text.hoverLink, "https://a.example");
            copyLink.triggered();
            compare(clipboard.text(), "https://a.example");

            hoverAt(b, text.text.indexOf("5551234") + 1);
            compare(text.hoverLink, "");
            compare(text.hoverNumber, "5551234");
            verify(!copyLink.visible);
            verify(copyNumber.visible);
            copyNumber.triggered();
            compare(clipboard.text(), "5551234");

            // Leaving the text keeps the last values.
            mouseMove(top, 1, 1);
            compare(text.hoverNumber, "5551234");
        }

        function test_menuSelectionItems() {
            show([{ plainMessageText: "one" }, { plainMessageText: "two" }]);
            var b = scene.bubble(1);
            item(b, "selectMessageItem").triggered();
            item(b, "selectAllItem").triggered();
            scene.__selection.set(true, 0, 0, 1, -1);
            item(b, "copyItem").triggered();
            compare(scene.__selection.calls, [["selectEntireItem", 1], ["selectAllItems"],
                                              ["copyToClipboard"]]);
        }

        function test_menuDeleteRecallItems_data() {
            return [
                { tag: "own, supported", inbox: false, supported: true, del: true, recall: true },
                { tag: "received, supported", inbox: true, supported: true, del: true, recall: false },
                { tag: "own, unsupported", inbox: false, supported: false, del: false, recall: false },
                { tag: "received, unsupported", inbox: true, supported: false, del: false,
                  recall: false },
            ];
        }

        function test_menuDeleteRecallItems(data) {
            environmentMgr.deleteRecallMsgSupported = data.supported;
            var b = show([{ plainMessageText: "x", msgInbox: data.inbox, sentMsg: !data.inbox }]);
            compare(item(b, "deleteItem").visible, data.del);
            compare(item(b, "recallItem").visible, data.recall);
            compare(item(b, "deleteItem").text, "&Delete Message");
            compare(item(b, "recallItem").text, "&Recall Message");
        }

        function test_deleteRecall_data() {
            return [
                { tag: "delete, Yes", menuItem: "deleteItem", connected: true, press: 0,
                  emitted: [["convo-1", "m7", false]] },
                { tag: "recall, Yes", menuItem: "recallItem", connected: true, press: 0,
                  emitted: [["convo-1", "m7", true]] },
                { tag: "delete, Cancel", menuItem: "deleteItem", connected: true, press: 1, emitted: [] },
                { tag: "recall, Cancel", menuItem: "recallItem", connected: true, press: 1, emitted: [] },
                { tag: "delete, disconnected", menuItem: "deleteItem", connected: false, emitted: [] },
                { tag: "recall, disconnected", menuItem: "recallItem", connected: false, emitted: [] },
            ];
        }

        function test_deleteRecall(data) {
            tovraDashboardData.isServerConnected = data.connected;
            var b = show([{ plainMessageText: "x", msgId: "m7", msgInbox: false, sentMsg: true }]);
            item(b, data.menuItem).triggered();
            if (!data.connected) {
                compare(tovraWindow.connectionErrors, 1);
                compare(tovraWindow.messageBoxes.length, 0);
            } else {
                compare(tovraWindow.connectionErrors, 0);
                compare(tovraWindow.messageBoxes.length, 1);
                var box = tovraWindow.messageBoxes[0];
                compare(box.title, "Are you sure?");
                compare(box.msg, data.menuItem === "recallItem"
                        ? "This will recall this message/file from all participants' devices."
                        : "This message/file will delete from all your devices.");
                compare(box.buttons, ["Yes", "Cancel"]);
                box.callback(data.press);
            }
            compare(deletes.count, data.emitted.length);
            for (var i = 0; i < data.emitted.length; ++i)
                compare(Array.prototype.slice.call(deletes.signalArguments[i]), data.emitted[i]);
        }

        // The search hit takes the highlight colours on body, border and lip, on either side.
        function test_searchColours_data() {
            return [{ tag: "own", sender: "me" }, { tag: "other", sender: "alex" }];
        }

        function test_searchColours(data) {
            var b = show([{ plainMessageText: "found", msgId: "hit", senderUserId: data.sender },
                          { plainMessageText: "not", msgId: "miss", senderUserId: data.sender }]);
            scene.__searchResultMsgId = "hit";
            sameColour(b.bubbleMsg.color, branding.chatMsgBubbleSearchHighlightBgColor);
            sameColour(b.bubbleMsg.border.color, branding.chatMsgBubbleSearchHighlightBorderColor);
            sameColour(b.bubbleAccent.backgroundColor, branding.chatMsgBubbleSearchHighlightBgColor);
            sameColour(b.bubbleAccent.color, branding.chatMsgBubbleSearchHighlightBorderColor);
            var other = scene.bubble(1);
            sameColour(other.bubbleMsg.color, data.sender === "me" ? branding.chatMsgBubbleSelfBgColor
                                                                   : branding.chatMsgBubbleBgColor);
            scene.__searchResultMsgId = "";
            sameColour(b.bubbleMsg.color, data.sender === "me" ? branding.chatMsgBubbleSelfBgColor
                                                               : branding.chatMsgBubbleBgColor);
        }
    }
}
