import QtQuick 2.9
import "../style.js" as TovraStyle

// A conversation event (room created or changed, key verified) as an italic line without a
// bubble, under the day's rule when it is the topmost row of its day. Display only: it offers none
// of the text bubble's selection functions. Reads `messageText` and `listView` by name from the
// list delegate, and the day labels through its parent, the row's Loader.
Rectangle {
    id: root

    color: "transparent"
    width: listView.width - TovraStyle.zoom(20)
    height: topMargin.height + msgColumn.height + bottomMargin.height

    Rectangle {
        id: topMargin
        objectName: "topMargin"
        color: "transparent"
        anchors.top: parent.top
        anchors.left: parent.left
        width: root.width
        height: msgSection.visible ? 50 : 5

        // Centred on the date text, unlike the bubble rows' line at a fixed 22 px from the top.
        DayLine {
            id: idline
            objectName: "idline"
            anchors.right: msgSection.left
            anchors.verticalCenter: msgSection.verticalCenter
            visible: msgSection.visible
        }

        DayHeaderText {
            id: msgSection
            objectName: "msgSection"
            anchors.right: parent.right
            anchors.rightMargin: 5
            anchors.top: parent.top
            anchors.topMargin: 20
            // Strict comparison: a row whose older neighbour has the same day shows no date.
            text: root.parent && root.parent.ListView.nextSection !== root.parent.ListView.section
                  ? root.parent.ListView.section : ""
        }
    }

    Rectangle {
        id: badgeColumn
        objectName: "badgeColumn"
        color: "transparent"
        width: 75
        height: msgColumn.height
        anchors.left: parent.left
        anchors.top: topMargin.bottom
    }

    Rectangle {
        id: msgColumn
        objectName: "msgColumn"
        color: "transparent"
        anchors.left: badgeColumn.right
        anchors.right: msgStatusPadding.left
        anchors.top: topMargin.bottom
        height: idNormalMsgtxt.height

        // Plain text: the line comes from a message another user sent, so markup in it is shown
        // as written, and its "\n\t" layout stays.
        Text {
            id: idNormalMsgtxt
            objectName: "idNormalMsgtxt"
            anchors.top: parent.top
            anchors.left: parent.left
            width: parent.width
            text: messageText
            textFormat: Text.PlainText
            visible: text !== ""
            color: branding.ctrlMsgTextColor
            linkColor: branding.msgBubbleTextColor
            font.pointSize: TovraStyle.fontSize(12)
            font.family: tovraWindow.fonts.osItal.name
            font.italic: true
            wrapMode: Text.Wrap
            lineHeightMode: Text.FixedHeight
            lineHeight: TovraStyle.zoom(18)
            renderType: Text.QtRendering
        }
    }

    Item {
        id: msgStatusPadding
        objectName: "msgStatusPadding"
        width: 100
        height: msgColumn.height
        anchors.top: topMargin.bottom
        anchors.right: parent.right
        anchors.rightMargin: TovraStyle.zoom(4)
    }

    Rectangle {
        id: bottomMargin
        objectName: "bottomMargin"
        color: "transparent"
        height: 5
        width: root.width
        anchors.bottom: parent.bottom
        anchors.left: parent.left
    }
}
