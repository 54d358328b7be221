import QtQuick 2.15
import QZXing 2.3
import "../style.js" as TovraStyle
import "../widgets"

// Takes the account's master recovery key back on a new device: from a QR code held up to the
// camera, from a picture of it dropped on the viewfinder, or typed by hand.
Rectangle {
    id: root

    property bool backBtnEnable: false
    property string backBtnTextColor: "#9A9A9A"
    property string devAuthKey: ""

    // A code was handed on in this visit: one code seen on many frames is one registration.
    property bool __codeTaken: false
    // Started by show(), stopped by close(); the camera is held only while the screen shows, so
    // a hidden screen (also on the lost-key road) leaves it to other programs.
    property bool __scanning: false

    signal continueRegistration(string key)
    signal goBack(string key)

    color: "transparent"

    onContinueRegistration: close()
    onGoBack: close()

    BrandedBackdrop {}

    PageCard {
        id: recoveryKeyScanPanel
        objectName: "recoveryKeyScanPanel"
        anchors.centerIn: parent

        CardBackLink {
            visible: root.backBtnEnable
            textColor: root.backBtnTextColor
            onClicked: root.goBack(root.devAuthKey)
        }

        PageCardTitledFrame {
            id: innerRectangle
            white: true
            title: qsTr("Master Recovery Key")

            PageCardCaption {
                id: recoveryKeyInstruction
                objectName: "recoveryKeyInstruction"
                width: 325
                height: 85
                anchors.topMargin: TovraStyle.zoom(85)
                clip: true
                text: qsTr("SCAN RECOVERY KEY IMAGE OR\nDRAG AND DROP RECOVERY KEY IMAGE\nINTO VIEWFINDER")
                wrapMode: Text.WordWrap
            }

            PageCardOutlineButton {
                id: manualKeyEntryBtn
                objectName: "manualKeyEntryBtn"
                width: 175
                // Under the caption, not at the frame's foot.
                anchors.top: recoveryKeyInstruction.bottom
                anchors.bottom: undefined
                label.text: qsTr("ENTER KEY MANUALLY")

                MouseArea {
                    objectName: "manualKeyEntryArea"
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onPressed: {
                        manualKeyEntry.visible = true;
                        entryInput.forceActiveFocus();
                    }
                }
            }

            // The viewfinder's box is each scanning page's own; this one also takes a dropped picture.
            Rectangle {
                id: scanArea
                objectName: "scanArea"
                width: 300
                height: 300
                anchors.top: manualKeyEntryBtn.bottom
                anchors.topMargin: 15
                anchors.horizontalCenter: parent.horizontalCenter
                color: "transparent"
                radius: 4
                clip: true

                ViewfinderLoader {
                    id: viewfinder
                    guideSize: 200
                    shown: root.visible
                    scanning: root.__scanning
                    onTagFound: root.__codeRead(tag)
                }

                DropArea {
                    id: fileDragArea
                    objectName: "fileDragArea"
                    anchors.fill: parent
                    onEntered: {
                        if (drag.keys.indexOf("text/uri-list") >= 0)
                            drag.accepted = true;
                    }
                    onDropped: {
                        if (!drop.hasUrls || drop.urls.length === 0)
                            return;
                        var path = root.__localPath(drop.urls[0]);
                        if (path === "")
                            return;
                        drop.accepted = true;
                        decoder.decodeImageFromFile(path);
                    }
                }

                QZXing {
                    id: decoder
                    objectName: "decoder"
                    enabledDecoders: QZXing.DecoderFormat_QR_CODE
                    onTagFound: root.__codeRead(tag)
                }
            }

            PageCardLink {
                id: lostKeyLink
                objectName: "lostKeyLink"
                anchors.top: scanArea.bottom
                anchors.topMargin: TovraStyle.zoom(20)
                text: qsTr("I LOST MY RECOVERY KEY.")
                // Centred within its own width, as it always was: it sits a sub-pixel off.
                horizontalAlignment: Text.AlignHCenter
                onClicked: tovraWindow.showResetAccountScreen(root.devAuthKey)
            }
        }
    }

    Rectangle {
        id: manualKeyEntry
        objectName: "manualKeyEntry"
        width: TovraStyle.zoom(550)
        height: TovraStyle.zoom(150)
        anchors.centerIn: parent
        color: TovraStyle.pureWhite
        border.width: 1
        border.color: TovraStyle.pureBlack
        radius: 4
        visible: false

        CardBackLink {
            onClicked: root.__leaveManualEntry()
        }

        Text {
            id: inputHeader
            objectName: "inputHeader"
            height: TovraStyle.zoom(25)
            anchors.top: parent.top
            anchors.topMargin: TovraStyle.zoom(5)
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("PLEASE INPUT YOUR MASTER RECOVERY KEY")
            color: "#6C6C6C"
            horizontalAlignment: Text.AlignLeft
            wrapMode: Text.WordWrap
            font.family: fonts.osReg.name
            font.pointSize: TovraStyle.fontSize(14)
            font.letterSpacing: 1.3
            lineHeightMode: Text.ProportionalHeight
            lineHeight: 1.5
        }

        Rectangle {
            id: inputControl
            objectName: "inputControl"
            width: parent.width - 10
            height: 30
            anchors.top: inputHeader.bottom
            anchors.topMargin: 15
            anchors.horizontalCenter: parent.horizontalCenter
            color: "#6C6C6C"
            radius: 4

            TextInput {
                id: entryInput
                objectName: "entryInput"
                anchors.fill: parent
                verticalAlignment: TextInput.AlignVCenter
                horizontalAlignment: TextInput.AlignHCenter
                color: TovraStyle.pureWhite
                font.family: fonts.osReg.name
                font.weight: Font.Bold
                font.pointSize: TovraStyle.fontSize(14)
                inputMask: ">NNNN-NNNN-NNNN-NNNN-NNNN-NNNN-NNNN-NNNN-NNNN-NNNN-NNNN-NNNN-NNNN-N;_"
                clip: true
                // Only a full key is acceptable input, so Return reports only then.
                onAccepted: root.__submitTyped()
            }
        }

        // Sized by their labels: at this size SUBMIT's is wider than 200.
        PageCardOutlineButton {
            id: inputBtn
            objectName: "inputBtn"
            width: Math.max(200, label.implicitWidth + 16)
            anchors.top: inputControl.bottom
            anchors.topMargin: 5
            anchors.bottom: undefined
            label.text: qsTr("SUBMIT MASTER RECOVERY KEY")

            MouseArea {
                objectName: "inputBtnArea"
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onPressed: root.__submitTyped()
            }
        }

        PageCardOutlineButton {
            id: inputClearBtn
            objectName: "inputClearBtn"
            width: Math.max(65, label.implicitWidth + 12)
            height: 18
            anchors.top: inputBtn.bottom
            anchors.topMargin: 10
            anchors.bottom: undefined
            label.text: qsTr("CLEAR KEY")

            MouseArea {
                objectName: "inputClearBtnArea"
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onPressed: entryInput.text = ""
            }
        }
    }

    function show() {
        __codeTaken = false;
        visible = true;
        __scanning = true;
    }

    function close() {
        visible = false;
        __scanning = false;
    }

    function __codeRead(tag) {
        if (__codeTaken)
            return;
        __codeTaken = true;
        continueRegistration(tag);
    }

    // A dropped local file as a path ("%20" a blank again); anything else is no file to read.
    function __localPath(url) {
        var text = String(url);
        if (text.indexOf("file://") !== 0)
            return "";
        try {
            return decodeURIComponent(text.substring("file://".length));
        } catch (e) {
            return "";
        }
    }

    function __submitTyped() {
        var key = entryInput.text.replace(/-/g, "");
        if (key.length > 0)
            continueRegistration(key);
    }

    function __leaveManualEntry() {
        manualKeyEntry.visible = false;
        entryInput.text = "";
    }
}
