// The field handling both password sign-in screens share. Not a library: it runs in the importing
// screen's context and works on that screen's root and fields (inputEmail, inputPassword,
// inputOTPCode, rememberPassword, invalidCredentialsRect, invalidCredentialsLabel).

// The last user's address comes back read-only in keptColor, with the check mark; a first sign-in
// starts at an empty address in newColor.
function reset(keptColor, newColor, checkMark) {
    inputEmail.text = tovraSettings.getLastLoggedInUser();
    inputPassword.text = tovraSettings.getPassword();
    inputPassword.enabled = true;
    if (inputEmail.text.length > 0) {
        inputEmail.focus = false;
        inputEmail.enabled = true;
        inputEmail.readOnly = true;
        inputEmail.textColor = keptColor;
        inputEmail.iconImgFileName = checkMark;
        inputOTPCode.text = "";
        root.showOTPInput = false;
        root.alwaysReauthenticate = tovraSettings.isAlwaysReauthDisplayEnabled;
        inputPassword.setFocus();
        root.validEmail = true;
    } else {
        inputPassword.focus = false;
        inputEmail.setFocus();
        inputEmail.enabled = true;
        inputEmail.readOnly = false;
        inputEmail.textColor = newColor;
        inputEmail.iconImgFileName = "";
        inputOTPCode.text = "";
        root.showOTPInput = false;
        root.alwaysReauthenticate = false;
        root.validEmail = false;
    }
    rememberPassword.checked = tovraSettings.isAutoLoginEnabled;
}

// The newer screen also empties the refused password.
function showCredentialError(clearPassword) {
    invalidCredentialsRect.shown = true;
    invalidCredentialsLabel.visible = true;
    inputEmail.redLine = true;
    inputPassword.redLine = true;
    if (clearPassword)
        inputPassword.text = "";
    root.enableLoginButton();
}

function clearCredentialError() {
    invalidCredentialsRect.shown = false;
    inputEmail.redLine = false;
    inputPassword.redLine = false;
    root.enableLoginButton();
}

function isCredentialError() {
    return invalidCredentialsRect.shown;
}

function activateOTPInput(flag) {
    root.showOTPInput = flag;
    inputOTPCode.setFocus();
}
