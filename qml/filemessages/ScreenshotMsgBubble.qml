import QtQuick 2.9
import Qt.labs.platform 1.0
import AsyncImage 1.0
import com.tovra.files 1.0
import "../widgets"
import "../messagelist"
import "../style.js" as TovraStyle

// The bubble of a screenshot message: "<sender>:" and "Took a screenshot" above the framed
// preview, a menu icon at the top right, the status row and the lock, always in the screenshot
// colours. A press on the preview opens the lightbox; screenshots are deleted, never recalled.
Rectangle {
    id: root

    property int msgContentPadding: TovraStyle.zoom(14)
    property bool deleteRecallSupported: environmentMgr.deleteRecallMsgSupported

    readonly property bool __isSelf: badge.isSelfUser()
    readonly property string __previewSource: typeof previewImg === "string" ? previewImg : ""
    readonly property real __previewHeight: typeof previewImgHeight === "number" ? previewImgHeight : 0
    readonly property real __previewWidth: typeof previewImgWidth === "number" ? previewImgWidth : 0

    readonly property alias senderLabel: senderLabel
    readonly property alias previewImage: previewImage
    readonly property alias busy: busy
    readonly property alias imgDownloadBtn: imgDownloadBtn
    readonly property alias contextMenu: contextMenu
    readonly property alias bubbleLock: bubbleLock
    readonly property alias msgStatus: msgStatus

    width: fileItemPreviewable.width + 2 * msgContentPadding
    height: fileItemPreviewable.height + senderLabel.height + bubbleMsgStatusArea.height
            + 3 * msgContentPadding
    radius: 6
    border.width: TovraStyle.zoom(1)
    color: branding.screenshotMsgBubbleBgColor
    border.color: branding.screenshotMsgBubbleBorderColor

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
        color: branding.screenshotMsgBubbleBorderColor
        backgroundColor: branding.screenshotMsgBubbleBgColor
    }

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
        anchors.right: parent.right
        anchors.rightMargin: TovraStyle.zoom(11)
        anchors.top: parent.top
        anchors.topMargin: TovraStyle.zoom(11)
        name: branding.screenshotMsgBubbleMenuOnImgSrc
        color: menuArea.containsMouse ? branding.screenshotMsgBubbleMenuOnColor
                                      : branding.screenshotMsgBubbleMenuOffColor
        visible: true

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
            // Screenshots are deleted, never recalled.
            recallOffered: false
            onDeleteChosen: root.confirmDelete()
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

                    Rectangle {
                        objectName: "previewFrame"
                        anchors.fill: parent
                        color: "transparent"
                        border.width: TovraStyle.zoom(1)
                        border.color: "#9a9a9a"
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

    DeleteRecallConfirmation {
        id: deleteRecallConfirmation
    }

    function previewWidth(w, h) {
        if (h > 360 || w > 360)
            return h < w ? 360 : w / h * 360;
        return w;
    }

    function openLightbox() {
        console.log("lightbox mouse has been pressed");
        tovraWindow.lightBox.showImage(fileName, filekey, hrFileSize, previewImg, cloudFileName);
    }

    function confirmDelete() {
        deleteRecallConfirmation.ask(convoId, msgId, false);
    }
}
