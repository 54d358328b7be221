import QtQuick 2.15
import "../style.js" as TovraStyle

// One line of the sign-in screens' small spaced type (links, captions, the panel's header); the
// screen gives its colour and, where it differs, its weight, size and spacing.
Text {
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.NoWrap
    textFormat: Text.AutoText
    font.family: fonts.osReg.name
    font.pointSize: TovraStyle.fontSize(12)
    font.letterSpacing: 0.9
    lineHeightMode: Text.ProportionalHeight
    lineHeight: 1.58
}
