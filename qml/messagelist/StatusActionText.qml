import QtQuick 2.9
import "../style.js" as TovraStyle

// A word of the status row's actions on a failed message ("RESEND", the bar, "DISCARD"): small,
// at the row's bottom. A `link` is underlined in the resend colour and takes a left click.
Text {
    id: word

    property bool link: true

    signal activated()

    anchors.bottom: parent.bottom
    height: TovraStyle.zoom(16)
    font.underline: link
    color: link ? branding.chatMsgBubbleStatusResendTextColor : branding.chatMsgBubbleStatusTextColor
    font.pointSize: TovraStyle.fontSize(10)
    font.family: tovraWindow.fonts.osReg.name
    renderType: Text.QtRendering

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        enabled: word.link
        onClicked: word.activated()
    }
}
