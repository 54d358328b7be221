import QtQuick 2.9
import "../style.js" as TovraStyle

// The corner of a bubble that holds the message's status row: bottom right, inside the border.
Rectangle {
    readonly property alias msgStatus: msgStatus
    property alias canStar: msgStatus.canStar

    height: msgStatus.height
    anchors.bottom: parent.bottom
    anchors.bottomMargin: TovraStyle.zoom(4)
    anchors.right: parent.right
    anchors.rightMargin: TovraStyle.zoom(4)
    color: "transparent"

    MessageListItemStatus {
        id: msgStatus
        objectName: "msgStatus"
        anchors.right: parent.right
    }
}
