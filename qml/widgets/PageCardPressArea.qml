import QtQuick 2.15

// The press area of a card page's button or link: the whole of it, with the pointing hand.
MouseArea {
    anchors.fill: parent
    hoverEnabled: true
    cursorShape: Qt.PointingHandCursor
}
