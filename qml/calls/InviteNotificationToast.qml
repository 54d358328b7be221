import QtQuick 2.9
import "../style.js" as TovraStyle

// Announces who was invited into the call and by whom; shows for three seconds from its latest
// call, then fades. The names come from other people and are escaped; the bold is ours.
Rectangle {
    id: inviteNotificationToast

    readonly property alias text: toastText.text
    readonly property alias toastTimer: toastTimer

    width: 430
    height: 250
    radius: 30
    color: "#616468"
    opacity: 0

    function __escaped(value) {
        return String(value).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
    }

    function showToast(inviter, invitees) {
        // The native side passes the invitees as a list.
        var names = (typeof invitees === "string" || invitees === undefined || invitees === null)
                ? String(invitees === undefined || invitees === null ? "" : invitees)
                : Array.prototype.join.call(invitees, ",");
        var parts = [__escaped(names), __escaped(inviter)];
        // One pass, so that a "%2" inside a name stays as typed.
        toastText.text = qsTr("<b>%1</b> invited to meeting by %2").replace(/%([12])/g, function (m, n) {
            return parts[n - 1];
        });
        fadeToast.stop();
        opacity = 0.9;
        toastTimer.restart();
    }

    Text {
        id: toastText
        objectName: "toastText"
        anchors.fill: parent
        anchors.margins: 30
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        textFormat: Text.StyledText
        color: TovraStyle.pureWhite
        font.family: fonts.osReg.name
        font.pointSize: TovraStyle.fontSize(24)
    }

    Timer {
        id: toastTimer
        objectName: "toastTimer"
        interval: 3000
        repeat: false
        onTriggered: fadeToast.start()
    }

    NumberAnimation {
        id: fadeToast
        objectName: "fadeToast"
        target: inviteNotificationToast
        property: "opacity"
        to: 0
        duration: 500
    }
}
