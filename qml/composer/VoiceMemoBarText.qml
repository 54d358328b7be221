import QtQuick 2.9
import "../style.js" as TovraStyle

// A label of the voice-memo bars: as high as the bar, its text centred in the height.
Text {
    anchors.top: parent.top
    anchors.bottom: parent.bottom
    topPadding: 9
    bottomPadding: 9
    leftPadding: 12
    rightPadding: 12
    verticalAlignment: Text.AlignVCenter
    font.pointSize: TovraStyle.fontSize(15)
    font.family: tovraWindow.fonts.osReg.name
}
