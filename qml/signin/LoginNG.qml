import QtQuick 2.15
import QtQuick.Controls 2.15
import TovraLoginMode 1.0
import Validators 1.0
import "../style.js" as TovraStyle
import "../widgets"

// Sign-in screen of the newer interface, on a framed panel. Besides the password sign-in it serves
// the single-sign-on kick-out, expiry and migration situations, chosen by `loginMode`.
Rectangle {
    id: root

    property int loginMode: TovraLoginMode.LOGIN_NATIVE
    property bool showOTPInput: false
    property bool alwaysReauthenticate: false
    property bool validEmail: false

    signal signIn(string email, string password, string code)
    signal continueMigration(string password)
    signal switchToSplash()
    signal switchToForgotPassword()

    clip: true
    color: "transparent"
    radius: 0
    border.width: 0
    border.color: TovraStyle.pureBlack

    Component.onCompleted: reset()

    BrandedBackdrop {}

    LightInputPanel {
        id: emailEnterPanel
        objectName: "emailEnterPanel"
        headerText: root.isSSOMigration() ? qsTr("SSO MIGRATION") : qsTr("SIGN IN")
        backBtnEnable: !inputEmail.readOnly

        onGoBack: root.switchToSplash()

        Text {
            id: headerSecondaryText
            objectName: "headerSecondaryText"
            width: TovraStyle.zoom(335)
            anchors.top: parent.top
            anchors.topMargin: TovraStyle.zoom(98)
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("USE YOUR TOVRA PASSWORD")
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            textFormat: Text.AutoText
            font.pointSize: TovraStyle.fontSize(12)
            font.family: fonts.osReg.name
            font.weight: Font.DemiBold
            font.letterSpacing: 0.8
            lineHeightMode: Text.ProportionalHeight
            lineHeight: 1.58
            color: "#6C6C6C"
            opacity: 1
            visible: root.isSSOMigration()
        }

        StandardLineEdit {
            id: inputEmail
            objectName: "inputEmail"
            width: TovraStyle.zoom(335)
            anchors.top: parent.top
            anchors.topMargin: TovraStyle.zoom(118)
            anchors.horizontalCenter: parent.horizontalCenter
            placeHolderText: environmentMgr.emailAsUserIdMode ? qsTr("Email") : qsTr("Username")
            color: "transparent"
            textColor: "#3B3B3B"
            fontSize: TovraStyle.zoom(15)
            iconImgFileName: loginEmailValidator.valid ? branding.stdCheckMark : ""
            visible: !root.isSSOMigration()

            EmailValidator {
                id: loginEmailValidator
                email: inputEmail.text
                onValidChanged: {
                    inputEmail.iconImgFileName = valid ? branding.stdCheckMark : "";
                    root.validEmail = valid;
                }
            }
        }

        StandardLineEdit {
            id: inputPassword
            objectName: "inputPassword"
            width: TovraStyle.zoom(335)
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: root.isSSOMigration() ? parent.top : inputEmail.bottom
            anchors.topMargin: root.isSSOMigration() ? TovraStyle.zoom(260) : TovraStyle.zoom(52)
            placeHolderText: root.isSSOMigration() ? qsTr("Tovra Password") : qsTr("Password")
            color: "transparent"
            textColor: "#3B3B3B"
            fontSize: TovraStyle.zoom(15)
            editEchoMode: TextInput.Password
            iconImgFileName: ""
            visible: !tovraSettings.ssoEnabled

            onTextFieldChanged: actions.secretEdited(inputPassword, text)
            onTextFieldFocusChanged: placeHolderTextColor = lineEditFocus ? TovraStyle.darkerGray
                                                                          : TovraStyle.lighterGray
            onReturnKeyPressed: {
                // A running request already holds the texts; a second one would race it.
                if (tovraDashboardData.loginAnimation)
                    return;
                if (inputOTPCode.wanted)
                    inputOTPCode.setFocus();
                else if (loginBtn.isEnabled())
                    actions.submitByKey();
            }
        }

        CheckBox {
            id: rememberPassword
            objectName: "rememberPassword"
            anchors.top: inputPassword.bottom
            anchors.topMargin: TovraStyle.zoom(5)
            anchors.left: inputPassword.left
            text: qsTr("Remember Password")
            checked: tovraSettings.rememberPassword
            visible: rememberPassword.wanted

            readonly property bool wanted: !root.showOTPInput && !root.alwaysReauthenticate
                                           && !tovraSettings.ssoEnabled && !root.isSSOMigration()

            indicator: Rectangle {
                implicitWidth: 18
                implicitHeight: 18
                x: rememberPassword.leftPadding
                y: rememberPassword.height / 2 - height / 2
                radius: 3
                opacity: 0.9
                border.width: 1
                border.color: "#6C6C6C"

                Image {
                    width: 14
                    height: 14
                    anchors.fill: parent
                    source: branding.stdCheckMark
                    visible: rememberPassword.checked
                }
            }

            contentItem: Text {
                text: rememberPassword.text
                font.pointSize: TovraStyle.fontSize(12)
                font.family: fonts.osReg.name
                color: TovraStyle.lighterGray
                elide: Text.ElideRight
                verticalAlignment: Text.AlignVCenter
                leftPadding: rememberPassword.indicator.width + 5
            }

            onClicked: tovraSettings.setRememberPassword(checked)
        }

        StandardLineEdit {
            id: inputOTPCode
            objectName: "inputOTPCode"

            readonly property bool wanted: root.showOTPInput && !root.isSSOMigration()

            width: TovraStyle.zoom(335)
            anchors.top: inputPassword.bottom
            anchors.topMargin: TovraStyle.zoom(52)
            anchors.horizontalCenter: parent.horizontalCenter
            placeHolderText: qsTr("One Time Passcode")
            color: "transparent"
            textColor: "#3B3B3B"
            fontSize: TovraStyle.zoom(15)
            text: ""
            editEchoMode: TextInput.Password
            iconImgFileName: ""
            visible: wanted

            onTextFieldChanged: actions.secretEdited(inputOTPCode, text)
            onTextFieldFocusChanged: placeHolderTextColor = lineEditFocus ? TovraStyle.darkerGray
                                                                          : TovraStyle.lighterGray
            onReturnKeyPressed: {
                if (tovraDashboardData.loginAnimation)
                    return;
                if (loginBtn.isEnabled())
                    actions.submitByKey();
            }
        }

        Rectangle {
            id: invalidCredentialsRect
            objectName: "invalidCredentialsRect"

            // Kept apart from `visible`, which also reads false while the whole screen is hidden.
            property bool shown: false

            width: TovraStyle.zoom(360)
            height: invalidCredentialsLabel.height
            color: "transparent"
            visible: shown
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: inputOTPCode.wanted ? inputOTPCode.bottom
                       : rememberPassword.wanted ? rememberPassword.bottom : inputPassword.bottom
            anchors.topMargin: 10

            CredentialErrorText {
                id: invalidCredentialsLabel
            }
        }

        Rectangle {
            id: loginBtn
            objectName: "loginBtn"
            width: 335
            height: 44
            anchors.bottom: parent.bottom
            anchors.bottomMargin: TovraStyle.zoom(70)
            anchors.horizontalCenter: parent.horizontalCenter
            color: isEnabled() ? branding.primaryColor : "#CDCDCD"
            radius: 6
            opacity: 1
            border.width: 0
            enabled: isEnabled()

            function isEnabled() {
                if (!root.validEmail)
                    return false;
                const typed = inputPassword.text.length > 0
                              && (!inputOTPCode.wanted || inputOTPCode.text.length > 0);
                return typed || root.isSSOKickout() || root.isSSOExpired();
            }

            Text {
                id: loginBtnText
                objectName: "loginBtnText"
                anchors.centerIn: parent
                color: TovraStyle.pureWhite
                font.pointSize: TovraStyle.fontSize(14)
                font.family: fonts.osSemiBold.name
                font.weight: Font.DemiBold
                font.letterSpacing: 1
                lineHeightMode: Text.ProportionalHeight
                lineHeight: 1.36
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: root.isSSOExpired() ? qsTr("REAUTHENTICATE WITH SSO") : qsTr("SIGN IN")
            }

            MouseArea {
                objectName: "loginBtnArea"
                anchors.fill: parent
                onClicked: {
                    if (tovraDashboardData.loginAnimation)
                        return;
                    if (root.isSSOExpired())
                        tovraWindow.sigSSOReauthenticate(tovraSettings.ssoNetworkId);
                    else if (root.isSSOMigration())
                        root.continueMigration(inputPassword.text);
                    else
                        root.signIn(inputEmail.text, inputPassword.text, inputOTPCode.text);
                }
            }

            LoginSpinner {
                id: accountSpinner
            }
        }

        Row {
            id: linksRow
            objectName: "linksRow"
            spacing: 10
            anchors.bottom: parent.bottom
            anchors.bottomMargin: TovraStyle.zoom(21)
            anchors.horizontalCenter: parent.horizontalCenter

            SignInLineText {
                id: resetDeviceLink
                objectName: "resetDeviceLink"
                clip: true
                text: qsTr("Reset App")
                color: resetDeviceArea.containsMouse ? branding.primaryColor : "#9A9A9A"
                visible: wanted

                readonly property bool wanted: inputEmail.readOnly && inputEmail.text.length > 0
                                               && !tovraSettings.isMessenger && !root.isSSOMigration()

                MouseArea {
                    id: resetDeviceArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: actions.confirmResetApp(qsTr("RESET APP"),
                                                    qsTr("Resetting app removes all account data."))
                }
            }

            SignInLineText {
                id: linkSeparator
                objectName: "linkSeparator"
                text: qsTr("|")
                color: "#9A9A9A"
                visible: resetDeviceLink.wanted && forgotPasswordLink.wanted
            }

            SignInLineText {
                id: forgotPasswordLink
                objectName: "forgotPasswordLink"
                clip: true
                text: tovraSettings.isMessenger ? qsTr("Trouble Signing In?") : qsTr("Forgot Password?")
                color: forgotPasswordArea.containsMouse ? branding.primaryColor : "#9A9A9A"
                visible: wanted

                readonly property bool wanted: (environmentMgr.canResetPassword || tovraSettings.isMessenger)
                                               && !tovraSettings.ssoEnabled && !root.isSSOMigration()

                MouseArea {
                    id: forgotPasswordArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        if (!tovraSettings.isMessenger) {
                            root.switchToForgotPassword();
                            return;
                        }
                        actions.confirmResetApp(qsTr("TROUBLE SIGNING IN?"),
                            qsTr("For your protection, %1 does not know\nyour username or password. Forgot your\npassword? Tap reset and create a new account.\n\nIf you recently changed your password on\nanother device, sign in with your new\npassword on this device.")
                                .arg(branding.productName));
                    }
                }
            }
        }
    }

    // The database-upgrade notice, as on the classic screen.
    LegacyUpgradeNotice {
        id: legacyWarning
        objectName: "legacyWarning"
        text: qsTr("Please hold tight, we are upgrading\nyour database to the new Messenger 3.0")
    }

    // Helpers of the key and link handlers, kept off the screen's interface.
    QtObject {
        id: actions

        // A typed secret shows the check mark and takes a shown credential error away.
        function secretEdited(field, text) {
            field.iconImgFileName = text.length > 0 ? branding.stdCheckMark : "";
            if (text.length > 0 && root.isCredentialError())
                root.clearCredentialError();
        }

        // Return in a field: the expired mode signs in with the typed texts, unlike its button.
        function submitByKey() {
            if (root.isSSOMigration())
                root.continueMigration(inputPassword.text);
            else
                root.signIn(inputEmail.text, inputPassword.text, inputOTPCode.text);
        }

        // Reset-app confirmation: the second button (RESET) resets this device, then back to start.
        function confirmResetApp(title, msg) {
            tovraWindow.showResetDeviceBox(msg, title, [qsTr("CANCEL"), qsTr("RESET")], function (buttonIndex) {
                if (buttonIndex !== 1)
                    return;
                tovraWindow.sigResetDevice();
                root.switchToSplash();
            });
        }
    }

    LoginDashboardLink {
        enabled: tovraSettings.nextGenUI
        screen: root
        email: inputEmail
        password: inputPassword
        legacyNotice: legacyWarning
        clearsErrorOnCompletion: true
    }

    // Both sign-in screens hand the shared field handling their own fields, as these lines do.
    CredentialFields {
        id: credentialFields
        screen: root
        email: inputEmail
        password: inputPassword
        code: inputOTPCode
        remember: rememberPassword
        errorBox: invalidCredentialsRect
        errorLabel: invalidCredentialsLabel
        keptColor: "#3B3B3B"
        newColor: "#3B3B3B"
        checkMark: branding.stdCheckMark
        refusalClearsPassword: true
    }

    function isSSOMigration() {
        return loginMode === TovraLoginMode.LOGIN_SSO_MIGRATION;
    }

    function isSSOExpired() {
        return loginMode === TovraLoginMode.LOGIN_SSO_EXPIRED;
    }

    function isSSOKickout() {
        return loginMode === TovraLoginMode.LOGIN_SSO_KICKOUT;
    }

    function enableLoginButton() {
        loginBtnText.text = isSSOExpired() ? "REAUTHENTICATE WITH SSO" : "SIGN IN";
    }

    function disableLoginButton() {
        loginBtnText.text = isSSOExpired() ? "REAUTHENTICATING..." : "SIGNING IN...";
    }

    function reset() {
        credentialFields.reset();
        enableLoginButton();
    }

    // The window calls these on whichever sign-in screen shows.
    function showCredentialError() { credentialFields.showCredentialError(); }
    function clearCredentialError() { credentialFields.clearCredentialError(); }
    function isCredentialError() { return invalidCredentialsRect.shown; }
    function activateOTPInput(flag) { credentialFields.activateOTPInput(flag); }
}
