import QtQuick 2.15
import QtQuick.Dialogs 1.2
import com.tovra.widgets 1.0
import "../signin"
import "../style.js" as TovraStyle
import "../widgets"

// Shows the account's master recovery key as QR code and text while single sign-on registers or
// migrates the account, saves a picture of both, and lets the flow go on once the user saved it or
// confirmed that he has.
Rectangle {
    id: root

    property string codestring: ""
    property string textstring: ""
    property bool isMigration: false

    signal continueRegistration()
    signal continueMigration()

    color: "transparent"

    onContinueRegistration: close()
    onContinueMigration: close()

    BrandedBackdrop {}

    PageCard {
        id: recoveryKeySavePanel
        objectName: "recoveryKeySavePanel"
        anchors.centerIn: parent

        PageCardTitledFrame {
            id: innerRectangle
            white: true
            title: qsTr("Master Recovery Key")

            PageCardCaption {
                id: recoveryKeyInstruction
                objectName: "recoveryKeyInstruction"
                anchors.topMargin: TovraStyle.zoom(99)
                text: qsTr("KEEP IT SAFE, KEEP IT SECRET!")
            }

            QrCodeBox {
                id: recoveryKeyContainer
                objectName: "recoveryKeyContainer"
                height: 310
                value: root.codestring

                Text {
                    id: textDisplayArea
                    objectName: "textDisplayArea"
                    width: TovraStyle.zoom(248)
                    height: TovraStyle.zoom(102)
                    anchors.top: recoveryKeyContainer.code.bottom
                    anchors.topMargin: TovraStyle.zoom(36)
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: root.textstring
                    textFormat: Text.PlainText
                    color: "#6C6C6C"
                    horizontalAlignment: Text.AlignLeft
                    wrapMode: Text.WordWrap
                    font.family: fonts.brownReg.name
                    font.pointSize: TovraStyle.fontSize(14)
                    font.letterSpacing: 1.3
                    lineHeightMode: Text.ProportionalHeight
                    lineHeight: 1.5
                }
            }

            PageCardLink {
                id: popupPrimarySubject
                objectName: "popupPrimarySubject"
                anchors.top: recoveryKeyContainer.bottom
                anchors.topMargin: TovraStyle.zoom(5)
                text: qsTr("WHY DO I NEED A RECOVERY KEY")
                onClicked: {
                    recoveryKeySavePanel.visible = false;
                    recoveryKeyHelp.visible = true;
                }
            }

            PageCardOutlineButton {
                id: nextButton
                objectName: "nextButton"
                width: 175
                label.text: qsTr("NEXT")

                PressArea {
                    id: nextMA
                    objectName: "nextMA"
                    onPressed: root.__confirmNext()
                }
            }
        }

        PageCardButton {
            id: saveButton
            objectName: "saveButton"
            anchors.top: innerRectangle.bottom
            anchors.topMargin: TovraStyle.zoom(21)
            color: enabled ? branding.primaryColor : "#CDCDCD"
            // Top-aligned, as this label always was: it sits a pixel higher than the other pages'.
            label.verticalAlignment: Text.AlignTop
            label.text: saveButton.enabled ? qsTr("SAVE")
                                           : (root.isMigration ? qsTr("COMPLETING MIGRATION...")
                                                               : qsTr("COMPLETING REGISTRATION..."))

            MouseArea {
                objectName: "saveMA"
                anchors.fill: parent
                enabled: saveButton.enabled
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onPressed: root.__save()
            }
        }
    }

    FileDialog {
        id: saveDialog
        objectName: "saveDialog"
        title: "Please choose image filename to save master recovery key information."
        modality: Qt.WindowModal
        selectExisting: false
        folder: shortcuts.documents
        nameFilters: ["Image files (*.png)"]
        visible: false

        onAccepted: root.__writePicture(RecoveryKeyImageWriter.fileNameFor(fileUrl))
        // The user may try again: nothing was written.
        onRejected: saveButton.enabled = true
    }

    // The help panels are one TovraPopupPanel; the lines below are this one's texts.
    TovraPopupPanel {
        id: recoveryKeyHelp
        objectName: "recoveryKeyHelp"
        anchors.centerIn: parent
        opacity: 0.9
        visible: false
        headerHeight: 94
        headerText: qsTr("Why do I need a\nMaster Recovery Key?")
        headerTextColor: "#3B3B3B"
        headerImageResource: ""
        popupSubjectText: qsTr("Save this now - it's your\nonly back up")
        popupBodyMainText: qsTr("Your Recovery Key will allow you to\nrecover your account if for any reason\nyou cannot access your devices.")
        popupBodyMainHeight: 72
        popupBodySecondaryText: ""
        popupBodySecondaryHeight: 0

        onClosed: recoveryKeySavePanel.visible = true
    }

    function show(qrCode, textCode, migrationFlag) {
        codestring = qrCode;
        textstring = textCode;
        isMigration = migrationFlag;
        saveButton.enabled = true;
        visible = true;
    }

    function close() {
        codestring = "";
        textstring = "";
        visible = false;
    }

    function __continue() {
        if (isMigration)
            continueMigration();
        else
            continueRegistration();
    }

    function __save() {
        saveButton.enabled = false;
        saveDialog.open();
    }

    // The picture is of the inner panel only, at its own size; the file name goes with a failure.
    function __writePicture(fileName) {
        saveDialog.close();
        var started = innerRectangle.grabToImage(function (result) {
            if (RecoveryKeyImageWriter.writePng(result.image, fileName))
                root.__continue();
            else
                root.__saveFailed(fileName);
        });
        if (!started)
            __saveFailed(fileName);
    }

    function __saveFailed(fileName) {
        tovraWindow.showMessageBox(qsTr("Could not save recovery key to file " + fileName + ", please try again."),
                                   qsTr("Failure to save recovery key"));
        saveButton.enabled = true;
    }

    function __confirmNext() {
        var buttons = [qsTr("Cancel"), isMigration ? qsTr("Yes, Finish Migration") : qsTr("Yes, Finish Registration")];
        tovraWindow.showMessageBox(qsTr("Did you save your master recovery key in a secure place?"), qsTr("Last Chance!"),
                                   buttons, function (index) {
                                       if (index !== 1)
                                           return;
                                       saveButton.enabled = false;
                                       root.__continue();
                                   });
    }
}
