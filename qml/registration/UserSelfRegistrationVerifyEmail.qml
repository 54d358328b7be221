import QtQuick 2.15
import "../style.js" as TovraStyle

// E-mail confirmation page of the classic self-registration pager: the address the mail went to,
// a link that has it sent again (never locked) and a back arrow to the e-mail entry. The helper
// notices the confirmation and moves the pager on; this page waits.
SelfRegistrationPage {

    SelfRegistrationBack {
        id: emailConfBack
        objectName: "emailConfBack"
    }

    SelfVerificationHeading {
        id: heading
        circleSource: "qrc:/images/icon_mail_confirm_circle.png"
        title: "Email Confirmation"
        caption: "We sent a confirmation email to"
    }

    // Icon and address stay centred as a group: the container takes the address's painted width.
    Row {
        id: emailConfContainer
        objectName: "emailConfContainer"
        anchors.top: heading.bottom
        anchors.topMargin: 30
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 8

        Image {
            objectName: "mailIcon"
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: -3
            source: "qrc:///images/icon_send_mail.png"
        }

        Rectangle {
            id: emailConfLbl3Container
            objectName: "emailConfLbl3Container"
            property int maxWidth: 400
            anchors.verticalCenter: parent.verticalCenter
            width: emailConfLbl3.paintedWidth + 10
            height: emailConfLbl3.height + 5
            color: "transparent"

            Text {
                id: emailConfLbl3
                objectName: "emailConfLbl3"
                width: emailConfLbl3Container.maxWidth
                // The address is the user's input: shown as typed, never as markup.
                text: userSelfProvisioningHelper.email
                textFormat: Text.PlainText
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                color: "white"
                font.family: fonts.osLt.name
                font.weight: Font.Light
                font.pointSize: TovraStyle.fontSize(16)
            }
        }
    }

    Text {
        id: emailConf4Lbl
        objectName: "emailConf4Lbl"
        anchors.top: emailConfContainer.bottom
        anchors.topMargin: 30
        anchors.horizontalCenter: parent.horizontalCenter
        // The confirmation mails leave from the deployment's own domain.
        text: "Click the link in the email from @tovra.invalid\nto verify and continue."
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: "#cccccc"
        font.family: fonts.osReg.name
        font.pointSize: TovraStyle.fontSize(16)
    }

    SelfRegistrationResendLink {
        id: resendLbl
        objectName: "resendLbl"
        idleText: qsTr("Resend verification email")
        sentText: qsTr("Verification email sent...")

        onResend: userSelfProvisioningHelper.cloudBegin(userSelfProvisioningHelper.email,
                                                        userSelfProvisioningHelper.invitecode)
    }

    function reset() {
    }
}
