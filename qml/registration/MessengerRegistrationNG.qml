import QtQuick 2.15
import QtQuick.Layouts 1.15
import "../signin"
import "../style.js" as TovraStyle
import "../widgets"

// Consumer account creation of the newer interface, on a framed panel: a user name, a password
// twice, Sign Up; Back leads to the splash screen. The request leaves as the window's
// createAccount; a failure (regStatus 2) leaves the button disabled until the screen is reset.
Rectangle {
    id: root

    // Whether the confirmation qualifies and matches the password, as on the classic screen.
    property bool validPass: passwords.validPass

    signal switchToSplash()

    clip: true
    color: "transparent"

    onSwitchToSplash: reset()

    Image {
        id: backgroundImg
        objectName: "backgroundImg"
        anchors.fill: parent
        source: branding.background
        fillMode: Image.Stretch
    }

    NativeRegistrationLogo {
        id: tovraLogo
        objectName: "tovraLogo"
    }

    LightInputPanel {
        id: createAccountPanel
        objectName: "createAccountPanel"
        headerText: qsTr("CREATE ACCOUNT")

        // Works in every state, also while an account creation runs.
        onGoBack: root.switchToSplash()

        StandardLineEdit {
            id: tovra_id
            objectName: "tovra_id"

            readonly property bool validTovraID: text.length >= 4
                                                 && usernameValidatorHelper.validMessengerUser(text)

            anchors.top: parent.top
            anchors.topMargin: TovraStyle.zoom(133)
            anchors.horizontalCenter: parent.horizontalCenter
            width: TovraStyle.zoom(335)
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: TovraStyle.zoom(380)
            Layout.preferredHeight: TovraStyle.zoom(45)
            placeHolderText: qsTr("Select Username")
            placeHolderTextColor: "#6C6C6C"
            textColor: "#3B3B3B"
            color: "transparent"
            fontSize: TovraStyle.zoom(15)
            maximumLength: 14
            iconImgFileName: validTovraID ? branding.stdCheckMark : ""

            onTextFieldChanged: userSelfProvisioningHelper.setInvalidEmail(false)
            onTextFieldFocusChanged: root.__focusColour(tovra_id, lineEditFocus)
            onReturnKeyPressed: root.__submitByKey()
        }

        ConsumerPasswordFields {
            id: passwords
            anchors.top: tovra_id.bottom
            anchors.topMargin: 50
            anchors.horizontalCenter: parent.horizontalCenter
            fieldWidth: TovraStyle.zoom(335)
            fieldGap: 50
            firstPlaceholder: qsTr("Choose Password")
            secondPlaceholder: qsTr("Confirm Password")
            textColor: "#3B3B3B"
            placeholderColor: "#6C6C6C"
            checkMark: branding.stdCheckMark

            onReturnPressed: root.__submitByKey()
        }

        Text {
            id: messengerWarning
            objectName: "messengerWarning"
            anchors.top: passwords.bottom
            anchors.topMargin: -10
            anchors.left: passwords.left
            anchors.leftMargin: 10
            text: qsTr("Don't forget your password, it can't be reset.")
            font.family: fonts.osReg.name
            font.pointSize: TovraStyle.fontSize(11)
            font.bold: false
            color: TovraStyle.darkerGray
            wrapMode: Text.WordWrap
            visible: tovraSettings.isMessenger
        }

        NativeCardButton {
            id: createAccountBtn
            objectName: "createAccountBtn"

            property bool bClickable: true

            anchors.bottom: parent.bottom
            anchors.bottomMargin: TovraStyle.zoom(53)
            anchors.horizontalCenter: parent.horizontalCenter
            enabled: isEnabled()
            text: qsTr("Sign Up")
            labelFont: fonts.osSemiBold.name
            cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor

            onClicked: root.submit()

            // A user name the validator refuses is never sent: the name is part of the rule.
            function isEnabled() {
                if (passwords.firstField.text.length < 4)
                    return false;
                if (passwords.firstField.text !== passwords.secondField.text)
                    return false;
                if (!tovra_id.validTovraID)
                    return false;
                return bClickable;
            }
        }

        RegistrationSpinner {
            id: accountSpinner
            objectName: "accountSpinner"
            target: createAccountBtn
        }

        Text {
            id: legalLinks
            objectName: "legalLinks"
            anchors.bottom: parent.bottom
            anchors.bottomMargin: TovraStyle.zoom(21)
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("By tapping CREATE, I agree to the <a href=\"%1\">Terms of Use</a> and <a href=\"%2\">Privacy Policy</a>.")
                  .arg(branding.termsOfUseURL).arg(branding.privacyPolicyURL)
            textFormat: Text.StyledText
            color: "#9A9A9A"
            linkColor: "#9A9A9A"
            font.family: fonts.osReg.name
            font.pointSize: TovraStyle.fontSize(11)
            font.letterSpacing: 0.9
            lineHeightMode: Text.ProportionalHeight
            lineHeight: 1.58
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignLeft
            verticalAlignment: Text.AlignVCenter
            visible: tovraSettings.isMessenger

            onLinkActivated: tovraWindow.hyperlinkClicked(link)

            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.NoButton
                cursorShape: parent.hoveredLink ? Qt.PointingHandCursor : Qt.ArrowCursor
            }
        }
    }

    Connections {
        target: userSelfProvisioningHelper
        enabled: tovraSettings.nextGenUI

        // The button stays disabled: going back (or being shown again) starts afresh.
        function onRegStatusChanged() {
            if (userSelfProvisioningHelper.regStatus == 2) {
                createAccountBtn.text = "CREATE ACCOUNT";
                accountSpinner.stop();
            }
        }
    }

    function setFocus() {
        tovra_id.setFocus();
    }

    function reset() {
        createAccountBtn.text = "SIGN UP";
        createAccountBtn.bClickable = true;
        passwords.clear();
        accountSpinner.stop();
        tovra_id.text = "";
        tovra_id.forceActiveFocus();
    }

    // Reached only while the button is enabled (its click and the fields' Return).
    function submit() {
        createAccountBtn.text = "CREATING ACCOUNT...";
        createAccountBtn.bClickable = false;
        var userName = tovra_id.text.toLowerCase();
        var password = passwords.firstField.text;
        tovraWindow.createAccount(userName, password);
        accountSpinner.start();
    }

    function __submitByKey() {
        if (createAccountBtn.enabled)
            submit();
    }

    function __focusColour(field, lineEditFocus) {
        field.placeHolderTextColor = lineEditFocus ? TovraStyle.darkerGray : TovraStyle.lighterGray;
    }
}
