import QtQuick 2.9
import "../widgets"
import "../messagelist"
import "../style.js" as TovraStyle

// The frame the file bubbles share: colours with the search highlight, the lip on the sender's
// side, the status row in the bottom right corner and the lock cover above everything. The
// bubble's own items go between the lip and the status row (the default property). Roles, the
// row's `badge` and `deleteRecallSupported` are read by name from the file message row.
Rectangle {
    id: root

    property int msgContentPadding: TovraStyle.zoom(10)

    readonly property bool isSelf: badge.isSelfUser()
    // Loose on purpose: a numeric id and its text name the same message. No search, no hit.
    readonly property bool isSearchHit: __searchResultMsgId !== "" && __searchResultMsgId == msgId
    // The screenshot bubble sets its own colours in place of these.
    property string bubbleColor: isSearchHit
                                          ? branding.chatMsgBubbleSearchHighlightBgColor
                                          : (isSelf ? branding.chatMsgBubbleSelfBgColor
                                                    : branding.chatMsgBubbleBgColor)
    property string bubbleBorderColor: isSearchHit
                                                ? branding.chatMsgBubbleSearchHighlightBorderColor
                                                : (isSelf ? branding.chatMsgBubbleSelfBorderColor
                                                          : branding.chatMsgBubbleBorderColor)

    readonly property alias bubbleAccent: bubbleAccent
    readonly property alias contentLayer: contentLayer
    readonly property alias bubbleMsgStatusArea: bubbleMsgStatusArea
    readonly property alias msgStatus: bubbleMsgStatusArea.msgStatus
    readonly property alias bubbleLock: bubbleLock

    default property alias content: contentLayer.data

    color: bubbleColor
    border.width: TovraStyle.zoom(1)
    border.color: bubbleBorderColor
    radius: 6

    BubbleLip {
        id: bubbleAccent
        objectName: "bubbleAccent"
        pixelRatio: root.msgStatus.glyphPixelRatio
        isSelf: root.isSelf
        color: root.bubbleBorderColor
        backgroundColor: root.bubbleColor
    }

    // Same geometry as the bubble, so the bubble's items anchor to it as they would to the root.
    Item {
        id: contentLayer
        objectName: "contentLayer"
        anchors.fill: parent
    }

    BubbleStatusArea {
        id: bubbleMsgStatusArea
        objectName: "bubbleMsgStatusArea"
        width: TovraStyle.zoom(50)
        canStar: true
    }

    BubbleLock {
        id: bubbleLock
        objectName: "bubbleLock"
        anchors.fill: parent
        visible: !tovraSettings.isAutoUnlockMessages && msgInbox === true && isReadMsg !== true
        isSelf: badge.isSelfUser()
        isInbox: msgInbox === true
        // A row on its way out has no roles left.
        vgroupId: typeof convoId === "string" ? convoId : ""
        timestamp: typeof tsSecs === "number" ? tsSecs : 0
        usecs: typeof tsUsecs === "number" ? tsUsecs : 0
    }

    DeleteRecallConfirmation {
        id: deleteRecallConfirmation
    }

    // Delete (isRecall false) or recall (true) once the user confirms, of the message the row
    // shows now.
    function confirmDeleteRecall(isRecall) {
        deleteRecallConfirmation.ask(convoId, msgId, isRecall);
    }
}
