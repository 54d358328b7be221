import QtQuick 2.15
import QtQuick.Dialogs 1.3
import "../style.js" as TovraStyle
import "../widgets"

// Points the program at a deployment: the user picks the deployment's configuration file through
// the platform file dialog and types its passphrase (none for a plain file); Continue hands both
// to the window's loadBootStrap. A refused file comes back as showCredentialError().
Rectangle {
    id: root

    // The chosen file as a URL text; empty until one is picked.
    property string fileName: ""

    signal backButtonClicked()

    clip: true
    color: "transparent"

    Component.onCompleted: reset()

    Image {
        id: backgroundImg
        objectName: "backgroundImg"
        anchors.fill: parent
        source: "qrc:/images/tovra_backrground_dark_matrix.png"
        fillMode: Image.Tile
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

    StandardLineEdit {
        id: fileField
        objectName: "fileField"
        anchors.top: welcomeLabel.bottom
        anchors.topMargin: TovraStyle.zoom(30)
        anchors.horizontalCenter: parent.horizontalCenter
        width: TovraStyle.zoom(380)
        placeHolderText: qsTr("Configuration file")
        placeHolderTextColor: TovraStyle.lighterGray
        color: "transparent"
        fontSize: TovraStyle.zoom(15)
        readOnly: true
        text: root.__displayName(root.fileName)
        iconImgFileName: root.fileName !== "" ? "qrc:///images/icon_check_green_checked.png" : ""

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
        color: chooseFileArea.containsMouse ? TovraStyle.tovraOrange : TovraStyle.darkerGray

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
        anchors.horizontalCenter: parent.horizontalCenter
        width: TovraStyle.zoom(380)
        placeHolderText: qsTr("Passphrase (if the file has one)")
        placeHolderTextColor: TovraStyle.lighterGray
        editEchoMode: TextInput.Password
        color: "transparent"
        fontSize: TovraStyle.zoom(15)

        onTextFieldChanged: invalidCredentialsLabel.shown = false
        onTextFieldFocusChanged: placeHolderTextColor = lineEditFocus ? TovraStyle.darkerGray
                                                                      : TovraStyle.lighterGray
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
        anchors.horizontalCenter: parent.horizontalCenter
        text: qsTr("Incorrect credentials - please try again.")
        font.family: fonts.osReg.name
        font.pointSize: TovraStyle.fontSize(12)
        color: "red"
        visible: shown
    }

    StandardButton {
        id: continueButton
        objectName: "continueButton"
        anchors.top: inputPassPhrase.bottom
        anchors.topMargin: TovraStyle.zoom(35)
        anchors.horizontalCenter: parent.horizontalCenter
        btnLabelText: qsTr("Continue")
        primary: true
        style: "login"
        btnColor: "transparent"
        boldText: true
        fontName: fonts.osSemiBold.name
        btnTextColorActive: TovraStyle.pureWhite
        btnTextColorInactive: TovraStyle.darkerGray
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
        fileName = "";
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
        if (fileName === "")
            return;
        tovraWindow.loadBootStrap(fileName, inputPassPhrase.text);
    }

    function __choose(url) {
        fileName = url;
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
