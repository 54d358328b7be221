import QtQuick 2.9
import "../style.js" as TovraStyle

// A paragraph below the one before it, 20 pixels in from either side.
VerificationText {
    anchors.topMargin: 10
    anchors.left: parent.left
    anchors.leftMargin: 20
    width: parent.width - TovraStyle.zoom(40)
}
