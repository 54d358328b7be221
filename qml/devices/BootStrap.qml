import QtQuick 2.15
import "../style.js" as TovraStyle
import "../signin"
import "../widgets"

// Points the program at a deployment: the user picks the deployment's configuration file through
// the platform file dialog and types its passphrase (none for a plain file); Continue hands both
// to the window's loadBootStrap. A refused file comes back as showCredentialError().
Rectangle {
    id: root

    // The chosen file as a URL text; empty until one is picked.
    property alias fileName: form.fileUrl

    signal backButtonClicked()

    clip: true
    color: "transparent"

    Component.onCompleted: reset()

    LegacyBackdrop {
        id: backgroundImg
    }

    Rectangle {
        id: centerPane
        objectName: "centerPane"
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: 520
        color: "black"
        opacity: 0.6
        clip: true
    }

    Image {
        id: tovraLogo
        objectName: "tovraLogo"
        anchors.top: parent.top
        anchors.topMargin: TovraStyle.zoom(60)
        anchors.horizontalCenter: parent.horizontalCenter
        width: TovraStyle.zoom(450)
        height: TovraStyle.zoom(150)
        source: branding.legacyLogo
        fillMode: Image.PreserveAspectFit
    }

    Text {
        id: welcomeLabel
        objectName: "welcomeLabel"
        anchors.top: tovraLogo.bottom
        anchors.topMargin: TovraStyle.zoom(30)
        anchors.horizontalCenter: parent.horizontalCenter
        width: TovraStyle.zoom(380)
        text: qsTr("Load your organization's configuration file")
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        font.family: fonts.osLt.name
        font.weight: Font.Light
        font.pointSize: TovraStyle.fontSize(16)
        color: TovraStyle.middleGray
    }

    ConfigFileForm {
        id: form
        anchors.top: welcomeLabel.bottom
        anchors.topMargin: TovraStyle.zoom(30)
        fieldWidth: TovraStyle.zoom(380)
        placeHolderTextColor: TovraStyle.lighterGray
        checkMark: "qrc:///images/icon_check_green_checked.png"
        chooseHoverColor: TovraStyle.tovraOrange
        darkensPlaceHolder: true

        onReturnPressed: {
            if (continueButton.enabled)
                root.submit();
        }
    }

    BoldOutlineButton {
        id: continueButton
        objectName: "continueButton"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: form.bottom
        anchors.topMargin: TovraStyle.zoom(35)
        btnLabelText: qsTr("Continue")
        btnTextColorActive: TovraStyle.pureWhite
        enabled: root.fileName !== ""

        onClicked: root.submit()
    }

    Text {
        id: backLabel
        objectName: "backLabel"
        anchors.top: continueButton.bottom
        anchors.topMargin: TovraStyle.zoom(27)
        anchors.horizontalCenter: parent.horizontalCenter
        text: qsTr("<u>Back to sign in</u>")
        textFormat: Text.StyledText
        horizontalAlignment: Text.AlignHCenter
        font.family: fonts.osReg.name
        font.pointSize: TovraStyle.fontSize(14)
        color: "#999999"

        MouseArea {
            objectName: "backArea"
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: root.backButtonClicked()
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
