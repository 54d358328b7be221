import QtQuick 2.15
import "../style.js" as TovraStyle

// A PageCardFrame's title, centred at its top.
Text {
    anchors.top: parent.top
    anchors.topMargin: TovraStyle.zoom(28)
    anchors.horizontalCenter: parent.horizontalCenter
    color: "#3B3B3B"
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.NoWrap
    font.family: fonts.osReg.name
    font.weight: Font.Normal
    font.pointSize: TovraStyle.fontSize(30)
    lineHeightMode: Text.ProportionalHeight
    lineHeight: 1.7
}
