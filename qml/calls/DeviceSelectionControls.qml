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

        MouseArea {
            id: avCameraSelectionMouseArea
            objectName: "avCameraSelectionMouseArea"
            width: 52
            height: deviceSelectionRow.height
            hoverEnabled: true
            onClicked: {
                cameraSelectionMenu.refresh();
                cameraSelectionMenu.visible = true;
            }

            Rectangle {
                objectName: "highlight"
                width: parent.width
                height: parent.height - 2
                anchors.centerIn: parent
                radius: 4
                color: (avCameraSelectionMouseArea.containsMouse || cameraSelectionMenu.visible)
                       ? TovraStyle.tovraOrange : "transparent"
            }

            // Squares the lit area's inner end.
            Rectangle {
                objectName: "strip"
                width: 4
                height: parent.height - 2
                anchors.verticalCenter: parent.verticalCenter
                anchors.right: parent.right
                color: (avCameraSelectionMouseArea.containsMouse || cameraSelectionMenu.visible)
                       ? TovraStyle.tovraOrange : "transparent"
            }

            Image {
                objectName: "icon"
                anchors.centerIn: parent
                source: (avCameraSelectionMouseArea.containsMouse || cameraSelectionMenu.visible)
                        ? "qrc:///images/ic-select-camera-on.png" : "qrc:///images/ic-select-camera-off.png"
            }

            CameraSelectionMenu {
                id: cameraSelectionMenu
                objectName: "cameraSelectionMenu"
                alignment: "left"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.top: parent.bottom
                anchors.topMargin: TovraStyle.zoom(13)
            }
        }

        Rectangle {
            width: 1
            height: deviceSelectionRow.height
            color: "#6c6c6c"
        }

        MouseArea {
            id: avMicrophoneSelectionMouseArea
            objectName: "avMicrophoneSelectionMouseArea"
            width: 52
            height: deviceSelectionRow.height
            hoverEnabled: true
            onClicked: {
                microphoneSelectionMenu.refresh();
                microphoneSelectionMenu.visible = true;
            }

            Rectangle {
                objectName: "highlight"
                width: parent.width
                height: parent.height - 2
                anchors.centerIn: parent
                color: (avMicrophoneSelectionMouseArea.containsMouse || microphoneSelectionMenu.visible)
                       ? TovraStyle.tovraOrange : "transparent"
            }

            Image {
                objectName: "icon"
                anchors.centerIn: parent
                source: (avMicrophoneSelectionMouseArea.containsMouse || microphoneSelectionMenu.visible)
                        ? "qrc:///images/ic-select-mic-on.png" : "qrc:///images/ic-select-mic-off.png"
            }

            MicrophoneSelectionMenu {
                id: microphoneSelectionMenu
                objectName: "microphoneSelectionMenu"
                alignment: "left"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.top: parent.bottom
                anchors.topMargin: TovraStyle.zoom(13)
            }
        }

        Rectangle {
            width: 1
            height: deviceSelectionRow.height
            color: "#6c6c6c"
        }

        MouseArea {
            id: avSpeakerSelectionMouseArea
            objectName: "avSpeakerSelectionMouseArea"
            width: 52
            height: deviceSelectionRow.height
            hoverEnabled: true
            onClicked: {
                speakerSelectionMenu.refresh();
                speakerSelectionMenu.visible = true;
            }

            Rectangle {
                objectName: "highlight"
                width: parent.width
                height: parent.height - 2
                anchors.centerIn: parent
                radius: 4
                color: (avSpeakerSelectionMouseArea.containsMouse || speakerSelectionMenu.visible)
                       ? TovraStyle.tovraOrange : "transparent"
            }

            // Squares the lit area's inner end.
            Rectangle {
                objectName: "strip"
                width: 4
                height: parent.height - 2
                anchors.verticalCenter: parent.verticalCenter
                anchors.left: parent.left
                color: (avSpeakerSelectionMouseArea.containsMouse || speakerSelectionMenu.visible)
                       ? TovraStyle.tovraOrange : "transparent"
            }

            Image {
                objectName: "icon"
                anchors.centerIn: parent
                source: (avSpeakerSelectionMouseArea.containsMouse || speakerSelectionMenu.visible)
                        ? "qrc:///images/ic-select-speaker-on.png" : "qrc:///images/ic-select-speaker-off.png"
            }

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
