import QtQuick 2.9
import QtQuick.Controls 2.1 as QQC2
import "../style.js" as TovraStyle

// The contact profile's tooltips: grey text on white, after half a second, for three seconds.
QQC2.ToolTip {
    id: root

    delay: 500
    timeout: 3000
    contentItem: Text {
        text: root.text
        font.family: fonts.osReg.name
        font.pointSize: TovraStyle.fontSize(12)
        color: TovraStyle.darkerGray
    }
    background: Rectangle {
        border.color: TovraStyle.darkerGray
        radius: 5
    }
}
