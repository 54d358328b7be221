import QtQuick 2.9

// Laid over the screen's whole area: nothing beneath reacts to clicks, hovering or wheel turns.
MouseArea {
    objectName: "inputBlocker"
    anchors.fill: parent
    hoverEnabled: true
    propagateComposedEvents: false
    onWheel: wheel.accepted = true
}
