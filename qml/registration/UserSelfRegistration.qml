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

    // The recorder brings the multimedia modules in: its page is made when the helper first names
    // the camera step (or the video itself), not with the pager, so sign-in starts without them.
    Connections {
        target: userSelfProvisioningHelper
        enabled: tovraSettings.nextGenUI === root.nextGeneration

        function onPageChanged() {
            var p = userSelfProvisioningHelper.page;
            if (p !== 4 && p !== 5)
                return;
            var page = root.securityVideoPage;
            if (!page) {
                // Hidden until its step: it waits on the pager, outside the strip.
                page = Qt.createComponent("UserSelfRegistrationRecordVideo.qml").createObject(root, { visible: false });
                root.securityVideoPage = page;
                // The pager passed over page 5 while it had no page for it.
                if (p === 5)
                    root.switchToPage(page);
            }
            if (p === 5)
                page.visible = true;
        }
    }
}
