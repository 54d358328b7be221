import QtQuick 2.9

// The press area of a file bubble's menu button: a left press opens the bubble's menu at once.
MouseArea {
    property var menu: null

    objectName: "menuArea"
    anchors.fill: parent
    enabled: true
    hoverEnabled: true
    acceptedButtons: Qt.LeftButton
    cursorShape: Qt.PointingHandCursor
    onPressed: menu.open()
}
