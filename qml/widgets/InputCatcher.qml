import QtQuick 2.9

// Takes every mouse event over its area, whichever button, so nothing beneath receives one.
MouseArea {
    anchors.fill: parent
    hoverEnabled: false
    propagateComposedEvents: false
    acceptedButtons: Qt.AllButtons
    onWheel: wheel.accepted = true
    onClicked: mouse.accepted = true
    onPressed: mouse.accepted = true
    onReleased: mouse.accepted = true
    onDoubleClicked: mouse.accepted = true
    onPositionChanged: mouse.accepted = true
    onPressAndHold: mouse.accepted = true
}
