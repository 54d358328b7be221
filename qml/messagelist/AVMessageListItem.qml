import QtQuick 2.9
import Qt.labs.platform 1.0
import "../widgets"
import "../style.js" as TovraStyle

// A call message in the list: phone badge, two status lines, the duration of a finished call or
// the join link of a running one, inside the shared frame. Takes no part in text selection.
BubbleFrame {
    id: root

    readonly property alias callNotificationItem: callNotificationItem
    readonly property alias callBadge: callBadge
    readonly property alias phoneIcon: phoneIcon
    readonly property alias callMsgLine1: callMsgLine1
    readonly property alias callMsgLine2: callMsgLine2
    readonly property alias callDurationLine: callDurationLine
    readonly property alias clickToJoin: clickToJoin
    readonly property alias contextMenu: contextMenu

    showSender: canShowBadge === true
    msgSpacing: showSender ? TovraStyle.zoom(25) : 0
    badgeColumnWidth: TovraStyle.zoom(70)
    badgeColumnPadding: TovraStyle.zoom(5)
    bubbleBorderWidth: TovraStyle.zoom(1)
    contentPadding: 4
    searchColoursOnBody: false
    statusAreaWidth: TovraStyle.zoom(50)
    bubbleWidth: callNotificationItem.width
    bubbleHeight: callNotificationItem.height + bubbleMsg.msgContentPadding * 2

    Rectangle {
        id: callNotificationItem
        objectName: "callNotificationItem"
        anchors.top: parent.top
        anchors.left: parent.left
        width: TovraStyle.zoom(320)
        height: TovraStyle.zoom(60)
        color: "transparent"

        MouseArea {
            id: menuArea
            objectName: "menuArea"
            anchors.fill: parent
            enabled: true
            hoverEnabled: true
            acceptedButtons: Qt.RightButton
            cursorShape: Qt.PointingHandCursor
            onPressed: contextMenu.open()
        }

        Rectangle {
            id: callBadge
            objectName: "callBadge"
            anchors.left: parent.left
            anchors.leftMargin: TovraStyle.zoom(10)
            anchors.verticalCenter: parent.verticalCenter
            width: TovraStyle.zoom(42)
            height: width
            radius: width / 2
            color: callMsgType === 0 ? branding.avMsgBubbleCallStartColor
                                     : branding.avMsgBubbleCallEndColor

            LayeredImage {
                id: phoneIcon
                objectName: "phoneIcon"
                anchors.centerIn: parent
                name: callMsgType === 0 ? branding.avMsgBubblePhoneOffHookImgSrc
                                        : branding.avMsgBubblePhoneOnHookImgSrc
                backgroundName: branding.avMsgBubblePhoneBgImgSrc
                color: callMsgType === 0 ? branding.avMsgBubblePhoneOffHookColor
                                         : branding.avMsgBubblePhoneOnHookColor
                backgroundColor: callMsgType === 0 ? branding.avMsgBubblePhoneOffHookBgColor
                                                   : branding.avMsgBubblePhoneOnHookBgColor
            }
        }

        Column {
            id: textColumn
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: callBadge.right
            anchors.leftMargin: TovraStyle.zoom(14)
            anchors.right: parent.right
            anchors.rightMargin: TovraStyle.zoom(5)
            clip: true

            // Call texts come from the model and the other side: always drawn as plain text.
            Text {
                id: callMsgLine1
                objectName: "callMsgLine1"
                width: parent.width
                elide: Text.ElideRight
                textFormat: Text.PlainText
                renderType: Text.QtRendering
                text: {
                    var headline = callStatusMsg;
                    if (callID !== "" && tovraDashboardData.callID === callID)
                        headline = callIsMeeting ? qsTr("Meeting In Progress")
                                                 : qsTr("Call In Progress");
                    return headline + getCallIdString();
                }
                color: branding.avMsgBubbleCallMsgLine1TextColor
                font.pixelSize: TovraStyle.fontSize(14)
                font.family: tovraWindow.fonts.osSemiBold.name
                font.weight: Font.DemiBold

                // Debug builds show a short call id; summaries borrow it from their start message.
                function getCallIdString() {
                    if (!tovraSettings.isDebug)
                        return "";
                    var map = tovraWindow.startMsgIdToCallIdMap;
                    if (callMsgType == 0)
                        map[callStartMsgId] = callID;
                    var found = map[callStartMsgId];
                    if (found === undefined)
                        return "";
                    return ": " + String(found).substring(0, 6);
                }
            }

            Text {
                id: callMsgLine2
                objectName: "callMsgLine2"
                width: parent.width
                elide: Text.ElideRight
                textFormat: Text.PlainText
                renderType: Text.QtRendering
                text: callSubStatusMsg
                color: branding.avMsgBubbleCallMsgLine2TextColor
                font.pixelSize: TovraStyle.fontSize(14)
                font.family: tovraWindow.fonts.osReg.name
            }

            Text {
                id: callDurationLine
                objectName: "callDurationLine"
                visible: !!callDuration
                textFormat: Text.PlainText
                renderType: Text.QtRendering
                text: callDuration ? qsTr("Duration: %1").arg(root.formatDuration(callDuration)) : ""
                color: branding.avMsgBubbleCallDurationTextColor
                font.pointSize: TovraStyle.fontSize(11)
                font.family: tovraWindow.fonts.osReg.name
            }

            Text {
                id: clickToJoin
                objectName: "clickToJoin"
                // Never for a call of the user's own that goes on: placed, ringing or joined.
                visible: (callDurationLine.visible ? false : !!isJoinable) && !tovraDashboardData.inCall
                         && !tovraDashboardData.callActive
                         && !(typeof incomingCallHelper !== "undefined" && incomingCallHelper
                              && incomingCallHelper.callRinging)
                textFormat: Text.PlainText
                renderType: Text.QtRendering
                text: qsTr("Click to Join Meeting")
                color: mouseArea.containsMouse ? branding.avMsgBubbleJoinCallRollTextColor
                                               : branding.avMsgBubbleJoinCallTextColor
                font.pointSize: TovraStyle.fontSize(11)
                font.family: tovraWindow.fonts.osReg.name
                font.underline: true
                font.bold: false

                MouseArea {
                    id: mouseArea
                    objectName: "joinMouseArea"
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: {
                        console.log("VV_UI_LINK_CLICK_TO_JOIN");
                        tovraWindow.requestJoinMeeting(callID, callKey, callURI, convoId,
                                                       senderUserIdHash, callStartMsgId,
                                                       participants);
                    }
                }
            }
        }

        Menu {
            id: contextMenu
            objectName: "contextMenu"

            Component.onDestruction: close()

            DeleteMenuItem {
                visible: root.deleteRecallSupported
                onTriggered: root.confirmDeleteRecall(false)
            }
            RecallMenuItem {
                visible: msgInbox ? false : root.deleteRecallSupported
                onTriggered: root.confirmDeleteRecall(true)
            }
        }
    }

    // Seconds -> h:mm:ss by arithmetic: hours count on past a day instead of wrapping.
    function formatDuration(seconds) {
        var total = Math.max(0, Math.floor(Number(seconds)));
        var h = Math.floor(total / 3600);
        var m = Math.floor((total % 3600) / 60);
        var s = total % 60;
        return h + ":" + (m < 10 ? "0" : "") + m + ":" + (s < 10 ? "0" : "") + s;
    }
}
