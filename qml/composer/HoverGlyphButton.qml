import QtQuick 2.9
import QtQuick.Window 2.2
import "../widgets"

// A glyph button of the voice-memo entry: lit while the pointer moves over it in the active
// window, dark again when the pointer leaves or the window loses the focus. `live` turns the
// pointer's hover and the click on and off together.
LayeredImage {
    id: button

    property bool hoverState: false
    property bool windowActive: Window.active
    property bool live: true
    readonly property alias mouseArea: area

    signal clicked()

    onWindowActiveChanged: if (!windowActive) hoverState = false

    MouseArea {
        id: area
        objectName: "area"
        anchors.fill: parent
        hoverEnabled: button.live
        enabled: button.live
        onMouseXChanged: if (button.windowActive) button.hoverState = true
        onMouseYChanged: if (button.windowActive) button.hoverState = true
        onExited: button.hoverState = false
        onClicked: button.clicked()
    }
}
