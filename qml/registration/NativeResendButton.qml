import QtQuick 2.15

// The framed RESEND of the native verification pages: a press asks for the message again, shows
// `sentText` and locks the button for five seconds, then the idle label comes back.
NativeCardButton {
    id: button

    property string idleText: ""
    property string sentText: ""

    signal resend()

    outline: true
    text: idleText
    labelName: "resendLbl"
    areaName: "resendMA"

    onPressed: {
        button.resend();
        button.text = button.sentText;
        resendLblTimer.start();
        button.area.enabled = false;
    }

    Timer {
        id: resendLblTimer
        objectName: "resendLblTimer"
        interval: 5000
        repeat: false
        onTriggered: {
            button.text = button.idleText;
            button.area.enabled = true;
        }
    }
}
