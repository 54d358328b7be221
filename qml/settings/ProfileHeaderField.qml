import QtQuick 2.9
import QtQuick.Controls 2.1 as QQC2
import QtGraphicalEffects 1.0
import "../style.js" as TovraStyle

// A centred bold white line over the profile's backdrop, without a frame of its own; its shadow
// keeps it readable over a light or missing picture.
QQC2.TextField {
    id: field
    // The software scene graph runs no shader effect: drawn through the shadow's layer, the line
    // would vanish there, and white over the backdrop left plain there (no blur either) it would
    // not be seen, so there it draws itself, dark.
    readonly property bool __shadowed: field.GraphicsInfo.api !== GraphicsInfo.Software

    anchors.horizontalCenter: parent.horizontalCenter
    horizontalAlignment: TextInput.AlignHCenter
    color: field.__shadowed ? TovraStyle.pureWhite : TovraStyle.darkText
    font.bold: true
    hoverEnabled: true
    background: Rectangle {
        color: "transparent"
        border.width: 0
    }
    layer.enabled: field.__shadowed
    layer.effect: DropShadow {
        radius: 8
        samples: 17
        color: "#cc000000"
    }
}
