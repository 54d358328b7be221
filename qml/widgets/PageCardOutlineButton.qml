import QtQuick 2.15
import "../style.js" as TovraStyle

// The small outlined button at the foot of a PageCardFrame. The page puts its own MouseArea
// inside; `label` takes the page's text.
Rectangle {
    id: root

    property alias label: label

    height: 22
    anchors.bottom: parent.bottom
    anchors.bottomMargin: TovraStyle.zoom(21)
    anchors.horizontalCenter: parent.horizontalCenter
    color: "transparent"
    radius: 6
    border.width: 1
    border.color: "#6C6C6C"

    Text {
        id: label
        objectName: "label"
        anchors.centerIn: parent
        color: "#6C6C6C"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.family: fonts.osReg.name
        font.weight: Font.DemiBold
        font.pointSize: TovraStyle.fontSize(11)
        font.letterSpacing: 0.8
    }
}
