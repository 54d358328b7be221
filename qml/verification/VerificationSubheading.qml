import QtQuick 2.9
import "../style.js" as TovraStyle

// A centred bold line between a page's paragraphs ("How?", "Why Now?").
Text {
    anchors.topMargin: 10
    anchors.horizontalCenter: parent.horizontalCenter
    width: parent.width - TovraStyle.zoom(40)
    font.pointSize: TovraStyle.fontSize(20)
    font.family: fonts.osReg.name
    font.bold: true
    color: TovraStyle.verifTextColor
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignTop
    wrapMode: Text.WordWrap
}
