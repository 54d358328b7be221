import QtQuick 2.15

// The framed RESEND of the native verification pages: a press asks for the message again, shows
// `sentText` and locks the button for five seconds, then the idle label comes back.
NativeCardButton {
    id: root

    property string idleText: ""
    property string sentText: ""

    signal resend()

    outline: true
    text: idleText

    onPressed: {
        root.resend();
        root.text = root.sentText;
        resendLblTimer.start();
        root.area.enabled = false;
    }

    Timer {
        id: resendLblTimer
        objectName: "resendLblTimer"
        interval: 5000
        repeat: false
        onTriggered: {
            root.text = root.idleText;
            root.area.enabled = true;
        }
    }
}
