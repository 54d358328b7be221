import QtQuick 2.9
import QtTest 1.2
import TovraTest 1.0
import "qrc:/filemessages"

Item {
    id: stage
    width: 800
    height: 600

    Component { id: areaComponent; FileDragDropArea {} }

    FileDragger { id: dragger }
    WarningWatch { id: warnings }

    TestCase {
        name: "FileDragDropArea"
        when: windowShown

        property var area: null
        readonly property var files: ["file:///tmp/holiday.jpg", "file:///tmp/report.pdf"]

        function initTestCase() { warnings.start(); }
        function cleanupTestCase() { warnings.stop(); }

        function init() {
            tovraWindow.resetRecords();
            tovraSettings.fileTransfer = true;
            tovraDashboardData.online = true;
            secureRoomModel.clearConvos();
            oneToOneModel.clearConvos();
            secureRoomModel.addConvo("room-1", "Design");
            oneToOneModel.addConvo("convo-1", "alice");
            convoActivator.reset();
            convoActivator.openConvo("room-1", "synced");
            area = createTemporaryObject(areaComponent, stage);
            verify(area !== null);
        }

        // Any QML warning a case caused fails it.
        function cleanup() {
            var seen = warnings.take();
            verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
        }

        function dropTarget() { return findChild(area, "fileDragArea"); }
        function decoration() { return findChild(area, "dropDecoration"); }
        function shade() { return findChild(area, "shade"); }
        function showing() { return area.opacity === 1 && decoration().visible; }

        function test_start() {
            compare(area.opacity, 0);
            compare(area.color, Qt.rgba(0, 0, 0, 0));
            compare(area.width, stage.width);
            compare(area.height, stage.height);
            compare(shade().opacity, 1);
            compare(JSON.stringify(area.blockerLocker), JSON.stringify({ "default": false }));
            verify(!area.dragDropBlocked);
            verify(dropTarget().enabled);
        }

        // Each step: "+key" sets a blocker, "-key" clears one; then the flag after all steps.
        function test_blockers_data() {
            return [
                { tag: "one set", steps: ["+drawer"], blocked: true },
                { tag: "set and cleared", steps: ["+drawer", "-drawer"], blocked: false },
                { tag: "two keys, one cleared", steps: ["+msgdialog", "+lightbox", "-msgdialog"], blocked: true },
                { tag: "two keys, both cleared", steps: ["+msgdialog", "+lightbox", "-msgdialog", "-lightbox"], blocked: false },
                { tag: "set twice, cleared once", steps: ["+uploaddialog", "+uploaddialog", "-uploaddialog"], blocked: false },
                { tag: "cleared, never set", steps: ["-searchreshelpdialog"], blocked: false },
                { tag: "unknown cleared while another holds", steps: ["+drawer", "-invitescreen"], blocked: true },
            ];
        }

        function test_blockers(data) {
            for (var i = 0; i < data.steps.length; ++i) {
                var key = data.steps[i].substring(1);
                if (data.steps[i].charAt(0) === "+")
                    area.setBlocker(key);
                else
                    area.clearBlocker(key);
            }
            compare(area.dragDropBlocked, data.blocked);
            compare(dropTarget().enabled, !data.blocked);
            // Withdrawn keys stay in the table as false.
            for (var j = 0; j < data.steps.length; ++j)
                verify(area.blockerLocker.hasOwnProperty(data.steps[j].substring(1)));
            compare(area.blockerLocker["default"], false);
            compare(dragger.enter(area, 400, 300, files), !data.blocked);
            compare(showing(), !data.blocked);
            dragger.leave(area);
        }

        // A drop is possible only on line, with a room or a conversation, without a blocker and
        // with a conversation open.
        function test_enabling_data() {
            return [
                { tag: "all met", online: true, rooms: 1, convos: 1, blocked: false, open: "room-1", enabled: true },
                { tag: "off line", online: false, rooms: 1, convos: 1, blocked: false, open: "room-1", enabled: false },
                { tag: "no rooms, no conversations", online: true, rooms: 0, convos: 0, blocked: false, open: "room-1", enabled: false },
                { tag: "rooms only", online: true, rooms: 1, convos: 0, blocked: false, open: "room-1", enabled: true },
                { tag: "conversations only", online: true, rooms: 0, convos: 2, blocked: false, open: "convo-1", enabled: true },
                { tag: "blocked", online: true, rooms: 1, convos: 1, blocked: true, open: "room-1", enabled: false },
                { tag: "nothing open", online: true, rooms: 1, convos: 1, blocked: false, open: "", enabled: false },
            ];
        }

        function test_enabling(data) {
            tovraDashboardData.online = data.online;
            secureRoomModel.clearConvos();
            oneToOneModel.clearConvos();
            for (var r = 0; r < data.rooms; ++r)
                secureRoomModel.addConvo("room-" + r, "Room " + r);
            for (var c = 0; c < data.convos; ++c)
                oneToOneModel.addConvo("convo-" + c, "Person " + c);
            if (data.blocked)
                area.setBlocker("drawer");
            convoActivator.vgroupID = data.open;
            compare(dropTarget().enabled, data.enabled);

            compare(dragger.enter(area, 400, 300, files), data.enabled);
            compare(showing(), data.enabled);
            dragger.drop(area, 400, 300, files);
            compare(tovraWindow.droppedFiles.length, data.enabled ? 1 : 0);
            compare(area.opacity, 0);
        }

        function test_dragInAndOut() {
            verify(dragger.enter(area, 100, 100, files));
            compare(area.opacity, 1);
            verify(decoration().visible);
            compare(shade().opacity, 0.5);
            verify(dragger.move(area, 300, 200, files));
            dragger.leave(area);
            compare(area.opacity, 0);
            verify(!decoration().visible);
            // The shade keeps its later strength, for the next drag.
            compare(shade().opacity, 0.5);
            compare(tovraWindow.droppedFiles.length, 0);

            verify(dragger.enter(area, 100, 100, files));
            verify(showing());
            dragger.leave(area);
        }

        function test_dropSendsTheUrlsAsReceived() {
            verify(dragger.enter(area, 400, 300, files));
            verify(dragger.drop(area, 400, 300, files));
            compare(tovraWindow.droppedFiles.length, 1);
            var urls = tovraWindow.droppedFiles[0];
            compare(urls.length, 2);
            compare(String(urls[0]), files[0]);
            compare(String(urls[1]), files[1]);
            compare(area.opacity, 0);
            verify(!decoration().visible);
        }

        // Dragged text, not files: no dimming, nothing sent.
        function test_withoutUriList() {
            dragger.enter(area, 400, 300, files, false);
            compare(area.opacity, 0);
            compare(shade().opacity, 1);
            dragger.drop(area, 400, 300, files, false);
            compare(tovraWindow.droppedFiles.length, 0);
        }

        function test_unsyncedDropIsSwallowed() {
            convoActivator.convoState = "notsynced";
            verify(dragger.enter(area, 400, 300, files));
            verify(showing());
            verify(dragger.drop(area, 400, 300, files));
            compare(tovraWindow.droppedFiles.length, 0);
            compare(area.opacity, 0);
            verify(!decoration().visible);
        }

        function test_fileTransferOff() {
            tovraSettings.fileTransfer = false;
            verify(!area.visible);
            verify(!dragger.enter(area, 400, 300, files));
            dragger.drop(area, 400, 300, files);
            compare(tovraWindow.droppedFiles.length, 0);
            tovraSettings.fileTransfer = true;
            verify(area.visible);
            verify(dragger.enter(area, 400, 300, files));
            dragger.leave(area);
        }

        function test_decorationLayout() {
            verify(dragger.enter(area, 400, 300, files));
            var top = findChild(area, "topImg");
            var bottom = findChild(area, "bottomImg");
            compare(top.status, Image.Ready);
            compare(bottom.status, Image.Ready);
            var deco = decoration();
            verify(Math.abs(deco.x + deco.width / 2 - area.width / 2) <= 0.5);
            verify(Math.abs(deco.y + deco.height / 2 - (area.height / 2 - 40)) <= 0.5);
            var upload = findChild(area, "uploadLbl");
            compare(upload.text, "Upload");
            compare([upload.x, upload.y], [33, 70]);
            var imgs = findChild(area, "imgsLbl");
            compare(imgs.x + imgs.width, top.width - 30);
            // Both labels lie inside the top piece.
            verify(upload.x + upload.width < imgs.x, "labels overlap");
            verify(upload.y + upload.height <= top.height, "label below the top piece");
            compare(findChild(area, "dropLbl").text, "Drop a file here to upload it.");
            dragger.leave(area);
        }
    }
}
