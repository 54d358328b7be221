import QtQuick 2.9
import Qt.labs.platform 1.0
import AsyncImage 1.0
import com.tovra.files 1.0
import "../widgets"
import "../messagelist"
import "../style.js" as TovraStyle

// The bubble of an image message: the decrypted preview (at most 360 px wide) with a busy
// indicator until it is decoded, a menu button over its top right corner, the status row and the
// lock. A press on the preview opens the picture in the window's lightbox. Roles, `badge` and the
// list's `__searchResultMsgId` are read by name from the row that loads it.
Rectangle {
    id: root

    property real msgContentPadding: TovraStyle.zoom(10)
    property bool deleteRecallSupported: environmentMgr.deleteRecallMsgSupported
    property bool usePreviewItemHeight: !(imgDownloadBtn.height + imgDownloadBtn.anchors.topMargin
                                          > previewImageContainer.height)

    readonly property bool __isSelf: badge.isSelfUser()
    readonly property bool __isSearchHit: __searchResultMsgId !== "" && __searchResultMsgId == msgId
    readonly property string __previewSource: typeof previewImg === "string" ? previewImg : ""
    readonly property real __previewHeight: typeof previewImgHeight === "number" ? previewImgHeight : 0
    readonly property real __previewWidth: typeof previewImgWidth === "number" ? previewImgWidth : 0
    readonly property color __bubbleColour: __isSearchHit ? branding.chatMsgBubbleSearchHighlightBgColor
        : (__isSelf ? branding.chatMsgBubbleSelfBgColor : branding.chatMsgBubbleBgColor)
    readonly property color __borderColour: __isSearchHit ? branding.chatMsgBubbleSearchHighlightBorderColor
        : (__isSelf ? branding.chatMsgBubbleSelfBorderColor : branding.chatMsgBubbleBorderColor)

    readonly property alias previewImage: previewImage
    readonly property alias busy: busy
    readonly property alias imgDownloadBtn: imgDownloadBtn
    readonly property alias contextMenu: contextMenu
    readonly property alias bubbleLock: bubbleLock
    readonly property alias msgStatus: msgStatus

    width: (msgStatus.width > fileItemPreviewable.width ? msgStatus.width : fileItemPreviewable.width)
           + 2 * msgContentPadding
    height: (usePreviewItemHeight ? fileItemPreviewable.height
                                  : imgDownloadBtn.height + imgDownloadBtn.anchors.topMargin)
            + bubbleMsgStatusArea.height + 2 * msgContentPadding
    radius: 6
    border.width: TovraStyle.zoom(1)
    color: __bubbleColour
    border.color: __borderColour

    LayeredImage {
        id: bubbleAccent
        objectName: "bubbleAccent"
        anchors.top: parent.top
        anchors.topMargin: 0
        anchors.left: root.__isSelf ? undefined : parent.left
        anchors.leftMargin: root.__isSelf ? 0 : -7
        anchors.right: root.__isSelf ? parent.right : undefined
        anchors.rightMargin: root.__isSelf ? -7 : 0
        name: root.__isSelf ? branding.msgBubbleLipRightLineImgSrc : branding.msgBubbleLipLeftLineImgSrc
        backgroundName: root.__isSelf ? branding.msgBubbleLipRightFillImgSrc
                                      : branding.msgBubbleLipLeftFillImgSrc
        color: root.__borderColour
        backgroundColor: root.__bubbleColour
    }

    Rectangle {
        id: bubblePreviewArea
        objectName: "bubblePreviewArea"
        anchors.fill: parent
        anchors.margins: parent.msgContentPadding
        color: "transparent"
        enabled: !bubbleLock.visible

        Rectangle {
            id: fileItemPreviewable
            objectName: "fileItemPreviewable"
            height: root.__previewHeight
            width: previewImageContainer.width > 75 ? previewImageContainer.width
                                                    : previewImageContainer.width + 60
            color: "transparent"
            visible: msgType === 3 && basicType === "image"

            Rectangle {
                id: previewImageContainer
                objectName: "previewImageContainer"

                property int targetHeight: previewImage.height

                width: previewImage.width
                height: root.__previewHeight
                clip: true
                visible: basicType === "image"

                AsyncImage {
                    id: previewImage
                    objectName: "previewImage"
                    anchors.top: parent.top
                    anchors.left: parent.left
                    height: root.__previewHeight
                    width: root.previewWidth(root.__previewWidth, root.__previewHeight)
                    key: typeof filepreviewkey === "string" ? filepreviewkey : ""
                    // Only a strict file id names a preview; anything else keeps the placeholder.
                    source: FileIdForm.isStrict(root.__previewSource) ? root.__previewSource : ""
                    enabled: !menuArea.containsMouse

                    onLoadedChanged: {
                        if (loaded) {
                            busy.playing = false;
                            busy.visible = false;
                        }
                    }

                    MouseArea {
                        objectName: "previewArea"
                        anchors.fill: parent
                        enabled: true
                        hoverEnabled: true
                        acceptedButtons: Qt.LeftButton
                        cursorShape: Qt.PointingHandCursor
                        onPressed: root.openLightbox()
                    }

                    AnimatedImage {
                        id: busy
                        objectName: "busy"
                        anchors.centerIn: parent
                        source: "qrc:/images/accountspinner.gif"
                        playing: true
                        visible: true
                    }
                }
            }

            Rectangle {
                id: imgDownloadBtn
                objectName: "imgDownloadBtn"
                width: TovraStyle.zoom(40)
                height: TovraStyle.zoom(26)
                anchors.right: parent.right
                anchors.rightMargin: TovraStyle.zoom(10)
                anchors.top: parent.top
                anchors.topMargin: previewImageContainer.targetHeight > 50 ? TovraStyle.zoom(10) : 0
                color: branding.fileMsgBubbleDownloadBtnBgColor
                border.width: TovraStyle.zoom(1)
                border.color: branding.fileMsgBubbleDownloadBtnBorderColor
                radius: TovraStyle.zoom(4)
                visible: true

                LayeredImage {
                    id: imgDownloadBtnImg
                    objectName: "imgDownloadBtnImg"
                    anchors.centerIn: parent
                    name: branding.fileMsgBubbleDownloadBtnImgSrc
                    color: menuArea.containsMouse ? branding.fileMsgBubbleDownloadBtnOnColor
                                                  : branding.fileMsgBubbleDownloadBtnOffColor
                }

                MouseArea {
                    id: menuArea
                    objectName: "menuArea"
                    anchors.fill: parent
                    enabled: true
                    hoverEnabled: true
                    acceptedButtons: Qt.LeftButton
                    cursorShape: Qt.PointingHandCursor
                    onPressed: contextMenu.open()
                }

                FileMessageMenu {
                    id: contextMenu
                    objectName: "contextMenu"
                    fileId: cloudFileName
                    fileKey: filekey
                    defaultName: fileName
                    deleteOffered: root.deleteRecallSupported
                    recallOffered: msgInbox ? false : root.deleteRecallSupported
                    onDeleteChosen: root.confirmDeleteRecall(false)
                    onRecallChosen: root.confirmDeleteRecall(true)
                }
            }
        }
    }

    Rectangle {
        id: bubbleMsgStatusArea
        objectName: "bubbleMsgStatusArea"
        width: TovraStyle.zoom(50)
        height: msgStatus.height
        anchors.bottom: parent.bottom
        anchors.bottomMargin: TovraStyle.zoom(4)
        anchors.right: parent.right
        anchors.rightMargin: TovraStyle.zoom(4)
        color: "transparent"

        MessageListItemStatus {
            id: msgStatus
            objectName: "msgStatus"
            anchors.right: parent.right
            canStar: true
        }
    }

    BubbleLock {
        id: bubbleLock
        objectName: "bubbleLock"
        anchors.fill: parent
        visible: !tovraSettings.isAutoUnlockMessages && msgInbox === true && isReadMsg !== true
        isSelf: badge.isSelfUser()
        isInbox: msgInbox === true
        vgroupId: convoId
        timestamp: tsSecs
        usecs: tsUsecs
    }

    // Bounded by width only: the model already fits both sides within 360 px.
    function previewWidth(w, h) {
        if (h > 360 || w > 360)
            return h < w ? 360 : w / h * 360;
        return w;
    }

    function openLightbox() {
        console.log("lightbox mouse has been pressed");
        tovraWindow.lightBox.showImage(fileName, filekey, hrFileSize, previewImg, cloudFileName);
    }

    DeleteRecallConfirmation {
        id: deleteRecallConfirmation
    }

    // Delete (isRecall false) or recall (true) after the user confirms.
    function confirmDeleteRecall(isRecall) {
        deleteRecallConfirmation.ask(convoId, msgId, isRecall);
    }
}
