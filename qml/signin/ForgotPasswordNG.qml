import QtQuick 2.15
import "../style.js" as TovraStyle

// Newer forgotten-password page of the native registration pager. CANCEL holds the keyboard focus,
// so Return declines; confirming needs the mouse and happens at most once per reset().
Rectangle {
    id: root

    signal confirm()
    signal goBack()

    color: "transparent"
    width: view.width
    height: view.height

    Rectangle {
        id: resetPasswordPanel
        objectName: "resetPasswordPanel"
        width: 480
        height: 675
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
                text: qsTr("Forgot Password?")
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.NoWrap
                textFormat: Text.AutoText
                font.family: fonts.osReg.name
                font.weight: Font.Normal
                font.pointSize: TovraStyle.fontSize(30)
                lineHeightMode: Text.ProportionalHeight
                lineHeight: 1.7
                color: "#3B3B3B"
                opacity: 1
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
                text: qsTr("If you reset your password:")
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.NoWrap
                font.family: fonts.osReg.name
                font.weight: Font.Normal
                font.pointSize: TovraStyle.fontSize(20)
                lineHeightMode: Text.ProportionalHeight
                lineHeight: 1.05
                color: "#3B3B3B"
                opacity: 1
            }

            Text {
                id: popupPrimaryBody
                objectName: "popupPrimaryBody"
                width: 300
                height: 120
                anchors.top: popupPrimarySubject.bottom
                anchors.topMargin: TovraStyle.zoom(17)
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("For your protection, resetting your\npassword will delete your contacts and\ncontent in rooms and convos across\nall of your devices associated with\nyour account.")
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                textFormat: Text.AutoText
                font.family: fonts.osReg.name
                font.weight: Font.Normal
                font.pointSize: TovraStyle.fontSize(16)
                color: "#6C6C6C"
                opacity: 1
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

                Keys.onReturnPressed: root.goBack()

                Text {
                    id: cancelLbl
                    anchors.centerIn: parent
                    text: qsTr("CANCEL")
                    color: "#6C6C6C"
                    font.family: fonts.osReg.name
                    font.weight: Font.DemiBold
                    font.pointSize: TovraStyle.fontSize(11)
                    font.letterSpacing: 0.8
                    opacity: 1
                }

                MouseArea {
                    id: cancelMA
                    objectName: "cancelMA"
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    hoverEnabled: true
                    enabled: true
                    onPressed: root.goBack()
                }
            }
        }

        Rectangle {
            id: resetPasswordButton
            objectName: "resetPasswordButton"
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
                opacity: 1
                text: resetPasswordButton.enabled ? qsTr("YES, RESET PASSWORD") : qsTr("RESETTING PASSWORD...")
            }

            MouseArea {
                objectName: "resetPasswordArea"
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                hoverEnabled: true
                onPressed: {
                    // Declined, so the area holds no grab: disabled mid-press it never sees the
                    // release and would stay pressed, ignoring the first press after reset().
                    mouse.accepted = false;
                    resetPasswordButton.enabled = false;
                    root.confirm();
                }
            }
        }
    }

    function reset() {
        resetPasswordButton.enabled = true;
        setFocus();
    }

    function setFocus() {
        cancelButton.forceActiveFocus();
    }
}
