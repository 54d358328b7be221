import QtQuick 2.9
import "../style.js" as TovraStyle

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
        id: addThisDeviceQRPanel
        objectName: "addThisDeviceQRPanel"
        width: 480
        height: 675
        anchors.centerIn: parent
        clip: true
        color: TovraStyle.pureWhite
        opacity: 0.9
        radius: 4
        border.width: 1
        border.color: TovraStyle.pureWhite

        Image {
            id: backButton
            objectName: "backButton"
            width: 9
            height: 15
            anchors.top: parent.top
            anchors.topMargin: TovraStyle.zoom(15)
            anchors.left: parent.left
            anchors.leftMargin: TovraStyle.zoom(14)
            source: "qrc:///images/ic_back.svg"
            sourceSize: Qt.size(width, height)
            fillMode: Image.PreserveAspectFit
            visible: root.backBtnEnable

            MouseArea {
                objectName: "backButtonMA"
                anchors.fill: parent
                onClicked: root.goBack(root.devAuthKey)
            }
        }

        Text {
            id: backButtonText
            objectName: "backButtonText"
            anchors.top: parent.top
            anchors.topMargin: TovraStyle.zoom(15)
            anchors.left: backButton.right
            anchors.leftMargin: TovraStyle.zoom(5)
            text: qsTr("Back")
            color: root.backBtnTextColor
            horizontalAlignment: Text.AlignLeft
            wrapMode: Text.NoWrap
            textFormat: Text.AutoText
            font.family: fonts.osReg.name
            font.pointSize: TovraStyle.fontSize(12)
            visible: root.backBtnEnable

            MouseArea {
                objectName: "backButtonTextMA"
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: root.goBack(root.devAuthKey)
            }
        }

        Rectangle {
            id: innerRectangle
            objectName: "innerRectangle"
            width: 335
            height: 560
            anchors.top: parent.top
            anchors.topMargin: 30
            anchors.horizontalCenter: parent.horizontalCenter
            clip: true
            color: TovraStyle.pureWhite
            border.width: 1
            border.color: "#CDCDCD"

            Text {
                id: header
                objectName: "header"
                anchors.top: parent.top
                anchors.topMargin: TovraStyle.zoom(28)
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("QR Code")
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

            Text {
                id: addThisDeviceInstruction
                objectName: "addThisDeviceInstruction"
                anchors.top: parent.top
                anchors.topMargin: TovraStyle.zoom(80)
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("ADD THIS DEVICE")
                color: "#6C6C6C"
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.NoWrap
                textFormat: Text.AutoText
                font.family: fonts.osReg.name
                font.weight: Font.DemiBold
                font.pointSize: TovraStyle.fontSize(14)
                font.letterSpacing: 0.9
                lineHeightMode: Text.ProportionalHeight
                lineHeight: 1.36
            }

            Rectangle {
                id: qrCodeContainer
                objectName: "qrCodeContainer"
                width: 330
                height: 150
                anchors.top: parent.top
                anchors.topMargin: TovraStyle.zoom(160)
                anchors.horizontalCenter: parent.horizontalCenter
                color: "transparent"
                clip: true

                QRCode {
                    id: qrDisplayArea
                    objectName: "qrDisplayArea"
                    width: TovraStyle.zoom(145)
                    height: TovraStyle.zoom(145)
                    anchors.top: parent.top
                    anchors.topMargin: 5
                    anchors.horizontalCenter: parent.horizontalCenter
                    value: root.devAuthKey
                    level: "M"
                }
            }

            Text {
                id: popupPrimarySubject
                objectName: "popupPrimarySubject"
                anchors.top: qrCodeContainer.bottom
                anchors.topMargin: TovraStyle.zoom(58)
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Scan this QR code with<br><b>other</b> device.")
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
                anchors.topMargin: TovraStyle.zoom(11)
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Go to Tovra Settings > Device Management.\nClick on “Add Device” button.")
                color: "#6C6C6C"
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                textFormat: Text.AutoText
                font.family: fonts.osReg.name
                font.weight: Font.Normal
                font.pointSize: TovraStyle.fontSize(16)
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
