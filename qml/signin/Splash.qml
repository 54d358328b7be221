import QtQuick 2.15
import QtQuick.Dialogs 1.3
import "../style.js" as TovraStyle
import "../widgets"

// Start screen of the newer interface: the choices of the product edition (create or activate an
// account, sign in, set up from a configuration file). Every choice leaves as one signal.
Rectangle {
    id: root

    signal switchToSignOn()
    signal switchToRegisterSSO()
    signal switchToRegisterNative()
    signal switchToLoadConfig(string configFile)

    clip: true
    color: "transparent"
    radius: 0
    border.width: 0
    border.color: TovraStyle.pureBlack

    onSwitchToSignOn: reset()
    onSwitchToRegisterSSO: reset()
    onSwitchToRegisterNative: reset()
    onSwitchToLoadConfig: reset()
    Component.onCompleted: reset()

    BrandedBackdrop {}

    TovraInputPanel {
        id: navPanel
        objectName: "navPanel"
        anchors.top: parent.top
        anchors.topMargin: TovraStyle.zoom(130)
        anchors.horizontalCenter: parent.horizontalCenter
        color: TovraStyle.pureBlack
        opacity: 0.6
        border.color: TovraStyle.pureWhite
        headerText: qsTr("WELCOME")
        headerTextColor: TovraStyle.pureWhite

        Rectangle {
            id: nativeRegisterButton
            objectName: "nativeRegisterButton"
            width: 335
            height: 44
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: signInButton.visible ? signInButton.top : existingAccount.top
            anchors.bottomMargin: signInButton.visible ? TovraStyle.zoom(31) : TovraStyle.zoom(49)
            color: TovraStyle.pureBlack
            radius: 6
            opacity: 1
            border.width: 1
            border.color: TovraStyle.pureWhite

            Text {
                objectName: "nativeRegisterLabel"
                anchors.centerIn: parent
                color: TovraStyle.pureWhite
                font.family: fonts.osSemiBold.name
                font.weight: Font.DemiBold
                font.pointSize: TovraStyle.fontSize(14)
                text: tovraSettings.isProfessional ? qsTr("ACTIVATE A NEW ACCOUNT")
                    : tovraSettings.isMessenger ? qsTr("CREATE ACCOUNT")
                    : qsTr("CONFIGURE YOUR ACCOUNT")
            }

            MouseArea {
                objectName: "nativeRegisterArea"
                anchors.fill: parent
                onClicked: {
                    if (tovraSettings.isEnterprise)
                        fileDialog.open();
                    else
                        root.switchToRegisterNative();
                }
            }
        }

        Rectangle {
            id: signInButton
            objectName: "signInButton"
            width: 335
            height: 44
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: existingAccount.visible ? existingAccount.top : linksRow.top
            anchors.bottomMargin: TovraStyle.zoom(49)
            color: TovraStyle.pureBlack
            radius: 6
            opacity: 1
            border.width: 1
            border.color: TovraStyle.pureWhite
            visible: tovraSettings.isProfessional || tovraSettings.isMessenger

            Text {
                objectName: "signInLabel"
                anchors.centerIn: parent
                color: TovraStyle.pureWhite
                font.family: fonts.osSemiBold.name
                font.weight: Font.DemiBold
                font.pointSize: TovraStyle.fontSize(14)
                text: tovraSettings.isProfessional ? qsTr("SIGN IN WITH SSO") : qsTr("SIGN IN")
            }

            MouseArea {
                objectName: "signInArea"
                anchors.fill: parent
                onClicked: {
                    if (tovraSettings.isProfessional)
                        root.switchToRegisterSSO();
                    else
                        root.switchToSignOn();
                }
            }
        }

        SignInLineText {
            id: existingAccount
            objectName: "existingAccount"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: linksRow.top
            anchors.bottomMargin: TovraStyle.zoom(49)
            clip: true
            text: qsTr("I ALREADY HAVE AN ACCOUNT")
            font.weight: Font.DemiBold
            color: TovraStyle.pureWhite
            visible: tovraSettings.isProfessional

            MouseArea {
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: root.switchToSignOn()
            }
        }

        Row {
            id: linksRow
            objectName: "linksRow"
            spacing: 5
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: TovraStyle.zoom(29)

            SplashFooterText {
                id: supportLink
                objectName: "supportLink"
                text: qsTr("Support")
                visible: tovraSettings.isProfessional || tovraSettings.isMessenger

                MouseArea {
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: tovraWindow.hyperlinkClicked(branding.supportURL)
                }
            }

            SplashFooterText {
                id: linkSeparator
                objectName: "linkSeparator"
                text: qsTr("|")
                visible: tovraSettings.isProfessional
            }

            SplashFooterText {
                id: questionsLink
                objectName: "questionsLink"
                text: qsTr("Questions?")
                visible: tovraSettings.isProfessional || tovraSettings.isEnterprise

                MouseArea {
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        if (tovraSettings.isProfessional) {
                            tovraWindow.hyperlinkClicked(branding.questionsURL);
                        } else if (tovraSettings.isEnterprise) {
                            navPanel.visible = false;
                            configHelp.visible = true;
                        }
                    }
                }
            }
        }
    }

    FileDialog {
        id: fileDialog
        objectName: "fileDialog"

        property string fileName: ""

        title: "Choose a configuration file"
        modality: Qt.WindowModal
        selectExisting: true
        selectMultiple: false
        selectFolder: false
        nameFilters: ["Tovra files (*.tovra)"]
        selectedNameFilter: "All files (*)"
        sidebarVisible: true

        onAccepted: {
            fileName = fileUrl.toString();
            root.switchToLoadConfig(fileName);
        }
    }

    TovraPopupPanel {
        id: configHelp
        objectName: "configHelp"
        anchors.centerIn: parent
        opacity: 0.9
        visible: false
        headerText: qsTr("Questions?")
        headerTextColor: "#3B3B3B"
        headerImageResource: "qrc:///images/ic-help.png"
        popupSubjectText: qsTr("Welcome to the customer self-hosted,\ncompliance-ready, secure collaboration\nsolution powered by Tovra.")
        popupSubjectFontSize: 16
        popupBodyMainText: qsTr("To learn more, <a href=\"%1\">tovra.invalid/compliance</a>").arg(branding.questionsURL)
        popupBodyMainHeight: 42
        popupBodyMainIsLink: true
        popupBodySecondaryText: qsTr("For custom deployments, please contact <a href=\"%1\">%2</a>")
            .arg(branding.salesEmail).arg(branding.salesEmail)
        popupBodySecondaryHeight: 42
        popupBodySecondaryIsLink: true

        onMainLinkClicked: tovraWindow.hyperlinkClicked(branding.questionsURL)
        onSecondaryLinkClicked: Qt.openUrlExternally("mailto:" + branding.salesEmail)
        onClosed: navPanel.visible = true
    }

    function reset() {
        fileDialog.fileName = "";
    }
}
