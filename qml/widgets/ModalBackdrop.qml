import QtQuick 2.9
import "../style.js" as TovraStyle

// The full-window dimming behind a modal box: it takes every press outside the box and tells when
// the pointer comes in, so that the box can take the keyboard focus back.
MouseArea {
    signal pointerEntered()

    anchors.fill: parent
    hoverEnabled: true
    onEntered: pointerEntered()

    Rectangle {
        anchors.fill: parent
        color: TovraStyle.blackBackground
        opacity: 0.3
        radius: 0
        border.width: 0
    }
}
