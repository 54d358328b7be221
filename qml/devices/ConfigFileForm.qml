import QtQuick 2.15
import QtQuick.Dialogs 1.3
import "../style.js" as TovraStyle
import "../widgets"

// The configuration file and passphrase fields of both deployment screens: the file picked through
// the platform file dialog (its name shown, a click on the field or CHOOSE opens the dialog), the
// passphrase, and the refused-file line under it. The screen gives the look and the Continue button.
Item {
    id: form

    // The chosen file as a URL text; empty until one is picked.
    property string fileUrl: ""
    property real fieldWidth: 0
    property real passPhraseGap: 0
    property real errorGap: 0
    property string placeHolderTextColor: ""
    property string textColor: TovraStyle.pureWhite
    property string checkMark: ""
    property color chooseHoverColor: branding.primaryColor
    // The older screen darkens the passphrase's placeholder while the field has the focus.
    property bool darkensPlaceHolder: false

    // Return in the passphrase.
    signal returnPressed()

    anchors.left: parent.left
    anchors.right: parent.right
    height: inputPassPhrase.y + inputPassPhrase.height

    StandardLineEdit {
        id: fileField
        objectName: "fileField"
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        width: form.fieldWidth
        placeHolderText: qsTr("Configuration file")
        placeHolderTextColor: form.placeHolderTextColor
        textColor: form.textColor
        color: "transparent"
        fontSize: TovraStyle.zoom(15)
        readOnly: true
        text: form.__displayName(form.fileUrl)
        iconImgFileName: form.fileUrl !== "" ? form.checkMark : ""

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
        color: chooseFileArea.containsMouse ? form.chooseHoverColor : TovraStyle.darkerGray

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
        anchors.topMargin: form.passPhraseGap
        anchors.horizontalCenter: parent.horizontalCenter
        width: form.fieldWidth
        placeHolderText: qsTr("Passphrase (if the file has one)")
        placeHolderTextColor: form.placeHolderTextColor
        textColor: form.textColor
        color: "transparent"
        fontSize: TovraStyle.zoom(15)
        editEchoMode: TextInput.Password

        onTextFieldChanged: invalidCredentialsLabel.shown = false
        onTextFieldFocusChanged: {
            if (form.darkensPlaceHolder)
                placeHolderTextColor = lineEditFocus ? TovraStyle.darkerGray : TovraStyle.lighterGray;
        }
        onReturnKeyPressed: form.returnPressed()
    }

    Text {
        id: invalidCredentialsLabel
        objectName: "invalidCredentialsLabel"

        // Kept apart from `visible`, which also reads false while the whole screen is hidden.
        property bool shown: false

        anchors.top: inputPassPhrase.bottom
        anchors.topMargin: form.errorGap
        anchors.horizontalCenter: parent.horizontalCenter
        text: qsTr("Incorrect credentials - please try again.")
        font.family: fonts.osReg.name
        font.pointSize: TovraStyle.fontSize(12)
        color: "red"
        visible: shown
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

        onAccepted: form.choose(fileUrl.toString())
    }

    function reset() {
        fileUrl = "";
        inputPassPhrase.text = "";
        choose("");
    }

    function showCredentialError() {
        invalidCredentialsLabel.shown = true;
        fileField.redLine = true;
        inputPassPhrase.redLine = true;
    }

    // Hands the file and passphrase to the window; nothing without a file.
    function submit() {
        if (fileUrl === "")
            return;
        tovraWindow.loadBootStrap(fileUrl, inputPassPhrase.text);
    }

    function choose(url) {
        fileUrl = url;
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
