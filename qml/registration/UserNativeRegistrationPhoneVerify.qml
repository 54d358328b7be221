import QtQuick 2.15
import "../style.js" as TovraStyle

// Phone verification page of the native registration pager: the texted six-digit code, typed digit
// by digit and submitted, then emptied for the next try; the helper's verdict shows as two red
// lines. RESEND is locked for five seconds after each text.
Rectangle {
    id: root

    color: "transparent"
    width: view.width
    height: view.height

    NativeRegistrationCard {
        id: phoneVerifyPanel
        objectName: "phoneVerifyPanel"
        headerText: qsTr("Mobile Confirmation")
        headerImageSource: "qrc:///images/ic-mobile.png"

        // Where the code went: the e-mail page's two texts, in this page's words and spacing.
        NativeCardText {
            id: popupPrimarySubject
            objectName: "popupPrimarySubject"
            anchors.top: phoneVerifyPanel.headerImageItem.bottom
            anchors.topMargin: TovraStyle.zoom(30)
            text: qsTr("We sent a 6 digit code to:")
        }

        NativeCardText {
            id: popupPrimaryBody
            objectName: "popupPrimaryBody"
            anchors.top: popupPrimarySubject.bottom
            anchors.topMargin: TovraStyle.zoom(17)
            body: true
            height: 24
            // The number is the user's input: shown as typed, never as markup.
            text: userSelfProvisioningHelper.cellphone
            textFormat: Text.PlainText
        }

        NativeCardText {
            id: popupSecondarySubject
            objectName: "popupSecondarySubject"
            anchors.top: popupPrimaryBody.bottom
            anchors.topMargin: TovraStyle.zoom(15)
            text: qsTr("Enter your confirmation code:")
        }

        ConfirmationCodeBox {
            id: codeContainer
            anchors.top: popupSecondarySubject.bottom
            anchors.topMargin: 10
            anchors.horizontalCenter: parent.horizontalCenter

            onSubmitRequested: root.submitCode()
        }

        Rectangle {
            id: underline
            objectName: "underline"
            anchors.top: codeContainer.bottom
            anchors.topMargin: TovraStyle.zoom(5)
            anchors.horizontalCenter: parent.horizontalCenter
            width: 250
            height: 1
            color: "#CDCDCD"
        }

        // Red here, light grey on the classic page, where Submit anchors to the second line.
        // The refused-code lines are each phone page's own: the classic one puts Submit under them.
        Text {
            id: badSmsCodeLbl
            objectName: "badSmsCodeLbl"
            anchors.top: underline.bottom
            anchors.topMargin: TovraStyle.zoom(5)
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Couldn't verify"
            color: "red"
            font.family: fonts.osBold.name
            font.bold: true
            font.pointSize: TovraStyle.fontSize(12)
            visible: userSelfProvisioningHelper.invalidSmsCode
        }

        Text {
            id: badSmsCodeLbl2
            objectName: "badSmsCodeLbl2"
            anchors.top: badSmsCodeLbl.bottom
            anchors.topMargin: TovraStyle.zoom(2)
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Please try the code again"
            color: "red"
            font.family: fonts.osReg.name
            font.pointSize: TovraStyle.fontSize(12)
            visible: userSelfProvisioningHelper.invalidSmsCode
        }

        NativeResendButton {
            id: resendButton
            objectName: "resendButton"
            anchors.bottom: parent.bottom
            anchors.bottomMargin: TovraStyle.zoom(21)
            anchors.horizontalCenter: parent.horizontalCenter
            idleText: qsTr("RESEND")
            sentText: qsTr("VERIFICATION CODE SENT")

            onResend: userSelfProvisioningHelper.sendPhoneVerification()
        }

        panelContent: [
            NativeCardButton {
                id: submitButton
                objectName: "submitButton"
                anchors.top: phoneVerifyPanel.inner.bottom
                anchors.topMargin: TovraStyle.zoom(21)
                anchors.horizontalCenter: parent.horizontalCenter
                enabled: codeContainer.confCode.length === 6
                text: qsTr("SUBMIT")
                labelCentred: false

                onPressed: root.submitCode()
            }
        ]
    }

    function submitCode() {
        userSelfProvisioningHelper.verificationCodeCell = codeContainer.confCode;
        userSelfProvisioningHelper.testEnteredSMSCode();
        reset();
    }

    function reset() {
        codeContainer.clear();
    }

    function setFocus() {
        codeContainer.forceActiveFocus();
    }
}
