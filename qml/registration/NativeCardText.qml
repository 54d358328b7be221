import QtQuick 2.15
import "../style.js" as TovraStyle

// A centred line of the native registration card: by default the dark 20-point subject; `body`
// draws the grey 16-point text that wraps in 300 points.
Text {
    property bool body: false

    anchors.horizontalCenter: parent.horizontalCenter
    width: body ? 300 : implicitWidth
    horizontalAlignment: Text.AlignHCenter
    wrapMode: body ? Text.WordWrap : Text.NoWrap
    font.family: fonts.osReg.name
    font.weight: Font.Normal
    font.pointSize: TovraStyle.fontSize(body ? 16 : 20)
    lineHeightMode: Text.ProportionalHeight
    lineHeight: body ? 1 : 1.05
    color: body ? "#6C6C6C" : "#3B3B3B"
}
