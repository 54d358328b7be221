import QtQuick 2.9
import "../widgets"
import "../window"
import "../style.js" as TovraStyle

// The incoming-call banner of the main window. It keeps no state: what it shows, whether it is in
// view and whether the ring tone plays all follow incomingCallHelper; its buttons only answer it.
Rectangle {
    id: root

    property bool callRinging: incomingCallHelper.callRinging

    width: 800
    height: TovraStyle.zoom(70)
    color: "#3b3b3b"
    visible: String(incomingCallHelper.callStatusMsg) !== ""
    // Out of view it lies just above its host.
    y: callRinging ? 0 : -height

    Behavior on y {
        NumberAnimation {
            duration: 300
            easing.type: Easing.Linear
        }
    }

    onCallRingingChanged: {
        if (callRinging)
            tovraWindow.alert(3000);
    }

    Connections {
        target: incomingCallHelper

        function onCallRingingChanged() {
            if (incomingCallHelper.callRinging) {
                console.log("VV_UI_SOUND_RINGING_START");
                ringgg.play();
            } else {
                console.log("VV_UI_SOUND_RINGING_STOP");
                ringgg.stop();
            }
        }
    }

    DynamicSoundEffect {
        id: ringgg
        objectName: "ringgg"
        source: "qrc:/etc/ringtone.wav"
        // SoundEffect.Infinite, written as its value: importing the multimedia module here would
        // load it with the main window instead of with the first sound.
        loops: -2
    }

    CircleBadge {
        id: callerBadge
        objectName: "callerBadge"
        width: TovraStyle.zoom(44)
        anchors.left: parent.left
        anchors.leftMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        userId: incomingCallHelper.userId
    }

    Column {
        objectName: "statusColumn"
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: callerBadge.right
        anchors.leftMargin: 15
        anchors.right: acceptCallButton.left

        // The texts carry the caller's name and the room's title: plain text, never markup.
        Text {
            id: statusLbl
            objectName: "statusLbl"
            width: parent.width
            height: implicitHeight
            elide: Text.ElideRight
            textFormat: Text.PlainText
            text: incomingCallHelper.callStatusMsg
            color: "white"
            font.pixelSize: TovraStyle.fontSize(12)
            font.family: fonts.osSemiBold.name
            font.weight: Font.DemiBold
        }

        Text {
            id: subStatusLbl
            objectName: "subStatusLbl"
            width: parent.width
            height: implicitHeight
            elide: Text.ElideRight
            textFormat: Text.PlainText
            text: incomingCallHelper.callSubStatusMsg
            color: "white"
            font.pixelSize: TovraStyle.fontSize(14)
            font.family: tovraWindow.fonts.osReg.name
        }
    }

    Rectangle {
        id: acceptCallButton
        objectName: "acceptCallButton"
        width: 44
        height: 44
        radius: height / 2
        anchors.right: parent.right
        anchors.rightMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        color: acceptCallButtonMouseArea.containsMouse ? "#1BA419" : TovraStyle.callStartColor
        visible: incomingCallHelper.callRinging

        Image {
            anchors.centerIn: parent
            source: "qrc:/images/phone_offhook.svg"
        }

        MouseArea {
            id: acceptCallButtonMouseArea
            objectName: "acceptCallButtonMouseArea"
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: {
                console.log("VV_UI_BTN_ACCEPT_CALL");
                incomingCallHelper.callAccepted();
            }
        }
    }

    Rectangle {
        id: declineCallButton
        objectName: "declineCallButton"
        width: 44
        height: 44
        radius: height / 2
        anchors.right: acceptCallButton.left
        anchors.rightMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        color: declineCallButtonMouseArea.containsMouse ? "#D0021B" : "#070707"
        border.color: "#D0021B"
        border.width: 1.5
        visible: incomingCallHelper.callRinging

        StandardIcon {
            id: declineIcon
            objectName: "declineIcon"
            anchors.centerIn: parent
            name: "callscreen_end"
            color: declineCallButtonMouseArea.containsMouse ? "#F4F4F4" : "#D0021B"
        }

        MouseArea {
            id: declineCallButtonMouseArea
            objectName: "declineCallButtonMouseArea"
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: {
                console.log("VV_UI_BTN_DECLINE_CALL");
                incomingCallHelper.callDeclined();
            }
        }
    }
}
