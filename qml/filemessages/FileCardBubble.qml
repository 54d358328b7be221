import QtQuick 2.9
import Qt.labs.platform 1.0
import "../widgets"
import "../style.js" as TovraStyle

// A file message's card: icon, type label, name, size and type, and a download button whose menu
// opens or saves the file and deletes or recalls the message. Names, types and sizes come from
// the sender and are drawn as plain text.
FileBubbleFrame {
    id: root
    objectName: "basicFileBubble"

    readonly property alias bubblePreviewArea: bubblePreviewArea
    readonly property alias fileItemPreviewable: fileItemPreviewable
    readonly property alias outerRect: outerRect
    readonly property alias thumbIcon: thumbIcon
    readonly property alias extension: extension
    readonly property alias fnameTxt: fnameTxt
    readonly property alias sizeAndType: sizeAndType
    readonly property alias downloadBtn: downloadBtn
    readonly property alias downloadBtnImg: downloadBtnImg
    readonly property alias downloadMouseArea: downloadMouseArea
    readonly property alias contextMenu: downloadMouseArea.menu

    width: fileItemPreviewable.width + 2 * msgContentPadding
    height: fileItemPreviewable.height + bubbleMsgStatusArea.height + 2 * msgContentPadding

    FileBubbleArea {
        id: bubblePreviewArea
        bubble: root

        Rectangle {
            id: fileItemPreviewable
            objectName: "fileItemPreviewable"
            width: outerRect.width
            height: TovraStyle.zoom(71)
            color: branding.fileMsgBubbleOuterRecBorderColor
            radius: TovraStyle.zoom(4)
            clip: true

            Rectangle {
                id: outerRect
                objectName: "outerRect"
                width: TovraStyle.zoom(500)
                height: TovraStyle.zoom(70)
                anchors.centerIn: parent
                anchors.verticalCenterOffset: -TovraStyle.zoom(1)
                color: branding.fileMsgBubbleOuterRecBgColor
                border.width: TovraStyle.zoom(1)
                border.color: branding.fileMsgBubbleOuterRecBorderColor
                radius: TovraStyle.zoom(4)

                LayeredImage {
                    id: thumbIcon
                    objectName: "thumbIcon"
                    pixelRatio: root.msgStatus.glyphPixelRatio
                    anchors.top: parent.top
                    anchors.topMargin: TovraStyle.zoom(15)
                    anchors.left: parent.left
                    anchors.leftMargin: TovraStyle.zoom(20)
                    name: branding.fileMsgBubbleThumbnailImgSrc
                    color: branding.fileMsgBubbleThumbnailColor
                }

                Text {
                    id: extension
                    objectName: "extension"
                    anchors.top: thumbIcon.top
                    anchors.left: thumbIcon.right
                    anchors.leftMargin: TovraStyle.zoom(1)
                    text: typeof hrMime === "string" ? hrMime : ""
                    textFormat: Text.PlainText
                    renderType: Text.QtRendering
                    color: branding.fileMsgBubbleExtTextColor
                    font.pointSize: TovraStyle.fontSize(14)
                    font.family: tovraWindow.fonts.osSemiBold.name
                    font.bold: true
                }

                Text {
                    id: fnameTxt
                    objectName: "fnameTxt"
                    anchors.top: thumbIcon.top
                    anchors.topMargin: 0
                    anchors.left: extension.right
                    anchors.leftMargin: TovraStyle.zoom(15)
                    anchors.right: downloadBtn.left
                    anchors.rightMargin: 20
                    text: typeof fileName === "string" ? fileName : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    renderType: Text.QtRendering
                    color: branding.fileMsgBubbleFilenameTextColor
                    font.pointSize: TovraStyle.fontSize(14)
                    font.family: tovraWindow.fonts.osSemiBold.name
                    font.bold: true
                }

                Text {
                    id: sizeAndType
                    objectName: "sizeAndType"
                    anchors.top: fnameTxt.bottom
                    anchors.topMargin: TovraStyle.zoom(2)
                    anchors.left: extension.right
                    anchors.leftMargin: TovraStyle.zoom(15)
                    text: (typeof hrFileSize === "string" ? hrFileSize : "") + " "
                          + (typeof hrFileType === "string" ? hrFileType : "")
                    textFormat: Text.PlainText
                    renderType: Text.QtRendering
                    color: branding.fileMsgBubbleFileinfoTextColor
                    font.pointSize: TovraStyle.fontSize(12)
                    font.family: tovraWindow.fonts.osReg.name
                    font.bold: false
                }

                Rectangle {
                    id: downloadBtn
                    objectName: "downloadBtn"
                    width: TovraStyle.zoom(40)
                    height: TovraStyle.zoom(26)
                    anchors.right: parent.right
                    anchors.rightMargin: TovraStyle.zoom(10)
                    anchors.top: parent.top
                    anchors.topMargin: TovraStyle.zoom(10)
                    color: branding.fileMsgBubbleDownloadBtnBgColor
                    border.width: TovraStyle.zoom(1)
                    border.color: branding.fileMsgBubbleDownloadBtnBorderColor
                    radius: TovraStyle.zoom(4)

                    LayeredImage {
                        id: downloadBtnImg
                        objectName: "downloadBtnImg"
                        pixelRatio: root.msgStatus.glyphPixelRatio
                        anchors.centerIn: parent
                        name: branding.fileMsgBubbleDownloadBtnImgSrc
                        color: downloadMouseArea.containsMouse
                               ? branding.fileMsgBubbleDownloadBtnOnColor
                               : branding.fileMsgBubbleDownloadBtnOffColor
                    }

                    FileMenuArea {
                        id: downloadMouseArea
                        objectName: "downloadMouseArea"
                        openOffered: !environmentMgr.isFileTypeBlacklisted(basicExtension)
                        deleteOffered: deleteRecallSupported === true
                        recallOffered: msgInbox === false && deleteRecallSupported === true
                        onDeleteChosen: root.confirmDeleteRecall(false)
                        onRecallChosen: root.confirmDeleteRecall(true)
                    }
                }
            }
        }
    }
}
