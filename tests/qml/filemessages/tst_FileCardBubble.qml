import QtQuick 2.9
import QtTest 1.2
import TovraTest 1.0

// The file card in a list like the message list: its size and layout, plain names and the middle
// elision, the menu by blocked type, network permission and direction, what "Open" and "Save as"
// send, the delete and recall confirmations, the lock that makes the button dead, the hover tint,
// the press that opens the menu and the search colours of the frame.
Item {
    id: top
    width: 1000
    height: 700

    FileRowScene {
        id: scene
        anchors.fill: parent
    }

    SignalSpy { id: opens; target: tovraWindow; signalName: "openFile" }
    SignalSpy { id: saves; target: tovraWindow; signalName: "downloadFile" }
    SignalSpy { id: deletes; target: tovraWindow; signalName: "messageDeleteMessage" }
    // Presses that reach the download button's area, which opens the menu on each.
    SignalSpy { id: menuPresses; signalName: "pressed" }

    WarningWatch { id: warnings }

    TestCase {
        id: test
        name: "FileCardBubble"
        when: windowShown

        // The first platform menu made says once that the runner has no native menus: made here,
        // before the watch starts. Menus are read and triggered, not opened.
        function initTestCase() {
            show([{}]);
            scene.rows.clearRows();
            warnings.start();
        }
        function cleanupTestCase() { warnings.stop(); }

        function init() {
            tovraSettings.isAutoUnlockMessages = true;
            tovraDashboardData.isServerConnected = true;
            environmentMgr.deleteRecallMsgSupported = true;
            environmentMgr.filesBlackList = "";
            scene.__searchResultMsgId = "";
            tovraWindow.resetRecords();
            opens.clear();
            saves.clear();
            deletes.clear();
        }

        function cleanup() {
            scene.rows.clearRows();
            var seen = warnings.take();
            verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
        }

        function show(list) {
            scene.load(list);
            for (var i = 0; i < list.length; ++i)
                tryVerify(function () { return scene.bubble(i) !== null; }, TimeScale.scaledMs(5000), "row " + i);
            // Laid out; waitForRendering would wait out its timeout when no frame is pending.
            waitForItemPolished(scene.view);
            return scene.bubble(0);
        }

        function sameColour(actual, expected) {
            verify(Qt.colorEqual(actual, expected), actual + " is not " + expected);
        }

        function test_layout() {
            var b = show([{}]);
            compare(b.msgContentPadding, 10);
            compare(b.outerRect.width, 500);
            compare(b.outerRect.height, 70);
            compare(b.fileItemPreviewable.width, 500);
            compare(b.fileItemPreviewable.height, 71);
            compare(b.width, 520);
            compare(b.height, 71 + b.bubbleMsgStatusArea.height + 20);
            verify(b.bubbleMsgStatusArea.height > 0);
            // The card's face leaves a 1-unit strip of the border colour under it.
            verify(b.outerRect.y + b.outerRect.height < b.fileItemPreviewable.height);
            verify(b.fileItemPreviewable.clip);
            compare(b.bubblePreviewArea.x, 10);
            compare(b.downloadBtn.width, 40);
            compare(b.downloadBtn.height, 26);
            compare(b.downloadBtn.x + b.downloadBtn.width, 490);
            compare(b.downloadBtn.y, 10);
            compare(b.thumbIcon.x, 20);
            compare(b.thumbIcon.y, 15);
            compare(b.extension.x, b.thumbIcon.x + b.thumbIcon.width + 1);
            compare(b.fnameTxt.x, b.extension.x + b.extension.width + 15);
            compare(b.sizeAndType.x, b.fnameTxt.x);
            compare(b.sizeAndType.y, b.fnameTxt.y + b.fnameTxt.height + 2);
            // Status row in the bottom right corner, the star offered.
            compare(b.bubbleMsgStatusArea.width, 50);
            compare(b.bubbleMsgStatusArea.x + 50, b.width - 4);
            compare(b.bubbleMsgStatusArea.y + b.bubbleMsgStatusArea.height, b.height - 4);
            verify(b.msgStatus.canStar);
            compare(b.radius, 6);
            compare(b.border.width, 1);
            tryCompare(b.thumbIcon, "status", Image.Ready);
            tryCompare(b.downloadBtnImg, "status", Image.Ready);
            compare(b.thumbIcon.name, branding.fileMsgBubbleThumbnailImgSrc);
        }

        function test_texts() {
            var b = show([{ fileName: "<b>notes</b>.txt", hrMime: "<i>txt</i>", hrFileSize: "3 KB",
                            hrFileType: "<u>Text</u>" }]);
            compare(b.fnameTxt.text, "<b>notes</b>.txt");
            compare(b.extension.text, "<i>txt</i>");
            compare(b.sizeAndType.text, "3 KB <u>Text</u>");
            for (var t of [b.fnameTxt, b.extension, b.sizeAndType])
                compare(t.textFormat, Text.PlainText, "drawn as sent, never as markup");
            // Plain: the drawn width is that of the raw text, tags included.
            verify(b.fnameTxt.contentWidth > 0);
        }

        function test_elision() {
            var longName = "A very long file name that goes on and on about the quarterly figures "
                           + "of every department in the company - final version 7.pdf";
            var b = show([{ fileName: longName, hrFileType: "Portable Document Format file, printable" }]);
            verify(b.fnameTxt.truncated);
            compare(b.fnameTxt.elide, Text.ElideMiddle);
            compare(b.fnameTxt.x + b.fnameTxt.width, b.downloadBtn.x - 20, "20 px clear of the button");
            verify(b.fnameTxt.contentWidth <= b.fnameTxt.width);
            // The size and type line is not elided.
            compare(b.sizeAndType.elide, Text.ElideNone);
            verify(!b.sizeAndType.truncated);
            compare(b.sizeAndType.width, b.sizeAndType.implicitWidth);
        }

        // blocked × delete/recall supported × received.
        function test_menu_data() {
            var rows = [];
            for (var blocked of [false, true]) {
                for (var supported of [false, true]) {
                    for (var inbox of [false, true]) {
                        rows.push({ tag: (blocked ? "blocked" : "allowed") + ", "
                                         + (supported ? "supported" : "unsupported") + ", "
                                         + (inbox ? "received" : "sent"),
                                    blocked: blocked, supported: supported, inbox: inbox });
                    }
                }
            }
            return rows;
        }

        function test_menu(data) {
            environmentMgr.deleteRecallMsgSupported = data.supported;
            environmentMgr.filesBlackList = data.blocked ? "exe, BAT ,pdf" : "exe,bat";
            var b = show([{ msgInbox: data.inbox, sentMsg: !data.inbox, basicExtension: "pdf" }]);
            compare(findChild(b, "openItem").visible, !data.blocked);
            compare(findChild(b, "saveItem").visible, true);
            compare(findChild(b, "deleteItem").visible, data.supported);
            compare(findChild(b, "recallItem").visible, data.supported && !data.inbox);
            compare(findChild(b, "openItem").text, "Open");
            compare(findChild(b, "saveItem").text, "Save as");
            compare(findChild(b, "deleteItem").text, "&Delete Message");
            compare(findChild(b, "recallItem").text, "&Recall Message");
        }

        function test_menuFollowsTheSettings() {
            var b = show([{ msgInbox: false, basicExtension: "sh" }]);
            verify(findChild(b, "openItem").visible);
            environmentMgr.filesBlackList = "SH";
            verify(!findChild(b, "openItem").visible, "whole entries, in any case");
            environmentMgr.filesBlackList = "shx";
            verify(findChild(b, "openItem").visible, "no part of an entry");
            environmentMgr.deleteRecallMsgSupported = false;
            verify(!findChild(b, "deleteItem").visible);
            verify(!findChild(b, "recallItem").visible);
        }

        function test_openAndSave_data() {
            return [
                { tag: "Open", item: "openItem", spy: opens },
                { tag: "Save as", item: "saveItem", spy: saves },
            ];
        }

        function test_openAndSave(data) {
            var b = show([{ cloudFileName: "6B3A0F2E-9D44-4C1B-8E2A-0C5D7F1A2B3C", filekey: "a1b2c3",
                            fileName: "Budget 2027.xlsx" }]);
            findChild(b, data.item).triggered();
            compare(data.spy.count, 1);
            compare(Array.prototype.slice.call(data.spy.signalArguments[0]),
                    ["6B3A0F2E-9D44-4C1B-8E2A-0C5D7F1A2B3C", "a1b2c3", "Budget 2027.xlsx"]);
            compare(opens.count + saves.count, 1, "one request only");
            compare(tovraWindow.messageBoxes.length, 0);
        }

        function test_deleteRecall_data() {
            return [
                { tag: "delete, Yes", item: "deleteItem", press: 0, emitted: [["convo-1", "f9", false]],
                  msg: "This message/file will delete from all your devices." },
                { tag: "recall, Yes", item: "recallItem", press: 0, emitted: [["convo-1", "f9", true]],
                  msg: "This will recall this message/file from all participants' devices." },
                { tag: "delete, Cancel", item: "deleteItem", press: 1, emitted: [] },
                { tag: "recall, Cancel", item: "recallItem", press: 1, emitted: [] },
                { tag: "delete, index as text", item: "deleteItem", press: "0", emitted: [] },
                { tag: "delete, disconnected", item: "deleteItem", disconnected: true, emitted: [] },
                { tag: "recall, disconnected", item: "recallItem", disconnected: true, emitted: [] },
            ];
        }

        function test_deleteRecall(data) {
            tovraDashboardData.isServerConnected = !data.disconnected;
            var b = show([{ msgId: "f9", msgInbox: false, sentMsg: true }]);
            findChild(b, data.item).triggered();
            compare(tovraWindow.connectionErrors, data.disconnected ? 1 : 0);
            compare(tovraWindow.messageBoxes.length, data.disconnected ? 0 : 1);
            if (!data.disconnected) {
                var box = tovraWindow.messageBoxes[0];
                compare(box.title, "Are you sure?");
                compare(box.buttons, ["Yes", "Cancel"]);
                if (data.msg)
                    compare(box.msg, data.msg);
                box.callback(data.press);
            }
            compare(deletes.count, data.emitted.length);
            for (var i = 0; i < data.emitted.length; ++i)
                compare(Array.prototype.slice.call(deletes.signalArguments[i]), data.emitted[i]);
        }

        function test_pressOpensTheMenu() {
            var b = show([{}]);
            var area = b.downloadMouseArea;
            menuPresses.target = area;
            menuPresses.clear();
            compare(area.acceptedButtons, Qt.LeftButton);
            compare(area.cursorShape, Qt.PointingHandCursor);
            mousePress(b.downloadBtn, 20, 13, Qt.RightButton);
            mouseRelease(b.downloadBtn, 20, 13, Qt.RightButton);
            compare(menuPresses.count, 0, "no other button");
            mousePress(b.downloadBtn, 20, 13, Qt.LeftButton);
            compare(menuPresses.count, 1, "on the press, before the release");
            mouseRelease(b.downloadBtn, 20, 13, Qt.LeftButton);
            compare(menuPresses.count, 1);
        }

        function test_hover() {
            var b = show([{}]);
            sameColour(b.downloadBtnImg.color, branding.fileMsgBubbleDownloadBtnOffColor);
            mouseMove(b.downloadBtn, 20, 13);
            tryVerify(function () {
                return Qt.colorEqual(b.downloadBtnImg.color, branding.fileMsgBubbleDownloadBtnOnColor);
            });
            mouseMove(top, 1, 1);
            tryVerify(function () {
                return Qt.colorEqual(b.downloadBtnImg.color, branding.fileMsgBubbleDownloadBtnOffColor);
            });
        }

        function test_locked() {
            tovraSettings.isAutoUnlockMessages = false;
            var b = show([{ msgInbox: true, isReadMsg: false }]);
            verify(b.bubbleLock.visible);
            verify(!b.bubblePreviewArea.enabled);
            menuPresses.target = b.downloadMouseArea;
            menuPresses.clear();
            compare(b.bubbleLock.width, b.width);
            compare(b.bubbleLock.height, b.height);
            mousePress(b.downloadBtn, 20, 13);
            mouseRelease(b.downloadBtn, 20, 13);
            compare(menuPresses.count, 0, "the button is dead under the lock");
            // Read: the lock goes and the button works.
            scene.rows.setValue(0, "isReadMsg", true);
            verify(!b.bubbleLock.visible);
            mousePress(b.downloadBtn, 20, 13);
            mouseRelease(b.downloadBtn, 20, 13);
            compare(menuPresses.count, 1);
        }

        function test_lockRule_data() {
            return [
                { tag: "auto unlock", auto: true, inbox: true, read: false, locked: false },
                { tag: "received, unread", auto: false, inbox: true, read: false, locked: true },
                { tag: "received, read", auto: false, inbox: true, read: true, locked: false },
                { tag: "sent", auto: false, inbox: false, read: false, locked: false },
            ];
        }

        function test_lockRule(data) {
            tovraSettings.isAutoUnlockMessages = data.auto;
            var b = show([{ msgInbox: data.inbox, isReadMsg: data.read }]);
            compare(b.bubbleLock.visible, data.locked);
            compare(b.bubbleLock.isInbox, data.inbox);
            compare(b.bubbleLock.vgroupId, "convo-1");
            compare(b.bubbleLock.timestamp, 1797400000);
        }

        function test_colours_data() {
            return [
                { tag: "another's", sender: "alex", hit: false,
                  bg: "chatMsgBubbleBgColor", border: "chatMsgBubbleBorderColor" },
                { tag: "own", sender: "me", hit: false,
                  bg: "chatMsgBubbleSelfBgColor", border: "chatMsgBubbleSelfBorderColor" },
                { tag: "another's, search hit", sender: "alex", hit: true,
                  bg: "chatMsgBubbleSearchHighlightBgColor",
                  border: "chatMsgBubbleSearchHighlightBorderColor" },
                { tag: "own, search hit", sender: "me", hit: true,
                  bg: "chatMsgBubbleSearchHighlightBgColor",
                  border: "chatMsgBubbleSearchHighlightBorderColor" },
            ];
        }

        function test_colours(data) {
            var b = show([{ msgId: "42", senderUserId: data.sender, msgInbox: data.sender !== "me" }]);
            // Loose: the list may hold the id as a number.
            scene.__searchResultMsgId = data.hit ? 42 : "";
            sameColour(b.color, branding[data.bg]);
            sameColour(b.border.color, branding[data.border]);
            sameColour(b.bubbleAccent.backgroundColor, branding[data.bg]);
            sameColour(b.bubbleAccent.color, branding[data.border]);
            var own = data.sender === "me";
            compare(b.bubbleAccent.name, own ? branding.msgBubbleLipRightLineImgSrc
                                             : branding.msgBubbleLipLeftLineImgSrc);
            compare(b.bubbleAccent.backgroundName, own ? branding.msgBubbleLipRightFillImgSrc
                                                       : branding.msgBubbleLipLeftFillImgSrc);
            // The lip sticks out 7 px at the sender's top corner.
            compare(b.bubbleAccent.y, 0);
            if (own)
                compare(b.bubbleAccent.x + b.bubbleAccent.width, b.width + 7);
            else
                compare(b.bubbleAccent.x, -7);
        }
    }
}
