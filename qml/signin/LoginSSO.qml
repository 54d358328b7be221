import QtQuick 2.15
import "../style.js" as TovraStyle
import "../widgets"

// Company sign-on: the user types the company ID and the single-sign-on work flow takes over.
// Also the one place that shows single-sign-on errors of the newer interface, hidden or not.
Rectangle {
    id: root

    signal switchToSplash()

    clip: true
    color: "transparent"
    border.width: 0
    radius: 0

    onSwitchToSplash: reset()
    Component.onCompleted: reset()

    BrandedBackdrop {}

    LightInputPanel {
        id: loginSSOPanel
        objectName: "loginSSOPanel"
        headerText: qsTr("SIGN IN WITH SSO")

        onGoBack: root.switchToSplash()

        SignInLineText {
            id: ssoInstruction
            objectName: "ssoInstruction"
            anchors.top: parent.top
            anchors.topMargin: TovraStyle.zoom(99)
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("USE YOUR COMPANY ID")
            color: "#6C6C6C"
            font.weight: Font.DemiBold
            font.letterSpacing: 0.8
        }

        StandardLineEdit {
            id: ssoCompanyId
            objectName: "ssoCompanyId"
            anchors.bottom: signInBtn.top
            anchors.bottomMargin: 60
            anchors.horizontalCenter: parent.horizontalCenter
            width: TovraStyle.zoom(380)
            maximumLength: 64
            placeHolderText: qsTr("Company ID")
            placeHolderTextColor: "#6C6C6C"
            color: "transparent"
            iconImgFileName: ""
            textColor: "#3B3B3B"
            fontSize: TovraStyle.zoom(15)

            onTextFieldChanged: iconImgFileName = text.length > 1 ? branding.stdCheckMark : ""
            onTextFieldFocusChanged: placeHolderTextColor = lineEditFocus ? TovraStyle.darkerGray
                                                                          : TovraStyle.lighterGray
            onReturnKeyPressed: {
                if (signInBtn.enabled)
                    signInBtn.start();
            }

            function clear() {
                setFocus();
                enabled = true;
                text = "";
                redLine = false;
            }
        }

        Image {
            id: helpIcon
            objectName: "helpIcon"
            width: 20
            height: 20
            anchors.top: ssoCompanyId.top
            anchors.topMargin: 10
            anchors.left: ssoCompanyId.right
            anchors.leftMargin: -30
            source: "qrc:///images/ic-help-off.png"
            fillMode: Image.PreserveAspectFit
            visible: ssoCompanyId.text.length === 0

            MouseArea {
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    loginSSOPanel.visible = false;
                    ssoHelp.visible = true;
                }
            }
        }

        Rectangle {
            id: signInBtn
            objectName: "signInBtn"

            property bool bClickable: true

            width: 335
            height: 44
            anchors.bottom: parent.bottom
            anchors.bottomMargin: TovraStyle.zoom(70)
            anchors.horizontalCenter: parent.horizontalCenter
            radius: 6
            opacity: 1
            enabled: ssoCompanyId.text.length >= 1 && bClickable
            color: enabled ? branding.primaryColor : "#CDCDCD"

            // The ID goes out exactly as typed; the work flow encodes it for the request.
            function start() {
                bClickable = false;
                ssoCompanyId.redLine = false;
                tovraWindow.sigSSOProvision(ssoCompanyId.text);
            }

            Text {
                id: signInBtnText
                objectName: "signInBtnText"
                anchors.centerIn: parent
                text: "SIGN IN"
                color: TovraStyle.pureWhite
                font.family: fonts.osSemiBold.name
                font.weight: Font.DemiBold
                font.pointSize: TovraStyle.fontSize(14)
                font.letterSpacing: 1
                lineHeightMode: Text.ProportionalHeight
                lineHeight: 1.36
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }

            MouseArea {
                objectName: "signInArea"
                anchors.fill: parent
                enabled: true
                onClicked: signInBtn.start()
            }

            LoginSpinner {
                id: accountSpinner
            }
        }
    }

    // The help panels are one TovraPopupPanel; the lines below are this one's texts.
    TovraPopupPanel {
        id: ssoHelp
        objectName: "ssoHelp"
        anchors.centerIn: parent
        visible: false
        opacity: 0.9
        headerText: qsTr("Company ID")
        headerTextColor: "#3B3B3B"
        headerImageResource: "qrc:///images/ic-help.png"
        popupSubjectText: qsTr("SSO sign In requires Company ID ")
        popupBodyMainText: qsTr("This is the ID that your company\nhas provided you to sign in with your\nSSO account.\n\nDon't have a company ID? Contact your\ncompany administrator.")
        popupBodyMainHeight: 144
        popupBodySecondaryText: ""
        popupBodySecondaryHeight: 0

        onClosed: loginSSOPanel.visible = true
    }

    Connections {
        target: tovraDashboardData
        enabled: tovraSettings.nextGenUI

        function onLoginCompletedChanged() {
            root.reset();
        }

        function onLoginAnimationChanged() {
            if (tovraDashboardData.loginAnimation) {
                signInBtnText.text = "SIGNING IN...";
                signInBtn.bClickable = false;
                ssoCompanyId.enabled = false;
            } else {
                signInBtnText.text = "SIGN IN";
                signInBtn.bClickable = true;
                ssoCompanyId.enabled = true;
            }
        }

        // The server's text is shown as plain text by the message box, never read as markup.
        function onSsoErrorChanged() {
            if (tovraDashboardData.ssoError !== "")
                tovraWindow.showMessageBox(tovraDashboardData.ssoError, "SSO Sign In Error");
        }
    }

    Connections {
        target: tovraDashboardData
        enabled: tovraSettings.nextGenUI

        function onSigOnlineChanged() {
            if (!tovraDashboardData.online)
                root.reset();
        }
    }

    function show() {
        reset();
        visible = true;
    }

    function reset() {
        clear();
        visible = false;
    }

    function clear() {
        signInBtn.bClickable = true;
        ssoCompanyId.clear();
    }
}
