import QtQuick 2.9
import QtQuick.Window 2.2
import "../widgets"
import "../style.js" as TovraStyle

// The header's call cell: starts a call in the open conversation, or offers to join the one under
// way there. The network's call policy is tested first; while a call rings in, it hides.
Rectangle {
    id: audioVideoCallingButtonRec

    // The header's state, bound by the header.
    property bool isSecureRoom: false
    property bool isConvoRoom: false
    property string convoLabel: ""
    property bool anyPopupVisible: false
    property bool searchExpanded: false
    property bool searchExpanding: false
    property int toolTipYOffset: 12

    property bool hoverState: false
    property bool windowActive: Window.active
    // No incoming-call helper published: nothing rings.
    readonly property bool callRinging: typeof incomingCallHelper !== "undefined" && incomingCallHelper !== null
                                        && incomingCallHelper.callRinging === true

    objectName: "audioVideoCallingButtonRec"
    width: TovraStyle.zoom(60)
    color: "transparent"
    visible: (secureRoomModel.count !== 0 || oneToOneModel.count !== 0)
             && ((convoActivator.vgroupID !== "" && convoActivator.convoState === "synced")
                 || tovraDashboardData.inCall)

    onWindowActiveChanged: if (!windowActive) hoverState = false

    MouseArea {
        id: mouseArea
        objectName: "mouseArea"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: parent.height - TovraStyle.zoom(audioVideoCallingButtonRec.toolTipYOffset)
        enabled: !audioVideoCallingButtonRec.searchExpanded && !audioVideoCallingButtonRec.searchExpanding
                 && !audioVideoCallingButtonRec.anyPopupVisible && !audioVideoCallingButtonRec.callRinging
        hoverEnabled: enabled
        cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onEntered: if (audioVideoCallingButtonRec.windowActive) audioVideoCallingButtonRec.hoverState = true
        onPositionChanged: if (audioVideoCallingButtonRec.windowActive) audioVideoCallingButtonRec.hoverState = true
        onExited: audioVideoCallingButtonRec.hoverState = false
        onEnabledChanged: if (!enabled) audioVideoCallingButtonRec.hoverState = false
        onClicked: audioVideoCallingButtonRec.__click()
    }

    HeaderToolTip {
        id: callingTip
        objectName: "callingTip"
        button: audioVideoCallingButtonRec
        yOffset: audioVideoCallingButtonRec.toolTipYOffset
        text: qsTr("Make a " + audioVideoCallingButtonRec.convoLabel + " Call")
        visible: audioVideoCallingButtonRec.hoverState && !audioVideoCallingButtonRec.anyPopupVisible
    }

    FramedImage {
        id: audioVideoCallingButton
        objectName: "audioVideoCallingButton"
        readonly property bool active: tovraDashboardData.inCall || audioVideoCallingButtonRec.hoverState
        anchors.top: parent.top
        anchors.topMargin: TovraStyle.zoom(17)
        anchors.horizontalCenter: parent.horizontalCenter
        width: TovraStyle.zoom(38)
        height: width
        radius: width / 2
        name: branding.hdrCallingBtnImgSrc
        foregroundColor: active ? branding.hdrCallingBtnOnColor : branding.hdrCallingBtnColor
        backgroundColor: active ? branding.hdrCallingBtnOnBgColor : branding.hdrCallingBtnBgColor
        opacity: audioVideoCallingButtonRec.callRinging ? 0 : 1
    }

    function __click() {
        if (!tovraDashboardData.isServerConnected) {
            tovraWindow.showServerConnectionError();
            return;
        }
        console.log("call button: clicked");
        hoverState = false;
        var refused = (isSecureRoom && !environmentMgr.canStartRoomCall)
                || (isConvoRoom && !environmentMgr.canStartGroupCall)
                || (!isSecureRoom && !isConvoRoom && !environmentMgr.canStart11Call);
        if (refused) {
            tovraWindow.showMessageBox(
                        qsTr("You may accept calls. If you would like to initiate calls please contact your admin."));
            return;
        }
        var info = convoActivator.activeCallInfo();
        if (!tovraDashboardData.inCall && info && info.callID) {
            tovraWindow.joinCallMessageBox.show(function (index) {
                if (index === 2) {
                    tovraWindow.requestJoinMeeting(info.callID, info.callKey, info.callURI, convoActivator.vgroupID,
                                                   info.callSenderUserIdHash, info.callStartMsgId,
                                                   info.callParticipants);
                } else if (index === 1) {
                    tovraWindow.signalAudioVideoButtonPress();
                }
            });
            return;
        }
        tovraWindow.signalAudioVideoButtonPress();
    }
}
