import QtQuick 2.15
import "../style.js" as TovraStyle

// A PageCardFrame's grey capitals under the title, saying what to do on the page.
Text {
    anchors.top: parent.top
    anchors.horizontalCenter: parent.horizontalCenter
    color: "#6C6C6C"
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.NoWrap
    font.family: fonts.osReg.name
    font.weight: Font.DemiBold
    font.pointSize: TovraStyle.fontSize(14)
    font.letterSpacing: 0.9
    lineHeightMode: Text.ProportionalHeight
    lineHeight: 1.36
}
