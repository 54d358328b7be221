import QtQuick 2.9
import Validators 1.0
import "../widgets"
import "../style.js" as TovraStyle
import "MailLink.js" as MailLink

// The invite-by-e-mail panel: an address, checked as it is typed, and a button that hands a
// prepared invitation to the desktop's mail program. Nothing goes to the server.
InvitePanelFrame {
    id: root

    subtitle: qsTr("Invite any user on %1").arg(branding.productName)

    InviteField {
        id: inviteEmailLE
        objectName: "inviteEmailLE"

        property bool validEmail: false

        width: TovraStyle.zoom(320)
        placeHolderText: qsTr("Please enter email.")
        iconImgFileName: inviteEmailValidator.valid ? "qrc:///images/icon_check_green_checked.png" : ""

        EmailValidator {
            id: inviteEmailValidator
            objectName: "inviteEmailValidator"
            forceEmailCheck: true
            email: inviteEmailLE.text
            onValidChanged: {
                inviteEmailLE.iconImgFileName = valid ? "qrc:///images/icon_check_green_checked.png" : "";
                inviteEmailLE.validEmail = valid;
            }
        }
    }

    InviteButton {
        id: inviteEmailBtn
        objectName: "inviteEmailBtn"
        anchors.top: inviteEmailLE.bottom
        btnFixedWidth: inviteEmailLE.width - 20
        btnLabelIcon: "qrc:/images/icon_email_white.svg"
        btnLabelIconWidth: 50
        btnLabelIconHeight: 35
        btnLabelText: "Invite by Email"
        enabled: inviteEmailLE.text !== "" && inviteEmailLE.validEmail

        onClicked: {
            root.sendEmail();
            inviteEmailLE.text = "";
        }
    }

    function sendEmail() {
        var subject = qsTr("Lets connect on Tovra Lumo.");
        var body = qsTr("Hey, let’s chat on Tovra Lumo. Download the private messenger for free at "
                        + "https://www.tovra.invalid/lumo-download. My Tovra Lumo ID is %1.\n\nThanks.")
                   .arg(tovraDashboardData.myUserId);
        Qt.openUrlExternally(MailLink.link(inviteEmailLE.text, subject, body));
    }
}
