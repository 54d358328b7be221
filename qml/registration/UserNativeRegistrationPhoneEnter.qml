import QtQuick 2.15
import "../style.js" as TovraStyle
import "../widgets"

// Phone page of the native registration pager. SUBMIT and RESEND show only in the professional
// edition; elsewhere Return in the number field is the way to send.
Rectangle {
    color: "transparent"
    width: view.width
    height: view.height

    PhoneNumberSender {
        id: sender
        selector: countryCodeSelector
    }

    NativeRegistrationCard {
        id: phoneEnterPanel
        objectName: "phoneEnterPanel"
        headerText: qsTr("Mobile Confirmation")
        headerImageSource: "qrc:///images/ic-mobile.png"

        panelContent: [
            // Framed, with a grey label, on the primary colour: unlike the other pages' SUBMIT.
            NativeCardButton {
                id: submitButton
                objectName: "submitButton"
                anchors.top: phoneEnterPanel.inner.bottom
                anchors.topMargin: TovraStyle.zoom(21)
                anchors.horizontalCenter: parent.horizontalCenter
                border.width: 1
                labelColor: "#6C6C6C"
                enabled: countryCodeSelector.phoneNumberValid
                visible: tovraSettings.isProfessional
                text: qsTr("SUBMIT")

                onPressed: sender.send()
            }
        ]

        NativeCardText {
            id: popupPrimarySubject
            objectName: "popupPrimarySubject"
            anchors.top: phoneEnterPanel.headerImageItem.bottom
            anchors.topMargin: TovraStyle.zoom(45)
            text: qsTr("We sent a 7 digit code to:")
        }

        // Dark foreground: the default light one would vanish on this white card.
        StandardPhoneCountryCodeSelect {
            id: countryCodeSelector
            objectName: "countryCodeSelector"
            anchors.top: popupPrimarySubject.bottom
            anchors.topMargin: 75
            anchors.horizontalCenter: parent.horizontalCenter
            lightTheme: true

            onReturnPressed: {
                if (submitButton.enabled)
                    sender.send();
            }
        }

        NativeCardText {
            id: popupSecondarySubject
            objectName: "popupSecondarySubject"
            anchors.top: countryCodeSelector.bottom
            anchors.topMargin: TovraStyle.zoom(53)
            text: qsTr("Enter your Confirmation code:")
        }

        NativeCardText {
            id: popupSecondaryBody
            objectName: "popupSecondaryBody"
            anchors.top: popupSecondarySubject.bottom
            anchors.topMargin: TovraStyle.zoom(23)
            body: true
            height: 48
            text: "Click the link in the email from @tovra<br>to verify and continue."
        }

        Rectangle {
            id: underline
            objectName: "underline"
            anchors.top: popupSecondaryBody.bottom
            anchors.topMargin: TovraStyle.zoom(5)
            anchors.horizontalCenter: parent.horizontalCenter
            width: 250
            height: 1
            color: "#CDCDCD"
        }

        // Not the verification pages' NativeResendButton: this one resends the e-mail, is never
        // locked, and comes back with another label than it started with.
        NativeCardButton {
            id: resendButton
            objectName: "resendButton"
            anchors.top: parent.bottom
            anchors.topMargin: TovraStyle.zoom(21)
            anchors.horizontalCenter: parent.horizontalCenter
            width: 140
            outline: true
            visible: tovraSettings.isProfessional
            text: qsTr("RESEND")

            onPressed: {
                userSelfProvisioningHelper.cloudBegin(userSelfProvisioningHelper.email,
                                                      userSelfProvisioningHelper.invitecode);
                resendButton.text = qsTr("VERIFICATION EMAIL SENT...");
                // A press while it runs does not restart it.
                if (!resendLblTimer.running)
                    resendLblTimer.start();
            }

            Timer {
                id: resendLblTimer
                objectName: "resendLblTimer"
                interval: 5000
                repeat: false
                running: false
                onTriggered: resendButton.text = qsTr("RESEND VERIFICATION EMAIL")
            }
        }
    }

    function setFocus() {
        countryCodeSelector.setFocus();
    }

    function reset() {
        countryCodeSelector.reset();
    }
}
