import QtQuick 2.9
import "../style.js" as TovraStyle

// Body text of the verification pages: left-aligned, wrapped.
Text {
    font.pointSize: TovraStyle.fontSize(16)
    font.family: fonts.osReg.name
    color: TovraStyle.verifTextColor
    horizontalAlignment: Text.AlignLeft
    verticalAlignment: Text.AlignTop
    wrapMode: Text.WordWrap
}
