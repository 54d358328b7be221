import QtQuick 2.15
import "../signin"
import "../style.js" as TovraStyle

// Native company-registration pager: follows the provisioning helper while the newer screens are
// in use. Its pages reach `view` and `itemModel` by name.
RegistrationPager {
    id: root

    nextGeneration: true
    backgroundImage.source: branding.background
    backgroundImage.fillMode: Image.Stretch

    enterEmailPage: UserNativeRegistrationEmailEnter {}
    verifyEmailPage: UserNativeRegistrationEmailVerify {}
    enterPhonePage: UserNativeRegistrationPhoneEnter {}
    verifyPhonePage: UserNativeRegistrationPhoneVerify {}
    askVideoPermissionPage: UserSelfRegistrationAskVideoPermission {}
    passwordEntryPage: UserNativeRegistrationPasswordEnter {}
    askContactsPermissionPage: UserNativeRegistrationContactsPermissions {}
    networkSelectPage: UserNativeRegistrationNetworkSelect {}
    forgotPasswordPage: ForgotPasswordNG {}

    // Beneath the strip (which the base raises), so the pages are drawn over it.
    NativeRegistrationLogo {
        id: tovraLogo
        objectName: "tovraLogo"
    }

    Connections {
        target: userSelfProvisioningHelper
        enabled: tovraSettings.nextGenUI

        function onInvalidInviteCode() { root.enterEmailPage.clearInviteCode(); }
        function onUsernameExists() { root.enterEmailPage.reset(); }
    }
}
