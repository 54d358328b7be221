import QtQuick 2.15
import "../style.js" as TovraStyle
import "../widgets"

// Phone page of the classic self-registration pager: the mobile number, with its calling code, to
// which the helper texts the verification code. The chosen country and number live in the selector.
SelfRegistrationPage {
    SelfRegistrationLogo {
        id: tovraVantaLogo2
        objectName: "tovraVantaLogo2"
    }

    Text {
        id: emailConf5Lbl
        objectName: "emailConf5Lbl"
        anchors.top: tovraVantaLogo2.bottom
        anchors.topMargin: 20
        anchors.horizontalCenter: parent.horizontalCenter
        text: "Verify your mobile number."
        font.family: fonts.osReg.name
        font.pointSize: TovraStyle.fontSize(22)
        color: "white"
    }

    PhoneNumberSender {
        id: sender
        selector: countryCodeSelector
    }

    StandardPhoneCountryCodeSelect {
        id: countryCodeSelector
        objectName: "countryCodeSelector"
        anchors.top: emailConf5Lbl.bottom
        anchors.topMargin: 75
        anchors.horizontalCenter: parent.horizontalCenter

        onReturnPressed: {
            if (sendSMSBtn.enabled)
                sender.send();
        }
    }

    BoldOutlineButton {
        id: sendSMSBtn
        objectName: "sendSMSBtn"
        anchors.top: countryCodeSelector.bottom
        anchors.topMargin: TovraStyle.zoom(65)
        anchors.horizontalCenter: parent.horizontalCenter
        btnLabelText: "Verify mobile"
        enabled: countryCodeSelector.phoneNumberValid

        onClicked: sender.send()
    }

    Text {
        id: emailConf7Lbl
        objectName: "emailConf7Lbl"
        anchors.top: sendSMSBtn.bottom
        anchors.topMargin: 20
        anchors.horizontalCenter: parent.horizontalCenter
        width: 500
        horizontalAlignment: Text.AlignHCenter
        text: "Your mobile number will not be visible to\nothers, and we will never use or share it."
        font.family: fonts.osLt.name
        font.weight: Font.Light
        font.pointSize: TovraStyle.fontSize(12)
        color: "#cccccc"
        lineHeightMode: Text.FixedHeight
        lineHeight: TovraStyle.zoom(17)
    }

    function setFocus() {
        countryCodeSelector.setFocus();
    }

    function reset() {
        countryCodeSelector.reset();
    }
}
