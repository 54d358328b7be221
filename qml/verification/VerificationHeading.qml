import QtQuick 2.9
import "../style.js" as TovraStyle

// A verification page's title line, centred at the top above the key image.
Text {
    anchors.top: parent.top
    anchors.horizontalCenter: parent.horizontalCenter
    height: 28
    font.pointSize: TovraStyle.fontSize(22)
    font.family: fonts.osLt.name
    font.bold: true
    color: TovraStyle.verifTextColor
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
}
