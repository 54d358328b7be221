import QtQuick 2.15
import "../style.js" as TovraStyle

// The large picture under a card page's title; the page anchors its top and gives its source.
Image {
    objectName: "headerImage"
    width: 160
    height: 160
    anchors.topMargin: TovraStyle.zoom(5)
    anchors.horizontalCenter: parent.horizontalCenter
}
