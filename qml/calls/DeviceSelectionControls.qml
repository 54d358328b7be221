import QtQuick 2.9
import "../style.js" as TovraStyle

// The call window's framed row of camera, microphone and speaker pickers. A button is lit (orange,
// its bright glyph) while the pointer is over it or its menu is open; a click rebuilds the menu
// from the device-selection object and opens it.
Rectangle {
    width: deviceSelectionRow.width
    height: deviceSelectionRow.height
    color: "transparent"
    border.width: 1
    border.color: "#6c6c6c"
    radius: 4

    Row {
        id: deviceSelectionRow
        objectName: "deviceSelectionRow"
        height: 32
        spacing: 0

        DeviceSelectionButton {
            id: avCameraSelectionMouseArea
            objectName: "avCameraSelectionMouseArea"
            height: deviceSelectionRow.height
            menu: cameraSelectionMenu
            cornerRadius: 4
            iconOn: "qrc:///images/ic-select-camera-on.png"
            iconOff: "qrc:///images/ic-select-camera-off.png"

            DeviceSelectionStrip { anchors.right: parent.right }

            CameraSelectionMenu {
                id: cameraSelectionMenu
                objectName: "cameraSelectionMenu"
                alignment: "left"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.top: parent.bottom
                anchors.topMargin: TovraStyle.zoom(13)
            }
        }

        DeviceSelectionDivider {}

        DeviceSelectionButton {
            id: avMicrophoneSelectionMouseArea
            objectName: "avMicrophoneSelectionMouseArea"
            height: deviceSelectionRow.height
            menu: microphoneSelectionMenu
            iconOn: "qrc:///images/ic-select-mic-on.png"
            iconOff: "qrc:///images/ic-select-mic-off.png"

            MicrophoneSelectionMenu {
                id: microphoneSelectionMenu
                objectName: "microphoneSelectionMenu"
                alignment: "left"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.top: parent.bottom
                anchors.topMargin: TovraStyle.zoom(13)
            }
        }

        DeviceSelectionDivider {}

        DeviceSelectionButton {
            id: avSpeakerSelectionMouseArea
            objectName: "avSpeakerSelectionMouseArea"
            height: deviceSelectionRow.height
            menu: speakerSelectionMenu
            cornerRadius: 4
            iconOn: "qrc:///images/ic-select-speaker-on.png"
            iconOff: "qrc:///images/ic-select-speaker-off.png"

            DeviceSelectionStrip { anchors.left: parent.left }

            SpeakerSelectionMenu {
                id: speakerSelectionMenu
                objectName: "speakerSelectionMenu"
                alignment: "left"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.top: parent.bottom
                anchors.topMargin: TovraStyle.zoom(13)
            }
        }
    }
}
