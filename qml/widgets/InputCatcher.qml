import QtQuick 2.9

// Laid over an area so that nothing beneath reacts there: presses of any button, hovering and
// wheel turns all stop at it.
MouseArea {
    objectName: "inputCatcher"
    anchors.fill: parent
    hoverEnabled: true
    acceptedButtons: Qt.AllButtons
    onWheel: wheel.accepted = true
}
