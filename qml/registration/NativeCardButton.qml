import QtQuick 2.15
import "../style.js" as TovraStyle
import "../widgets"

// A button of the native registration card: a label on a rounded rectangle and its press area. The
// defaults draw the full-width primary button; `outline` draws the framed grey one.
Rectangle {
    id: root

    property bool outline: false
    property alias text: label.text
    property alias area: area
    property color labelColor: outline ? "#6C6C6C" : TovraStyle.pureWhite
    property string labelFont: fonts.osReg.name
    property int labelSize: outline ? 11 : 14
    property alias cursorShape: area.cursorShape
    // Aligned in its own box, whose line height is taller than the text; one page's is not.
    property bool labelCentred: true

    signal pressed(var mouse)
    signal clicked()

    width: outline ? 175 : 335
    height: outline ? 22 : 44
    radius: 6
    color: outline ? "transparent" : (enabled ? branding.primaryColor : "#CDCDCD")
    border.width: outline ? 1 : 0
    border.color: "#6C6C6C"

    Text {
        id: label
        objectName: "label"
        anchors.centerIn: parent
        color: root.labelColor
        font.family: root.labelFont
        font.pointSize: TovraStyle.fontSize(root.labelSize)
        font.weight: Font.DemiBold
        font.letterSpacing: root.labelSize > 11 ? 1 : 0.8
        lineHeightMode: Text.ProportionalHeight
        lineHeight: root.labelSize > 11 ? 1.36 : 1
        horizontalAlignment: root.labelCentred ? Text.AlignHCenter : Text.AlignLeft
        verticalAlignment: root.labelCentred ? Text.AlignVCenter : Text.AlignTop
    }

    PressArea {
        id: area
        objectName: "area"
        onPressed: root.pressed(mouse)
        onClicked: root.clicked()
    }
}
