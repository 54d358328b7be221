import QtQuick 2.15
import "../style.js" as TovraStyle

// Phone verification page of the native registration pager: the texted six-digit code, typed digit
// by digit and submitted, then emptied for the next try; the helper's verdict shows as two red
// lines. RESEND is locked for five seconds after each text.
Rectangle {
    id: root

    color: "transparent"
    width: view.width
    height: view.height

    NativeRegistrationCard {
        id: phoneVerifyPanel
        objectName: "phoneVerifyPanel"
        headerText: qsTr("Mobile Confirmation")
        headerImageSource: "qrc:///images/ic-mobile.png"

        Text {
            id: popupPrimarySubject
            objectName: "popupPrimarySubject"
            anchors.top: phoneVerifyPanel.headerImageItem.bottom
            anchors.topMargin: TovraStyle.zoom(30)
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("We sent a 6 digit code to:")
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.NoWrap
            font.family: fonts.osReg.name
            font.weight: Font.Normal
            font.pointSize: TovraStyle.fontSize(20)
            lineHeightMode: Text.ProportionalHeight
            lineHeight: 1.05
            color: "#3B3B3B"
            opacity: 1
        }

        Text {
            id: popupPrimaryBody
            objectName: "popupPrimaryBody"
            anchors.top: popupPrimarySubject.bottom
            anchors.topMargin: TovraStyle.zoom(17)
            anchors.horizontalCenter: parent.horizontalCenter
            width: 300
            height: 24
            // The number is the user's input: shown as typed, never as markup.
            text: userSelfProvisioningHelper.cellphone
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            font.family: fonts.osReg.name
            font.weight: Font.Normal
            font.pointSize: TovraStyle.fontSize(16)
            color: "#6C6C6C"
            opacity: 1
        }

        Text {
            id: popupSecondarySubject
            objectName: "popupSecondarySubject"
            anchors.top: popupPrimaryBody.bottom
            anchors.topMargin: TovraStyle.zoom(15)
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Enter your confirmation code:")
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.NoWrap
            font.family: fonts.osReg.name
            font.weight: Font.Normal
            font.pointSize: TovraStyle.fontSize(20)
            lineHeightMode: Text.ProportionalHeight
            lineHeight: 1.05
            color: "#3B3B3B"
            opacity: 1
        }

        ConfirmationCodeBox {
            id: codeContainer
            anchors.top: popupSecondarySubject.bottom
            anchors.topMargin: 10
            anchors.horizontalCenter: parent.horizontalCenter

            onSubmitRequested: root.submitCode()
        }

        Rectangle {
            id: underline
            objectName: "underline"
            anchors.top: codeContainer.bottom
            anchors.topMargin: TovraStyle.zoom(5)
            anchors.horizontalCenter: parent.horizontalCenter
            width: 250
            height: 1
            color: "#CDCDCD"
        }

        Text {
            id: badSmsCodeLbl
            objectName: "badSmsCodeLbl"
            anchors.top: underline.bottom
            anchors.topMargin: TovraStyle.zoom(5)
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Couldn't verify"
            color: "red"
            font.family: fonts.osBold.name
            font.bold: true
            font.pointSize: TovraStyle.fontSize(12)
            visible: userSelfProvisioningHelper.invalidSmsCode
        }

        Text {
            id: badSmsCodeLbl2
            objectName: "badSmsCodeLbl2"
            anchors.top: badSmsCodeLbl.bottom
            anchors.topMargin: TovraStyle.zoom(2)
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Please try the code again"
            color: "red"
            font.family: fonts.osReg.name
            font.pointSize: TovraStyle.fontSize(12)
            visible: userSelfProvisioningHelper.invalidSmsCode
        }

        Rectangle {
            id: resendButton
            objectName: "resendButton"
            anchors.bottom: parent.bottom
            anchors.bottomMargin: TovraStyle.zoom(21)
            anchors.horizontalCenter: parent.horizontalCenter
            width: 175
            height: 22
            color: "transparent"
            radius: 6
            border.width: 1
            border.color: "#6C6C6C"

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
            }

            MouseArea {
                id: resendMA
                objectName: "resendMA"
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                hoverEnabled: true
                onPressed: {
                    userSelfProvisioningHelper.sendPhoneVerification();
                    resendLbl.text = qsTr("VERIFICATION CODE SENT");
                    resendLblTimer.start();
                    resendMA.enabled = false;
                }
            }

            Timer {
                id: resendLblTimer
                objectName: "resendLblTimer"
                interval: 5000
                repeat: false
                onTriggered: {
                    resendLbl.text = qsTr("RESEND");
                    resendMA.enabled = true;
                }
            }
        }

        panelContent: [
            Rectangle {
                id: submitButton
                objectName: "submitButton"
                anchors.top: phoneVerifyPanel.inner.bottom
                anchors.topMargin: TovraStyle.zoom(21)
                anchors.horizontalCenter: parent.horizontalCenter
                width: 335
                height: 44
                radius: 6
                enabled: codeContainer.confCode.length === 6
                color: enabled ? branding.primaryColor : "#CDCDCD"

                Text {
                    id: submitLbl
                    objectName: "submitLbl"
                    anchors.centerIn: parent
                    text: qsTr("SUBMIT")
                    color: TovraStyle.pureWhite
                    font.family: fonts.osReg.name
                    font.pointSize: TovraStyle.fontSize(14)
                    font.weight: Font.DemiBold
                    font.letterSpacing: 1
                    lineHeightMode: Text.ProportionalHeight
                    lineHeight: 1.36
                }

                MouseArea {
                    objectName: "submitArea"
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    hoverEnabled: true
                    onPressed: root.submitCode()
                }
            }
        ]
    }

    function submitCode() {
        userSelfProvisioningHelper.verificationCodeCell = codeContainer.confCode;
        userSelfProvisioningHelper.testEnteredSMSCode();
        reset();
    }

    function reset() {
        codeContainer.clear();
    }

    function setFocus() {
        codeContainer.forceActiveFocus();
    }
}
