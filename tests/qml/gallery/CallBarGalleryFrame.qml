import QtQuick 2.9
import "qrc:/calls"
import "../callbar"

// One call control bar on the call window's black, over a call window stand-in of its own, so that
// each frame can show other call states.
Column {
    id: frame

    property string caption: ""
    property bool mini: false
    property alias wall: audioVideoWall

    spacing: 4

    Text {
        text: frame.caption
        font.bold: true
    }

    Rectangle {
        width: bar.width + 40
        height: bar.height + 24
        color: "#070707"

        CallWindowStandIn {
            id: audioVideoWall
            anchors.fill: parent

            CallControlsRect {
                id: bar
                anchors.centerIn: parent
                mini: frame.mini
                __cameraPresent: true
            }

            ScreenSelectionDialog {
                id: screenSelectionDialog
            }
        }
    }
}
