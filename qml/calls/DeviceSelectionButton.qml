import QtQuick 2.9
import "../style.js" as TovraStyle

// One picker of the device-selection row: lit (orange, its bright glyph) while the pointer is over
// it or its menu is open; a click rebuilds the menu and opens it. The menu is its child.
MouseArea {
    id: button

    property Item menu: null
    property string iconOn: ""
    property string iconOff: ""
    property int cornerRadius: 0
    readonly property bool lit: containsMouse || (menu !== null && menu.visible)

    width: 52
    hoverEnabled: true
    onClicked: {
        menu.refresh();
        menu.visible = true;
    }

    Rectangle {
        objectName: "highlight"
        width: parent.width
        height: parent.height - 2
        anchors.centerIn: parent
        radius: button.cornerRadius
        color: button.lit ? TovraStyle.tovraOrange : "transparent"
    }

    Image {
        objectName: "icon"
        anchors.centerIn: parent
        source: button.lit ? button.iconOn : button.iconOff
    }
}
