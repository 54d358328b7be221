import QtQuick 2.9
import TovraTest 1.0
import "qrc:/widgets"

// Image messages as the list shows them: rows of the test model (the real model's roles), each
// with the sender's badge and a loader of `bubbleSource`, and the list's `__searchResultMsgId`
// in scope, as the image row item offers them to its bubble.
Item {
    id: scene

    property string __searchResultMsgId: ""
    property string bubbleSource: "qrc:/filemessages/ImageBubble.qml"
    property alias rows: rows
    property alias view: view

    width: 1000
    height: 700

    function makeRow(values) {
        var row = {
            msgType: 3, basicType: "image", msgId: "i1", convoId: "convo-1", senderUserId: "alex",
            msgInbox: true, isReadMsg: true, tsSecs: 0, tsUsecs: 0, headerDate: "Today",
            previewImg: "f00d-cafe-01", previewImgWidth: 200, previewImgHeight: 100,
            filepreviewkey: "a1b2c3", fileName: "beach.jpg", filekey: "d4e5f6",
            hrFileSize: "1.5 KB", cloudFileName: "f00d-cafe-01", isScreenshot: false,
            processing: false, canResendMsg: false, sentMsg: false, isStarred: false,
            timeStamp: "10:42 AM", remainingttl: "", isSecureRoom: true,
            statusImage: "ic_check_mark_timestamp_14_x_11"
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

    function bubble(row) {
        var item = view.itemAtIndex(row);
        return item ? item.bubble : null;
    }

    MessageListTestModel {
        id: rows
    }

    ListView {
        id: view
        anchors.fill: parent
        model: rows
        clip: true
        verticalLayoutDirection: ListView.BottomToTop
        spacing: 1

        // Roles are read by name from the row's context.
        delegate: Item {
            id: row

            property var listView: ListView.view
            readonly property alias bubble: bubbleMsg.item

            width: ListView.view.width
            height: bubbleMsg.height + 20

            CircleBadge {
                id: badge
                height: 38
                width: height
                visible: false
                userId: senderUserId
            }

            Loader {
                id: bubbleMsg
                y: 10
                x: badge.isSelfUser() ? row.width - width - 80 : 80
                source: scene.bubbleSource
            }
        }
    }
}
