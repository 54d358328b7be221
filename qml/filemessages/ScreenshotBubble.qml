import QtQuick 2.9
import "../widgets"
import "../style.js" as TovraStyle

// The bubble of a screenshot message: "<sender>:" and "Took a screenshot" above the framed
// preview, a menu icon at the top right, the status row and the lock, always in the screenshot
// colours. A press on the preview opens the lightbox; screenshots are deleted, never recalled.
FileBubbleFrame {
    id: root

    property bool deleteRecallSupported: environmentMgr.deleteRecallMsgSupported

    readonly property string __previewSource: typeof previewImg === "string" ? previewImg : ""
    readonly property real __previewHeight: typeof previewImgHeight === "number" ? previewImgHeight : 0
    readonly property real __previewWidth: typeof previewImgWidth === "number" ? previewImgWidth : 0

    readonly property alias senderLabel: senderLabel
    readonly property alias previewImage: fileItemPreviewable.previewImage
    readonly property alias busy: fileItemPreviewable.busy
    readonly property alias imgDownloadBtn: imgDownloadBtn
    readonly property alias contextMenu: menuArea.menu

    msgContentPadding: TovraStyle.zoom(14)
    width: fileItemPreviewable.width + 2 * msgContentPadding
    height: fileItemPreviewable.height + senderLabel.height + bubbleMsgStatusArea.height
            + 3 * msgContentPadding
    // Always the screenshot colours, on the body and the lip, search hit or not.
    bubbleColor: branding.screenshotMsgBubbleBgColor
    bubbleBorderColor: branding.screenshotMsgBubbleBorderColor

    Text {
        id: senderLabel
        objectName: "senderLabel"

        property real padding: root.msgContentPadding
        property string senderName: directoryModel.getDisplayNameFromUserId(
                                        typeof senderUserId === "string" ? senderUserId : "")

        anchors.top: imgDownloadBtn.top
        anchors.left: parent.left
        anchors.leftMargin: padding
        width: parent.width - 2 * padding
        color: branding.screenshotMsgBubbleSenderLabelTextColor
        font.family: tovraWindow.fonts.osReg.name
        font.pointSize: TovraStyle.fontSize(12)
        font.weight: Font.DemiBold
        lineHeight: 1
        horizontalAlignment: Text.AlignLeft
        wrapMode: Text.WordWrap
        textFormat: Text.PlainText
        text: qsTr("%1:\nTook a screenshot").arg(senderName.length > 15
                                                  ? senderName.substring(0, 15) + "... "
                                                  : senderName)
    }

    LayeredImage {
        id: imgDownloadBtn
        objectName: "imgDownloadBtn"
        pixelRatio: root.msgStatus.glyphPixelRatio
        anchors.right: parent.right
        anchors.rightMargin: TovraStyle.zoom(11)
        anchors.top: parent.top
        anchors.topMargin: TovraStyle.zoom(11)
        name: branding.screenshotMsgBubbleMenuOnImgSrc
        color: menuArea.containsMouse ? branding.screenshotMsgBubbleMenuOnColor
                                      : branding.screenshotMsgBubbleMenuOffColor
        visible: true

        FileMenuArea {
            id: menuArea
            deleteOffered: root.deleteRecallSupported
            // Screenshots are deleted, never recalled.
            recallOffered: false
            onDeleteChosen: root.confirmDeleteRecall(false)
        }
    }

    Rectangle {
        id: bubblePreviewArea
        objectName: "bubblePreviewArea"
        anchors.top: senderLabel.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: root.msgContentPadding
        color: "transparent"
        enabled: !root.bubbleLock.visible

        ImagePreview {
            id: fileItemPreviewable
            previewWidth: root.__previewWidth
            previewHeight: root.__previewHeight
            previewSource: root.__previewSource
            menuHovered: menuArea.containsMouse
            decoration: Rectangle {
                objectName: "previewFrame"
                anchors.fill: parent
                color: "transparent"
                border.width: TovraStyle.zoom(1)
                border.color: "#9a9a9a"
            }
        }
    }
}
