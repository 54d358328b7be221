import QtQuick 2.9
import "qrc:/filemessages"
import "qrc:/widgets"

// Sending files: the drop decoration while files are dragged over a conversation, the upload
// dialog with a picture's preview, and transfer rows in four states.
Column {
    id: section
    spacing: 12
    width: 780

    property bool statesSet: false

    function find(item, name) {
        if (item.objectName === name)
            return item;
        for (var i = 0; i < item.children.length; ++i) {
            var found = find(item.children[i], name);
            if (found)
                return found;
        }
        return null;
    }

    Text { text: "Sending files"; font.bold: true }

    Text { text: "Files dragged over the window"; font.family: fonts.osSemiBold.name; font.pointSize: 10; color: "#333" }
    Rectangle {
        width: 780
        height: 420
        color: branding.chatMsgAreaBgColor
        clip: true

        Column {
            x: 30; y: 30; spacing: 14
            Repeater {
                model: ["Can you send the photos from Saturday?", "Sure, dropping them in now."]
                Rectangle {
                    width: 360; height: 40; radius: 6
                    color: index === 0 ? branding.chatMsgBubbleBgColor : branding.chatMsgBubbleSelfBgColor
                    border.color: index === 0 ? branding.chatMsgBubbleBorderColor : branding.chatMsgBubbleSelfBorderColor
                    Text { anchors.centerIn: parent; text: modelData; font.family: fonts.osReg.name; font.pointSize: 10 }
                }
            }
        }

        FileDragDropArea { id: dropArea }
    }

    Text { text: "Upload dialog with a picture"; font.family: fonts.osSemiBold.name; font.pointSize: 10; color: "#333" }
    Item {
        width: 780
        height: 520
        clip: true

        Rectangle { anchors.fill: parent; color: branding.chatMsgAreaBgColor }
        FileUploadShareDialog { id: dialog; visible: false }
    }

    Text { text: "Transfers: uploading, encrypting, interrupted, complete"; font.family: fonts.osSemiBold.name; font.pointSize: 10; color: "#333" }
    Rectangle {
        width: 780
        height: transfers.height + 40
        color: branding.chatMsgAreaBgColor
        StandardFileProgressBar { id: transfers; width: 780 }
    }

    Component.onCompleted: {
        // The drop area shows its decoration on a drag's entry; set that state directly.
        dropArea.opacity = 1;
        find(dropArea, "shade").opacity = 0.5;
        find(dropArea, "dropDecoration").visible = true;

        secureRoomModel.addConvo("gallery-room", "Weekend hiking club");
        oneToOneModel.addConvo("gallery-convo", "Alice Moreau");
        convoActivator.openConvo("gallery-room", "synced");
        convoActivator.currentConvoName = "Weekend hiking club";
        filePrepareModel.reset();
        filePrepareModel.addFiles([filePrepareModel.makePicture("Saturday summit.jpg", 640, 360, "#5B8FD6"),
                                   filePrepareModel.makeFile("route.gpx")]);
        dialog.show();

        transfers.updateFile("g-1", "uploading", 0.62, "Quarterly report (final).pdf");
        transfers.updateFile("g-2", "encrypting", 0, "Saturday summit.jpg");
        transfers.updateFile("g-3", "uploadinterrupted", 0.35, "design-spec-v3.docx");
        transfers.updateFile("g-4", "complete", 1, "notes.txt");
        statesSet = true;
    }
}
