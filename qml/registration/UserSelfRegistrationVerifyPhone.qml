import QtQuick 2.15
import "../style.js" as TovraStyle
import "../widgets"

// Phone verification page of the classic self-registration pager. Unlike the native page a
// submitted code stays in the boxes, so Submit tests it again; resending is never locked.
SelfRegistrationPage {
    id: root

    SelfRegistrationBack {
        id: cellConfBack
        objectName: "cellConfBack"
    }

    SelfVerificationHeading {
        id: heading
        circleSource: "qrc:/images/icon_mobile_confirm_circle.png"
        title: "Mobile Confirmation"
        caption: "We sent a 6-digit verification code to"
    }

    Row {
        id: cellFlag
        objectName: "cellFlag"
        anchors.top: heading.bottom
        anchors.topMargin: 30
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 10

        Rectangle {
            id: chosenFlagContainer
            objectName: "chosenFlagContainer"
            anchors.verticalCenter: parent.verticalCenter
            width: 22
            height: 16
            color: "white"
            visible: userSelfProvisioningHelper.flagImg !== ""

            Image {
                id: chosenFlag
                objectName: "chosenFlag"
                anchors.centerIn: parent
                width: 24
                height: 24
                source: userSelfProvisioningHelper.flagImg
            }
        }

        Text {
            id: cellConf3Lbl
            objectName: "cellConf3Lbl"
            anchors.verticalCenter: parent.verticalCenter
            // The number is the user's input: shown as typed, never as markup.
            text: userSelfProvisioningHelper.cellphone
            textFormat: Text.PlainText
            color: "white"
            font.family: fonts.osReg.name
            font.pointSize: TovraStyle.fontSize(16)
        }
    }

    Text {
        id: cellConf4Lbl
        objectName: "cellConf4Lbl"
        anchors.top: cellFlag.bottom
        anchors.topMargin: 30
        anchors.horizontalCenter: parent.horizontalCenter
        text: "Enter your confirmation code."
        verticalAlignment: Text.AlignVCenter
        color: "#cccccc"
        font.family: fonts.osLt.name
        font.weight: Font.Light
        font.pointSize: TovraStyle.fontSize(16)
    }

    ConfirmationCodeBox {
        id: codeContainer
        anchors.top: cellConf4Lbl.bottom
        anchors.topMargin: 30
        anchors.horizontalCenter: parent.horizontalCenter
        pressLogLine: "conf code has focus"

        onSubmitRequested: {
            if (verifySMSBtn.enabled)
                root.submitCode();
        }
    }

    // The refused-code lines stay this page's own children, as on the native card (there in red):
    // Submit anchors to the second, and its place is measured against them in the page.
    // The refused-code lines stay the page's own: Submit goes under the second while it shows.
    Text {
        id: badSmsCodeLbl
        objectName: "badSmsCodeLbl"
        anchors.top: codeContainer.bottom
        anchors.topMargin: TovraStyle.zoom(20)
        anchors.horizontalCenter: parent.horizontalCenter
        text: "Couldn't verify"
        verticalAlignment: Text.AlignVCenter
        color: "#cccccc"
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
        verticalAlignment: Text.AlignVCenter
        color: "#cccccc"
        font.family: fonts.osReg.name
        font.pointSize: TovraStyle.fontSize(12)
        visible: userSelfProvisioningHelper.invalidSmsCode
    }

    BoldOutlineButton {
        id: verifySMSBtn
        objectName: "verifySMSBtn"
        anchors.top: badSmsCodeLbl2.visible ? badSmsCodeLbl2.bottom : codeContainer.bottom
        anchors.topMargin: TovraStyle.zoom(20)
        anchors.horizontalCenter: parent.horizontalCenter
        btnLabelText: "Submit"
        enabled: codeContainer.confCode.length === 6

        onClicked: root.submitCode()
    }

    SelfRegistrationResendLink {
        id: resendCellLbl
        objectName: "resendCellLbl"
        idleText: qsTr("Resend verification text")
        sentText: qsTr("Verification text sent...")

        onResend: userSelfProvisioningHelper.sendPhoneVerification()
    }

    // The code stays in the boxes: a second submit tests it again.
    function submitCode() {
        userSelfProvisioningHelper.verificationCodeCell = codeContainer.confCode;
        userSelfProvisioningHelper.testEnteredSMSCode();
    }

    function reset() {
        codeContainer.clear();
    }

    function setFocus() {
        codeContainer.forceActiveFocus();
    }
}
