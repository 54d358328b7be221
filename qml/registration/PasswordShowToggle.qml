import QtQuick 2.9
import "../style.js" as TovraStyle

// The SHOW/HIDE switch beside a password field of the account pages: shows the typed password in
// clear text, and hides it again.
Text {
    id: toggle

    property Item field

    text: "SHOW"
    font.family: fonts.osReg.name
    font.pointSize: TovraStyle.fontSize(11)
    font.bold: false
    color: TovraStyle.darkerGray
    wrapMode: Text.WordWrap

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: toggle.__toggle()
    }

    function __toggle() {
        if (text === "SHOW") {
            text = "HIDE";
            field.editEchoMode = TextInput.Normal;
        } else {
            text = "SHOW";
            field.editEchoMode = TextInput.Password;
        }
    }
}
