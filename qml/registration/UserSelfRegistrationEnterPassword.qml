import QtQuick 2.15
import "../style.js" as TovraStyle
import "../widgets"

// Password page of the classic self-registration pager: the new password twice, handed to the
// helper, which completes the registration (or, in the forgotten-password flow, sets it anew).
SelfRegistrationPage {
    id: root

    SelfRegistrationLogo {
        id: tovraVantaLogo3
        objectName: "tovraVantaLogo3"
    }

    Text {
        id: passwordEntryLbl
        objectName: "passwordEntryLbl"
        anchors.top: tovraVantaLogo3.bottom
        anchors.topMargin: 20
        anchors.horizontalCenter: parent.horizontalCenter
        text: "Create a password"
        color: "white"
        font.family: fonts.osReg.name
        font.pointSize: TovraStyle.fontSize(22)
    }

    PasswordPairFields {
        id: pair
        objectName: "passwordPair"
        anchors.top: passwordEntryLbl.bottom
        anchors.topMargin: 50
        anchors.horizontalCenter: parent.horizontalCenter
        firstPlaceholder: qsTr("Password")
        secondPlaceholder: qsTr("Confirm password")
        textColor: TovraStyle.headerBgColor
        checkMarkSource: "qrc:///images/icon_check_green_checked.png"
        fieldGap: 25

        onReturnPressed: {
            if (createAccountBtn.enabled)
                root.submit();
        }
    }

    BoldOutlineButton {
        id: createAccountBtn
        objectName: "createAccountBtn"

        property bool createAccountBtnEnabled: true

        anchors.top: pair.bottom
        anchors.topMargin: TovraStyle.zoom(35)
        anchors.horizontalCenter: parent.horizontalCenter
        btnLabelText: "Submit"
        enabled: pair.matches && createAccountBtnEnabled

        onClicked: root.submit()
    }

    RegistrationSpinner {
        id: accountSpinner
        objectName: "accountSpinner"
        target: createAccountBtn
    }

    Connections {
        target: userSelfProvisioningHelper
        enabled: !tovraSettings.nextGenUI

        function onRegStatusChanged() {
            if (userSelfProvisioningHelper.regStatus !== 2)
                return;
            createAccountBtn.btnLabelText = "Create account";
            accountSpinner.stop();
        }
    }

    function submit() {
        userSelfProvisioningHelper.registerWithPassword(pair.confirmation);
        createAccountBtn.btnLabelText = "Creating account...";
        accountSpinner.start();
        createAccountBtn.createAccountBtnEnabled = false;
    }

    function setFocus() {
        pair.setFocus();
    }

    function reset() {
        pair.clear();
        createAccountBtn.createAccountBtnEnabled = true;
    }
}
