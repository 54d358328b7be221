import QtQuick 2.15
import "../style.js" as TovraStyle

// A PageCardFrame's dark one-line subject above a body text; the page anchors its top.
Text {
    anchors.horizontalCenter: parent.horizontalCenter
    color: "#3B3B3B"
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.NoWrap
    font.family: fonts.osReg.name
    font.weight: Font.Normal
    font.pointSize: TovraStyle.fontSize(20)
    lineHeightMode: Text.ProportionalHeight
    lineHeight: 1.05
}
