import QtQuick 2.9
import "qrc:/calls"
import "../callbar"

// The screen chooser open over a call window of the default size.
Column {
    id: frame

    property string caption: ""
    readonly property alias dialog: screenSelectionDialog

    spacing: 4

    Text {
        text: frame.caption
        font.bold: true
    }

    Rectangle {
        width: 900
        height: 650
        color: "#070707"

        CallWindowStandIn {
            id: audioVideoWall
            anchors.fill: parent

            CallControlsRect {
                anchors.horizontalCenter: parent.horizontalCenter
                y: 23
                __cameraPresent: true
            }

            // Not modal here: the dimming would cover the gallery's other sections.
            ScreenSelectionDialog {
                id: screenSelectionDialog
                modal: false
            }
        }
    }
}
