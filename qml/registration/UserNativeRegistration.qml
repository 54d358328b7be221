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
    Image {
        id: tovraLogo
        objectName: "tovraLogo"
        anchors.top: parent.top
        anchors.topMargin: TovraStyle.zoom(50)
        anchors.horizontalCenter: parent.horizontalCenter
        width: 240
        height: 40
        source: branding.logo
        fillMode: Image.PreserveAspectFit
        horizontalAlignment: Image.AlignHCenter
    }

    Connections {
        target: userSelfProvisioningHelper
        enabled: tovraSettings.nextGenUI

        function onInvalidInviteCode() { root.enterEmailPage.clearInviteCode(); }
        function onUsernameExists() { root.enterEmailPage.reset(); }
    }
}
