import QtQuick 2.9
import "../style.js" as TovraStyle

// The words laid over a playing verification video; the drawer sets them tick by tick.
Text {
    anchors.top: parent.top
    anchors.topMargin: 30
    anchors.left: parent.left
    anchors.right: parent.right
    text: ""
    font.pointSize: TovraStyle.fontSize(32)
    font.family: fonts.osBold.name
    font.bold: true
    color: TovraStyle.pureWhite
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    textFormat: Text.AutoText
}
