import QtQuick 2.9
import "../style.js" as TovraStyle

// The dark fade along the bottom edge of a conversation list.
Rectangle {
    height: TovraStyle.zoom(10)
    anchors.bottom: parent.bottom
    anchors.left: parent.left
    anchors.right: parent.right
    gradient: Gradient {
        GradientStop { position: 0; color: "transparent" }
        GradientStop { position: 1; color: TovraStyle.darkText }
    }
}
