import QtQuick 2.9
import TovraTest 1.0

// A list like the message list as its bubbles see it: rows of the test model (the real model's
// roles) by day, newest at the bottom, a loader per row offering `listView`, and the list's
// `__selection`, `__searchResultMsgId` and the model's write-back calls as `convoMessages` in
// scope. The selection is a recording stand-in; the tests set its state.
Item {
    id: scene

    property string __searchResultMsgId: ""
    property alias __selection: selection
    property alias convoMessages: modelFace
    property alias rows: rows
    property alias view: view

    width: 1000
    height: 700

    function makeRow(values) {
        var row = {
            msgType: 2, msgId: "m", convoId: "convo-1", plainMessageText: "", canShowBadge: false,
            canShowDay: false, senderUserId: "alex", msgInbox: true, isReadMsg: true, tsSecs: 0,
            tsUsecs: 0, headerDate: "Today", processedMsg: "", strippedProcessedMsg: "",
            processing: false, canResendMsg: false, sentMsg: false, isStarred: false,
            timeStamp: "10:42 AM", remainingttl: "", isSecureRoom: true,
            statusImage: "ic_check_mark_timestamp_14_x_11",
            callMsgType: -1, callID: "", callKey: "", callURI: "", isJoinable: false,
            callStartMsgId: "", callDuration: 0, callStatusMsg: "", callSubStatusMsg: "",
            callIsMeeting: false, senderUserIdHash: "", participants: []
        };
        for (var k in values)
            row[k] = values[k];
        return row;
    }

    // Rows are given newest first, as the model keeps them.
    function load(list) {
        rows.clearRows();
        writes.length = 0;
        for (var i = 0; i < list.length; ++i) {
            if (!rows.appendRow(makeRow(list[i])))
                throw new Error("row " + i + " refused");
        }
    }

    function bubble(row) {
        var loader = view.itemAtIndex(row);
        return loader ? loader.item : null;
    }

    property var writes: []

    // The model's two write-back calls of the text bubble, kept in the row and recorded.
    QtObject {
        id: modelFace
        function setProcessedMessageText(index, text) {
            scene.writes.push({ role: "processedMsg", index: index, text: text });
            rows.setValue(index, "processedMsg", text);
        }
        function setStrippedProcessedMessageText(index, text) {
            scene.writes.push({ role: "strippedProcessedMsg", index: index, text: text });
            rows.setValue(index, "strippedProcessedMsg", text);
        }
    }

    QtObject {
        id: selection
        property bool isValid: false
        property int startItemIndex: -1
        property int startOffset: -1
        property int endItemIndex: -1
        property int endOffset: -1
        property var calls: []
        signal modified()

        function set(valid, si, so, ei, eo) {
            isValid = valid;
            startItemIndex = si;
            startOffset = so;
            endItemIndex = ei;
            endOffset = eo;
            modified();
        }
        function copyToClipboard() { calls = calls.concat([["copyToClipboard"]]); }
        function selectEntireItem(i) { calls = calls.concat([["selectEntireItem", i]]); }
        function selectAllItems() { calls = calls.concat([["selectAllItems"]]); }
        function reset() {
            calls = [];
            set(false, -1, -1, -1, -1);
        }
    }

    MessageListTestModel {
        id: rows
    }

    ListView {
        id: view
        anchors.fill: parent
        model: rows
        verticalLayoutDirection: ListView.BottomToTop
        spacing: 1
        section.property: "headerDate"

        // Roles are read by name from the row's context; a required property here would switch
        // them off (Qt 5.15).
        delegate: Loader {
            property var listView: ListView.view
            source: msgType === 2 ? "qrc:/messagelist/MessageListItem.qml"
                                  : (msgType === 5 ? "qrc:/messagelist/AVMessageListItem.qml" : "")
            onLoaded: {
                if (msgType === 2)
                    item.updateSelection();
            }
        }
    }
}
