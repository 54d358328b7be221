import QtQuick 2.9
import "../widgets"
import "../style.js" as TovraStyle

// The bubble of an image message: the decrypted preview (at most 360 px wide) with a busy
// indicator until it is decoded, a menu button over its top right corner, the status row and the
// lock. A press on the preview opens the picture in the window's lightbox. Roles, `badge` and the
// list's `__searchResultMsgId` are read by name from the row that loads it.
FileBubbleFrame {
    id: root

    property bool deleteRecallSupported: environmentMgr.deleteRecallMsgSupported
    property bool usePreviewItemHeight: !(imgDownloadBtn.height + imgDownloadBtn.anchors.topMargin
                                          > fileItemPreviewable.height)

    readonly property string __previewSource: typeof previewImg === "string" ? previewImg : ""
    readonly property real __previewHeight: typeof previewImgHeight === "number" ? previewImgHeight : 0
    readonly property real __previewWidth: typeof previewImgWidth === "number" ? previewImgWidth : 0

    readonly property alias previewImage: fileItemPreviewable.previewImage
    readonly property alias busy: fileItemPreviewable.busy
    readonly property alias imgDownloadBtn: imgDownloadBtn
    readonly property alias contextMenu: menuArea.menu

    msgContentPadding: TovraStyle.zoom(10)
    width: (msgStatus.width > fileItemPreviewable.width ? msgStatus.width : fileItemPreviewable.width)
           + 2 * msgContentPadding
    height: (usePreviewItemHeight ? fileItemPreviewable.height
                                  : imgDownloadBtn.height + imgDownloadBtn.anchors.topMargin)
            + bubbleMsgStatusArea.height + 2 * msgContentPadding

    FileBubbleArea {
        id: bubblePreviewArea
        bubble: root

        ImagePreview {
            id: fileItemPreviewable
            previewWidth: root.__previewWidth
            previewHeight: root.__previewHeight
            previewSource: root.__previewSource
            menuHovered: menuArea.containsMouse

            Rectangle {
                id: imgDownloadBtn
                objectName: "imgDownloadBtn"
                width: TovraStyle.zoom(40)
                height: TovraStyle.zoom(26)
                anchors.right: parent.right
                anchors.rightMargin: TovraStyle.zoom(10)
                anchors.top: parent.top
                anchors.topMargin: fileItemPreviewable.previewImage.height >= 51 ? TovraStyle.zoom(10) : 0
                color: branding.fileMsgBubbleDownloadBtnBgColor
                border.width: TovraStyle.zoom(1)
                border.color: branding.fileMsgBubbleDownloadBtnBorderColor
                radius: TovraStyle.zoom(4)
                visible: true

                LayeredImage {
                    id: imgDownloadBtnImg
                    objectName: "imgDownloadBtnImg"
                    anchors.centerIn: parent
                    pixelRatio: root.msgStatus.glyphPixelRatio
                    name: branding.fileMsgBubbleDownloadBtnImgSrc
                    color: menuArea.containsMouse ? branding.fileMsgBubbleDownloadBtnOnColor
                                                  : branding.fileMsgBubbleDownloadBtnOffColor
                }

                FileMenuArea {
                    id: menuArea
                    deleteOffered: root.deleteRecallSupported
                    recallOffered: msgInbox ? false : root.deleteRecallSupported
                    onDeleteChosen: root.confirmDeleteRecall(false)
                    onRecallChosen: root.confirmDeleteRecall(true)
                }
            }
        }
    }
}
