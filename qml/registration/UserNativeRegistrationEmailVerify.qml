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

        NativeCardText {
            id: popupPrimarySubject
            objectName: "popupPrimarySubject"
            anchors.top: emailVerifyPanel.headerImageItem.bottom
            anchors.topMargin: TovraStyle.zoom(45)
            text: qsTr("Email was sent to:")
        }

        NativeCardText {
            id: popupPrimaryBody
            objectName: "popupPrimaryBody"
            anchors.top: popupPrimarySubject.bottom
            anchors.topMargin: TovraStyle.zoom(19)
            body: true
            height: 24
            // The address is the user's input: shown as typed, never as markup.
            text: userSelfProvisioningHelper.email
            textFormat: Text.PlainText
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

        NativeCardText {
            id: popupSecondaryBody
            objectName: "popupSecondaryBody"
            anchors.top: popupPrimaryBody.bottom
            anchors.topMargin: TovraStyle.zoom(53)
            body: true
            height: 48
            text: "Click on the link in the email to finalize<br>your verification. It expires soon! "
        }

        panelContent: [
            NativeResendButton {
                id: resendButton
                objectName: "resendButton"
                anchors.top: emailVerifyPanel.inner.bottom
                anchors.topMargin: TovraStyle.zoom(21)
                anchors.horizontalCenter: parent.horizontalCenter
                width: 335
                height: 44
                labelSize: 14
                idleText: qsTr("RESEND VERIFICATION EMAIL")
                sentText: qsTr("VERIFICATION EMAIL SENT...")

                onResend: userSelfProvisioningHelper.cloudBegin(userSelfProvisioningHelper.email,
                                                                userSelfProvisioningHelper.invitecode)
            }
        ]
    }

    function reset() {
    }
}
