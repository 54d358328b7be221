import QtQuick 2.9
import "../style.js" as TovraStyle

// The band above a group of user rows: the group's heading, usually a letter.
Rectangle {
    id: root

    required property string section

    property alias text: heading.text

    width: parent ? parent.width : 0
    height: 30
    color: "white"

    Text {
        id: heading
        objectName: "heading"
        anchors.left: parent.left
        anchors.leftMargin: 30
        anchors.verticalCenter: parent.verticalCenter
        text: root.section
        textFormat: Text.PlainText
        color: "#595959"
        font.pointSize: TovraStyle.fontSize(14)
        font.family: fonts.osReg.name
    }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: "#E6E6E6"
    }
}
