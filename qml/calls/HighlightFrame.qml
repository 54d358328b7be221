import QtQuick 2.9
import "../style.js" as TovraStyle

// The share borders' orange line, along the edges of the overlay it fills.
Rectangle {
    anchors.fill: parent
    color: "transparent"
    border.width: 4
    border.color: TovraStyle.tovraOrange
}
