import QtQuick 2.9
import "../style.js" as TovraStyle

// The window-wide target for files dragged in from the desktop, and the drop lock: screens that
// must not be covered by a drop register a key while they are shown; drops are refused while any
// key is set.
Rectangle {
    id: root

    property bool dragDropBlocked: false
    property var blockerLocker: ({ "default": false })

    anchors.fill: parent
    color: "transparent"
    opacity: 0
    visible: tovraSettings.fileTransfer

    // Flags, not counters: one clear withdraws a key however often it was set.
    function setBlocker(source) {
        blockerLocker[source] = true;
        dragDropBlocked = true;
    }

    function clearBlocker(source) {
        blockerLocker[source] = false;
        dragDropBlocked = false;
        for (var key in blockerLocker) {
            if (blockerLocker.hasOwnProperty(key) && blockerLocker[key] === true)
                dragDropBlocked = true;
        }
    }

    function hideDecoration() {
        dropDecoration.visible = false;
        root.opacity = 0;
    }

    Rectangle {
        id: shade
        objectName: "shade"
        anchors.fill: parent
        color: "#333"
        opacity: 1
    }

    Column {
        id: dropDecoration
        objectName: "dropDecoration"
        anchors.centerIn: parent
        anchors.verticalCenterOffset: -40
        spacing: 0

        Image {
            id: topImg
            objectName: "topImg"
            source: "qrc:/images/drag_drop_top_piece.png"

            Text {
                id: uploadLbl
                objectName: "uploadLbl"
                anchors.left: topImg.left
                anchors.leftMargin: 33
                anchors.top: topImg.top
                anchors.topMargin: 70
                color: TovraStyle.lightText
                font.family: fonts.osBold.name
                font.bold: true
                font.pointSize: TovraStyle.fontSize(43)
                horizontalAlignment: Text.AlignHCenter
                text: qsTr("Upload")
            }

            Text {
                id: imgsLbl
                objectName: "imgsLbl"
                anchors.right: topImg.right
                anchors.rightMargin: 30
                anchors.verticalCenter: uploadLbl.verticalCenter
                anchors.verticalCenterOffset: -6
                lineHeight: 0.9
                color: TovraStyle.lightText
                font.family: fonts.osBold.name
                font.bold: true
                font.pointSize: TovraStyle.fontSize(24)
                textFormat: Text.RichText
                verticalAlignment: Text.AlignTop
                horizontalAlignment: Text.AlignHCenter
                text: "Images,<br/>Files & Docs"
            }
        }

        Rectangle {
            width: topImg.width
            height: dropLbl.contentHeight + 5
            color: TovraStyle.pureWhite
            border.width: 0

            Text {
                id: dropLbl
                objectName: "dropLbl"
                anchors.centerIn: parent
                color: TovraStyle.darkText
                font.family: fonts.osReg.name
                font.pointSize: TovraStyle.fontSize(19)
                horizontalAlignment: Text.AlignHCenter
                text: "Drop a file here to upload it."
            }
        }

        Image {
            id: bottomImg
            objectName: "bottomImg"
            source: "qrc:/images/drag_drop_bottom_piece.png"
        }
    }

    DropArea {
        id: fileDragArea
        objectName: "fileDragArea"
        anchors.fill: parent
        visible: true
        enabled: tovraDashboardData.online
                 && (secureRoomModel.count !== 0 || oneToOneModel.count !== 0)
                 && !root.dragDropBlocked
                 && convoActivator.vgroupID !== ""

        onEntered: {
            // Not files: refused, so its drop never arrives here.
            if (drag.keys.indexOf("text/uri-list") < 0) {
                drag.accepted = false;
                return;
            }
            root.opacity = 1;
            dropDecoration.visible = true;
            shade.opacity = 0.5;
            drag.accept();
        }

        onExited: root.hideDecoration()

        onDropped: {
            if (convoActivator.convoState === "synced")
                tovraWindow.fileDropped(drop.urls);
            else
                console.debug("this convo isn't synced so no file uploads");
            drop.accept();
            root.hideDecoration();
        }
    }
}
