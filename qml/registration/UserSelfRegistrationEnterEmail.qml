import QtQuick 2.15
import Validators 1.0
import "../style.js" as TovraStyle
import "../widgets"

// First page of the classic self-registration pager: e-mail and invitation code start a company
// registration; in forgotten-password mode the e-mail alone starts a password reset. The page never
// changes pages itself: the helper's page stack decides what follows. `view`, `itemModel` and
// `switchToSignIn()` are the hosting pager's.
SelfRegistrationPage {
    id: root

    property bool forgotPasswordMode: false
    readonly property string checkMark: "qrc:///images/icon_check_green_checked.png"

    SelfRegistrationBack {
        id: backArrow
        objectName: "backArrow"
        visible: root.forgotPasswordMode
    }

    SelfRegistrationLogo {
        id: tovraVantaLogo
        objectName: "tovraVantaLogo"
    }

    Text {
        id: welcomeLbl
        objectName: "welcomeLbl"
        anchors.top: tovraVantaLogo.bottom
        anchors.topMargin: 20
        anchors.horizontalCenter: parent.horizontalCenter
        text: "Verify your email address."
        font.family: fonts.osReg.name
        font.pointSize: TovraStyle.fontSize(22)
        color: "white"
    }

    RegistrationEmailField {
        id: step1_email
        objectName: "step1_email"
        anchors.top: welcomeLbl.bottom
        anchors.topMargin: 50
        anchors.horizontalCenter: parent.horizontalCenter
        placeHolderTextColor: TovraStyle.lighterGray

        onReturnKeyPressed: {
            if (!step1_registerBtn.enabled)
                return;
            step1_registerBtn.bClickable = false;
            root.submit();
        }
        onValidated: root.markEmailValid()
    }

    StandardLineEdit {
        id: step1_invitecode
        objectName: "step1_invitecode"
        anchors.top: step1_email.bottom
        anchors.topMargin: 10
        anchors.horizontalCenter: parent.horizontalCenter
        visible: !root.forgotPasswordMode
        width: TovraStyle.zoom(380)
        maximumLength: 64
        placeHolderText: qsTr("Invitation Code")
        placeHolderTextColor: TovraStyle.lighterGray
        textColor: TovraStyle.headerBgColor
        color: "transparent"
        fontSize: TovraStyle.zoom(15)
        iconImgFileName: ""

        onTextFieldChanged: iconImgFileName = text.length > 1 ? root.checkMark : ""
        onTextFieldFocusChanged: placeHolderTextColor = lineEditFocus ? TovraStyle.darkerGray
                                                                      : TovraStyle.lighterGray
        // Like the button and the e-mail field: one request per submission.
        onReturnKeyPressed: {
            if (!step1_registerBtn.enabled)
                return;
            step1_registerBtn.bClickable = false;
            root.submit();
        }
    }

    PublicEmailWarning {
        id: publicEmailWarningContainer
        anchors.top: step1_invitecode.bottom
        anchors.topMargin: TovraStyle.zoom(20)
        anchors.horizontalCenter: parent.horizontalCenter
        width: step1_registerBtn.width
        visible: userSelfProvisioningHelper.invalidEmailDomain
    }

    BoldOutlineButton {
        id: step1_registerBtn
        objectName: "step1_registerBtn"

        // Cleared by a submission, so a second click or Return starts no second request.
        property bool bClickable: true

        anchors.top: publicEmailWarningContainer.visible ? publicEmailWarningContainer.bottom
                                                         : step1_invitecode.bottom
        anchors.topMargin: TovraStyle.zoom(25)
        anchors.horizontalCenter: parent.horizontalCenter
        btnLabelText: "Verify Email"
        enabled: (step1_invitecode.text !== "" || root.forgotPasswordMode) && step1_email.validEmail
                 && bClickable

        onClicked: {
            bClickable = false;
            root.submit();
        }
    }

    Rectangle {
        id: legalLinksContainer
        objectName: "legalLinksContainer"
        anchors.top: step1_registerBtn.bottom
        anchors.topMargin: TovraStyle.zoom(20)
        anchors.left: step1_registerBtn.left
        width: step1_registerBtn.width
        height: TovraStyle.zoom(60)
        color: "transparent"
        border.width: TovraStyle.zoom(1)
        border.color: "#666"
        visible: !root.forgotPasswordMode && !environmentMgr.isOnPrem

        Text {
            id: legalLinks
            objectName: "legalLinks"
            anchors.fill: parent
            anchors.leftMargin: TovraStyle.zoom(15)
            anchors.rightMargin: TovraStyle.zoom(15)
            text: qsTr("By entering email and code, I agree to the <a href=\"%1\">Terms of Use</a> and the <a href=\"%2\">Privacy Policy</a>.")
                  .arg(branding.termsOfUseURL).arg(branding.privacyPolicyURL)
            textFormat: Text.StyledText
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.WordWrap
            color: "#999"
            linkColor: "#2D8BB0"
            font.family: fonts.osReg.name
            font.pointSize: TovraStyle.fontSize(12)
            lineHeightMode: Text.FixedHeight
            lineHeight: TovraStyle.zoom(18)

            onLinkActivated: tovraWindow.hyperlinkClicked(link)

            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.NoButton
                cursorShape: parent.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
            }
        }
    }

    RegistrationSignInLink {
        id: labelAccountRegistration
        objectName: "labelAccountRegistration"
        anchors.top: legalLinksContainer.bottom
        anchors.topMargin: TovraStyle.zoom(10)
        visible: !root.forgotPasswordMode

        onActivated: switchToSignIn()
    }

    function markEmailValid() {
        step1_email.iconImgFileName = checkMark;
        step1_email.validEmail = true;
        step1_registerBtn.bClickable = true;
    }

    // The helper trims both texts and starts nothing for an empty one; what follows arrives as
    // its page, its domain flag or a message box. The line names no address or code.
    function submit() {
        console.debug("Self-registration: begin requested");
        if (forgotPasswordMode)
            userSelfProvisioningHelper.forgotPasswordBegin(step1_email.text);
        else
            userSelfProvisioningHelper.cloudBegin(step1_email.text, step1_invitecode.text);
    }

    function setFocus() {
        step1_invitecode.setFocus();
    }

    function offerSendAgain() {
        step1_registerBtn.bClickable = true;
    }

    function reset() {
        forgotPasswordMode = false;
        step1_invitecode.text = "";
        step1_email.text = "";
        step1_registerBtn.bClickable = true;
    }
}
