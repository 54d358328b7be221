import QtQuick 2.9
import "../widgets"

// The lip of a message bubble, on the sender's side: right for the user's own messages, left for
// the others'. Its line and fill colours are the bubble's border and body colours.
LayeredImage {
    property bool isSelf: false

    anchors.top: parent.top
    anchors.topMargin: 0
    anchors.left: isSelf ? undefined : parent.left
    anchors.leftMargin: isSelf ? 0 : -7
    anchors.right: isSelf ? parent.right : undefined
    anchors.rightMargin: isSelf ? -7 : 0
    name: isSelf ? branding.msgBubbleLipRightLineImgSrc : branding.msgBubbleLipLeftLineImgSrc
    backgroundName: isSelf ? branding.msgBubbleLipRightFillImgSrc : branding.msgBubbleLipLeftFillImgSrc
}
