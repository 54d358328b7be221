import QtQuick 2.15

// The grey-ruled frame at the top of a PageCard that holds the page's title and texts.
Rectangle {
    width: 335
    height: 560
    anchors.top: parent.top
    anchors.topMargin: 30
    anchors.horizontalCenter: parent.horizontalCenter
    color: "transparent"
    border.width: 1
    border.color: "#CDCDCD"
}
