import QtQuick 2.9
import QtTest 1.2
import TovraTest 1.0

// The call bubble in a list like the message list: badge and icon by call state, the headline,
// the debug call id, durations, the join link and its request, the menu, the lock, the frame.
Item {
    id: top
    width: 1000
    height: 700

    BubbleListScene {
        id: scene
        anchors.fill: parent
    }

    SignalSpy { id: joins; target: tovraWindow; signalName: "requestJoinMeeting" }
    SignalSpy { id: deletes; target: tovraWindow; signalName: "messageDeleteMessage" }

    WarningWatch { id: warnings }
    WithdrawnContextProperty { id: withdrawn }

    TestCase {
        id: test
        name: "AVMessageListItem"
        when: windowShown

        // The runner is no widgets application, so the first platform menu made says once that it
        // has no native menu; made here, before the watch. Menus are read and triggered, not opened.
        function initTestCase() {
            show([call({})]);
            scene.rows.clearRows();
            warnings.start();
        }
        function cleanupTestCase() { warnings.stop(); }

        function init() {
            tovraSettings.isAutoUnlockMessages = false;
            tovraSettings.isDebug = false;
            tovraDashboardData.isServerConnected = true;
            tovraDashboardData.inCall = false;
            tovraDashboardData.callID = "";
            incomingCallHelper.callRinging = false;
            environmentMgr.deleteRecallMsgSupported = true;
            tovraWindow.startMsgIdToCallIdMap = {};
            tovraWindow.resetRecords();
            joins.clear();
            deletes.clear();
        }

        function cleanup() {
            scene.rows.clearRows();
            withdrawn.restore();
            var seen = warnings.take();
            verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
        }

        function call(values) {
            var row = { msgType: 5, msgId: "c1", callMsgType: 0, callStatusMsg: "Alex started a call",
                        callSubStatusMsg: "Voice call", isReadMsg: true };
            for (var k in values)
                row[k] = values[k];
            return row;
        }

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

        function test_callState_data() {
            return [
                { tag: "start", type: 0, start: true },
                { tag: "ended", type: 1, start: false },
                { tag: "missed", type: 2, start: false },
                { tag: "declined", type: 3, start: false },
                { tag: "no call data", type: -1, start: false },
            ];
        }

        function test_callState(data) {
            var b = show([call({ callMsgType: data.type })]);
            var icon = b.phoneIcon;
            sameColour(b.callBadge.color, data.start ? branding.avMsgBubbleCallStartColor
                                                     : branding.avMsgBubbleCallEndColor);
            compare(icon.name, data.start ? branding.avMsgBubblePhoneOffHookImgSrc
                                          : branding.avMsgBubblePhoneOnHookImgSrc);
            compare(icon.backgroundName, branding.avMsgBubblePhoneBgImgSrc);
            sameColour(icon.color, data.start ? branding.avMsgBubblePhoneOffHookColor
                                              : branding.avMsgBubblePhoneOnHookColor);
            sameColour(icon.backgroundColor, data.start ? branding.avMsgBubblePhoneOffHookBgColor
                                                        : branding.avMsgBubblePhoneOnHookBgColor);
            tryCompare(icon, "status", Image.Ready);
            compare(b.callBadge.width, 42);
            compare(b.callBadge.radius, 21);
            // The icon sits in the badge's middle.
            compare(icon.x + icon.width / 2, b.callBadge.width / 2);
            compare(icon.y + icon.height / 2, b.callBadge.height / 2);
        }

        function test_headline() {
            var b = show([call({ callID: "call-7", callStatusMsg: "Alex started a call" }),
                          call({ msgId: "c2", callMsgType: 1, callID: "",
                                 callStatusMsg: "Call ended" })]);
            var summary = scene.bubble(1);
            compare(b.callMsgLine1.text, "Alex started a call");
            tovraDashboardData.callID = "call-7";
            compare(b.callMsgLine1.text, "Call In Progress");
            scene.rows.setValue(0, "callIsMeeting", true);
            compare(b.callMsgLine1.text, "Meeting In Progress");
            tovraDashboardData.callID = "other";
            compare(b.callMsgLine1.text, "Alex started a call");
            // A summary has no call id: never in progress, also while no call runs.
            tovraDashboardData.callID = "";
            compare(summary.callMsgLine1.text, "Call ended");
            compare(b.callMsgLine2.text, "Voice call");
        }

        // Texts from the model are shown as typed.
        function test_plainTexts() {
            var b = show([call({ callStatusMsg: "<b>Alex</b> &amp;", callSubStatusMsg: "<i>x</i>" })]);
            compare(b.callMsgLine1.textFormat, Text.PlainText);
            compare(b.callMsgLine1.text, "<b>Alex</b> &amp;");
            compare(b.callMsgLine2.textFormat, Text.PlainText);
            compare(b.callMsgLine2.text, "<i>x</i>");
        }

        function test_debugSuffix() {
            var b = show([call({ callID: "abcdefgh", callStartMsgId: "s1" })]);
            compare(b.callMsgLine1.text, "Alex started a call");
            compare(Object.keys(tovraWindow.startMsgIdToCallIdMap).length, 0);

            tovraSettings.isDebug = true;
            compare(b.callMsgLine1.text, "Alex started a call: abcdef");
            compare(tovraWindow.startMsgIdToCallIdMap["s1"], "abcdefgh");

            // A summary built after its start message shows the same id; a short id is whole.
            show([call({ msgId: "c2", callMsgType: 1, callID: "", callStartMsgId: "s1",
                         callStatusMsg: "Call ended" }),
                  call({ callID: "abcdefgh", callStartMsgId: "s1" }),
                  call({ msgId: "c3", callID: "xyz", callStartMsgId: "s3" })]);
            compare(scene.bubble(0).callMsgLine1.text, "Call ended: abcdef");
            compare(scene.bubble(2).callMsgLine1.text, "Alex started a call: xyz");
        }

        function test_duration_data() {
            return [
                { tag: "none", seconds: 0, text: "" },
                { tag: "5 s", seconds: 5, text: "Duration: 0:00:05" },
                { tag: "1 h 2 min 5 s", seconds: 3725, text: "Duration: 1:02:05" },
                { tag: "25 h 1 min 1 s: hours not wrapped", seconds: 90061, text: "Duration: 25:01:01" },
            ];
        }

        function test_duration(data) {
            var b = show([call({ callMsgType: 1, callDuration: data.seconds, isJoinable: true })]);
            compare(b.callDurationLine.visible, data.seconds !== 0);
            compare(b.callDurationLine.text, data.text);
            // Never the join link together with the duration.
            compare(b.clickToJoin.visible, data.seconds === 0);
        }

        function test_joinVisibility_data() {
            return [
                { tag: "joinable", joinable: true, inCall: false, ringing: false, shown: true },
                { tag: "not joinable", joinable: false, inCall: false, ringing: false, shown: false },
                { tag: "in a call", joinable: true, inCall: true, ringing: false, shown: false },
                { tag: "a call ringing", joinable: true, inCall: false, ringing: true, shown: false },
            ];
        }

        function test_joinVisibility(data) {
            tovraDashboardData.inCall = data.inCall;
            incomingCallHelper.callRinging = data.ringing;
            var b = show([call({ isJoinable: data.joinable })]);
            compare(b.clickToJoin.visible, data.shown);
            compare(b.clickToJoin.text, "Click to Join Meeting");
            verify(b.clickToJoin.font.underline);
            // Back once the call and the ringing are over.
            tovraDashboardData.inCall = false;
            incomingCallHelper.callRinging = false;
            compare(b.clickToJoin.visible, data.joinable);
        }

        // Calls come later: without an incoming-call helper nothing rings and the link shows, silently.
        function test_joinWithoutIncomingCallHelper() {
            verify(withdrawn.withdraw("incomingCallHelper"));
            var b = show([call({ isJoinable: true })]);
            verify(b.clickToJoin.visible);
        }

        function test_joinRequest() {
            var b = show([call({ isJoinable: true, callID: "id-1", callKey: "key-2", callURI: "uri-3",
                                 convoId: "convo-4", senderUserIdHash: "hash-5",
                                 callStartMsgId: "start-6", participants: ["alex", "kim"] })]);
            var link = b.clickToJoin;
            mouseMove(link, 2, 2);
            tryVerify(function () { return Qt.colorEqual(link.color, branding.avMsgBubbleJoinCallRollTextColor); });
            mouseClick(link, 2, 2);
            compare(joins.count, 1);
            compare(Array.prototype.slice.call(joins.signalArguments[0]), ["id-1", "key-2", "uri-3", "convo-4", "hash-5", "start-6",
                                               ["alex", "kim"]]);
            mouseMove(top, 1, 1);
            tryVerify(function () { return Qt.colorEqual(link.color, branding.avMsgBubbleJoinCallTextColor); });
            // A left click elsewhere on the call does nothing.
            mouseClick(b.callBadge, 5, 5);
            compare(joins.count, 1);
        }

        function test_menuItems_data() {
            return [
                { tag: "own, supported", inbox: false, supported: true, del: true, recall: true },
                { tag: "received, supported", inbox: true, supported: true, del: true, recall: false },
                { tag: "own, unsupported", inbox: false, supported: false, del: false, recall: false },
            ];
        }

        function test_menuItems(data) {
            environmentMgr.deleteRecallMsgSupported = data.supported;
            var b = show([call({ msgInbox: data.inbox, sentMsg: !data.inbox })]);
            compare(findChild(b, "deleteItem").visible, data.del);
            compare(findChild(b, "recallItem").visible, data.recall);
            var menuArea = findChild(b, "menuArea");
            compare(menuArea.acceptedButtons, Qt.RightButton);
            compare(menuArea.width, b.callNotificationItem.width);
        }

        function test_deleteRecall_data() {
            return [
                { tag: "delete, Yes", menuItem: "deleteItem", connected: true, press: 0,
                  emitted: [["convo-1", "c9", false]] },
                { tag: "recall, Yes", menuItem: "recallItem", connected: true, press: 0,
                  emitted: [["convo-1", "c9", true]] },
                { tag: "recall, Cancel", menuItem: "recallItem", connected: true, press: 1, emitted: [] },
                { tag: "delete, disconnected", menuItem: "deleteItem", connected: false, emitted: [] },
            ];
        }

        function test_deleteRecall(data) {
            tovraDashboardData.isServerConnected = data.connected;
            var b = show([call({ msgId: "c9", msgInbox: false, sentMsg: true })]);
            findChild(b, data.menuItem).triggered();
            compare(tovraWindow.connectionErrors, data.connected ? 0 : 1);
            compare(tovraWindow.messageBoxes.length, data.connected ? 1 : 0);
            if (data.connected) {
                compare(tovraWindow.messageBoxes[0].title, "Are you sure?");
                compare(tovraWindow.messageBoxes[0].buttons, ["Yes", "Cancel"]);
                tovraWindow.messageBoxes[0].callback(data.press);
            }
            compare(deletes.count, data.emitted.length);
            for (var i = 0; i < data.emitted.length; ++i)
                compare(Array.prototype.slice.call(deletes.signalArguments[i]), data.emitted[i]);
        }

        // A locked call offers neither the join link nor the menu until unlocked.
        function test_locked() {
            var b = show([call({ isJoinable: true, msgInbox: true, isReadMsg: false })]);
            verify(b.bubbleLock.visible);
            verify(!b.contentArea.enabled);
            mouseClick(b.clickToJoin, 2, 2);
            compare(joins.count, 0);
            scene.rows.setValue(0, "isReadMsg", true);
            verify(!b.bubbleLock.visible);
            mouseClick(b.clickToJoin, 2, 2);
            compare(joins.count, 1);
        }

        function test_frame() {
            var b = show([call({ senderUserId: "me", msgInbox: false, sentMsg: true, canShowBadge: true,
                                 canShowDay: true, headerDate: "Monday" }),
                          call({ msgId: "c2", canShowDay: true, canShowBadge: false,
                                 headerDate: "Sunday" })]);
            // No star on a call; the status row keeps to the bubble's corner.
            verify(!b.msgStatus.canStar);
            compare(b.bubbleMsgStatusArea.width, 50);
            compare(b.bubbleMsg.width, 320);
            compare(b.bubbleMsg.height, 68);
            compare(b.idMsgSender.text, "Me");
            compare(b.bubbleMsg.x + b.bubbleMsg.width, b.badgeColumn.x);
            compare(b.bubbleAccent.x + b.bubbleAccent.width, b.bubbleMsg.width + 7);

            // A new day that continues the sender's run: date line, but no name, badge or space.
            var cont = scene.bubble(1);
            compare(cont.dateLine.height, 50);
            verify(!cont.badge.visible);
            compare(cont.idMsgSender.text, "");
            compare(cont.msgSpacing, 0);
            compare(cont.bubbleMsg.y, 50);

            // A search hit recolours only the lip.
            scene.__searchResultMsgId = "c2";
            sameColour(cont.bubbleAccent.backgroundColor, branding.chatMsgBubbleSearchHighlightBgColor);
            sameColour(cont.bubbleMsg.color, branding.chatMsgBubbleBgColor);
            scene.__searchResultMsgId = "";
        }
    }
}
