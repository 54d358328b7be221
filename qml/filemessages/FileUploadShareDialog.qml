import QtQuick 2.9
import QtQuick.Controls 2.2
import "../widgets"
import "../style.js" as TovraStyle

// Walks through the files just prepared for upload, one at a time: preview, name, target
// conversation. Upload hands the current file over (its upload starts at once) and moves on;
// Cancel sends nothing more.
Rectangle {
    id: root

    property int currentIndex: 0
    // What the target picker's field holds now; Upload goes only where the picker shows.
    property string __pickerText: ""

    anchors.fill: parent
    color: "transparent"

    function generateTitle() {
        if (filePrepareModel.count === 1)
            uploadDialogTitle.text = "Upload a File";
        else
            uploadDialogTitle.text = "Upload a File: " + (currentIndex + 1) + " of " + filePrepareModel.count;
    }

    function loadCurrentFile() {
        var name = filePrepareModel.get(currentIndex, "fileName");
        fileName.text = name;
        fileName.placeholderText = name;
        previewImg.source = "image://filePrepareImgServer/" + filePrepareModel.get(currentIndex, "image");
    }

    function focusName() {
        fileName.forceActiveFocus();
        fileName.selectAll();
    }

    function show() {
        if (!(filePrepareModel.count > 0) || convoActivator.convoState !== "synced")
            return;
        tovraWindow.dragDropArea.setBlocker("uploaddialog");
        console.debug("Preparing to upload " + filePrepareModel.count + " files");

        var items = [];
        currentIndex = 0;
        var i;
        if (secureRoomModel.count > 0) {
            items.push(["Rooms", ""]);
            for (i = 0; i < secureRoomModel.count; ++i) {
                var room = secureRoomModel.get(i);
                items.push([room[0], room[1]]);
            }
        }
        if (oneToOneModel.count > 0) {
            items.push(["Messages", ""]);
            for (i = 0; i < oneToOneModel.count; ++i) {
                var convo = oneToOneModel.get(i);
                items.push([convo[0], convo[1]]);
            }
        }
        roomSelector.menuItems = items;

        var currentName = convoActivator.getCurrentConvoName();
        console.debug("current convo is " + currentName + "  " + convoActivator.vgroupID);
        roomSelector.selectedLabel = currentName;
        roomSelector.selectedAction = convoActivator.vgroupID;

        loadCurrentFile();
        generateTitle();
        visible = true;
        roomSelector.updateMenuItems();
        __pickerText = roomSelector.selectedLabel;
        focusName();
    }

    function next() {
        currentIndex += 1;
        loadCurrentFile();
        generateTitle();
        focusName();
    }

    function hideDialog() {
        tovraWindow.dragDropArea.clearBlocker("uploaddialog");
        visible = false;
    }

    function upload() {
        if (!uploadBtn.enabled)
            return;
        // An emptied field sends the file under its own name rather than a nameless one.
        var name = fileName.text.trim() === "" ? filePrepareModel.get(currentIndex, "fileName") : fileName.text;
        filePrepareModel.updateData(currentIndex, "newFileNameFile", name);
        filePrepareModel.updateData(currentIndex, "convo", roomSelector.selectedAction);
        filePrepareModel.updateData(currentIndex, "accepted", true);
        if (currentIndex === filePrepareModel.count - 1)
            hideDialog();
        else
            next();
    }

    // Nothing below the dialog takes a press, hover or wheel turn while it is up.
    MouseArea {
        id: mouseEventCatcher
        objectName: "mouseEventCatcher"
        anchors.fill: parent
        enabled: root.visible
        hoverEnabled: true
        onWheel: wheel.accepted = true
        onPressed: root.forceActiveFocus()
    }

    Rectangle {
        id: shade
        objectName: "shade"
        anchors.fill: parent
        color: "#333"
        opacity: 0.5
    }

    Rectangle {
        id: fileUploadDialog
        objectName: "fileUploadDialog"
        width: 564
        height: 433
        anchors.centerIn: parent
        radius: 4
        color: "#ccc"

        Rectangle {
            width: 560
            height: fileUploadDialog.height
            anchors.centerIn: parent
            anchors.verticalCenterOffset: -2
            radius: 4
            color: "white"

            Column {
                width: 500
                spacing: 20
                anchors.top: parent.top
                anchors.topMargin: 20
                anchors.left: parent.left
                anchors.leftMargin: 30

                Text {
                    id: uploadDialogTitle
                    objectName: "uploadDialogTitle"
                    width: parent.width
                    color: TovraStyle.darkText
                    font.family: fonts.osSemiBold.name
                    font.bold: true
                    font.pointSize: TovraStyle.fontSize(24)
                    textFormat: Text.PlainText
                }

                Rectangle {
                    id: imgPreview
                    objectName: "imgPreview"
                    width: 500
                    height: 102
                    radius: 4
                    color: TovraStyle.pureWhite
                    border.width: 1
                    border.color: "#eee"
                    clip: true

                    Image {
                        id: previewImg
                        objectName: "previewImg"
                        anchors.centerIn: parent
                        asynchronous: false
                        cache: false
                    }
                }

                Rectangle {
                    id: row1Rect
                    objectName: "row1Rect"
                    width: 500
                    height: fileName.height + fileName2Lbl.height + fileName2Lbl.anchors.topMargin

                    Text {
                        id: fileNameLbl
                        objectName: "fileNameLbl"
                        // The room left of the field; a longer label wraps rather than leave the panel.
                        width: parent.width - fileName.width - 10
                        anchors.right: fileName.left
                        anchors.rightMargin: 10
                        anchors.verticalCenter: fileName.verticalCenter
                        color: TovraStyle.darkText
                        font.family: fonts.osSemiBold.name
                        font.bold: true
                        font.pointSize: TovraStyle.fontSize(15)
                        text: qsTr("File Name")
                        horizontalAlignment: Text.AlignRight
                        wrapMode: Text.WordWrap
                    }

                    TextField {
                        id: fileName
                        objectName: "fileName"

                        property string borderColor: "#999"

                        width: 395
                        height: 40
                        anchors.right: parent.right
                        leftPadding: 10
                        rightPadding: 10
                        topPadding: 0
                        bottomPadding: 0
                        color: text !== "" ? TovraStyle.darkText : TovraStyle.lighterGray
                        font.family: fonts.osReg.name
                        font.pointSize: TovraStyle.fontSize(15)
                        selectionColor: "#FDE9CC"
                        selectByMouse: true
                        text: ""
                        placeholderText: ""
                        background: Rectangle {
                            id: tfRect
                            objectName: "tfRect"
                            width: 395
                            height: 40
                            radius: 4
                            border.width: 1
                            border.color: fileName.borderColor
                        }

                        onActiveFocusChanged: borderColor = activeFocus ? TovraStyle.tovraOrange : "#999"
                    }

                    Text {
                        id: fileName2Lbl
                        objectName: "fileName2Lbl"
                        anchors.top: fileName.bottom
                        anchors.topMargin: 5
                        anchors.left: fileName.left
                        color: TovraStyle.lighterGray
                        font.family: fonts.osReg.name
                        font.pointSize: TovraStyle.fontSize(12)
                        text: qsTr("Using a descriptive filename makes finding files easier.")
                    }
                }

                Rectangle {
                    id: row2Rect
                    objectName: "row2Rect"
                    width: 500
                    height: roomSelector.height + 10
                    // Its open list lies over the buttons below.
                    z: 100

                    Text {
                        id: shareInLbl
                        objectName: "shareInLbl"
                        // The room left of the field; a longer label wraps rather than leave the panel.
                        width: parent.width - roomSelector.width - 10
                        anchors.right: roomSelector.left
                        anchors.rightMargin: 10
                        anchors.verticalCenter: roomSelector.verticalCenter
                        color: TovraStyle.darkText
                        font.family: fonts.osSemiBold.name
                        font.bold: true
                        font.pointSize: TovraStyle.fontSize(15)
                        text: qsTr("Share location")
                        horizontalAlignment: Text.AlignRight
                        wrapMode: Text.WordWrap
                    }

                    StandardDropDownFilterSelect {
                        id: roomSelector
                        objectName: "roomSelector"
                        width: 395
                        height: 40
                        anchors.right: parent.right
                        z: 100

                        onTextFieldChanged: root.__pickerText = text
                        onClicked: console.debug(arg)
                    }

                    StandardButton {
                        id: uploadBtn
                        objectName: "uploadBtn"
                        anchors.left: roomSelector.left
                        anchors.top: roomSelector.bottom
                        anchors.topMargin: 35
                        btnColor: "transparent"
                        btnTextColorActive: TovraStyle.darkText
                        btnTextColorInactive: TovraStyle.darkerGray
                        primary: true
                        style: "large"
                        borderStyle: "thin"
                        borderColor: TovraStyle.lighterGray
                        btnLabelText: "Upload"
                        enabled: roomSelector.selectedAction !== ""
                                 && root.__pickerText === roomSelector.selectedLabel
                                 && !roomSelector.noResults

                        onClicked: root.upload()
                    }

                    StandardButton {
                        id: cancelBtn
                        objectName: "cancelBtn"
                        anchors.left: uploadBtn.right
                        anchors.leftMargin: 10
                        anchors.top: uploadBtn.top
                        btnColor: "transparent"
                        btnTextColorActive: TovraStyle.darkText
                        btnTextColorInactive: TovraStyle.middleGray
                        primary: false
                        style: "large"
                        borderStyle: "thin"
                        borderColor: TovraStyle.middleGray
                        btnLabelText: "Cancel"

                        onClicked: root.hideDialog()
                    }
                }
            }
        }
    }
}
