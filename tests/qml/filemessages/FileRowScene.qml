import QtQuick 2.9
import TovraTest 1.0

// A list like the message list as the file rows see it: rows of the test model (the real model's
// roles), newest at the bottom, sections by `headerDate`, and a delegate that loads the file rows
// by name and hands them their type after loading, as the list's delegate does. The list's
// `__searchResultMsgId` is in scope.
Item {
    id: scene

    property string __searchResultMsgId: ""
    property alias rows: rows
    property alias view: view

    width: 1000
    height: 700

    function makeRow(values) {
        var row = {
            msgType: 3, basicType: "file", msgId: "f1", convoId: "convo-1", canShowBadge: false,
            senderUserId: "alex", msgInbox: true, isReadMsg: true, tsSecs: 1797400000, tsUsecs: 0,
            headerDate: "Today", processing: false, canResendMsg: false, sentMsg: false,
            isStarred: false, timeStamp: "10:42 AM", remainingttl: "", isSecureRoom: true,
            statusImage: "ic_check_mark_timestamp_14_x_11", fileName: "Quarterly report.pdf",
            cloudFileName: "7C0F8A52-3B1D-4E36-9A57-2D1C0E9B4F11", filekey: "00ff",
            hrFileSize: "1.2 MB", hrFileType: "PDF document", hrMime: "pdf",
            basicExtension: "pdf", audioDuration: 0, isScreenshot: false
        };
        for (var k in values)
            row[k] = values[k];
        return row;
    }

    // Rows are given newest first, as the model keeps them.
    function load(list) {
        rows.clearRows();
        for (var i = 0; i < list.length; ++i) {
            if (!rows.appendRow(makeRow(list[i])))
                throw new Error("row " + i + " refused");
        }
    }

    function row(index) {
        var loader = view.itemAtIndex(index);
        return loader ? loader.item : null;
    }

    function bubble(index) {
        var r = row(index);
        return r && r.bubbleMsg ? r.bubbleMsg.item : null;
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
        clip: true
        section.property: "headerDate"

        // Roles are read by name from the row's context; a required property here would switch
        // them off (Qt 5.15).
        delegate: Loader {
            property var listView: ListView.view
            source: msgType !== 3 ? ""
                    : (basicType === "image" ? "qrc:/filemessages/ImageRow.qml"
                       : (basicType === "file" || basicType === "audio"
                          ? "qrc:/filemessages/FileRow.qml" : ""))
            onLoaded: {
                if (basicType === "image")
                    item.updateIsScreenshot(isScreenshot);
                else
                    item.updateFileType(basicType);
            }
        }
    }
}
