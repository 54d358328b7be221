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

        PageCardTitledFrame {
            id: innerRectangle
            title: qsTr("Add This Device")

            // The card pages' steps, with this page's texts and spacing (the migration page sets its own).
            PageCardSteps {
                anchors.top: innerRectangle.heading.bottom
                anchors.topMargin: TovraStyle.zoom(37)
                spacing: TovraStyle.zoom(10)
                subjectGap: TovraStyle.zoom(28)
                bodyHeight: 72
                steps: [
                    { subject: qsTr("On your <b><i>other</i></b> device:"),
                      body: qsTr("Go to Tovra Settings > Device Management.\nClick on “Add Device” button.") },
                    { subject: qsTr("On <b><i>this</i></b> device:"),
                      body: qsTr("Display the QR code and scan\nwith other device.") }
                ]
            }

            PageCardOutlineButton {
                id: noDevice
                objectName: "noDevice"
                width: 240
                label.text: qsTr("I DON'T HAVE ANOTHER DEVICE")

                PressArea {
                    id: noDeviceMA
                    objectName: "noDeviceMA"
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
            label.text: qsTr("DISPLAY QR CODE")

            PressArea {
                objectName: "displayQRCodeMA"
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
