import QtQuick 2.9
import AsyncImage 1.0
import com.tovra.files 1.0

// The preview of an image message in its bubble: the decrypted picture clipped to its sides within
// 360 px, a busy indicator until it is decoded, and a press on it opens the window's lightbox with
// the row's file. A picture of 75 px or less gets 60 px more beside it. Roles are read by name
// from the row. Items given to it go beside the picture; `decoration` goes onto the picture,
// between its press area and the busy indicator.
Rectangle {
    id: root

    property real previewWidth: 0
    property real previewHeight: 0
    property string previewSource: ""
    // While the pointer is on the bubble's menu button the picture takes no press.
    property bool menuHovered: false

    readonly property alias previewImage: previewImage
    readonly property alias busy: busy
    property alias decoration: previewImage.data

    objectName: "fileItemPreviewable"
    height: previewHeight
    width: picture.width > 75 ? picture.width : picture.width + 60
    color: "transparent"
    visible: msgType === 3 && basicType === "image"

    Rectangle {
        id: picture
        width: previewImage.width
        height: root.previewHeight
        clip: true

        AsyncImage {
            id: previewImage
            objectName: "previewImage"
            anchors.top: parent.top
            anchors.left: parent.left
            height: root.previewHeight
            width: root.fitWidth(root.previewWidth, root.previewHeight)
            key: typeof filepreviewkey === "string" ? filepreviewkey : ""
            // Only a strict file id names a preview; anything else keeps the placeholder.
            source: FileIdForm.isStrict(root.previewSource) ? root.previewSource : ""
            enabled: !root.menuHovered

            onLoadedChanged: {
                if (loaded) {
                    busy.playing = false;
                    busy.visible = false;
                }
            }

            MouseArea {
                objectName: "previewArea"
                anchors.fill: parent
                hoverEnabled: true
                acceptedButtons: Qt.LeftButton
                cursorShape: Qt.PointingHandCursor
                onPressed: tovraWindow.lightBox.showImage(fileName, filekey, hrFileSize, previewImg,
                                                          cloudFileName)
            }

            AnimatedImage {
                id: busy
                objectName: "busy"
                // Above whatever the bubble puts onto the picture.
                z: 1
                anchors.centerIn: parent
                source: "qrc:/images/accountspinner.gif"
                playing: true
                visible: true
            }
        }
    }

    // Bounded by width only: the model already fits both sides within 360 px.
    function fitWidth(w, h) {
        if (h > 360 || w > 360)
            return h < w ? 360 : w / h * 360;
        return w;
    }
}
