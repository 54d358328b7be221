import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import Validators 1.0
import "../style.js" as TovraStyle
import "../widgets"

// Classic sign-in screen: identity, password, remember box and, on demand, a one-time passcode.
// One account per device: a known last user is filled in and locked; signing in as somebody else
// takes a device reset. Talks to no server: choices leave as signals, outcomes come back through
// the dashboard and the main window's calls.
Rectangle {
    id: root

    property bool showOTPInput: false
    property bool alwaysReauthenticate: false
    property bool validEmail: false
    property string legacyText: qsTr("Please hold tight, we are upgrading\nyour database to the new Messenger 3.0")

    signal signIn(string email, string password, string code)
    signal switchToRegisterNative()
    signal switchToForgotPassword()

    clip: true
    color: "transparent"
    radius: 0
    border.width: 0
    border.color: TovraStyle.pureBlack

    onSwitchToRegisterNative: reset()
    Component.onCompleted: reset()

    LegacyBackdrop {
        id: backgroundImg
    }

    Rectangle {
        id: centerPane
        objectName: "centerPane"
        color: "black"
        opacity: 0.6
        width: 520
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        clip: true
    }

    Image {
        id: tovraLogo
        objectName: "tovraLogo"
        source: branding.legacyLogo
        width: TovraStyle.zoom(450)
        height: TovraStyle.zoom(150)
        fillMode: Image.PreserveAspectFit
        horizontalAlignment: Image.AlignHCenter
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: TovraStyle.zoom(60)
    }

    Text {
        id: welcomeLabel
        objectName: "welcomeLabel"
        width: TovraStyle.zoom(310)
        height: TovraStyle.zoom(20)
        anchors.top: tovraLogo.bottom
        anchors.topMargin: TovraStyle.zoom(30)
        anchors.horizontalCenter: parent.horizontalCenter
        text: qsTr("Enter your " + (environmentMgr.emailAsUserIdMode ? qsTr("email") : qsTr("username"))
                   + " and password")
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.pointSize: TovraStyle.fontSize(16)
        font.family: fonts.osLt.name
        font.weight: Font.Light
        color: TovraStyle.middleGray
    }

    ColumnLayout {
        id: loginEditLayout
        objectName: "loginEditLayout"
        width: root.width
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: welcomeLabel.bottom
        anchors.topMargin: TovraStyle.zoom(60)
        spacing: 2

        LegacyLoginField {
            id: inputEmail
            objectName: "inputEmail"
            width: TovraStyle.zoom(380)
            placeHolderText: environmentMgr.emailAsUserIdMode ? qsTr("Email") : qsTr("Username")

            EmailValidator {
                id: loginEmailValidator
                email: inputEmail.text
                onValidChanged: {
                    root.validEmail = valid;
                    inputEmail.iconImgFileName = valid ? "qrc:///images/icon_check_green_checked.png" : "";
                }
            }
        }

        LegacyLoginField {
            id: inputPassword
            objectName: "inputPassword"
            placeHolderText: qsTr("Password")
            iconImgFileName: ""
            editEchoMode: TextInput.Password
            textColor: TovraStyle.pureWhite

            onTextFieldChanged: {
                if (text.length > 0) {
                    iconImgFileName = "qrc:///images/icon_check_green_checked.png";
                    if (root.isCredentialError())
                        root.clearCredentialError();
                } else {
                    iconImgFileName = "";
                }
            }
            onTextFieldFocusChanged: placeHolderTextColor = lineEditFocus ? TovraStyle.darkerGray
                                                                          : TovraStyle.lighterGray
            onReturnKeyPressed: {
                // A running sign-in already holds the texts; a second one would race it.
                if (tovraDashboardData.loginAnimation)
                    return;
                if (root.showOTPInput)
                    inputOTPCode.setFocus();
                else if (loginBtn.enabled)
                    root.signIn(inputEmail.text, inputPassword.text, inputOTPCode.text);
            }
        }

        CheckBox {
            id: rememberPassword
            objectName: "rememberPassword"
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Remember Password")
            checked: tovraSettings.rememberPassword
            visible: !root.showOTPInput && !root.alwaysReauthenticate

            indicator: Rectangle {
                implicitWidth: 15
                implicitHeight: 15
                x: rememberPassword.leftPadding
                y: rememberPassword.height / 2 - height / 2
                radius: 3
                border.color: rememberPassword.down ? TovraStyle.tovraOrangeLight : TovraStyle.lighterGray

                Image {
                    width: 14
                    height: 14
                    anchors.fill: parent
                    source: "qrc:/images/check.png"
                    visible: rememberPassword.checked
                }
            }

            contentItem: Text {
                text: rememberPassword.text
                font.pointSize: TovraStyle.fontSize(12)
                font.family: fonts.osReg.name
                color: TovraStyle.lighterGray
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                verticalAlignment: Text.AlignVCenter
                leftPadding: rememberPassword.indicator.width + 5
            }

            onClicked: tovraSettings.setRememberPassword(checked)
        }

        LegacyLoginField {
            id: inputOTPCode
            objectName: "inputOTPCode"
            placeHolderText: qsTr("One Time Passcode")
            iconImgFileName: ""
            editEchoMode: TextInput.Password
            textColor: TovraStyle.pureWhite
            text: ""
            visible: root.showOTPInput

            onTextFieldChanged: iconImgFileName = text.length > 0
                                ? "qrc:///images/icon_check_green_checked.png" : ""
            onTextFieldFocusChanged: placeHolderTextColor = lineEditFocus ? TovraStyle.darkerGray
                                                                          : TovraStyle.lighterGray
            onReturnKeyPressed: {
                if (tovraDashboardData.loginAnimation)
                    return;
                if (loginBtn.enabled)
                    root.signIn(inputEmail.text, inputPassword.text, inputOTPCode.text);
            }
        }
    }

    Rectangle {
        id: invalidCredentialsRect
        objectName: "invalidCredentialsRect"
        width: TovraStyle.zoom(360)
        height: invalidCredentialsLabel.height
        // Kept apart from `visible`, which also reads false while the whole screen is hidden.
        property bool shown: false

        color: "transparent"
        visible: shown
        anchors.top: loginEditLayout.bottom
        anchors.horizontalCenter: parent.horizontalCenter

        CredentialErrorText {
            id: invalidCredentialsLabel
        }
    }

    BoldOutlineButton {
        id: loginBtn
        objectName: "loginBtn"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: loginEditLayout.bottom
        anchors.topMargin: TovraStyle.zoom(35)
        btnLabelText: qsTr("Sign in")
        btnTextColorActive: TovraStyle.pureWhite
        enabled: root.validEmail && inputPassword.text.length > 0
                 && (!root.showOTPInput || inputOTPCode.text.length > 0)

        onClicked: {
            if (tovraDashboardData.loginAnimation)
                return;
            root.signIn(inputEmail.text, inputPassword.text, inputOTPCode.text);
        }

        LoginSpinner {
            id: accountSpinner
        }
    }

    Text {
        id: labelAccountRegistration
        objectName: "labelAccountRegistration"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: loginBtn.bottom
        anchors.topMargin: TovraStyle.zoom(27)
        clip: true
        text: qsTr("Don't have an account? <u>Register</u>")
        textFormat: Text.AutoText
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.NoWrap
        font.pointSize: TovraStyle.fontSize(14)
        font.family: fonts.osReg.name
        color: "#999999"
        visible: true

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: {
                invalidCredentialsRect.shown = false;
                inputEmail.redLine = false;
                inputPassword.redLine = false;
                root.switchToRegisterNative();
            }
        }
    }

    Text {
        id: labelForgotPassword
        objectName: "labelForgotPassword"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: labelResetDevice.top
        anchors.bottomMargin: TovraStyle.zoom(20)
        clip: true
        text: tovraSettings.isMessenger ? qsTr("Can't Log in?") : qsTr("Forgot Password")
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.NoWrap
        textFormat: Text.AutoText
        font.pointSize: TovraStyle.fontSize(14)
        font.family: fonts.osReg.name
        color: "#999999"
        enabled: true
        visible: environmentMgr.canResetPassword || tovraSettings.isMessenger

        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: {
                if (!tovraSettings.isMessenger) {
                    root.switchToForgotPassword();
                    return;
                }
                tovraWindow.showMessageBox(
                    qsTr("Tovra Lumo does not know your username or password. If you forgot your password, choose 'Reset' and create a new account.\n\nIf you recently changed your password on another device, login with your old password on this device."),
                    qsTr("Can't log in?"),
                    [qsTr("Reset your device"), qsTr("No Way")],
                    function (buttonIndex) {
                        if (buttonIndex === 0)
                            tovraWindow.sigResetDevice();
                    });
            }
        }
    }

    Text {
        id: labelResetDevice
        objectName: "labelResetDevice"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: TovraStyle.zoom(30)
        clip: true
        text: qsTr("Reset your device")
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.NoWrap
        textFormat: Text.AutoText
        font.pointSize: TovraStyle.fontSize(14)
        font.family: fonts.osReg.name
        color: "#999999"
        enabled: true
        visible: inputEmail.readOnly && inputEmail.text.length > 0

        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: {
                tovraWindow.showMessageBox(
                    qsTr("Resetting %1 removes all conversations and preferences on your device.")
                        .arg(branding.productName),
                    qsTr("Reset Device"),
                    [qsTr("Reset your device"), qsTr("No way")],
                    function (buttonIndex) {
                        if (buttonIndex === 0)
                            tovraWindow.sigResetDevice();
                    });
            }
        }
    }

    Text {
        id: supportLink
        objectName: "supportLink"
        anchors.right: centerPane.right
        anchors.rightMargin: TovraStyle.zoom(20)
        anchors.bottom: centerPane.bottom
        anchors.bottomMargin: TovraStyle.zoom(15)
        text: qsTr("Support")
        font.pointSize: TovraStyle.fontSize(14)
        font.family: fonts.osSemiBold.name
        color: supportLinkMouseArea.containsMouse ? TovraStyle.tovraOrange : "#999999"
        visible: !environmentMgr.isOnPrem && !tovraSettings.isMessenger && !tovraSettings.isEnterprise

        MouseArea {
            id: supportLinkMouseArea
            objectName: "supportLinkMouseArea"
            anchors.fill: parent
            hoverEnabled: true
            onClicked: tovraWindow.hyperlinkClicked(branding.supportURL)
        }
    }

    // Covers the whole screen (not a fixed 1024 x 768 corner) so no field stays reachable.
    LegacyUpgradeNotice {
        id: legacyWarning
        objectName: "legacyWarning"
        text: root.legacyText
    }

    LoginDashboardLink {
        enabled: !tovraSettings.nextGenUI
        screen: root
        email: inputEmail
        password: inputPassword
        legacyNotice: legacyWarning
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
        keptColor: TovraStyle.lighterGray
        newColor: TovraStyle.pureWhite
        checkMark: "qrc:///images/icon_check_green_checked.png"
    }

    function enableLoginButton() {
        loginBtn.btnTextColorActive = TovraStyle.pureWhite;
        loginBtn.btnLabelText = qsTr("Sign in");
    }

    function disableLoginButton() {
        loginBtn.btnTextColorActive = TovraStyle.darkerGray;
        loginBtn.btnLabelText = qsTr("Signing in...");
    }

    function reset() {
        credentialFields.reset();
        labelAccountRegistration.visible = tovraSettings.getLastLoggedInUser() === ""
                                           && !environmentMgr.isOnPrem;
        enableLoginButton();
    }

    // The window calls these on whichever sign-in screen shows.
    function showCredentialError() { credentialFields.showCredentialError(); }
    function clearCredentialError() { credentialFields.clearCredentialError(); }
    function isCredentialError() { return invalidCredentialsRect.shown; }
    function activateOTPInput(flag) { credentialFields.activateOTPInput(flag); }

    function calcLegacyWidth() {
        return legacyWarning.boxWidth;
    }
}
