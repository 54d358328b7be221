import QtQuick 2.9
import "../style.js" as TovraStyle

// The rounded bar that stands over the text field while a memo is recorded or played: the gap
// for the send button on the right, its top set by the bar's user.
Rectangle {
    radius: TovraStyle.zoom(34)
    border.width: 1
    anchors.left: parent.left
    anchors.leftMargin: TovraStyle.zoom(20)
    anchors.right: parent.right
    anchors.rightMargin: TovraStyle.zoom(90)
    anchors.topMargin: TovraStyle.zoom(6)
    anchors.bottom: parent.bottom
    anchors.bottomMargin: TovraStyle.zoom(6)
}
