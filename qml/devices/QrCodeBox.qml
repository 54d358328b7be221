import QtQuick 2.15
import "../style.js" as TovraStyle

// The box of a device page that shows a key as QR code at its top; more can go under the code.
Rectangle {
    property alias value: code.value
    property alias code: code

    width: 330
    anchors.top: parent.top
    anchors.topMargin: TovraStyle.zoom(160)
    anchors.horizontalCenter: parent.horizontalCenter
    color: "transparent"
    clip: true

    QRCode {
        id: code
        objectName: "qrDisplayArea"
        width: TovraStyle.zoom(145)
        height: TovraStyle.zoom(145)
        anchors.top: parent.top
        anchors.topMargin: 5
        anchors.horizontalCenter: parent.horizontalCenter
        level: "M"
    }
}
