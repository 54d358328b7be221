import QtQuick 2.15
import "../style.js" as TovraStyle

// A PageCardFrame's grey wrapped body text; the page gives its size and anchors its top.
Text {
    anchors.horizontalCenter: parent.horizontalCenter
    color: "#6C6C6C"
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.WordWrap
    font.family: fonts.osReg.name
    font.weight: Font.Normal
    font.pointSize: TovraStyle.fontSize(16)
}
