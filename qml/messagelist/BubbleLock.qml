import QtQuick 2.9
import "../style.js" as TovraStyle
import "../widgets"

// The cover over a received, unread message's bubble. The embedding bubble binds `visible` and
// holds the `badge` this cover reads; a click with any button asks the open conversation's
// controller to unlock up to this message, and the cover goes when the model reports it read.
Rectangle {
    id: root

    property bool isSelf: false
    property bool isInbox: false
    property string vgroupId: ""
    property int timestamp: 0
    property int usecs: 0

    readonly property bool selfLook: badge.isSelfUser()

    border.width: 1
    radius: 6
    color: selfLook ? branding.chatMsgBubbleSelfBgColor : branding.chatMsgBubbleBgColor
    border.color: selfLook ? branding.chatMsgBubbleSelfBorderColor
                           : branding.chatMsgBubbleBorderColor

    // The cover's parts are made when it first shows: most bubbles are read and never show it.
    Loader {
        objectName: "lockParts"
        anchors.fill: parent
        active: root.visible
        sourceComponent: Item {
            LayeredImage {
                id: bubblePrivacyAccent
                objectName: "bubblePrivacyAccent"
                anchors.top: parent.top
                anchors.topMargin: 0
                anchors.left: root.selfLook ? undefined : parent.left
                anchors.right: root.selfLook ? parent.right : undefined
                anchors.leftMargin: root.selfLook ? 0 : -7
                anchors.rightMargin: root.selfLook ? -7 : 0
                name: root.selfLook ? branding.msgBubbleLipRightLineImgSrc
                                    : branding.msgBubbleLipLeftLineImgSrc
                backgroundName: root.selfLook ? branding.msgBubbleLipRightFillImgSrc
                                              : branding.msgBubbleLipLeftFillImgSrc
                color: root.selfLook ? branding.chatMsgBubbleSelfBorderColor
                                     : branding.chatMsgBubbleBorderColor
                backgroundColor: root.selfLook ? branding.chatMsgBubbleSelfBgColor
                                               : branding.chatMsgBubbleBgColor
            }

            // A point 50 pixels left of the centre that the icon and the label hang from.
            Rectangle {
                objectName: "lockAnchor"
                anchors.centerIn: parent
                anchors.horizontalCenterOffset: -50

                LayeredImage {
                    id: bubbleUnlockImage
                    objectName: "bubbleUnlockImage"
                    anchors.top: parent.top
                    anchors.topMargin: -15
                    anchors.left: parent.left
                    anchors.leftMargin: 0
                    name: branding.chatMsgBubbleLockImgSrc
                    color: branding.chatMsgBubbleLockColor
                }

                Text {
                    id: bubbleUnlockLabel
                    objectName: "bubbleUnlockLabel"
                    anchors.top: parent.top
                    anchors.topMargin: -10
                    anchors.left: bubbleUnlockImage.right
                    anchors.leftMargin: 2
                    text: "Click to unlock"
                    color: branding.chatMsgBubbleLockTextColor
                    font.pointSize: TovraStyle.fontSize(12)
                    font.family: tovraWindow.fonts.osReg.name
                }
            }

            // Takes every button and the hover of the whole body, so nothing beneath reacts while
            // locked.
            MouseArea {
                objectName: "unlockMouseArea"
                anchors.fill: parent
                hoverEnabled: true
                acceptedButtons: Qt.AllButtons
                onClicked: root.unlock()
            }
        }
    }

    // Called on every click, also a repeated one before the model has answered.
    function unlock() {
        console.log("Unlocking message, vgroupId = " + vgroupId + ", timestamp = " + timestamp + "."
                    + usecs);
        convoActivator.messageUnlock(vgroupId, timestamp, usecs);
    }
}
