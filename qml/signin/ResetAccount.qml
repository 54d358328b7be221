import QtQuick 2.15
import "../style.js" as TovraStyle

// Last step of adding this device by single sign-on without the recovery key: warns what an
// account reset deletes, goes back to the key scan or starts the reset (at most once per reset()).
Rectangle {
    id: root

    property string devAuthKey: ""

    signal confirm()
    signal goBack(string key)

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
    }

    Rectangle {
        id: resetAccountPanel
        objectName: "resetAccountPanel"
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
                text: qsTr("Reset Account")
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

            Image {
                id: headerImage
                objectName: "headerImage"
                width: 160
                height: 160
                anchors.top: header.bottom
                anchors.topMargin: TovraStyle.zoom(5)
                anchors.horizontalCenter: parent.horizontalCenter
                source: "qrc:///images/ic-password.png"
            }

            Text {
                id: popupPrimarySubject
                objectName: "popupPrimarySubject"
                anchors.top: headerImage.bottom
                anchors.topMargin: TovraStyle.zoom(30)
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("If you reset your account:")
                color: "#3B3B3B"
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.NoWrap
                font.family: fonts.osReg.name
                font.weight: Font.Normal
                font.pointSize: TovraStyle.fontSize(20)
                lineHeightMode: Text.ProportionalHeight
                lineHeight: 1.05
            }

            Text {
                id: popupPrimaryBody
                objectName: "popupPrimaryBody"
                width: 300
                height: 72
                anchors.top: popupPrimarySubject.bottom
                anchors.topMargin: TovraStyle.zoom(17)
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("For your protection, resetting your\naccount will delete your contacts and\ncontent in rooms and convos across\nall of your devices associated with\nyour account.")
                color: "#6C6C6C"
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                textFormat: Text.AutoText
                font.family: fonts.osReg.name
                font.weight: Font.Normal
                font.pointSize: TovraStyle.fontSize(16)
                lineHeightMode: Text.ProportionalHeight
                // 1.5 runs the five lines into CANCEL with the bundled face; 1.3 keeps them clear.
                lineHeight: 1.3
            }

            Rectangle {
                id: cancelButton
                objectName: "cancelButton"
                width: 175
                height: 22
                anchors.bottom: parent.bottom
                anchors.bottomMargin: TovraStyle.zoom(21)
                anchors.horizontalCenter: parent.horizontalCenter
                color: "transparent"
                radius: 6
                border.width: 1
                border.color: "#6C6C6C"

                Keys.onReturnPressed: root.goBack(root.devAuthKey)

                Text {
                    id: cancelLbl
                    anchors.centerIn: parent
                    text: qsTr("CANCEL")
                    color: "#6C6C6C"
                    font.family: fonts.osReg.name
                    font.weight: Font.DemiBold
                    font.pointSize: TovraStyle.fontSize(11)
                    font.letterSpacing: 0.8
                }

                MouseArea {
                    id: cancelMA
                    objectName: "cancelMA"
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    enabled: true
                    onPressed: root.goBack(root.devAuthKey)
                }
            }
        }

        Rectangle {
            id: resetAccountButton
            objectName: "resetAccountButton"
            width: 335
            height: 44
            anchors.top: innerRectangle.bottom
            anchors.topMargin: TovraStyle.zoom(21)
            anchors.horizontalCenter: parent.horizontalCenter
            radius: 6
            enabled: true
            color: enabled ? branding.primaryColor : "#CDCDCD"

            Text {
                id: resetPasswordLbl
                objectName: "resetPasswordLbl"
                anchors.centerIn: parent
                color: TovraStyle.pureWhite
                font.family: fonts.osReg.name
                font.weight: Font.DemiBold
                font.pointSize: TovraStyle.fontSize(14)
                font.letterSpacing: 1
                lineHeightMode: Text.ProportionalHeight
                lineHeight: 1.36
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: resetAccountButton.enabled ? qsTr("RESET ACCOUNT") : qsTr("RESETTING ACCOUNT...")
            }

            MouseArea {
                objectName: "resetAccountArea"
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onPressed: {
                    // Declined, so the area holds no grab: disabled mid-press it never sees the
                    // release and would stay pressed, ignoring the first press after reset().
                    mouse.accepted = false;
                    resetAccountButton.enabled = false;
                    root.confirm();
                }
            }
        }
    }

    function reset() {
        resetAccountButton.enabled = true;
        setFocus();
    }

    function setFocus() {
        cancelButton.forceActiveFocus();
    }
}
