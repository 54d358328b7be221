import QtQuick 2.15
import QtQuick.Dialogs 1.2
import com.tovra.widgets 1.0
import "../signin"
import "../style.js" as TovraStyle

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

    Image {
        id: backgroundImg
        objectName: "backgroundImg"
        anchors.fill: parent
        source: branding.background
        fillMode: Image.Stretch
    }

    Image {
        id: tovraLogo
        objectName: "tovraLogo"
        width: 240
        height: 40
        anchors.top: parent.top
        anchors.topMargin: TovraStyle.zoom(50)
        anchors.horizontalCenter: parent.horizontalCenter
        source: branding.logo
        fillMode: Image.PreserveAspectFit
        horizontalAlignment: Image.AlignHCenter
    }

    Rectangle {
        id: recoveryKeySavePanel
        objectName: "recoveryKeySavePanel"
        width: 480
        height: 675
        anchors.centerIn: parent
        clip: true
        color: TovraStyle.pureWhite
        opacity: 0.9
        radius: 4
        border.width: 1
        border.color: TovraStyle.pureWhite

        Rectangle {
            id: innerRectangle
            objectName: "innerRectangle"
            width: 335
            height: 560
            anchors.top: parent.top
            anchors.topMargin: 30
            anchors.horizontalCenter: parent.horizontalCenter
            clip: true
            color: TovraStyle.pureWhite
            border.width: 1
            border.color: "#CDCDCD"

            Text {
                id: header
                objectName: "header"
                anchors.top: parent.top
                anchors.topMargin: TovraStyle.zoom(28)
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Master Recovery Key")
                color: "#3B3B3B"
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.NoWrap
                font.family: fonts.osReg.name
                font.weight: Font.Normal
                font.pointSize: TovraStyle.fontSize(30)
                lineHeightMode: Text.ProportionalHeight
                lineHeight: 1.7
            }

            Text {
                id: recoveryKeyInstruction
                objectName: "recoveryKeyInstruction"
                anchors.top: parent.top
                anchors.topMargin: TovraStyle.zoom(99)
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("KEEP IT SAFE, KEEP IT SECRET!")
                color: "#6C6C6C"
                wrapMode: Text.NoWrap
                font.family: fonts.osReg.name
                font.weight: Font.DemiBold
                font.pointSize: TovraStyle.fontSize(14)
                font.letterSpacing: 0.9
                lineHeightMode: Text.ProportionalHeight
                lineHeight: 1.36
            }

            Rectangle {
                id: recoveryKeyContainer
                objectName: "recoveryKeyContainer"
                width: 330
                height: 310
                anchors.top: parent.top
                anchors.topMargin: TovraStyle.zoom(160)
                anchors.horizontalCenter: parent.horizontalCenter
                clip: true
                color: "transparent"

                QRCode {
                    id: qrDisplayArea
                    objectName: "qrDisplayArea"
                    width: TovraStyle.zoom(145)
                    height: TovraStyle.zoom(145)
                    anchors.top: parent.top
                    anchors.topMargin: 5
                    anchors.horizontalCenter: parent.horizontalCenter
                    value: root.codestring
                    level: "M"
                }

                Text {
                    id: textDisplayArea
                    objectName: "textDisplayArea"
                    width: TovraStyle.zoom(248)
                    height: TovraStyle.zoom(102)
                    anchors.top: qrDisplayArea.bottom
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

            Text {
                id: popupPrimarySubject
                objectName: "popupPrimarySubject"
                anchors.top: recoveryKeyContainer.bottom
                anchors.topMargin: TovraStyle.zoom(5)
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("WHY DO I NEED A RECOVERY KEY")
                color: "#6C6C6C"
                font.family: fonts.osReg.name
                font.weight: Font.Normal
                font.pointSize: TovraStyle.fontSize(12)
                font.underline: true
                lineHeightMode: Text.ProportionalHeight
                lineHeight: 1.05

                MouseArea {
                    objectName: "popupPrimarySubjectArea"
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        recoveryKeySavePanel.visible = false;
                        recoveryKeyHelp.visible = true;
                    }
                }
            }

            Rectangle {
                id: nextButton
                objectName: "nextButton"
                width: 175
                height: 22
                anchors.bottom: parent.bottom
                anchors.bottomMargin: TovraStyle.zoom(21)
                anchors.horizontalCenter: parent.horizontalCenter
                color: "transparent"
                radius: 6
                border.width: 1
                border.color: "#6C6C6C"

                Text {
                    id: nextLbl
                    objectName: "nextLbl"
                    anchors.centerIn: parent
                    text: qsTr("NEXT")
                    color: "#6C6C6C"
                    horizontalAlignment: Text.AlignHCenter
                    font.family: fonts.osReg.name
                    font.weight: Font.DemiBold
                    font.pointSize: TovraStyle.fontSize(11)
                    font.letterSpacing: 0.8
                }

                MouseArea {
                    id: nextMA
                    objectName: "nextMA"
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onPressed: root.__confirmNext()
                }
            }
        }

        Rectangle {
            id: saveButton
            objectName: "saveButton"
            width: 335
            height: 44
            anchors.top: innerRectangle.bottom
            anchors.topMargin: TovraStyle.zoom(21)
            anchors.horizontalCenter: parent.horizontalCenter
            color: enabled ? branding.primaryColor : "#CDCDCD"
            radius: 6

            Text {
                id: saveLbl
                objectName: "saveLbl"
                anchors.centerIn: parent
                text: saveButton.enabled ? qsTr("SAVE")
                                         : (root.isMigration ? qsTr("COMPLETING MIGRATION...")
                                                             : qsTr("COMPLETING REGISTRATION..."))
                color: TovraStyle.pureWhite
                horizontalAlignment: Text.AlignHCenter
                font.family: fonts.osReg.name
                font.weight: Font.DemiBold
                font.pointSize: TovraStyle.fontSize(14)
                font.letterSpacing: 1
                lineHeightMode: Text.ProportionalHeight
                lineHeight: 1.36
            }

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
