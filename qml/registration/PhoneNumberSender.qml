import QtQuick 2.15

// What the two phone pages share: the chosen country's flag goes to the helper on every change (not
// the selector's first one), and a send stores the full number and asks the helper to text the code.
Item {
    id: root

    property Item selector: null

    Connections {
        target: root.selector
        function onFlagImgChanged() {
            userSelfProvisioningHelper.flagImg = String(root.selector.flagImg);
        }
    }

    // The line names no number.
    function send() {
        userSelfProvisioningHelper.cellphone = selector.phoneNumber;
        console.debug("Registration: phone verification requested");
        userSelfProvisioningHelper.sendPhoneVerification();
    }
}
