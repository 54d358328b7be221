import QtQuick 2.15

// The field handling both password sign-in screens share, on the fields the screen gives it. The
// screen keeps its own showOTPInput, alwaysReauthenticate, validEmail and enableLoginButton().
QtObject {
    id: root

    required property Item screen
    required property Item email
    required property Item password
    required property Item code
    required property Item remember
    required property Item errorBox
    required property Item errorLabel
    // The last user's address comes back read-only in keptColor, with the check mark; a first
    // sign-in starts at an empty address in newColor.
    property string keptColor: ""
    property string newColor: ""
    property string checkMark: ""
    // The newer screen also empties the refused password.
    property bool refusalClearsPassword: false

    function reset() {
        email.text = tovraSettings.getLastLoggedInUser();
        password.text = tovraSettings.getPassword();
        password.enabled = true;
        if (email.text.length > 0) {
            email.focus = false;
            email.enabled = true;
            email.readOnly = true;
            email.textColor = keptColor;
            email.iconImgFileName = checkMark;
            code.text = "";
            screen.showOTPInput = false;
            screen.alwaysReauthenticate = tovraSettings.isAlwaysReauthDisplayEnabled;
            password.setFocus();
            screen.validEmail = true;
        } else {
            password.focus = false;
            email.setFocus();
            email.enabled = true;
            email.readOnly = false;
            email.textColor = newColor;
            email.iconImgFileName = "";
            code.text = "";
            screen.showOTPInput = false;
            screen.alwaysReauthenticate = false;
            screen.validEmail = false;
        }
        remember.checked = tovraSettings.isAutoLoginEnabled;
    }

    function showCredentialError() {
        errorBox.shown = true;
        errorLabel.visible = true;
        email.redLine = true;
        password.redLine = true;
        if (refusalClearsPassword)
            password.text = "";
        screen.enableLoginButton();
    }

    function clearCredentialError() {
        errorBox.shown = false;
        email.redLine = false;
        password.redLine = false;
        screen.enableLoginButton();
    }

    function activateOTPInput(flag) {
        screen.showOTPInput = flag;
        code.setFocus();
    }
}
