import QtQuick 2.9
import "../style.js" as TovraStyle
import "../widgets"

// "Add This Device": on a device the signed-in account does not know yet, explains the two ways
// to link it and hands this device's key on with either. The key is never shown.
Rectangle {
    id: root

    property string devAuthKey: ""

    signal displayQRCode(string key)
    signal noDevices(string key)

    color: "transparent"

    BrandedBackdrop {}

    PageCard {
        id: addThisDevicePanel
        objectName: "addThisDevicePanel"
        anchors.centerIn: parent

        PageCardFrame {
            id: innerRectangle
            objectName: "innerRectangle"

            PageCardTitle {
                id: header
                objectName: "header"
                text: qsTr("Add This Device")
            }

            StepCircle {
                id: instruction1
                objectName: "instruction1"
                anchors.top: header.bottom
                anchors.topMargin: TovraStyle.zoom(37)
                anchors.horizontalCenter: parent.horizontalCenter
                digit: "1"
            }

            PageCardSubject {
                id: popupPrimarySubject
                objectName: "popupPrimarySubject"
                anchors.top: instruction1.bottom
                anchors.topMargin: TovraStyle.zoom(28)
                text: qsTr("On your <b><i>other</i></b> device:")
            }

            PageCardBody {
                id: popupPrimaryBody
                objectName: "popupPrimaryBody"
                width: 334
                height: 72
                anchors.top: popupPrimarySubject.bottom
                anchors.topMargin: TovraStyle.zoom(16)
                text: qsTr("Go to Tovra Settings > Device Management.\nClick on “Add Device” button.")
            }

            StepCircle {
                id: instruction2
                objectName: "instruction2"
                anchors.top: popupPrimaryBody.bottom
                anchors.topMargin: TovraStyle.zoom(10)
                anchors.horizontalCenter: parent.horizontalCenter
                digit: "2"
            }

            PageCardSubject {
                id: popupSecondarySubject
                objectName: "popupSecondarySubject"
                anchors.top: instruction2.bottom
                anchors.topMargin: TovraStyle.zoom(28)
                text: qsTr("On <b><i>this</i></b> device:")
            }

            PageCardBody {
                id: popupSecondaryBody
                objectName: "popupSecondaryBody"
                width: 334
                height: 72
                anchors.top: popupSecondarySubject.bottom
                anchors.topMargin: TovraStyle.zoom(16)
                text: qsTr("Display the QR code and scan\nwith other device.")
            }

            PageCardOutlineButton {
                id: noDevice
                objectName: "noDevice"
                width: 240
                label.objectName: "noDeviceLbl"
                label.text: qsTr("I DON'T HAVE ANOTHER DEVICE")

                MouseArea {
                    id: noDeviceMA
                    objectName: "noDeviceMA"
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    // On the press: a press dragged off the box still counts.
                    onPressed: root.noDevices(root.devAuthKey)
                }
            }
        }

        PageCardButton {
            id: displayQRCodeButton
            objectName: "displayQRCodeButton"
            anchors.top: innerRectangle.bottom
            anchors.topMargin: TovraStyle.zoom(21)
            label.objectName: "displayQRCodeLbl"
            label.text: qsTr("DISPLAY QR CODE")

            MouseArea {
                objectName: "displayQRCodeMA"
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onPressed: root.displayQRCode(root.devAuthKey)
            }
        }
    }

    function show() {
        visible = true;
    }

    function close() {
        visible = false;
    }
}
