import QtQuick 2.9
import QtTest 1.2
import TovraTest 1.0

// The image bubble in a list like the message list: geometry by preview size, the busy indicator,
// the press that opens the lightbox, the menu button's hover, the menu, the lock, the colours and
// the strict preview id.
Item {
    id: top
    width: 1000
    height: 700

    ImageBubbleScene {
        id: scene
        anchors.fill: parent
    }

    SignalSpy { id: opens; target: tovraWindow; signalName: "openFile" }
    SignalSpy { id: saves; target: tovraWindow; signalName: "downloadFile" }
    SignalSpy { id: deletes; target: tovraWindow; signalName: "messageDeleteMessage" }

    PictureStore { id: pictures }

    WarningWatch { id: warnings }

    TestCase {
        id: test
        name: "ImageBubble"
        when: windowShown

        // The first platform menu made says once that the runner has no native menu: made here,
        // before the watch. Menus are read and triggered, not opened.
        function initTestCase() {
            for (var id of ["f00d-cafe-01", "0a1b-2c3d"])
                verify(pictures.store(id, 400, 200));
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

        function args(spy, i) {
            return Array.prototype.slice.call(spy.signalArguments[i]);
        }

        function sameColour(actual, expected) {
            verify(Qt.colorEqual(actual, expected), actual + " is not " + expected);
        }

        // Sizes at zoom 1: image, column, button place, and the content height the bubble keeps.
        function test_geometry_data() {
            return [
                { tag: "200x100", w: 200, h: 100, imgW: 200, column: 200, btnX: 150, btnY: 10,
                  content: 100 },
                { tag: "60x40 beside the image", w: 60, h: 40, imgW: 60, column: 120, btnX: 70,
                  btnY: 0, content: 40 },
                { tag: "60x20 button taller", w: 60, h: 20, imgW: 60, column: 120, btnX: 70,
                  btnY: 0, content: 26 },
                { tag: "75 wide widened", w: 75, h: 60, imgW: 75, column: 135, btnX: 85, btnY: 10,
                  content: 60 },
                { tag: "76 wide not", w: 76, h: 60, imgW: 76, column: 76, btnX: 26, btnY: 10,
                  content: 60 },
                { tag: "50 tall flush", w: 200, h: 50, imgW: 200, column: 200, btnX: 150, btnY: 0,
                  content: 50 },
                { tag: "51 tall moved down", w: 200, h: 51, imgW: 200, column: 200, btnX: 150,
                  btnY: 10, content: 51 },
                { tag: "400x300 bounded", w: 400, h: 300, imgW: 360, column: 360, btnX: 310,
                  btnY: 10, content: 300 },
                { tag: "300x400 bounded", w: 300, h: 400, imgW: 270, column: 270, btnX: 220,
                  btnY: 10, content: 400 },
                { tag: "360x360 kept", w: 360, h: 360, imgW: 360, column: 360, btnX: 310, btnY: 10,
                  content: 360 }
            ];
        }

        function test_geometry(data) {
            var b = show([{ previewImgWidth: data.w, previewImgHeight: data.h }]);
            var image = findChild(b, "previewImage");
            var column = findChild(b, "fileItemPreviewable");
            var button = findChild(b, "imgDownloadBtn");
            var status = findChild(b, "msgStatus");
            compare(image.width, data.imgW);
            compare(image.height, data.h);
            compare(column.width, data.column);
            compare(button.x, data.btnX);
            compare(button.y, data.btnY);
            // The status row (about 93 px here) is wider than the narrowest columns.
            compare(b.width, Math.max(data.column, status.width) + 20);
            if (data.column >= 120)
                compare(b.width, data.column + 20);
            compare(b.height, data.content + findChild(b, "bubbleMsgStatusArea").height + 20);
        }

        function test_wideStatusRowSetsTheWidth() {
            var b = show([{ previewImgWidth: 30, previewImgHeight: 30,
                            remainingttl: "Expires in 6 days 23 hours 59 minutes" }]);
            var status = findChild(b, "msgStatus");
            verify(status.width > findChild(b, "fileItemPreviewable").width, "status " + status.width);
            compare(b.width, status.width + 20);
        }

        function test_busyHidesOnceLoaded() {
            var b = show([{}]);
            var busy = findChild(b, "busy");
            verify(busy.visible);
            verify(busy.playing);
            b.previewImage.loaded = true;
            verify(!busy.visible);
            verify(!busy.playing);
            b.previewImage.loaded = false;
            verify(!busy.visible, "a later unload does not bring it back");
        }

        function test_pressOpensTheLightbox_data() {
            return [ { tag: "loading", loaded: false }, { tag: "loaded", loaded: true } ];
        }

        function test_pressOpensTheLightbox(data) {
            var b = show([{ fileName: "<b>beach</b>.jpg", filekey: "k-9", hrFileSize: "2.0 MB",
                            previewImg: "0a1b-2c3d", cloudFileName: "0a1b-2c3d" }]);
            b.previewImage.loaded = data.loaded;
            mousePress(b.previewImage, 20, b.previewImage.height - 10);
            mouseRelease(b.previewImage, 20, b.previewImage.height - 10);
            compare(tovraWindow.lightBox.shown.length, 1);
            compare(tovraWindow.lightBox.shown[0],
                    ["<b>beach</b>.jpg", "k-9", "2.0 MB", "0a1b-2c3d", "0a1b-2c3d"]);
        }

        function test_menuButtonHoverDisablesThePress() {
            var b = show([{ previewImgWidth: 200, previewImgHeight: 100 }]);
            var icon = findChild(b, "imgDownloadBtnImg");
            sameColour(icon.color, branding.fileMsgBubbleDownloadBtnOffColor);
            mouseMove(b.imgDownloadBtn, 5, 5);
            tryVerify(function () { return !b.previewImage.enabled; });
            sameColour(icon.color, branding.fileMsgBubbleDownloadBtnOnColor);
            mouseMove(b, 1, 1);
            tryVerify(function () { return b.previewImage.enabled; });
            sameColour(icon.color, branding.fileMsgBubbleDownloadBtnOffColor);
            compare(tovraWindow.lightBox.shown.length, 0);
        }

        // Open and Save for every type; delete when the network allows; recall only for own ones.
        function test_menuItems_data() {
            return [
                { tag: "received", inbox: true, supported: true, del: true, recall: false },
                { tag: "sent", inbox: false, supported: true, del: true, recall: true },
                { tag: "sent, unsupported", inbox: false, supported: false, del: false,
                  recall: false },
                { tag: "received, unsupported", inbox: true, supported: false, del: false,
                  recall: false }
            ];
        }

        function test_menuItems(data) {
            environmentMgr.deleteRecallMsgSupported = data.supported;
            var b = show([{ msgInbox: data.inbox, senderUserId: data.inbox ? "alex" : "me",
                            basicExtension: "EXE" }]);
            verify(findChild(b, "openItem").visible);
            verify(findChild(b, "saveItem").visible);
            compare(findChild(b, "deleteItem").visible, data.del);
            compare(findChild(b, "recallItem").visible, data.recall);
        }

        function test_menuTriggers() {
            var b = show([{ cloudFileName: "c10d-0001", filekey: "beef", fileName: "cat.png",
                            msgId: "m-7", msgInbox: false, senderUserId: "me" }]);
            findChild(b, "openItem").triggered();
            compare(opens.count, 1);
            compare(args(opens, 0), ["c10d-0001", "beef", "cat.png"]);
            findChild(b, "saveItem").triggered();
            compare(saves.count, 1);
            compare(args(saves, 0), ["c10d-0001", "beef", "cat.png"]);

            findChild(b, "recallItem").triggered();
            compare(tovraWindow.messageBoxes.length, 1);
            var box = tovraWindow.messageBoxes[0];
            compare(box.title, "Are you sure?");
            compare(box.msg, "This will recall this message/file from all participants' devices.");
            compare(box.buttons, ["Yes", "Cancel"]);
            box.callback(1);
            compare(deletes.count, 0);
            box.callback(0);
            compare(args(deletes, 0), ["convo-1", "m-7", true]);

            findChild(b, "deleteItem").triggered();
            tovraWindow.messageBoxes[1].callback(0);
            compare(args(deletes, 1), ["convo-1", "m-7", false]);

            tovraDashboardData.isServerConnected = false;
            findChild(b, "deleteItem").triggered();
            compare(tovraWindow.connectionErrors, 1);
            compare(tovraWindow.messageBoxes.length, 2);
        }

        function test_lockedBubbleTakesNoPress() {
            var b = show([{ msgInbox: true, isReadMsg: false }]);
            verify(b.bubbleLock.visible);
            verify(!findChild(b, "bubblePreviewArea").enabled);
            mouseClick(b.previewImage, 20, b.previewImage.height - 10);
            compare(tovraWindow.lightBox.shown.length, 0);
            tovraSettings.isAutoUnlockMessages = true;
            verify(!b.bubbleLock.visible);
        }

        function test_colours_data() {
            return [
                { tag: "received", sender: "alex", hit: "", bg: "chatMsgBubbleBgColor",
                  border: "chatMsgBubbleBorderColor", lipRight: false },
                { tag: "own", sender: "me", hit: "", bg: "chatMsgBubbleSelfBgColor",
                  border: "chatMsgBubbleSelfBorderColor", lipRight: true },
                { tag: "own search hit", sender: "me", hit: "i1",
                  bg: "chatMsgBubbleSearchHighlightBgColor",
                  border: "chatMsgBubbleSearchHighlightBorderColor", lipRight: true }
            ];
        }

        function test_colours(data) {
            scene.__searchResultMsgId = data.hit;
            var b = show([{ senderUserId: data.sender, msgInbox: data.sender !== "me" }]);
            sameColour(b.color, branding[data.bg]);
            sameColour(b.border.color, branding[data.border]);
            var lip = findChild(b, "bubbleAccent");
            sameColour(lip.backgroundColor, branding[data.bg]);
            sameColour(lip.color, branding[data.border]);
            compare(lip.x > b.width / 2, data.lipRight);
        }

        // Only a strict file id reaches the picture item; anything else keeps the placeholder.
        function test_previewSource_data() {
            return [
                { tag: "file id", previewImg: "3f2a-77c0-Ab", source: "3f2a-77c0-Ab" },
                { tag: "path", previewImg: "../../etc/passwd", source: "" },
                { tag: "resource", previewImg: "qrc:/images/lightbox_loading.png", source: "" },
                { tag: "dot name", previewImg: "photo.jpg", source: "" },
                { tag: "empty", previewImg: "", source: "" }
            ];
        }

        function test_previewSource(data) {
            var b = show([{ previewImg: data.previewImg, filepreviewkey: "00ff" }]);
            compare(b.previewImage.source, data.source);
            compare(b.previewImage.key, "00ff");
        }
    }
}
