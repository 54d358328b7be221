import QtQuick 2.9
import "../style.js" as TovraStyle

// Squares the lit area's inner end of a device-selection button with rounded corners.
Rectangle {
    objectName: "strip"
    width: 4
    height: parent.height - 2
    anchors.verticalCenter: parent.verticalCenter
    color: parent.lit ? TovraStyle.tovraOrange : "transparent"
}
