import QtQuick 2.9
import QtTest 1.2
import TovraTest 1.0

// The screenshot bubble: the sender label, its size rules, fixed colours, the menu without
// recall, the press that opens the lightbox, the lock over the menu icon.
Item {
    id: top
    width: 1000
    height: 700

    ImageBubbleScene {
        id: scene
        anchors.fill: parent
        bubbleSource: "qrc:/filemessages/ScreenshotBubble.qml"
    }

    SignalSpy { id: deletes; target: tovraWindow; signalName: "messageDeleteMessage" }

    PictureStore { id: pictures }

    WarningWatch { id: warnings }

    TestCase {
        id: test
        name: "ScreenshotBubble"
        when: windowShown

        property string savedName: ""

        function initTestCase() {
            savedName = directoryModel.findItem("alex").displayName;
            verify(pictures.store("5c-1", 400, 200));
            show([{}]);
            scene.rows.clearRows();
            warnings.start();
        }
        function cleanupTestCase() { warnings.stop(); }

        function init() {
            tovraSettings.isAutoUnlockMessages = false;
            tovraDashboardData.isServerConnected = true;
            environmentMgr.deleteRecallMsgSupported = true;
            scene.__searchResultMsgId = "";
            tovraWindow.resetRecords();
            deletes.clear();
        }

        function cleanup() {
            scene.rows.clearRows();
            directoryModel.findItem("alex").displayName = savedName;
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

        function test_senderLabel_data() {
            return [
                { tag: "15 characters whole", name: "Abcdefghij Klmn",
                  text: "Abcdefghij Klmn:\nTook a screenshot" },
                { tag: "16 characters cut", name: "Abcdefghij Klmno",
                  text: "Abcdefghij Klmn... :\nTook a screenshot" },
                { tag: "markup stays text", name: "<b>Bo</b>",
                  text: "<b>Bo</b>:\nTook a screenshot" },
                { tag: "unknown sender", sender: "nobody", text: ":\nTook a screenshot" }
            ];
        }

        function test_senderLabel(data) {
            if (data.name !== undefined)
                directoryModel.findItem("alex").displayName = data.name;
            var b = show([{ isScreenshot: true, senderUserId: data.sender || "alex" }]);
            compare(b.senderLabel.text, data.text);
            compare(b.senderLabel.textFormat, Text.PlainText);
            verify(b.senderLabel.lineCount >= 2);
        }

        function test_size_data() {
            return [
                { tag: "200x100", w: 200, h: 100, width: 228 },
                { tag: "60 wide", w: 60, h: 40, width: 148 }
            ];
        }

        function test_size(data) {
            var b = show([{ previewImgWidth: data.w, previewImgHeight: data.h,
                            remainingttl: "Expires in 6 days 23 hours 59 minutes" }]);
            compare(b.width, data.width);
            compare(b.height, data.h + b.senderLabel.height
                    + findChild(b, "bubbleMsgStatusArea").height + 42);
            var column = findChild(b, "fileItemPreviewable");
            var inWindow = column.mapToItem(b, 0, 0);
            compare(inWindow.x, 14);
            compare(inWindow.y, b.senderLabel.y + b.senderLabel.height + 14);
        }

        // Whoever sent it, and also as a search hit: the screenshot colours.
        function test_fixedColours_data() {
            return [
                { tag: "received", sender: "alex", hit: "" },
                { tag: "own", sender: "me", hit: "" },
                { tag: "search hit", sender: "me", hit: "i1" }
            ];
        }

        function test_fixedColours(data) {
            scene.__searchResultMsgId = data.hit;
            var b = show([{ senderUserId: data.sender, msgInbox: data.sender !== "me" }]);
            sameColour(b.color, branding.screenshotMsgBubbleBgColor);
            sameColour(b.border.color, branding.screenshotMsgBubbleBorderColor);
            var lip = findChild(b, "bubbleAccent");
            sameColour(lip.color, branding.screenshotMsgBubbleBorderColor);
            sameColour(lip.backgroundColor, branding.screenshotMsgBubbleBgColor);
            sameColour(b.senderLabel.color, branding.screenshotMsgBubbleSenderLabelTextColor);
            compare(lip.x > b.width / 2, data.sender === "me");
        }

        function test_noRecall_data() {
            return [ { tag: "received", inbox: true }, { tag: "sent", inbox: false } ];
        }

        function test_noRecall(data) {
            var b = show([{ msgInbox: data.inbox, senderUserId: data.inbox ? "alex" : "me" }]);
            var texts = [];
            for (var i = 0; i < b.contextMenu.items.length; ++i) {
                if (b.contextMenu.items[i].visible)
                    texts.push(b.contextMenu.items[i].text);
            }
            compare(texts, ["Open", "Save as", "&Delete Message"]);
            findChild(b, "deleteItem").triggered();
            compare(tovraWindow.messageBoxes[0].msg,
                    "This message/file will delete from all your devices.");
            tovraWindow.messageBoxes[0].callback(0);
            compare(Array.prototype.slice.call(deletes.signalArguments[0]), ["convo-1", "i1", false]);
        }

        function test_menuIconHover() {
            var b = show([{}]);
            sameColour(b.imgDownloadBtn.color, branding.screenshotMsgBubbleMenuOffColor);
            mouseMove(b.imgDownloadBtn, 3, 3);
            tryVerify(function () { return !b.previewImage.enabled; });
            sameColour(b.imgDownloadBtn.color, branding.screenshotMsgBubbleMenuOnColor);
            mouseMove(b, 1, b.height - 1);
            tryVerify(function () { return b.previewImage.enabled; });
        }

        function test_pressOpensTheLightbox() {
            var b = show([{ fileName: "Screenshot 1.png", filekey: "k", hrFileSize: "88.0 KB",
                            previewImg: "5c-1", cloudFileName: "5c-1" }]);
            verify(findChild(b, "busy").visible);
            mouseClick(b.previewImage, 10, 10);
            compare(tovraWindow.lightBox.shown,
                    [["Screenshot 1.png", "k", "88.0 KB", "5c-1", "5c-1"]]);
            b.previewImage.loaded = true;
            verify(!findChild(b, "busy").visible);
        }

        // The lock lies over the whole bubble, the menu icon included.
        function test_lockCoversTheMenuIcon() {
            var b = show([{ msgInbox: true, isReadMsg: false }]);
            verify(b.bubbleLock.visible);
            var icon = b.imgDownloadBtn.mapToItem(b, b.imgDownloadBtn.width / 2,
                                                  b.imgDownloadBtn.height / 2);
            compare(b.childAt(icon.x, icon.y), b.bubbleLock);
            mouseClick(b.previewImage, 10, 10);
            compare(tovraWindow.lightBox.shown.length, 0);
        }
    }
}
