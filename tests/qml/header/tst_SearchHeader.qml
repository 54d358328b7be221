import QtQuick 2.9
import QtTest 1.2
import TovraTest 1.0
import "qrc:/header"
import "qrc:/style.js" as TovraStyle

// The conversation header: what it shows for each kind of conversation, its room action menu,
// how it reports changes for the open conversation, and its call button.
Item {
    id: scene
    width: 900
    height: 600

    WarningWatch { id: warnings }
    ConnectionProbe { id: probe }
    WithdrawnContextProperty { id: withdrawn }

    Component {
        id: headerComponent
        SearchHeader { x: 0; y: 0; width: 880; height: 70 }
    }

    TestCase {
        id: testCase
        name: "SearchHeader"
        when: windowShown

        property var header: null

        // A row of the menu's current list: rows of an earlier build go first (deferred deletion),
        // and a new build's rows sit stacked at the top until the column has placed them.
        function rowOf(menu, index) {
            wait(0);
            waitForItemPolished(findChild(menu.popupItem, "itemColumnList"));
            return findChild(menu.popupItem, "row" + index);
        }

        function initTestCase() { warnings.start(); }
        function cleanupTestCase() { warnings.stop(); }

        function init() {
            convoActivator.reset();
            convoActivator.convoTitle = "";
            convoActivator.convoPurpose = "";
            convoActivator.isSecureRoom = false;
            convoActivator.isConvoRoom = false;
            convoActivator.convoIsMaster = false;
            convoActivator.convoUsers = undefined;
            convoActivator.convoMasters = undefined;
            convoActivator.convoNotifyMe = false;
            convoActivator.callInfo = {};
            environmentMgr.availableEnvelopeBOR = [0, 3, 4, 5, 10, 60, 3600, 86400, 172800];
            environmentMgr.availableEnvelopeTTL = [21600, 43200, 86400, 172800];
            environmentMgr.maxMessageTTL = 518400;
            environmentMgr.maxMessageBOR = 0;
            environmentMgr.groupConvoSupported = true;
            environmentMgr.canStartRoomCall = true;
            environmentMgr.canStartGroupCall = true;
            environmentMgr.canStart11Call = true;
            tovraDashboardData.isServerConnected = true;
            tovraDashboardData.inCall = false;
            incomingCallHelper.callRinging = false;
            secureRoomModel.clearConvos();
            oneToOneModel.clearConvos();
            secureRoomModel.addConvo("room-1", "Room");
            tovraWindow.resetHeaderRecords();
            header = createTemporaryObject(headerComponent, scene);
            settle();
        }

        function cleanup() {
            withdrawn.restore();
            mouseMove(scene, 890, 590);
            var seen = warnings.take();
            verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
        }

        function part(name) {
            var found = findChild(header, name);
            verify(found !== null, "no " + name);
            return found;
        }

        // As the controller: the conversation's values first, then the announcement.
        function open(kind, settings) {
            var s = settings || {};
            convoActivator.isSecureRoom = kind === "room";
            convoActivator.isConvoRoom = kind === "group";
            convoActivator.convoIsMaster = s.master === true;
            convoActivator.convoUsers = s.users !== undefined ? s.users : ["bob"];
            convoActivator.convoMasters = s.masters !== undefined ? s.masters : ["me"];
            convoActivator.convoTitle = s.title !== undefined ? s.title : "Planning";
            convoActivator.convoPurpose = s.purpose !== undefined ? s.purpose : "";
            convoActivator.convoNotifyMe = s.notifyMe === true;
            convoActivator.openConvo(s.id !== undefined ? s.id : "convo-1", s.state !== undefined ? s.state : "synced",
                                     s.ttl !== undefined ? s.ttl : 86400, s.bor !== undefined ? s.bor : 0);
            settle();
        }

        // The rows place the tools before the next frame; a user clicks after it.
        function settle() {
            waitForItemPolished(part("toolsRow"));
            waitForItemPolished(part("msgContextContainer"));
        }

        function visibleTools() {
            return ["convoActionButtonRec", "notifyMeButton", "borButton", "ttlButton"].filter(function (n) {
                return part(n).visible;
            });
        }

        function test_visibilityBeforeAndAfterTheFirstChange_data() {
            return [
                { tag: "one-to-one", kind: "one", gcs: true, before: ["borButton", "ttlButton"], icon: false },
                { tag: "group", kind: "group", gcs: true,
                  before: ["convoActionButtonRec", "notifyMeButton", "borButton", "ttlButton"], icon: true },
                { tag: "group, groups not supported", kind: "group", gcs: false,
                  before: ["convoActionButtonRec", "borButton", "ttlButton"], icon: true },
                { tag: "room", kind: "room", gcs: true,
                  before: ["convoActionButtonRec", "notifyMeButton", "borButton", "ttlButton"], icon: true }
            ];
        }
        function test_visibilityBeforeAndAfterTheFirstChange(data) {
            environmentMgr.groupConvoSupported = data.gcs;
            convoActivator.isSecureRoom = data.kind === "room";
            convoActivator.isConvoRoom = data.kind === "group";
            compare(visibleTools(), data.before, "declared visibility");
            open(data.kind);
            compare(visibleTools(), ["convoActionButtonRec", "notifyMeButton", "borButton", "ttlButton"]);
            compare(part("convoActionButton").visible, data.icon);
            compare(part("convoActionMouseArea").enabled, data.icon);
            compare(part("convoActionButtonRec").width, TovraStyle.zoom(60));
            // No conversation: the tools go, the header turns transparent.
            verify(Qt.colorEqual(header.color, branding.hdrBgColor));
            convoActivator.vgroupID = "";
            convoActivator.currentConvoChanged();
            compare(visibleTools(), []);
            verify(Qt.colorEqual(header.color, "transparent"));
        }

        function test_burnOnReadHiddenWhenDisabled() {
            open("one");
            var full = part("toolsRow").width;
            verify(part("borButtonSepRec").visible);
            environmentMgr.availableEnvelopeBOR = [-1];
            open("one", { id: "convo-2" });
            verify(!part("borButton").visible);
            verify(!part("borButtonSepRec").visible);
            compare(part("toolsRow").width, full - TovraStyle.zoom(60) - 1);
        }

        function test_loadsTheConversationIntoTheButtons() {
            open("room", { master: true, ttl: 172800, bor: 60, notifyMe: true });
            compare(findChild(part("ttlButton"), "value").text, "2D");
            compare(findChild(part("borButton"), "value").text, "1M");
            compare(findChild(part("notifyMeButton"), "value").text, "Me");
            compare(part("borButton").ttl, 172800);
            compare(tovraWindow.rootCalls, [], "loading reports nothing");
        }

        function test_roomEntries_data() {
            return [
                { tag: "room moderator, 2 users", kind: "room", master: true, users: ["a"],
                  labels: ["Delete Room", "Manage Room"] },
                { tag: "room moderator, 3 users", kind: "room", master: true, users: ["a", "b"],
                  labels: ["Leave Room", "Delete Room", "Manage Room"] },
                { tag: "room moderator, alone", kind: "room", master: true, users: [],
                  labels: ["Leave Room", "Delete Room", "Manage Room"] },
                { tag: "room member, 2 users", kind: "room", master: false, users: ["a"],
                  labels: ["Leave Room", "View Room"] },
                { tag: "room member, 4 users", kind: "room", master: false, users: ["a", "b", "c"],
                  labels: ["Leave Room", "View Room"] },
                { tag: "group, 2 users, moderator", kind: "group", master: true, users: ["a"],
                  labels: ["Delete Conversation", "Manage Conversation"] },
                { tag: "group, 2 users", kind: "group", master: false, users: ["a"],
                  labels: ["Delete Conversation", "View Conversation"] },
                { tag: "group, 3 users", kind: "group", master: false, users: ["a", "b"],
                  labels: ["Leave Conversation", "View Conversation"] },
                { tag: "group, users unset", kind: "group", master: false, users: null,
                  labels: ["Leave Conversation", "Delete Conversation", "View Conversation"] }
            ];
        }
        function test_roomEntries(data) {
            open(data.kind, { master: data.master, users: data.users });
            mouseClick(part("convoActionButtonRec"));
            var menu = part("roomActionPopUp");
            verify(menu.visible);
            compare(menu.comboItems.map(function (e) { return e[0]; }), data.labels);
            compare(menu.title, data.kind === "room" ? "ROOM SETTINGS" : "CONVERSATION SETTINGS");
            verify(header.anyPopupVisible);
            // While a menu is open no other tool takes the pointer.
            verify(!part("convoActionMouseArea").enabled);
            verify(!part("ttlButton").mouseEnabled);
            verify(!part("mouseAreaMg").enabled);
        }

        function chooseRoomEntry(label) {
            mouseClick(part("convoActionButtonRec"));
            var menu = part("roomActionPopUp");
            var index = menu.comboItems.map(function (e) { return e[0]; }).indexOf(label);
            verify(index >= 0, label + " offered");
            var row = rowOf(menu, index);
            mouseClick(row, row.width / 2, row.height / 2);
        }

        function test_roomActions_data() {
            return [
                { tag: "sole moderator cannot leave", kind: "room", master: true, masters: ["me"], users: ["a", "b"],
                  entry: "Leave Room", title: "YOU CANNOT LEAVE THIS ROOM", buttons: ["OK"], answer: 0, calls: [] },
                { tag: "one of two moderators leaves", kind: "room", master: true, masters: ["me", "a"], users: ["a", "b"],
                  entry: "Leave Room", title: "LEAVE ROOM", buttons: ["CANCEL", "LEAVE"], answer: 1,
                  calls: ["leaveRoomAccepted|convo-1"] },
                { tag: "member leaves a room", kind: "room", master: false, users: ["a"],
                  entry: "Leave Room", title: "LEAVE ROOM", buttons: ["CANCEL", "LEAVE"], answer: 1,
                  calls: ["leaveRoomAccepted|convo-1"] },
                { tag: "leave cancelled", kind: "room", master: false, users: ["a"],
                  entry: "Leave Room", title: "LEAVE ROOM", buttons: ["CANCEL", "LEAVE"], answer: 0, calls: [] },
                { tag: "leave a group", kind: "group", users: ["a", "b"], entry: "Leave Conversation",
                  title: "LEAVE CONVERSATION", buttons: ["CANCEL", "LEAVE"], answer: 1,
                  calls: ["leaveRoomAccepted|convo-1"] },
                { tag: "delete a group uses the room texts", kind: "group", users: ["a"], entry: "Delete Conversation",
                  title: "DELETE ROOM", buttons: ["CANCEL", "DELETE"], answer: 1,
                  calls: ["removeRoomAccepted|convo-1"] },
                { tag: "delete offline at the box", kind: "room", master: true, users: ["a"], entry: "Delete Room",
                  title: "DELETE ROOM", buttons: ["CANCEL", "DELETE"], answer: 1, offline: true, calls: [] }
            ];
        }
        function test_roomActions(data) {
            open(data.kind, { master: data.master, masters: data.masters, users: data.users });
            chooseRoomEntry(data.entry);
            verify(!part("roomActionPopUp").visible);
            compare(tovraWindow.messageBoxes.length, 1);
            var box = tovraWindow.messageBoxes[0];
            compare(box.title, data.title);
            compare(box.buttons, data.buttons);
            compare([box.primaryIndex, box.ttMaxWidth, box.mtMaxWidth], [1, 213, 243]);
            if (data.offline)
                tovraDashboardData.isServerConnected = false;
            tovraWindow.answerBox(data.answer);
            compare(tovraWindow.rootCalls, data.calls);
            compare(tovraWindow.connectionErrors, data.offline ? 1 : 0);
        }

        function test_offlineChoiceKeepsTheMenuOpen() {
            open("room", { master: true, users: ["a", "b"] });
            mouseClick(part("convoActionButtonRec"));
            tovraDashboardData.isServerConnected = false;
            var row = rowOf(part("roomActionPopUp"), 0);
            mouseClick(row, row.width / 2, row.height / 2);
            verify(part("roomActionPopUp").visible);
            compare(tovraWindow.connectionErrors, 1);
            compare(tovraWindow.messageBoxes.length, 0);
        }

        function test_detailsOpenTheRightDrawer_data() {
            return [
                { tag: "room moderator", kind: "room", master: true, entry: "Manage Room", drawer: "editRoom" },
                { tag: "room member", kind: "room", master: false, entry: "View Room", drawer: "viewRoom" },
                { tag: "group labelled View still edits", kind: "group", master: false, entry: "View Conversation",
                  drawer: "editConvo" }
            ];
        }
        function test_detailsOpenTheRightDrawer(data) {
            open(data.kind, { master: data.master, users: ["a", "b"] });
            chooseRoomEntry(data.entry);
            var opens = ["editRoom", "editConvo", "viewRoom"].map(function (n) { return tovraWindow[n].opens; });
            var wanted = ["editRoom", "editConvo", "viewRoom"].map(function (n) { return n === data.drawer ? 1 : 0; });
            compare(opens, wanted);
        }

        function test_actionCellWhileOffline() {
            open("room", { master: true });
            tovraDashboardData.isServerConnected = false;
            mouseClick(part("convoActionButtonRec"));
            verify(!part("roomActionPopUp").visible);
            compare(tovraWindow.connectionErrors, 1);
        }

        function chooseOption(buttonName, menuName, value) {
            var button = part(buttonName);
            mouseClick(button, button.width / 2, 20);
            var menu = part(menuName);
            verify(menu.visible, menuName + " open");
            var index = menu.comboItems.map(function (e) { return e[1]; }).indexOf(value);
            verify(index >= 0, value + " offered");
            var row = rowOf(menu, index);
            mouseClick(row, row.width / 2, row.height / 2);
        }

        // Burn-on-read comes down first only when it would outlast the new expiry.
        function test_newExpiry_data() {
            return [
                { tag: "below burn-on-read", bor: 86400, ttl: 172800, chosen: 43200,
                  calls: ["changeBOR|convo-1|43200", "changeTTL|convo-1|43200"] },
                { tag: "equal to burn-on-read", bor: 43200, ttl: 172800, chosen: 43200,
                  calls: ["changeTTL|convo-1|43200"] },
                { tag: "above burn-on-read", bor: 60, ttl: 86400, chosen: 172800,
                  calls: ["changeTTL|convo-1|172800"] }
            ];
        }
        function test_newExpiry(data) {
            open("one", { ttl: data.ttl, bor: data.bor });
            chooseOption("ttlButton", "ttlPopUp", data.chosen);
            compare(tovraWindow.rootCalls, data.calls);
        }

        function test_burnOnReadAndNotificationReportForTheOpenConversation() {
            open("room", { master: true, id: "room-9", ttl: 86400, bor: 0 });
            chooseOption("borButton", "borPopUp", 3);
            chooseOption("notifyMeButton", "notifyPopUp", true);
            compare(tovraWindow.rootCalls, ["changeBOR|room-9|3", "setConvoNotification|room-9|true"]);
        }

        function test_roomMemberCannotChangeOptions() {
            open("room", { master: false });
            var ttl = part("ttlButton");
            mouseClick(ttl, ttl.width / 2, 20);
            verify(!part("ttlPopUp").visible);
            compare(findChild(part("ttlButton"), "tip").text, "Expiration time for new messages.\nOnly available to room moderators.");
        }

        function test_titleAndParticipants_data() {
            return [
                { tag: "room", kind: "room", users: ["a", "b"], icon: true, count: "3", label: "Room" },
                { tag: "group of two reads 1-to-1", kind: "group", users: ["a"], icon: true, count: "2", label: "1-to-1" },
                { tag: "one-to-one", kind: "one", users: ["a"], icon: false, label: "1-to-1" },
                { tag: "users unset", kind: "group", users: null, icon: true, count: "0", label: "Conversation" }
            ];
        }
        function test_titleAndParticipants(data) {
            open(data.kind, { users: data.users, purpose: data.kind === "room" ? "Weekly plans" : "" });
            compare(part("roomParticipantsIcon").visible, data.icon);
            if (data.icon)
                compare(part("numParticipants").text, data.count);
            compare(header.convoLabel, data.label);
            compare(part("convoTip").text, data.label + " Actions");
            compare(part("callingTip").text, "Make a " + data.label + " Call");
            compare(part("hdrPurpose").visible, data.kind === "room");
        }

        function test_longTitleElides() {
            var longTitle = new Array(60).join("Quarterly planning ");
            open("room", { title: longTitle, users: ["a", "b"] });
            var name = part("hdrName");
            verify(name.truncated);
            var row = part("hdrNameRow");
            fuzzyCompare(name.width + 8 + part("roomParticipantsIcon").width + part("numParticipants").width,
                         row.width, 1);
        }

        function test_hostileTitlesShowLiterally_data() {
            return [
                { tag: "bold", text: "<b>bold</b>" },
                { tag: "remote image", text: "<img src=\"http://127.0.0.1:" + probe.port + "/p.png\">" },
                { tag: "entity", text: "&amp;" },
                { tag: "placeholder", text: "%1 and %2" }
            ];
        }
        function test_hostileTitlesShowLiterally(data) {
            open("room", { title: data.text, purpose: data.text });
            compare(part("hdrName").text, data.text);
            compare(part("hdrName").textFormat, Text.PlainText);
            compare(part("hdrPurpose").text, data.text);
            compare(part("hdrPurpose").textFormat, Text.PlainText);
            waitForRendering(header);
            compare(probe.connections, 0);
        }

        function test_searchToggle() {
            open("room", { master: true });
            var row = part("msgContextContainer");
            var titleWidth = part("convoNameAndDescriptionBox").width;
            mouseClick(header.magnifyingGlassSpacer);
            verify(header.searchExpanded);
            compare(row.rightPadding, -4);
            compare(part("convoNameAndDescriptionBox").width, titleWidth + 14);
            verify(!part("ttlButton").mouseEnabled);
            verify(!part("convoActionMouseArea").enabled);
            compare(part("magnifyingGlassButton").foregroundColor, branding.hdrSearchBtnOnColor);
            // While sliding the glass ignores the pointer.
            header.searchExpanding = true;
            mouseClick(header.magnifyingGlassSpacer);
            verify(header.searchExpanded);
            header.searchExpanding = false;
            mouseClick(header.magnifyingGlassSpacer);
            verify(!header.searchExpanded);
        }

        function test_pressOnTheTitleTakesFocus() {
            open("room");
            var name = part("hdrName");
            verify(!header.focus);
            mouseClick(name, 5, 5);
            verify(header.focus);
        }

        function test_clearHeaderLeavesTheRoomMenuOpen() {
            open("room", { master: true });
            mouseClick(part("convoActionButtonRec"));
            header.clearHeader();
            verify(part("roomActionPopUp").visible);
            header.cancelRoomAction();
            verify(!part("roomActionPopUp").visible);
        }

        // ---- the call button ----------------------------------------------------------------

        function test_callCellVisibility_data() {
            return [
                { tag: "synced conversation", rooms: 1, open: true, state: "synced", inCall: false, visible: true },
                { tag: "room not synced", rooms: 1, open: true, state: "notsynced", inCall: false, visible: false },
                { tag: "room not synced, in a call", rooms: 1, open: true, state: "notsynced", inCall: true, visible: true },
                { tag: "nothing open", rooms: 1, open: false, inCall: false, visible: false },
                { tag: "nothing open, in a call", rooms: 1, open: false, inCall: true, visible: true },
                { tag: "no conversations at all, in a call", rooms: 0, open: true, state: "synced", inCall: true,
                  visible: false }
            ];
        }
        function test_callCellVisibility(data) {
            if (data.rooms === 0)
                secureRoomModel.clearConvos();
            if (data.open)
                open("room", { state: data.state });
            tovraDashboardData.inCall = data.inCall;
            compare(part("audioVideoCallingButtonRec").visible, data.visible);
            compare(part("audioVideoCallingButtonSepRec").visible, data.visible);
        }

        function clickCall() {
            var cell = part("audioVideoCallingButtonRec");
            mouseClick(cell, cell.width / 2, 20);
        }

        readonly property var callUnderWay: ({ callID: "call-7", callKey: "key-7", callURI: "uri-7",
                                                 callSenderUserIdHash: "bob-hash", callStartMsgId: "msg-7",
                                                 callParticipants: "bob" })

        function test_callClicks_data() {
            return [
                { tag: "no call: start one", kind: "room", calls: ["signalAudioVideoButtonPress"], boxes: [] },
                { tag: "join offer, Yes", kind: "room", info: true, answer: 2, boxes: ["joinCall"],
                  calls: ["requestJoinMeeting|call-7|key-7|uri-7|convo-1|bob-hash|msg-7|bob"] },
                { tag: "join offer, Start New Call", kind: "group", info: true, answer: 1, boxes: ["joinCall"],
                  calls: ["signalAudioVideoButtonPress"] },
                { tag: "join offer, Cancel", kind: "one", info: true, answer: 0, boxes: ["joinCall"], calls: [] },
                { tag: "in a call: no offer", kind: "room", info: true, inCall: true, boxes: [],
                  calls: ["signalAudioVideoButtonPress"] },
                { tag: "room calls refused, before the offer", kind: "room", info: true, refuse: "canStartRoomCall",
                  boxes: ["message"], calls: [] },
                { tag: "group calls refused", kind: "group", refuse: "canStartGroupCall", boxes: ["message"], calls: [] },
                { tag: "one-to-one calls refused", kind: "one", refuse: "canStart11Call", boxes: ["message"], calls: [] },
                { tag: "offline", kind: "room", info: true, offline: true, boxes: [], calls: [], errors: 1 }
            ];
        }
        function test_callClicks(data) {
            open(data.kind);
            if (data.info)
                convoActivator.callInfo = callUnderWay;
            if (data.inCall)
                tovraDashboardData.inCall = true;
            if (data.refuse)
                environmentMgr[data.refuse] = false;
            if (data.offline)
                tovraDashboardData.isServerConnected = false;
            clickCall();
            compare(tovraWindow.messageBoxes.map(function (b) { return b.kind; }), data.boxes);
            if (data.refuse) {
                var box = tovraWindow.messageBoxes[0];
                compare(box.msg, "You may accept calls. If you would like to initiate calls please contact your admin.");
                compare([box.title, box.buttons, box.callback], [undefined, undefined, undefined]);
            }
            if (data.answer !== undefined)
                verify(tovraWindow.answerBox(data.answer));
            compare(tovraWindow.rootCalls, data.calls);
            compare(tovraWindow.connectionErrors, data.errors || 0);
        }

        function test_ringingHidesTheButton() {
            open("room");
            var button = part("audioVideoCallingButton");
            compare(button.opacity, 1);
            incomingCallHelper.callRinging = true;
            compare(button.opacity, 0);
            verify(!findChild(part("audioVideoCallingButtonRec"), "mouseArea").enabled);
            clickCall();
            compare(tovraWindow.rootCalls, []);
            incomingCallHelper.callRinging = false;
            compare(button.opacity, 1);
            clickCall();
            compare(tovraWindow.rootCalls, ["signalAudioVideoButtonPress"]);
        }

        function test_callHoverAndTooltip() {
            open("room");
            var cell = part("audioVideoCallingButtonRec");
            cell.windowActive = true;
            mouseMove(cell, cell.width / 2, 20);
            mouseMove(cell, cell.width / 2 + 1, 21);
            verify(cell.hoverState);
            compare(part("audioVideoCallingButton").foregroundColor, branding.hdrCallingBtnOnColor);
            tryCompare(part("callingTip"), "visible", true);
            compare(part("callingTip").text, "Make a Room Call");
            cell.windowActive = false;
            verify(!cell.hoverState);
            mouseMove(cell, cell.width / 2, 25);
            verify(!cell.hoverState, "an inactive window does not light the button");
            // The bottom strip never reacts.
            cell.windowActive = true;
            mouseMove(scene, 890, 590);
            mouseMove(cell, cell.width / 2, cell.height - 4);
            verify(!cell.hoverState);
        }

        // Calls come later: without an incoming-call helper nothing rings and the button works.
        function test_noIncomingCallHelperPublished() {
            open("room");
            var button = part("audioVideoCallingButton");
            incomingCallHelper.callRinging = true;
            compare(button.opacity, 0);
            verify(withdrawn.withdraw("incomingCallHelper"));
            verify(!part("audioVideoCallingButtonRec").callRinging);
            compare(button.opacity, 1);
            verify(findChild(part("audioVideoCallingButtonRec"), "mouseArea").enabled);
            clickCall();
            compare(tovraWindow.rootCalls, ["signalAudioVideoButtonPress"]);
        }

        // The header's tooltip waits its delay under the pointer and goes when the pointer leaves.
        function test_tooltipShowsAfterItsDelayAndHidesOnExit() {
            open("room");
            var cell = part("audioVideoCallingButtonRec");
            var tip = part("callingTip");
            verify(tip.delay > 0);
            cell.windowActive = true;
            var shownAt = 0;
            var noteShown = function () {
                if (tip.visible && shownAt === 0)
                    shownAt = Date.now();
            };
            tip.visibleChanged.connect(noteShown);
            var hoveredAt = Date.now();
            mouseMove(cell, cell.width / 2, 20);
            mouseMove(cell, cell.width / 2 + 1, 21);
            verify(cell.hoverState);
            tryCompare(tip, "visible", true);
            tip.visibleChanged.disconnect(noteShown);
            // A load only makes the wait longer; a coarse timer may end a little early.
            verify(shownAt - hoveredAt >= tip.delay * 0.9,
                   "shown after " + (shownAt - hoveredAt) + " ms, delay " + tip.delay + " ms");
            mouseMove(scene, 890, 590);
            verify(!cell.hoverState);
            tryCompare(tip, "visible", false);
        }
    }
}
