import QtQuick 2.15
import "../signin"

// Classic company-registration pager: follows the provisioning helper while the classic screens
// are in use. Its pages reach `view`, `itemModel` and `switchToSignIn()` by name.
RegistrationPager {
    id: root

    nextGeneration: false
    backgroundImage.source: "qrc:/images/tovra_backrground_dark_matrix.png"
    backgroundImage.fillMode: Image.Tile

    enterEmailPage: UserSelfRegistrationEnterEmail {}
    verifyEmailPage: UserSelfRegistrationVerifyEmail {}
    enterPhonePage: UserSelfRegistrationEnterPhone {}
    verifyPhonePage: UserSelfRegistrationVerifyPhone {}
    askVideoPermissionPage: UserSelfRegistrationAskVideoPermission {}
    passwordEntryPage: UserSelfRegistrationEnterPassword {}
    askContactsPermissionPage: UserSelfRegistrationAskContactsPermission {}
    networkSelectPage: UserSelfRegistrationSelectNetwork {}
    forgotPasswordPage: ForgotPassword {}
}
