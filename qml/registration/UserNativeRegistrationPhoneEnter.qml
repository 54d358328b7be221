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
            Rectangle {
                id: submitButton
                objectName: "submitButton"
                anchors.top: phoneEnterPanel.inner.bottom
                anchors.topMargin: TovraStyle.zoom(21)
                anchors.horizontalCenter: parent.horizontalCenter
                width: 335
                height: 44
                radius: 6
                opacity: 1
                border.width: 1
                border.color: "#6C6C6C"
                color: enabled ? branding.primaryColor : "#CDCDCD"
                enabled: countryCodeSelector.phoneNumberValid
                visible: tovraSettings.isProfessional

                Text {
                    id: submitLbl
                    objectName: "submitLbl"
                    anchors.centerIn: parent
                    text: qsTr("SUBMIT")
                    color: "#6C6C6C"
                    font.family: fonts.osReg.name
                    font.pointSize: TovraStyle.fontSize(14)
                    font.weight: Font.DemiBold
                    font.letterSpacing: 1
                    lineHeightMode: Text.ProportionalHeight
                    lineHeight: 1.36
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }

                MouseArea {
                    objectName: "submitArea"
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onPressed: sender.send()
                }
            }
        ]

        Text {
            id: popupPrimarySubject
            objectName: "popupPrimarySubject"
            anchors.top: phoneEnterPanel.headerImageItem.bottom
            anchors.topMargin: TovraStyle.zoom(45)
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("We sent a 7 digit code to:")
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.NoWrap
            textFormat: Text.AutoText
            font.family: fonts.osReg.name
            font.weight: Font.Normal
            font.pointSize: TovraStyle.fontSize(20)
            lineHeightMode: Text.ProportionalHeight
            lineHeight: 1.05
            color: "#3B3B3B"
            opacity: 1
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

        Text {
            id: popupSecondarySubject
            objectName: "popupSecondarySubject"
            anchors.top: countryCodeSelector.bottom
            anchors.topMargin: TovraStyle.zoom(53)
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Enter your Confirmation code:")
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.NoWrap
            textFormat: Text.AutoText
            font.family: fonts.osReg.name
            font.weight: Font.Normal
            font.pointSize: TovraStyle.fontSize(20)
            lineHeightMode: Text.ProportionalHeight
            lineHeight: 1.05
            color: "#3B3B3B"
            opacity: 1
            visible: true
        }

        Text {
            id: popupSecondaryBody
            objectName: "popupSecondaryBody"
            anchors.top: popupSecondarySubject.bottom
            anchors.topMargin: TovraStyle.zoom(23)
            anchors.horizontalCenter: parent.horizontalCenter
            width: 300
            height: 48
            text: "Click the link in the email from @tovra<br>to verify and continue."
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            textFormat: Text.AutoText
            font.family: fonts.osReg.name
            font.weight: Font.Normal
            font.pointSize: TovraStyle.fontSize(16)
            color: "#6C6C6C"
            opacity: 1
            visible: true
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
            visible: true
        }

        Rectangle {
            id: resendButton
            objectName: "resendButton"
            anchors.top: parent.bottom
            anchors.topMargin: TovraStyle.zoom(21)
            anchors.horizontalCenter: parent.horizontalCenter
            width: 140
            height: 22
            radius: 6
            opacity: 1
            color: "transparent"
            border.width: 1
            border.color: "#6C6C6C"
            visible: tovraSettings.isProfessional

            Text {
                id: resendLbl
                objectName: "resendLbl"
                anchors.centerIn: parent
                text: qsTr("RESEND")
                color: "#6C6C6C"
                font.family: fonts.osReg.name
                font.pointSize: TovraStyle.fontSize(11)
                font.weight: Font.DemiBold
                font.letterSpacing: 0.8
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }

            MouseArea {
                objectName: "resendArea"
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onPressed: {
                    userSelfProvisioningHelper.cloudBegin(userSelfProvisioningHelper.email,
                                                          userSelfProvisioningHelper.invitecode);
                    resendLbl.text = qsTr("VERIFICATION EMAIL SENT...");
                    // A press while it runs does not restart it.
                    if (!resendLblTimer.running)
                        resendLblTimer.start();
                }
            }

            Timer {
                id: resendLblTimer
                objectName: "resendLblTimer"
                interval: 5000
                repeat: false
                running: false
                onTriggered: resendLbl.text = qsTr("RESEND VERIFICATION EMAIL")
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
