import QtQuick 2.15
import "../signin"
import "../style.js" as TovraStyle
import "../widgets"

// Points the program at a deployment, newer interface: the configuration file (preset when the
// splash screen's dialog chose it, or picked here through the platform file dialog) and its
// passphrase (none for a plain file); Continue hands both to the window's loadBootStrap, Back
// leads to the splash screen. A refused file comes back as showCredentialError().
Rectangle {
    id: root

    // The chosen file as a URL text; empty until one is picked.
    property alias configFileName: form.fileUrl

    signal switchToSplash()

    clip: true
    color: "transparent"

    onSwitchToSplash: reset()
    Component.onCompleted: reset()

    BrandedBackdrop {}

    LightInputPanel {
        id: configPanel
        objectName: "configPanel"
        headerText: qsTr("CONFIGURE YOUR ACCOUNT")

        onGoBack: root.switchToSplash()

        Text {
            id: explanation
            objectName: "explanation"
            anchors.top: parent.top
            anchors.topMargin: TovraStyle.zoom(103)
            anchors.horizontalCenter: parent.horizontalCenter
            width: TovraStyle.zoom(335)
            text: qsTr("Choose the configuration file your organization gave you and enter its passphrase.")
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            font.family: fonts.osReg.name
            font.pointSize: TovraStyle.fontSize(12)
            lineHeightMode: Text.ProportionalHeight
            lineHeight: 1.3
            color: "#6C6C6C"
        }

        ConfigFileForm {
            id: form
            anchors.top: explanation.bottom
            anchors.topMargin: TovraStyle.zoom(25)
            fieldWidth: TovraStyle.zoom(335)
            passPhraseGap: TovraStyle.zoom(20)
            errorGap: TovraStyle.zoom(5)
            placeHolderTextColor: "#6C6C6C"
            textColor: "#3B3B3B"
            checkMark: branding.stdCheckMark

            onReturnPressed: {
                if (continueButton.enabled)
                    root.submit();
            }
        }

        Rectangle {
            id: continueButton
            objectName: "continueButton"
            anchors.bottom: parent.bottom
            anchors.bottomMargin: TovraStyle.zoom(53)
            anchors.horizontalCenter: parent.horizontalCenter
            width: 335
            height: 44
            radius: 6
            color: enabled ? branding.primaryColor : "#CDCDCD"
            enabled: root.configFileName !== ""

            Text {
                objectName: "continueLabel"
                anchors.centerIn: parent
                text: qsTr("CONTINUE")
                color: TovraStyle.pureWhite
                font.family: fonts.osSemiBold.name
                font.pointSize: TovraStyle.fontSize(14)
                font.weight: Font.DemiBold
                font.letterSpacing: 1
            }

            MouseArea {
                objectName: "continueArea"
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.submit()
            }
        }
    }

    function reset() {
        form.reset();
    }

    function showCredentialError() {
        form.showCredentialError();
    }

    function submit() {
        form.submit();
    }
}
