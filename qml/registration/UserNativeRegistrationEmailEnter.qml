import QtQuick 2.15
import Validators 1.0
import "../style.js" as TovraStyle
import "../widgets"
import "../signin"

// First page of the native registration pager: a work e-mail and an invite code start the
// registration; in forgotten-password mode the e-mail alone starts a password reset. Everything
// after the call is the helper's; the pager answers its failures with clearInviteCode() or reset().
Rectangle {
    id: root

    property bool forgotPasswordMode: false

    color: "transparent"
    width: view.width
    height: view.height

    LightInputPanel {
        id: emailEnterPanel
        objectName: "emailEnterPanel"
        headerText: qsTr("ACTIVATE ACCOUNT")

        onGoBack: tovraWindow.showSplashScreen()

        Text {
            id: emailInstruction
            objectName: "emailInstruction"
            anchors.top: parent.top
            anchors.topMargin: TovraStyle.zoom(99)
            anchors.horizontalCenter: parent.horizontalCenter
            width: contentWidth
            text: qsTr("VERIFY YOUR ACCOUNT")
            color: "#6C6C6C"
            font.family: fonts.osReg.name
            font.pointSize: TovraStyle.fontSize(12)
            font.weight: Font.DemiBold
            font.letterSpacing: 0.8
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.NoWrap
            textFormat: Text.AutoText
            lineHeightMode: Text.ProportionalHeight
            lineHeight: 1.58
            clip: true
        }

        RegistrationEmailField {
            id: step1_email
            objectName: "step1_email"
            anchors.bottom: step1_invitecode.top
            anchors.bottomMargin: 42
            anchors.horizontalCenter: parent.horizontalCenter
            placeHolderTextColor: "#6C6C6C"
            textColor: "#3B3B3B"

            onReturnKeyPressed: root.submitByReturn()
            onValidated: root.markEmailValid()
        }

        StandardLineEdit {
            id: step1_invitecode
            objectName: "step1_invitecode"
            anchors.bottom: step1_registerBtn.top
            anchors.bottomMargin: 60
            anchors.horizontalCenter: parent.horizontalCenter
            visible: !root.forgotPasswordMode
            width: TovraStyle.zoom(380)
            maximumLength: 64
            placeHolderText: qsTr("Invite Code")
            placeHolderTextColor: "#6C6C6C"
            color: "transparent"
            textColor: "#3B3B3B"
            fontSize: TovraStyle.zoom(15)
            iconImgFileName: ""

            onTextFieldChanged: iconImgFileName = text.length > 1 ? branding.stdCheckMark : ""
            onTextFieldFocusChanged: placeHolderTextColor = lineEditFocus ? TovraStyle.darkerGray
                                                                          : TovraStyle.lighterGray
            onReturnKeyPressed: root.submitByReturn()
        }

        Image {
            id: helpIcon
            objectName: "helpIcon"
            anchors.top: step1_invitecode.top
            anchors.topMargin: 10
            anchors.left: step1_invitecode.right
            anchors.leftMargin: -30
            width: 20
            height: 20
            fillMode: Image.PreserveAspectFit
            source: "qrc:///images/ic-help-off.png"
            visible: step1_invitecode.text === "" && !root.forgotPasswordMode

            MouseArea {
                objectName: "helpArea"
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    emailEnterPanel.visible = false;
                    inviteHelp.visible = true;
                }
            }
        }

        PublicEmailWarning {
            id: publicEmailWarningContainer
            anchors.top: step1_invitecode.bottom
            anchors.topMargin: TovraStyle.zoom(20)
            anchors.horizontalCenter: parent.horizontalCenter
            width: step1_registerBtn.width
            visible: userSelfProvisioningHelper.invalidEmailDomain
            textColor: "#9A9A9A"
        }

        NativeCardButton {
            id: step1_registerBtn
            objectName: "step1_registerBtn"

            // False from a VERIFY until an acceptable edit, offerSendAgain(), clearInviteCode() or
            // reset().
            property bool bClickable: true

            anchors.bottom: legalLinks.top
            anchors.bottomMargin: TovraStyle.zoom(25)
            anchors.horizontalCenter: parent.horizontalCenter
            enabled: isEnabled()
            text: qsTr("VERIFY")
            labelFont: fonts.osSemiBold.name

            onClicked: {
                step1_registerBtn.bClickable = false;
                step1_registerBtn.text = qsTr("VERIFICATION EMAIL SENT...");
                root.begin();
            }

            function isEnabled() {
                return (step1_invitecode.text !== "" || root.forgotPasswordMode)
                        && step1_email.validEmail && bClickable;
            }
        }

        Text {
            id: legalLinks
            objectName: "legalLinks"
            anchors.bottom: parent.bottom
            anchors.bottomMargin: TovraStyle.zoom(43)
            anchors.horizontalCenter: parent.horizontalCenter
            visible: !root.forgotPasswordMode && !environmentMgr.isOnPrem
            text: qsTr("By tapping VERIFY, I agree to the <a href=\"%1\">Terms of Use</a> and <a href=\"%2\">Privacy Policy</a>.")
                  .arg(branding.termsOfUseURL).arg(branding.privacyPolicyURL)
            textFormat: Text.StyledText
            verticalAlignment: Text.AlignVCenter
            horizontalAlignment: Text.AlignLeft
            wrapMode: Text.WordWrap
            color: "#9A9A9A"
            linkColor: "#9A9A9A"
            font.family: fonts.osReg.name
            font.pointSize: TovraStyle.fontSize(11)
            font.letterSpacing: 0.9
            lineHeightMode: Text.ProportionalHeight
            lineHeight: 1.58

            onLinkActivated: tovraWindow.hyperlinkClicked(link)

            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.NoButton
                cursorShape: parent.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
            }
        }
    }

    TovraPopupPanel {
        id: inviteHelp
        objectName: "inviteHelp"
        anchors.centerIn: parent
        visible: false
        opacity: 0.9
        headerText: qsTr("Invite Code")
        headerTextColor: "#3B3B3B"
        headerImageResource: "qrc:///images/ic-email.png"
        popupSubjectText: qsTr("What is an invite code?")
        popupBodyMainText: qsTr("If you were invited by an admin, check<br>your email for your <b>4 digit Invite</b> Code.<br><br>I don't have an invite code.<br>How do I get one?")
        popupBodyMainHeight: 120
        popupBodySecondaryText: qsTr("Questions?")
        popupBodySecondaryHeight: 24
        popupBodySecondaryIsLink: true

        onSecondaryLinkClicked: tovraWindow.hyperlinkClicked(branding.questionsURL)
        onClosed: emailEnterPanel.visible = true
    }

    function markEmailValid() {
        step1_email.iconImgFileName = branding.stdCheckMark;
        step1_email.validEmail = true;
        step1_registerBtn.bClickable = true;
    }

    // The helper trims the texts and ignores empty ones. The line names no address or code.
    function begin() {
        console.debug("Native registration: begin requested");
        if (forgotPasswordMode)
            userSelfProvisioningHelper.forgotPasswordBegin(step1_email.text);
        else
            userSelfProvisioningHelper.cloudBegin(step1_email.text, step1_invitecode.text);
    }

    // Return acts as VERIFY but keeps the label.
    function submitByReturn() {
        if (!step1_registerBtn.enabled)
            return;
        step1_registerBtn.bClickable = false;
        begin();
    }

    function setFocus() {
        step1_invitecode.setFocus();
    }

    function reset() {
        forgotPasswordMode = false;
        step1_email.text = "";
        step1_invitecode.text = "";
        step1_registerBtn.bClickable = true;
        step1_registerBtn.text = qsTr("VERIFY");
    }

    function offerSendAgain() {
        step1_registerBtn.bClickable = true;
        step1_registerBtn.text = qsTr("VERIFY");
    }

    function clearInviteCode() {
        step1_invitecode.text = "";
        step1_registerBtn.bClickable = true;
        step1_registerBtn.text = qsTr("VERIFY");
        setFocus();
    }
}
