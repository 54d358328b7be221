import QtQuick 2.9
import "../style.js" as TovraStyle
import "../widgets"

// This device's key as a QR code, for another device of the account to scan. Only shows and
// waits: the native side waits for the other device's answer. Back returns the key unchanged.
Rectangle {
    id: root

    property bool backBtnEnable: false
    property string backBtnTextColor: "#9A9A9A"
    property string devAuthKey: ""

    signal goBack(string key)

    color: "transparent"

    onGoBack: close()

    BrandedBackdrop {}

    PageCard {
        id: addThisDeviceQRPanel
        objectName: "addThisDeviceQRPanel"
        anchors.centerIn: parent

        CardBackLink {
            visible: root.backBtnEnable
            textColor: root.backBtnTextColor
            // This page draws the arrow at its own size.
            arrow.sourceSize: Qt.size(9, 15)
            onClicked: root.goBack(root.devAuthKey)
        }

        PageCardTitledFrame {
            id: innerRectangle
            white: true
            title: qsTr("QR Code")

            PageCardCaption {
                id: addThisDeviceInstruction
                objectName: "addThisDeviceInstruction"
                anchors.topMargin: TovraStyle.zoom(80)
                text: qsTr("ADD THIS DEVICE")
            }

            QrCodeBox {
                id: qrCodeContainer
                objectName: "qrCodeContainer"
                height: 150
                value: root.devAuthKey
            }

            PageCardSubject {
                id: popupPrimarySubject
                objectName: "popupPrimarySubject"
                anchors.top: qrCodeContainer.bottom
                anchors.topMargin: TovraStyle.zoom(58)
                text: qsTr("Scan this QR code with<br><b>other</b> device.")
            }

            PageCardBody {
                id: popupPrimaryBody
                objectName: "popupPrimaryBody"
                width: 334
                height: 72
                anchors.top: popupPrimarySubject.bottom
                anchors.topMargin: TovraStyle.zoom(11)
                text: qsTr("Go to Tovra Settings > Device Management.\nClick on “Add Device” button.")
                lineHeightMode: Text.ProportionalHeight
                lineHeight: 1.05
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
