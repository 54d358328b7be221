import QtQuick 2.15
import QtQuick.Dialogs 1.3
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
    property string configFileName: ""

    signal switchToSplash()

    clip: true
    color: "transparent"

    onSwitchToSplash: reset()
    Component.onCompleted: reset()

    BrandedBackdrop {}

    TovraInputPanel {
        id: configPanel
        objectName: "configPanel"
        anchors.top: parent.top
        anchors.topMargin: TovraStyle.zoom(130)
        anchors.horizontalCenter: parent.horizontalCenter
        color: TovraStyle.pureWhite
        opacity: 0.9
        border.color: "#CDCDCD"
        backBtnEnable: true
        backBtnTextColor: "#9A9A9A"
        headerText: qsTr("CONFIGURE YOUR ACCOUNT")
        headerTextColor: "#3B3B3B"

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

        StandardLineEdit {
            id: fileField
            objectName: "fileField"
            anchors.top: explanation.bottom
            anchors.topMargin: TovraStyle.zoom(25)
            anchors.horizontalCenter: parent.horizontalCenter
            width: TovraStyle.zoom(335)
            placeHolderText: qsTr("Configuration file")
            placeHolderTextColor: "#6C6C6C"
            textColor: "#3B3B3B"
            color: "transparent"
            fontSize: TovraStyle.zoom(15)
            readOnly: true
            text: root.__displayName(root.configFileName)
            iconImgFileName: root.configFileName !== "" ? branding.stdCheckMark : ""

            // The field shows a name only: a click anywhere on it opens the dialog.
            MouseArea {
                objectName: "fileFieldArea"
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: fileDialog.open()
            }
        }

        Text {
            id: chooseFile
            objectName: "chooseFile"
            anchors.left: fileField.right
            anchors.top: fileField.top
            anchors.topMargin: 20
            text: qsTr("CHOOSE")
            font.family: fonts.osReg.name
            font.pointSize: TovraStyle.fontSize(11)
            color: chooseFileArea.containsMouse ? branding.primaryColor : TovraStyle.darkerGray

            MouseArea {
                id: chooseFileArea
                objectName: "chooseFileArea"
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: fileDialog.open()
            }
        }

        StandardLineEdit {
            id: inputPassPhrase
            objectName: "inputPassPhrase"
            anchors.top: fileField.bottom
            anchors.topMargin: TovraStyle.zoom(20)
            anchors.horizontalCenter: parent.horizontalCenter
            width: TovraStyle.zoom(335)
            placeHolderText: qsTr("Passphrase (if the file has one)")
            placeHolderTextColor: "#6C6C6C"
            textColor: "#3B3B3B"
            color: "transparent"
            fontSize: TovraStyle.zoom(15)
            editEchoMode: TextInput.Password

            onTextFieldChanged: invalidCredentialsLabel.shown = false
            onReturnKeyPressed: {
                if (continueButton.enabled)
                    root.submit();
            }
        }

        Text {
            id: invalidCredentialsLabel
            objectName: "invalidCredentialsLabel"

            // Kept apart from `visible`, which also reads false while the whole screen is hidden.
            property bool shown: false

            anchors.top: inputPassPhrase.bottom
            anchors.topMargin: TovraStyle.zoom(5)
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Incorrect credentials - please try again.")
            font.family: fonts.osReg.name
            font.pointSize: TovraStyle.fontSize(12)
            color: "red"
            visible: shown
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

    FileDialog {
        id: fileDialog
        objectName: "fileDialog"
        title: qsTr("Choose a configuration file")
        modality: Qt.WindowModal
        selectExisting: true
        selectMultiple: false
        selectFolder: false
        nameFilters: [qsTr("Configuration files (*.tovra *.json)"), qsTr("All files (*)")]

        onAccepted: root.__choose(fileUrl.toString())
    }

    function reset() {
        configFileName = "";
        inputPassPhrase.text = "";
        invalidCredentialsLabel.shown = false;
        fileField.redLine = false;
        inputPassPhrase.redLine = false;
        inputPassPhrase.setFocus();
    }

    function showCredentialError() {
        invalidCredentialsLabel.shown = true;
        fileField.redLine = true;
        inputPassPhrase.redLine = true;
    }

    function submit() {
        if (configFileName === "")
            return;
        tovraWindow.loadBootStrap(configFileName, inputPassPhrase.text);
    }

    function __choose(url) {
        configFileName = url;
        invalidCredentialsLabel.shown = false;
        fileField.redLine = false;
        inputPassPhrase.redLine = false;
        inputPassPhrase.setFocus();
    }

    function __displayName(url) {
        if (url === "")
            return "";
        var path = decodeURIComponent(url.replace(/^file:\/\//, ""));
        return path.substring(path.lastIndexOf("/") + 1);
    }
}
