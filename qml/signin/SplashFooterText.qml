import QtQuick 2.15
import "../style.js" as TovraStyle

// A white word of the start screen's footer links row.
Text {
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.NoWrap
    font.family: fonts.osReg.name
    font.pointSize: TovraStyle.fontSize(12)
    font.letterSpacing: 0.9
    lineHeightMode: Text.ProportionalHeight
    lineHeight: 1.58
    color: TovraStyle.pureWhite
}
