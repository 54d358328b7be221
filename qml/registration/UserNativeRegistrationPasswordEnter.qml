import QtQuick 2.15
import "../style.js" as TovraStyle
import "../signin"

// Password page of the native registration pager: the new password twice, handed to the helper,
// which completes the registration (or, in the forgotten-password flow, sets it anew).
Rectangle {
    id: root

    color: "transparent"
    width: view.width
    height: view.height

    LightInputPanel {
        id: createPasswordPanel
        objectName: "createPasswordPanel"
        headerText: tovraSettings.isEnterprise ? qsTr("CREATE NEW PASSWORD") : qsTr("ACTIVATE ACCOUNT")

        onGoBack: {
            console.log("clicked back button");
            tovraWindow.showSplashScreen();
        }

        Text {
            id: passwordInstruction
            objectName: "passwordInstruction"
            anchors.top: parent.top
            anchors.topMargin: TovraStyle.zoom(99)
            anchors.horizontalCenter: parent.horizontalCenter
            width: contentWidth
            clip: true
            text: qsTr("CREATE NEW PASSWORD")
            color: "#6C6C6C"
            font.family: fonts.osReg.name
            font.pointSize: TovraStyle.fontSize(12)
            font.weight: Font.DemiBold
            font.letterSpacing: 0.8
            lineHeightMode: Text.ProportionalHeight
            lineHeight: 1.58
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.NoWrap
            textFormat: Text.AutoText
            visible: tovraSettings.isProfessional
        }

        PasswordPairFields {
            id: pair
            objectName: "passwordPair"
            anchors.top: passwordInstruction.visible ? passwordInstruction.bottom : parent.top
            anchors.topMargin: passwordInstruction.visible ? TovraStyle.zoom(60) : TovraStyle.zoom(159)
            anchors.horizontalCenter: parent.horizontalCenter
            firstPlaceholder: qsTr("Choose Password")
            secondPlaceholder: qsTr("Confirm Password")
            textColor: "#3B3B3B"
            checkMarkSource: branding.stdCheckMark
            fieldGap: 77

            onReturnPressed: {
                if (createAccountBtn.enabled)
                    root.submit();
            }
        }

        NativeCardButton {
            id: createAccountBtn
            objectName: "createAccountBtn"

            property bool createAccountBtnEnabled: true

            anchors.top: pair.bottom
            anchors.topMargin: TovraStyle.zoom(60)
            anchors.horizontalCenter: parent.horizontalCenter
            enabled: isEnabled()
            text: qsTr("SUBMIT")
            labelFont: fonts.osSemiBold.name
            cursorShape: Qt.ArrowCursor

            onClicked: root.submit()

            function isEnabled() {
                return pair.matches && createAccountBtnEnabled;
            }
        }

        RegistrationSpinner {
            id: accountSpinner
            objectName: "accountSpinner"
            target: createAccountBtn
        }
    }

    Connections {
        target: userSelfProvisioningHelper
        enabled: tovraSettings.nextGenUI

        function onRegStatusChanged() {
            if (userSelfProvisioningHelper.regStatus !== 2)
                return;
            createAccountBtn.text = "CREATE ACCOUNT";
            accountSpinner.stop();
        }
    }

    function submit() {
        userSelfProvisioningHelper.registerWithPassword(pair.confirmation);
        createAccountBtn.text = "CREATING ACCOUNT...";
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
