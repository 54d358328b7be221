import QtQuick 2.9
import "../style.js" as TovraStyle

// "Add This Device": on a device the signed-in account does not know yet, explains the two ways
// to link it and hands this device's key on with either. The key is never shown.
Rectangle {
    id: root

    property string devAuthKey: ""

    signal displayQRCode(string key)
    signal noDevices(string key)

    color: "transparent"

    Image {
        id: backgroundImg
        objectName: "backgroundImg"
        anchors.fill: parent
        source: branding.background
        fillMode: Image.Stretch
    }

    Image {
        id: tovraLogo
        objectName: "tovraLogo"
        width: 240
        height: 40
        anchors.top: parent.top
        anchors.topMargin: TovraStyle.zoom(50)
        anchors.horizontalCenter: parent.horizontalCenter
        source: branding.logo
        fillMode: Image.PreserveAspectFit
        horizontalAlignment: Image.AlignHCenter
        verticalAlignment: Image.AlignVCenter
    }

    Rectangle {
        id: addThisDevicePanel
        objectName: "addThisDevicePanel"
        width: 480
        height: 675
        anchors.centerIn: parent
        clip: true
        color: TovraStyle.pureWhite
        opacity: 0.9
        radius: 4
        border.width: 1
        border.color: TovraStyle.pureWhite

        Rectangle {
            id: innerRectangle
            objectName: "innerRectangle"
            width: 335
            height: 560
            anchors.top: parent.top
            anchors.topMargin: 30
            anchors.horizontalCenter: parent.horizontalCenter
            color: "transparent"
            border.width: 1
            border.color: "#CDCDCD"

            Text {
                id: header
                objectName: "header"
                anchors.top: parent.top
                anchors.topMargin: TovraStyle.zoom(28)
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Add This Device")
                color: "#3B3B3B"
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.NoWrap
                textFormat: Text.AutoText
                font.family: fonts.osReg.name
                font.weight: Font.Normal
                font.pointSize: TovraStyle.fontSize(30)
                lineHeightMode: Text.ProportionalHeight
                lineHeight: 1.7
            }

            StepCircle {
                id: instruction1
                objectName: "instruction1"
                anchors.top: header.bottom
                anchors.topMargin: TovraStyle.zoom(37)
                anchors.horizontalCenter: parent.horizontalCenter
                digit: "1"
            }

            Text {
                id: popupPrimarySubject
                objectName: "popupPrimarySubject"
                anchors.top: instruction1.bottom
                anchors.topMargin: TovraStyle.zoom(28)
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("On your <b><i>other</i></b> device:")
                color: "#3B3B3B"
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.NoWrap
                textFormat: Text.AutoText
                font.family: fonts.osReg.name
                font.weight: Font.Normal
                font.pointSize: TovraStyle.fontSize(20)
                lineHeightMode: Text.ProportionalHeight
                lineHeight: 1.05
            }

            Text {
                id: popupPrimaryBody
                objectName: "popupPrimaryBody"
                width: 334
                height: 72
                anchors.top: popupPrimarySubject.bottom
                anchors.topMargin: TovraStyle.zoom(16)
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Go to Tovra Settings > Device Management.\nClick on “Add Device” button.")
                color: "#6C6C6C"
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                textFormat: Text.AutoText
                font.family: fonts.osReg.name
                font.weight: Font.Normal
                font.pointSize: TovraStyle.fontSize(16)
            }

            StepCircle {
                id: instruction2
                objectName: "instruction2"
                anchors.top: popupPrimaryBody.bottom
                anchors.topMargin: TovraStyle.zoom(10)
                anchors.horizontalCenter: parent.horizontalCenter
                digit: "2"
            }

            Text {
                id: popupSecondarySubject
                objectName: "popupSecondarySubject"
                anchors.top: instruction2.bottom
                anchors.topMargin: TovraStyle.zoom(28)
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("On <b><i>this</i></b> device:")
                color: "#3B3B3B"
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.NoWrap
                textFormat: Text.AutoText
                font.family: fonts.osReg.name
                font.weight: Font.Normal
                font.pointSize: TovraStyle.fontSize(20)
                lineHeightMode: Text.ProportionalHeight
                lineHeight: 1.05
            }

            Text {
                id: popupSecondaryBody
                objectName: "popupSecondaryBody"
                width: 334
                height: 72
                anchors.top: popupSecondarySubject.bottom
                anchors.topMargin: TovraStyle.zoom(16)
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Display the QR code and scan\nwith other device.")
                color: "#6C6C6C"
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                textFormat: Text.AutoText
                font.family: fonts.osReg.name
                font.weight: Font.Normal
                font.pointSize: TovraStyle.fontSize(16)
            }

            Rectangle {
                id: noDevice
                objectName: "noDevice"
                width: 240
                height: 22
                anchors.bottom: parent.bottom
                anchors.bottomMargin: TovraStyle.zoom(21)
                anchors.horizontalCenter: parent.horizontalCenter
                color: "transparent"
                radius: 6
                border.width: 1
                border.color: "#6C6C6C"

                Text {
                    id: noDeviceLbl
                    objectName: "noDeviceLbl"
                    anchors.centerIn: parent
                    text: qsTr("I DON'T HAVE ANOTHER DEVICE")
                    color: "#6C6C6C"
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    textFormat: Text.AutoText
                    font.family: fonts.osReg.name
                    font.weight: Font.DemiBold
                    font.pointSize: TovraStyle.fontSize(11)
                    font.letterSpacing: 0.8
                }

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

        Rectangle {
            id: displayQRCodeButton
            objectName: "displayQRCodeButton"
            width: 335
            height: 44
            anchors.top: innerRectangle.bottom
            anchors.topMargin: TovraStyle.zoom(21)
            anchors.horizontalCenter: parent.horizontalCenter
            color: branding.primaryColor
            radius: 6

            Text {
                id: displayQRCodeLbl
                objectName: "displayQRCodeLbl"
                anchors.centerIn: parent
                text: qsTr("DISPLAY QR CODE")
                color: TovraStyle.pureWhite
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                textFormat: Text.AutoText
                font.family: fonts.osReg.name
                font.weight: Font.DemiBold
                font.pointSize: TovraStyle.fontSize(14)
                font.letterSpacing: 1
                lineHeightMode: Text.ProportionalHeight
                lineHeight: 1.36
            }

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
