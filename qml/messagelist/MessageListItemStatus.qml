import QtQuick 2.9
import QtQuick.Window 2.2
import "../style.js" as TovraStyle
import "../widgets"

// The status strip at the lower right of a bubble: star, time, bar, lifetime, check mark; RESEND and
// DISCARD after a failed send; a busy indicator while sending or while an action is
// pending.
// It keeps no data: the message's roles (processing, canResendMsg, sentMsg, msgInbox, isStarred,
// timeStamp, remainingttl, statusImage, msgId, convoId, isSecureRoom, index) are read by name from
// the list delegate the bubble is loaded in, and `processing` is written back there.
Row {
    id: root

    property bool canStar: false
    // The screen's pixel ratio for the bubble's glyphs, this row's and the bubble's lip: each
    // item that reads the screen keeps its own watch on it, which every row paid for per glyph.
    readonly property real glyphPixelRatio: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio
                                                                         : 1

    spacing: TovraStyle.zoom(3)

    LayeredImage {
        id: starControl
        objectName: "starControl"

        property bool hoverState: false
        property bool windowActive: Window.active

        anchors.bottom: parent.bottom
        anchors.bottomMargin: TovraStyle.zoom(2)
        pixelRatio: root.glyphPixelRatio
        visible: root.canStar && !busyInd.visible && !processing && !retry.visible
        enabled: visible
        name: hoverState || isStarred ? branding.chatMsgBubbleStatusStarOnImgSrc
                                      : branding.chatMsgBubbleStatusStarOffImgSrc
        color: hoverState ? branding.chatMsgBubbleStatusStarRollColor
                          : (isStarred ? branding.chatMsgBubbleStatusStarOnColor
                                       : branding.chatMsgBubbleStatusStarOffColor)

        onWindowActiveChanged: {
            if (!windowActive)
                hoverState = false;
        }

        MouseArea {
            objectName: "starMouseArea"
            anchors.fill: parent
            enabled: starControl.visible
            hoverEnabled: starControl.visible
            // The hover look shows at the first movement, and only in the active window.
            onPositionChanged: {
                if (starControl.windowActive)
                    starControl.hoverState = true;
            }
            onExited: starControl.hoverState = false
            onClicked: root.toggleStar()
        }
    }

    // Keeps the row as wide as the time group while that group is hidden, so the bubble does not
    // shrink under a pending action or a failed send.
    Item {
        id: spaceHolder
        objectName: "spaceHolder"
        visible: !msgTimeStamp.visible
        height: msgTimeStamp.implicitHeight
        width: msgTimeStamp.implicitWidth + separator1.implicitWidth + idremainingttl.implicitWidth
               + idCheckIcon.implicitWidth + 3 * root.spacing
    }

    Text {
        id: msgTimeStamp
        objectName: "msgTimeStamp"
        anchors.bottom: parent.bottom
        height: TovraStyle.zoom(16)
        visible: !canResendMsg && !processing
        text: timeStamp
        textFormat: Text.PlainText
        color: branding.chatMsgBubbleStatusTextColor
        font.pointSize: TovraStyle.fontSize(10)
        font.family: tovraWindow.fonts.osReg.name
        renderType: Text.QtRendering
    }

    Text {
        id: separator1
        objectName: "separator1"
        anchors.bottom: parent.bottom
        height: TovraStyle.zoom(16)
        visible: !canResendMsg && (sentMsg || msgInbox) && !processing
        text: "|"
        color: branding.chatMsgBubbleStatusTextColor
        font.pointSize: TovraStyle.fontSize(10)
        font.family: tovraWindow.fonts.osReg.name
        renderType: Text.QtRendering
    }

    // The model writes the red and orange labels as font-colour markup, so this one text keeps
    // the automatic format.
    Text {
        id: idremainingttl
        objectName: "idremainingttl"
        anchors.bottom: parent.bottom
        height: TovraStyle.zoom(16)
        visible: (sentMsg || msgInbox) && !processing
        text: remainingttl
        color: branding.chatMsgBubbleStatusTextColor
        font.pointSize: TovraStyle.fontSize(10)
        font.family: tovraWindow.fonts.osReg.name
        renderType: Text.QtRendering
    }

    LayeredImage {
        id: idCheckIcon
        objectName: "idCheckIcon"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: TovraStyle.zoom(4)
        width: TovraStyle.zoom(14)
        height: TovraStyle.zoom(11)
        pixelRatio: root.glyphPixelRatio
        visible: !canResendMsg && !processing
        name: statusImage
        color: branding.chatMsgBubbleStatusCheckColor
    }

    StatusActionText {
        id: retry
        objectName: "retry"
        visible: canResendMsg && !processing
        text: qsTr("RESEND")
        onActivated: root.resend()
    }

    StatusActionText {
        objectName: "actionSeparator"
        visible: canResendMsg && !processing
        link: false
        text: "|"
    }

    StatusActionText {
        id: discard
        objectName: "discard"
        visible: canResendMsg && !processing
        text: qsTr("DISCARD")
        onActivated: root.discardMessage()
    }

    AnimatedImage {
        id: busyInd
        objectName: "busyInd"
        anchors.bottom: parent.bottom
        width: TovraStyle.zoom(16)
        height: TovraStyle.zoom(16)
        visible: processing || !(sentMsg || canResendMsg || msgInbox)
        playing: visible
        smooth: true
        // Read only once shown: most rows never show it, and each read decodes the animation.
        source: visible ? "qrc:/images/msgbusy.gif" : ""
    }

    // The row never clears `processing`: the controller does when the request cannot start, and
    // the model reports it false when the request completes.
    function toggleStar() {
        processing = true;
        tovraWindow.starTagMessage(convoId, msgId, index, !isStarred);
    }

    function resend() {
        if (canResendMsg)
            tovraWindow.sigResendMsgs(isSecureRoom, convoId, [msgId]);
    }

    function discardMessage() {
        if (canResendMsg)
            tovraWindow.sigDeleteMsgs(isSecureRoom, convoId, [msgId]);
    }
}
