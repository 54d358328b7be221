import QtQuick 2.9
import QtTest 1.2
import TovraTest 1.0
import "qrc:/convolist"

// The rows of the room list and of the conversation list over the model stand-ins: colours by
// state, the active row, opening, the remove flows with their boxes, verification pictures and the
// unread counter.
Item {
    id: top
    width: 1020
    height: 675

    ConvoListWindow {
        id: tovraWindow
        convoListArea: area

        ConvoListArea {
            id: area
            x: 0
            y: 0
            width: 320
            height: 600
        }
    }

    WarningWatch { id: warnings }

    TestCase {
        id: test
        name: "ConvoRows"
        when: windowShown

        function initTestCase() { warnings.start(); }
        function cleanupTestCase() { warnings.stop(); }

        function init() {
            secureRoomModel.clearConvos();
            oneToOneModel.clearConvos();
            convoActivator.reset();
            convoActivator.landingActivations = 0;
            tovraDashboardData.isServerConnected = true;
            environmentMgr.roomsEnabled = true;
            environmentMgr.canCreateRoom = true;
            environmentMgr.verificationMode = 1;
            mouseMove(top, 600, 600);
            tovraWindow.reset();
        }

        function cleanup() {
            var seen = warnings.take();
            verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
        }

        function sameColour(actual, expected, what) {
            verify(Qt.colorEqual(actual, expected), (what || "") + ": " + actual + " is not " + expected);
        }

        function roomRow(i) {
            var view = findChild(area.roomList, "secureRoomListView");
            // The view applies model changes when it lays out; until then it shows the old rows.
            view.forceLayout();
            tryVerify(function () { return view.itemAtIndex(i) !== null; }, TimeScale.scaledMs(5000), "room row " + i);
            return view.itemAtIndex(i);
        }

        function convoRow(i) {
            var view = findChild(area.convoList, "convoListView");
            view.forceLayout();
            tryVerify(function () { return view.itemAtIndex(i) !== null; }, TimeScale.scaledMs(5000), "conversation row " + i);
            return view.itemAtIndex(i);
        }

        function part(row, name) {
            var item = findChild(row, name);
            verify(item !== null, "no " + name);
            return item;
        }

        function test_roomRowColours_data() {
            return [
                { tag: "synced, plain", synced: true, active: false, hover: false,
                  bar: "snListItemBgColor", text: "snListItemTextColor" },
                { tag: "synced, under the pointer", synced: true, active: false, hover: true,
                  bar: "snListItemOnBgColor", text: "snListItemOnTextColor" },
                { tag: "synced, active", synced: true, active: true, hover: false,
                  bar: "snListItemSelBgColor", text: "snListItemSelTextColor" },
                { tag: "synced, active under the pointer", synced: true, active: true, hover: true,
                  bar: "snListItemSelBgColor", text: "snListItemSelTextColor" },
                { tag: "syncing, plain", synced: false, active: false, hover: false,
                  bar: "snListItemBgColor", literal: "#666" },
                { tag: "syncing, under the pointer", synced: false, active: false, hover: true,
                  bar: "snListItemOnBgColor", literal: "#666" },
                { tag: "syncing, active", synced: false, active: true, hover: true,
                  bar: "snListItemSelBgColor", literal: "#888" },
            ];
        }

        function test_roomRowColours(data) {
            secureRoomModel.addConvo("room-1", "Room one", { isStateSynced: data.synced });
            var row = roomRow(0);
            if (data.active)
                convoActivator.activateConvo("room-1");
            var bar = part(row, "hoverBar");
            if (data.hover)
                mouseMove(bar, 20, bar.height / 2);
            tryCompare(row, "hoverHighlight", data.hover);
            compare(row.activeConvoFlag, data.active);
            sameColour(bar.color, branding[data.bar], "bar");
            var name = part(row, "descriptionTxt");
            sameColour(name.color, data.literal ? data.literal : branding[data.text], "name");
            compare(name.font.bold, data.active);
            compare(name.font.family, data.active ? fonts.osBold.name : fonts.osSemiBold.name);
            compare(part(row, "syncingBadge").visible, !data.synced);
            compare(part(row, "removeConvoX").opacity, data.hover ? 1 : 0);
        }

        function test_activeRowFollowsTheController() {
            secureRoomModel.addConvo("room-1", "Room one");
            oneToOneModel.addConvo("convo-1", "Alex");
            var room = roomRow(0), convo = convoRow(0);
            mouseClick(part(room, "hoverBar"), 20, 10);
            compare(tovraWindow.calls, ["hideSendVerificationVideo", "focusMessageInput"]);
            compare(convoActivator.activations, ["activate|room-1"]);
            verify(room.activeConvoFlag);
            mouseClick(part(convo, "hoverBar"), 20, 10);
            compare(convoActivator.activations, ["activate|room-1", "activate|convo-1"]);
            verify(!room.activeConvoFlag, "the room row drops its mark");
            verify(convo.activeConvoFlag);
            compare(part(convo, "descriptionTxt").font.pointSize, part(room, "descriptionTxt").font.pointSize - 1);
        }

        // Which box the remove button opens, and what each answer sends.
        function test_roomRemoveBoxes_data() {
            return [
                { tag: "member", master: false, masters: [], box: "Are you sure?",
                  answer: 0, sent: ["leaveRoomAccepted|room-1"] },
                { tag: "member, cancel", master: false, masters: ["a", "b"], box: "Are you sure?",
                  answer: 1, sent: [] },
                { tag: "one of two moderators", master: true, masters: ["me", "b"], box: "Are you sure?",
                  answer: 0, sent: ["leaveRoomAccepted|room-1"] },
                { tag: "only moderator", master: true, masters: ["me"], box: "Can't Leave",
                  answer: 1, deleteAnswer: 1, sent: ["removeRoomAccepted|room-1"] },
                { tag: "moderator list empty", master: true, masters: [], box: "Can't Leave",
                  answer: 1, deleteAnswer: 1, sent: ["removeRoomAccepted|room-1"] },
                { tag: "only moderator, OK", master: true, masters: ["me"], box: "Can't Leave",
                  answer: 0, sent: [] },
                { tag: "only moderator, delete cancelled", master: true, masters: ["me"], box: "Can't Leave",
                  answer: 1, deleteAnswer: 0, sent: [] },
            ];
        }

        function test_roomRemoveBoxes(data) {
            secureRoomModel.addConvo("room-1", "Room one", { isMaster: data.master, convoMasters: data.masters });
            var row = roomRow(0);
            mousePress(part(row, "removeConvoX"), 5, 5);
            mouseRelease(part(row, "removeConvoX"), 5, 5);
            compare(tovraWindow.boxes.length, 1);
            compare(tovraWindow.boxes[0].title, data.box);
            compare(tovraWindow.boxes[0].buttons,
                    data.box === "Can't Leave" ? ["OK", "Delete Room"] : ["Leave", "Cancel"]);
            tovraWindow.answer(data.answer);
            if (data.deleteAnswer !== undefined) {
                compare(tovraWindow.boxes.length, 2);
                compare(tovraWindow.boxes[1].buttons, ["Cancel", "Delete"]);
                tovraWindow.answer(data.deleteAnswer);
            }
            var sent = tovraWindow.calls.filter(function (c) { return c.indexOf("Accepted") > 0; });
            compare(sent, data.sent);
        }

        function test_offlineSendsNothing_data() {
            return [
                { tag: "room: before the box", room: true, dropBefore: true },
                { tag: "room: leave confirmed offline", room: true, dropBefore: false },
                { tag: "conversation: before the box", room: false, dropBefore: true },
                { tag: "conversation: confirmed offline", room: false, dropBefore: false },
            ];
        }

        function test_offlineSendsNothing(data) {
            var row;
            if (data.room) {
                secureRoomModel.addConvo("room-1", "Room one");
                row = roomRow(0);
            } else {
                oneToOneModel.addConvo("convo-1", "Alex");
                row = convoRow(0);
            }
            if (data.dropBefore)
                tovraDashboardData.isServerConnected = false;
            mousePress(part(row, "removeConvoX"), 5, 5);
            mouseRelease(part(row, "removeConvoX"), 5, 5);
            if (!data.dropBefore) {
                tovraDashboardData.isServerConnected = false;
                tovraWindow.answer(0);
            }
            compare(tovraWindow.calls.filter(function (c) { return c.indexOf("Accepted") > 0; }), []);
            compare(tovraWindow.calls[tovraWindow.calls.length - 1], "connectionError");
            compare(tovraWindow.boxes.length, data.dropBefore ? 0 : 1);
        }

        // Deleting the last conversation empties the header before the request goes out.
        function test_conversationDelete_data() {
            return [
                { tag: "the only conversation", others: 0, answer: 0,
                  calls: ["messageBox|Are you sure?", "clearHeader", "remove1To1Accepted|convo-1"] },
                { tag: "one of two", others: 1, answer: 0,
                  calls: ["messageBox|Are you sure?", "remove1To1Accepted|convo-1"] },
                { tag: "cancelled", others: 0, answer: 1, calls: ["messageBox|Are you sure?"] },
            ];
        }

        function test_conversationDelete(data) {
            secureRoomModel.addConvo("room-1", "Room one");
            oneToOneModel.addConvo("convo-1", "Alex");
            for (var i = 0; i < data.others; ++i)
                oneToOneModel.addConvo("convo-x" + i, "Other " + i);
            var row = convoRow(0);
            tovraWindow.reset();
            mousePress(part(row, "removeConvoX"), 5, 5);
            mouseRelease(part(row, "removeConvoX"), 5, 5);
            compare(tovraWindow.boxes[0].buttons, ["Confirm", "Cancel"]);
            tovraWindow.answer(data.answer);
            compare(tovraWindow.calls, data.calls);
        }

        // The picture for each verification state under each network policy.
        function test_verifyPictures_data() {
            var grey = "qrc:/images/icon_verify_pending_grey_small.png";
            var orange = "qrc:/images/icon_verify_pending_orange_small.png";
            var declined = "qrc:/images/icon_verify_declined_small.png";
            var none = "qrc:/images/transparentpixel.png";
            // by mode: required, optional, none
            var table = [[0, grey, none], [1, grey, grey], [2, grey, grey], [3, orange, orange],
                         [4, none, none], [5, declined, declined], [6, none, none], [7, none, none],
                         [9, none, none]];
            var rows = [];
            for (var i = 0; i < table.length; ++i) {
                rows.push({ tag: "state " + table[i][0] + ", required", state: table[i][0], mode: 0, picture: table[i][1] });
                rows.push({ tag: "state " + table[i][0] + ", optional", state: table[i][0], mode: 1, picture: table[i][2] });
                rows.push({ tag: "state " + table[i][0] + ", none", state: table[i][0], mode: 2, picture: none });
            }
            return rows;
        }

        function test_verifyPictures(data) {
            environmentMgr.verificationMode = data.mode;
            oneToOneModel.addConvo("convo-1", "Alex", { keyVerState: data.state });
            var icon = part(convoRow(0), "verifyIcon");
            compare(String(icon.source), data.picture);
            tryCompare(icon, "status", Image.Ready);
            verify(icon.visible);
        }

        function test_verifyPictureFollowsItsInputs() {
            environmentMgr.verificationMode = 1;
            oneToOneModel.addConvo("convo-1", "Alex", { keyVerState: 0 });
            var icon = part(convoRow(0), "verifyIcon");
            compare(String(icon.source), "qrc:/images/transparentpixel.png");
            environmentMgr.verificationMode = 0;
            compare(String(icon.source), "qrc:/images/icon_verify_pending_grey_small.png");
            oneToOneModel.setValue("convo-1", "keyVerState", 5);
            compare(String(icon.source), "qrc:/images/icon_verify_declined_small.png");
        }

        function test_counter_data() {
            return [
                { tag: "0: hidden", unread: 0, text: "0", shown: false, vOffset: 0, hOffset: 0.5 },
                { tag: "5: circle", unread: 5, text: "5", shown: true, vOffset: 0, hOffset: 0.5 },
                { tag: "9", unread: 9, text: "9", shown: true, vOffset: 0, hOffset: 0.5 },
                { tag: "10", unread: 10, text: "10", shown: true, vOffset: 0, hOffset: 0 },
                { tag: "999", unread: 999, text: "999", shown: true, vOffset: 0, hOffset: 0 },
                { tag: "1000", unread: 1000, text: "...", shown: true, vOffset: -3, hOffset: 0 },
                { tag: "123456", unread: 123456, text: "...", shown: true, vOffset: -3, hOffset: 0 },
            ];
        }

        function test_counter(data) {
            secureRoomModel.addConvo("room-1", "Room one", { unread: data.unread });
            oneToOneModel.addConvo("convo-1", "Alex", { unread: data.unread });
            var rows = [roomRow(0), convoRow(0)];
            for (var i = 0; i < rows.length; ++i) {
                var counter = part(rows[i], "counter");
                var value = part(counter, "indicatorVal");
                compare(counter.visible, data.shown);
                compare(value.text, data.text);
                compare(counter.height, 18);
                compare(counter.width, Math.max(18, value.width + 8));
                compare(counter.radius, 9);
                compare(value.anchors.verticalCenterOffset, data.vOffset);
                compare(value.anchors.horizontalCenterOffset, data.hOffset);
            }
        }

        function test_counterGrowsAndPushesTheName() {
            secureRoomModel.addConvo("room-1", "Room one", { unread: 0 });
            var row = roomRow(0);
            var name = part(row, "descriptionTxt");
            var before = name.width;
            secureRoomModel.setValue("room-1", "unread", 7);
            var counter = part(row, "counter");
            compare(counter.width, 18, "one digit: a circle");
            tryVerify(function () { return name.width < before; }, TimeScale.scaledMs(5000), "the name gives way to the counter");
            secureRoomModel.setValue("room-1", "unread", 999);
            verify(counter.width > counter.height, "three digits: a pill");
        }

        // The same counter outside a row: it reads only what it is given.
        Component {
            id: bareCounter
            UnreadMessageCounter { }
        }

        function test_counterTakesItsNumber() {
            var counter = createTemporaryObject(bareCounter, top, { unread: 42 });
            verify(counter !== null);
            compare(findChild(counter, "indicatorVal").text, "42");
        }
    }
}
