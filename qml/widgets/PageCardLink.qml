import QtQuick 2.15
import "../style.js" as TovraStyle

// A card page's underlined grey link; the page anchors its top.
Text {
    id: root

    signal clicked()

    anchors.horizontalCenter: parent.horizontalCenter
    color: "#6C6C6C"
    wrapMode: Text.NoWrap
    font.family: fonts.osReg.name
    font.weight: Font.Normal
    font.pointSize: TovraStyle.fontSize(12)
    font.underline: true
    lineHeightMode: Text.ProportionalHeight
    lineHeight: 1.05

    PressArea {
        objectName: "area"
        onClicked: root.clicked()
    }
}
