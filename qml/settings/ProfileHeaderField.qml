import QtQuick 2.9
import QtQuick.Controls 2.1 as QQC2
import QtGraphicalEffects 1.0
import "../style.js" as TovraStyle

// A centred bold white line over the profile's backdrop, without a frame of its own; its shadow
// keeps it readable over a light or missing picture.
QQC2.TextField {
    anchors.horizontalCenter: parent.horizontalCenter
    horizontalAlignment: TextInput.AlignHCenter
    color: TovraStyle.pureWhite
    font.bold: true
    hoverEnabled: true
    background: Rectangle {
        color: "transparent"
        border.width: 0
    }
    layer.enabled: true
    layer.effect: DropShadow {
        radius: 8
        samples: 17
        color: "#cc000000"
    }
}
