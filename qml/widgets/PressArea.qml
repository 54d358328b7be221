import QtQuick 2.15

// The press area of a link, arrow or button: the whole of it, tracking hovering, with the pointing
// hand; its owner acts in onPressed or onClicked.
MouseArea {
    anchors.fill: parent
    hoverEnabled: true
    cursorShape: Qt.PointingHandCursor
}
