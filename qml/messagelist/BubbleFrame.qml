import QtQuick 2.9
import QtQuick.Window 2.2
import "../widgets"
import "../style.js" as TovraStyle

// The frame every message bubble shares: day line, sender column, the bubble with its lip, the
// status row in the bottom right corner and the lock cover over everything. The bubble's own
// content goes into `contentArea` (the default property). Roles are read by name from the row.
Rectangle {
    id: root

    // Whether this row shows sender name, badge and the space above the bubble.
    property bool showSender: false
    property int msgSpacing: 0
    property bool showDay: canShowDay === true
    property bool deleteRecallSupported: environmentMgr.deleteRecallMsgSupported
    property int badgeColumnWidth: 70
    property int badgeColumnPadding: 5
    property int contentPadding: 5
    property real bubbleWidth: 0
    property real bubbleHeight: 0
    property int bubbleBorderWidth: 1
    // The text bubble takes the search colours on its body; the call bubble only on its lip.
    property bool searchColoursOnBody: true
    property alias canStar: bubbleMsgStatusArea.canStar
    property alias statusAreaWidth: bubbleMsgStatusArea.width
    property bool isSearchHit: __searchResultMsgId !== "" && __searchResultMsgId === msgId

    readonly property alias dateLine: dateLine
    readonly property alias badgeColumn: badgeColumn
    readonly property alias idMsgSender: idMsgSender
    readonly property alias badge: badge
    readonly property alias bubbleMsg: bubbleMsg
    readonly property alias bubbleAccent: bubbleAccent
    readonly property alias contentArea: contentArea
    readonly property alias bubbleMsgStatusArea: bubbleMsgStatusArea
    readonly property alias msgStatus: bubbleMsgStatusArea.msgStatus
    readonly property alias bubbleLock: bubbleLock
    readonly property bool isSelf: badge.isSelfUser()

    default property alias content: contentArea.data

    color: "transparent"
    width: listView.width - TovraStyle.zoom(20)
    height: dateLine.height + Math.max(bubbleMsg.height + msgSpacing, badgeColumn.height) + 6

    Rectangle {
        id: dateLine
        objectName: "dateLine"
        anchors.top: parent.top
        anchors.left: parent.left
        width: root.width
        height: root.showDay ? 50 : 1
        color: "transparent"

        // Fixed 22 px from the top, unlike the control row's line, which centres on its date text.
        DayLine {
            id: idline
            objectName: "idline"
            anchors.right: msgSection.left
            anchors.top: parent.top
            anchors.topMargin: 22
            visible: root.showDay
        }

        DayHeaderText {
            id: msgSection
            objectName: "msgSection"
            anchors.right: parent.right
            anchors.rightMargin: 17
            anchors.top: parent.top
            anchors.topMargin: 12
            height: visible ? 30 : 3
            text: root.showDay && root.parent && root.parent.ListView.section
                  ? root.parent.ListView.section : ""
        }
    }

    Rectangle {
        id: badgeColumn
        objectName: "badgeColumn"
        width: root.badgeColumnWidth
        height: root.showSender ? badge.height + idMsgSender.height + root.badgeColumnPadding : 1
        anchors.top: dateLine.bottom
        anchors.left: root.isSelf ? undefined : root.left
        anchors.right: root.isSelf ? root.right : undefined
        color: "transparent"

        Text {
            id: idMsgSender
            objectName: "idMsgSender"
            anchors.top: parent.top
            anchors.left: root.isSelf ? undefined : parent.left
            anchors.leftMargin: root.isSelf ? 0 : TovraStyle.zoom(15)
            anchors.right: root.isSelf ? parent.right : undefined
            anchors.rightMargin: root.isSelf ? TovraStyle.zoom(28) : 0
            text: {
                if (!root.showSender)
                    return "";
                // "Me" is the product's own word for the user, not translated.
                return root.isSelf ? "Me" : directoryModel.getDisplayNameFromUserId(senderUserId);
            }
            textFormat: Text.PlainText
            renderType: Text.QtRendering
            color: root.isSelf ? branding.msgSelfAvatarTextColor : branding.msgAvatarTextColor
            font.pointSize: TovraStyle.fontSize(12)
            font.family: tovraWindow.fonts.osReg.name
            font.bold: false
        }

        CircleBadge {
            id: badge
            objectName: "badge"
            height: TovraStyle.zoom(38)
            width: height
            anchors.top: idMsgSender.bottom
            anchors.topMargin: TovraStyle.zoom(4)
            anchors.left: root.isSelf ? undefined : parent.left
            anchors.leftMargin: root.isSelf ? 0 : TovraStyle.zoom(20)
            anchors.right: root.isSelf ? parent.right : undefined
            anchors.rightMargin: root.isSelf ? TovraStyle.zoom(20) : 0
            visible: root.showSender
            userId: senderUserId
        }
    }

    Rectangle {
        id: bubbleMsg
        objectName: "bubbleMsg"

        property int msgContentPadding: root.contentPadding

        anchors.top: dateLine.bottom
        anchors.topMargin: root.msgSpacing
        anchors.left: root.isSelf ? undefined : badgeColumn.right
        anchors.right: root.isSelf ? badgeColumn.left : undefined
        width: root.bubbleWidth
        height: root.bubbleHeight
        radius: 6
        border.width: root.bubbleBorderWidth
        color: root.searchColoursOnBody && root.isSearchHit
               ? branding.chatMsgBubbleSearchHighlightBgColor
               : (root.isSelf ? branding.chatMsgBubbleSelfBgColor : branding.chatMsgBubbleBgColor)
        border.color: root.searchColoursOnBody && root.isSearchHit
                      ? branding.chatMsgBubbleSearchHighlightBorderColor
                      : (root.isSelf ? branding.chatMsgBubbleSelfBorderColor
                                     : branding.chatMsgBubbleBorderColor)

        BubbleLip {
            id: bubbleAccent
            objectName: "bubbleAccent"
            pixelRatio: root.msgStatus.glyphPixelRatio
            isSelf: root.isSelf
            color: root.isSearchHit ? branding.chatMsgBubbleSearchHighlightBorderColor
                                    : (root.isSelf ? branding.chatMsgBubbleSelfBorderColor
                                                   : branding.chatMsgBubbleBorderColor)
            backgroundColor: root.isSearchHit ? branding.chatMsgBubbleSearchHighlightBgColor
                                              : (root.isSelf ? branding.chatMsgBubbleSelfBgColor
                                                             : branding.chatMsgBubbleBgColor)
        }

        Rectangle {
            id: contentArea
            objectName: "contentArea"
            anchors.fill: parent
            anchors.margins: bubbleMsg.msgContentPadding
            color: "transparent"
            enabled: !bubbleLock.visible
        }

        BubbleStatusArea {
            id: bubbleMsgStatusArea
            objectName: "bubbleMsgStatusArea"
        }

        // Last child of the body: the cover draws above text, status row and everything else.
        BubbleLock {
            id: bubbleLock
            objectName: "bubbleLock"
            anchors.fill: parent
            visible: !tovraSettings.isAutoUnlockMessages && msgInbox === true && isReadMsg !== true
            isSelf: badge.isSelfUser()
            isInbox: msgInbox === true
            vgroupId: convoId
            timestamp: tsSecs
            usecs: tsUsecs
        }
    }

    DeleteRecallConfirmation {
        id: deleteRecallConfirmation
    }

    // Delete (isRecall false) or recall (true) after the user confirms; the controller does it
    // and the row goes when the model drops the message.
    function confirmDeleteRecall(isRecall) {
        deleteRecallConfirmation.ask(convoId, msgId, isRecall);
    }
}
