import QtQuick 2.9
import "../style.js" as TovraStyle

// One 36-pixel row per file transfer, across the top of the conversation: status text, a thin bar
// along the bottom, "Cancel" and "Retry" while they make sense. Finished, cancelled and failed rows
// go after about five seconds; the list is exactly as high as its rows.
Rectangle {
    id: root

    width: 750
    height: fileTransferItems.count * 36
    color: "transparent"

    // Stopped and failed transfers are tested before the fraction: a cancelled or failed transfer
    // that reports a full bar must not read as complete.
    function statusRow(status, name, fraction) {
        if (status === "encrypting")
            return { label: "Encrypting assets...", status: "encrypting", progress: fraction, finished: false };
        if (status === "uploading" && name !== "")
            return { label: "Uploading " + name + "...", status: "uploading", progress: fraction, finished: false };
        if (status === "downloading")
            return { label: "Downloading " + name + "...", status: "downloading", progress: fraction, finished: false };
        if (status === "canceled") {
            console.debug("here canceled");
            return { label: name + " Canceled", status: "canceled", progress: fraction, finished: true };
        }
        if (status === "error")
            return { label: "File transfer error: " + name, status: "error", progress: fraction, finished: true };
        if (status === "uploadretrying")
            return { label: "Connection error, retrying " + name + "...", status: "uploadretrying", progress: fraction, finished: false };
        if (status === "uploadinterrupted")
            return { label: "Connection error, " + name + "...", status: "uploadinterrupted", progress: fraction, finished: false };
        if (status === "complete" || fraction === 1)
            return { label: name + " Complete!", status: "complete", progress: 1, finished: true };
        return { label: "", status: status, progress: fraction, finished: false };
    }

    function updateFile(fileId, status, progress, fileName) {
        var name = fileName === undefined || fileName === null ? "" : String(fileName);
        var fraction = progress === undefined || progress === null ? 0 : Number(progress);
        if (isNaN(fraction) || fraction < 0)
            fraction = 0;
        else if (fraction > 1)
            fraction = 1;
        if (fileId === "" || status === "" || fileId === undefined || status === undefined)
            return;

        var next = statusRow(String(status), name, fraction);
        if (next.finished && !removerTimer.running)
            removerTimer.start();

        for (var i = 0; i < fileTransferItems.count; ++i) {
            var row = fileTransferItems.get(i);
            if (row._fileId !== String(fileId))
                continue;
            if (isFinished(row._status)) {
                // An ended transfer reports its end once; a cancelled row keeps its end.
                if (next.finished && row._status === "canceled")
                    return;
                // Opened or saved again: the row starts over with the fresh transfer.
                if (!next.finished) {
                    fileTransferItems.setProperty(i, "_removeTimer", 5000);
                    if (name !== "")
                        fileTransferItems.setProperty(i, "_fileName", name);
                }
            }
            fileTransferItems.setProperty(i, "_status", next.status);
            fileTransferItems.setProperty(i, "_progress", next.progress);
            if (next.label !== "")
                fileTransferItems.setProperty(i, "_label", next.label);
            return;
        }
        fileTransferItems.append({ _fileId: String(fileId), _fileName: name, _label: next.label,
                                   _progress: next.progress, _removeTimer: 5000, _status: next.status });
    }

    function isFinished(status) {
        return status === "complete" || status === "canceled" || status === "error";
    }

    ListModel {
        id: fileTransferItems
        objectName: "fileTransferItems"
    }

    Timer {
        id: removerTimer
        objectName: "removerTimer"
        interval: 500
        repeat: true
        running: false

        onTriggered: {
            var i;
            for (i = 0; i < fileTransferItems.count; ++i) {
                var row = fileTransferItems.get(i);
                if (!root.isFinished(row._status))
                    continue;
                var left = row._removeTimer - 500;
                fileTransferItems.setProperty(i, "_removeTimer", left);
                if (left <= 0)
                    fileTransferItems.setProperty(i, "_status", "remove");
            }
            for (i = fileTransferItems.count - 1; i >= 0; --i) {
                if (fileTransferItems.get(i)._status === "remove")
                    fileTransferItems.remove(i);
            }
            for (i = 0; i < fileTransferItems.count; ++i) {
                var s = fileTransferItems.get(i)._status;
                if (root.isFinished(s) || s === "remove")
                    return;
            }
            stop();
        }
    }

    ListView {
        id: itemsList
        objectName: "itemsList"
        anchors.fill: parent
        interactive: false
        model: fileTransferItems

        delegate: Rectangle {
            id: delegateItem
            objectName: "delegateItem"

            // Rows the view makes without an add (those present when it is built) show at once.
            width: root.width
            height: 36
            opacity: 1
            clip: true
            color: "#EEEEEE"

            ListView.onAdd: addAnimation.start()
            ListView.onRemove: removeAnimation.start()

            ParallelAnimation {
                id: addAnimation
                NumberAnimation { target: delegateItem; property: "height"; from: 0; to: 36; duration: 10; easing.type: Easing.InOutQuad }
                NumberAnimation { target: delegateItem; property: "opacity"; from: 0; to: 1; duration: 10; easing.type: Easing.InCubic }
            }

            SequentialAnimation {
                id: removeAnimation
                PropertyAction { target: delegateItem; property: "ListView.delayRemove"; value: true }
                ParallelAnimation {
                    NumberAnimation { target: delegateItem; property: "height"; to: 0; duration: 10; easing.type: Easing.InQuart }
                    NumberAnimation { target: delegateItem; property: "opacity"; to: 0; duration: 10; easing.type: Easing.InCubic }
                }
                PropertyAction { target: delegateItem; property: "ListView.delayRemove"; value: false }
            }

            Rectangle {
                id: progressBarBackground
                objectName: "progressBarBackground"
                anchors.bottom: parent.bottom
                width: parent.width
                height: 5
                color: "#666666"
                visible: _status === "uploading" || _status === "downloading"
            }

            Rectangle {
                id: progressBar
                objectName: "progressBar"
                anchors.bottom: parent.bottom
                width: parent.width * _progress
                height: 5
                color: "#69BD45"
                visible: _status === "uploading" || _status === "downloading" || _status === "complete"
                         || _status === "remove" || _status === "canceled"
            }

            Rectangle {
                id: barberpole
                objectName: "barberpole"
                anchors.bottom: parent.bottom
                width: parent.width
                height: 5
                clip: true
                visible: _status === "encrypting"

                Image {
                    id: barberpoleImg
                    objectName: "barberpoleImg"
                    anchors.left: parent.left
                    anchors.top: parent.top
                    width: 8000
                    height: parent.height
                    source: "qrc:/images/loading_barberpole_1x.png"
                    fillMode: Image.Tile
                    horizontalAlignment: Image.AlignLeft
                    verticalAlignment: Image.AlignTop

                    NumberAnimation on anchors.leftMargin {
                        from: -40
                        to: 0
                        duration: 400
                        loops: Animation.Infinite
                        running: barberpole.visible
                    }
                }
            }

            Text {
                id: progressLabel
                objectName: "progressLabel"
                anchors.left: parent.left
                anchors.leftMargin: TovraStyle.zoom(20)
                anchors.right: retryUploadLbl.visible ? retryUploadLbl.left
                                                      : (cancelUploadLbl.visible || cancelDownloadLbl.visible
                                                         ? cancelUploadLbl.left : parent.right)
                anchors.rightMargin: TovraStyle.zoom(15)
                anchors.bottom: parent.bottom
                anchors.bottomMargin: TovraStyle.zoom(13)
                font.pointSize: TovraStyle.fontSize(12)
                // File names come from other people's messages and from disk: never markup.
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                text: _label
            }

            FileProgressAction {
                id: cancelDownloadLbl
                objectName: "cancelDownloadLbl"
                anchors.right: parent.right
                text: "Cancel"
                visible: _status === "downloading"
                onClicked: {
                    console.debug("canceling " + _fileId);
                    tovraWindow.cancelDownload(_fileId);
                }
            }

            FileProgressAction {
                id: cancelUploadLbl
                objectName: "cancelUploadLbl"
                anchors.right: parent.right
                text: "Cancel"
                visible: _status === "uploading" || _status === "uploadretrying" || _status === "uploadinterrupted"
                onClicked: {
                    console.debug("canceling " + _fileId);
                    tovraWindow.cancelUpload(_fileId);
                }
            }

            FileProgressAction {
                id: retryUploadLbl
                objectName: "retryUploadLbl"
                anchors.right: cancelUploadLbl.left
                text: "Retry"
                visible: _status === "uploadinterrupted"
                onClicked: {
                    console.debug("retrying " + _fileId);
                    tovraWindow.retryUpload(_fileId);
                }
            }
        }
    }
}
