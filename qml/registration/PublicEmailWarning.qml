import QtQuick 2.9
import "../style.js" as TovraStyle

// The red-framed hint under the e-mail field of the registration pages while the address is of a
// public mail domain. The page places it and decides when it shows.
Rectangle {
    id: box

    property color textColor: "#999"

    objectName: "publicEmailWarningContainer"
    height: 60
    color: "transparent"
    border.width: 2
    border.color: "red"

    Rectangle {
        anchors.fill: parent
        color: "red"
        opacity: 0.1
    }

    Text {
        id: publicEmailWarningText
        objectName: "publicEmailWarningText"
        anchors.fill: parent
        anchors.leftMargin: TovraStyle.zoom(15)
        anchors.rightMargin: TovraStyle.zoom(15)
        text: qsTr("To securely match you with existing networks, use an email from a work domain. Not \"@gmail.com\", for example.")
        textFormat: Text.StyledText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WordWrap
        color: box.textColor
        font.family: fonts.osReg.name
        font.pointSize: TovraStyle.fontSize(12)
    }
}
