import QtQuick 2.15
import "../style.js" as TovraStyle

// E-mail confirmation page of the native registration pager: the address the mail went to and a
// button that has it sent again, locked for five seconds after each press. The helper notices the
// confirmation and moves the pager on; this page waits.
Rectangle {
    id: root

    color: "transparent"
    width: view.width
    height: view.height

    NativeRegistrationCard {
        id: emailVerifyPanel
        objectName: "emailVerifyPanel"
        headerText: qsTr("Check Your Email!")
        headerImageSource: "qrc:///images/ic-email.png"

        Text {
            id: popupPrimarySubject
            objectName: "popupPrimarySubject"
            anchors.top: emailVerifyPanel.headerImageItem.bottom
            anchors.topMargin: TovraStyle.zoom(45)
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Email was sent to:")
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.NoWrap
            textFormat: Text.AutoText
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
            anchors.top: popupPrimarySubject.bottom
            anchors.topMargin: TovraStyle.zoom(19)
            anchors.horizontalCenter: parent.horizontalCenter
            width: 300
            height: 24
            // The address is the user's input: shown as typed, never as markup.
            text: userSelfProvisioningHelper.email
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            font.family: fonts.osReg.name
            font.weight: Font.Normal
            font.pointSize: TovraStyle.fontSize(16)
            color: "#6C6C6C"
            opacity: 1
        }

        Rectangle {
            id: underline
            objectName: "underline"
            anchors.top: popupPrimaryBody.bottom
            anchors.topMargin: TovraStyle.zoom(5)
            anchors.horizontalCenter: parent.horizontalCenter
            width: 250
            height: 1
            color: "#CDCDCD"
        }

        Text {
            id: popupSecondaryBody
            objectName: "popupSecondaryBody"
            anchors.top: popupPrimaryBody.bottom
            anchors.topMargin: TovraStyle.zoom(53)
            anchors.horizontalCenter: parent.horizontalCenter
            width: 300
            height: 48
            text: "Click on the link in the email to finalize<br>your verification. It expires soon! "
            textFormat: Text.AutoText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            font.family: fonts.osReg.name
            font.weight: Font.Normal
            font.pointSize: TovraStyle.fontSize(16)
            color: "#6C6C6C"
            opacity: 1
        }

        panelContent: [
            Rectangle {
                id: resendButton
                objectName: "resendButton"
                anchors.top: emailVerifyPanel.inner.bottom
                anchors.topMargin: TovraStyle.zoom(21)
                anchors.horizontalCenter: parent.horizontalCenter
                width: 335
                height: 44
                color: "transparent"
                radius: 6
                opacity: 1
                border.width: 1
                border.color: "#6C6C6C"

                Text {
                    id: resendLbl
                    objectName: "resendLbl"
                    anchors.centerIn: parent
                    text: qsTr("RESEND VERIFICATION EMAIL")
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.family: fonts.osReg.name
                    font.pointSize: TovraStyle.fontSize(14)
                    font.weight: Font.DemiBold
                    font.letterSpacing: 1
                    lineHeightMode: Text.ProportionalHeight
                    lineHeight: 1.36
                    color: "#6C6C6C"
                }

                MouseArea {
                    id: resendMA
                    objectName: "resendMA"
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    hoverEnabled: true
                    onPressed: {
                        userSelfProvisioningHelper.cloudBegin(userSelfProvisioningHelper.email,
                                                              userSelfProvisioningHelper.invitecode);
                        resendLbl.text = qsTr("VERIFICATION EMAIL SENT...");
                        resendLblTimer.start();
                        resendMA.enabled = false;
                    }
                }

                Timer {
                    id: resendLblTimer
                    objectName: "resendLblTimer"
                    interval: 5000
                    repeat: false
                    onTriggered: {
                        resendLbl.text = qsTr("RESEND VERIFICATION EMAIL");
                        resendMA.enabled = true;
                    }
                }
            }
        ]
    }

    function reset() {
    }
}
