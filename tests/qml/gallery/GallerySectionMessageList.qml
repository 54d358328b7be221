import QtQuick 2.15
import TovraTest 1.0
import "qrc:/messagelist"
import "qrc:/style.js" as TovraStyle

// One conversation in the real message list, every row kind and state: control lines and day
// lines, a run of one sender's messages, own and others' bubbles, a call summary and a joinable
// call, sending, RESEND/DISCARD, a pending star, starred, red and orange lifetimes, a locked
// message, a search hit and a selection across two bubbles.
Item {
    id: section
    width: 760
    height: caption.height + frame.height + 10

    property bool statesSet: false

    // This section's own conversation: the list reads `convoMessages` by name, so an id here
    // stands in for the program's model without touching what other sections show.
    MessageListTestModel {
        id: convoMessages
        // The real model's write-backs of the text bubble, kept in the row as it does.
        function setProcessedMessageText(row, text) { }
        function setStrippedProcessedMessageText(row, text) { }
    }

    Text {
        id: caption
        text: "Message list: rows of every kind and state"
        font.family: fonts.osSemiBold.name
        font.pointSize: 10
        color: "#333"
    }

    Rectangle {
        id: frame
        anchors.top: caption.bottom
        anchors.topMargin: 6
        width: 740
        height: 1420
        color: branding.chatMsgAreaBgColor
        border.width: 1
        border.color: "#BBBBBB"

        MessageList {
            id: list
            anchors.fill: parent
            anchors.margins: 1
        }
    }

    function row(values) {
        var r = {
            msgType: 2, msgId: "", convoId: "gallery-room", messageText: "", plainMessageText: "",
            canShowBadge: false, canShowDay: false, senderUserId: "alex", senderUserIdHash: "",
            msgInbox: true, isReadMsg: true, tsSecs: 1797400000, tsUsecs: 0,
            headerDate: "Today", processedMsg: "", strippedProcessedMsg: "", processing: false,
            canResendMsg: false, sentMsg: false, isStarred: false, timeStamp: "10:42 AM",
            remainingttl: "", isSecureRoom: true, statusImage: "ic_check_mark_timestamp_14_x_11",
            callMsgType: -1, callID: "", callKey: "", callURI: "", isJoinable: false,
            callStartMsgId: "", callDuration: 0, callStatusMsg: "", callSubStatusMsg: "",
            callIsMeeting: false, participants: "", basicType: "", isScreenshot: false
        };
        for (var key in values)
            r[key] = values[key];
        if (r.msgType === 2 && r.plainMessageText === "")
            r.plainMessageText = r.messageText;
        return r;
    }

    function own(values) {
        var r = { senderUserId: tovraDashboardData.myUserId, msgInbox: false, sentMsg: true };
        for (var key in values)
            r[key] = values[key];
        return row(r);
    }

    // Oldest first here; the model keeps newest first.
    readonly property var conversation: [
        row({ msgType: 0, msgId: "c1", headerDate: "December 14, 2026",
              messageText: "Alex created the room \"Release crew\"" }),
        row({ msgId: "t1", headerDate: "December 14, 2026", canShowBadge: true, canShowDay: true,
              messageText: "Morning! Did last night's build pass?", timeStamp: "9:02 AM" }),
        row({ msgId: "t2", headerDate: "December 14, 2026", timeStamp: "9:02 AM",
              messageText: "The long one with the migration tests, I mean. It was still running when I left." }),
        own({ msgId: "t3", headerDate: "December 14, 2026", canShowBadge: true, isStarred: true,
              messageText: "All green. Starring this so we find it again.", timeStamp: "9:05 AM" }),
        row({ msgType: 5, msgId: "v1", headerDate: "December 14, 2026", canShowBadge: true,
              callMsgType: 1, callDuration: 1261, callStatusMsg: "Call ended",
              callSubStatusMsg: "", timeStamp: "9:31 AM" }),
        row({ msgType: 1, msgId: "c2", headerDate: "Yesterday",
              messageText: "Sam changed the room's purpose to\n\tShipping the January release" }),
        row({ msgId: "t4", headerDate: "Yesterday", canShowBadge: true, canShowDay: true,
              senderUserId: "sam", messageText: "Found the crash: the <b>lip</b> &amp; the cover.",
              timeStamp: "4:15 PM", remainingttl: "<font color='orange'>9m</font>" }),
        own({ msgId: "t5", headerDate: "Yesterday", canShowBadge: true, timeStamp: "4:16 PM",
              messageText: "Burns soon", remainingttl: "<font color='red'>45s</font>" }),
        row({ msgId: "t6", headerDate: "Yesterday", canShowBadge: true, senderUserId: "sam",
              timeStamp: "4:20 PM", remainingttl: "3D",
              messageText: "Search finds this one: the status row sits under the text." }),
        row({ msgType: 5, msgId: "v2", headerDate: "Today", canShowBadge: true, canShowDay: true,
              senderUserId: "sam", callMsgType: 0, isJoinable: true, callID: "call-1",
              callStatusMsg: "Sam started a call", timeStamp: "10:30 AM" }),
        row({ msgId: "t7", headerDate: "Today", canShowBadge: true, senderUserId: "sam",
              isReadMsg: false, timeStamp: "10:31 AM", messageText: "Secret plans" }),
        own({ msgId: "t8", headerDate: "Today", canShowBadge: true, timeStamp: "10:40 AM",
              messageText: "Selected across two bubbles", remainingttl: "12m" }),
        own({ msgId: "t9", headerDate: "Today", timeStamp: "10:41 AM", processing: true,
              messageText: "Star pending" }),
        own({ msgId: "t10", headerDate: "Today", sentMsg: false, canResendMsg: true,
              timeStamp: "", statusImage: "", messageText: "This one did not go out" }),
        own({ msgId: "t11", headerDate: "Today", sentMsg: false, timeStamp: "", statusImage: "",
              remainingttl: "SENDING...", messageText: "Sending now…" })
    ]

    Component.onCompleted: {
        // The locked row needs the cover on.
        tovraSettings.isAutoUnlockMessages = false;
        for (var i = conversation.length - 1; i >= 0; --i)
            convoMessages.appendRow(conversation[i]);
        list.__searchResultMsgId = "t6";
        settle.start();
    }

    // The selection goes in once the rows are laid out (the list positions itself first).
    Timer {
        id: settle
        interval: 300
        onTriggered: {
            var first = section.conversation.length - 1 - 11;
            list.__selection.mousePressed(first, 9);
            list.__selection.mouseMoved(first - 1, 4);
            list.__selection.mouseReleased(first - 1, 4);
            section.statesSet = true;
        }
    }
}
