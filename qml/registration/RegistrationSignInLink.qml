import QtQuick 2.15
import "../style.js" as TovraStyle

// "Have an account? Sign in" under the classic sign-up forms, as wide as the screen; a click is
// `activated`.
Text {
    id: root

    signal activated()

    anchors.horizontalCenter: parent.horizontalCenter
    width: parent.width
    clip: true
    text: qsTr("Have an account? <u>Sign in</u>")
    textFormat: Text.AutoText
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.NoWrap
    font.family: fonts.osReg.name
    font.pointSize: TovraStyle.fontSize(15)
    font.bold: false
    color: TovraStyle.middleGray

    MouseArea {
        objectName: "area"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.activated()
    }
}
