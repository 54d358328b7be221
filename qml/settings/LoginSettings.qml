import QtQuick 2.9
import "../widgets"
import "../style.js" as TovraStyle

// Auto-login on and off (switching on asks for the account password, which the native side checks
// inside the emit), and, while two-factor authentication is active, the field whose code ends it.
// Answers come as the facade's signals, also while the drawer is closed.
SlideInDrawerPanel {
    id: root

    readonly property string __checkIcon: "qrc:///images/icon_check_green_checked.png"
    title: qsTr("Login Settings")
    focusItem: qrCodeVerify.shown ? qrCodeVerify : optionAutoLogin

    OptionButton {
        id: optionAutoLogin
        objectName: "optionAutoLogin"
        anchors.left: parent.left
        anchors.leftMargin: TovraStyle.zoom(20)
        anchors.top: parent.top
        anchors.topMargin: TovraStyle.zoom(100)
        text: qsTr("Enable Auto-login")
        lightTheme: false
        checked: tovraSettings.isAutoLoginEnabled
        visible: !tovraSettings.ssoEnabled

        // `checked` already holds the new state.
        onClicked: {
            if (checked) {
                if (tovraSettings.alwaysReauthenticate || tovraSettings.is2FAEnabled) {
                    tovraWindow.showMessageBox(qsTr("Reauthentication and/or 2FA enabled."),
                                               qsTr("Changing auto login setting is not allowed."));
                    checked = false;
                    return;
                }
                verifyPassword.visible = true;
                verifyPassword.setFocus();
            } else if (verifyPassword.visible) {
                // A switch-on was waiting for its password: nothing was stored.
                root.__hidePassword();
            } else {
                tovraSettings.setAutoLoginEnabled(false);
            }
        }
    }

    StandardLineEdit {
        id: verifyPassword
        objectName: "verifyPassword"
        anchors.left: parent.left
        anchors.leftMargin: TovraStyle.zoom(20)
        anchors.top: optionAutoLogin.bottom
        anchors.topMargin: TovraStyle.zoom(10)
        placeHolderText: qsTr("Password")
        editEchoMode: TextInput.Password
        color: "transparent"
        textColor: TovraStyle.pureWhite
        fontSize: TovraStyle.zoom(15)
        visible: false

        onTextFieldChanged: iconImgFileName = text.length >= 1 ? root.__checkIcon : ""
        onTextFieldFocusChanged: placeHolderTextColor = lineEditFocus ? TovraStyle.darkerGray
                                                                      : TovraStyle.lighterGray
        // The answer arrives inside the emit, so the field is cleared after it.
        onReturnKeyPressed: {
            optionAutoLogin.enabled = false;
            tovraWindow.turnOnAutoLogin(verifyPassword.text);
            verifyPassword.text = "";
        }
    }

    // Only the professional editions show it; elsewhere it is the drawer's copy of the
    // 2FA-enabled flag, which decides whether the leave field shows.
    OptionButton {
        id: option2FA
        objectName: "option2FA"
        anchors.left: parent.left
        anchors.leftMargin: TovraStyle.zoom(20)
        anchors.top: verifyPassword.visible ? verifyPassword.bottom : optionAutoLogin.bottom
        anchors.topMargin: TovraStyle.zoom(10)
        text: qsTr("Enable Two-factor authentication")
        lightTheme: false
        checked: tovraSettings.is2FAEnabled
        visible: (tovraSettings.isProfessional || tovraSettings.isSCIF) && !tovraSettings.ssoEnabled
    }

    StandardLineEdit {
        id: qrCodeVerify
        objectName: "qrCodeVerify"

        // Its own condition, apart from the drawer being shown.
        readonly property bool shown: !option2FA.checked && tovraSettings.is2FAActive

        anchors.top: option2FA.bottom
        anchors.topMargin: TovraStyle.zoom(15)
        anchors.horizontalCenter: parent.horizontalCenter
        width: TovraStyle.zoom(375)
        placeHolderText: qsTr("Enter Two-factor test code to disable 2FA configuration.")
        placeHolderTextColor: TovraStyle.lighterGray
        maximumLength: 375
        color: "transparent"
        textColor: TovraStyle.headerBgColor
        fontSize: TovraStyle.zoom(12)
        visible: shown

        onVisibleChanged: {
            if (visible)
                setFocus();
        }
        onTextFieldChanged: iconImgFileName = text.length > 1 ? root.__checkIcon : ""
        onTextFieldFocusChanged: placeHolderTextColor = lineEditFocus ? TovraStyle.darkerGray
                                                                      : TovraStyle.lighterGray
        onReturnKeyPressed: {
            if (shown)
                tovraSettings.set2FAActive(false, qrCodeVerify.text);
            qrCodeVerify.text = "";
        }
    }

    Connections {
        target: tovraSettings

        function onIsAutoLoginEnabledChanged(isError, passwordFail, errMsg1, errMsg2) {
            if (isError) {
                if (!tovraSettings.isAutoLoginEnabled)
                    tovraWindow.showMessageBox(errMsg1, errMsg2);
                if (passwordFail) {
                    verifyPassword.setFocus();
                } else {
                    optionAutoLogin.checked = false;
                    root.__hidePassword();
                }
            } else {
                root.__hidePassword();
            }
            optionAutoLogin.enabled = true;
        }

        // "EQUAL" only says the flag already had that value: every right leave code brings it.
        function onIs2FAEnabledChanged(isError, url) {
            if (isError) {
                if (url !== "EQUAL")
                    tovraWindow.showMessageBox(qsTr("Please contact administrator if problem continues."),
                                               qsTr("QR Code retrieval failed for Two-factor authorization\nsetup."));
                option2FA.checked = false;
            } else {
                optionAutoLogin.enabled = true;
            }
        }

        function onIs2FAActiveChanged(isError) {
            if (!isError || !tovraSettings.is2FAActive)
                return;
            tovraWindow.showMessageBox(qsTr("Please contact administrator if problem continues."),
                                       qsTr("2FA Deactivation failed, invalid verification code."));
            // Hides the leave field until the next reset().
            option2FA.checked = true;
        }
    }

    // Re-reads both switches (ending their start-up bindings) and takes away a password field
    // left open, with what was typed in it.
    function reset() {
        option2FA.checked = tovraSettings.is2FAEnabled;
        optionAutoLogin.checked = tovraSettings.isAutoLoginEnabled;
        __hidePassword();
    }

    function __hidePassword() {
        verifyPassword.visible = false;
        verifyPassword.text = "";
    }
}
