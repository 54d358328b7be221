import QtQuick 2.9
import "../widgets"
import "../messagelist"
import "../style.js" as TovraStyle

// What the two file message rows (FileRow, ImageRow) share: the day line, the sender column and
// a loader for the bubble the row picks. A bubble made from a Component of the row's own file
// finds `badge` (and what else that file declares) by name, through the row's properties.
Rectangle {
    id: root

    property int msgSpacing: canShowBadge === true ? TovraStyle.zoom(25) : 0
    property Component bubbleComponent: null

    readonly property alias dateLine: dateLine
    readonly property alias idline: idline
    readonly property alias msgSection: msgSection
    readonly property alias badgeColumn: badgeColumn
    readonly property alias idMsgSender: idMsgSender
    readonly property alias badge: badge
    readonly property alias bubbleMsg: bubbleMsg

    color: "transparent"
    width: listView.width - TovraStyle.zoom(20)
    height: bubbleMsg.height + msgSpacing > badgeColumn.height
            ? dateLine.height + bubbleMsg.height + msgSpacing + 6
            : dateLine.height + badgeColumn.height + 6

    Rectangle {
        id: dateLine
        objectName: "dateLine"
        anchors.top: parent.top
        anchors.left: parent.left
        width: root.width
        height: msgSection.visible ? TovraStyle.zoom(50) : 1
        color: "transparent"

        DayLine {
            id: idline
            objectName: "idline"
            anchors.leftMargin: TovraStyle.zoom(30)
            anchors.right: msgSection.left
            anchors.rightMargin: TovraStyle.zoom(10)
            anchors.verticalCenter: msgSection.verticalCenter
            height: TovraStyle.zoom(1)
            visible: msgSection.visible
        }

        DayHeaderText {
            id: msgSection
            objectName: "msgSection"
            anchors.right: parent.right
            anchors.rightMargin: TovraStyle.zoom(5)
            anchors.top: parent.top
            anchors.topMargin: TovraStyle.zoom(20)
            // The newest-first list draws the older row above: a day's header goes on its oldest.
            text: {
                if (!root.parent)
                    return "";
                var s = root.parent.ListView.section;
                var n = root.parent.ListView.nextSection;
                return n !== s ? s : "";
            }
        }
    }

    // Zoomed and shown by canShowBadge, unlike the text rows' column in BubbleFrame (fixed sizes).
    Rectangle {
        id: badgeColumn
        objectName: "badgeColumn"
        anchors.top: dateLine.bottom
        anchors.left: badge.isSelfUser() ? undefined : root.left
        anchors.right: badge.isSelfUser() ? root.right : undefined
        width: TovraStyle.zoom(70)
        height: canShowBadge === true
                ? badge.height + idMsgSender.height + TovraStyle.zoom(5) : 1
        color: "transparent"

        Text {
            id: idMsgSender
            objectName: "idMsgSender"
            anchors.top: parent.top
            anchors.left: badge.isSelfUser() ? undefined : parent.left
            anchors.leftMargin: badge.isSelfUser() ? 0 : TovraStyle.zoom(15)
            anchors.right: badge.isSelfUser() ? parent.right : undefined
            anchors.rightMargin: badge.isSelfUser() ? TovraStyle.zoom(28) : 0
            text: {
                if (canShowBadge !== true)
                    return "";
                // "Me" is the product's own word for the user, not translated.
                return badge.isSelfUser() ? "Me" : directoryModel.getDisplayNameFromUserId(senderUserId);
            }
            textFormat: Text.PlainText
            renderType: Text.QtRendering
            color: badge.isSelfUser() ? branding.msgSelfAvatarTextColor : branding.msgAvatarTextColor
            font.pointSize: TovraStyle.fontSize(12)
            font.family: tovraWindow.fonts.osReg.name
            font.bold: false
        }

        CircleBadge {
            id: badge
            objectName: "badge"
            anchors.top: idMsgSender.bottom
            anchors.topMargin: TovraStyle.zoom(4)
            anchors.left: isSelfUser() ? undefined : parent.left
            anchors.right: isSelfUser() ? parent.right : undefined
            anchors.leftMargin: TovraStyle.zoom(20)
            anchors.rightMargin: TovraStyle.zoom(20)
            height: TovraStyle.zoom(38)
            width: height
            userId: senderUserId
            visible: canShowBadge === true
        }
    }

    Loader {
        id: bubbleMsg
        objectName: "bubbleMsg"
        anchors.top: dateLine.bottom
        anchors.topMargin: root.msgSpacing
        anchors.left: badge.isSelfUser() ? undefined : badgeColumn.right
        anchors.right: badge.isSelfUser() ? badgeColumn.left : undefined
        sourceComponent: root.bubbleComponent
    }
}
