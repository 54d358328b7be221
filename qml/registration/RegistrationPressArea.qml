import QtQuick 2.15

// The press area over a registration page's link, arrow or button: it fills its parent, shows the
// pointing hand and tracks hovering; the page acts in onPressed or onClicked.
MouseArea {
    anchors.fill: parent
    hoverEnabled: true
    cursorShape: Qt.PointingHandCursor
}
