import QtQuick 2.9
import "../style.js" as TovraStyle

// The "SHOW"/"HIDE" text beside a password field; the screen flips it on `toggleClicked`.
Text {
    id: root

    signal toggleClicked()

    text: qsTr("SHOW")
    wrapMode: Text.WordWrap
    font.pointSize: TovraStyle.fontSize(11)
    font.family: fonts.osReg.name
    font.bold: false
    color: TovraStyle.darkerGray

    MouseArea {
        objectName: "toggleArea"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.toggleClicked()
    }
}
