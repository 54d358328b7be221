import QtQuick 2.15
import "../style.js" as TovraStyle
import "../widgets"

// The blue resend link at the foot of the classic verification pages: a press asks again and shows
// `sentText`; the idle label returns five seconds after the first press (a running timer is not
// restarted), and the link is never locked.
Text {
    id: root

    property string idleText: ""
    property string sentText: ""

    signal resend()

    anchors.bottom: parent.bottom
    anchors.bottomMargin: 30
    anchors.horizontalCenter: parent.horizontalCenter
    text: idleText
    color: "#39b8ea"
    font.family: fonts.osReg.name
    font.pointSize: TovraStyle.fontSize(13)

    PressArea {
        objectName: "resendArea"
        onPressed: {
            root.resend();
            root.text = root.sentText;
            resendTimer.start();
        }
    }

    Timer {
        id: resendTimer
        interval: 5000
        repeat: false
        onTriggered: root.text = root.idleText
    }
}
